#include "GUI/display/IDPViewState.h"

#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using GUI::IDPViewHost;
using GUI::IDPViewState;

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kWindowCentre = std::numeric_limits<double>::max();

/// A window whose client size is whatever the test says, recording the
/// scrollbar settings and offset reports it receives.
class ScriptedHost : public IDPViewHost
{
public:
    ScriptedHost(int width, int height) : width(width), height(height) {}

    void measureClientSize(int* w, int* h) override
    {
        ++measurements;
        *w = width;
        *h = height;
        if (flipEveryMeasurement) {
            // A scrollbar that appears and disappears on every look.
            width += toggle ? 15 : -15;
            toggle = !toggle;
        }
    }
    void setScrollbars(int unitX, int unitY, int countX, int countY, int posX, int posY) override
    {
        scrollbars.push_back({unitX, unitY, countX, countY, posX, posY});
    }
    void scrollOffsetChanged() override { ++offsetReports; }

    int width;
    int height;
    bool flipEveryMeasurement = false;
    bool toggle = true;
    int measurements = 0;
    int offsetReports = 0;
    std::vector<std::vector<int>> scrollbars;
};

/// A view with an image and a host of the given client size.
struct ViewFixture
{
    ViewFixture(int imageWidth, int imageHeight, int clientWidth, int clientHeight)
        : host(clientWidth, clientHeight), view(&host)
    {
        view.setImageSize(imageWidth, imageHeight);
        view.updateVirtualSize();
    }
    ScriptedHost host;
    IDPViewState view;
};

void imagePointAt(const IDPViewState& view, double windowX, double windowY, double* x, double* y)
{
    *x = windowX;
    *y = windowY;
    ASSERT_TRUE(view.screenToVirtual(x, y, false, 0));
}
} // namespace

TEST(IDPViewState, StartsAtTheResetView)
{
    IDPViewState view;
    EXPECT_EQ(view.getZoom(), 1.0);
    EXPECT_EQ(view.getImageScale(), 1.0);
    EXPECT_EQ(view.getScale(), 1.0);
    EXPECT_EQ(view.getScrollX(), 0.0);
    EXPECT_EQ(view.getRotationAngle(), 0.0);
    EXPECT_EQ(view.getScrollUnitX(), 1);
    EXPECT_FALSE(view.hasCropRect());
    EXPECT_EQ(view.getCropWidth(), -1.0);
    EXPECT_FALSE(view.hasImage());
}

TEST(IDPViewState, SetZoomKeepsTheImagePointUnderTheGivenWindowPoint)
{
    struct Row
    {
        const char* name;
        double angle;
        int x, y;
        double zoom;
        // The window point that must keep its image point (the centre for -1).
        double keptX, keptY;
    };
    const Row rows[] = {
        {"centre, zoom in", 0.0, -1, -1, 2.0, 200.0, 150.0},
        {"corner, zoom in", 0.0, 10, 250, 3.0, 10.0, 250.0},
        {"point, zoom out", 0.0, 300, 40, 0.5, 300.0, 40.0},
        {"turned 90 degrees", kPi / 2, 120, 80, 2.5, 120.0, 80.0},
        {"turned 30 degrees", kPi / 6, -1, -1, 1.75, 200.0, 150.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ViewFixture f(640, 480, 400, 300);
        f.view.setRotation(row.angle, kWindowCentre, kWindowCentre);
        f.view.centreView();
        double beforeX = 0, beforeY = 0;
        imagePointAt(f.view, row.keptX, row.keptY, &beforeX, &beforeY);

        ASSERT_TRUE(f.view.setZoom(row.x, row.y, row.zoom));

        double afterX = 0, afterY = 0;
        imagePointAt(f.view, row.keptX, row.keptY, &afterX, &afterY);
        EXPECT_NEAR(afterX, beforeX, 1e-9);
        EXPECT_NEAR(afterY, beforeY, 1e-9);
        EXPECT_EQ(f.view.getScale(), row.zoom);
        EXPECT_FALSE(f.view.setZoom(row.x, row.y, row.zoom)) << "the same zoom again changes nothing";
    }
}

TEST(IDPViewState, SetRotationKeepsTheImagePointUnderTheCentre)
{
    struct Row
    {
        const char* name;
        double angle;
        double centreX, centreY;
        double keptX, keptY;
    };
    const Row rows[] = {
        {"window centre", kPi / 2, kWindowCentre, kWindowCentre, 200.0, 150.0},
        {"given point", kPi / 4, 100.0, 220.0, 100.0, 220.0},
        {"back and beyond", -2.0, 330.0, 20.0, 330.0, 20.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ViewFixture f(640, 480, 400, 300);
        f.view.setZoom(-1, -1, 1.5);
        f.view.centreView();
        double beforeX = 0, beforeY = 0;
        imagePointAt(f.view, row.keptX, row.keptY, &beforeX, &beforeY);

        ASSERT_TRUE(f.view.setRotation(row.angle, row.centreX, row.centreY));

        double afterX = 0, afterY = 0;
        imagePointAt(f.view, row.keptX, row.keptY, &afterX, &afterY);
        EXPECT_NEAR(afterX, beforeX, 1e-9);
        EXPECT_NEAR(afterY, beforeY, 1e-9);
        EXPECT_EQ(f.view.getRotationAngle(), row.angle);
    }
}

TEST(IDPViewState, SetRotationWithTheCurrentAngleDoesNothing)
{
    ViewFixture f(640, 480, 400, 300);
    f.view.setScrollPosition(12.0, 34.0);
    const int reports = f.host.offsetReports;
    const auto bars = f.host.scrollbars.size();
    EXPECT_FALSE(f.view.setRotation(0.0, 5.0, 5.0));
    EXPECT_EQ(f.view.getScrollX(), 12.0);
    EXPECT_EQ(f.view.getScrollY(), 34.0);
    EXPECT_EQ(f.host.offsetReports, reports);
    EXPECT_EQ(f.host.scrollbars.size(), bars);
}

TEST(IDPViewState, SetImageScaleKeepsTheCentrePoint)
{
    ViewFixture f(640, 480, 400, 300);
    f.view.setZoom(-1, -1, 2.0);
    f.view.setScrollPosition(150.0, 90.0);
    double beforeX = 0, beforeY = 0;
    imagePointAt(f.view, 200.0, 150.0, &beforeX, &beforeY);
    ASSERT_TRUE(f.view.setImageScale(0.5));
    EXPECT_EQ(f.view.getScale(), 1.0);
    double afterX = 0, afterY = 0;
    imagePointAt(f.view, 200.0, 150.0, &afterX, &afterY);
    EXPECT_NEAR(afterX, beforeX, 1e-9);
    EXPECT_NEAR(afterY, beforeY, 1e-9);
}

TEST(IDPViewState, ScaleFactorsAreFiniteAndClamped)
{
    struct Row
    {
        const char* name;
        double value;
        bool accepted;
        double stored;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {"ordinary", 2.5, true, 2.5},
        {"upper bound", 64.0, true, 64.0},
        {"far too large", 1e9, true, 64.0},
        {"far too small", 1e-9, true, 0.01},
        {"zero", 0.0, false, 1.0},
        {"negative", -3.0, false, 1.0},
        {"not a number", std::nan(""), false, 1.0},
        {"infinite", inf, false, 1.0},
        {"minus infinity", -inf, false, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ViewFixture zoomed(100, 100, 50, 50);
        EXPECT_EQ(zoomed.view.setZoom(-1, -1, row.value), row.accepted);
        EXPECT_EQ(zoomed.view.getZoom(), row.stored);
        EXPECT_TRUE(std::isfinite(zoomed.view.getVirtualWidth()));
        ViewFixture scaled(100, 100, 50, 50);
        EXPECT_EQ(scaled.view.setImageScale(row.value), row.accepted);
        EXPECT_EQ(scaled.view.getImageScale(), row.stored);
    }
}

TEST(IDPViewState, ConvertsWithScaleAndScrollInBothSystems)
{
    ViewFixture f(100, 100, 50, 50);
    f.view.setZoom(-1, -1, 2.0);
    ASSERT_TRUE(f.view.setScrollPosition(10.0, 20.0));
    for (int system : {0, 1, -1}) {
        SCOPED_TRACE(system);
        double x = 30.0, y = 40.0;
        ASSERT_TRUE(f.view.screenToVirtual(&x, &y, false, system));
        EXPECT_DOUBLE_EQ(x, 20.0);
        EXPECT_DOUBLE_EQ(y, 30.0);
        ASSERT_TRUE(f.view.virtualToScreen(&x, &y, system));
        EXPECT_DOUBLE_EQ(x, 30.0);
        EXPECT_DOUBLE_EQ(y, 40.0);
    }
}

TEST(IDPViewState, RotatedBoundsOfASmallImageTurnedNinetyDegrees)
{
    ViewFixture f(4, 2, 50, 50);
    f.view.setRotation(kPi / 2, 0.0, 0.0);
    EXPECT_NEAR(f.view.getRotatedWidth(), 2.0, 1e-12);
    EXPECT_NEAR(f.view.getRotatedHeight(), 4.0, 1e-12);
    EXPECT_NEAR(f.view.getRotationCentreX(), 0.0, 1e-12);
    EXPECT_NEAR(f.view.getRotationCentreY(), 1.0, 1e-12);
    // Source point (3, 0) lies at rotated point (1, 3): through the window.
    double x = 3.0, y = 0.0;
    ASSERT_TRUE(f.view.virtualToScreen(&x, &y, 0));
    ASSERT_TRUE(f.view.screenToVirtual(&x, &y, false, 1));
    EXPECT_NEAR(x, 1.0, 1e-9);
    EXPECT_NEAR(y, 3.0, 1e-9);
}

TEST(IDPViewState, ClampHoldsResultsInsideTheImage)
{
    ViewFixture f(100, 80, 50, 50);
    ASSERT_TRUE(f.view.setScrollPosition(-20.0, -10.0));
    double x = 5.0, y = 5.0; // left of and below the image
    f.view.screenToVirtual(&x, &y, true, 1);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    x = 500.0, y = 500.0; // beyond the right and top edges
    f.view.screenToVirtual(&x, &y, true, 0);
    EXPECT_EQ(x, 99.0);
    EXPECT_EQ(y, 79.0);

    IDPViewState empty;
    x = 10.0, y = 10.0;
    ASSERT_TRUE(empty.screenToVirtual(&x, &y, true, 1));
    EXPECT_EQ(x, -1.0);
    EXPECT_EQ(y, -1.0);
}

TEST(IDPViewState, NullPointerConvertsTheOtherCoordinateAsIfZero)
{
    ViewFixture f(100, 100, 50, 50);
    f.view.setZoom(-1, -1, 2.0);
    f.view.setScrollPosition(10.0, 20.0);
    double x = 30.0;
    ASSERT_TRUE(f.view.screenToVirtual(&x, nullptr, false, 1));
    EXPECT_DOUBLE_EQ(x, 20.0);
    double y = 40.0;
    ASSERT_TRUE(f.view.virtualToScreen(nullptr, &y, 1));
    EXPECT_DOUBLE_EQ(y, 60.0);
    EXPECT_TRUE(f.view.screenToVirtual(nullptr, nullptr, true, 0));
}

TEST(IDPViewState, RefusesAnUnknownCoordinateSystem)
{
    IDPViewState view;
    double x = 1.0, y = 2.0;
    try {
        view.screenToVirtual(&x, &y, false, 2);
        FAIL() << "system 2 was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
        EXPECT_EQ(e.getDetails(), "An unrecognised coordinate system was passed to GUI::IDPViewState::screenToVirtual");
    }
    EXPECT_THROW(view.virtualToScreen(&x, &y, 2), Exception);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 2.0);
}

// The offset may take the picture a window's width past either side, but
// the scrollbars span the picture: with the view inside it they count its
// pixels.
TEST(IDPViewState, VirtualSizeHasOneWindowOfMarginOnEverySide)
{
    ViewFixture f(1000, 500, 400, 300);
    EXPECT_EQ(f.view.getVirtualWidth(), 1800.0);
    EXPECT_EQ(f.view.getVirtualHeight(), 1100.0);
    EXPECT_EQ(f.view.getScrollUnitX(), 1);
    EXPECT_EQ(f.view.getScrollUnitY(), 1);
    ASSERT_FALSE(f.host.scrollbars.empty());
    EXPECT_EQ(f.host.scrollbars.back(), (std::vector<int>{1, 1, 1000, 500, 0, 200}));
}

// What the scrollbars span, so what their thumbs show: the picture, and the
// view where it reaches past the picture. A picture wholly in view gives
// counts of one client size, which the toolkit shows as thumbs filling their
// troughs.
TEST(IDPViewState, ScrollbarsSpanThePictureAndTheViewBeyondIt)
{
    struct Row
    {
        const char* name;
        double zoom;
        bool centre;
        double x, y;           // used when not centred
        std::vector<int> want; // counts x, y; positions x, y
    };
    const Row rows[] = {
        // 1000 x 500 at 0.4 is 400 x 200: it fits, centred 50 up.
        {"fitted whole", 0.4, true, 0, 0, {400, 300, 0, 0}},
        {"smaller, centred", 0.2, true, 0, 0, {400, 300, 0, 0}},
        // Centred, the view is 300 into 1000 and 100 into 500 (from the top).
        {"larger, centred", 1.0, true, 0, 0, {1000, 500, 300, 100}},
        // The view reaches 150 past the picture's left end and 100 above it.
        {"larger, panned past the corner", 1.0, false, -150.0, 300.0, {1150, 600, 0, 0}},
        // Past the right end and below the bottom: the thumbs at the far ends.
        {"larger, panned past the far corner", 1.0, false, 900.0, -100.0, {1300, 600, 900, 300}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ViewFixture f(1000, 500, 400, 300);
        f.view.setZoom(-1, -1, row.zoom);
        if (row.centre)
            f.view.centreView();
        else
            f.view.setScrollPosition(row.x, row.y);
        const GUI::IDPScrollbars bars = f.view.getScrollbars();
        EXPECT_EQ((std::vector<int>{bars.countX, bars.countY, bars.posX, bars.posY}), row.want);
        ASSERT_FALSE(f.host.scrollbars.empty());
        EXPECT_EQ(f.host.scrollbars.back(), (std::vector<int>{1, 1, bars.countX, bars.countY, bars.posX, bars.posY}))
            << "the toolkit was given other settings";
    }
}

// A thumb dragged from the margin back into the picture: the positions the
// toolkit reports keep standing for the offsets of the span it was given,
// though a new span would be shorter, so the view follows the pointer
// without a jump.
TEST(IDPViewState, ADraggedThumbKeepsTheSpanTheToolkitWasGiven)
{
    ViewFixture f(1000, 500, 400, 300);
    f.view.setScrollPosition(-150.0, 0.0);
    ASSERT_EQ(f.view.getScrollbars().countX, 1150);
    for (const int position : {50, 100, 150, 300}) {
        SCOPED_TRACE(position);
        ASSERT_TRUE(f.view.scrollAxisToPosition(0, position));
        EXPECT_EQ(f.view.getScrollX(), -150.0 + position);
        EXPECT_EQ(f.view.offsetForScrollPosition(0, position), -150.0 + position);
    }
    // The next setting made from the view spans the picture alone.
    f.view.setScrollPosition(200.0, 0.0);
    EXPECT_EQ(f.view.getScrollbars().countX, 1000);
    EXPECT_EQ(f.view.offsetForScrollPosition(0, 200), 200.0);
}

TEST(IDPViewState, ScrollUnitGrowsPastTheThirtyTwoBitRange)
{
    EXPECT_EQ(IDPViewState::calcScrollUnit(1800.0), 1);
    EXPECT_EQ(IDPViewState::calcScrollUnit(2147483646.0), 1);
    EXPECT_EQ(IDPViewState::calcScrollUnit(3e9), 2);
    EXPECT_EQ(IDPViewState::calcScrollUnit(3.0 * 2147483647.0), 4);
}

// On a screen the toolkit scales by 2 the view works in the window's device
// pixels, the toolkit counts its scrollbars in its own: a scroll unit is a
// whole number of those, and a position stands for the same offset either
// way round.
TEST(IDPViewState, ScrollUnitsAreWholeToolkitPixelsAtAPixelRatio)
{
    // 1000 x 500 at scale 1 in a 400 x 300 client of device pixels.
    ScriptedHost host(400, 300);
    IDPViewState view(&host);
    view.setPixelRatio(2);
    view.setImageSize(1000, 500);
    view.updateVirtualSize();
    EXPECT_EQ(view.getVirtualWidth(), 1800.0);
    EXPECT_EQ(view.getScrollUnitX(), 2);
    EXPECT_EQ(view.getScrollUnitY(), 2);
    const GUI::IDPScrollbars bars = view.getScrollbars();
    EXPECT_EQ(bars.countX, 500);
    EXPECT_EQ(bars.countY, 250);
    // A position's offset, and back.
    ASSERT_TRUE(view.scrollAxisToPosition(0, 150));
    EXPECT_EQ(view.getScrollX(), 150.0 * 2);
    EXPECT_EQ(view.getScrollbars().posX, 150);
    // The end of the toolkit's range (units less a page of the client) is
    // the picture's right end at the window's.
    int newX = 0, newY = 0;
    ASSERT_TRUE(view.scrollToUnits(99999, -1, 150, bars.posY, &newX, &newY));
    EXPECT_EQ(newX, 500 - 200);
    EXPECT_EQ(view.getScrollX(), 1000.0 - 400.0);
    // A ratio below 1 counts as 1.
    view.setPixelRatio(0);
    EXPECT_EQ(view.getPixelRatio(), 1);
}

TEST(IDPViewState, OffsetStaysWithinTheScrollbarsRange)
{
    // 1000 x 500 in 400 x 300: the offset ranges over 1400 x 800 pixels,
    // from the image just off the right (left) edge to just off the left
    // (right); the scrollbars span the picture and the view.
    struct Row
    {
        const char* name;
        double x, y;
        double wantX, wantY;
    };
    const Row rows[] = {
        {"inside", 100.0, 200.0, 100.0, 200.0},
        {"far left and below", -1000.0, -900.0, -400.0, -300.0},
        {"far right and above", 5000.0, 5000.0, 1000.0, 500.0},
        {"lower ends", -400.0, -300.0, -400.0, -300.0},
        {"upper ends", 1000.0, 500.0, 1000.0, 500.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ViewFixture f(1000, 500, 400, 300);
        f.view.setScrollPosition(row.x, row.y);
        EXPECT_EQ(f.view.getScrollX(), row.wantX);
        EXPECT_EQ(f.view.getScrollY(), row.wantY);
        const GUI::IDPScrollbars bars = f.view.getScrollbars();
        EXPECT_GE(bars.posX, 0);
        EXPECT_LE(bars.posX, bars.countX - 400);
        EXPECT_GE(bars.posY, 0);
        EXPECT_LE(bars.posY, bars.countY - 300);
        // The position maps back to the same offset.
        EXPECT_EQ(f.view.offsetForScrollPosition(0, bars.posX), row.wantX);
        EXPECT_EQ(f.view.offsetForScrollPosition(1, bars.posY), row.wantY);
    }
}

TEST(IDPViewState, SetScrollPositionReportsEveryMove)
{
    ViewFixture f(1000, 500, 400, 300);
    const int before = f.host.offsetReports;
    EXPECT_TRUE(f.view.setScrollPosition(50.0, 60.0));
    EXPECT_EQ(f.host.offsetReports, before + 1);
    EXPECT_FALSE(f.view.setScrollPosition(50.0, 60.0));
    EXPECT_FALSE(f.view.setScrollPosition(std::nan(""), 0.0));
    EXPECT_EQ(f.host.offsetReports, before + 1);
    // Pushed against the end it moves to, and only once.
    EXPECT_TRUE(f.view.setScrollPosition(-1000.0, 0.0));
    EXPECT_EQ(f.view.getScrollX(), -400.0);
    EXPECT_EQ(f.host.offsetReports, before + 2);
}

TEST(IDPViewState, ScrollToUnitsUsesTheScrollbarRelation)
{
    ViewFixture f(1000, 500, 400, 300);
    f.view.setScrollPosition(100.0, 100.0);
    const GUI::IDPScrollbars bars = f.view.getScrollbars();
    int newX = -7, newY = -7;
    ASSERT_TRUE(f.view.scrollToUnits(0, 0, bars.posX, bars.posY, &newX, &newY));
    EXPECT_EQ(newX, 0);
    EXPECT_EQ(newY, 0);
    // Units 0 are the scrollbars' start: the picture's left end and its top.
    EXPECT_EQ(f.view.getScrollX(), 0.0);
    EXPECT_EQ(f.view.getScrollY(), 200.0);
    EXPECT_EQ(f.view.getScrollbars().posX, 0);
    EXPECT_EQ(f.view.getScrollbars().posY, 0);

    // Beyond the end the request is bounded as the toolkit bounds it.
    ASSERT_TRUE(f.view.scrollToUnits(99999, -1, 0, 0, &newX, &newY));
    EXPECT_EQ(newX, 600);
    EXPECT_EQ(newY, 0);
    EXPECT_EQ(f.view.getScrollX(), 600.0);
    EXPECT_FALSE(f.view.scrollToUnits(-1, 0, 600, 0, &newX, &newY));
}

TEST(IDPViewState, LineStepIsATwentiethOfTheScrollableLength)
{
    // 1000 x 500 in 400 x 300: the scrollbars' ranges are 600 and 200.
    ViewFixture f(1000, 500, 400, 300);
    EXPECT_EQ(f.view.lineIncrement(1, 1, 0), 10);
    EXPECT_EQ(f.view.lineIncrement(0, 1, 0), 30);
    EXPECT_EQ(f.view.lineIncrement(1, -1, 100), -10);
    // Cut at the ends of the scrollbar.
    EXPECT_EQ(f.view.lineIncrement(1, -1, 4), -4);
    EXPECT_EQ(f.view.lineIncrement(1, 1, 195), 5);
}

TEST(IDPViewState, WithoutAnImageHidesTheScrollbarsAndKeepsTheOffset)
{
    ScriptedHost host(400, 300);
    IDPViewState view(&host);
    view.setScrollPosition(25.0, 35.0);
    view.updateVirtualSize();
    ASSERT_FALSE(host.scrollbars.empty());
    EXPECT_EQ(host.scrollbars.back(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(view.getScrollX(), 25.0);
    EXPECT_EQ(view.getScrollY(), 35.0);
}

TEST(IDPViewState, ScrollbarPassesStopWhenTheClientSizeNeverSettles)
{
    ScriptedHost host(400, 300);
    host.flipEveryMeasurement = true;
    IDPViewState view(&host);
    view.setImageSize(1000, 500);
    view.updateVirtualSize();
    EXPECT_EQ(static_cast<int>(host.scrollbars.size()), IDPViewState::kMaxScrollbarPasses);
}

TEST(IDPViewState, CentreViewUsesTheRotatedBounds)
{
    // 400 x 200 turned by 90 degrees is 200 x 400 in rotated pixels.
    ViewFixture f(400, 200, 300, 300);
    f.view.setRotation(kPi / 2, kWindowCentre, kWindowCentre);
    f.view.centreView();
    double x = 150.0, y = 150.0;
    ASSERT_TRUE(f.view.screenToVirtual(&x, &y, false, 1));
    EXPECT_NEAR(x, 100.0, 1e-9);
    EXPECT_NEAR(y, 200.0, 1e-9);
    // In source pixels: the corners' extremes after the turn are x -199..0
    // and y 0..399, so the rotated grid starts at source point (0, 199), and
    // rotated (100, 200) is source (0 + 200, 199 - 100).
    x = 150.0, y = 150.0;
    ASSERT_TRUE(f.view.screenToVirtual(&x, &y, false, 0));
    EXPECT_NEAR(x, 200.0, 1e-9);
    EXPECT_NEAR(y, 99.0, 1e-9);
}

TEST(IDPViewState, CentreViewPrefersTheCropRectangle)
{
    ViewFixture f(400, 200, 300, 300);
    f.view.setCropRect(20.0, 30.0, 100.0, 40.0);
    f.view.centreView();
    double x = 150.0, y = 150.0;
    ASSERT_TRUE(f.view.screenToVirtual(&x, &y, false, 1));
    EXPECT_DOUBLE_EQ(x, 70.0);
    EXPECT_DOUBLE_EQ(y, 50.0);
}

TEST(IDPViewState, CropRectangleInWindowPixels)
{
    ViewFixture f(400, 400, 100, 100);
    f.view.setZoom(0, 0, 2.0);
    f.view.setScrollPosition(5.0, 6.0);
    f.view.setCropRect(10.2, 20.7, 30.1, 40.0);
    const GUI::IDPWindowRect r = f.view.getWindowCropRect();
    EXPECT_EQ(r.x, 15.0);      // floor(20.4 - 5)
    EXPECT_EQ(r.y, 35.0);      // floor(41.4 - 6)
    EXPECT_EQ(r.width, 61.0);  // ceil(60.2)
    EXPECT_EQ(r.height, 80.0); // ceil(80)

    EXPECT_FALSE(f.view.setCropRect(10.2, 20.7, 30.1, 40.0));
    EXPECT_TRUE(f.view.clearCropRect());
    EXPECT_FALSE(f.view.clearCropRect());
    const GUI::IDPWindowRect none = f.view.getWindowCropRect();
    EXPECT_EQ(none.x, 0.0);
    EXPECT_EQ(none.width, -1.0);
    EXPECT_EQ(f.view.getCropX(), 10.2) << "clearing keeps x and y";
}

TEST(IDPViewState, ViewOriginIsTheSourcePointAtTheWindowCorner)
{
    ViewFixture f(640, 480, 400, 300);
    f.view.setRotation(0.7, kWindowCentre, kWindowCentre);
    f.view.setZoom(-1, -1, 1.3);
    double ox = 0, oy = 0;
    f.view.getViewOrigin(&ox, &oy);
    double x = 0.0, y = 0.0;
    f.view.screenToVirtual(&x, &y, false, 0);
    EXPECT_NEAR(ox, x, 1e-9);
    EXPECT_NEAR(oy, y, 1e-9);
}

// At a whole display scale with the picture upright or turned by right
// angles, the view is drawn from whole window pixels, so that each picture
// pixel covers whole window pixels; otherwise it is drawn as it is. The
// stored offset is left alone.
TEST(IDPViewState, DrawnViewIsWholePixelsAtWholeScales)
{
    struct Row
    {
        const char* name;
        double angle;
        double zoom;
        double scrollX, scrollY;
        bool whole;
        double drawnScrollX, drawnScrollY;
        double originX, originY;
    };
    const Row rows[] = {
        {"100 %", 0.0, 1.0, -339.3, -262.7, true, -339.0, -263.0, -339.0, -263.0},
        {"200 %", 0.0, 2.0, 15.6, 7.2, true, 16.0, 7.0, 8.0, 3.5},
        {"400 %", 0.0, 4.0, 3.2, 3.9, true, 3.0, 4.0, 0.75, 1.0},
        {"a rounding error off 100 %", 0.0, 1.0 + 1e-12, 10.4, 20.6, true, 10.0, 21.0, 10.0, 21.0},
        // 640 x 480 turned by 90 degrees: rotated bounds 480 x 640 whose
        // corner is source point (0, 479); window (0, 0) shows source
        // (0 + 21, 479 - 10).
        {"turned 90 degrees", kPi / 2, 1.0, 10.4, 20.6, true, 10.0, 21.0, 21.0, 469.0},
        {"150 %", 0.0, 1.5, 15.6, 7.2, false, 15.6, 7.2, 10.4, 4.8},
        {"50 %", 0.0, 0.5, 15.6, 7.2, false, 15.6, 7.2, 31.2, 14.4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ViewFixture f(640, 480, 400, 300);
        f.view.setRotation(row.angle, kWindowCentre, kWindowCentre);
        f.view.setZoom(-1, -1, row.zoom);
        f.view.setScrollPosition(row.scrollX, row.scrollY);
        ASSERT_EQ(f.view.getScrollX(), row.scrollX);
        ASSERT_EQ(f.view.getScrollY(), row.scrollY);

        const GUI::IDPDrawnView drawn = f.view.getDrawnView();
        EXPECT_EQ(drawn.wholePixels, row.whole);
        EXPECT_EQ(drawn.scale, row.whole ? std::round(row.zoom) : row.zoom);
        EXPECT_EQ(drawn.scrollX, row.drawnScrollX);
        EXPECT_EQ(drawn.scrollY, row.drawnScrollY);
        EXPECT_NEAR(drawn.originX, row.originX, 1e-9);
        EXPECT_NEAR(drawn.originY, row.originY, 1e-9);
        if (row.whole) {
            // Exact, so that no pixel drifts across a large picture.
            EXPECT_EQ(drawn.originX, row.originX);
            EXPECT_EQ(drawn.originY, row.originY);
        }
        EXPECT_EQ(f.view.getScrollX(), row.scrollX) << "the stored offset stays";
    }
}

// Not at a whole scale when the picture is turned by another angle.
TEST(IDPViewState, DrawnViewOfATurnedPictureIsAsItIs)
{
    ViewFixture f(640, 480, 400, 300);
    f.view.setRotation(kPi / 6, kWindowCentre, kWindowCentre);
    f.view.setScrollPosition(10.4, 20.6);
    const GUI::IDPDrawnView drawn = f.view.getDrawnView();
    EXPECT_FALSE(drawn.wholePixels);
    EXPECT_EQ(drawn.scrollX, 10.4);
    double ox = 0, oy = 0;
    f.view.getViewOrigin(&ox, &oy);
    EXPECT_EQ(drawn.originX, ox);
    EXPECT_EQ(drawn.originY, oy);
}

// The crop rectangle goes around the picture as it is drawn.
TEST(IDPViewState, CropRectangleOfTheDrawnView)
{
    ViewFixture f(640, 480, 400, 300);
    f.view.setScrollPosition(0.7, 0.2);
    f.view.setCropRect(10.0, 20.0, 30.0, 40.0);
    const GUI::IDPWindowRect r = f.view.getWindowCropRect(f.view.getDrawnView());
    EXPECT_EQ(r.x, 9.0);  // 10 - 1
    EXPECT_EQ(r.y, 20.0); // 20 - 0
    EXPECT_EQ(r.width, 30.0);
    EXPECT_EQ(r.height, 40.0);
}
