#pragma once

#include "GUI/gestures/GEGestureInterpreter.h"

namespace GUI
{

class GGUIESelectRectGIListener;

/// A tool layer's use of the select-rectangle gesture: reports the selected
/// rectangle to its listener when the drag ends. A click (both sides below
/// one image pixel) reports the image area under a click-size square of
/// window pixels around the point instead, at least 1 x 1.
/// Held by shared pointer; the listener is not owned and may be null.
class GGUIESelectRectGestureInterpreter : public GEGestureInterpreter
{
public:
    /// Left button, constrained, coordinate system 0, click size 5.
    explicit GGUIESelectRectGestureInterpreter(GGUIESelectRectGIListener* listener);
    /// Any button 0..4 and coordinate system 0 or 1 (others throw as
    /// `GGUIESelectRectGesture::generateGestureName`).
    GGUIESelectRectGestureInterpreter(GGUIESelectRectGIListener* listener, int button, bool constrained,
                                      int coordinateSystem);
    ~GGUIESelectRectGestureInterpreter() override = default;

    static const char* interpreterClassName() { return "GUI::GGUIESelectRectGestureInterpreter"; }

    /// 2 with a listener, otherwise 0; never hides the overlay.
    int gestureOccurred(const std::shared_ptr<GEGesture>& gesture, bool* suppressOverlay, int time) override;
    /// Reports the rectangle; the listener's status, or 0 without one.
    int gestureEnded(const std::shared_ptr<GEGesture>& gesture, int time) override;
    std::shared_ptr<GEGesture> createGesture() override;
    /// A drag step; 2 with a listener, otherwise 0.
    virtual int rectangleChanged(const std::shared_ptr<GEGesture>& gesture, double x0, double y0, double x1, double y1,
                                 int time);

    void setListener(GGUIESelectRectGIListener* newListener) { listener = newListener; }
    void setClickSize(int size) { clickSize = size; }
    int getClickSize() const { return clickSize; }

private:
    int button;
    bool constrained;
    int coordinateSystem;
    GGUIESelectRectGIListener* listener;
    int clickSize = 5;
};

} // namespace GUI
