#pragma once

namespace GUI
{

/// The gesture engine's bridge between window pixels and image pixels.
///
/// Window coordinates have their origin at the bottom-left corner of the
/// client area with y growing upwards. Coordinate system 0 is the source
/// image's own pixel grid; system 1 is the image rotated by the view's angle
/// and shifted so that its bounding box starts at (0, 0). A negative system
/// counts as 1; a system above 1 throws `Exception` of kind
/// ET_INVALID_PARAMETERS.
///
/// Both conversions work in place: x and y are read, then overwritten.
/// Either pointer may be null; its input then counts as 0 and nothing is
/// written through it. A view whose scale is 0 makes both return false and
/// leaves x and y untouched.
class GECoordinateConverter
{
public:
    virtual ~GECoordinateConverter() = default;

    /// Window to image; with `clamp` each result is held inside the image
    /// (below 0 becomes 0, at or past the bound becomes bound - 1).
    virtual bool screenToVirtual(double* x, double* y, bool clamp, int coordinateSystem) = 0;
    /// Image to window, never clamped.
    virtual bool virtualToScreen(double* x, double* y, int coordinateSystem) = 0;
    /// The display scale: window pixels per image pixel.
    virtual double getScale() = 0;
    /// The view's rotation angle in radians.
    virtual double getRotation() = 0;
    /// Writes the client size through the pointers that are not null.
    virtual void getWindowSize(int* width, int* height) = 0;
    virtual int getWindowWidth() = 0;
    virtual int getWindowHeight() = 0;
};

} // namespace GUI
