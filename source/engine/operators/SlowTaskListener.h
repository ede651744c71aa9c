#pragma once

namespace ProcessingEngine
{
class SlowTask;

/// An observer of one `SlowTask`: the status bar, a colour mapping waiting
/// for its probe, a wizard page. Registered with `SlowTask::addListener` as a
/// plain pointer that the task does not own; whoever owns the listener takes
/// it off every task it watches (`SlowTask::removeListener`) before it goes.
///
/// All calls come on the GUI thread, from the scheduler's idle-time step or
/// from a call that cancels the task. Every operation does nothing by
/// default. A listener may add or remove listeners, cancel the task or start
/// it again from inside a call.
class SlowTaskListener
{
public:
    virtual ~SlowTaskListener() = default;

    /// After a slice that left work: `done` of `total` work units are done.
    virtual void slowTaskProgress(SlowTask* task, unsigned done, unsigned total);
    /// After the slice that completed the task's work.
    virtual void slowTaskFinished(SlowTask* task);
    /// When the task left its scheduler unfinished (cancelled, removed, or
    /// taken out after its slice failed).
    virtual void slowTaskCancelled(SlowTask* task);
};
} // namespace ProcessingEngine
