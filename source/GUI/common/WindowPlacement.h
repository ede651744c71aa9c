#pragma once

namespace GUI
{

/// Where a window that belongs to another (a dialog, a tool window, the
/// wizard) opens: over its parent's content, the client area below the
/// parent's menu bar, so that it never hides the parent's menus, and wholly
/// on the screen. Screen pixels; pure arithmetic.
class WindowPlacement
{
public:
    struct Rect
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    struct Point
    {
        int x = 0;
        int y = 0;
        bool operator==(const Point& other) const { return x == other.x && y == other.y; }
    };

    /// The top-left corner for a window of `width` x `height` centred over
    /// `content`, then kept within it and on `screen` (see `within`).
    static Point centredOver(const Rect& content, const Rect& screen, int width, int height);

    /// The top-left corner of `content`, kept on `screen`.
    static Point atCornerOf(const Rect& content, const Rect& screen, int width, int height);

    /// `wanted` moved as little as needed so that the window lies within
    /// `content` (a window larger than it keeps its top-left corner there),
    /// then within `screen` (likewise). The screen comes last: a window that
    /// fits below the content's top nowhere on the screen may cover the
    /// menus rather than lose its bottom edge, where dialogs keep their
    /// buttons.
    static Point within(const Rect& content, const Rect& screen, Point wanted, int width, int height);
};

} // namespace GUI
