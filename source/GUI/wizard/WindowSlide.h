#pragma once

namespace GUI
{

/// The welcome page's slide of the wizard window to a target (the top-left
/// corner of the screen) once the user leaves the page, as a state machine
/// over times that the caller reads from its clock (milliseconds, any
/// origin). The caller owns the timer: after `start` it fires once after
/// `kFirstDelayMs`; `tick` then says whether to run it on every
/// `kTickPeriodMs`, where to put the window, and when to stop.
class WindowSlide
{
public:
    static constexpr int kTickPeriodMs = 16;
    static constexpr int kFirstDelayMs = 100;
    static constexpr int kDurationMs = 250;

    struct Point
    {
        int x = 0;
        int y = 0;
        bool operator==(const Point& other) const { return x == other.x && y == other.y; }
    };

    /// What the caller does after a tick.
    struct Step
    {
        /// Move the window to `position`.
        bool move = false;
        Point position;
        /// Restart the timer as a periodic `kTickPeriodMs` timer.
        bool startPeriodic = false;
        /// Stop the timer.
        bool stop = false;
    };

    /// Begins a slide from `from` to `to` at `nowMs`; the caller starts its
    /// one-shot timer. A slide already going on is replaced.
    void start(Point from, Point to, long long nowMs);

    /// One timer tick at `nowMs`. The first tick after `start` only switches
    /// to the periodic timer and restarts the clock, so the move itself
    /// takes `kDurationMs` from there. Later ticks move each coordinate
    /// linearly (truncated toward zero) and reach the target, and stop, once
    /// more than `kDurationMs` have passed. A tick with no slide begun, or
    /// with the clock gone backwards, stops.
    Step tick(long long nowMs);

    bool isActive() const { return startMs != 0; }

private:
    Point from;
    Point to;
    /// 0: no slide.
    long long startMs = 0;
    bool waitingForFirstTick = false;
};

} // namespace GUI
