#pragma once

namespace GUI
{

/// A rectangle of window pixels, origin at the bottom-left corner of the
/// client area, y up. A negative width or height means "no rectangle"
/// wherever the display uses it for the crop rectangle.
struct IDPWindowRect
{
    double x = 0.0;
    double y = 0.0;
    double width = -1.0;
    double height = -1.0;
};

} // namespace GUI
