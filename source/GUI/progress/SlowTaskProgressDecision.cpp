/*
 * Turns work reports into show, hide or wait decisions: `progress` stores the fraction and starts
 * the timer, and `timerExpired` judges what was stored.
 */
#include "GUI/progress/SlowTaskProgressDecision.h"

namespace GUI
{

void SlowTaskProgressDecision::progress(std::uint64_t done, std::uint64_t total)
{
    fraction = total == 0 ? -1.0 : static_cast<double>(done) / static_cast<double>(total);
    if (display->isShown()) {
        if (done < total) {
            display->setGauge(gaugeValue(fraction));
            return;
        }
        display->startTimer(kDecisionDelayMs);
    } else {
        // A running timer is left alone, so frequent reports cannot postpone the decision.
        if (display->isTimerRunning())
            return;
        display->startTimer(kDecisionDelayMs);
    }
    lastFraction = fraction > 0.0 ? fraction : 0.0;
}

void SlowTaskProgressDecision::timerExpired()
{
    const double x = fraction;
    if (x < 0.0 || x >= 1.0) {
        display->setShown(false);
        return;
    }
    // From 0.1 to 0.3 shows the panel; from 0.1 to 0.6 waits again.
    if (x <= 0.25 || x - lastFraction <= 0.25) {
        display->setGauge(gaugeValue(x));
        lastFraction = x;
        display->setShown(true);
        return;
    }
    lastFraction = x;
    display->startTimer(kDecisionDelayMs);
}

} // namespace GUI
