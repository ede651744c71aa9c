/*
 * Ignores keys by default and moves a handler from one keyboard to another.
 */
#include "GUI/gestures/GEKeyboardEventHandler.h"

#include "GUI/gestures/GEKeyboard.h"

namespace GUI
{

int GEKeyboardEventHandler::onKey(int, int, int, int, int, bool, int)
{
    return 0;
}

int GEKeyboardEventHandler::onSpecialKey(int, int, int, int, int, bool, int)
{
    return 0;
}

void GEKeyboardEventHandler::setEmitter(const std::shared_ptr<GEKeyboard>& newEmitter, bool)
{
    if (std::shared_ptr<GEKeyboard> old = emitter.lock()) {
        // Cleared first, because the old keyboard's removeHandler calls setEmitter again; the
        // nested call then finds no emitter.
        emitter.reset();
        old->removeHandler(EnableSharedFromThis<GEKeyboardEventHandler>::sharedFromThis());
    }
    emitter = newEmitter;
}

} // namespace GUI
