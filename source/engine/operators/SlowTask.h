#pragma once

#include "foundation/EnableSharedFromThis.h"

#include <string>
#include <vector>

namespace ProcessingEngine
{
class SlowTaskListener;
class SlowTaskScheduler;
class STRef;

/// Work too slow to do at once on the GUI thread (today: colour probes of
/// image regions), done in idle-time slices by a `SlowTaskScheduler`. Held by
/// shared pointer; a task must be owned by one before it is scheduled.
///
/// A task is unscheduled, or scheduled in exactly one scheduler. The
/// scheduler does not keep the task alive: whoever started it owns it, and
/// destroying a scheduled task takes it out of its scheduler (whose listeners
/// hear the new sums; the task's own listeners are not called, since the task
/// is already half gone). A scheduler that goes first leaves its tasks
/// unscheduled.
///
/// Progress is counted in work units of the task's own choosing (pixels for
/// a probe): `done` of `total`. GUI thread only.
class SlowTask : public EnableSharedFromThis<SlowTask>
{
public:
    SlowTask(std::string name, std::string description);
    /// Removes the task from its scheduler when it is still scheduled.
    ~SlowTask() override;

    SlowTask(const SlowTask&) = delete;
    SlowTask& operator=(const SlowTask&) = delete;

    /// Does one slice of work, writes the progress and returns true while
    /// work remains. Called by the scheduler's step; may throw, in which case
    /// the scheduler takes the task out (its listeners hear
    /// `SlowTaskListener::slowTaskCancelled`) and lets the exception go on.
    virtual bool process(unsigned* done, unsigned* total) = 0;
    /// Sizes the next slices so that one takes about `budgetMs`, given that
    /// the last one took `elapsedMs` (0 when nothing has been measured, or
    /// when it took less than a millisecond); writes the progress through the
    /// pointers that are not null.
    virtual void adjustToBudget(unsigned budgetMs, unsigned elapsedMs, unsigned* done, unsigned* total) = 0;
    /// The same, called when the last slice took less than half the budget.
    virtual void adjustToBudgetFast(unsigned budgetMs, unsigned elapsedMs, unsigned* done, unsigned* total) = 0;
    /// Writes the progress through the pointers that are not null.
    virtual void getProgress(unsigned* done, unsigned* total) = 0;
    /// `getProgress`, then done >= total.
    virtual bool isFinished();
    /// When the task is scheduled, removes it from its scheduler; its
    /// listeners hear `SlowTaskListener::slowTaskCancelled`. Nothing happens
    /// for an unscheduled task.
    virtual void cancel();

    /// Appends a listener (not owned; no duplicate check).
    void addListener(SlowTaskListener* listener);
    /// Removes the first occurrence and returns true, or returns false when
    /// the listener is not registered.
    bool removeListener(SlowTaskListener* listener);

    /// The scheduler that holds the task, or null when it is not scheduled.
    SlowTaskScheduler* getScheduler() const;
    bool isScheduled() const { return getScheduler() != nullptr; }

    const std::string& getName() const { return name; }
    const std::string& getDescription() const { return description; }

protected:
    /// For subclasses, after a slice: with done < total every listener hears
    /// `SlowTaskListener::slowTaskProgress`, otherwise
    /// `SlowTaskListener::slowTaskFinished`, in the order they were added. A
    /// listener removed by an earlier one during the round is skipped.
    void notifyListeners(unsigned done, unsigned total);

private:
    friend class SlowTaskScheduler;

    /// Tells every listener still registered that the task was cancelled.
    void notifyCancelled();

    std::string name;
    std::string description;
    std::vector<SlowTaskListener*> listeners;
    /// The scheduler's entry for this task; null when not scheduled. Set and
    /// cleared only by the scheduler, which outlives the link (it clears it
    /// when it goes first).
    STRef* schedulerEntry = nullptr;
};
} // namespace ProcessingEngine
