/*
 * Takes the smaller of the two window-to-image ratios as the scale and halves the leftover space
 * on the other axis.
 */
#include "GUI/display/SimpleImagePreviewFit.h"

#include <algorithm>

namespace GUI
{

SimpleImagePreviewFit calcSimpleImagePreviewFit(int windowWidth, int windowHeight, long long imageWidth,
                                                long long imageHeight)
{
    const double w = std::max(windowWidth, 1);
    const double h = std::max(windowHeight, 1);
    // The lower bound of 1 keeps the ratios below from dividing by zero.
    const double iw = static_cast<double>(std::max(imageWidth, 1LL));
    const double ih = static_cast<double>(std::max(imageHeight, 1LL));
    const double fx = w / iw;
    const double fy = h / ih;
    SimpleImagePreviewFit fit;
    // A 200 x 100 image in a 100 x 100 window has fx 0.5 and fy 1, giving scale 0.5 and offsetY
    // 25.
    if (fx < fy) {
        fit.scale = fx;
        fit.offsetY = (h - fx * ih) * 0.5;
    } else {
        fit.scale = fy;
        fit.offsetX = (w - iw * fy) * 0.5;
    }
    return fit;
}

} // namespace GUI
