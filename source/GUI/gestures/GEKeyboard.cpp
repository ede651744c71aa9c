/*
 * Keeps the keyboard's handler stack and each handler's link back to the keyboard in step.
 */
#include "GUI/gestures/GEKeyboard.h"

namespace GUI
{

void GEKeyboard::addHandler(const std::shared_ptr<GEKeyboardEventHandler>& handler, bool onTop)
{
    if (!handler)
        return;
    handlerStack.addHandler(handler, onTop);
    handler->setEmitter(EnableSharedFromThis<GEKeyboard>::sharedFromThis(), onTop);
}

bool GEKeyboard::removeHandler(const std::shared_ptr<GEKeyboardEventHandler>& handler)
{
    if (!handlerStack.removeHandler(handler))
        return false;
    // setEmitter calls removeHandler again, which returns false once the entry is gone.
    handler->setEmitter(nullptr, false);
    return true;
}

} // namespace GUI
