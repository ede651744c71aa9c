#pragma once

#include "GUI/gestures/DisplayOverlayLayer.h"

namespace GUI
{

class GGUIESelectRectGesture;

/// Draws the rectangle of a running select-rectangle drag as a red outline.
/// Owned by its gesture, which outlives it.
class GGUIESelectRectGestureOverlay : public DisplayOverlayLayer
{
public:
    /// Throws `Exception` ET_NULL_POINTER (empty details) without a gesture.
    explicit GGUIESelectRectGestureOverlay(GGUIESelectRectGesture* gesture);

    void draw(double opacity, int windowWidth, int windowHeight, double scrollX, double scrollY, double scale,
              double viewWidth, double viewHeight, const double* rotation, double centreX, double centreY) override;

private:
    GGUIESelectRectGesture* gesture;
    float colour[4] = {1.0f, 0.1f, 0.1f, 1.0f};
};

} // namespace GUI
