/*
 * Gives window handlers default replies of 0 and keeps their weak link to the emitter.
 */
#include "GUI/gestures/GEWindowEventHandler.h"

#include "GUI/gestures/GEWindowEventEmitter.h"

namespace GUI
{

int GEWindowEventHandler::onResize(int, int, int, int)
{
    return 0;
}

int GEWindowEventHandler::onScroll(int, int, int, int)
{
    return 0;
}

void GEWindowEventHandler::setEmitter(const std::shared_ptr<GEWindowEventEmitter>& newEmitter)
{
    if (std::shared_ptr<GEWindowEventEmitter> old = emitter.lock()) {
        // Cleared before removeHandler, which calls setEmitter(nullptr) on this object: the nested
        // call then finds no old emitter and does not call back again.
        emitter.reset();
        old->removeHandler(EnableSharedFromThis<GEWindowEventHandler>::sharedFromThis());
    }
    emitter = newEmitter;
    coordinateConverter = newEmitter ? newEmitter->getCoordinateConverter() : nullptr;
}

} // namespace GUI
