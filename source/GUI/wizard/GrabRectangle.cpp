/*
 * Converts a fractional selection into whole pixels.
 */
#include "GUI/wizard/GrabRectangle.h"

#include <cmath>

namespace GUI
{

GrabRectangle GrabRectangle::fromSelection(double x, double y, double width, double height)
{
    GrabRectangle rect;
    // Position and size round separately: x 2.7 and width 1.2 give 2 and 2.
    rect.x = static_cast<int>(x);
    rect.y = static_cast<int>(y);
    rect.width = static_cast<int>(std::ceil(width));
    rect.height = static_cast<int>(std::ceil(height));
    return rect;
}

} // namespace GUI
