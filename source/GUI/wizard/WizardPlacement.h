#pragma once

namespace GUI
{

/// Where the wizard window goes while a page asks the user to draw on the
/// picture in the main window: beside the picture where the screen leaves
/// room for it, else where it covers the least of the picture. Screen
/// pixels; pure arithmetic.
class WizardPlacement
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

    /// The top-left corner for a window of `width` x `height` on `screen`
    /// (the usable area) next to `picture`. The candidates, in order of
    /// preference: right of the picture, left of it, below it, above it
    /// (each moved into the screen), then the screen's four corners; the
    /// first that covers the least of the picture wins.
    static Point besidePicture(const Rect& screen, const Rect& picture, int width, int height);

    /// The area of `a` that `b` covers.
    static long long overlap(const Rect& a, const Rect& b);
};

} // namespace GUI
