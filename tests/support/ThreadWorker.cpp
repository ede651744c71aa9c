/*
 * Hands closures from the calling threads to one worker thread through a queue guarded by a mutex,
 * with a future for each closure as the way back. Waits for the worker in `run` and the destructor
 * are timed, and one that expires ends the whole process. The two free helpers at the end wait on
 * a future or poll a condition, and report a time-out as false instead.
 */
#include "support/ThreadWorker.h"

#include <cstdio>
#include <cstdlib>

ThreadWorker::ThreadWorker() : thread([this] { loop(); }) {}

ThreadWorker::~ThreadWorker()
{
    {
        std::lock_guard<std::mutex> guard(mutex);
        stopping = true;
    }
    wake.notify_all();
    // A std::thread has no timed join, so the promise that `loop` sets as its last act is waited
    // on first.
    if (stopped.get_future().wait_for(kStepTimeout) != std::future_status::ready) {
        // A step is blocked for good (a deadlock under test). Joining would
        // hang the test program, and leaving the thread would let it touch
        // objects the test is about to destroy.
        std::fprintf(stderr, "ThreadWorker: a step never finished; ending the test program\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    thread.join();
}

std::future<void> ThreadWorker::post(std::function<void()> step)
{
    std::packaged_task<void()> task(std::move(step));
    std::future<void> future = task.get_future();
    {
        std::lock_guard<std::mutex> guard(mutex);
        steps.push_back(std::move(task));
    }
    wake.notify_all();
    return future;
}

void ThreadWorker::run(std::function<void()> step)
{
    std::future<void> future = post(std::move(step));
    if (future.wait_for(kStepTimeout) != std::future_status::ready) {
        std::fprintf(stderr, "ThreadWorker: a step did not finish within the time-out\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    future.get();
}

void ThreadWorker::loop()
{
    for (;;) {
        std::packaged_task<void()> task;
        {
            std::unique_lock<std::mutex> guard(mutex);
            wake.wait(guard, [this] { return stopping || !steps.empty(); });
            // Empty here means stopping: steps queued before the destructor still run, and
            // together they share its single time-out.
            if (steps.empty()) {
                break;
            }
            task = std::move(steps.front());
            steps.pop_front();
        }
        // Runs unlocked, so `post` can queue more meanwhile; an exception lands in the step's
        // future.
        task();
    }
    stopped.set_value();
}

bool finishesWithin(std::future<void>& future, std::chrono::milliseconds timeout)
{
    return future.wait_for(timeout) == std::future_status::ready;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
