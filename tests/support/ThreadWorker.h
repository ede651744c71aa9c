#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

/// A thread that runs the steps a test hands it, one at a time and in order,
/// so that one test can act as several threads (locks count per thread).
///
/// No test may hang: `run` waits at most `kStepTimeout` for a step, and a
/// worker whose thread is still stuck when it is destroyed ends the test
/// program with a message instead of waiting forever.
class ThreadWorker
{
public:
    static constexpr std::chrono::seconds kStepTimeout{10};

    ThreadWorker();
    ~ThreadWorker();

    ThreadWorker(const ThreadWorker&) = delete;
    ThreadWorker& operator=(const ThreadWorker&) = delete;

    /// Queues a step; the future carries its end or its exception.
    std::future<void> post(std::function<void()> step);

    /// Runs a step and waits for it; its exception passes on to the caller.
    /// A step that does not end within `kStepTimeout` fails the test program.
    void run(std::function<void()> step);

    /// Runs a step that returns a value and hands the value back.
    template <class T>
    T get(std::function<T()> step)
    {
        T result{};
        run([&] { result = step(); });
        return result;
    }

private:
    void loop();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::packaged_task<void()>> steps;
    bool stopping = false;
    std::promise<void> stopped;
    std::thread thread;
};

/// True when the future is ready within the time-out.
bool finishesWithin(std::future<void>& future, std::chrono::milliseconds timeout);

/// Polls `condition` until it holds or the time-out passes; true when it held.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
