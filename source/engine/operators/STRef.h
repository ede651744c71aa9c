#pragma once

#include <cstdint>
#include <list>
#include <memory>

namespace ProcessingEngine
{
class SlowTask;
class SlowTaskScheduler;

/// A `SlowTaskScheduler`'s entry for one scheduled task: which task, where it
/// sits in which queue, and the progress the task last reported, which the
/// scheduler's sums include. Made, linked and unlinked only by the scheduler,
/// which holds it by shared pointer in its queue (and keeps a second one for
/// the length of a slice, so an entry unlinked during its task's own slice
/// stays readable until the slice ends).
///
/// The entry does not own its task: the task takes itself out of the
/// scheduler when it is destroyed, and `task` can be locked for as long as
/// the entry is linked.
class STRef
{
public:
    using Queue = std::list<std::shared_ptr<STRef>>;

    STRef(const std::shared_ptr<SlowTask>& task, SlowTaskScheduler* scheduler, std::uint8_t queueIndex);
    virtual ~STRef() = default;

    STRef(const STRef&) = delete;
    STRef& operator=(const STRef&) = delete;

private:
    friend class SlowTask;
    friend class SlowTaskScheduler;

    std::weak_ptr<SlowTask> task;
    /// The same task, for its destructor, when `task` has already expired.
    SlowTask* taskPointer;
    /// The entry's place in its queue; valid while `scheduler` is set.
    Queue::iterator hook;
    /// The scheduler whose queue holds the entry; null once unlinked.
    SlowTaskScheduler* scheduler;
    unsigned done = 0;
    unsigned total = 0;
    /// Priority + 128.
    std::uint8_t queueIndex;
};
} // namespace ProcessingEngine
