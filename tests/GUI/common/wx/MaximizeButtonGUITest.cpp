/*
 * Drives a maximize button inside a real frame and checks that its bitmap and tooltip follow the
 * window's state, whether a click or the window itself changed it. The fake button holds that
 * state in a plain flag, so a test can change the flag and then send the frame a synthetic event
 * to make the button look again. The fixture builds frame, panel and button before each toggle or
 * event test and pumps events after destroying them. The last test builds its own windows, because
 * there the creation itself has to fail.
 */
#include "GUI/common/wx/MaximizeButton.h"

#include "GUI/common/wx/DataDirectory.h"
#include "foundation/Exception.h"
#include "support/GUITestHarness.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/tooltip.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{

/// Xvfb has no window manager, so no window is ever maximized there; this
/// button keeps the window's state itself and records what it was asked.
class FakeStateMaximizeButton : public GUI::MaximizeButton
{
public:
    bool maximized = false;
    // Written only by the override below, so a test that sets `maximized` directly leaves no entry
    // here.
    std::vector<bool> requests;

protected:
    bool isWindowMaximized() const override { return maximized; }
    void setWindowMaximized(bool value) override
    {
        requests.push_back(value);
        maximized = value;
    }
};

// Compares red, green and blue only; a difference in transparency alone goes unnoticed.
bool samePixels(const wxBitmap& bitmap, const wxString& relativePath)
{
    const wxImage expected(GUI::getDataFilePath(relativePath), wxBITMAP_TYPE_PNG);
    // A missing file or an empty bitmap counts as a mismatch. Both must be ruled out before the
    // conversion and the pixel reads, which need valid images.
    if (!bitmap.IsOk() || !expected.IsOk())
        return false;
    const wxImage shown = bitmap.ConvertToImage();
    // Equal sizes keep the loop, which runs over `shown`, inside `expected` as well.
    if (shown.GetSize() != expected.GetSize())
        return false;
    for (int y = 0; y < shown.GetHeight(); ++y)
        for (int x = 0; x < shown.GetWidth(); ++x)
            if (shown.GetRed(x, y) != expected.GetRed(x, y) || shown.GetGreen(x, y) != expected.GetGreen(x, y) ||
                shown.GetBlue(x, y) != expected.GetBlue(x, y))
                return false;
    return true;
}

class MaximizeButtonFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Region", wxPoint(50, 50), wxSize(300, 200));
        auto* panel = new wxPanel(frame);
        // Creation in two steps matters: the object is complete when Create runs, so virtual calls
        // made from there reach the overrides above.
        button = new FakeStateMaximizeButton;
        ASSERT_TRUE(button->Create(panel));
        ASSERT_TRUE(GUITest::showAndWait(frame));
    }
    void TearDown() override
    {
        // Destroy only schedules the deletion of a top-level window; pumping events lets it
        // happen, children included, before the next test starts.
        frame->Destroy();
        GUITest::pumpEvents();
    }

    // Picture and tooltip name what a click would do, not the present state: a maximized window
    // shows the "nofullscreen" icon.
    void expectShows(bool maximized)
    {
        if (maximized) {
            EXPECT_TRUE(samePixels(button->GetBitmap(), "icons/22x22/view_nofullscreen.png"));
            EXPECT_EQ(button->GetToolTipText(), "Click to make this window smaller");
        } else {
            EXPECT_TRUE(samePixels(button->GetBitmap(), "icons/22x22/view_fullscreen.png"));
            EXPECT_EQ(button->GetToolTipText(), "Click to maximize the size of this window");
        }
    }

    void click()
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        // Handled synchronously, so the caller can check the outcome at once without pumping
        // events.
        button->HandleWindowEvent(event);
    }

    wxFrame* frame = nullptr;
    FakeStateMaximizeButton* button = nullptr;
};

TEST_F(MaximizeButtonFixture, MaximizeButton_ClicksToggleAndFollowTheWindow)
{
    EXPECT_EQ(button->GetName(), "button");
    ASSERT_TRUE(button->getMaximizeBitmap().IsOk());
    ASSERT_TRUE(button->getRestoreBitmap().IsOk());
    SCOPED_TRACE("created");
    expectShows(false);

    struct Row
    {
        const char* name;
        enum
        {
            Click,
            WindowMaximized,
            WindowRestoredAndShown
        } action;
        bool maximizedAfter;
        // The whole log since the button was built, not this row's share: {true} after the first
        // click, {true, false} after the second, then unchanged.
        std::vector<bool> requests;
    };
    const Row rows[] = {
        {"click maximizes", Row::Click, true, {true}},
        {"click restores", Row::Click, false, {true, false}},
        {"window maximized elsewhere", Row::WindowMaximized, true, {true, false}},
        {"window restored, then shown", Row::WindowRestoredAndShown, false, {true, false}},
    };
    // The rows share one button and each starts from the state the previous one left, so their
    // order matters.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        switch (row.action) {
        case Row::Click:
            click();
            break;
        case Row::WindowMaximized: {
            // Set before the event is sent, because the button reads the state while handling it.
            button->maximized = true;
            wxMaximizeEvent event(frame->GetId());
            event.SetEventObject(frame);
            frame->HandleWindowEvent(event);
            break;
        }
        case Row::WindowRestoredAndShown: {
            // wxWidgets sends no maximize event for a restored window; here the show event is what
            // makes the button read its state again.
            button->maximized = false;
            wxShowEvent event(frame->GetId(), true);
            event.SetEventObject(frame);
            frame->HandleWindowEvent(event);
            break;
        }
        }
        EXPECT_EQ(button->requests, row.requests);
        expectShows(row.maximizedAfter);
    }
}

TEST_F(MaximizeButtonFixture, MaximizeButton_LeavesWindowEventsToOtherHandlers)
{
    int seenByFrame = 0;
    // Bound before the button's handler would run after it.
    auto* other = new wxPanel(frame);
    auto* second = new FakeStateMaximizeButton;
    // Handlers bound later run first, so this one is reached only if whatever second->Create binds
    // to the frame skips the event.
    frame->Bind(wxEVT_MAXIMIZE, [&seenByFrame](wxMaximizeEvent& event) {
        ++seenByFrame;
        event.Skip();
    });
    ASSERT_TRUE(second->Create(other));
    wxMaximizeEvent event(frame->GetId());
    event.SetEventObject(frame);
    frame->HandleWindowEvent(event);
    EXPECT_EQ(seenByFrame, 1);
}

/// A frame that does not count as a top-level window, so a button inside it
/// has none.
class DetachedFrame : public wxFrame
{
public:
    using wxFrame::wxFrame;
    bool IsTopLevel() const override { return false; }
};

TEST(MaximizeButton, MaximizeButton_RefusesWithoutTopLevelWindow)
{
    auto* frame = new DetachedFrame(nullptr, wxID_ANY, "Detached");
    auto* panel = new wxPanel(frame);
    auto* button = new GUI::MaximizeButton;
    try {
        button->Create(panel);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.getKind(), ET_NULL_POINTER);
        EXPECT_EQ(error.getDetails(), "No base window for button");
    }
    // The frame's own top-level duties are not affected by the override.
    static_cast<wxFrame*>(frame)->wxFrame::Destroy();
    GUITest::pumpEvents();
}

} // namespace
