/*
 * Rounds remaining times up to whole milliseconds and seconds and checks that a deadline reached
 * or passed gives 0. The table feeds durations directly; the second test passes a deadline and a
 * now of the same clock and expects the same rounding of their difference.
 */
#include "foundation/TimeLeft.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
using namespace ProcessingEngine;
using namespace std::chrono;

TEST(TimeLeft, RoundsTheTimeLeftUpAndAPassedDeadlineToNothing)
{
    struct Row
    {
        const char* name;
        nanoseconds left;
        std::int64_t milliseconds;
        std::int64_t seconds;
    };
    // Each unit is rounded up from the nanoseconds on its own: 1001 microseconds give 2 ms but 1
    // s, and 2001 ms give 3 s.
    const Row rows[] = {
        {"a deadline between two whole milliseconds", microseconds(400), 1, 1},
        {"one nanosecond left", nanoseconds(1), 1, 1},
        {"exactly one millisecond", milliseconds(1), 1, 1},
        {"just over one millisecond", microseconds(1001), 2, 1},
        {"199.6 ms", microseconds(199600), 200, 1},
        {"exactly two seconds", seconds(2), 2000, 2},
        {"a little over two seconds", milliseconds(2001), 2001, 3},
        {"the deadline is now", nanoseconds(0), 0, 0},
        {"passed by a nanosecond", nanoseconds(-1), 0, 0},
        {"passed long ago", seconds(-5), 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TimeLeft::wholeMilliseconds(row.left), row.milliseconds);
        EXPECT_EQ(TimeLeft::wholeSeconds(row.left), row.seconds);
    }
}

TEST(TimeLeft, CountsFromNowToTheDeadlineOnAnyClock)
{
    // A hand-made instant on each clock: only the difference counts.
    const steady_clock::time_point now{seconds(1000)};
    // 200.4 ms are left, which rounds up to 201.
    EXPECT_EQ(TimeLeft::wholeMilliseconds(now + microseconds(200400), now), 201);
    EXPECT_EQ(TimeLeft::wholeMilliseconds(now - microseconds(400), now), 0);
    const system_clock::time_point wall{seconds(1000)};
    EXPECT_EQ(TimeLeft::wholeMilliseconds(wall + nanoseconds(1), wall), 1);
}
} // namespace
