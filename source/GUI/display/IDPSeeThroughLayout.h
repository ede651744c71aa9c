#pragma once

#include "GUI/display/IDPWindowRect.h"

#include <vector>

namespace GUI
{

/// One piece of the see-through renderer's window: a band of the outside
/// layer, or the square around the see-through circle (drawn with the
/// cross-fade program, or the inside layer plainly with hard edges).
struct IDPSeeThroughPiece
{
    enum Part
    {
        STP_OUTSIDE,
        STP_SQUARE
    };
    Part part = STP_OUTSIDE;
    /// Lower-left corner and size in window pixels (origin bottom left).
    IDPWindowRect rect;
};

/// How the see-through renderer tiles a windowWidth x windowHeight window
/// around a circle of `radius` about (centreX, centreY): the rows below the
/// square, the square's rows split into a left band, the square and a right
/// band, and the rows above, in that order. With `shaded` (a fade program
/// exists) the square grows by half the fade length, truncated, on every
/// side, so the soft rim fits inside it. When the square lies wholly outside
/// `clip` (the crop rectangle, or the whole window) there is one piece: the
/// outside layer over the whole window. Otherwise a band is given when there
/// is room on its side (below: bottom > 0, left: left > 0, right: right < W,
/// above: top < H), the square when it meets the window's columns.
std::vector<IDPSeeThroughPiece> calcSeeThroughLayout(double centreX, double centreY, double radius, double fadeLength,
                                                     bool shaded, const IDPWindowRect& clip, int windowWidth,
                                                     int windowHeight);

/// The share of the outside layer in a fragment `distance` pixels from the
/// centre: 0 up to radius - fadeLength / 2, 1 from radius + fadeLength / 2,
/// linear in between (what the cross-fade program computes on the GPU). A
/// fade length not above 0 gives a hard edge at the radius.
double seeThroughWeight(double distance, double radius, double fadeLength);

} // namespace GUI
