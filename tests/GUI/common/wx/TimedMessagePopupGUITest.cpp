#include "GUI/common/wx/TimedMessagePopup.h"

#include "support/GUITestHarness.h"

#include <wx/animate.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>

#include <gtest/gtest.h>

namespace
{

/// A shown frame with a popup over it (hidden until a message comes).
class PopupFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Publish", wxPoint(100, 100), wxSize(400, 300));
        ASSERT_TRUE(GUITest::showAndWait(frame));
        popup = new GUI::TimedMessagePopup(frame);
    }
    void TearDown() override
    {
        frame->Destroy();
        GUITest::pumpEvents();
    }

    wxFrame* frame = nullptr;
    GUI::TimedMessagePopup* popup = nullptr;
};

TEST_F(PopupFixture, TimedMessagePopup_StartsHiddenWithItsParts)
{
    EXPECT_FALSE(popup->IsShown());
    EXPECT_EQ(popup->GetName(), "frame");
    EXPECT_EQ(popup->GetParent(), frame);
    EXPECT_TRUE(popup->HasFlag(wxFRAME_TOOL_WINDOW));
    EXPECT_TRUE(popup->HasFlag(wxFRAME_FLOAT_ON_PARENT));
    EXPECT_FALSE(popup->HasFlag(wxCAPTION));
    EXPECT_EQ(popup->getMessageText()->GetName(), "staticText");
    EXPECT_EQ(popup->getThrobber()->GetName(), "animationctrl");
    // The drawn throbber of the data folder: twelve frames of 105 x 106.
    const wxAnimation animation = popup->getThrobber()->GetAnimation();
    ASSERT_TRUE(animation.IsOk());
    EXPECT_EQ(animation.GetSize(), wxSize(105, 106));
}

TEST_F(PopupFixture, TimedMessagePopup_ShowsMessageAndHidesAfterFourSecondsSinceTheLatest)
{
    const wxStopWatch watch;
    popup->showMessage("Uploading your image");
    EXPECT_TRUE(popup->IsShown());
    EXPECT_EQ(popup->getMessageText()->GetLabel(), "Uploading your image");
    EXPECT_TRUE(popup->getThrobber()->IsPlaying());
    // Centred over its parent.
    const wxPoint popupCentre = popup->GetScreenRect().GetPosition() + popup->GetSize() / 2;
    const wxPoint frameCentre = frame->GetScreenRect().GetPosition() + frame->GetSize() / 2;
    EXPECT_NEAR(popupCentre.x, frameCentre.x, 2);
    EXPECT_NEAR(popupCentre.y, frameCentre.y, 2);

    GUITest::pumpFor(2500);
    ASSERT_TRUE(popup->IsShown());
    const long secondAt = watch.Time();
    popup->showMessage("Almost done");
    EXPECT_EQ(popup->getMessageText()->GetLabel(), "Almost done");

    // 4000 ms after the first message the popup is still up: the second one
    // restarted the time.
    GUITest::pumpFor(static_cast<int>(4300 - watch.Time()));
    // Only while the second message's own time has not run out (a loaded
    // machine may come back from pumping late); the time it hid at below
    // shows the restart either way.
    if (watch.Time() - secondAt < 3900) {
        EXPECT_TRUE(popup->IsShown());
    }

    // The timer never fires early; on a loaded machine it may fire late, so
    // the upper bound only says that it hides by itself.
    ASSERT_TRUE(GUITest::waitFor([this] { return !popup->IsShown(); }, 3000));
    const long hiddenAfter = watch.Time() - secondAt;
    EXPECT_GE(hiddenAfter, 3900);
    EXPECT_LE(hiddenAfter, 4000 + GUITest::loadTolerantMs(3000));
    EXPECT_FALSE(popup->getThrobber()->IsPlaying());
    EXPECT_FALSE(popup->IsBeingDeleted());
}

TEST_F(PopupFixture, TimedMessagePopup_CloseOnlyHides)
{
    popup->showMessage("One");
    EXPECT_FALSE(popup->Close(false)) << "an ordinary close is vetoed";
    EXPECT_FALSE(popup->IsShown());
    GUITest::pumpEvents();
    EXPECT_TRUE(wxTopLevelWindows.Find(popup) != nullptr) << "the popup is alive";

    popup->showMessage("Two");
    EXPECT_TRUE(popup->IsShown());
    popup->Close(true);
    GUITest::pumpEvents();
    EXPECT_FALSE(popup->IsShown());
    EXPECT_TRUE(wxTopLevelWindows.Find(popup) != nullptr) << "a forced close hides it too";
    popup->showMessage("Three");
    EXPECT_EQ(popup->getMessageText()->GetLabel(), "Three");
}

} // namespace
