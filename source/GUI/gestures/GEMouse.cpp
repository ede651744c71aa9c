/*
 * Wraps each mouse event in a dispatcher and runs it through the main or the capture stack,
 * telling the GUI engine before and after so that pointer requests are committed once the handlers
 * have run. Adding and removing handlers also updates their link back to this mouse.
 */
#include "GUI/gestures/GEMouse.h"

#include "GUI/gestures/GEInputEventDispatchers.h"
#include "GUI/gestures/GestureGUIEngine.h"

namespace GUI
{

GEMouse::GEMouse(std::shared_ptr<GECoordinateConverter> coordinateConverter)
    : coordinateConverter(std::move(coordinateConverter))
{}

void GEMouse::addHandler(const std::shared_ptr<GEMouseEventHandler>& handler, bool onTop)
{
    if (!handler)
        return;
    handlerStack.addHandler(handler, onTop);
    handler->setEmitter(EnableSharedFromThis<GEMouse>::sharedFromThis(), onTop);
}

bool GEMouse::removeHandler(const std::shared_ptr<GEMouseEventHandler>& handler)
{
    // The entry must go first: setEmitter calls back into removeHandler, which then finds nothing
    // and stops.
    if (!handlerStack.removeHandler(handler))
        return false;
    handler->setEmitter(nullptr, false);
    return true;
}

int GEMouse::bracket(GEEventHandlerStack<GEMouseEventHandler>& stack,
                     GEEventDispatcher<GEMouseEventHandler>& dispatcher)
{
    if (guiEngine)
        guiEngine->beginMouseDispatch();
    const int status = stack.dispatch(dispatcher);
    // Tested again because guiEngine may have been cleared while the handlers ran.
    if (guiEngine)
        guiEngine->commitMousePointer();
    return status;
}

int GEMouse::emitButton(int windowId, int action, int button, int heldButtons, int x, int y, int time)
{
    GEMouseButtonEventDispatcher dispatcher(windowId, action, button, heldButtons, x, y, time);
    // Window id -1 picks the capture stack, so a main-stack handler that didn't capture misses a
    // button event outside the window.
    return bracket(windowId == -1 ? captureStack : handlerStack, dispatcher);
}

int GEMouse::emitMove(int windowId, int x, int y, int heldButtons, int time)
{
    GEMouseMoveEventDispatcher dispatcher(windowId, x, y, heldButtons, time);
    return bracket(windowId == -1 ? captureStack : handlerStack, dispatcher);
}

int GEMouse::emitWheel(int windowId, int axis, float rotation, int x, int y, int heldButtons, int time)
{
    GEMouseWheelEventDispatcher dispatcher(windowId, axis, rotation, x, y, heldButtons, time);
    return bracket(windowId == -1 ? captureStack : handlerStack, dispatcher);
}

int GEMouse::emitBoundary(int windowId, bool entering, int x, int y, int heldButtons, int time)
{
    GEMouseBoundaryEventDispatcher dispatcher(windowId, entering, x, y, heldButtons, time);
    return bracket(handlerStack, dispatcher);
}

int GEMouse::emitCaptureLost(int time)
{
    GEMouseCaptureLostDispatcher dispatcher(time);
    const int status = bracket(captureStack, dispatcher);
    // Emptied only after the dispatch, which still needs the entries. The null call that follows
    // removes no handler; it lets the derived class drop its own capture state.
    captureStack.clear();
    removeCaptureHandler(nullptr);
    return status;
}

} // namespace GUI
