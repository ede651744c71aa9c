#pragma once

#include <chrono>
#include <cstdint>

namespace ProcessingEngine
{
/// The time left before a deadline, given as the whole milliseconds or seconds
/// that poll(), a sleep, a toolkit timer or libcurl take. Rounded up, never
/// down: a wait of that many units does not end before the deadline, so a
/// deadline that falls between two whole units never fires early (0.4 ms
/// left is 1 ms, not 0). A deadline at or before `now` has passed and gives 0.
/// Stateless; safe from any thread.
struct TimeLeft
{
    /// Whole milliseconds from `now` to `deadline`, rounded up; 0 once passed.
    template <class Clock, class Duration>
    static std::int64_t wholeMilliseconds(std::chrono::time_point<Clock, Duration> deadline,
                                          std::chrono::time_point<Clock, Duration> now)
    {
        return wholeMilliseconds(deadline - now);
    }

    /// Whole milliseconds of `left`, rounded up; 0 for none or less.
    template <class Rep, class Period>
    static std::int64_t wholeMilliseconds(std::chrono::duration<Rep, Period> left)
    {
        if (left <= std::chrono::duration<Rep, Period>::zero())
            return 0;
        return static_cast<std::int64_t>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }

    /// Whole seconds of `left`, rounded up; 0 for none or less.
    template <class Rep, class Period>
    static std::int64_t wholeSeconds(std::chrono::duration<Rep, Period> left)
    {
        if (left <= std::chrono::duration<Rep, Period>::zero())
            return 0;
        return static_cast<std::int64_t>(std::chrono::ceil<std::chrono::seconds>(left).count());
    }
};
} // namespace ProcessingEngine
