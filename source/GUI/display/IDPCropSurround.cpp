/*
 * Works out which parts of a window to dim around a crop rectangle and where its outline runs, as
 * plain geometry without drawing.
 */
#include "GUI/display/IDPCropSurround.h"

namespace GUI
{

IDPCropSurround calcCropSurround(const IDPWindowRect& crop, int windowWidth, int windowHeight)
{
    IDPCropSurround result;
    if (crop.width < 0.0 || crop.height < 0.0)
        return result;
    const double w = windowWidth;
    const double h = windowHeight;
    const double x = crop.x;
    const double y = crop.y;
    // The rectangle's last column and row.
    const double x1 = x + crop.width - 1.0;
    const double y1 = y + crop.height - 1.0;
    if (x1 > w && y1 > h && x < 0.0 && y < 0.0) {
        result.kind = IDPCropSurround::CS_COVERS_WINDOW;
        return result;
    }
    result.kind = IDPCropSurround::CS_DRAW;
    if (x1 <= 0.0 || y1 <= 0.0 || x >= w - 1.0 || y >= h - 1.0) {
        result.bands.push_back({0.0, 0.0, w, h});
    } else {
        // For a crop at (10, 20) of 30 x 40 in a 100-wide window, x1 is 39 and y1 is 59. The lower
        // band covers rows 0 to 18, the left one columns 0 to 8 and the right one columns 41 to
        // 99, which leaves columns 9 and 40 to the ring.
        if (y > 0.0)
            result.bands.push_back({0.0, 0.0, w, y - 1.0});
        if (x > 0.0)
            result.bands.push_back({0.0, y - 1.0, x - 1.0, y1 - y + 3.0});
        if (x1 <= w)
            result.bands.push_back({x1 + 2.0, y - 1.0, w - x1 - 2.0, y1 - y + 3.0});
        if (y1 < h)
            result.bands.push_back({0.0, y1 + 2.0, w, h - y1 - 1.0});
    }
    // Half-pixel offsets hit pixel centres: 9.5 and 40.5 in that example.
    const double outline[8] = {x - 0.5, y1 + 1.5, x - 0.5, y - 0.5, x1 + 1.5, y - 0.5, x1 + 1.5, y1 + 1.5};
    for (int i = 0; i < 8; ++i)
        result.outline[i] = outline[i];
    return result;
}

} // namespace GUI
