#pragma once

#include <cstdint>

namespace ProcessingEngine
{
class SlowTaskScheduler;

/// An observer of a `SlowTaskScheduler` as a whole (the progress gauge of
/// the status bar). Registered with `SlowTaskScheduler::addListener` as a
/// plain pointer that the scheduler does not own; its owner removes it
/// (`SlowTaskScheduler::removeListener`) before it goes. GUI thread only.
class SlowTaskSchedulerListener
{
public:
    virtual ~SlowTaskSchedulerListener() = default;

    /// After every step of the scheduler and whenever a task leaves it other
    /// than by finishing: the done and total work units summed over the
    /// scheduled tasks, both 0 once no task is left. Does nothing by default.
    virtual void schedulerProgress(SlowTaskScheduler* scheduler, std::uint64_t done, std::uint64_t total);
};
} // namespace ProcessingEngine
