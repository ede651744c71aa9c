/*
 * Finds the zoom and scroll position that centre an image region, and repeats this against a
 * display whose client size may change as a result. `panZoomToRegion` reads the size, takes the
 * zoom from `zoomFor` and the scroll from `scrollFor`, applies both and reads the size again. It
 * stops when two readings agree or the round limit is reached.
 */
#include "GUI/colourmapping/CMRegionViewFitter.h"

#include "GUI/project/ImageRect.h"

#include <algorithm>

namespace GUI
{

double CMRegionViewFitter::zoomFor(double windowWidth, double windowHeight, double width, double height) const
{
    // The negated tests send NaN through this exit along with zero and negative sizes, before the
    // divisions below.
    if (!(width > 0.0) || !(height > 0.0))
        return 1.0;
    const double fitWidth = fitFraction * windowWidth;
    const double fitHeight = fitFraction * windowHeight;
    if (fitWidth < width || fitHeight < height)
        return std::min(fitWidth / width, fitHeight / height);
    // With the default fractions a 1000 x 800 window gives limits of 100 x 80, so a 20 x 40 region
    // gets min(5, 2) = 2.
    const double smallWidth = smallFraction * windowWidth;
    const double smallHeight = smallFraction * windowHeight;
    if (smallWidth > width && smallHeight > height)
        return std::min(smallWidth / width, smallHeight / height);
    return 1.0;
}

void CMRegionViewFitter::scrollFor(const ImageRect& rect, double zoom, double windowWidth, double windowHeight,
                                   double* scrollX, double* scrollY)
{
    *scrollX = zoom * rect.x - (windowWidth - zoom * rect.width) / 2.0;
    *scrollY = zoom * rect.y - (windowHeight - zoom * rect.height) / 2.0;
}

int CMRegionViewFitter::panZoomToRegion(const ImageRect& rect, const ClientSizeFunction& clientSize,
                                        const ApplyFunction& apply) const
{
    // Scroll bars come and go at most once each way, so a few rounds settle;
    // the bound only keeps a display that never reports a stable size from
    // freezing the program.
    constexpr int kMaxRounds = 8;
    int width = 0;
    int height = 0;
    clientSize(&width, &height);
    bool grown = false;
    double zoom = 1.0;
    int rounds = 0;
    while (rounds < kMaxRounds) {
        // Refitting after a growth could alternate for ever: a larger window allows a larger zoom,
        // which may bring the scroll bars back and shrink the window again.
        if (!grown)
            zoom = zoomFor(width, height, rect.width, rect.height);
        double scrollX = 0.0;
        double scrollY = 0.0;
        scrollFor(rect, zoom, width, height, &scrollX, &scrollY);
        apply(zoom, scrollX, scrollY);
        ++rounds;
        int newWidth = 0;
        int newHeight = 0;
        clientSize(&newWidth, &newHeight);
        if (newWidth == width && newHeight == height)
            break;
        if (newWidth > width || newHeight > height)
            grown = true;
        width = newWidth;
        height = newHeight;
    }
    return rounds;
}

} // namespace GUI
