/*
 * Holds the parts of one on-image tool and its link to the GUI engine it is installed in. The
 * engine collects the parts through the getters and reports installation and removal through
 * `setGestureGUIEngine`, which also takes the layer out of an engine it is leaving.
 */
#include "GUI/gestures/GestureGUIEngineLayer.h"

#include "GUI/gestures/DisplayOverlay.h"
#include "GUI/gestures/DisplayOverlayLayer.h"
#include "GUI/gestures/GEGestureInterpreter.h"
#include "GUI/gestures/GEMouseEventHandler.h"
#include "GUI/gestures/GestureGUIEngine.h"

namespace GUI
{

GestureGUIEngineLayer::GestureGUIEngineLayer(std::shared_ptr<DisplayOverlayLayer> overlayLayer,
                                             std::shared_ptr<GEGestureInterpreter> firstInterpreter)
    : overlayLayer(std::move(overlayLayer))
{
    addGesture(std::move(firstInterpreter));
    // During construction the handler getters resolve to the base and return empty, so a derived
    // layer's mouse handler is not reached by this call.
    GestureGUIEngineLayer::setEnabled(true);
}

GestureGUIEngineLayer::~GestureGUIEngineLayer() = default;

void GestureGUIEngineLayer::setGestureGUIEngine(GestureGUIEngine* engine, bool)
{
    if (engine == guiEngine)
        return;
    // The local copy is needed because `removeLayer` calls this method again with null, which
    // clears `guiEngine` before the refresh below.
    if (GestureGUIEngine* old = guiEngine) {
        old->removeLayer(EnableSharedFromThis<GestureGUIEngineLayer>::sharedFromThis());
        old->refresh(false);
    }
    guiEngine = engine;
    refreshDisplay(false);
}

void GestureGUIEngineLayer::refreshDisplay(bool now)
{
    if (guiEngine)
        guiEngine->refresh(now);
    else if (overlayLayer && overlayLayer->getDisplayOverlay())
        overlayLayer->getDisplayOverlay()->refresh(now);
}

std::shared_ptr<DisplayOverlayLayer> GestureGUIEngineLayer::getOverlayLayer() const
{
    return overlayLayer;
}

std::vector<std::shared_ptr<GEGestureInterpreter>> GestureGUIEngineLayer::getGestures() const
{
    return gestures;
}

std::shared_ptr<GEWindowEventHandler> GestureGUIEngineLayer::getWindowEventHandler()
{
    return nullptr;
}

std::shared_ptr<GEMouseEventHandler> GestureGUIEngineLayer::getMouseEventHandler()
{
    return nullptr;
}

std::shared_ptr<GEKeyboardEventHandler> GestureGUIEngineLayer::getKeyboardEventHandler()
{
    return nullptr;
}

void GestureGUIEngineLayer::setEnabled(bool newEnabled)
{
    enabled = newEnabled;
    if (overlayLayer)
        overlayLayer->setEnabled(newEnabled);
    for (const auto& interpreter : gestures)
        interpreter->setEnabled(newEnabled);
    if (std::shared_ptr<GEMouseEventHandler> mouseHandler = getMouseEventHandler())
        mouseHandler->setEnabled(newEnabled);
}

void GestureGUIEngineLayer::addGesture(std::shared_ptr<GEGestureInterpreter> interpreter)
{
    // The interpreter does not receive the layer's current enabled flag here; the next
    // `setEnabled` passes it on.
    if (interpreter)
        gestures.push_back(std::move(interpreter));
}

} // namespace GUI
