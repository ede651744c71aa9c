#include "engine/operators/SlowTaskScheduler.h"

#include "engine/operators/SlowTask.h"
#include "engine/operators/SlowTaskSchedulerListener.h"
#include "foundation/Exception.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <new>
#include <utility>

namespace ProcessingEngine
{
SlowTaskScheduler::SlowTaskScheduler(Clock clock) : clock(clock ? std::move(clock) : Clock(&steadyMilliseconds))
{
    sliceStart = now();
}

SlowTaskScheduler::~SlowTaskScheduler()
{
    // Every linked entry's task is alive: a task being destroyed takes its
    // entry out first.
    for (STRef::Queue& queue : queues) {
        for (const std::shared_ptr<STRef>& entry : queue) {
            entry->scheduler = nullptr;
            if (entry->taskPointer->schedulerEntry == entry.get())
                entry->taskPointer->schedulerEntry = nullptr;
        }
    }
}

const std::shared_ptr<SlowTaskScheduler>& SlowTaskScheduler::getInstance()
{
    static const std::shared_ptr<SlowTaskScheduler> instance = std::make_shared<SlowTaskScheduler>();
    return instance;
}

std::uint64_t SlowTaskScheduler::steadyMilliseconds()
{
    // A monotonic wall clock: slices are judged by how long the window
    // stayed unresponsive, not by processor time.
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

void SlowTaskScheduler::schedule(const std::shared_ptr<SlowTask>& task, signed char priority)
{
    if (!task)
        throw Exception(ET_NULL_POINTER, "Null pointer passed to ProcessingEngine::SlowTaskScheduler::schedule");
    const auto index = static_cast<std::uint8_t>(static_cast<int>(priority) + 128);
    std::shared_ptr<STRef> entry;
    try {
        entry = std::make_shared<STRef>(task, this, index);
    } catch (const std::bad_alloc&) {
        throw Exception(ET_OUT_OF_MEMORY, "Could not allocate an STRef object");
    }

    if (SlowTaskScheduler* holder = task->getScheduler()) {
        // A task that starts over from inside its own slice (a listener that
        // heard it finish starts the next run) has not been cancelled: it
        // moves without telling its listeners.
        if (holder->sliceEntry == task->schedulerEntry)
            holder->unlink(holder->entryOf(*task->schedulerEntry));
        else
            holder->remove(task);
    }
    // A cancel listener that scheduled the task again loses to this call: a
    // task sits in one queue only.
    if (SlowTaskScheduler* holder = task->getScheduler())
        holder->unlink(holder->entryOf(*task->schedulerEntry));

    STRef::Queue& queue = queues[index];
    entry->hook = queue.insert(queue.end(), entry);
    task->schedulerEntry = entry.get();
    highest = std::max(highest, index);
    lowest = std::min(lowest, index);
    ++taskCount;

    unsigned done = 0;
    unsigned total = 1;
    try {
        task->adjustToBudget(budget, 0, &done, &total);
    } catch (...) {
        if (isLinked(entry))
            unlink(entry);
        throw;
    }
    if (isLinked(entry)) {
        entry->done = done;
        entry->total = total;
        addToSums(*entry);
    }
}

void SlowTaskScheduler::remove(const std::shared_ptr<SlowTask>& task)
{
    if (!task || task->getScheduler() != this)
        return;
    removeEntry(entryOf(*task->schedulerEntry), true);
}

bool SlowTaskScheduler::process()
{
    if (taskCount == 0)
        return false;
    bool result = taskCount > 1;

    // The range is read again on every turn: a slice may schedule or remove
    // tasks, and a task scheduled below the current queue still gets its
    // slice in this step.
    for (int i = highest; taskCount > 0 && i >= lowest; --i) {
        STRef::Queue& queue = queues[static_cast<std::size_t>(i)];
        if (queue.empty())
            continue;
        const std::shared_ptr<STRef> entry = queue.front();
        const std::shared_ptr<SlowTask> task = entry->task.lock();
        if (!task) {
            unlink(entry);
            continue;
        }
        const bool sharesQueue = queue.size() > 1;

        // While the slice runs the entry counts for nothing in the sums, so
        // a removal from inside the slice takes nothing out twice.
        unsigned done = entry->done;
        unsigned total = entry->total;
        takeFromSums(*entry);
        entry->done = 0;
        entry->total = 0;
        try {
            sliceStart = now();
            sliceEntry = entry.get();
            const bool more = task->process(&done, &total);
            sliceEntry = nullptr;
            const std::uint64_t end = now();
            const std::uint64_t took = end >= sliceStart ? end - sliceStart : 0;
            const auto elapsed =
                static_cast<unsigned>(std::min<std::uint64_t>(took, std::numeric_limits<unsigned>::max()));
            result = result || more;

            if (!isLinked(entry))
                continue; // cancelled or scheduled again during its own slice
            if (!more) {
                unlink(entry);
                continue;
            }
            if (sharesQueue) {
                queue.splice(queue.end(), queue, entry->hook);
                if (elapsed > budget)
                    task->adjustToBudget(budget, elapsed, &done, &total);
                else if (elapsed < budget / 2)
                    task->adjustToBudgetFast(budget, elapsed, &done, &total);
            }
            if (isLinked(entry)) {
                entry->done = done;
                entry->total = total;
                addToSums(*entry);
            }
        } catch (...) {
            sliceEntry = nullptr;
            // The task's amounts are already out of the sums; taking it out
            // keeps the next idle event from failing the same way again.
            if (isLinked(entry))
                removeEntry(entry, true);
            throw;
        }
    }

    notifyProgress(doneSum, totalSum);
    return result;
}

void SlowTaskScheduler::addListener(SlowTaskSchedulerListener* listener)
{
    listeners.push_back(listener);
}

bool SlowTaskScheduler::removeListener(SlowTaskSchedulerListener* listener)
{
    const auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found == listeners.end())
        return false;
    listeners.erase(found);
    return true;
}

void SlowTaskScheduler::notifyProgress(std::uint64_t done, std::uint64_t total)
{
    const std::vector<SlowTaskSchedulerListener*> round = listeners;
    for (SlowTaskSchedulerListener* listener : round)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->schedulerProgress(this, done, total);
}

void SlowTaskScheduler::unlink(std::shared_ptr<STRef> entry)
{
    queues[entry->queueIndex].erase(entry->hook);
    takeFromSums(*entry);
    entry->done = 0;
    entry->total = 0;
    entry->scheduler = nullptr;
    if (entry->taskPointer->schedulerEntry == entry.get())
        entry->taskPointer->schedulerEntry = nullptr;
    --taskCount;

    if (taskCount == 0) {
        highest = 128;
        lowest = 128;
        doneSum = 0;
        totalSum = 0;
        return;
    }
    while (highest > lowest && queues[highest].empty())
        --highest;
    while (lowest < highest && queues[lowest].empty())
        ++lowest;
}

void SlowTaskScheduler::removeEntry(const std::shared_ptr<STRef>& entry, bool tellTask)
{
    // Keeps the task alive while its listeners hear of it, should one of them
    // drop the last other owner.
    const std::shared_ptr<SlowTask> task = entry->task.lock();
    unlink(entry);
    notifyProgress(doneSum, totalSum);
    if (tellTask && task)
        task->notifyCancelled();
}

void SlowTaskScheduler::removeDyingTask(STRef& entry)
{
    removeEntry(entryOf(entry), false);
}

std::shared_ptr<STRef> SlowTaskScheduler::entryOf(STRef& entry) const
{
    return *entry.hook;
}

bool SlowTaskScheduler::isLinked(const std::shared_ptr<STRef>& entry) const
{
    return entry->scheduler == this;
}

void SlowTaskScheduler::addToSums(const STRef& entry)
{
    doneSum += entry.done;
    totalSum += entry.total;
}

void SlowTaskScheduler::takeFromSums(const STRef& entry)
{
    doneSum -= entry.done;
    totalSum -= entry.total;
}

std::uint64_t SlowTaskScheduler::now() const
{
    return clock();
}
} // namespace ProcessingEngine
