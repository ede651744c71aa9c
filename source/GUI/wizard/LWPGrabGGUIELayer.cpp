/*
 * Turns a rectangle selected on the image into a call to the grab listener. The gesture
 * interpreter reports to rectSelected through a plain pointer to the layer, while the layer shares
 * ownership of the interpreter.
 */
#include "GUI/wizard/LWPGrabGGUIELayer.h"

#include "GUI/gestures/GEEventStatus.h"
#include "GUI/gestures/GGUIESelectRectGestureInterpreter.h"
#include "GUI/wizard/LWPGrabGGUIELayerListener.h"

namespace GUI
{

std::shared_ptr<LWPGrabGGUIELayer> LWPGrabGGUIELayer::create(LWPGrabGGUIELayerListener* listener)
{
    std::shared_ptr<LWPGrabGGUIELayer> layer(new LWPGrabGGUIELayer(listener));
    layer->interpreter = std::make_shared<GGUIESelectRectGestureInterpreter>(layer.get(), 0, true, 0);
    layer->addGesture(layer->interpreter);
    return layer;
}

LWPGrabGGUIELayer::LWPGrabGGUIELayer(LWPGrabGGUIELayerListener* listener)
    : GestureGUIEngineLayer(nullptr, nullptr), listener(listener)
{}

LWPGrabGGUIELayer::~LWPGrabGGUIELayer()
{
    // The interpreter may outlive the layer through other owners, so its plain back pointer is
    // cleared.
    if (interpreter)
        interpreter->setListener(nullptr);
}

int LWPGrabGGUIELayer::rectSelected(double x, double y, double width, double height)
{
    if (!listener)
        return GES_IGNORED;
    return listener->regionGrabbed(x, y, width, height);
}

} // namespace GUI
