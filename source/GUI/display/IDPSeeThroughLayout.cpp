/*
 * Splits a window into outside bands and the square around a see-through circle, and gives the
 * blend weight across the circle's soft rim. Both functions are pure: the layout depends only on
 * its arguments, and the weight is the per-fragment side of the same fade.
 */
#include "GUI/display/IDPSeeThroughLayout.h"

#include <algorithm>

namespace GUI
{

std::vector<IDPSeeThroughPiece> calcSeeThroughLayout(double centreX, double centreY, double radius, double fadeLength,
                                                     bool shaded, const IDPWindowRect& clip, int windowWidth,
                                                     int windowHeight)
{
    const double W = windowWidth;
    const double H = windowHeight;
    double left = centreX - radius;
    double right = centreX + radius;
    double bottom = centreY - radius;
    double top = centreY + radius;
    std::vector<IDPSeeThroughPiece> pieces;
    const auto outside = [&pieces](double x, double y, double w, double h) {
        pieces.push_back({IDPSeeThroughPiece::STP_OUTSIDE, {x, y, w, h}});
    };

    // Tested on the square before it grows by the fade.
    if (top < clip.y || right < clip.x || left > clip.x + clip.width || bottom > clip.y + clip.height) {
        outside(0.0, 0.0, W, H);
        return pieces;
    }
    if (shaded) {
        const double grow = static_cast<int>(fadeLength * 0.5);
        left -= grow;
        bottom -= grow;
        right += grow;
        top += grow;
    }
    // Edges count inclusively: centre 50 and radius 10 give 40 to 60, so 21 columns, and the right
    // band starts at 61. A shaded fade of 5 grows this to 38 to 62, 25 columns.
    const double rows = static_cast<int>(top - bottom + 1.0);
    const double columns = static_cast<int>(right - left + 1.0);
    if (bottom > 0.0)
        outside(0.0, 0.0, W, bottom);
    if (left > 0.0)
        outside(0.0, bottom, left, rows);
    if (left <= right && right >= 0.0 && left < W)
        pieces.push_back({IDPSeeThroughPiece::STP_SQUARE, {left, bottom, columns, rows}});
    if (right < W)
        outside(right + 1.0, bottom, W - right - 1.0, rows);
    if (top < H)
        outside(0.0, top + 1.0, W, H - top - 1.0);
    return pieces;
}

double seeThroughWeight(double distance, double radius, double fadeLength)
{
    // Written as a negation so that NaN also takes the hard edge and never reaches the division.
    if (!(fadeLength > 0.0))
        return distance < radius ? 0.0 : 1.0;
    // With radius 10 and fade length 4, distance 9 gives (9 - 8) / 4 = 0.25.
    return std::clamp((distance - (radius - fadeLength / 2.0)) / fadeLength, 0.0, 1.0);
}

} // namespace GUI
