/*
 * Ties a gesture to one engine at a time and shows its layer on the display overlay fetched from
 * that engine. Switching engines detaches fully before attaching, while a dying engine is merely
 * forgotten.
 */
#include "GUI/gestures/GEGesture.h"

#include "GUI/gestures/DisplayOverlay.h"
#include "GUI/gestures/GestureEngine.h"

namespace GUI
{

bool isGestureHandler(GEEventHandler* handler)
{
    return dynamic_cast<GEGesture*>(handler) != nullptr;
}

GEGesture::GEGesture(std::string name, std::shared_ptr<DisplayOverlayLayer> overlayLayer)
    : name(std::move(name)), overlayLayer(std::move(overlayLayer))
{}

GEGesture::~GEGesture() = default;

void GEGesture::setGestureEngine(GestureEngine* newEngine, bool newOnTop)
{
    if (engine) {
        GestureEngine* old = engine;
        // Handlers and layer come off while the links are still set; clearing displayOverlay first
        // would leave the layer in the stack.
        detachHandlers(old);
        if (overlayLayer && displayOverlay)
            displayOverlay->removeOverlay(overlayLayer);
        engine = nullptr;
        displayOverlay.reset();
        // The engine finds the gesture detached and does not call back.
        old->removeGesture(EnableSharedFromThis<GEGesture>::sharedFromThis());
    }
    if (newEngine) {
        engine = newEngine;
        attachHandlers(newEngine, newOnTop);
        displayOverlay = newEngine->getDisplayOverlay();
        onTop = newOnTop;
    }
}

void GEGesture::forgetGestureEngine(GestureEngine* dyingEngine)
{
    // A gesture that belongs to a different engine keeps its links.
    if (engine == dyingEngine) {
        engine = nullptr;
        displayOverlay.reset();
    }
}

void GEGesture::setMousePointer(const std::shared_ptr<GEMousePointer>& pointer, int priority)
{
    if (engine)
        engine->setMousePointer(pointer, priority);
}

bool GEGesture::showOverlay()
{
    if (!displayOverlay || !overlayLayer)
        return false;
    // Showing a layer that is already there brings it to the front of its list.
    displayOverlay->addOverlay(overlayLayer, onTop);
    displayOverlay->refresh(false);
    return true;
}

} // namespace GUI
