/*
 * Checks how a crop region's size and the view scale become a margin and two handle lengths, first
 * over a table of sizes, then at scales that are refused. Outputs start at -1, so one left
 * unwritten shows up.
 */
#include "GUI/geometry/CropHandleSizes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace GUI;

// Each length is a third of the region's size in window pixels less 4, held between 2 and 32, then
// divided by the scale for image units. NaN ends at opposite bounds: a width gives 2, a height 32.
TEST(CropHandleSizes, Sizes_FollowRegionAndScale)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row
    {
        const char* name;
        bool windowUnits;
        double width, height, scale;
        double margin, lengthX, lengthY;
    } rows[] = {
        // 120 / 3 - 4 = 36 is held at 32; 100 / 3 - 4 = 29.33.
        {"window units at scale 1", true, 120, 100, 1.0, 2.0, 32.0, 88.0 / 3.0},
        {"image units at scale 1", false, 120, 100, 1.0, 2.5, 32.0, 88.0 / 3.0},
        // At scale 2 the lengths are 76 -> 32 and 62.67 -> 32 window pixels,
        // 16 image pixels; the margin 2.5 window pixels is 1.25 image pixels.
        {"image units at scale 2", false, 120, 100, 2.0, 1.25, 16.0, 16.0},
        {"tiny region keeps 2 pixels", true, 6, 3, 1.0, 2.0, 2.0, 2.0},
        {"exactly 32", true, 108, 108, 1.0, 2.0, 32.0, 32.0},
        {"exactly 2", true, 18, 18, 1.0, 2.0, 2.0, 2.0},
        {"zero region", true, 0, 0, 1.0, 2.0, 2.0, 2.0},
        {"width not a number", true, nan, 30, 1.0, 2.0, 2.0, 6.0},
        {"height not a number", true, 30, nan, 1.0, 2.0, 6.0, 32.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double m = -1, hx = -1, hy = -1;
        ASSERT_TRUE(calcCropHandleSizes(row.windowUnits, row.width, row.height, row.scale, &m, &hx, &hy));
        EXPECT_DOUBLE_EQ(m, row.margin);
        EXPECT_DOUBLE_EQ(hx, row.lengthX);
        EXPECT_DOUBLE_EQ(hy, row.lengthY);
    }
}

TEST(CropHandleSizes, RefusesAScaleOfPracticallyZero)
{
    for (double scale : {0.0, 1e-14, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(scale);
        double m = -1;
        EXPECT_FALSE(calcCropHandleSizes(true, 100, 100, scale, &m, nullptr, nullptr));
        EXPECT_EQ(m, -1);
    }
    // The smallest accepted scale lies above 1e-14 and no higher than 1e-12. Any of the outputs
    // may be null.
    EXPECT_TRUE(calcCropHandleSizes(true, 100, 100, 1e-12, nullptr, nullptr, nullptr));
}
