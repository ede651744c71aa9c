/*
 * Steps a SlowTaskScheduler with fake tasks and checks who gets a slice, when a task is resized,
 * which progress sums listeners hear, and how tasks leave. FakeTask writes its calls to a log and
 * moves the ManualClock the scheduler reads, so slice times are exact. SumsRecorder listens to a
 * scheduler and TaskRecorder to a task. SchedulerFixture shares one clock and one log among these,
 * and its schedule() empties the log and the sums, so a test sees just what follows.
 */
#include "engine/operators/SlowTaskScheduler.h"

#include "engine/operators/SlowTask.h"
#include "engine/operators/SlowTaskListener.h"
#include "engine/operators/SlowTaskSchedulerListener.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The slow-task scheduler with fake tasks and a clock the tests move by hand:
// a fake slice takes exactly as many milliseconds as the test says.

namespace
{
using namespace ProcessingEngine;
using Log = std::vector<std::string>;

/// A test clock in milliseconds and a scheduler that reads it.
struct ManualClock
{
    std::uint64_t now = 1000;
    SlowTaskScheduler::Clock clock()
    {
        // The function holds a pointer to this object, so the clock must not move and must outlive
        // the scheduler that reads it.
        return [this] { return now; };
    }
};

/// A task of `units` work units, one per slice, each slice taking
/// `sliceMs` on the manual clock. Logs its calls as "name.process",
/// "name.adjust(budget,elapsed)" and "name.fast(budget,elapsed)".
class FakeTask : public SlowTask
{
public:
    // The base class gets its copy of name before the move, because bases are initialised before
    // members.
    FakeTask(std::string name, Log& log, ManualClock& clock, unsigned units)
        : SlowTask(name, "a fake task"), total(units), label(std::move(name)), log(log), clock(clock)
    {}

    unsigned sliceMs = 0;
    bool throwInSlice = false;
    std::function<void()> duringSlice;
    unsigned done = 0;
    unsigned total;

    // The clock moves before the hook and the throw, so a failing slice still takes time. The
    // count rises after both, so a slice that throws makes no progress.
    bool process(unsigned* doneOut, unsigned* totalOut) override
    {
        log.push_back(label + ".process");
        clock.now += sliceMs;
        if (duringSlice)
            duringSlice();
        if (throwInSlice)
            throw Exception(ET_UNKNOWN, "fake slice failure");
        ++done;
        getProgress(doneOut, totalOut);
        return done < total;
    }
    // Resizes are logged but change nothing: a slice stays one unit, so progress in these tests is
    // simply the number of slices.
    void adjustToBudget(unsigned budget, unsigned elapsed, unsigned* doneOut, unsigned* totalOut) override
    {
        log.push_back(label + ".adjust(" + std::to_string(budget) + "," + std::to_string(elapsed) + ")");
        getProgress(doneOut, totalOut);
    }
    void adjustToBudgetFast(unsigned budget, unsigned elapsed, unsigned* doneOut, unsigned* totalOut) override
    {
        log.push_back(label + ".fast(" + std::to_string(budget) + "," + std::to_string(elapsed) + ")");
        getProgress(doneOut, totalOut);
    }
    // Either pointer may be null, and process and both adjust functions hand theirs on to this
    // method unchecked.
    void getProgress(unsigned* doneOut, unsigned* totalOut) override
    {
        if (doneOut)
            *doneOut = done;
        if (totalOut)
            *totalOut = total;
    }

private:
    std::string label;
    Log& log;
    ManualClock& clock;
};

struct Sums
{
    std::uint64_t done;
    std::uint64_t total;
    bool operator==(const Sums& other) const { return done == other.done && total == other.total; }
};

void PrintTo(const Sums& sums, std::ostream* out)
{
    *out << "(" << sums.done << ", " << sums.total << ")";
}

class SumsRecorder : public SlowTaskSchedulerListener
{
public:
    std::vector<Sums> heard;
    void schedulerProgress(SlowTaskScheduler*, std::uint64_t done, std::uint64_t total) override
    {
        heard.push_back({done, total});
    }
};

// Puts the task's name in front of each event, so one recorder can tell several tasks apart.
class TaskRecorder : public SlowTaskListener
{
public:
    Log heard;
    void slowTaskProgress(SlowTask* task, unsigned done, unsigned total) override
    {
        heard.push_back(task->getName() + " progress " + std::to_string(done) + "/" + std::to_string(total));
    }
    void slowTaskFinished(SlowTask* task) override { heard.push_back(task->getName() + " finished"); }
    void slowTaskCancelled(SlowTask* task) override { heard.push_back(task->getName() + " cancelled"); }
};

/// A scheduler on the manual clock with one listener, and a log of the
/// tasks' calls that starts empty after scheduling. The scheduler does not
/// keep its tasks alive: each test holds the tasks it schedules.
class SchedulerFixture : public ::testing::Test
{
protected:
    SchedulerFixture() { scheduler->addListener(&sums); }

    // Clearing drops the resize that scheduling itself causes, but also everything logged earlier,
    // so tests schedule all their tasks before the steps they check. The returned pointer must be
    // kept: dropping it destroys the task and unschedules it.
    std::shared_ptr<FakeTask> schedule(const std::string& name, signed char priority, unsigned units,
                                       unsigned sliceMs = 0)
    {
        auto task = std::make_shared<FakeTask>(name, log, clock, units);
        task->sliceMs = sliceMs;
        scheduler->schedule(task, priority);
        log.clear();
        sums.heard.clear();
        return task;
    }

    // Declared before the scheduler, whose initialiser uses it, and so destroyed after it.
    ManualClock clock;
    std::shared_ptr<SlowTaskScheduler> scheduler = std::make_shared<SlowTaskScheduler>(clock.clock());
    SumsRecorder sums;
    Log log;
};

TEST_F(SchedulerFixture, ProcessWithoutTasksReturnsFalseAndTellsNobody)
{
    EXPECT_FALSE(scheduler->process());
    EXPECT_TRUE(sums.heard.empty());
}

// The first size is requested at scheduling time, with the budget of 100 ms and 0 ms elapsed since
// no slice has run yet.
TEST_F(SchedulerFixture, SchedulingAsksForTheFirstSliceSize)
{
    auto task = std::make_shared<FakeTask>("a", log, clock, 4);
    scheduler->schedule(task, 0);
    EXPECT_EQ(log, Log({"a.adjust(100,0)"}));
    EXPECT_TRUE(task->isScheduled());
    EXPECT_EQ(scheduler->getTaskCount(), 1);
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((Sums{scheduler->getDoneSum(), scheduler->getTotalSum()}), (Sums{0, 4}));
}

// One step goes through the priorities from high to low and gives one slice in each. A priority
// plus 128 is its queue number, so the extremes -128 and 127 land in queues 0 and 255.
TEST_F(SchedulerFixture, OneStepServesEveryPriorityHighestFirst)
{
    struct Row
    {
        const char* name;
        signed char first;  // scheduled first
        signed char second; // scheduled second
        Log expected;
    };
    const Row rows[] = {
        {"5 before -3", -3, 5, {"p5.process", "p-3.process"}},
        {"127 before -128 (queues 255 and 0)", -128, 127, {"p127.process", "p-128.process"}},
        {"0 before -1", 0, -1, {"p0.process", "p-1.process"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SlowTaskScheduler own(clock.clock());
        // std::to_string promotes the signed char to int, so -3 gives "p-3" and not a character.
        auto first = std::make_shared<FakeTask>("p" + std::to_string(row.first), log, clock, 3);
        auto second = std::make_shared<FakeTask>("p" + std::to_string(row.second), log, clock, 3);
        own.schedule(first, row.first);
        own.schedule(second, row.second);
        log.clear();
        EXPECT_TRUE(own.process());
        EXPECT_EQ(log, row.expected) << "one slice each, no adjustment for tasks alone in their queue";
    }
}

// Within one priority a step serves just one task, which then goes to the back of its queue.
// Slices of 0 ms are far below the budget, so each is followed by a fast resize.
TEST_F(SchedulerFixture, TasksOfEqualPriorityTakeTurns)
{
    auto a = schedule("a", 0, 10);
    auto b = schedule("b", 0, 10);
    for (int step = 0; step < 4; ++step)
        ASSERT_TRUE(scheduler->process());
    EXPECT_EQ(log, Log({"a.process", "a.fast(100,0)", "b.process", "b.fast(100,0)", "a.process", "a.fast(100,0)",
                        "b.process", "b.fast(100,0)"}));
}

// With a budget of 100 ms, a slice over 100 ms leads to adjustToBudget and one under 50 ms to
// adjustToBudgetFast. From 50 to 100 ms, both ends included, the size is left alone.
TEST_F(SchedulerFixture, ATaskSharingItsQueueIsResizedByItsSliceTime)
{
    struct Row
    {
        unsigned sliceMs;
        const char* expectedAdjustment; // nullptr: none
    };
    const Row rows[] = {
        {150, "a.adjust(100,150)"}, {101, "a.adjust(100,101)"}, {100, nullptr}, {75, nullptr}, {50, nullptr},
        {49, "a.fast(100,49)"},     {30, "a.fast(100,30)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sliceMs);
        SlowTaskScheduler own(clock.clock());
        auto a = std::make_shared<FakeTask>("a", log, clock, 5);
        auto b = std::make_shared<FakeTask>("b", log, clock, 5);
        a->sliceMs = row.sliceMs;
        own.schedule(a, 0);
        own.schedule(b, 0);
        log.clear();
        own.process();
        Log expected = {"a.process"};
        if (row.expectedAdjustment)
            expected.push_back(row.expectedAdjustment);
        EXPECT_EQ(log, expected);
    }
}

// Slices of 150 and 10 ms would both cause a resize in a shared queue. Here each task has its
// priority to itself, so neither is touched.
TEST_F(SchedulerFixture, ATaskAloneInItsQueueIsNeverMovedOrResized)
{
    auto a = schedule("a", 0, 3, 150);
    auto other = schedule("other", 1, 3, 10);
    EXPECT_TRUE(scheduler->process());
    EXPECT_TRUE(scheduler->process());
    EXPECT_EQ(log, Log({"other.process", "a.process", "other.process", "a.process"}));
}

TEST_F(SchedulerFixture, ProcessReturnsTrueWhileTheOnlyTaskHasWorkLeft)
{
    auto a = schedule("a", 0, 3, 500);
    EXPECT_TRUE(scheduler->process());
    EXPECT_TRUE(scheduler->process());
    EXPECT_FALSE(scheduler->process()) << "the third slice completes the task";
    EXPECT_EQ(log, Log({"a.process", "a.process", "a.process"}));
    EXPECT_EQ(scheduler->getTaskCount(), 0);
    EXPECT_FALSE(scheduler->process());
}

// Listeners hear once per step, not once per slice: both tasks advance in each step, so done goes
// from 2 to 4 against a total of 4 + 10 = 14.
TEST_F(SchedulerFixture, SumsFollowTheReportedProgressAfterEveryStep)
{
    auto a = schedule("a", 0, 4);
    auto b = schedule("b", 3, 10);
    scheduler->process();
    scheduler->process();
    EXPECT_EQ(sums.heard, std::vector<Sums>({{2, 14}, {4, 14}}));
}

// With two tasks at the start of a step, process() returns true even if both finish in it, so a
// caller needs one more call to learn that nothing is left. Finished tasks no longer count in the
// sums, hence a single (0, 0).
TEST_F(SchedulerFixture, TwoTasksFinishingInOneStep)
{
    auto a = schedule("a", 2, 1);
    auto b = schedule("b", -2, 1);
    EXPECT_TRUE(scheduler->process()) << "two tasks were scheduled when the step began";
    EXPECT_EQ(log, Log({"a.process", "b.process"}));
    EXPECT_FALSE(a->isScheduled());
    EXPECT_FALSE(b->isScheduled());
    EXPECT_EQ(sums.heard, std::vector<Sums>({{0, 0}}));
    EXPECT_FALSE(scheduler->process());
    EXPECT_EQ(sums.heard.size(), 1u) << "an empty scheduler tells nobody";
}

// Removal takes out both the done and the total share of the task, here 1 of 5. Removing or
// cancelling it again must do nothing.
TEST_F(SchedulerFixture, RemovingTheLastTaskSendsZeroSumsAndCancels)
{
    auto a = schedule("a", 0, 5);
    TaskRecorder heard;
    a->addListener(&heard);
    scheduler->process();
    sums.heard.clear();

    scheduler->remove(a);
    EXPECT_EQ(sums.heard, std::vector<Sums>({{0, 0}}));
    EXPECT_EQ(heard.heard, Log({"a cancelled"}));
    EXPECT_FALSE(a->isScheduled());
    EXPECT_EQ(scheduler->getTaskCount(), 0);
    EXPECT_FALSE(scheduler->process());

    scheduler->remove(a);
    a->cancel();
    EXPECT_EQ(heard.heard.size(), 1u) << "an unscheduled task is not cancelled again";
}

// After the cancel b is alone in its queue, so its slice of 0 ms brings no resize.
TEST_F(SchedulerFixture, RemovingOneOfTwoTasksKeepsTheOthersSums)
{
    auto a = schedule("a", 0, 5);
    auto b = schedule("b", 0, 7);
    a->cancel();
    EXPECT_EQ(sums.heard, std::vector<Sums>({{0, 7}}));
    EXPECT_TRUE(scheduler->process());
    EXPECT_EQ(log, Log({"b.process"}));
}

TEST_F(SchedulerFixture, RemoveIgnoresATaskOfAnotherScheduler)
{
    SlowTaskScheduler other(clock.clock());
    auto a = schedule("a", 0, 5);
    other.remove(a);
    EXPECT_TRUE(a->isScheduled());
    EXPECT_EQ(a->getScheduler(), scheduler.get());
}

// A task belongs to one scheduler at a time. Scheduling it elsewhere first removes it from the old
// one, whose listeners hear the lowered sums and whose count drops.
TEST_F(SchedulerFixture, SchedulingAgainMovesTheTaskWithACancel)
{
    auto a = schedule("a", 0, 5);
    TaskRecorder heard;
    a->addListener(&heard);
    SlowTaskScheduler other(clock.clock());
    other.schedule(a, 4);
    EXPECT_EQ(heard.heard, Log({"a cancelled"}));
    EXPECT_EQ(sums.heard, std::vector<Sums>({{0, 0}}));
    EXPECT_EQ(scheduler->getTaskCount(), 0);
    EXPECT_EQ(other.getTaskCount(), 1);
    EXPECT_EQ(a->getScheduler(), &other);
}

// The failing task has the higher priority, so the exception ends the step before the other task
// gets its slice. The sums go from (2, 18) to (1, 8), and because the task is gone the next step
// works again.
TEST_F(SchedulerFixture, AThrowingTaskIsTakenOutOnceWithItsSumsRestored)
{
    auto failing = schedule("failing", 5, 10);
    auto other = schedule("other", 0, 8);
    TaskRecorder heard;
    failing->addListener(&heard);
    scheduler->process(); // failing 1/10, other 1/8
    failing->throwInSlice = true;
    sums.heard.clear();
    log.clear();

    EXPECT_THROW(scheduler->process(), Exception);
    EXPECT_EQ(log, Log({"failing.process"})) << "the exception leaves the step at once";
    EXPECT_FALSE(failing->isScheduled());
    EXPECT_EQ(heard.heard, Log({"failing cancelled"}));
    EXPECT_EQ(sums.heard, std::vector<Sums>({{1, 8}})) << "only the other task's progress is left";
    EXPECT_EQ((Sums{scheduler->getDoneSum(), scheduler->getTotalSum()}), (Sums{1, 8}));

    log.clear();
    EXPECT_TRUE(scheduler->process()) << "the next idle event does not fail again";
    EXPECT_EQ(log, Log({"other.process"}));
    EXPECT_EQ(sums.heard.back(), (Sums{2, 8}));
    EXPECT_EQ(heard.heard.size(), 1u);
}

// The cancel comes in the middle of process(), which still counts its unit and returns true
// afterwards. The scheduler must notice that the task has left and neither add that progress nor
// put it back in the queue.
TEST_F(SchedulerFixture, ATaskCancellingItselfDuringItsSliceLeavesConsistentSums)
{
    auto a = schedule("a", 0, 5);
    auto b = schedule("b", 0, 5);
    // Captures the local pointer by reference; a copy stored inside the task would make it own
    // itself and never be destroyed.
    a->duringSlice = [&] { a->cancel(); };
    EXPECT_TRUE(scheduler->process());
    EXPECT_FALSE(a->isScheduled());
    EXPECT_EQ(scheduler->getTaskCount(), 1);
    EXPECT_EQ((Sums{scheduler->getDoneSum(), scheduler->getTotalSum()}), (Sums{0, 5}));
    EXPECT_EQ(log, Log({"a.process"})) << "a cancelled task is not resized";
}

// The test holds the sole owner of a, so reset() destroys the task while it is scheduled, and its
// share leaves the sums at once.
TEST_F(SchedulerFixture, DestroyingAScheduledTaskTakesItOut)
{
    auto a = schedule("a", 0, 5);
    auto b = schedule("b", 0, 9);
    a.reset();
    EXPECT_EQ(scheduler->getTaskCount(), 1);
    EXPECT_EQ(sums.heard, std::vector<Sums>({{0, 9}}));
    EXPECT_TRUE(scheduler->process());
    EXPECT_EQ(log, Log({"b.process"})) << "b is alone in its queue now";
}

// Destroying the scheduler detaches its tasks without a "cancelled" event. A later cancel() must
// then not reach for the scheduler that is gone.
TEST_F(SchedulerFixture, ATaskOutlivingItsSchedulerIsUnscheduled)
{
    auto own = std::make_unique<SlowTaskScheduler>(clock.clock());
    auto a = std::make_shared<FakeTask>("a", log, clock, 5);
    TaskRecorder heard;
    a->addListener(&heard);
    own->schedule(a, 0);
    own.reset();
    EXPECT_FALSE(a->isScheduled());
    a->cancel();
    EXPECT_TRUE(heard.heard.empty());
}

TEST_F(SchedulerFixture, ListenersTakenOffAreNotCalled)
{
    SumsRecorder second;
    scheduler->addListener(&second);
    EXPECT_TRUE(scheduler->removeListener(&sums));
    EXPECT_FALSE(scheduler->removeListener(&sums));
    auto a = schedule("a", 0, 5);
    // The helper empties the fixture's own recorder and not this one, so anything heard while
    // scheduling is cleared here.
    second.heard.clear();
    scheduler->process();
    EXPECT_TRUE(sums.heard.empty());
    EXPECT_EQ(second.heard, std::vector<Sums>({{1, 5}}));

    TaskRecorder kept;
    TaskRecorder dropped;
    a->addListener(&dropped);
    a->addListener(&kept);
    EXPECT_TRUE(a->removeListener(&dropped));
    EXPECT_FALSE(a->removeListener(&dropped));
    a->cancel();
    EXPECT_TRUE(dropped.heard.empty());
    EXPECT_EQ(kept.heard, Log({"a cancelled"}));
}

TEST_F(SchedulerFixture, AListenerTakenOffDuringARoundIsSkipped)
{
    // The first listener takes the second off while the scheduler tells them.
    struct Remover : SlowTaskSchedulerListener
    {
        SlowTaskScheduler* from = nullptr;
        SlowTaskSchedulerListener* victim = nullptr;
        void schedulerProgress(SlowTaskScheduler*, std::uint64_t, std::uint64_t) override
        {
            // Runs in the middle of a round, so the scheduler's walk over its listeners must
            // survive a removal. Later rounds call it again, when the victim is already off and
            // the call just returns false.
            from->removeListener(victim);
        }
    } remover;
    SumsRecorder victim;
    scheduler->removeListener(&sums);
    remover.from = scheduler.get();
    remover.victim = &victim;
    scheduler->addListener(&remover);
    scheduler->addListener(&victim);
    auto a = schedule("a", 0, 5);
    victim.heard.clear();
    scheduler->process();
    EXPECT_TRUE(victim.heard.empty());
}

// Both calls must give the same object. Its budget is the 100 seen in the logged resizes.
TEST(SlowTaskSchedulerInstance, IsOneProgramWideScheduler)
{
    const auto& instance = SlowTaskScheduler::getInstance();
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance, SlowTaskScheduler::getInstance());
    EXPECT_EQ(instance->getBudget(), 100u);
}

// The refusal must come before the task is counted, so the scheduler is still empty afterwards.
TEST(SlowTaskSchedulerInstance, RefusesAnEmptyTask)
{
    SlowTaskScheduler scheduler;
    try {
        scheduler.schedule(nullptr, 0);
        ADD_FAILURE() << "an empty task was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
    }
    EXPECT_EQ(scheduler.getTaskCount(), 0);
}
} // namespace
