#pragma once

#include <cstdint>

namespace GUI
{

/// What the progress decision drives: a panel with a gauge (range 1000) that
/// can be shown and hidden, and a one-shot timer that calls
/// `SlowTaskProgressDecision::timerExpired` when it runs out.
class SlowTaskProgressDisplay
{
public:
    virtual ~SlowTaskProgressDisplay() = default;
    virtual bool isShown() const = 0;
    virtual void setShown(bool shown) = 0;
    virtual void setGauge(int value) = 0;
    /// Starts the one-shot timer, restarting it when it runs.
    virtual void startTimer(int milliseconds) = 0;
    virtual bool isTimerRunning() const = 0;
};

/// Decides when the status bar shows the progress of the background work:
/// never for work that ends within a quarter of a second of its first report,
/// at the first decision for work that is still at a quarter or less, or that
/// advanced by a quarter or less since the previous decision. While shown,
/// every report moves the gauge; the report that completes the work hides the
/// panel one decision later.
///
/// The display is a plain pointer that must outlive this object. GUI thread
/// only.
class SlowTaskProgressDecision
{
public:
    /// The delay of every decision.
    static constexpr int kDecisionDelayMs = 250;

    explicit SlowTaskProgressDecision(SlowTaskProgressDisplay* display) : display(display) {}

    /// A report of the scheduler: done and total work units summed over its
    /// tasks (both 0 when it has none).
    void progress(std::uint64_t done, std::uint64_t total);
    /// The timer ran out: show, hide or wait once more.
    void timerExpired();

    /// Done / total of the latest report, -1 when the total was 0 or before
    /// any report.
    double getFraction() const { return fraction; }
    double getLastFraction() const { return lastFraction; }

    /// The gauge position for a fraction: 1000 times it plus one half,
    /// truncated.
    static int gaugeValue(double fraction) { return static_cast<int>(fraction * 1000.0 + 0.5); }

private:
    SlowTaskProgressDisplay* display;
    double fraction = -1.0;
    double lastFraction = -1.0;
};

} // namespace GUI
