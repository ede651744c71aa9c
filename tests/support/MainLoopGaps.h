#pragma once

#include <wx/timer.h>

#include <algorithm>
#include <chrono>

namespace TestSupport
{

/// A timer of the GUI thread's main loop that fires every few milliseconds,
/// as the window system's events (input, paints) are dispatched there: the
/// longest gap between two of its ticks, less its period, is the longest the
/// main loop did not get round to them, as a key press would have waited.
/// Header only: the open bench takes it too.
class MainLoopGaps : public wxTimer
{
public:
    using Clock = std::chrono::steady_clock;

    MainLoopGaps() : last(Clock::now()) { Start(kPeriodMs); }
    ~MainLoopGaps() override { Stop(); }
    MainLoopGaps(const MainLoopGaps&) = delete;
    MainLoopGaps& operator=(const MainLoopGaps&) = delete;

    /// Stops the timer; the longest gap up to now.
    Clock::duration stopAndGetLongest()
    {
        Notify();
        Stop();
        return longest;
    }
    void Notify() override
    {
        const auto now = Clock::now();
        longest = std::max(longest, now - last - std::chrono::milliseconds(kPeriodMs));
        last = now;
    }

private:
    static constexpr int kPeriodMs = 5;
    Clock::time_point last;
    Clock::duration longest{};
};

} // namespace TestSupport
