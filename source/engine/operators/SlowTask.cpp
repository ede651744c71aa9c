/*
 * Keeps a task's listeners and its link to a scheduler. The link runs through schedulerEntry,
 * which the scheduler sets and clears, so cancelling and destruction both ask the scheduler to
 * unlink the task. Progress flows outwards: a subclass reports its counts after a slice and the
 * listeners are called in turn.
 */
#include "engine/operators/SlowTask.h"

#include "engine/operators/STRef.h"
#include "engine/operators/SlowTaskListener.h"
#include "engine/operators/SlowTaskScheduler.h"

#include <algorithm>
#include <utility>

namespace ProcessingEngine
{
namespace
{
bool contains(const std::vector<SlowTaskListener*>& listeners, SlowTaskListener* listener)
{
    return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
}
} // namespace

SlowTask::SlowTask(std::string name, std::string description)
    : name(std::move(name)), description(std::move(description))
{}

SlowTask::~SlowTask()
{
    // The entry is passed because sharedFromThis cannot yield an owner once destruction has begun.
    if (SlowTaskScheduler* scheduler = getScheduler())
        scheduler->removeDyingTask(*schedulerEntry);
}

bool SlowTask::isFinished()
{
    unsigned done = 0;
    unsigned total = 0;
    getProgress(&done, &total);
    // A task with 0 of 0 units counts as finished.
    return done >= total;
}

void SlowTask::cancel()
{
    if (SlowTaskScheduler* scheduler = getScheduler())
        scheduler->remove(sharedFromThis());
}

void SlowTask::addListener(SlowTaskListener* listener)
{
    listeners.push_back(listener);
}

bool SlowTask::removeListener(SlowTaskListener* listener)
{
    const auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found == listeners.end())
        return false;
    // A listener added twice stays registered once after this.
    listeners.erase(found);
    return true;
}

SlowTaskScheduler* SlowTask::getScheduler() const
{
    return schedulerEntry ? schedulerEntry->scheduler : nullptr;
}

void SlowTask::notifyListeners(unsigned done, unsigned total)
{
    // A listener may take itself or another one off during the round; the
    // copy keeps the walk valid and the check skips the ones taken off.
    const std::vector<SlowTaskListener*> round = listeners;
    for (SlowTaskListener* listener : round) {
        if (!contains(listeners, listener))
            continue;
        // The counts are the caller's, so a listener that restarts the task does not change what
        // later ones hear.
        if (done < total)
            listener->slowTaskProgress(this, done, total);
        else
            listener->slowTaskFinished(this);
    }
}

void SlowTask::notifyCancelled()
{
    // The copy also means a listener added during the round is not called in it.
    const std::vector<SlowTaskListener*> round = listeners;
    for (SlowTaskListener* listener : round)
        if (contains(listeners, listener))
            listener->slowTaskCancelled(this);
}
} // namespace ProcessingEngine
