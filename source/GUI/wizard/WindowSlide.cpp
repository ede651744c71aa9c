/*
 * Moves a point from start to target in linear steps, driven by the caller's timer ticks, with
 * `startMs` doubling as the active flag.
 */
#include "GUI/wizard/WindowSlide.h"

namespace GUI
{

void WindowSlide::start(Point fromPoint, Point toPoint, long long nowMs)
{
    from = fromPoint;
    to = toPoint;
    // 0 means "no slide", so a clock that reads 0 at the start counts as 1.
    startMs = nowMs != 0 ? nowMs : 1;
    waitingForFirstTick = true;
}

WindowSlide::Step WindowSlide::tick(long long nowMs)
{
    Step step;
    if (startMs == 0) {
        step.stop = true;
        return step;
    }
    if (waitingForFirstTick) {
        waitingForFirstTick = false;
        // Timing restarts here, so the delay before this tick takes nothing from the slide.
        startMs = nowMs != 0 ? nowMs : 1;
        step.startPeriodic = true;
        return step;
    }
    const long long t = nowMs - startMs;
    if (t < 0) {
        startMs = 0;
        step.stop = true;
        return step;
    }
    step.move = true;
    // At exactly 250 ms the fraction below is 1, so the target is reached but the stop waits for
    // the next tick.
    if (t > kDurationMs) {
        step.position = to;
        step.stop = true;
        startMs = 0;
        return step;
    }
    // From x 400 to 0, a tick at 125 ms gives 0.5 and x 200.
    const double f = static_cast<double>(t) / kDurationMs;
    step.position.x = static_cast<int>(from.x + f * (to.x - from.x));
    step.position.y = static_cast<int>(from.y + f * (to.y - from.y));
    return step;
}

} // namespace GUI
