/*
 * Plays scripted steps against the decision that shows or hides a progress panel, with a fake
 * display in place of the real panel and timer. Each step either reports progress or lets the
 * timer run out, and then the panel, gauge and timer are compared with the expected state. No real
 * time passes, so the results do not depend on the machine's speed.
 */
#include "GUI/progress/SlowTaskProgressDecision.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

/// A panel and a timer that the test runs out by hand.
struct FakeDisplay : GUI::SlowTaskProgressDisplay
{
    bool shown = false;
    int gauge = 0;
    bool timerRunning = false;
    int timerStarts = 0;

    bool isShown() const override { return shown; }
    void setShown(bool value) override { shown = value; }
    void setGauge(int value) override { gauge = value; }
    void startTimer(int milliseconds) override
    {
        // Checked at every start, so each decision interval has to be 250 ms.
        EXPECT_EQ(milliseconds, 250);
        timerRunning = true;
        ++timerStarts;
    }
    bool isTimerRunning() const override { return timerRunning; }
};

struct Step
{
    enum Kind
    {
        Report,
        Expire
    } kind;
    // Both numbers are used by Report steps only; Expire rows fill them with zeros.
    unsigned long long done;
    unsigned long long total;
    // The expected state after the step.
    bool shown;
    // In thousandths of the total, rounded: 2 of 3 gives 667.
    int gauge;
    bool timerRunning;
};

void run(const std::vector<Step>& steps)
{
    FakeDisplay display;
    GUI::SlowTaskProgressDecision decision(&display);
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        if (step.kind == Step::Report) {
            decision.progress(step.done, step.total);
        } else {
            ASSERT_TRUE(display.timerRunning) << "the timer was not running";
            // Cleared before the call, as a one-shot timer would be, because timerExpired may
            // start it again.
            display.timerRunning = false;
            decision.timerExpired();
        }
        EXPECT_EQ(display.shown, step.shown);
        EXPECT_EQ(display.gauge, step.gauge);
        EXPECT_EQ(display.timerRunning, step.timerRunning);
    }
}

TEST(SlowTaskProgressDecision, WorkDoneAtOnceNeverShows)
{
    run({{Step::Report, 1, 1, false, 0, true}, {Step::Expire, 0, 0, false, 0, false}});
    run({{Step::Report, 0, 0, false, 0, true}, {Step::Expire, 0, 0, false, 0, false}});
}

TEST(SlowTaskProgressDecision, SlowWorkShowsAfterOneDecision)
{
    run({{Step::Report, 10, 100, false, 0, true},
         {Step::Expire, 0, 0, true, 100, false},
         {Step::Report, 333, 1000, true, 333, false},
         {Step::Report, 2, 3, true, 667, false},
         {Step::Report, 3, 3, true, 667, true},
         {Step::Expire, 0, 0, false, 667, false}});
}

TEST(SlowTaskProgressDecision, FastWorkWaitsForAnotherDecision)
{
    // The wait at 0.6 also moves the starting point: the next decision compares 0.7 with 0.6, and
    // 0.1 is not above 0.25, so the panel appears at 700.
    run({{Step::Report, 10, 100, false, 0, true},
         {Step::Report, 60, 100, false, 0, true}, // only the fraction follows
         {Step::Expire, 0, 0, false, 0, true},    // 0.6 - 0.1 > 0.25: wait again
         {Step::Report, 70, 100, false, 0, true},
         {Step::Expire, 0, 0, true, 700, false}});
}

TEST(SlowTaskProgressDecision, AnEmptiedQueueHidesTheShownPanel)
{
    // A total of zero gives no fraction, so the gauge keeps its 100 until the timer hides the
    // panel.
    run({{Step::Report, 1, 10, false, 0, true},
         {Step::Expire, 0, 0, true, 100, false},
         {Step::Report, 0, 0, true, 100, true},
         {Step::Expire, 0, 0, false, 100, false}});
}

} // namespace
