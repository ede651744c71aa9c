/*
 * Checks the swizzle value type, its table of 340 swizzles and the two functions that validate
 * indices. A swizzle holds four entries and the first negative one ends it, so whatever follows is
 * ignored by the count and by both checks. An empty swizzle stands for the whole vector.
 */
#include "engine/pixelprocessor/PPSwizzle.h"

#include "engine/pixelprocessor/PixelProcessorException.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
using namespace ProcessingEngine;

// Spells out all four entries, including those after a negative one, so that rows compare the
// storage and not just the visible part.
std::string entries(const PPSwizzle& s)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += std::to_string(s[i]) + (i < 3 ? "," : "");
    return text;
}

TEST(PPSwizzle, TableListsEverySwizzleByLengthFirstIndexFastest)
{
    // Positions worked out by hand: lengths start at 0, 4, 20 and 84; within a
    // length the index list is read as a base-4 number, first index lowest.
    struct Row
    {
        int position;
        const char* expected;
    };
    // Position 56 is 20 + 0 + 1 * 4 + 2 * 16, the swizzle 0, 1, 2; the last one is 84 + 255 = 339.
    const Row rows[] = {
        {0, "0,-1,-1,-1"}, {3, "3,-1,-1,-1"}, {4, "0,0,-1,-1"}, {5, "1,0,-1,-1"}, {8, "0,1,-1,-1"}, {19, "3,3,-1,-1"},
        {20, "0,0,0,-1"},  {56, "0,1,2,-1"},  {84, "0,0,0,0"},  {85, "1,0,0,0"},  {339, "3,3,3,3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.position);
        EXPECT_EQ(entries(swizzleTable[row.position]), row.expected);
    }
    // A set drops duplicates, so full coverage of lengths one to four needs 4 + 16 + 64 + 256 =
    // 340 different texts.
    std::set<std::string> distinct;
    for (const PPSwizzle& s : swizzleTable)
        distinct.insert(entries(s));
    EXPECT_EQ(distinct.size(), 340u);
}

TEST(PPSwizzle, VisibleCountStopsAtTheFirstNegativeEntry)
{
    struct Row
    {
        PPSwizzle swizzle;
        int vectorLength;
        int visible;
    };
    // A negative first entry means no swizzle, so the vector length is the count: PPSwizzle(-1, 2,
    // 2, 2) on two components gives 2.
    const Row rows[] = {
        {PPSwizzle(1, -1, 3, 0), 4, 1}, {PPSwizzle(3, 3, 3, 3), 4, 4}, {PPSwizzle(), 3, 3},
        {PPSwizzle(-1, 2, 2, 2), 2, 2}, {PPSwizzle(2, 0), 4, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(entries(row.swizzle));
        EXPECT_EQ(row.swizzle.getVisibleCount(row.vectorLength), row.visible);
    }
}

TEST(PPSwizzle, ChecksAgainstTheVectorLength)
{
    EXPECT_NO_THROW(checkSwizzleAgainstLength(PPSwizzle(3, 3, 3, 3), 4));
    // Entries after the first negative one are not checked.
    EXPECT_NO_THROW(checkSwizzleAgainstLength(PPSwizzle(1, -1, 3, 0), 2));
    try {
        // An index equal to the length is already too large.
        checkSwizzleAgainstLength(PPSwizzle(3, 3, 3, 3), 3);
        FAIL() << "accepted";
    } catch (const PixelProcessorException& e) {
        EXPECT_EQ(e.getPPErrorType(), PPE_COMPILATION_FAILED);
        EXPECT_EQ(e.getDetails(), "Swizzle indices exceed the vector length");
    }
}

TEST(PPSwizzle, HandleCheckRefusesIndicesAboveThree)
{
    EXPECT_NO_THROW(checkSwizzleIndices(PPSwizzle(3, 2, 1, 0)));
    // The 9s are accepted because they come after the negative entry.
    EXPECT_NO_THROW(checkSwizzleIndices(PPSwizzle(0, -1, 9, 9)));
    try {
        // No length is passed: this check has a fixed limit of four components.
        checkSwizzleIndices(PPSwizzle(0, 4));
        FAIL() << "accepted";
    } catch (const PixelProcessorException& e) {
        EXPECT_EQ(e.getPPErrorType(), PPE_COMPILATION_FAILED);
        EXPECT_EQ(e.getDetails(), "Indices out of bounds in a vector swizzle operation. The vector was of length4.");
    }
}
} // namespace
