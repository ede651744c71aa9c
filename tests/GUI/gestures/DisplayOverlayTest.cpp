/*
 * Checks the overlay stack's bookkeeping and arithmetic without drawing to a screen. Recording
 * layers write their name and opacity into a shared log, so draw order and dimming can be compared
 * as plain data. Further tests cover moving a layer between lists and overlays, passing on the
 * enabled state, and the matrix from image to window coordinates.
 */
#include "GUI/gestures/DisplayOverlay.h"

#include "GUI/gestures/GestureTestDoubles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace GUI;
using namespace GestureTest;

namespace
{

using DrawLog = std::vector<std::pair<std::string, double>>;

struct StackLayer
{
    const char* name;
    bool onTop;
    double transparency;
    bool enabled;
};

struct OpacityCase
{
    const char* name;
    std::vector<StackLayer> layers; // added in this order
    DrawLog expected;               // draw order and opacity
};

// A layer's opacity is the product of the transparencies of the enabled layers above it; its own
// affects those below. In the last row Q gets 1, S 0.5 and R 0.5 * 0.5 = 0.25. In the thin row R
// would get 0.1 * 0.1 = 0.01 and is left out.
const std::vector<OpacityCase> kOpacityCases = {
    {"Bottom up: normal list from its end, then on-top list from its end",
     {{"P", true, 1.0, true}, {"Q", true, 1.0, true}, {"R", false, 1.0, true}, {"S", false, 1.0, true}},
     {{"R", 1.0}, {"S", 1.0}, {"P", 1.0}, {"Q", 1.0}}},
    {"Opaque top hides everything",
     {{"R", false, 1.0, true}, {"P", true, 1.0, true}, {"Q", true, 0.0, true}},
     {{"Q", 1.0}}},
    {"Two thin layers leave too little below",
     {{"R", false, 1.0, true}, {"P", true, 0.1, true}, {"Q", true, 0.1, true}},
     {{"P", 0.1}, {"Q", 1.0}}},
    {"Disabled layer neither draws nor dims",
     {{"R", false, 1.0, true}, {"P", true, 1.0, true}, {"Q", true, 0.0, false}},
     {{"R", 1.0}, {"P", 1.0}}},
    {"Half transparency is handed down",
     {{"R", false, 0.5, true}, {"S", false, 0.5, true}, {"Q", true, 0.5, true}},
     {{"R", 0.25}, {"S", 0.5}, {"Q", 1.0}}},
};

} // namespace

TEST(DisplayOverlay, DrawLayers_HandsTheOpacityDownFromTheTop)
{
    for (const OpacityCase& row : kOpacityCases) {
        SCOPED_TRACE(row.name);
        DrawLog log;
        TestDisplayOverlay overlay;
        std::vector<std::shared_ptr<RecordingLayer>> layers;
        for (const StackLayer& entry : row.layers) {
            auto layer = std::make_shared<RecordingLayer>(entry.name, &log);
            layer->setTransparency(entry.transparency);
            layer->setEnabled(entry.enabled);
            overlay.addOverlay(layer, entry.onTop);
            layers.push_back(layer);
        }
        // The opacities are worked out from the top down before drawing, which runs from the
        // bottom up.
        overlay.computeDrawOpacities();
        overlay.drawLayers(10, 10, 0, 0, 1, 10, 10, nullptr, 0, 0);
        // Equal sizes are required before the loop indexes both lists.
        ASSERT_EQ(log.size(), row.expected.size());
        for (size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].first, row.expected[i].first);
            EXPECT_NEAR(log[i].second, row.expected[i].second, 1e-12);
        }
    }
}

TEST(DisplayOverlay, AddOverlay_MovesALayerToTheFrontOfTheChosenList)
{
    TestDisplayOverlay overlay, other;
    DrawLog log;
    auto p = std::make_shared<RecordingLayer>("P", &log);
    auto r = std::make_shared<RecordingLayer>("R", &log);
    overlay.addOverlay(r, false);
    overlay.addOverlay(p, true);
    overlay.addOverlay(p, false); // now the front of the normal list
    EXPECT_EQ(overlay.countOverlays(true), 0);
    EXPECT_EQ(overlay.countOverlays(false), 2);
    overlay.computeDrawOpacities();
    overlay.drawLayers(10, 10, 0, 0, 1, 10, 10, nullptr, 0, 0);
    // P now heads the normal list, and the head is drawn last, above R.
    EXPECT_EQ(log, (DrawLog{{"R", 1.0}, {"P", 1.0}}));

    // A layer belongs to one overlay at a time, so adding it here takes it out of the first. A
    // later removal from the first returns false and must leave the new owner in place.
    other.addOverlay(p, true);
    EXPECT_FALSE(overlay.hasOverlay(p));
    EXPECT_EQ(p->getDisplayOverlay(), &other);
    EXPECT_FALSE(overlay.removeOverlay(p));
    EXPECT_EQ(p->getDisplayOverlay(), &other);
    EXPECT_TRUE(other.removeOverlay(p));
    EXPECT_EQ(p->getDisplayOverlay(), nullptr);
}

TEST(DisplayOverlay, SetOverlaysEnabled_TellsEveryLayer)
{
    TestDisplayOverlay overlay;
    DrawLog log;
    auto p = std::make_shared<RecordingLayer>("P", &log);
    auto r = std::make_shared<RecordingLayer>("R", &log);
    // One layer goes into each list, so skipping either list would fail.
    overlay.addOverlay(p, true);
    overlay.addOverlay(r, false);
    overlay.setOverlaysEnabled(false);
    EXPECT_FALSE(p->overlaysEnabled);
    EXPECT_FALSE(r->overlaysEnabled);
}

TEST(DisplayOverlay, MakeVirtualToScreenMatrix_MapsImagePointsToTheWindow)
{
    // A quarter turn: (x, y) -> (-y, x) about the centre (3, 4), scale 2,
    // scroll (10, 20). Image point (5, 4) is 2 right of the centre, so it lands
    // 2 * 2 = 4 above it: (2 * (-(4 - 4)) - 10, 2 * (5 - 3) - 20) = (-10, -16).
    const double rotation[4] = {0.0, -1.0, 1.0, 0.0};
    double m[16];
    DisplayOverlay::makeVirtualToScreenMatrix(10, 20, 2, 3, 4, m, rotation);
    const double x = 5, y = 4;
    // The matrix is stored by columns, as OpenGL expects, so x uses elements 0, 4 and 12: 0 * 5 -
    // 2 * 4 - 2 = -10. Likewise y is 2 * 5 + 0 * 4 - 26 = -16.
    EXPECT_DOUBLE_EQ(m[0] * x + m[4] * y + m[12], -10.0);
    EXPECT_DOUBLE_EQ(m[1] * x + m[5] * y + m[13], -16.0);
    EXPECT_DOUBLE_EQ(m[15], 1.0);
    EXPECT_DOUBLE_EQ(m[10], 0.0);
}
