#pragma once

namespace GUI
{

/// The whole-pixel rectangle that the exposure page measures for a region
/// grabbed on the image: x and y truncated toward zero, width and height
/// rounded up, so a click's small square or a fractional drag is measured
/// over at least one pixel each way.
struct GrabRectangle
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    /// From a rectangle in source-image pixels as the select-rectangle
    /// gesture reports it (x, y, width, height as doubles).
    static GrabRectangle fromSelection(double x, double y, double width, double height);

    bool operator==(const GrabRectangle& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

} // namespace GUI
