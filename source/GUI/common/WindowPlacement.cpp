/*
 * Both entry points only choose a wanted corner; `within` clamps it on each axis, first into the
 * content and then into the screen.
 */
#include "GUI/common/WindowPlacement.h"

#include <algorithm>

namespace GUI
{

namespace
{
/// `start` moved into [low, low + room - size]; to `low` when the size does
/// not fit.
int clampInto(int start, int size, int low, int room)
{
    const int high = low + room - size;
    // True when the window is larger than the room: size 500 in room 400 from low 100 gives high
    // 0, so the result is 100.
    if (high < low)
        return low;
    return std::min(std::max(start, low), high);
}
} // namespace

WindowPlacement::Point WindowPlacement::centredOver(const Rect& content, const Rect& screen, int width, int height)
{
    const Point centred{content.x + (content.width - width) / 2, content.y + (content.height - height) / 2};
    return within(content, screen, centred, width, height);
}

WindowPlacement::Point WindowPlacement::atCornerOf(const Rect& content, const Rect& screen, int width, int height)
{
    return within(content, screen, Point{content.x, content.y}, width, height);
}

WindowPlacement::Point WindowPlacement::within(const Rect& content, const Rect& screen, Point wanted, int width,
                                               int height)
{
    Point at{clampInto(wanted.x, width, content.x, content.width),
             clampInto(wanted.y, height, content.y, content.height)};
    at.x = clampInto(at.x, width, screen.x, screen.width);
    // Content at y 900, 100 high, puts a 300 high window at 900; a 1080 high screen then moves it
    // up to 780.
    at.y = clampInto(at.y, height, screen.y, screen.height);
    return at;
}

} // namespace GUI
