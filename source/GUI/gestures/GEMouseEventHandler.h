#pragma once

#include "GUI/gestures/GEEventHandler.h"
#include "foundation/EnableSharedFromThis.h"

#include <memory>

namespace GUI
{

class GECoordinateConverter;
class GEMouse;

/// A handler of the mouse events of one display window; held by shared
/// pointer and attached to at most one `GEMouse` at a time.
///
/// Shared rules of the event operations: the window id is the toolkit id of
/// the window, -1 when the pointer is outside its client area (button, move
/// and wheel only); x and y are window pixels with the origin at the
/// bottom-left corner; held buttons are the bits 1 left, 2 middle, 4 right,
/// 8 and 16 the extra buttons, after the event; time is the engine's
/// milliseconds. Each returns a `GEEventStatus`; the defaults return
/// `GES_IGNORED`.
class GEMouseEventHandler : public GEEventHandler, public virtual EnableSharedFromThis<GEMouseEventHandler>
{
public:
    ~GEMouseEventHandler() override = default;

    /// action 0 press, 1 release, 2 double-click; button 0 left, 1 middle,
    /// 2 right, 3 and 4 the extra buttons.
    virtual int onButton(int windowId, int action, int button, int heldButtons, int x, int y, int time);
    virtual int onMove(int windowId, int x, int y, int heldButtons, int time);
    /// axis 0 vertical, 1 horizontal; one notch is a rotation of plus or minus 1.
    virtual int onWheel(int windowId, int axis, float rotation, int x, int y, int heldButtons, int time);
    virtual int onBoundary(int windowId, bool entering, int x, int y, int heldButtons, int time);
    virtual int onCaptureLost(int time);

    /// Detaches from the current emitter (which removes this handler) when it
    /// is still alive, then remembers the new one (weakly) and takes its
    /// coordinate converter, or none for a null emitter. onTop is not used.
    virtual void setEmitter(const std::shared_ptr<GEMouse>& emitter, bool onTop);

    /// Joins the emitter's capture stack, so that the handler also hears events
    /// while the pointer is outside the window. Nothing when detached.
    void captureMouse();
    /// Leaves the emitter's capture stack. Nothing when detached.
    void releaseMouse();

    std::shared_ptr<GEMouse> getEmitter() const { return emitter.lock(); }
    const std::shared_ptr<GECoordinateConverter>& getCoordinateConverter() const { return coordinateConverter; }

protected:
    /// The emitter's converter while attached, for turning window points into
    /// image points.
    std::shared_ptr<GECoordinateConverter> coordinateConverter;

private:
    std::weak_ptr<GEMouse> emitter;
};

} // namespace GUI
