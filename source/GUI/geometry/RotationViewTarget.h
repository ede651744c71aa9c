#pragma once

namespace GUI
{

/// The view that the rotate tool turns while it is dragged: the display
/// panel in the program (its toolkit form wraps `ImageDisplayPanel`), a
/// recorder in tests. Held by shared pointer by the tool.
class RotationViewTarget
{
public:
    virtual ~RotationViewTarget() = default;
    /// Turns the view to `angle` (radians) about window point (centreX,
    /// centreY), origin bottom-left, which keeps the image point under it;
    /// `final` is true for the last step of a drag.
    virtual void setViewRotation(bool final, double angle, double centreX, double centreY) = 0;
};

} // namespace GUI
