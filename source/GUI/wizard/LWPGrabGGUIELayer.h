#pragma once

#include "GUI/gestures/GGUIESelectRectGIListener.h"
#include "GUI/gestures/GestureGUIEngineLayer.h"

#include <memory>

namespace GUI
{

class GGUIESelectRectGestureInterpreter;
class LWPGrabGGUIELayerListener;

/// The exposure page's on-image tool while a grab is going on: one
/// select-rectangle gesture (left button, constrained to the image, source
/// pixels) whose rectangle goes to the listener. Held by shared pointer; the
/// listener is not owned and must outlive the layer's installation, or be
/// cleared with `setListener(nullptr)`.
class LWPGrabGGUIELayer : public GestureGUIEngineLayer, public GGUIESelectRectGIListener
{
public:
    static std::shared_ptr<LWPGrabGGUIELayer> create(LWPGrabGGUIELayerListener* listener);
    ~LWPGrabGGUIELayer() override;

    void setListener(LWPGrabGGUIELayerListener* newListener) { listener = newListener; }

    /// Forwards to the listener; `GES_IGNORED` without one.
    int rectSelected(double x, double y, double width, double height) override;

private:
    explicit LWPGrabGGUIELayer(LWPGrabGGUIELayerListener* listener);

    LWPGrabGGUIELayerListener* listener;
    std::shared_ptr<GGUIESelectRectGestureInterpreter> interpreter;
};

} // namespace GUI
