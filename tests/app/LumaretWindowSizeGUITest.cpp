// The main window at the sizes a person gives it: maximised and restored
// under a window manager, stretched from its first size to a large screen's,
// and squeezed to a narrow one. Whatever the size, every tool is in reach and
// the panes hold what they show.

#include "app/LumaretWindow.h"

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"

#include "GUI/project/ImageProjectPrompt.h"
#include "support/GUITestHarness.h"
#include "support/MainWindowFixture.h"
#include "support/WindowManager.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/slider.h>
#include <wx/toplevel.h>

#include <gtest/gtest.h>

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
