/*
 * Checks how the window area outside a crop rectangle is divided into bands, with a one-pixel ring
 * left free for the outline. Each case passes a rectangle and a 400 x 300 window, y pointing up,
 * to calcCropSurround and compares the kind and, through bandsOf, the bands. Their order counts
 * too: below, left, right, above.
 */
#include "GUI/display/IDPCropSurround.h"

#include <gtest/gtest.h>

#include <vector>

using GUI::calcCropSurround;
using GUI::IDPCropSurround;
using GUI::IDPWindowRect;

namespace
{
// Plain vectors have operator== and gtest can print them when a comparison fails.
std::vector<std::vector<double>> bandsOf(const IDPCropSurround& s)
{
    std::vector<std::vector<double>> out;
    for (const IDPWindowRect& b : s.bands)
        out.push_back({b.x, b.y, b.width, b.height});
    return out;
}
} // namespace

TEST(IDPCropSurround, FourBandsLeaveARingForTheOutline)
{
    const IDPCropSurround s = calcCropSurround({10, 20, 100, 50}, 400, 300);
    ASSERT_EQ(s.kind, IDPCropSurround::CS_DRAW);
    // The ring takes columns 9 and 110, so the left band is 9 wide and the right one starts at 111
    // with width 400 - 111 = 289. Both cover the ring's rows 19 to 70, which makes 52.
    const std::vector<std::vector<double>> want = {
        {0, 0, 400, 19}, {0, 19, 9, 52}, {111, 19, 289, 52}, {0, 71, 400, 230}};
    EXPECT_EQ(bandsOf(s), want);
    // Through the centres of columns 9 and 110 and rows 19 and 70.
    const double outline[8] = {9.5, 70.5, 9.5, 19.5, 110.5, 19.5, 110.5, 70.5};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s.outline[i], outline[i]) << i;
}

TEST(IDPCropSurround, CasesAtTheWindowEdges)
{
    struct Row
    {
        const char* name;
        IDPWindowRect crop;
        IDPCropSurround::Kind kind;
        std::vector<std::vector<double>> bands;
    };
    // A negative size means no rectangle. Empty bands are left out: a crop at 0, 0 has its ring in
    // column -1 and row -1, leaving nothing to its left or below.
    const Row rows[] = {
        {"no rectangle", {0, 0, -1, -1}, IDPCropSurround::CS_NONE, {}},
        {"covers the window", {-5, -5, 500, 400}, IDPCropSurround::CS_COVERS_WINDOW, {}},
        {"right of the window", {450, 20, 10, 10}, IDPCropSurround::CS_DRAW, {{0, 0, 400, 300}}},
        {"below the window", {10, -50, 10, 10}, IDPCropSurround::CS_DRAW, {{0, 0, 400, 300}}},
        // Its ring would lie outside the window: one whole-window band.
        {"starting in the window's last column", {399, 20, 10, 10}, IDPCropSurround::CS_DRAW, {{0, 0, 400, 300}}},
        {"starting in the window's last row", {20, 299, 10, 10}, IDPCropSurround::CS_DRAW, {{0, 0, 400, 300}}},
        {"ending in the window's first column", {-9, 20, 10, 10}, IDPCropSurround::CS_DRAW, {{0, 0, 400, 300}}},
        {"at the lower-left corner",
         {0, 0, 100, 50},
         IDPCropSurround::CS_DRAW,
         {{101, -1, 299, 52}, {0, 51, 400, 250}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const IDPCropSurround s = calcCropSurround(row.crop, 400, 300);
        EXPECT_EQ(s.kind, row.kind);
        EXPECT_EQ(bandsOf(s), row.bands);
    }
}
