#pragma once

#include "GUI/display/IDPWindowRect.h"

#include <vector>

namespace GUI
{

/// What a renderer draws around a crop rectangle: the dimmed bands of the
/// window outside it, which leave a one-pixel ring around the rectangle, and
/// the white outline through the centres of that ring's pixels.
struct IDPCropSurround
{
    enum Kind
    {
        /// No crop rectangle (negative width or height): nothing to draw.
        CS_NONE,
        /// The rectangle covers the whole window: nothing to dim or outline.
        CS_COVERS_WINDOW,
        /// Draw `bands` dimmed, then the outline.
        CS_DRAW
    };

    Kind kind = CS_NONE;
    /// Lower-left corners and sizes in window pixels, in drawing order (below,
    /// left, right, above), or the whole window when the rectangle lies off it.
    std::vector<IDPWindowRect> bands;
    /// The outline's line loop: four (x, y) points in window pixels.
    double outline[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

/// The surround of crop rectangle `crop` (window pixels, as the display panel
/// hands it to its renderer) in a window of windowWidth x windowHeight.
IDPCropSurround calcCropSurround(const IDPWindowRect& crop, int windowWidth, int windowHeight);

} // namespace GUI
