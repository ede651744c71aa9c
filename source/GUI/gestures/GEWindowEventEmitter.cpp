/*
 * Passes the scroll and resize events of a window to its stack of handlers. Adding or removing a
 * handler changes the stack first and then the handler's own link to its emitter, so both sides
 * have to be changed through these methods.
 */
#include "GUI/gestures/GEWindowEventEmitter.h"

#include "GUI/gestures/GEInputEventDispatchers.h"

namespace GUI
{

GEWindowEventEmitter::GEWindowEventEmitter(std::shared_ptr<GECoordinateConverter> coordinateConverter)
    : coordinateConverter(std::move(coordinateConverter))
{}

void GEWindowEventEmitter::addHandler(const std::shared_ptr<GEWindowEventHandler>& handler, bool onTop)
{
    if (!handler)
        return;
    handlerStack.addHandler(handler, onTop);
    handler->setEmitter(EnableSharedFromThis<GEWindowEventEmitter>::sharedFromThis());
}

bool GEWindowEventEmitter::removeHandler(const std::shared_ptr<GEWindowEventHandler>& handler)
{
    if (!handlerStack.removeHandler(handler))
        return false;
    // On a direct removal the handler still points here, so setEmitter calls back into
    // removeHandler; that nested call ends at the false return once the stack has dropped the
    // handler.
    handler->setEmitter(nullptr);
    return true;
}

int GEWindowEventEmitter::emitScroll(int windowId, int scrollX, int scrollY, int time)
{
    GEWindowScrollEventDispatcher dispatcher(windowId, scrollX, scrollY, time);
    return handlerStack.dispatch(dispatcher);
}

int GEWindowEventEmitter::emitResize(int windowId, int width, int height, int time)
{
    GEWindowResizeEventDispatcher dispatcher(windowId, width, height, time);
    return handlerStack.dispatch(dispatcher);
}

} // namespace GUI
