#include "GUI/wizard/WizardPlacement.h"

#include <algorithm>

namespace GUI
{

namespace
{
/// `value` moved so that [value, value + size) lies in [start, start + room)
/// as far as it can; a window larger than the room keeps its start edge on
/// the screen.
int clampInto(int value, int size, int start, int room)
{
    return std::max(start, std::min(value, start + room - size));
}
} // namespace

long long WizardPlacement::overlap(const Rect& a, const Rect& b)
{
    const long long w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const long long h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

WizardPlacement::Point WizardPlacement::besidePicture(const Rect& screen, const Rect& picture, int width, int height)
{
    const int right = picture.x + picture.width;
    const int bottom = picture.y + picture.height;
    const int screenRight = screen.x + screen.width;
    const int screenBottom = screen.y + screen.height;
    const Point candidates[] = {
        {right, picture.y},
        {picture.x - width, picture.y},
        {picture.x, bottom},
        {picture.x, picture.y - height},
        {screen.x, screen.y},
        {screenRight - width, screen.y},
        {screen.x, screenBottom - height},
        {screenRight - width, screenBottom - height},
    };
    Point best;
    long long bestCover = -1;
    for (const Point& candidate : candidates) {
        const Point moved{clampInto(candidate.x, width, screen.x, screen.width),
                          clampInto(candidate.y, height, screen.y, screen.height)};
        const long long cover = overlap(picture, {moved.x, moved.y, width, height});
        if (bestCover < 0 || cover < bestCover) {
            best = moved;
            bestCover = cover;
        }
    }
    return best;
}

} // namespace GUI
