#pragma once

#include "GUI/gestures/GEEventHandler.h"
#include "foundation/EnableSharedFromThis.h"

#include <memory>
#include <string>

namespace GUI
{

class DisplayOverlay;
class DisplayOverlayLayer;
class GEGestureInterpreter;
class GEMousePointer;
class GestureEngine;

/// Recognises one input pattern under a unique name and reports its start
/// and end to interpreters, the objects through which tool layers use it.
/// Registered in one `GestureEngine` (which holds it) and shared by every
/// layer that names it; its own input handlers stand on the emitters' on-top
/// lists while it is attached. Held by shared pointer; GUI thread only.
class GEGesture : public GEEventHandler, public virtual EnableSharedFromThis<GEGesture>
{
public:
    /// overlayLayer (may be empty) is shown while the gesture runs.
    GEGesture(std::string name, std::shared_ptr<DisplayOverlayLayer> overlayLayer);
    ~GEGesture() override;

    /// Detaches from the current engine, once (handlers, overlay, the engine's
    /// table entry), then attaches to the new one when it is not null.
    virtual void setGestureEngine(GestureEngine* engine, bool onTop);
    /// Throw `Exception` ET_INVALID_PARAMETERS "INTERNAL ERROR: ..." for an
    /// interpreter of the wrong type.
    virtual void addGestureInterpreter(const std::shared_ptr<GEGestureInterpreter>& interpreter, bool onTop) = 0;
    virtual bool removeGestureInterpreter(const std::shared_ptr<GEGestureInterpreter>& interpreter) = 0;
    virtual int countGestureInterpreters(bool enabledOnly, bool onTopOnly) const = 0;
    virtual bool hasGestureInterpreter(const std::shared_ptr<GEGestureInterpreter>& interpreter) const = 0;
    /// Puts the gesture's own input handlers into the engine's emitters.
    virtual void attachHandlers(GestureEngine* engine, bool onTop) = 0;
    virtual void detachHandlers(GestureEngine* engine) = 0;
    /// Forwards to the engine while attached.
    virtual void setMousePointer(const std::shared_ptr<GEMousePointer>& pointer, int priority);

    const std::shared_ptr<DisplayOverlayLayer>& getOverlayLayer() const { return overlayLayer; }
    /// Adds the overlay layer to the display overlay and asks for a repaint;
    /// false when either is missing.
    bool showOverlay();

    const std::string& getName() const { return name; }
    GestureEngine* getGestureEngine() const { return engine; }
    const std::shared_ptr<DisplayOverlay>& getDisplayOverlay() const { return displayOverlay; }
    bool isOnTop() const { return onTop; }

    /// Called by a dying engine: forget it without calling back.
    virtual void forgetGestureEngine(GestureEngine* dyingEngine);

protected:
    std::string name;
    GestureEngine* engine = nullptr;
    std::shared_ptr<DisplayOverlay> displayOverlay;
    std::shared_ptr<DisplayOverlayLayer> overlayLayer;
    bool onTop = false;
};

} // namespace GUI
