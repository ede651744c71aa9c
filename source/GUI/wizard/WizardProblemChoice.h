#pragma once

#include <array>
#include <vector>

namespace GUI
{

/// What the problem-choice page of the image wizard knows without its
/// windows: the four ticks ("too dark, bright or faded", "tinted", "dull or
/// too saturated", "not sure"), the rule that ticking "not sure" and ticking
/// a fault exclude each other, and the chain of correction pages that the
/// ticks call for. A plain value; the page owns one.
class WizardProblemChoice
{
public:
    enum Problem
    {
        PROBLEM_EXPOSURE = 0,
        PROBLEM_TINT = 1,
        PROBLEM_DULL = 2,
        PROBLEM_NOT_SURE = 3,
        PROBLEM_COUNT = 4
    };

    /// The pages of a chain, in their fixed order.
    enum Page
    {
        PAGE_EXPOSURE,
        PAGE_COLOUR_CORRECTION,
        PAGE_SATURATION,
        PAGE_FINAL
    };

    /// Sets one tick as the user's click leaves it. Ticking a fault unticks
    /// "not sure"; ticking "not sure" unticks the faults; unticking changes
    /// nothing else. An index outside the four does nothing.
    void setTicked(int problem, bool ticked);
    bool isTicked(int problem) const;

    /// The correction pages for the ticks, then the final page: all three
    /// when no fault is ticked or "not sure" is, else the ticked ones in the
    /// order exposure, colour correction, saturation. A page for which
    /// `available` is false (not part of this wizard) is left out.
    std::vector<Page> chain(const std::array<bool, 3>& available = {true, true, true}) const;

private:
    std::array<bool, PROBLEM_COUNT> ticks{};
};

} // namespace GUI
