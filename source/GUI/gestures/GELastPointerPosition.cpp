/*
 * Records the latest pointer position and hands it out on request; each remember overwrites the
 * one before.
 */
#include "GUI/gestures/GELastPointerPosition.h"

namespace GUI
{

void GELastPointerPosition::remember(int windowId, int x, int y)
{
    known = true;
    lastWindowId = windowId;
    lastX = x;
    lastY = y;
}

bool GELastPointerPosition::get(int* windowId, int* x, int* y) const
{
    // The caller's variables stay untouched here.
    if (!known)
        return false;
    if (windowId)
        *windowId = lastWindowId;
    if (x)
        *x = lastX;
    if (y)
        *y = lastY;
    return true;
}

} // namespace GUI
