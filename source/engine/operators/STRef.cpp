/*
 * Fills a scheduler entry, leaving hook for the scheduler to set on linking.
 */
#include "engine/operators/STRef.h"

namespace ProcessingEngine
{
STRef::STRef(const std::shared_ptr<SlowTask>& task, SlowTaskScheduler* scheduler, std::uint8_t queueIndex)
    : task(task), taskPointer(task.get()), scheduler(scheduler), queueIndex(queueIndex)
{}
} // namespace ProcessingEngine
