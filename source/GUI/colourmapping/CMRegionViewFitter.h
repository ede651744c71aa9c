#pragma once

#include <functional>

namespace GUI
{

struct ImageRect;

/// Brings an image region into view on a display: the zoom that makes a large
/// region fit into a share of the window and magnifies a tiny one, and the
/// scroll position that puts the region's centre at the window's centre.
/// Sizes are window pixels, rectangles image pixels at image scale 1, scroll
/// positions zoomed pixels (image y = (window y + scroll y) / zoom).
///
/// A plain value object; the display is reached only through the two
/// functions handed to `panZoomToRegion`, so the rules are tested without a
/// window.
class CMRegionViewFitter
{
public:
    /// What `panZoomToRegion` asks of the display: the current client size,
    /// and applying a zoom about the window centre followed by a scroll
    /// position.
    using ClientSizeFunction = std::function<void(int* width, int* height)>;
    using ApplyFunction = std::function<void(double zoom, double scrollX, double scrollY)>;

    /// `fitFraction` (0.85) is the share of the window a larger region is
    /// zoomed out to fill; a region smaller than `smallFraction` (0.1) of the
    /// window in both directions is zoomed in to that share.
    explicit CMRegionViewFitter(double fitFraction = 0.85, double smallFraction = 0.1)
        : fitFraction(fitFraction), smallFraction(smallFraction)
    {}

    /// The zoom for a `width` x `height` region in a `windowWidth` x
    /// `windowHeight` window: 1 unless the region overflows the fit share in
    /// either direction (zoomed out to fit both) or is below the small share
    /// in both (zoomed in until one reaches it). An empty region keeps 1.
    double zoomFor(double windowWidth, double windowHeight, double width, double height) const;

    /// The scroll position (x, y) that centres `rect` at `zoom` in the window.
    static void scrollFor(const ImageRect& rect, double zoom, double windowWidth, double windowHeight, double* scrollX,
                          double* scrollY);

    /// Zooms and centres `rect`, then reads the client size again: scroll bars
    /// that appear or vanish change it, and the view is computed once more
    /// for the new size. Once the window has grown in either direction the
    /// zoom is kept and only the scroll position follows, so the loop settles.
    /// Returns the number of times the view was applied.
    int panZoomToRegion(const ImageRect& rect, const ClientSizeFunction& clientSize, const ApplyFunction& apply) const;

    double getFitFraction() const { return fitFraction; }
    double getSmallFraction() const { return smallFraction; }

private:
    double fitFraction;
    double smallFraction;
};

} // namespace GUI
