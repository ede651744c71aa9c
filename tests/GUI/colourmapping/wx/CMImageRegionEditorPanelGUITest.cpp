// The region editor panel in a real frame under Xvfb: loading image files
// through the file name field and the "Browse" button (answers scripted
// through the panel's prompt), drawing a region on the loaded picture, the
// view brought to the region, reset, and the panel following its mapping.
// The pictures are small PNG files written by the test.

#include "GUI/colourmapping/wx/CMImageRegionEditorPanel.h"

#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingGGUIELayer.h"
#include "GUI/colourmapping/ColourMappingTestSupport.h"
#include "GUI/display/wx/IDPCoordinateConverter.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/display/wx/ZoomToolBar.h"
#include "GUI/undo/BaseUndoStack.h"
#include "foundation/Exception.h"
#include "foundation/GLSupport.h"
#include "foundation/Image.h"
#include "support/AnsweringCommonPrompt.h"
#include "support/GUITestHarness.h"

#include <wx/button.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace GUI;
using ColourMappingTestSupport::emptyGlobalHistory;
using ColourMappingTestSupport::runProbes;

namespace
{

/// Answers the panel's own question (the image file) from a script kept by
/// the fixture, which outlives the panel; the common questions and errors
/// are the common stand-in's.
class ScriptedPrompt : public TestSupport::AnsweringCommonPrompt<CMImageRegionEditorPrompt>
{
public:
    struct Log
    {
        std::vector<wxString> initialPaths;
        bool confirm = true;
        wxString answer;
    };
    explicit ScriptedPrompt(Log* log) : log(log) {}
    bool chooseImageFile(const wxString& initialPath, wxString* path) override
    {
        log->initialPaths.push_back(initialPath);
        if (!log->confirm)
            return false;
        *path = log->answer;
        return true;
    }

private:
    Log* log;
};

/// Writes a `width` x `height` PNG of one colour into `folder`.
std::string writePicture(const wxString& folder, const wxString& name, int width, int height, unsigned char r,
                         unsigned char g, unsigned char b)
{
    wxImage picture(width, height);
    picture.SetRGB(wxRect(0, 0, width, height), r, g, b);
    const wxString path = folder + wxFILE_SEP_PATH + name;
    EXPECT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
    return std::string(path.utf8_str());
}

/// A frame holding one region editor panel with a scripted prompt, two
/// pictures on disk (orange 64 x 48, blue 40 x 30) and a fresh mapping edited
/// on its source side.
class RegionEditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        emptyGlobalHistory();
        folder = wxFileName::CreateTempFileName("lumaret-region");
        wxRemoveFile(folder);
        ASSERT_TRUE(wxMkdir(folder));
        orangeFile = writePicture(folder, "orange.png", 64, 48, 240, 140, 20);
        blueFile = writePicture(folder, "blue.png", 40, 30, 20, 60, 230);

        frame = new wxFrame(nullptr, wxID_ANY, "Region", wxPoint(20, 20), wxSize(420, 420));
        panel = new CMImageRegionEditorPanel(frame, "regionEditor");
        auto scripted = std::make_unique<ScriptedPrompt>(&promptLog);
        regionPrompt = scripted.get();
        panel->setPrompt(std::move(scripted));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        ASSERT_TRUE(GUITest::showAndWait(frame));
        mapping = std::make_shared<ColourMapping>();
        panel->setColourMapping(mapping, false);
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        GUITest::pumpEvents();
        runProbes();
        emptyGlobalHistory();
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    }

    void enterFileName(const std::string& path)
    {
        wxTextCtrl* field = panel->getFileNameField();
        field->ChangeValue(wxString::FromUTF8(path.c_str()));
        wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
        enter.SetEventObject(field);
        enter.SetString(field->GetValue());
        field->GetEventHandler()->ProcessEvent(enter);
        GUITest::pumpEvents();
    }
    static void click(wxButton* button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
        GUITest::pumpEvents();
    }
    void clickPanZoomTool() { GUITest::clickTool(panel->getZoomToolBar(), panel->getPanZoomToolId()); }
    std::string field() const { return std::string(panel->getFileNameField()->GetValue().utf8_str()); }

    /// The colour at the centre of the display as it draws now, read from its
    /// canvas's own back buffer.
    std::array<int, 3> centreColour()
    {
        ImageDisplayPanel* display = panel->getDisplay();
        GUITest::pumpEvents();
        display->render();
        display->getCanvas()->SetCurrent(*display->getGLContext());
        unsigned char rgba[4] = {0, 0, 0, 0};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(display->getClientWidth() / 2, display->getClientHeight() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
    /// A region drawn on the picture as the layer's rectangle tool reports
    /// it, measured to the end.
    void drawRegion(double x, double y, double width, double height)
    {
        ASSERT_TRUE(panel->getLayer()->isInterpreterAttached());
        panel->getLayer()->rectSelected(x, y, width, height);
        runProbes();
        GUITest::pumpEvents();
    }
    /// The image point under the window centre.
    std::array<double, 2> imageAtWindowCentre() const
    {
        ImageDisplayPanel* display = panel->getDisplay();
        double x = display->getClientWidth() / 2.0;
        double y = display->getClientHeight() / 2.0;
        EXPECT_TRUE(display->getCoordinateConverter()->screenToVirtual(&x, &y, false, 0));
        return {x, y};
    }

    wxString folder;
    std::string orangeFile;
    std::string blueFile;
    wxFrame* frame = nullptr;
    CMImageRegionEditorPanel* panel = nullptr;
    ScriptedPrompt::Log promptLog;
    /// The panel's prompt, which lives as long as the panel.
    ScriptedPrompt* regionPrompt = nullptr;
    std::shared_ptr<ColourMapping> mapping;
};

constexpr std::array<int, 3> kOrange = {240, 140, 20};
constexpr std::array<int, 3> kBlue = {20, 60, 230};

void expectColour(const std::array<int, 3>& want, const std::array<int, 3>& got)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(want[i], got[i], 3) << "component " << i;
}

TEST_F(RegionEditorFixture, FileEntered_IsShownAndADrawnRectangleBecomesTheSidesRegion)
{
    enterFileName(orangeFile);
    EXPECT_TRUE(regionPrompt->errors.empty());
    EXPECT_EQ(orangeFile, panel->getImageFileName());
    EXPECT_EQ(orangeFile, field());
    expectColour(kOrange, centreColour());
    EXPECT_EQ(2, panel->getZoomToolBar()->getModel().getMode());

    // A 4 x 3 region is tiny in the window: zoomed in until one side fills a
    // tenth of the window, and centred.
    drawRegion(10.0, 20.0, 4.0, 3.0);
    ASSERT_TRUE(mapping->getSourceImage());
    ASSERT_TRUE(mapping->getSourceFileName());
    EXPECT_EQ(orangeFile, *mapping->getSourceFileName());
    EXPECT_EQ(ImageRect(10.0, 20.0, 4.0, 3.0), mapping->getSourceRect());
    EXPECT_EQ(orangeFile, field());
    ImageDisplayPanel* display = panel->getDisplay();
    const double w = display->getClientWidth();
    const double h = display->getClientHeight();
    EXPECT_DOUBLE_EQ(std::min(0.1 * w / 4.0, 0.1 * h / 3.0), display->getZoom());
    const auto centre = imageAtWindowCentre();
    EXPECT_NEAR(12.0, centre[0], 0.05);
    EXPECT_NEAR(21.5, centre[1], 0.05);
    expectColour(kOrange, centreColour());

    // The view moved away comes back with the tool.
    display->setZoom(-1, -1, 1.0);
    display->setScrollPosition(0.0, 0.0);
    clickPanZoomTool();
    EXPECT_DOUBLE_EQ(std::min(0.1 * w / 4.0, 0.1 * h / 3.0), display->getZoom());

    // Undo takes the region away; the panel follows and empties the field.
    globalUndoStack.undoLastAction();
    GUITest::pumpEvents();
    EXPECT_FALSE(mapping->getSourceImage());
    EXPECT_EQ("", field());
    EXPECT_FALSE(display->getLayer(0));
    EXPECT_TRUE(panel->getLayer()->isInterpreterAttached());
}

TEST_F(RegionEditorFixture, LoadingForASideWithARegion_RemovesTheRegionFirst)
{
    enterFileName(orangeFile);
    drawRegion(10.0, 20.0, 4.0, 3.0);
    ASSERT_TRUE(mapping->getSourceImage());

    enterFileName(blueFile);
    EXPECT_FALSE(mapping->getSourceImage());
    EXPECT_FALSE(mapping->getSourceFileName());
    EXPECT_EQ(blueFile, panel->getImageFileName());
    EXPECT_EQ(blueFile, field());
    expectColour(kBlue, centreColour());

    // The next rectangle lies in the new file.
    drawRegion(1.0, 2.0, 30.0, 20.0);
    ASSERT_TRUE(mapping->getSourceFileName());
    EXPECT_EQ(blueFile, *mapping->getSourceFileName());
    EXPECT_EQ(40, static_cast<int>(mapping->getSourceImage()->getWidth()));
}

// A picture's transparent parts show the display's checkerboard of two
// greys, not the colour stored under them, on the screen.
TEST_F(RegionEditorFixture, TransparentPartsShowTheCheckerboard)
{
    // The left half opaque orange, the right half transparent over red.
    wxImage picture(64, 48);
    picture.SetAlpha();
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            picture.SetRGB(x, y, x < 32 ? kOrange[0] : 255, x < 32 ? kOrange[1] : 0, x < 32 ? kOrange[2] : 0);
            picture.SetAlpha(x, y, x < 32 ? 255 : 0);
        }
    const wxString path = folder + wxFILE_SEP_PATH + "transparent.png";
    ASSERT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
    enterFileName(std::string(path.utf8_str()));
    ASSERT_TRUE(regionPrompt->errors.empty());

    ImageDisplayPanel* display = panel->getDisplay();
    // The screen pixel (row from the top) of a picture point.
    auto onScreen = [&](double x, double y) {
        EXPECT_TRUE(display->getCoordinateConverter()->virtualToScreen(&x, &y, 0));
        return wxPoint(static_cast<int>(std::lround(x)), display->getClientHeight() - static_cast<int>(std::lround(y)));
    };
    const wxImage shot = GUITest::screenshot(display->getCanvas());
    ASSERT_TRUE(shot.IsOk());
    const wxColour opaque = GUITest::pixelAt(shot, onScreen(16.0, 24.0));
    EXPECT_EQ(opaque, wxColour(kOrange[0], kOrange[1], kOrange[2]));
    // Around the transparent half's middle: only the checks' greys, both.
    const wxPoint middle = onScreen(48.0, 24.0);
    int dark = 0;
    int light = 0;
    int other = 0;
    for (int y = middle.y - 12; y < middle.y + 12; ++y)
        for (int x = middle.x - 12; x < middle.x + 12; ++x) {
            const wxColour c = GUITest::pixelAt(shot, wxPoint(x, y));
            const bool grey = c.Red() == c.Green() && c.Green() == c.Blue();
            (grey && c.Red() == 102 ? dark : grey && c.Red() == 153 ? light : other) += 1;
        }
    EXPECT_EQ(other, 0);
    EXPECT_GT(dark, 100);
    EXPECT_GT(light, 100);
}

TEST_F(RegionEditorFixture, UnreadableFile_IsReportedAndChangesNothing)
{
    enterFileName(orangeFile);
    drawRegion(10.0, 20.0, 4.0, 3.0);
    const ImageRect before = mapping->getSourceRect();

    const std::string missing = std::string(folder.utf8_str()) + "/missing.png";
    const std::string corrupt = std::string(folder.utf8_str()) + "/corrupt.png";
    {
        wxFile file(wxString::FromUTF8(corrupt.c_str()), wxFile::write);
        file.Write("\x89PNG\r\n\x1a\nnot really a picture");
    }
    for (const std::string& bad : {missing, corrupt}) {
        SCOPED_TRACE(bad);
        regionPrompt->errors.clear();
        enterFileName(bad);
        ASSERT_EQ(1u, regionPrompt->errors.size());
        // "caption: message", neither of them empty.
        const std::string& error = regionPrompt->errors[0];
        const std::size_t colon = error.find(": ");
        ASSERT_NE(std::string::npos, colon);
        EXPECT_NE(0u, colon);
        EXPECT_LT(colon + 2, error.size());
        EXPECT_EQ(orangeFile, field());
        EXPECT_EQ(orangeFile, panel->getImageFileName());
        EXPECT_EQ(before, mapping->getSourceRect());
        ASSERT_TRUE(mapping->getSourceFileName());
        EXPECT_EQ(orangeFile, *mapping->getSourceFileName());
        expectColour(kOrange, centreColour());
    }
}

TEST_F(RegionEditorFixture, Browse_LoadsTheChosenFileOnlyWhenItDiffers)
{
    struct Row
    {
        const char* name;
        bool confirm;
        bool sameAsField;
        bool loads;
    };
    const Row rows[] = {
        {"cancelled", false, false, false},
        {"same path as the field", true, true, false},
        {"another path", true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        enterFileName(orangeFile);
        drawRegion(10.0, 20.0, 4.0, 3.0);
        promptLog = ScriptedPrompt::Log();
        promptLog.confirm = row.confirm;
        promptLog.answer = wxString::FromUTF8((row.sameAsField ? orangeFile : blueFile).c_str());
        click(panel->getBrowseButton());
        ASSERT_EQ(1u, promptLog.initialPaths.size());
        EXPECT_EQ(wxString::FromUTF8(orangeFile.c_str()), promptLog.initialPaths[0]);
        EXPECT_EQ(row.loads ? blueFile : orangeFile, panel->getImageFileName());
        EXPECT_EQ(row.loads ? blueFile : orangeFile, field());
        expectColour(row.loads ? kBlue : kOrange, centreColour());
        // A load removes the side's region; nothing loaded keeps it.
        EXPECT_EQ(!row.loads, static_cast<bool>(mapping->getSourceImage()));
    }
}

TEST_F(RegionEditorFixture, ResetAndSideChanges_FollowTheMapping)
{
    // A target region in the blue file, drawn while editing the target side.
    panel->setColourMapping(mapping, true);
    enterFileName(blueFile);
    drawRegion(5.0, 5.0, 20.0, 10.0);
    ASSERT_TRUE(mapping->getTargetImage());

    // The source side has nothing: the field empties, the layer waits for a
    // rectangle.
    panel->setColourMapping(mapping, false);
    EXPECT_EQ("", field());
    EXPECT_FALSE(panel->getDisplay()->getLayer(0));
    EXPECT_TRUE(panel->getLayer()->isInterpreterAttached());

    // Back to the target side: the blue picture and its region, centred.
    panel->setColourMapping(mapping, true);
    EXPECT_EQ(blueFile, field());
    EXPECT_EQ(mapping->getTargetImage(), panel->getDisplay()->getLayer(0));
    auto centre = imageAtWindowCentre();
    EXPECT_NEAR(15.0, centre[0], 0.05);
    EXPECT_NEAR(10.0, centre[1], 0.05);

    // The same mapping and side again leave the view alone.
    panel->getDisplay()->setScrollPosition(0.0, 0.0);
    const double scrollX = panel->getDisplay()->getScrollX();
    panel->setColourMapping(mapping, true);
    EXPECT_EQ(scrollX, panel->getDisplay()->getScrollX());

    // Reset removes the region and the picture.
    click(panel->getResetButton());
    EXPECT_FALSE(mapping->getTargetImage());
    EXPECT_EQ("", field());
    EXPECT_EQ("", panel->getImageFileName());
    EXPECT_TRUE(panel->getLayer()->isInterpreterAttached());

    // No mapping: the layer is left without one.
    panel->setColourMapping(nullptr, false);
    EXPECT_FALSE(panel->getLayer()->getColourMapping());
    EXPECT_EQ(0u, panel->getEmitterCount());
}

/// The region editor on a screen the toolkit scales by 2 (CTest runs this
/// suite with GDK_SCALE=2).
class RegionEditorHiDPI : public RegionEditorFixture
{};

// A side's region is brought into the middle of the display there as on any
// other screen: the display's zoom and scrolling count its device pixels.
TEST_F(RegionEditorHiDPI, ASidesRegionIsCentredOnAScaledScreen)
{
    ASSERT_EQ(panel->getDisplay()->getPixelRatio(), 2) << "not on a screen GTK scales by 2 (GDK_SCALE=2)";
    panel->setColourMapping(mapping, true);
    enterFileName(blueFile);
    drawRegion(5.0, 5.0, 20.0, 10.0);
    ASSERT_TRUE(mapping->getTargetImage());
    panel->setColourMapping(mapping, false);
    panel->setColourMapping(mapping, true);
    const auto centre = imageAtWindowCentre();
    EXPECT_NEAR(15.0, centre[0], 0.05);
    EXPECT_NEAR(10.0, centre[1], 0.05);
}

TEST_F(RegionEditorFixture, RegionDragged_KeepsTheViewUntilTheDragEnds)
{
    enterFileName(orangeFile);
    drawRegion(10.0, 20.0, 4.0, 3.0);
    ImageDisplayPanel* display = panel->getDisplay();
    ColourMappingGGUIELayer* layer = panel->getLayer().get();

    // Grab the inside and move it 20 pixels right; the measurement finishes
    // while the button is still held.
    ASSERT_TRUE(layer->beginRegionDrag(12.0, 21.0));
    layer->dragRegionTo(false, 32.0, 21.0);
    runProbes();
    GUITest::pumpEvents();
    EXPECT_EQ(ImageRect(30.0, 20.0, 4.0, 3.0), mapping->getSourceRect());
    auto centre = imageAtWindowCentre();
    EXPECT_NEAR(12.0, centre[0], 0.05); // the view stayed on the old place
    EXPECT_EQ(orangeFile, field());

    // Released: the last measurement centres the view on the region again.
    layer->dragRegionTo(true, 32.0, 21.0);
    layer->endRegionDrag();
    runProbes();
    GUITest::pumpEvents();
    centre = imageAtWindowCentre();
    EXPECT_NEAR(32.0, centre[0], 0.05);
    EXPECT_NEAR(21.5, centre[1], 0.05);
    EXPECT_GT(display->getZoom(), 1.0);
}

TEST_F(RegionEditorFixture, ToolBarControl_GoesAtTheRightAndNullIsRefused)
{
    try {
        panel->addToolBarControl(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(ET_NULL_POINTER, error.getKind());
        EXPECT_EQ("NULL pointer passed to GUI::CMImageRegionEditorPanel::addToolBarControl", error.getDetails());
    }
    auto* extra = new wxButton(panel, wxID_ANY, "M", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    panel->addToolBarControl(extra);
    panel->Layout();
    GUITest::pumpEvents();
    const wxRect toolbar = panel->getZoomToolBar()->GetRect();
    const wxRect button = extra->GetRect();
    EXPECT_GT(button.x, toolbar.GetRight());
    EXPECT_NEAR(panel->GetClientSize().x - 5, button.GetRight() + 1, 1);
}

} // namespace
