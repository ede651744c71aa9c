#pragma once

#include "engine/operators/STRef.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ProcessingEngine
{
class SlowTask;
class SlowTaskSchedulerListener;

/// Runs `SlowTask`s in short slices on the GUI thread. The program's idle
/// handler calls `process` once per idle event and asks for further idle
/// events while it returns true. One program-wide instance exists
/// (`getInstance`); tests make their own with a clock of their choosing.
///
/// Tasks wait in 256 first-in first-out queues, one per priority (-128 to
/// 127; queue index = priority + 128). Each step gives one slice to the front
/// task of every non-empty queue, highest priority first, moves a task that
/// shares its queue to the back, and asks such tasks to resize their slices so
/// that one takes about the budget (100 ms). A task alone in its queue is
/// never moved or resized.
///
/// The scheduler keeps the sums of the progress its tasks last reported and
/// tells its `SlowTaskSchedulerListener`s after every step and whenever a
/// task is removed. Tasks are not owned (see `SlowTask`); listeners are plain
/// pointers, not owned.
///
/// Tasks and listeners may schedule, cancel, remove and destroy tasks and
/// add or remove listeners from inside the calls the scheduler makes; a task
/// removed or scheduled again during its own slice is left as that call left
/// it. GUI thread only; no locks.
class SlowTaskScheduler
{
public:
    /// Milliseconds from a fixed origin, never going backwards.
    using Clock = std::function<std::uint64_t()>;

    static constexpr unsigned kDefaultBudgetMs = 100;

    /// An empty clock means `steadyMilliseconds`. The budget is
    /// `kDefaultBudgetMs`, every queue is empty.
    explicit SlowTaskScheduler(Clock clock = Clock());
    /// Leaves every task still scheduled unscheduled; tells nobody.
    virtual ~SlowTaskScheduler();

    SlowTaskScheduler(const SlowTaskScheduler&) = delete;
    SlowTaskScheduler& operator=(const SlowTaskScheduler&) = delete;

    /// The program-wide scheduler, made on first use and destroyed at exit.
    static const std::shared_ptr<SlowTaskScheduler>& getInstance();

    /// `std::chrono::steady_clock` in whole milliseconds.
    static std::uint64_t steadyMilliseconds();

    /// Appends the task to the queue of `priority`. A task scheduled
    /// elsewhere (or here) is removed from there first, with the
    /// notifications of `remove`, except when it is scheduled again from
    /// inside its own slice: it then moves silently. The task then reports done 0 of total 1 and
    /// is asked to size its first slice: `SlowTask::adjustToBudget`(budget, 0,
    /// ...); should that throw, the task is unscheduled again (silently) and
    /// the exception passes on. Throws `Exception` kind `ET_NULL_POINTER` for
    /// an empty task and kind `ET_OUT_OF_MEMORY` "Could not allocate an STRef
    /// object" when the entry cannot be made.
    void schedule(const std::shared_ptr<SlowTask>& task, signed char priority);

    /// Takes the task out when this scheduler holds it (otherwise nothing
    /// happens): the listeners hear the new sums, then the task's listeners
    /// hear `SlowTaskListener::slowTaskCancelled`.
    void remove(const std::shared_ptr<SlowTask>& task);

    /// One step (see the class comment); false, and no notification, when no
    /// task is scheduled. A task that finishes (its `SlowTask::process`
    /// returns false) leaves silently: it tells its own listeners. When a
    /// task's `SlowTask::process` throws, the task is taken out as by
    /// `remove` and the exception leaves the step at once, the remaining
    /// queues unserved.
    bool process();

    /// Appends a listener (no duplicate check).
    void addListener(SlowTaskSchedulerListener* listener);
    /// Removes the first occurrence and returns true, or returns false when
    /// the listener is not registered.
    bool removeListener(SlowTaskSchedulerListener* listener);
    /// `SlowTaskSchedulerListener::schedulerProgress`(this, done, total) on
    /// every listener in the order they were added; one removed by an earlier
    /// one during the round is skipped.
    void notifyProgress(std::uint64_t done, std::uint64_t total);

    unsigned getBudget() const { return budget; }
    int getTaskCount() const { return taskCount; }
    std::uint64_t getDoneSum() const { return doneSum; }
    std::uint64_t getTotalSum() const { return totalSum; }

private:
    friend class SlowTask;

    /// Unlinks the entry from its queue, takes its progress out of the sums,
    /// clears the task's link and shrinks the range of queues in use.
    void unlink(std::shared_ptr<STRef> entry);
    /// `remove` by entry: unlink, notify the listeners, then, when
    /// `tellTask`, the task's listeners.
    void removeEntry(const std::shared_ptr<STRef>& entry, bool tellTask);
    /// Called by a task being destroyed while this scheduler holds it.
    void removeDyingTask(STRef& entry);
    /// The shared pointer of a linked entry.
    std::shared_ptr<STRef> entryOf(STRef& entry) const;
    bool isLinked(const std::shared_ptr<STRef>& entry) const;
    void addToSums(const STRef& entry);
    void takeFromSums(const STRef& entry);
    std::uint64_t now() const;

    unsigned budget = kDefaultBudgetMs;
    std::array<STRef::Queue, 256> queues;
    int taskCount = 0;
    /// The highest and lowest queue index in use; both 128 when empty.
    std::uint8_t highest = 128;
    std::uint8_t lowest = 128;
    std::uint64_t doneSum = 0;
    std::uint64_t totalSum = 0;
    /// The clock reading at the start of the current slice.
    std::uint64_t sliceStart = 0;
    /// The entry whose task is in `SlowTask::process` now; null between
    /// slices.
    STRef* sliceEntry = nullptr;
    std::vector<SlowTaskSchedulerListener*> listeners;
    Clock clock;
};
} // namespace ProcessingEngine
