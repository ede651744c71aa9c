/*
 * Spreads the parts of each tool layer over the display overlay and the gesture engine, takes them
 * out again, and settles competing mouse pointer requests. Adding and removing work together with
 * the layer's `setGestureGUIEngine`, which calls back into `removeLayer` of the engine it leaves.
 * Pointer requests made between `beginMouseDispatch` and `commitMousePointer` are only stored, and
 * the commit applies the winner; outside that pair a request is applied at once.
 */
#include "GUI/gestures/GestureGUIEngine.h"

#include "GUI/gestures/DisplayOverlay.h"
#include "GUI/gestures/GEGesture.h"
#include "GUI/gestures/GEGestureInterpreter.h"
#include "GUI/gestures/GEKeyboard.h"
#include "GUI/gestures/GEKeyboardEventHandler.h"
#include "GUI/gestures/GEMouse.h"
#include "GUI/gestures/GEMouseEventHandler.h"
#include "GUI/gestures/GEWindowEventEmitter.h"
#include "GUI/gestures/GEWindowEventHandler.h"
#include "GUI/gestures/GestureEngine.h"
#include "GUI/gestures/GestureGUIEngineLayer.h"

#include <algorithm>

namespace GUI
{

GestureGUIEngine::GestureGUIEngine(std::shared_ptr<GestureEngine> gestureEngine,
                                   std::shared_ptr<DisplayOverlay> displayOverlay)
    : gestureEngine(std::move(gestureEngine)), displayOverlay(std::move(displayOverlay))
{
    if (this->gestureEngine) {
        this->gestureEngine->getMouse()->setGUIEngine(this);
        this->gestureEngine->setGUIEngine(this);
        // This replaces the overlay the gesture engine was built with, even by an empty pointer
        // when none was given here.
        this->gestureEngine->setDisplayOverlay(this->displayOverlay);
    }
}

// Virtual calls made from here reach this class's own versions, not those of a derived class.
// Nothing on this path may lead to `applyMousePointer`, which is pure at this level.
GestureGUIEngine::~GestureGUIEngine()
{
    // Layers outlive their panel (a region editor's panel comes and goes):
    // none may keep pointing at this engine.
    auto detachAll = [this](std::list<std::shared_ptr<GestureGUIEngineLayer>>& layers) {
        while (!layers.empty()) {
            // A copy, not a reference, because `removeLayer` erases the list node. Each pass
            // shortens the list, by that call or by the `pop_front`, so the loop ends.
            std::shared_ptr<GestureGUIEngineLayer> layer = layers.front();
            if (!removeLayer(layer))
                layers.pop_front();
        }
    };
    detachAll(normalLayers);
    detachAll(onTopLayers);
    if (gestureEngine) {
        // Another GUI engine may have adopted the gesture engine or its mouse in the meantime, so
        // each link is cleared only while it still points here.
        if (gestureEngine->getGUIEngine() == this)
            gestureEngine->setGUIEngine(nullptr);
        if (gestureEngine->getMouse()->getGUIEngine() == this)
            gestureEngine->getMouse()->setGUIEngine(nullptr);
    }
}

void GestureGUIEngine::refresh(bool now)
{
    if (displayOverlay)
        displayOverlay->refresh(now);
}

void GestureGUIEngine::addLayer(const std::shared_ptr<GestureGUIEngineLayer>& layer, bool onTop)
{
    if (!layer)
        return;
    (onTop ? onTopLayers : normalLayers).push_front(layer);
    if (std::shared_ptr<DisplayOverlayLayer> overlay = layer->getOverlayLayer())
        if (displayOverlay)
            displayOverlay->addOverlay(overlay, onTop);
    if (gestureEngine) {
        for (const auto& interpreter : layer->getGestures())
            gestureEngine->installGestureInterpreter(interpreter, onTop);
        if (auto handler = layer->getWindowEventHandler())
            gestureEngine->addWindowEventHandler(handler, onTop);
        if (auto handler = layer->getMouseEventHandler())
            gestureEngine->addMouseEventHandler(handler, onTop);
        if (auto handler = layer->getKeyboardEventHandler())
            gestureEngine->addKeyboardEventHandler(handler, onTop);
    }
    // Told last, because the base layer refreshes the display from this call and its overlay
    // should be in place by then. If the layer was still installed in another engine, it also
    // leaves that one here, after its parts have been added to this one.
    layer->setGestureGUIEngine(this, onTop);
}

bool GestureGUIEngine::removeLayer(const std::shared_ptr<GestureGUIEngineLayer>& layer)
{
    if (!layer)
        return false;
    // The parts are withdrawn before the lists are searched, so these calls run even for a layer
    // that is in neither list. The return value reports only whether a list entry was found.
    if (std::shared_ptr<DisplayOverlayLayer> overlay = layer->getOverlayLayer())
        if (displayOverlay)
            displayOverlay->removeOverlay(overlay);
    if (gestureEngine) {
        for (const auto& interpreter : layer->getGestures())
            gestureEngine->uninstallGestureInterpreter(interpreter);
        if (auto handler = layer->getWindowEventHandler())
            gestureEngine->removeWindowEventHandler(handler);
        if (auto handler = layer->getMouseEventHandler())
            gestureEngine->removeMouseEventHandler(handler);
        if (auto handler = layer->getKeyboardEventHandler())
            gestureEngine->removeKeyboardEventHandler(handler);
    }
    for (auto* layers : {&normalLayers, &onTopLayers}) {
        auto it = std::find(layers->begin(), layers->end(), layer);
        if (it != layers->end()) {
            // Hold the layer while it is told: the list may hold the last
            // reference.
            std::shared_ptr<GestureGUIEngineLayer> held = *it;
            // The entry must go before the layer is told: `setGestureGUIEngine` calls
            // `removeLayer` again while the layer still points here. With the entry gone that
            // nested call returns false; with it present the two methods would call each other
            // without end.
            layers->erase(it);
            held->setGestureGUIEngine(nullptr, false);
            return true;
        }
    }
    return false;
}

void GestureGUIEngine::drawOverlays(int windowWidth, int windowHeight, double scrollX, double scrollY, double scale,
                                    double viewWidth, double viewHeight, const double* rotation, double centreX,
                                    double centreY)
{
    if (displayOverlay)
        displayOverlay->draw(windowWidth, windowHeight, scrollX, scrollY, scale, viewWidth, viewHeight, rotation,
                             centreX, centreY);
}

void GestureGUIEngine::setMousePointer(const std::shared_ptr<GEMousePointer>& pointer, int priority)
{
    if (priority > 2)
        priority = 2;
    if (!collecting) {
        // An immediate request leaves `storedPointer` alone, so the next commit without a winning
        // request applies the earlier stored pointer again.
        storedPriority = 0;
        applyMousePointer(pointer);
        return;
    }
    // `storedPriority` is at least 0 while collecting, so a negative priority is dropped here.
    if (priority < storedPriority)
        return;
    // With A stored at priority 0, a request for B at 0 changes nothing, and B at 1 replaces A. An
    // empty request at 2 then replaces B, and C at 2 fills the empty place.
    if (priority == storedPriority) {
        if (pointer && !storedPointer)
            storedPointer = pointer;
        return;
    }
    storedPointer = pointer;
    storedPriority = priority;
}

int GestureGUIEngine::getTime()
{
    return gestureEngine ? gestureEngine->getTime() : 0;
}

void GestureGUIEngine::beginMouseDispatch()
{
    // Only the priority is reset. The pointer stays stored, so a mouse event in which nobody asks
    // keeps the pointer of the one before.
    storedPriority = 0;
    collecting = true;
}

void GestureGUIEngine::commitMousePointer()
{
    collecting = false;
    applyMousePointer(storedPointer);
}

std::shared_ptr<GEGesture> GestureGUIEngine::findGesture(const std::string& name) const
{
    return gestureEngine ? gestureEngine->findGesture(name) : nullptr;
}

std::shared_ptr<GEWindowEventEmitter> GestureGUIEngine::getWindowEventEmitter() const
{
    return gestureEngine ? gestureEngine->getWindowEventEmitter() : nullptr;
}

std::shared_ptr<GEKeyboard> GestureGUIEngine::getKeyboard() const
{
    return gestureEngine ? gestureEngine->getKeyboard() : nullptr;
}

std::shared_ptr<GECoordinateConverter> GestureGUIEngine::getCoordinateConverter() const
{
    return gestureEngine ? gestureEngine->getCoordinateConverter() : nullptr;
}

bool GestureGUIEngine::hasLayer(const std::shared_ptr<GestureGUIEngineLayer>& layer) const
{
    return std::find(normalLayers.begin(), normalLayers.end(), layer) != normalLayers.end() ||
           std::find(onTopLayers.begin(), onTopLayers.end(), layer) != onTopLayers.end();
}

int GestureGUIEngine::countLayers(bool onTopOnly) const
{
    // Entries are counted, not distinct layers. With two normal layers and one on top the result
    // is 1 for `onTopOnly` and 3 otherwise.
    return static_cast<int>(onTopLayers.size() + (onTopOnly ? 0 : normalLayers.size()));
}

} // namespace GUI
