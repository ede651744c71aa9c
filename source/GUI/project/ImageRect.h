#pragma once

namespace GUI
{

/// A rectangle in image pixels: corner (x, y), width and height, all doubles.
/// A negative width or height is how callers say "no rectangle" (the crop
/// region uses (0, 0, -1, -1)); the type itself attaches no meaning to it.
struct ImageRect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    ImageRect() = default;
    ImageRect(double x, double y, double width, double height) : x(x), y(y), width(width), height(height) {}

    /// True when any of the four differs; a NaN differs from everything,
    /// itself included, so a rectangle holding one never compares equal.
    bool operator!=(const ImageRect& other) const
    {
        return !(x == other.x) || !(y == other.y) || !(width == other.width) || !(height == other.height);
    }
    bool operator==(const ImageRect& other) const { return !(*this != other); }
};

} // namespace GUI
