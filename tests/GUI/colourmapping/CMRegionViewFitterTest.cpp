#include "GUI/colourmapping/CMRegionViewFitter.h"

#include "GUI/project/ImageRect.h"

#include <gtest/gtest.h>

#include <vector>

namespace GUI
{
namespace
{

struct ZoomCase
{
    const char* name;
    double width;
    double height;
    double expectedZoom;
};

TEST(CMRegionViewFitter, ZoomsLargeRegionsOutAndTinyRegionsIn)
{
    // A 1000 x 800 window: 85 % is 850 x 680, a tenth is 100 x 80.
    const ZoomCase cases[] = {
        {"tiny region zoomed in until one side fills a tenth", 20.0, 10.0, 5.0}, // min(100/20, 80/10)
        {"wide region zoomed out to fit", 900.0, 100.0, 850.0 / 900.0},          // min(850/900, 680/100)
        {"tall region zoomed out to fit", 100.0, 1360.0, 0.5},                   // min(8.5, 680/1360)
        {"narrow but tall region kept", 20.0, 90.0, 1.0},                        // 90 >= 80
        {"region that fits kept", 400.0, 300.0, 1.0},
        {"region exactly at the fit share kept", 850.0, 680.0, 1.0},
        {"empty region kept", 0.0, 0.0, 1.0},
    };
    const CMRegionViewFitter fitter;
    for (const ZoomCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(row.expectedZoom, fitter.zoomFor(1000.0, 800.0, row.width, row.height));
    }
}

TEST(CMRegionViewFitter, ScrollPutsTheRegionCentreAtTheWindowCentre)
{
    // Region 20 x 10 at (100, 50), zoom 5: its centre (110, 55) is at zoomed
    // (550, 275); the window centre (500, 400) must land there.
    double scrollX = 0.0;
    double scrollY = 0.0;
    CMRegionViewFitter::scrollFor(ImageRect{100.0, 50.0, 20.0, 10.0}, 5.0, 1000.0, 800.0, &scrollX, &scrollY);
    EXPECT_DOUBLE_EQ(50.0, scrollX);
    EXPECT_DOUBLE_EQ(-125.0, scrollY);
    // Second route: the window centre maps back to the region centre.
    EXPECT_DOUBLE_EQ(110.0, (500.0 + scrollX) / 5.0);
    EXPECT_DOUBLE_EQ(55.0, (400.0 + scrollY) / 5.0);
}

/// A display whose client size changes after given applications, recording
/// what it was told.
struct FakeDisplay
{
    std::vector<std::pair<int, int>> sizes; // size after each application (the first is the start)
    std::size_t applied = 0;
    std::vector<double> zooms;
    std::vector<std::pair<double, double>> scrolls;

    CMRegionViewFitter::ClientSizeFunction sizeFunction()
    {
        return [this](int* w, int* h) {
            const auto& s = sizes[std::min(applied, sizes.size() - 1)];
            *w = s.first;
            *h = s.second;
        };
    }
    CMRegionViewFitter::ApplyFunction applyFunction()
    {
        return [this](double zoom, double sx, double sy) {
            zooms.push_back(zoom);
            scrolls.emplace_back(sx, sy);
            ++applied;
        };
    }
};

TEST(CMRegionViewFitter, PanZoomStopsWhenTheSizeStaysTheSame)
{
    FakeDisplay display;
    display.sizes = {{1000, 800}};
    const int rounds = CMRegionViewFitter().panZoomToRegion(ImageRect{100.0, 50.0, 20.0, 10.0}, display.sizeFunction(),
                                                            display.applyFunction());
    EXPECT_EQ(1, rounds);
    ASSERT_EQ(1u, display.zooms.size());
    EXPECT_DOUBLE_EQ(5.0, display.zooms[0]);
    EXPECT_DOUBLE_EQ(50.0, display.scrolls[0].first);
    EXPECT_DOUBLE_EQ(-125.0, display.scrolls[0].second);
}

TEST(CMRegionViewFitter, PanZoomRecomputesZoomWhenScrollBarsShrinkTheWindow)
{
    // Scroll bars appear after the first zoom: 1000 x 800 -> 985 x 785.
    FakeDisplay display;
    display.sizes = {{1000, 800}, {985, 785}};
    const int rounds = CMRegionViewFitter().panZoomToRegion(ImageRect{0.0, 0.0, 900.0, 100.0}, display.sizeFunction(),
                                                            display.applyFunction());
    EXPECT_EQ(2, rounds);
    ASSERT_EQ(2u, display.zooms.size());
    EXPECT_DOUBLE_EQ(850.0 / 900.0, display.zooms[0]);
    EXPECT_DOUBLE_EQ(0.85 * 985.0 / 900.0, display.zooms[1]);
    // Centred in the smaller window: (985 - 0.85 * 985) / 2 on the left.
    EXPECT_DOUBLE_EQ(-(985.0 - 0.85 * 985.0) / 2.0, display.scrolls[1].first);
}

TEST(CMRegionViewFitter, PanZoomKeepsZoomOnceTheWindowGrew)
{
    // Shrinks, then grows back (scroll bars vanish), then stays: after the
    // growth only the scroll position follows the size.
    FakeDisplay display;
    display.sizes = {{1000, 800}, {985, 785}, {1000, 800}, {1000, 800}};
    const int rounds = CMRegionViewFitter().panZoomToRegion(ImageRect{0.0, 0.0, 900.0, 100.0}, display.sizeFunction(),
                                                            display.applyFunction());
    EXPECT_EQ(3, rounds);
    ASSERT_EQ(3u, display.zooms.size());
    EXPECT_DOUBLE_EQ(display.zooms[1], display.zooms[2]);
    EXPECT_DOUBLE_EQ(-(1000.0 - display.zooms[2] * 900.0) / 2.0, display.scrolls[2].first);
}

TEST(CMRegionViewFitter, PanZoomEndsOnADisplayThatNeverSettles)
{
    // A size that shrinks forever must not hang the program.
    int width = 1000;
    int applied = 0;
    const int rounds = CMRegionViewFitter().panZoomToRegion(
        ImageRect{0.0, 0.0, 20.0, 10.0},
        [&](int* w, int* h) {
            *w = width - applied;
            *h = 800 - applied;
        },
        [&](double, double, double) { ++applied; });
    EXPECT_EQ(applied, rounds);
    EXPECT_LE(rounds, 8);
}

} // namespace
} // namespace GUI
