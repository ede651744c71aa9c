/*
 * Empty defaults let a listener override just the events it needs.
 */
#include "engine/operators/SlowTaskListener.h"

namespace ProcessingEngine
{
void SlowTaskListener::slowTaskProgress(SlowTask*, unsigned, unsigned) {}

void SlowTaskListener::slowTaskFinished(SlowTask*) {}

void SlowTaskListener::slowTaskCancelled(SlowTask*) {}
} // namespace ProcessingEngine
