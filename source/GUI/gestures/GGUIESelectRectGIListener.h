#pragma once

namespace GUI
{

/// Receives the rectangle a user dragged (or clicked) with the
/// select-rectangle gesture, in the gesture's coordinate system. Implemented
/// by the tool layers that pick image regions.
class GGUIESelectRectGIListener
{
public:
    virtual ~GGUIESelectRectGIListener() = default;
    /// Returns a `GEEventStatus`.
    virtual int rectSelected(double x, double y, double width, double height) = 0;
};

} // namespace GUI
