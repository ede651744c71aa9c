/*
 * Holds the problem ticks, keeps "not sure" and the faults exclusive as they are set, and derives
 * the page sequence from them on request.
 */
#include "GUI/wizard/WizardProblemChoice.h"

namespace GUI
{

void WizardProblemChoice::setTicked(int problem, bool ticked)
{
    if (problem < 0 || problem >= PROBLEM_COUNT)
        return;
    ticks[problem] = ticked;
    if (!ticked)
        return;
    if (problem == PROBLEM_NOT_SURE) {
        ticks[PROBLEM_EXPOSURE] = false;
        ticks[PROBLEM_TINT] = false;
        ticks[PROBLEM_DULL] = false;
    } else
        ticks[PROBLEM_NOT_SURE] = false;
}

bool WizardProblemChoice::isTicked(int problem) const
{
    return problem >= 0 && problem < PROBLEM_COUNT && ticks[problem];
}

std::vector<WizardProblemChoice::Page> WizardProblemChoice::chain(const std::array<bool, 3>& available) const
{
    const bool all =
        ticks[PROBLEM_NOT_SURE] || !(ticks[PROBLEM_EXPOSURE] || ticks[PROBLEM_TINT] || ticks[PROBLEM_DULL]);
    // The order matches the fault indices 0 to 2, so `i` below addresses the tick, the
    // availability and the page together. Tint and dull ticked with saturation unavailable give
    // colour correction, then final.
    const Page pages[] = {PAGE_EXPOSURE, PAGE_COLOUR_CORRECTION, PAGE_SATURATION};
    std::vector<Page> result;
    for (int i = 0; i < 3; ++i)
        if ((all || ticks[i]) && available[i])
            result.push_back(pages[i]);
    result.push_back(PAGE_FINAL);
    return result;
}

} // namespace GUI
