#pragma once

#include "GUI/common/WindowPlacement.h"

namespace GUI
{

/// Where the wizard window goes while a page asks the user to work on the
/// picture in the main window (draw a reference area, grab a region): beside
/// the picture where the screen leaves room for it; where it does not, out
/// of the way of the region the page works on, and then where it covers the
/// least of the picture; and always on the screen. Screen pixels; pure
/// arithmetic.
class WizardPlacement
{
public:
    using Rect = WindowPlacement::Rect;
    using Point = WindowPlacement::Point;

    /// The top-left corner for a window of `width` x `height` on `screen`
    /// (the usable area) next to `picture` (the part of the picture in view),
    /// keeping clear of `region` (empty when the page has none yet). The
    /// candidates, in order of preference: right of the picture, left of
    /// it, below it, above it (each moved into the screen), then the
    /// screen's four corners; of them the one that covers the least of the
    /// region, and among those the least of the picture, wins (the first
    /// of equals). A window larger than the screen keeps its top-left
    /// corner on it.
    static Point besidePicture(const Rect& screen, const Rect& picture, const Rect& region, int width, int height);

    /// The area of `a` that `b` covers.
    static long long overlap(const Rect& a, const Rect& b);
};

} // namespace GUI
