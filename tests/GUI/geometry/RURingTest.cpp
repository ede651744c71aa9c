/*
 * Checks circle and ring geometry: the radius fixes the segment count, which in turn fixes how
 * many strip vertices a ring has.
 */
#include "GUI/geometry/RURing.h"

#include "GUI/geometry/RUCircle.h"

#include <gtest/gtest.h>

using namespace GUI;

// With n segments a chord strays radius * (1 - cos(pi / n)) from its arc. For 25.5 that is about
// 0.56 at 15 segments and 0.49 at 16, hence 16. The count never drops below 3 here.
TEST(RURing, SegmentCount_KeepsChordsWithinHalfAPixel)
{
    struct Row
    {
        double radius;
        unsigned count;
    } rows[] = {{25.5, 16}, {31.25, 18}, {10.15625, 10}, {1.0, 3}, {0.5, 3}, {100.0, 32}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.radius);
        EXPECT_EQ(calcCircleSegmentCount(row.radius, 0.5), row.count);
    }
}

TEST(RURing, UnitCircle_StartsAtAngleZero)
{
    std::vector<double> out;
    makeUnitCircle(4, 2.0, out);
    const double expected[8] = {2, 0, 0, 2, -2, 0, 0, -2};
    ASSERT_EQ(out.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-12) << i;
}

// The first argument counts vertices: 6 make three inner and outer pairs, so two segments.
TEST(RURing, RingStrip_ClosesOnItsFirstPair)
{
    std::vector<double> out;
    makeRingStrip(6, 1.0, 2.0, out);
    const double expected[12] = {1, 0, 2, 0, -1, 0, -2, 0, 1, 0, 2, 0};
    ASSERT_EQ(out.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-12) << i;
}

TEST(RURing, Rings_HaveTheirSegmentsAndStrips)
{
    const RURing pivot(24.5, 25.5);
    // The outer radius sets the count, and the strip needs 2 * (16 + 1) = 34 vertices.
    EXPECT_EQ(pivot.getSegmentCount(), 16u);
    EXPECT_EQ(pivot.getStripVertexCount(), 34u);
    const RURing knob(20.3125, 31.25);
    EXPECT_EQ(knob.getSegmentCount(), 18u);
    EXPECT_EQ(knob.getStripVertexCount(), 38u);
    // The strip runs between the two radii.
    EXPECT_DOUBLE_EQ(knob.getStrip()[0], 20.3125);
    EXPECT_DOUBLE_EQ(knob.getStrip()[2], 31.25);
    // Radii less than a pixel apart: outlines only.
    const RURing thin(30.0, 30.75);
    EXPECT_EQ(thin.getStripVertexCount(), 0u);
    EXPECT_EQ(thin.getSegmentCount(), 18u);
    EXPECT_EQ(RUCircle(10.15625).getSegmentCount(), 10u);
}
