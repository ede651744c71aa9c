/*
 * Checks a window's slide between two points, with times passed in as plain milliseconds so that
 * no real clock is needed. After start, the first tick asks for the periodic timer and restarts
 * the time; later ticks give positions until one comes more than 250 ms after that.
 */
#include "GUI/wizard/WindowSlide.h"

#include <gtest/gtest.h>

namespace
{
using GUI::WindowSlide;
using Point = WindowSlide::Point;

TEST(WindowSlide, WaitsForTheFirstTickThenMovesOverAQuarterSecond)
{
    WindowSlide slide;
    slide.start({400, 300}, {0, 0}, 1000);
    EXPECT_TRUE(slide.isActive());

    // The one-shot tick, late: the clock restarts there.
    WindowSlide::Step first = slide.tick(1130);
    EXPECT_TRUE(first.startPeriodic);
    EXPECT_FALSE(first.move);
    EXPECT_FALSE(first.stop);

    struct Row
    {
        long long now;
        Point position;
        bool stop;
    };
    // 1255 is 125 ms after the restart at 1130, so half the way. Counted from the start at 1000 it
    // would be 255 ms and already past the end.
    const Row rows[] = {
        {1130, {400, 300}, false}, {1146, {374, 280}, false}, // 16/250 of the way: 25.6 and 19.2 pixels
        {1255, {200, 150}, false}, {1380, {0, 0}, false},     // exactly 250 ms: still a step
        {1381, {0, 0}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.now);
        const WindowSlide::Step step = slide.tick(row.now);
        EXPECT_TRUE(step.move);
        EXPECT_EQ(step.position, row.position);
        EXPECT_EQ(step.stop, row.stop);
        EXPECT_FALSE(step.startPeriodic);
    }
    EXPECT_FALSE(slide.isActive());
    EXPECT_TRUE(slide.tick(1400).stop);
}

TEST(WindowSlide, StopsWithoutASlideOrWhenTheClockRunsBackwards)
{
    WindowSlide idle;
    const WindowSlide::Step none = idle.tick(50);
    EXPECT_TRUE(none.stop);
    EXPECT_FALSE(none.move);

    WindowSlide slide;
    slide.start({10, 10}, {0, 0}, 500);
    slide.tick(600);
    // 590 lies before the restart at 600, so the slide ends without a move.
    const WindowSlide::Step back = slide.tick(590);
    EXPECT_TRUE(back.stop);
    EXPECT_FALSE(back.move);
    EXPECT_FALSE(slide.isActive());
}

TEST(WindowSlide, MovesTowardsATargetOnEitherSide)
{
    // Truncation toward zero on the way from negative to positive.
    WindowSlide slide;
    slide.start({-100, 100}, {100, -100}, 1);
    slide.tick(1);
    const WindowSlide::Step step = slide.tick(1 + 125);
    EXPECT_EQ(step.position, (Point{0, 0}));
    // 64 is earlier than the last tick but still after the restart at 1, so it gives a position.
    const WindowSlide::Step quarter = slide.tick(1 + 63); // 0.252 of the way: -49.6 and 49.6
    EXPECT_EQ(quarter.position, (Point{-49, 49}));
}

} // namespace
