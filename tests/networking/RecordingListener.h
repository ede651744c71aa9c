#pragma once

// A connection listener that records what it hears (on the worker thread)
// and lets the test thread wait for the end of a transfer.

#include "networking/CURLConnection.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class RecordingListener : public Networking::CURLConnectionListener
{
public:
    struct Progress
    {
        std::int64_t downloadTotal, downloadDone, uploadTotal, uploadDone;
    };

    /// What connectionProgress answers; true unless a test changes it.
    std::function<bool(const Progress&)> answer = [](const Progress&) { return true; };
    /// Runs inside connectionFinished, on the worker.
    std::function<void(Networking::CURLConnection*, int)> onFinish;

    bool connectionProgress(Networking::CURLConnection*, std::int64_t dt, std::int64_t dd, std::int64_t ut,
                            std::int64_t ud) override
    {
        const Progress figures{dt, dd, ut, ud};
        {
            std::lock_guard<std::mutex> lock(mutex);
            progress.push_back(figures);
        }
        return answer(figures);
    }

    void connectionFinished(Networking::CURLConnection* connection, int result) override
    {
        if (onFinish) {
            onFinish(connection, result);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            results.push_back(result);
        }
        changed.notify_all();
    }

    /// Waits until `count` ends were reported (at most a minute, for a
    /// machine at load 30; an end that comes returns at once); the results
    /// heard so far.
    std::vector<int> waitForFinished(std::size_t count = 1)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return results.size() >= count; });
        return results;
    }

    std::vector<Progress> progressHeard()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return progress;
    }

    std::vector<int> finishedHeard()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return results;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Progress> progress;
    std::vector<int> results;
};
