/*
 * Ignores mouse events by default and ties a handler to one mouse at a time. The capture calls go
 * through that link, so a handler must be added to a mouse before it can capture.
 */
#include "GUI/gestures/GEMouseEventHandler.h"

#include "GUI/gestures/GEMouse.h"

namespace GUI
{

int GEMouseEventHandler::onButton(int, int, int, int, int, int, int)
{
    return 0;
}

int GEMouseEventHandler::onMove(int, int, int, int, int)
{
    return 0;
}

int GEMouseEventHandler::onWheel(int, int, float, int, int, int, int)
{
    return 0;
}

int GEMouseEventHandler::onBoundary(int, bool, int, int, int, int)
{
    return 0;
}

int GEMouseEventHandler::onCaptureLost(int)
{
    return 0;
}

void GEMouseEventHandler::setEmitter(const std::shared_ptr<GEMouse>& newEmitter, bool)
{
    if (std::shared_ptr<GEMouse> old = emitter.lock()) {
        // Forget the old emitter first: its removeHandler calls back here with
        // no emitter, which then only clears.
        emitter.reset();
        old->removeHandler(EnableSharedFromThis<GEMouseEventHandler>::sharedFromThis());
    }
    emitter = newEmitter;
    // Follows the emitter, so a detached handler holds no converter either.
    coordinateConverter = newEmitter ? newEmitter->getCoordinateConverter() : nullptr;
}

// Does nothing when the handler has no emitter or the mouse is already destroyed, because the link
// is weak.
void GEMouseEventHandler::captureMouse()
{
    if (std::shared_ptr<GEMouse> mouse = emitter.lock())
        mouse->addCaptureHandler(EnableSharedFromThis<GEMouseEventHandler>::sharedFromThis());
}

// Leaves the main stack entry alone, so the handler goes on hearing events inside the window.
void GEMouseEventHandler::releaseMouse()
{
    if (std::shared_ptr<GEMouse> mouse = emitter.lock())
        mouse->removeCaptureHandler(EnableSharedFromThis<GEMouseEventHandler>::sharedFromThis());
}

} // namespace GUI
