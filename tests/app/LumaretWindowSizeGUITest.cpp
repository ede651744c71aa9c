// The main window at the sizes a person gives it: maximised and restored
// under a window manager, stretched from its first size to a large screen's,
// and squeezed to a narrow one. Whatever the size, every tool is in reach and
// the panes hold what they show.

#include "app/LumaretWindow.h"

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"
#include "GUI/colourmapping/wx/ColourMappingListCtrl.h"
#include "GUI/colourmapping/wx/ColourMappingPanel.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/display/wx/IDPRendererSuperControlPanel.h"

#include "GUI/project/ImageProjectPrompt.h"
#include "support/GUITestHarness.h"
#include "support/MainWindowFixture.h"
#include "support/WindowManager.h"

#include <wx/dataview.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/slider.h>
#include <wx/toplevel.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <dlfcn.h>

namespace
{

/// The length of a slider's trough, along which its knob moves: what a
/// person drags over (GTK keeps room for the knob at either end of the
/// slider).
int troughWidth(wxSlider* slider)
{
    struct Rectangle
    {
        int x, y, width, height;
    };
    using RangeRect = void (*)(void*, Rectangle*);
    static const auto rangeRect = reinterpret_cast<RangeRect>(dlsym(RTLD_DEFAULT, "gtk_range_get_range_rect"));
    Rectangle trough{0, 0, 0, 0};
    if (rangeRect)
        rangeRect(slider->GetHandle(), &trough);
    return trough.width;
}

std::string sizeText(const wxSize& size)
{
    return std::to_string(size.x) + " x " + std::to_string(size.y);
}

/// The vertical scroll bar GTK shows beside a scrolled window's rows, as
/// the screen has it: its rectangle in the window's own coordinates (from
/// its outer top left corner), or an empty one when it is not on the screen
/// (none, hidden, or an overlay bar that shows only while the pointer
/// moves).
wxRect shownScrollBar(wxWindow* window)
{
    using GetBar = void* (*)(void*);
    using WidgetFlag = int (*)(void*);
    static const auto getBar = reinterpret_cast<GetBar>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_vscrollbar"));
    static const auto mapped = reinterpret_cast<WidgetFlag>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    static const auto childVisible = reinterpret_cast<WidgetFlag>(dlsym(RTLD_DEFAULT, "gtk_widget_get_child_visible"));
    static const auto overlay =
        reinterpret_cast<WidgetFlag>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_overlay_scrolling"));
    struct Allocation
    {
        int x, y, width, height;
    };
    using GetAllocation = void (*)(void*, Allocation*);
    static const auto allocation = reinterpret_cast<GetAllocation>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
    if (!getBar || !mapped || !childVisible || !overlay || !allocation)
        return wxRect();
    void* bar = getBar(window->GetHandle());
    if (!bar || !mapped(bar) || !childVisible(bar) || overlay(window->GetHandle()))
        return wxRect();
    // The toolkit gives the scrolled window a window of its own: the bar's
    // allocation is in its coordinates.
    Allocation place{0, 0, 0, 0};
    allocation(bar, &place);
    return wxRect(place.x, place.y, place.width, place.height);
}

/// What a person sees of the Colour Adjust panel's six rows in the window
/// on the screen: each row's slider and field wholly inside the part of the
/// panel on the screen, or else a scroll bar beside the rows; true when
/// every row is in view.
bool expectRowsInViewOrScrollBar(LumaretWindow& window)
{
    GUI::BasicColourAdjustPanel* panel = window.getColourAdjustPanel();
    const wxRect screen = wxDisplay(static_cast<unsigned>(0)).GetGeometry();
    // The panel's rows' area on the screen, as far as the screen goes.
    const wxRect visible = wxRect(panel->ClientToScreen(wxPoint(0, 0)), panel->GetClientSize()).Intersect(screen);
    int inView = 0;
    for (int index = 0; index < GUI::BCA_ROW_COUNT; ++index) {
        const auto which = static_cast<GUI::BasicColourAdjustRow>(index);
        const wxRect slider = panel->getSlider(which)->GetScreenRect();
        const wxRect field = panel->getSpinCtrl(which)->GetScreenRect();
        if (visible.Contains(slider) && visible.Contains(field))
            ++inView;
    }
    if (inView == GUI::BCA_ROW_COUNT)
        return true;
    const wxRect bar = shownScrollBar(panel);
    EXPECT_FALSE(bar.IsEmpty()) << inView << " of the six rows are in view, and no scroll bar shows";
    if (!bar.IsEmpty()) {
        // On the screen, beside the rows, about as tall as the panel.
        const wxRect onScreen(panel->GetScreenPosition() + bar.GetPosition(), bar.GetSize());
        EXPECT_TRUE(panel->GetScreenRect().Intersect(screen).Contains(onScreen)) << "the scroll bar is off the screen";
        EXPECT_GE(onScreen.x, visible.GetRight() - 1) << "the scroll bar is over the rows";
        EXPECT_GE(bar.height, panel->GetClientSize().y * 3 / 4);
        // Drawn: its trough and thumb differ from the panel's background.
        const wxImage shot = GUITest::screenshot(panel);
        const wxColour background = panel->GetBackgroundColour();
        int drawn = 0;
        for (int y = bar.y; y < bar.GetBottom(); ++y) {
            const wxColour pixel = GUITest::pixelAt(shot, wxPoint(bar.x + bar.width / 2, y));
            if (std::abs(pixel.Red() - background.Red()) + std::abs(pixel.Green() - background.Green()) +
                    std::abs(pixel.Blue() - background.Blue()) >
                30)
                ++drawn;
        }
        EXPECT_GE(drawn, bar.height / 8) << "the scroll bar is not drawn";
    }
    return false;
}

/// The main window without a photograph, on a display with a window
/// manager, which maximises it at its first show as on a desktop.
class ManagedWindowFixture : public ::testing::Test, public TestSupport::MainWindowHarness
{
protected:
    void SetUp() override
    {
        setUp();
        ASSERT_EQ(manager.start(), "");
        openWindow(wxSize(800, 600));
    }
    void TearDown() override
    {
        tearDown();
        manager.stop();
    }

    /// Asks the window manager to maximise or restore the window, as the
    /// title bar's button does, and waits until it has.
    bool maximize(bool on)
    {
        window->Maximize(on);
        return GUITest::waitFor([&] { return window->IsMaximized() == on; });
    }

    GUITest::WindowManager manager;
};

// The window manager keeps the size a window had when it was maximised and
// gives it back on a restore. The window comes up maximised, and the size it
// had just then may be the few pixels of a menu bar (the toolkit's own, for a
// moment before the first show, when the window manager is quick): a restore
// gives the last size the window had that holds its panes.
TEST_F(ManagedWindowFixture, ARestoreToLessThanHoldsThePanesGivesTheLastNormalSize)
{
    ASSERT_TRUE(GUITest::waitFor([this] { return window->IsMaximized(); }));
    ASSERT_TRUE(maximize(false));
    ASSERT_TRUE(GUITest::showAndWait(window));
    const wxSize normal = window->GetSize();
    EXPECT_GE(normal.x, 800);
    EXPECT_GE(normal.y, 600);

    // The menu bar's size for a moment, then maximised.
    window->SetSize(wxSize(176, 50));
    ASSERT_TRUE(GUITest::waitFor([&] { return window->GetSize().y < 100; })) << sizeText(window->GetSize());
    ASSERT_TRUE(maximize(true));

    ASSERT_TRUE(maximize(false));
    EXPECT_TRUE(GUITest::waitFor([&] { return window->GetSize() == normal; }))
        << "restored to " << sizeText(window->GetSize()) << ", not " << sizeText(normal);
}

// Maximised by the window manager on a 1280 x 1024 screen, the Colour Adjust
// panel gives every slider at least 150 pixels, each field beside it.
TEST_F(ManagedWindowFixture, MaximisedTheColourAdjustSlidersAreLong)
{
    ASSERT_TRUE(GUITest::waitFor([this] { return window->IsMaximized(); }));
    ASSERT_TRUE(GUITest::showAndWait(window));
    // With a picture open, its controls enabled.
    const wxString path = wxFileName::CreateTempFileName("lumaret-sliders") + ".png";
    wxImage picture(300, 200);
    picture.SetRGB(wxRect(0, 0, 300, 200), 90, 120, 150);
    ASSERT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
    const bool opened = TestSupport::openFromFileMenu(*window, *prompt, path.utf8_string());
    wxRemoveFile(path);
    ASSERT_TRUE(opened);
    dismissWizard();
    GUITest::pumpFor(200);
    GUITest::saveScreenshot(GUITest::screenshot(window), "maximised-sliders");
    GUI::BasicColourAdjustPanel* panel = window->getColourAdjustPanel();
    for (int index = 0; index < GUI::BCA_ROW_COUNT; ++index) {
        SCOPED_TRACE(::testing::Message() << "row " << index);
        const auto which = static_cast<GUI::BasicColourAdjustRow>(index);
        const wxRect slider = panel->getSlider(which)->GetRect();
        const wxRect field = panel->getSpinCtrl(which)->GetRect();
        EXPECT_GE(troughWidth(panel->getSlider(which)), 150) << "the field is " << field.width << " wide";
        const int fieldMiddle = field.y + field.height / 2;
        EXPECT_TRUE(fieldMiddle > slider.y && fieldMiddle < slider.GetBottom() && field.x > slider.GetRight())
            << "the field is not beside its slider";
    }
}

// Maximised on a 1280 x 1024 screen, the built-in layout shows all six rows
// of the Colour Adjust panel: the panes above and below it take what they
// show, not a share of the column that leaves the sliders below its edge.
TEST_F(ManagedWindowFixture, MaximisedOnA1280x1024ScreenAllSixAdjustmentsAreInView)
{
    ASSERT_TRUE(GUITest::waitFor([this] { return window->IsMaximized(); }));
    ASSERT_TRUE(GUITest::showAndWait(window));
    ASSERT_EQ(wxDisplay(static_cast<unsigned>(0)).GetGeometry().GetSize(), wxSize(1280, 1024));
    GUITest::saveScreenshot(GUITest::screenshot(window), "maximised-six-adjustments");
    EXPECT_TRUE(expectRowsInViewOrScrollBar(*window));
    // The pane above keeps what it shows too.
    wxWindow* viewControl = window->getViewControlPanel();
    EXPECT_GE(viewControl->GetSize().y, viewControl->GetBestSize().y);

    // A column too short for them: the rows that do not fit scroll, and the
    // bar beside them says so.
    ASSERT_TRUE(maximize(false));
    window->SetSize(wxSize(1000, 560));
    ASSERT_TRUE(GUITest::waitFor([&] { return window->GetSize().y < 600; })) << sizeText(window->GetSize());
    ASSERT_TRUE(GUITest::showAndWait(window));
    EXPECT_FALSE(expectRowsInViewOrScrollBar(*window));
}

/// The same under large fonts (CTest runs the suites named ...LargeFonts
/// with GDK_DPI_SCALE=1.5).
class ManagedWindowLargeFonts : public ManagedWindowFixture
{};

// With large fonts the rows are taller than a 1024-pixel screen's column
// holds: the rows that fit are wholly in view, a scroll bar shows beside
// them, the pane above keeps what it shows, and the mapping list's column
// titles are whole.
TEST_F(ManagedWindowLargeFonts, TheRowsThatDoNotFitScrollAndTheTitlesAreWhole)
{
    const char* scale = std::getenv("GDK_DPI_SCALE");
    ASSERT_TRUE(scale && std::string(scale) == "1.5") << "not run with large fonts (GDK_DPI_SCALE=1.5)";
    ASSERT_TRUE(GUITest::waitFor([this] { return window->IsMaximized(); }));
    ASSERT_TRUE(GUITest::showAndWait(window));
    GUITest::saveScreenshot(GUITest::screenshot(window), "maximised-large-fonts");
    GUI::BasicColourAdjustPanel* panel = window->getColourAdjustPanel();
    // The first row in view at the top of the panel.
    const wxRect first = panel->getSlider(GUI::BCA_BRIGHTNESS)->GetScreenRect();
    EXPECT_TRUE(wxRect(panel->ClientToScreen(wxPoint(0, 0)), panel->GetClientSize()).Contains(first));
    expectRowsInViewOrScrollBar(*window);
    wxWindow* viewControl = window->getViewControlPanel();
    EXPECT_GE(viewControl->GetSize().y, viewControl->GetBestSize().y);

    GUI::ColourMappingListCtrl* list = window->getColourMappingPanel()->getList();
    const wxFont bold = list->GetFont().Bold();
    for (unsigned column = 0; column < list->GetColumnCount(); ++column) {
        wxDataViewColumn* shown = list->GetColumn(column);
        SCOPED_TRACE(shown->GetTitle().utf8_string());
        int textWidth = 0;
        list->GetTextExtent(shown->GetTitle(), &textWidth, nullptr, nullptr, nullptr, &bold);
        EXPECT_GT(shown->GetWidth(), textWidth) << "the title is cut";
    }
}

/// The main window without a photograph and without a window manager, at
/// the program's first size.
class MainWindowSizeFixture : public ::testing::Test, public TestSupport::MainWindowHarness
{
protected:
    void SetUp() override
    {
        setUp();
        openWindow(wxSize(800, 600));
    }
    void TearDown() override { tearDown(); }

    /// Makes the window `size` large and waits until it is laid out so.
    bool resize(const wxSize& size)
    {
        window->SetSize(size);
        return GUITest::waitFor([&] { return window->GetSize() == size; }) && GUITest::showAndWait(window);
    }
};

// The side column of the built-in layout follows the window's size; once a
// person has dragged its edge, it keeps the width they gave it.
TEST_F(MainWindowSizeFixture, TheSideColumnKeepsAWidthAPersonGaveIt)
{
    wxWindow* side = window->getColourAdjustPanel();
    const int first = side->GetSize().x;
    ASSERT_TRUE(resize(wxSize(1280, 1000)));
    const int stretched = side->GetSize().x;
    EXPECT_GT(stretched, first) << "the column did not follow the window";
    ASSERT_TRUE(resize(wxSize(800, 600)));
    EXPECT_EQ(side->GetSize().x, first);

    // The column's edge, a few pixels left of its panes, dragged 80 pixels
    // to the left with real input.
    const wxRect rect = side->GetScreenRect();
    const wxPoint edge(rect.x - 3, rect.y + rect.height / 2);
    GUITest::dragWithPointer(edge, edge - wxPoint(80, 0));
    ASSERT_TRUE(GUITest::waitFor([&] { return side->GetSize().x >= first + 60; })) << side->GetSize().x;
    const int chosen = side->GetSize().x;

    ASSERT_TRUE(resize(wxSize(1280, 1000)));
    EXPECT_EQ(side->GetSize().x, chosen);
    ASSERT_TRUE(resize(wxSize(900, 700)));
    EXPECT_EQ(side->GetSize().x, chosen);
}

// A toolbar a person moved to the right of a wide window, which then is
// made narrower (still wide enough for every toolbar in one row): the
// toolbar is laid out again wholly inside the window, not left past its
// edge with its tools out of reach.
TEST_F(MainWindowSizeFixture, AToolbarLeftPastTheEdgeOfANarrowedWindowIsLaidOutAgain)
{
    ASSERT_TRUE(resize(wxSize(1280, 1000)));
    wxAuiManager& dock = window->getDockManager();
    wxAuiPaneInfo& zoomPane = dock.GetPane("ZoomToolBar");
    int row = 0;
    for (const char* name : {"FileToolBar", "EditToolBar", "ImageToolBar", "ZoomToolBar"})
        row += dock.GetPane(name).window->GetBestSize().x;
    ASSERT_LT(row + 100, 1000) << "the toolbars do not fit side by side in the narrower window";

    // Where dragging its gripper to the right end of the row leaves it: the
    // dock manager keeps the place as a pixel offset in the row.
    zoomPane.Position(1280 - zoomPane.window->GetBestSize().x);
    dock.Update();
    ASSERT_TRUE(GUITest::waitFor([&] { return zoomPane.window->GetRect().GetRight() > 1000; }))
        << "the toolbar is at " << zoomPane.window->GetRect().x;

    ASSERT_TRUE(resize(wxSize(1000, 800)));
    GUITest::pumpFor(100);
    const int width = window->GetClientSize().x;
    for (const char* name : {"FileToolBar", "EditToolBar", "ImageToolBar", "ZoomToolBar"}) {
        SCOPED_TRACE(name);
        const wxRect rect = dock.GetPane(name).window->GetRect();
        EXPECT_LT(rect.GetRight(), width) << "cut at the window's edge";
        EXPECT_GE(rect.x, 0);
    }
}

} // namespace
