/*
 * Checks the conversion between a black and white level and the brightness, contrast and exposure
 * that produce them, in both directions. Rows shared by the first two tests tie the directions
 * together: levels 0.1 and 0.9 give adjustments that lead back to 0.1 and 0.9. The last test
 * covers adjustments from which no levels can be worked out.
 */
#include "GUI/wizard/LuminanceLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using GUI::LevelAdjustments;
using GUI::LuminanceLevels;

TEST(LuminanceLevels, TurnsLevelsIntoAdjustments)
{
    // Expected values worked out by hand: a black level B and white level W
    // map through brightness, then contrast about 0.5, then exposure.
    struct Row
    {
        const char* name;
        double black, white;
        float brightness, contrast, exposure;
        double storedBlack;
    };
    // For 0.1 and 0.9 the span is 0.8, so brightness is -0.1 / 0.8 = -0.125 and exposure 1 / 0.8 =
    // 1.25. For 0.6 and 1.0 brightness would be -1.5; it stops at -1 and contrast 4/3 makes up the
    // difference.
    const Row rows[] = {
        {"identity", 0.0, 1.0, 0.0f, 1.0f, 1.0f, 0.0},
        {"both ends moved in", 0.1, 0.9, -0.125f, 1.0f, 1.25f, 0.1},
        {"black past the brightness range", 0.6, 1.0, -1.0f, 4.0f / 3.0f, 1.875f, 0.6},
        {"levels equal at 0", 0.0, 0.0, -1.0f, 1.0f, 40000.0f, LuminanceLevels::kMinimumSpan},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double black = row.black;
        // Black goes in by pointer because it can be rewritten: with both levels at 0 it comes
        // back as kMinimumSpan.
        const LevelAdjustments a = LuminanceLevels::toAdjustments(&black, row.white);
        EXPECT_FLOAT_EQ(a.brightness, row.brightness);
        EXPECT_FLOAT_EQ(a.contrast, row.contrast);
        EXPECT_FLOAT_EQ(a.exposure, row.exposure);
        EXPECT_DOUBLE_EQ(black, row.storedBlack);
    }
    EXPECT_DOUBLE_EQ(LuminanceLevels::kMinimumSpan, 2.220446049250313e-10);
}

TEST(LuminanceLevels, TurnsAdjustmentsBackIntoLevels)
{
    // The levels are the inputs that the controller's transform
    // (out = contrast * (exposure * in + brightness - 0.5) + 0.5) takes to 0
    // and 1; the last row comes back from the adjustments of the first test.

    struct Row
    {
        const char* name;
        float brightness, contrast, exposure;
        double black, white;
    };
    const Row rows[] = {
        {"identity", 0.0f, 1.0f, 1.0f, 0.0, 1.0},
        {"brightness 0.2: black clamped from -0.2", 0.2f, 1.0f, 1.0f, 0.0, 0.8},
        {"the faded case", -0.125f, 1.0f, 1.25f, 0.1, 0.9},
        {"black past the brightness range", -1.0f, 4.0f / 3.0f, 1.875f, 0.6, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // No row expects -5, so a level left unwritten fails the comparison.
        double black = -5.0;
        double white = -5.0;
        ASSERT_TRUE(LuminanceLevels::toLevels(row.brightness, row.contrast, row.exposure, &black, &white));
        EXPECT_NEAR(black, row.black, 1e-6);
        EXPECT_NEAR(white, row.white, 1e-6);
    }
}

TEST(LuminanceLevels, KeepsTheLevelsWhereAdjustmentsGiveNoLevels)
{
    struct Row
    {
        const char* name;
        float brightness, contrast, exposure;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With contrast or exposure 0 every input grey comes out the same, so no pair of levels maps
    // to 0 and 1.
    const Row rows[] = {
        {"contrast 0 at brightness 0.5 (0/0)", 0.5f, 0.0f, 1.0f},
        {"contrast 0", 0.0f, 0.0f, 1.0f},
        {"exposure 0", 0.0f, 1.0f, 0.0f},
        {"not a number", nan, 1.0f, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double black = 0.25;
        double white = 0.75;
        EXPECT_FALSE(LuminanceLevels::toLevels(row.brightness, row.contrast, row.exposure, &black, &white));
        EXPECT_EQ(black, 0.25);
        EXPECT_EQ(white, 0.75);
    }
}

} // namespace
