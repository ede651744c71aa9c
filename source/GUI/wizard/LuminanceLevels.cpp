#include "GUI/wizard/LuminanceLevels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace GUI
{

const double LuminanceLevels::kMinimumSpan = 1000000.0 * std::numeric_limits<double>::epsilon();

LevelAdjustments LuminanceLevels::toAdjustments(double* black, double white)
{
    double b = *black;
    double c = white - b;
    if (c < kMinimumSpan) {
        c = kMinimumSpan;
        b = std::max(b, kMinimumSpan);
        *black = b;
    }
    const double d = -b / c;
    double brightness;
    double contrast;
    double exposure;
    if (d >= -1.0) {
        brightness = d;
        contrast = 1.0;
        exposure = 1.0 / c;
    } else {
        // Brightness alone cannot pull the black level down to 0: the rest
        // comes from contrast, which pivots about the middle grey.
        brightness = -1.0;
        const double k = (0.5 - d) / 1.5;
        contrast = k;
        exposure = 1.0 / (c * k);
    }
    LevelAdjustments result;
    result.brightness = std::clamp(static_cast<float>(brightness), -1.0f, 1.0f);
    result.contrast = std::clamp(static_cast<float>(contrast), 0.0f, 40000.0f);
    result.exposure = std::clamp(static_cast<float>(exposure), 0.0f, 40000.0f);
    return result;
}

bool LuminanceLevels::toLevels(float brightness, float contrast, float exposure, double* black, double* white)
{
    const double p = brightness;
    const double k = contrast;
    const double m = static_cast<double>(exposure) * k;
    if (!(m > 0.0))
        return false;
    // The controller applies exposure, then brightness, then contrast about
    // 0.5: out = k * (e * in + p - 0.5) + 0.5. Solved for out = 0 and out = 1
    // (brightness is scaled by the contrast, so the pair found by
    // `toAdjustments` comes back also where it used contrast).
    const double newBlack = (k / 2.0 - 0.5 - p * k) / m;
    const double newWhite = (k / 2.0 + 0.5 - p * k) / m;
    if (std::isnan(newBlack) || std::isnan(newWhite))
        return false;
    *black = std::clamp(newBlack, 0.0, 1.0);
    *white = std::clamp(newWhite, 0.0, 1.0);
    return true;
}

} // namespace GUI
