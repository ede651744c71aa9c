/*
 * Derives handle lengths in window pixels, clamps them there, and converts to image pixels only on
 * output.
 */
#include "GUI/geometry/CropHandleSizes.h"

#include <cmath>
#include <limits>

namespace GUI
{

bool calcCropHandleSizes(bool windowUnits, double cropWidth, double cropHeight, double scale, double* margin,
                         double* lengthX, double* lengthY)
{
    // The negated test also rejects a scale that is not a number.
    if (!(scale >= 1000.0 * std::numeric_limits<double>::epsilon()))
        return false;
    // An edge shown 60 pixels long gives 16; 18 or less gives 2, 108 or more gives 32.
    double hx = scale * cropWidth / 3.0 - 4.0;
    if (hx >= 32.0)
        hx = 32.0;
    else if (!(hx > 2.0)) // also a value that is not a number
        hx = 2.0;
    double hy = scale * cropHeight / 3.0 - 4.0;
    if (std::isnan(hy) || hy >= 32.0)
        hy = 32.0;
    else if (hy <= 2.0)
        hy = 2.0;
    if (windowUnits) {
        if (margin)
            *margin = 2.0;
        if (lengthX)
            *lengthX = hx;
        if (lengthY)
            *lengthY = hy;
    } else {
        // At scale 0.5 this is 5 image pixels.
        if (margin)
            *margin = 2.5 / scale;
        if (lengthX)
            *lengthX = hx / scale;
        if (lengthY)
            *lengthY = hy / scale;
    }
    return true;
}

} // namespace GUI
