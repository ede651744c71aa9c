#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

/// Holds the threads that call its `hook` until `open`: a file that stops
/// answering, as a slow disk or a stalled network share does. The hook may
/// outlive the gate (threads still reading then pass); the gate opens when
/// it goes.
class ReadGate
{
public:
    ReadGate() : state(std::make_shared<State>()) {}
    ~ReadGate() { open(); }
    ReadGate(const ReadGate&) = delete;
    ReadGate& operator=(const ReadGate&) = delete;

    void open()
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->opened = true;
        state->changed.notify_all();
    }
    /// Waits up to `most` until `count` callers are held at once; false when
    /// they are not by then.
    bool waitUntilHeld(int count, std::chrono::milliseconds most)
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        return state->changed.wait_for(lock, most, [&] { return state->held >= count; });
    }
    /// How many callers are held now.
    int heldNow()
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        return state->held;
    }
    /// A hook that holds its caller at this gate.
    std::function<void()> hook()
    {
        return [held = state] { held->hold(); };
    }

private:
    struct State
    {
        void hold()
        {
            std::unique_lock<std::mutex> lock(mutex);
            ++held;
            changed.notify_all();
            changed.wait(lock, [&] { return opened; });
            --held;
        }
        std::mutex mutex;
        std::condition_variable changed;
        bool opened = false;
        int held = 0;
    };
    std::shared_ptr<State> state;
};
