#pragma once

namespace GUI
{

/// The colour-adjust values that one pair of levels stands for.
struct LevelAdjustments
{
    float brightness = 0.0f;
    float contrast = 1.0f;
    float exposure = 1.0f;
};

/// The exposure page's arithmetic between a black and a white level (input
/// luminances on a 0..1 scale that are to become black and white) and the
/// brightness, contrast and exposure of the colour-adjust panel. Pure
/// functions; no state.
class LuminanceLevels
{
public:
    /// The width below which the two levels count as equal: one million
    /// times the double machine epsilon.
    static const double kMinimumSpan;

    /// Brightness, contrast and exposure that map `black` to 0 and `white`
    /// to 1, clamped to the panel's ranges (brightness -1..1, contrast and
    /// exposure 0..40000). When the levels are closer than `kMinimumSpan`
    /// the span becomes that and `*black` (the caller's stored level) is
    /// raised to at least it.
    static LevelAdjustments toAdjustments(double* black, double white);

    /// The levels that `brightness`, `contrast` and `exposure` stand for,
    /// each clamped to 0..1. False, with the levels untouched, where
    /// exposure times contrast is not above 0 or a result is not a number
    /// (contrast 0 at brightness 0.5 would give 0/0).
    static bool toLevels(float brightness, float contrast, float exposure, double* black, double* white);
};

} // namespace GUI
