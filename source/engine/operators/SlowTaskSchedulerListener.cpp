/*
 * Supplies the empty default, so observers override it only when needed.
 */
#include "engine/operators/SlowTaskSchedulerListener.h"

namespace ProcessingEngine
{
void SlowTaskSchedulerListener::schedulerProgress(SlowTaskScheduler*, std::uint64_t, std::uint64_t) {}
} // namespace ProcessingEngine
