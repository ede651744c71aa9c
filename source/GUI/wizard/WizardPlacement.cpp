/*
 * Picks a window corner by scoring eight candidate positions around the picture and in the screen
 * corners. Each candidate is first pushed into the screen by `clampInto`, then `overlap` measures
 * what it would hide, with the region weighing before the picture.
 */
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
    // The outer max must come last. With start 0 and room 1920, a 400 wide window at 1700 moves to
    // 1520, while a 2000 wide one would get -80 and is put back to 0.
    return std::max(start, std::min(value, start + room - size));
}
} // namespace

long long WizardPlacement::overlap(const Rect& a, const Rect& b)
{
    const long long w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const long long h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    // Both sides are tested because two negative gaps would multiply to a positive area.
    return w > 0 && h > 0 ? w * h : 0;
}

WizardPlacement::Point WizardPlacement::besidePicture(const Rect& screen, const Rect& picture, const Rect& region,
                                                      int width, int height)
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
    // -1 marks that no candidate has been scored yet, so the first one is always taken.
    long long bestRegionCover = -1;
    long long bestPictureCover = -1;
    for (const Point& candidate : candidates) {
        const Point moved{clampInto(candidate.x, width, screen.x, screen.width),
                          clampInto(candidate.y, height, screen.y, screen.height)};
        const Rect window{moved.x, moved.y, width, height};
        const long long regionCover = overlap(region, window);
        const long long pictureCover = overlap(picture, window);
        // Strict comparisons let the earlier candidate win a tie. An empty region scores 0
        // everywhere, which leaves the choice to the picture cover.
        if (bestRegionCover < 0 || regionCover < bestRegionCover ||
            (regionCover == bestRegionCover && pictureCover < bestPictureCover)) {
            best = moved;
            bestRegionCover = regionCover;
            bestPictureCover = pictureCover;
        }
    }
    return best;
}

} // namespace GUI
