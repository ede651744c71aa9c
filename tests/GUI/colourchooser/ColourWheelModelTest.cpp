#include "GUI/colourchooser/ColourWheelModel.h"

#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// The colour wheel's maths without a window: geometry, colour conversions,
// locating the pointer and the drags, with expected values worked out by hand
// (triangle corners, centroid colours, turn angles).

namespace
{

using GUI::ColourWheelModel;

constexpr float kPi = 3.14159265f;

/// A model laid out for a 200 x 200 window (Ro 94, Ri 79.9, R 76.9), red,
/// recording every report.
class WheelFixture : public ::testing::Test
{
protected:
    WheelFixture()
    {
        wheel.generateVertexArrays(200, 200);
        wheel.setColourRGB(1, 0, 0, true);
        wheel.onChanged = [this](bool final) { reports.push_back(final); };
    }

    void expectRGB(float r, float g, float b, float tolerance = 1e-4f)
    {
        const Eigen::Vector3f rgb = wheel.getColourRGB();
        EXPECT_NEAR(rgb.x(), r, tolerance);
        EXPECT_NEAR(rgb.y(), g, tolerance);
        EXPECT_NEAR(rgb.z(), b, tolerance);
    }

    ColourWheelModel wheel;
    std::vector<bool> reports;
};

} // namespace

TEST(ColourWheelModel, GenerateVertexArrays_HundredPixelWindowByHand)
{
    ColourWheelModel wheel;
    wheel.generateVertexArrays(100, 100);
    EXPECT_FLOAT_EQ(wheel.getOuterRadius(), 44.0f);
    EXPECT_FLOAT_EQ(wheel.getInnerRadius(), 37.4f);
    EXPECT_FLOAT_EQ(wheel.getTriangleSize(), 34.4f);
    // Ring: 41 segments (2pi / acos(1 - 0.5/44) = 41.6), both radii, closed.
    EXPECT_EQ(wheel.getRingCount(), 84);
    const float* ring = wheel.getRingArray().data();
    EXPECT_NEAR(ring[0], 0.0f, 1e-5f);
    EXPECT_NEAR(ring[1], 37.4f, 1e-5f);
    EXPECT_NEAR(ring[6], 44.0f, 1e-5f);
    EXPECT_FLOAT_EQ(ring[2], 1.0f); // red at the top
    // A quarter turn counter-clockwise (vertex pair 10 of 41 lies just short
    // of it) is left of the centre, in the green sector.
    const float* quarter = ring + 10 * 2 * 5;
    EXPECT_LT(quarter[0], -37.0f);
    EXPECT_GT(quarter[3], 0.9f);
    // The equilateral triangle: hue corner at (0, 34.4), others at +-30 degrees below.
    const float* triangle = wheel.getTriangleArray();
    EXPECT_FLOAT_EQ(triangle[1], 34.4f);
    EXPECT_NEAR(triangle[5], -29.7913f, 1e-3f);
    EXPECT_NEAR(triangle[6], -17.2f, 1e-4f);
    EXPECT_NEAR(triangle[10], 29.7913f, 1e-3f);
    EXPECT_EQ(triangle[12], 1.0f);
    // Hue marker: two vertices per arc, three outlines; marker circles of 8;
    // corner discs of 11 + 1 at offset 44 * (1 + 1/sqrt 2) / 2.
    EXPECT_EQ(wheel.getHueMarkerCount(), 15);
    EXPECT_EQ(wheel.getSVMarkerCount(), 27);
    EXPECT_EQ(wheel.getCornerDiscCount(), 12);
    EXPECT_NEAR(wheel.getCornerOffset(), 37.5563f, 1e-3f);
}

TEST(ColourWheelModel, GenerateVertexArrays_TooSmallWindowMakesNothing)
{
    ColourWheelModel wheel;
    wheel.generateVertexArrays(100, 100);
    wheel.generateVertexArrays(20, 20);
    EXPECT_LT(wheel.getTriangleSize(), 1.0f);
    EXPECT_EQ(wheel.getRingCount(), 0);
    EXPECT_TRUE(wheel.getRingArray().empty());
}

TEST_F(WheelFixture, SetColourRGB_DerivesHueSaturationValue)
{
    struct Row
    {
        const char* name;
        float r, g, b;
        float hue, saturation, value;
    };
    const Row rows[] = {
        {"blue", 0, 0, 1, 4 * kPi / 3, 1, 1},
        {"dark pink", 0.5f, 0.25f, 0.25f, 0, 0.5f, 0.5f},
        {"yellow", 1, 1, 0, kPi / 3, 1, 1},
        {"over-bright cyan", 0, 2, 2, kPi, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wheel.setColourRGB(row.r, row.g, row.b, true);
        EXPECT_NEAR(wheel.getHue(), row.hue, 2e-4f);
        EXPECT_NEAR(wheel.getSaturation(), row.saturation, 1e-4f);
        EXPECT_NEAR(wheel.getValue(), row.value, 1e-4f);
    }
}

TEST_F(WheelFixture, SetColourHSV_ConvertsByHand)
{
    struct Row
    {
        const char* name;
        float hue, saturation, value;
        float r, g, b;
    };
    const Row rows[] = {
        {"green", 2 * kPi / 3, 1, 1, 0, 1, 1e-7f},
        {"muted cyan", kPi, 0.5f, 0.8f, 0.4f, 0.8f, 0.8f},
        {"orange", kPi / 6, 1, 1, 1, 0.5f, 0},
        {"a turn too far is still orange", kPi / 6 + 2 * kPi, 1, 1, 1, 0.5f, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wheel.setColourHSV(row.hue, row.saturation, row.value, true);
        expectRGB(row.r, row.g, row.b);
    }
}

TEST_F(WheelFixture, SetColourHSV_NegativeHueWrapsOnce)
{
    wheel.setColourHSV(-0.1f, 1, 1, false);
    EXPECT_NEAR(wheel.getHue(), -0.1f + 6.2831855f, 2e-4f);
    // Just short of red towards magenta.
    expectRGB(1, 0, 0.0954930f, 2e-4f);
}

TEST_F(WheelFixture, SetColourHSV_HuesThatNeverComeIntoRangeChangeNothing)
{
    const Eigen::Vector3f before = wheel.getColourXYZ();
    wheel.setColourHSV(INFINITY, 1, 1, true);
    wheel.setColourHSV(NAN, 1, 1, true);
    EXPECT_EQ(wheel.getColourXYZ(), before);
    EXPECT_FLOAT_EQ(wheel.getHue(), 0.0f);
    EXPECT_TRUE(reports.empty());
    // A huge but finite hue is brought onto the circle (stepping by whole
    // turns would never get there: a float step of 1e9 is 64).
    wheel.setColourHSV(1e9f, 1, 1, true);
    EXPECT_GE(wheel.getHue(), 0.0f);
    EXPECT_LT(wheel.getHue(), 6.2831855f);
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(WheelFixture, SetColourHSV_GreyTurnsTheTriangleWithoutReporting)
{
    wheel.setColourRGB(0.5f, 0.5f, 0.5f, true);
    ASSERT_EQ(reports, std::vector<bool>{true});
    EXPECT_FLOAT_EQ(wheel.getHue(), 0.0f); // kept from red
    const Eigen::Vector3f before = wheel.getColourXYZ();
    wheel.setColourHSV(2.0f, 0, 0.5f, true);
    EXPECT_EQ(wheel.getColourXYZ(), before);
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_FLOAT_EQ(wheel.getHue(), 2.0f);
}

TEST_F(WheelFixture, SetColourXYZ_SameColourReportsNothing)
{
    const Eigen::Vector3f xyz = wheel.getColourXYZ();
    wheel.setColourXYZ(xyz.x(), xyz.y(), xyz.z());
    EXPECT_TRUE(reports.empty());
    wheel.setColourXYZ(0.2f, 0.3f, 0.4f);
    EXPECT_EQ(reports, std::vector<bool>{true});
}

TEST_F(WheelFixture, UpdateMarkerPosition_CornersAndCentroidRoundTrip)
{
    struct Row
    {
        const char* name;
        float r, g, b;
        float x, y; // by hand: R 76.9, hue corner at Ri - 3
    };
    const Row rows[] = {
        {"hue corner", 1, 0, 0, 0, 76.9f},
        {"white corner", 1, 1, 1, 66.5973f, -38.45f},
        {"black corner", 0, 0, 0, -66.5973f, -38.45f},
        {"centroid", 2.0f / 3, 1.0f / 3, 1.0f / 3, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wheel.setColourRGB(row.r, row.g, row.b, true);
        EXPECT_NEAR(wheel.getMarkerPosition().x(), row.x, 2e-3f);
        EXPECT_NEAR(wheel.getMarkerPosition().y(), row.y, 2e-3f);
        float v = -1;
        float s = -1;
        wheel.triangleToSV(wheel.getMarkerPosition(), v, s);
        EXPECT_NEAR(v, wheel.getValue(), 1e-4f);
        if (row.r != 0) { // black has no saturation to find back
            EXPECT_NEAR(s, wheel.getSaturation(), 1e-4f);
        }
    }
}

TEST_F(WheelFixture, FindWheelArea_AreasAndAngles)
{
    struct Row
    {
        const char* name;
        float x, y;
        int area;
        float angle;
    };
    const Row rows[] = {
        {"top of the ring", 100, 13, ColourWheelModel::AREA_RING, 0},
        {"right of the ring", 187, 100, ColourWheelModel::AREA_RING, 3 * kPi / 2},
        {"left, inside", 50, 100, ColourWheelModel::AREA_INNER, kPi / 2},
        {"corner, outside", 5, 5, ColourWheelModel::AREA_OUTSIDE, kPi / 4},
        {"the centre keeps the given angle", 100.5f, 100.5f, ColourWheelModel::AREA_INNER, 1.25f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        float angle = 1.25f;
        EXPECT_EQ(wheel.findWheelArea(row.x, row.y, angle), row.area);
        EXPECT_NEAR(angle, row.angle, 1e-5f);
    }
}

TEST_F(WheelFixture, IsInsideTriangle_MarginsAndEdges)
{
    // Triangle coordinates; bottom edge at y = -38.45, hue corner at 76.9.
    EXPECT_TRUE(wheel.isInsideTriangle({0, 0}, 0));
    EXPECT_FALSE(wheel.isInsideTriangle({0, -38.45f}, 0)); // on the edge
    EXPECT_FALSE(wheel.isInsideTriangle({0, -43}, 0));
    EXPECT_TRUE(wheel.isInsideTriangle({0, -43}, 18));
    // A margin moves the corners out along their sizes: the bottom edge by
    // half the margin, the hue corner by all of it.
    EXPECT_FALSE(wheel.isInsideTriangle({0, -36}, -6));
    EXPECT_TRUE(wheel.isInsideTriangle({0, -35}, -6));
    EXPECT_FALSE(wheel.isInsideTriangle({0, -48}, 18));
    EXPECT_FALSE(wheel.isInsideTriangle({0, 71}, -6));
    EXPECT_FALSE(wheel.isInsideTriangle({0, 0}, -200)); // shrunk to nothing
}

TEST_F(WheelFixture, RingDrag_ReportsChangesWhileDraggingAndOneFinalAtTheRelease)
{
    EXPECT_TRUE(wheel.leftDown(187, 100)); // right: hue 3pi/2
    EXPECT_EQ(wheel.getDragMode(), ColourWheelModel::DRAG_RING);
    expectRGB(0.5f, 0, 1);
    EXPECT_TRUE(wheel.motion(100, 187, true));       // bottom: hue pi, cyan
    EXPECT_TRUE(wheel.motion(100.4f, 100.4f, true)); // at the centre: no change
    expectRGB(0, 1, 1);
    EXPECT_TRUE(wheel.leftUp(100.4f, 100.4f));
    // The release changed nothing, yet the drag ends with its final report.
    EXPECT_EQ(reports, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(wheel.getDragMode(), ColourWheelModel::DRAG_NONE);
}

TEST_F(WheelFixture, LeftDown_InnerDiscOutsideTriangleStartsNoDrag)
{
    EXPECT_FALSE(wheel.leftDown(100, 160)); // below the bottom edge, inside Ri
    EXPECT_EQ(wheel.getDragMode(), ColourWheelModel::DRAG_NONE);
    EXPECT_FALSE(wheel.leftDown(2, 2));
    EXPECT_TRUE(reports.empty());
}

TEST_F(WheelFixture, Motion_WithoutTheButtonEndsTheDrag)
{
    ASSERT_TRUE(wheel.leftDown(100, 13));
    EXPECT_FALSE(wheel.motion(150, 100, false));
    EXPECT_EQ(wheel.getDragMode(), ColourWheelModel::DRAG_NONE);
    EXPECT_FALSE(wheel.leftUp(150, 100));
    EXPECT_EQ(reports, (std::vector<bool>{true}));
}

TEST_F(WheelFixture, EveryDragEndsWithExactlyOneFinalReport)
{
    const struct
    {
        const char* name;
        std::function<void()> end;
    } ends[] = {
        {"release where the last step was", [&] { wheel.leftUp(100, 187); }},
        {"release elsewhere on the ring", [&] { wheel.leftUp(13, 100); }},
        {"capture lost", [&] { wheel.captureLost(); }},
        {"motion without the button", [&] { wheel.motion(100, 187, false); }},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        wheel.setColourRGB(1, 0, 0, true);
        reports.clear();
        ASSERT_TRUE(wheel.leftDown(187, 100));
        wheel.motion(100, 187, true);
        end.end();
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(reports.back());
        EXPECT_EQ(1, std::count(reports.begin(), reports.end(), true));
        // Nothing more once the drag is over.
        wheel.captureLost();
        wheel.leftUp(100, 100);
        EXPECT_EQ(1, std::count(reports.begin(), reports.end(), true));
    }
}

TEST_F(WheelFixture, TriangleDrag_SlidesThenTurnsThenComesBack)
{
    // The centroid of red, black and white.
    ASSERT_TRUE(wheel.leftDown(100, 100));
    expectRGB(2.0f / 3, 1.0f / 3, 1.0f / 3);
    // 5 pixels below the bottom edge: the middle of the black-white edge.
    wheel.motion(100, 143.45f, true);
    EXPECT_FALSE(wheel.isRotateMode());
    expectRGB(0.5f, 0.5f, 0.5f);
    // 25 pixels below and 10 right: past the margin of 18, the triangle
    // turns. By hand: the white-black edge at the pointer's distance
    // (64.23) is (51.45, -38.45); the turn is the angle between it and the
    // pointer, 0.77273, clockwise; value (51.45 + 66.60) / 133.20.
    wheel.motion(110, 163.45f, true);
    EXPECT_TRUE(wheel.isRotateMode());
    EXPECT_NEAR(wheel.getHue(), 2 * kPi - 0.77273f, 2e-3f);
    expectRGB(0.88631f, 0.88631f, 0.88631f, 2e-3f);
    // Just inside the triangle, not yet inside it shrunk by 6: still turning.
    const float hue = wheel.getHue();
    const Eigen::Vector2f inside(0, -36);
    const float c = std::cos(hue);
    const float s = std::sin(hue);
    wheel.motion(100 + inside.x() * c - inside.y() * s, 100 - (inside.x() * s + inside.y() * c), true);
    EXPECT_TRUE(wheel.isRotateMode());
    // Back at the centre: rotate mode goes off, the release reports final.
    wheel.leftUp(100, 100);
    EXPECT_FALSE(wheel.isRotateMode());
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back());
    EXPECT_EQ(std::count(reports.begin(), reports.end(), true), 1);
    EXPECT_EQ(wheel.getDragMode(), ColourWheelModel::DRAG_NONE);
}

TEST(ColourWheelModel, SectorColour_RefusesSectorsOutsideTheWheel)
{
    try {
        ColourWheelModel::sectorColour(6, 0, "Internal error in GUI::ColourWheelCtrl::updateGUI");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_UNKNOWN);
        EXPECT_EQ(e.getTitle(), "An unknown error occurred");
        EXPECT_EQ(e.getDetails(), "Internal error in GUI::ColourWheelCtrl::updateGUI");
    }
}
