// The program's own icons under a dark desktop theme (CTest runs the suites
// named ...DarkTheme with GTK_THEME=Adwaita:dark): every tool of the four
// toolbars and every button of the Colour Mappings panel shows its whole
// drawing against the dark background, read back from the screen.

#include "app/LumaretWindow.h"

#include "GUI/colourmapping/wx/ColourMappingPanel.h"
#include "GUI/display/wx/ZoomToolBar.h"
#include "GUI/geometry/wx/ImageToolBar.h"
#include "support/GUITestHarness.h"
#include "support/MainWindowFixture.h"

#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

namespace
{

/// WCAG's relative luminance of an sRGB colour.
double luminance(unsigned char r, unsigned char g, unsigned char b)
{
    const auto linear = [](unsigned char c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

/// WCAG's contrast ratio of two luminances (1 to 21).
double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

/// The most common colour of `area` of `shot`: the background a control
/// draws its icon on.
wxColour backgroundOf(const wxImage& shot, const wxRect& area)
{
    std::map<std::tuple<int, int, int>, int> counts;
    for (int y = area.y; y < area.GetBottom(); ++y)
        for (int x = area.x; x < area.GetRight(); ++x)
            ++counts[{shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)}];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return wxColour(std::get<0>(most->first), std::get<1>(most->first), std::get<2>(most->first));
}

/// How much of `icon`, drawn centred in `area` of `shot` (a control's screen
/// pixels), a person can make out: the share of the pixels the icon draws
/// (alpha of half or more) next to which, within one pixel, the screen shows
/// a pixel of 3:1 contrast or more with the control's background. The best
/// over a few pixels' offsets, so that where exactly the control puts the
/// icon does not count.
double readableShare(const wxImage& shot, const wxRect& area, const wxImage& icon)
{
    const wxRect inside = area.Intersect(wxRect(0, 0, shot.GetWidth(), shot.GetHeight()));
    const wxColour background = backgroundOf(shot, inside);
    const double backgroundLuminance = luminance(background.Red(), background.Green(), background.Blue());
    const auto standsOut = [&](int x, int y) {
        if (!inside.Contains(x, y))
            return false;
        return contrast(luminance(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)), backgroundLuminance) >=
               3.0;
    };
    const int left = inside.x + (inside.width - icon.GetWidth()) / 2;
    const int top = inside.y + (inside.height - icon.GetHeight()) / 2;
    double best = 0.0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            int drawn = 0;
            int marked = 0;
            for (int y = 0; y < icon.GetHeight(); ++y)
                for (int x = 0; x < icon.GetWidth(); ++x) {
                    if (icon.HasAlpha() && icon.GetAlpha(x, y) < 128)
                        continue;
                    ++drawn;
                    const int sx = left + dx + x;
                    const int sy = top + dy + y;
                    bool near = false;
                    for (int ny = -1; ny <= 1 && !near; ++ny)
                        for (int nx = -1; nx <= 1 && !near; ++nx)
                            near = standsOut(sx + nx, sy + ny);
                    if (near)
                        ++marked;
                }
            if (drawn > 0)
                best = std::max(best, static_cast<double>(marked) / drawn);
        }
    return best;
}

class MainWindowIconsDarkTheme : public ::testing::Test, public TestSupport::MainWindowHarness
{
protected:
    void SetUp() override
    {
        setUp();
        const char* theme = std::getenv("GTK_THEME");
        ASSERT_TRUE(theme && std::string(theme) == "Adwaita:dark") << "not run under the dark theme";
        // With a picture open, so that the image tools are on.
        wxImage picture(120, 80);
        picture.SetRGB(wxRect(0, 0, 120, 80), 150, 120, 100);
        const wxString path = wxFileName::CreateTempFileName("lumaret-icons") + ".png";
        ASSERT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
        openWindowWithPhoto(path, wxSize(1200, 800));
        dismissWizard();
        const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
        ASSERT_LT(luminance(face.Red(), face.Green(), face.Blue()), 0.2) << "the theme's windows are not dark";
    }
    void TearDown() override { tearDown(); }
};

// Each icon stands out from the dark theme's toolbars and buttons over
// nearly the whole of its drawing, not only in its coloured accents.
TEST_F(MainWindowIconsDarkTheme, EveryToolbarAndPanelIconReadsOnTheDarkBackground)
{
    GUITest::saveScreenshot(GUITest::screenshot(window), "icons-dark-theme");
    const struct
    {
        const char* name;
        wxAuiToolBar* toolbar;
    } toolbars[] = {
        {"File", window->getFileToolBar()},
        {"Edit", dynamic_cast<wxAuiToolBar*>(window->getEditToolBar())},
        {"Image", window->getImageToolBar()},
        {"Zoom", window->getZoomToolBar()},
    };
    int icons = 0;
    for (const auto& bar : toolbars) {
        ASSERT_TRUE(bar.toolbar) << bar.name;
        const wxImage shot = GUITest::screenshot(bar.toolbar);
        ASSERT_TRUE(shot.IsOk()) << bar.name;
        for (size_t index = 0; index < bar.toolbar->GetToolCount(); ++index) {
            wxAuiToolBarItem* tool = bar.toolbar->FindToolByIndex(static_cast<int>(index));
            if (!tool || tool->GetKind() == wxITEM_SEPARATOR || tool->GetWindow() ||
                !tool->GetBitmapFor(bar.toolbar).IsOk() || !tool->GetSizerItem())
                continue;
            SCOPED_TRACE(::testing::Message() << bar.name << " toolbar, tool " << index << " ("
                                              << tool->GetShortHelp().utf8_string() << ")");
            ++icons;
            const double share =
                readableShare(shot, tool->GetSizerItem()->GetRect(), tool->GetBitmapFor(bar.toolbar).ConvertToImage());
            EXPECT_GE(share, 0.9) << "only this share of the icon stands out from the toolbar";
        }
    }
    EXPECT_GE(icons, 14);

    GUI::ColourMappingPanel* mappings = window->getColourMappingPanel();
    for (wxButton* button : {mappings->getAddButton(), mappings->getDeleteButton(), mappings->getEditButton()}) {
        SCOPED_TRACE(button->GetToolTipText().utf8_string());
        ASSERT_TRUE(button->GetBitmap().IsOk());
        const wxImage shot = GUITest::screenshot(button);
        ASSERT_TRUE(shot.IsOk());
        const double share =
            readableShare(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight()), button->GetBitmap().ConvertToImage());
        EXPECT_GE(share, 0.9) << "only this share of the icon stands out from the button";
    }
}

} // namespace
