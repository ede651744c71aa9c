/*
 * Checks the mapping cell from pure geometry up to a live window. The layout and arrow colour
 * tests compare the static functions with values worked out by hand. The render test then samples
 * pixels at the places that geometry gives for a 60 x 30 cell. The control test computes its
 * layout from the control's real client size and reads a screenshot at the swatch centres, so it
 * needs a display.
 */
#include "GUI/colourmapping/wx/ColourMappingRenderer.h"

#include "GUI/colourmapping/wx/ColourMappingDisplayCtrl.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingTestSupport.h"
#include "support/GUITestHarness.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <algorithm>

// The mapping cell: its layout and colours, drawn into a bitmap, and the
// single-mapping control that shows one cell filling its area.

namespace
{

using namespace ColourMappingTestSupport;
using GUI::ColourMapping;
using GUI::ColourMappingRenderer;

// XYZ of the sRGB red primary and of the D65 white (published values).
const Eigen::Vector3f kRedXYZ(0.4124564f, 0.2126729f, 0.0193339f);
// XYZ of the sRGB blue primary, so a swatch drawn from it comes out with blue near 255 and red
// near 0.
const Eigen::Vector3f kBlueXYZ(0.1804375f, 0.0721750f, 0.9503041f);

// Both ends are set, which gives the pair the weight 1 that the render test relies on for a black
// arrow.
std::shared_ptr<ColourMapping> redToBlue()
{
    auto mapping = std::make_shared<ColourMapping>();
    mapping->setSourceColour(kRedXYZ, std::nullopt, 1, true);
    mapping->setTargetColour(kBlueXYZ, std::nullopt, 1, true);
    return mapping;
}

/// The cell drawn over white into a 60 x 30 bitmap.
wxImage renderCell(const std::shared_ptr<ColourMapping>& mapping)
{
    wxBitmap bitmap(60, 30, 24);
    {
        // The inner block ends the DC's life before the conversion: the bitmap must no longer be
        // selected into a DC when its pixels are read.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        ColourMappingRenderer renderer;
        EXPECT_TRUE(renderer.SetValue(wxVariant(static_cast<void*>(mapping.get()))));
        renderer.Render(wxRect(0, 0, 60, 30), &dc, 0);
    }
    return bitmap.ConvertToImage();
}

/// The darkest grey level of column x over rows y0..y1.
int darkestInColumn(const wxImage& image, int x, int y0, int y1)
{
    // Green serves as the grey level because the arrow's three channels are equal. Starting from
    // 255 makes an empty range read as white.
    int darkest = 255;
    for (int y = y0; y <= y1; ++y)
        darkest = std::min(darkest, static_cast<int>(image.GetGreen(x, y)));
    return darkest;
}

// Empties the global history before and after each test, so nothing recorded by one test carries
// over into another.
class RendererFixture : public ::testing::Test
{
protected:
    RendererFixture() { emptyGlobalHistory(); }
    ~RendererFixture() override { emptyGlobalHistory(); }
};

// The swatches sit in the middle of the outer thirds and the arrow in the middle one. In the
// second row the centres are x = 5 + 25 = 30 and 5 + 100 + 25 = 130, at y = 7 + 25 = 32. The barbs
// lie equally far above and below that line: 32 - 16 and 32 + 16.
TEST_F(RendererFixture, ComputeLayout_SwatchesAndArrowByHand)
{
    struct Row
    {
        wxRect cell;
        ColourMappingRenderer::Layout want;
    };
    // 60 x 30: third 20, swatch diameter 18; line width min(2, 3).
    // 150 x 50 at (5, 7): third 50, diameter 48; line width 6.
    const Row rows[] = {
        {wxRect(0, 0, 60, 30),
         {wxPoint(10, 15), wxPoint(50, 15), 9, 3, 2, wxPoint(23, 15), wxPoint(37, 15), wxPoint(33, 10),
          wxPoint(33, 20)}},
        {wxRect(5, 7, 150, 50),
         {wxPoint(30, 32), wxPoint(130, 32), 24, 8, 6, wxPoint(60, 32), wxPoint(100, 32), wxPoint(87, 16),
          wxPoint(87, 48)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cell.width);
        const ColourMappingRenderer::Layout got = ColourMappingRenderer::computeLayout(row.cell);
        EXPECT_EQ(got.sourceCentre, row.want.sourceCentre);
        EXPECT_EQ(got.targetCentre, row.want.targetCentre);
        EXPECT_EQ(got.outerRadius, row.want.outerRadius);
        EXPECT_EQ(got.innerRadius, row.want.innerRadius);
        EXPECT_EQ(got.lineWidth, row.want.lineWidth);
        EXPECT_EQ(got.shaftStart, row.want.shaftStart);
        EXPECT_EQ(got.tip, row.want.tip);
        EXPECT_EQ(got.upperBarb, row.want.upperBarb);
        EXPECT_EQ(got.lowerBarb, row.want.lowerBarb);
    }
}

TEST_F(RendererFixture, ArrowColour_FaintGreyAtWeightZeroOpaqueBlackAtOne)
{
    struct Row
    {
        double weight;
        wxColour want;
    };
    // Grey falls from 205 to 0 while alpha rises from 50 to 255, and the two add up to 255 in each
    // row, as in 103 + 152 at weight 0.5. Weights outside 0 to 1 give the colour of the nearer
    // end.
    const Row rows[] = {{0.0, wxColour(205, 205, 205, 50)},
                        {1.0, wxColour(0, 0, 0, 255)},
                        {0.5, wxColour(103, 103, 103, 152)},
                        {-1.0, wxColour(205, 205, 205, 50)},
                        {2.0, wxColour(0, 0, 0, 255)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.weight);
        const wxColour got = ColourMappingRenderer::arrowColour(row.weight);
        EXPECT_EQ(got, row.want);
        EXPECT_EQ(got.Alpha(), row.want.Alpha());
    }
}

TEST_F(RendererFixture, Render_SwatchesInTheirColoursAndArrowByWeight)
{
    auto mapping = redToBlue();
    wxImage cell = renderCell(mapping);
    EXPECT_GE(cell.GetRed(10, 15), 250);
    EXPECT_LE(cell.GetGreen(10, 15), 5);
    EXPECT_LE(cell.GetRed(50, 15), 5);
    EXPECT_GE(cell.GetBlue(50, 15), 250);
    // Column 30 crosses the shaft between its start at 23 and the barbs at 33, and rows 13 to 17
    // bracket its centre line at 15.
    EXPECT_LT(darkestInColumn(cell, 30, 13, 17), 40); // weight 1: black shaft

    // An incomplete pair carries weight 0: a faint light arrow.
    auto incomplete = std::make_shared<ColourMapping>();
    incomplete->setSourceColour(kRedXYZ, std::nullopt, 1, true);
    cell = renderCell(incomplete);
    const int faint = darkestInColumn(cell, 30, 13, 17);
    // Grey 205 at alpha 50 over white gives about 255 - 50 * 50 / 255 = 245. The lower bound fails
    // if the alpha is ignored (205), the upper one if no arrow is drawn (255).
    EXPECT_GT(faint, 225);
    EXPECT_LT(faint, 252);
}

TEST_F(RendererFixture, SetValue_RefusesANullMapping)
{
    ColourMappingRenderer renderer;
    EXPECT_EQ(renderer.GetSize(), wxSize(60, 30));
    // The refusal comes first, while the renderer holds nothing, so GetValue must still report
    // that there is no value.
    EXPECT_FALSE(renderer.SetValue(wxVariant(static_cast<void*>(nullptr))));
    wxVariant value;
    EXPECT_FALSE(renderer.GetValue(value));
    auto mapping = redToBlue();
    EXPECT_TRUE(renderer.SetValue(wxVariant(static_cast<void*>(mapping.get()))));
    EXPECT_TRUE(renderer.GetValue(value));
    EXPECT_EQ(value.GetVoidPtr(), mapping.get());
    EXPECT_EQ(renderer.getColourMapping(), mapping);
}

TEST_F(RendererFixture, DisplayCtrl_ShowsOneMappingFillingItsArea)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Mapping", wxPoint(20, 20), wxSize(300, 200));
    auto* control = new GUI::ColourMappingDisplayCtrl(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(control, 0);
    frame->SetSizer(sizer);
    ASSERT_TRUE(GUITest::showAndWait(frame));
    EXPECT_EQ(control->GetName(), "control");
    EXPECT_EQ(control->GetMinSize(), control->FromDIP(wxSize(150, 50)));
    EXPECT_EQ(control->GetBackgroundStyle(), wxBG_STYLE_PAINT);

    auto mapping = redToBlue();
    control->setColourMapping(mapping);
    control->Update();
    GUITest::pumpFor(50);
    // The layout follows the actual client size, since display scaling can make it differ from 150
    // x 50.
    const wxSize size = control->GetClientSize();
    const ColourMappingRenderer::Layout layout =
        ColourMappingRenderer::computeLayout(wxRect(0, 0, size.GetWidth(), size.GetHeight()));
    const wxImage shot = GUITest::screenshot(control);
    ASSERT_TRUE(shot.IsOk());
    const wxColour source = GUITest::pixelAt(shot, layout.sourceCentre);
    const wxColour target = GUITest::pixelAt(shot, layout.targetCentre);
    EXPECT_GE(source.Red(), 250);
    EXPECT_LE(source.Blue(), 5);
    EXPECT_LE(target.Red(), 5);
    EXPECT_GE(target.Blue(), 250);
    // Destroying a top-level window is deferred, so events are pumped once more to let it go
    // before the test ends.
    frame->Destroy();
    GUITest::pumpEvents();
}

} // namespace
