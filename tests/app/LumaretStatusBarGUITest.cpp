// The status bar's progress panel driven by a scheduler of the test's own.

#include "app/LumaretStatusBar.h"

#include "app/SlowTaskSchedulerStatusBar.h"
#include "engine/operators/SlowTaskScheduler.h"
#include "support/GUITestHarness.h"

#include <wx/frame.h>
#include <wx/gauge.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

/// A 600 x 300 frame with the status bar, shown.
class LumaretStatusBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Status", wxPoint(10, 10), wxSize(600, 300));
        bar = new LumaretStatusBar(frame, scheduler);
        frame->SetStatusBar(bar);
        ASSERT_TRUE(GUITest::showAndWait(frame));
        panel = bar->getProgressPanel();
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        GUITest::pumpEvents();
    }

    std::shared_ptr<ProcessingEngine::SlowTaskScheduler> scheduler =
        std::make_shared<ProcessingEngine::SlowTaskScheduler>();
    wxFrame* frame = nullptr;
    LumaretStatusBar* bar = nullptr;
    GUI::SlowTaskSchedulerStatusBar* panel = nullptr;
};

TEST_F(LumaretStatusBarTest, ShowsSlowWorkInsideItsMiddleFieldAndLeavesTheScheduler)
{
    EXPECT_FALSE(panel->IsShown());
    EXPECT_EQ(bar->GetFieldsCount(), 3);

    scheduler->notifyProgress(10, 100);
    GUITest::pumpFor(100);
    EXPECT_FALSE(panel->IsShown()); // not before the decision
    ASSERT_TRUE(GUITest::waitFor([this] { return panel->IsShown(); }, 2000));
    EXPECT_EQ(panel->getGauge()->GetValue(), 100);
    EXPECT_EQ(panel->getGauge()->GetRange(), 1000);

    frame->SetSize(wxSize(800, 300));
    GUITest::pumpFor(200);
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(1, field));
    EXPECT_TRUE(field.Contains(panel->GetRect())) << "panel outside the middle field";

    scheduler->notifyProgress(100, 100);
    ASSERT_TRUE(GUITest::waitFor([this] { return !panel->IsShown(); }, 2000));

    frame->Destroy();
    frame = nullptr;
    GUITest::pumpEvents();
    EXPECT_FALSE(scheduler->removeListener(panel)); // it left when destroyed
}

TEST_F(LumaretStatusBarTest, AFrameTooNarrowForItsFieldsAsksNoSizeOfThePanelItCannotHave)
{
    // A frame is that narrow for a moment while a window manager maximizes
    // it. The harness fails the test on any critical message of the toolkit.
    for (int width : {2, 12, 40, 700}) {
        SCOPED_TRACE("frame width " + std::to_string(width));
        bar->SetSize(wxSize(width, bar->GetSize().y));
        GUITest::pumpEvents();
        EXPECT_GE(panel->GetSize().x, 0);
        EXPECT_GE(panel->GetSize().y, 0);
    }
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(1, field));
    EXPECT_TRUE(field.Contains(panel->GetRect())) << "panel outside the middle field";
}

} // namespace
