/*
 * Checks that a rectangle with fractional coordinates becomes whole pixels clipped to a box, and
 * that the result says whether anything is left.
 */
#include "foundation/GLSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using namespace ProcessingEngine;

TEST(GLSupport, ScissorRectangleRoundsToWholePixelsWithinTheBox)
{
    struct Row
    {
        const char* name;
        double x, y, width, height;
        std::array<GLint, 4> box;
        bool left;
        std::array<GLint, 4> expected;
    };
    // In "cut by the box", x runs from 2 to 12 and the box from 4 to 7, leaving 4 with width 3; y
    // from 3 to 13 starts at 5, leaving height 8.
    const Row rows[] = {
        {"whole pixels inside the box", 2.0, 3.0, 4.0, 5.0, {0, 0, 100, 100}, true, {2, 3, 4, 5}},
        // From pixel 1 the rectangle reaches 0.6 + 2.0 pixels: rounded, 3.
        {"fractional corner", 1.6, 0.2, 2.0, 2.2, {0, 0, 100, 100}, true, {1, 0, 3, 2}},
        {"cut by the box", 2.0, 3.0, 10.0, 10.0, {4, 5, 3, 20}, true, {4, 5, 3, 8}},
        {"left of the box", 0.0, 0.0, 4.0, 4.0, {4, 0, 10, 10}, false, {-1, -1, -1, -1}},
        {"empty", 5.0, 5.0, 0.0, 3.0, {0, 0, 100, 100}, false, {-1, -1, -1, -1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The -1 values show that the output stays untouched when nothing is left.
        std::array<GLint, 4> result = {-1, -1, -1, -1};
        EXPECT_EQ(scissorRectangle(row.x, row.y, row.width, row.height, row.box.data(), result.data()), row.left);
        EXPECT_EQ(result, row.expected);
    }
}
} // namespace
