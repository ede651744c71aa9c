#pragma once

#include "GUI/gestures/GEEventEmitter.h"
#include "GUI/gestures/GEMouseEventHandler.h"
#include "foundation/EnableSharedFromThis.h"

#include <memory>

namespace GUI
{

class GECoordinateConverter;
class GestureGUIEngine;

/// The mouse emitter of one display window: a main handler stack, and a
/// capture stack of the handlers that follow the pointer outside the window.
/// Button, move and wheel events with window id -1 (outside) reach only the
/// capture stack; everything else reaches the main stack. Every emission is
/// bracketed for pointer arbitration when a `GestureGUIEngine` is set.
///
/// The toolkit form keeps the capture stack and the toolkit's capture in
/// `addCaptureHandler` and `removeCaptureHandler`. Held by shared pointer.
class GEMouse : public GEEventEmitter<GEMouseEventHandler>, public virtual EnableSharedFromThis<GEMouse>
{
public:
    explicit GEMouse(std::shared_ptr<GECoordinateConverter> coordinateConverter);
    ~GEMouse() override = default;

    /// Adds to the main stack, then tells the handler (which leaves any other
    /// emitter). A null handler is ignored.
    void addHandler(const std::shared_ptr<GEMouseEventHandler>& handler, bool onTop) override;
    /// True and the handler's emitter emptied when an entry was removed;
    /// otherwise false and the handler is not told.
    bool removeHandler(const std::shared_ptr<GEMouseEventHandler>& handler) override;

    /// Puts the handler into the capture stack (and grabs the toolkit capture
    /// when the stack was empty).
    virtual void addCaptureHandler(const std::shared_ptr<GEMouseEventHandler>& handler) = 0;
    /// Removes the handler from the capture stack (and releases the toolkit
    /// capture when the stack became empty). A null handler only lets the form
    /// drop its capture state.
    virtual void removeCaptureHandler(const std::shared_ptr<GEMouseEventHandler>& handler) = 0;

    const std::shared_ptr<GECoordinateConverter>& getCoordinateConverter() const { return coordinateConverter; }

    int emitButton(int windowId, int action, int button, int heldButtons, int x, int y, int time);
    int emitMove(int windowId, int x, int y, int heldButtons, int time);
    int emitWheel(int windowId, int axis, float rotation, int x, int y, int heldButtons, int time);
    /// Always on the main stack, also while handlers hold the capture.
    int emitBoundary(int windowId, bool entering, int x, int y, int heldButtons, int time);
    /// Tells the capture handlers, empties the capture stack and lets the form
    /// drop its capture state; always returns 0.
    int emitCaptureLost(int time);

    /// The engine that arbitrates pointer requests (not owned; it clears
    /// itself here when it is destroyed).
    void setGUIEngine(GestureGUIEngine* engine) { guiEngine = engine; }
    GestureGUIEngine* getGUIEngine() const { return guiEngine; }

    const GEEventHandlerStack<GEMouseEventHandler>& getCaptureStack() const { return captureStack; }

protected:
    GEEventHandlerStack<GEMouseEventHandler> captureStack;

private:
    int bracket(GEEventHandlerStack<GEMouseEventHandler>& stack, GEEventDispatcher<GEMouseEventHandler>& dispatcher);

    std::shared_ptr<GECoordinateConverter> coordinateConverter;
    GestureGUIEngine* guiEngine = nullptr;
};

} // namespace GUI
