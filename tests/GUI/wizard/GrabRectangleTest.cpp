/*
 * Checks that a fractional selection becomes whole pixels.
 */
#include "GUI/wizard/GrabRectangle.h"

#include <gtest/gtest.h>

namespace
{
using GUI::GrabRectangle;

TEST(GrabRectangle, TruncatesThePositionAndRoundsTheSizeUp)
{
    struct Row
    {
        const char* name;
        double x, y, width, height;
        GrabRectangle expected;
    };
    const Row rows[] = {
        {"fractional drag", 10.7, 3.2, 4.1, 0.5, {10, 3, 5, 1}},
        {"whole pixels stay", 4.0, 6.0, 20.0, 8.0, {4, 6, 20, 8}},
        {"a click's small square", 99.5, 49.5, 1.0, 1.0, {99, 49, 1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Position and size are converted separately: 99.5 with width 1.0 reaches to 100.5, yet
        // gives x 99 and width 1, not 2.
        EXPECT_EQ(GrabRectangle::fromSelection(row.x, row.y, row.width, row.height), row.expected);
    }
}

} // namespace
