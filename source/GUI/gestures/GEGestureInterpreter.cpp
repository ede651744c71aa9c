/*
 * Supplies the default end-of-gesture answer, 0, for interpreters that don't override it.
 */
#include "GUI/gestures/GEGestureInterpreter.h"

namespace GUI
{

int GEGestureInterpreter::gestureEnded(const std::shared_ptr<GEGesture>&, int)
{
    return 0;
}

} // namespace GUI
