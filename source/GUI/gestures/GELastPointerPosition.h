#pragma once

namespace GUI
{

/// The last window position a mouse handler saw. Tools that follow the
/// pointer re-test what lies under it when the view scrolls beneath a pointer
/// that did not move; the scroll event carries no position, so the mouse
/// handler records every one it gets. Empty until the first `remember`.
class GELastPointerPosition
{
public:
    void remember(int windowId, int x, int y);

    /// False while no position was seen; otherwise fills the non-null
    /// arguments and returns true.
    bool get(int* windowId, int* x, int* y) const;

private:
    bool known = false;
    int lastWindowId = -1;
    int lastX = 0;
    int lastY = 0;
};

} // namespace GUI
