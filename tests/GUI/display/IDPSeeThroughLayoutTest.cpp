/*
 * Checks the two calculations behind a see-through circle: the split of the window into a square
 * around the circle and the bands outside it, and the weight that fades across the circle's rim.
 * The layout cases go through piecesOf, so the order of the pieces counts as well: below, left,
 * square, right, above. The same fade width of 10 is passed to both functions.
 */
#include "GUI/display/IDPSeeThroughLayout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace GUI;

namespace
{
/// Each piece as {part, x, y, width, height}, part 0 outside, 1 the square.
std::vector<std::vector<double>> piecesOf(const std::vector<IDPSeeThroughPiece>& pieces)
{
    std::vector<std::vector<double>> out;
    for (const IDPSeeThroughPiece& p : pieces)
        out.push_back(
            {p.part == IDPSeeThroughPiece::STP_SQUARE ? 1.0 : 0.0, p.rect.x, p.rect.y, p.rect.width, p.rect.height});
    return out;
}

// As the clip, this leaves the square unrestricted by any crop.
const IDPWindowRect kWholeWindow = {0, 0, 400, 300};
} // namespace

TEST(IDPSeeThroughLayout, BandsTileTheWindowAroundTheSquare)
{
    struct Row
    {
        const char* name;
        double cx, cy, radius;
        bool shaded;
        IDPWindowRect clip;
        std::vector<std::vector<double>> pieces;
    };
    // The square reaches radius pixels from the centre pixel on each side, plus half the fade
    // width when shaded: 2 * (100 + 5) + 1 = 211, starting at 200 - 105 = 95. It is not cut at the
    // window's edge, so the corner case starts at -10. A square wholly outside the window or the
    // clip is dropped, and one outside piece covers the window.
    const Row rows[] = {
        // The soft rim needs 5 more pixels on each side: 211 x 211.
        {"shaded in the middle",
         200,
         150,
         100,
         true,
         kWholeWindow,
         {{0, 0, 0, 400, 45}, {0, 0, 45, 95, 211}, {1, 95, 45, 211, 211}, {0, 306, 45, 94, 211}, {0, 0, 256, 400, 44}}},
        {"hard edges in the middle",
         200,
         150,
         100,
         false,
         kWholeWindow,
         {{0, 0, 0, 400, 50},
          {0, 0, 50, 100, 201},
          {1, 100, 50, 201, 201},
          {0, 301, 50, 99, 201},
          {0, 0, 251, 400, 49}}},
        {"radius 0 shaded is 11 x 11",
         200,
         150,
         0,
         true,
         kWholeWindow,
         {{0, 0, 0, 400, 145},
          {0, 0, 145, 195, 11},
          {1, 195, 145, 11, 11},
          {0, 206, 145, 194, 11},
          {0, 0, 156, 400, 144}}},
        {"lower-left corner: no band below or left",
         0,
         0,
         10,
         false,
         kWholeWindow,
         {{1, -10, -10, 21, 21}, {0, 11, -10, 389, 21}, {0, 0, 11, 400, 289}}},
        {"off the canvas", -2147483648.0, -2147483648.0, 100, true, kWholeWindow, {{0, 0, 0, 400, 300}}},
        {"outside the crop rectangle", 350, 250, 20, true, {10, 20, 100, 50}, {{0, 0, 0, 400, 300}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(piecesOf(calcSeeThroughLayout(row.cx, row.cy, row.radius, 10.0, row.shaded, row.clip, 400, 300)),
                  row.pieces);
    }
}

TEST(IDPSeeThroughLayout, WeightFadesOverTenPixelsAroundTheRadius)
{
    struct Row
    {
        double distance, radius, want;
    };
    // The weight is (distance - (radius - 5)) / 10, held to 0..1: at 97.5 with radius 100 it is
    // 2.5 / 10 = 0.25. With radius 0 the fade is already half done at the centre.
    const Row rows[] = {{0, 100, 0.0},   {95, 100, 0.0},  {97.5, 100, 0.25}, {100, 100, 0.5},
                        {105, 100, 1.0}, {300, 100, 1.0}, {0, 0, 0.5},       {5, 0, 1.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.distance);
        EXPECT_DOUBLE_EQ(seeThroughWeight(row.distance, row.radius, 10.0), row.want);
    }
}
