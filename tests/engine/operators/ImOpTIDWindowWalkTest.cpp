#include "engine/operators/ImOpTIDWindowWalk.h"

#include "engine/operators/ImOpTIDFixedInputWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using ProcessingEngine::ImOpTIDFixedInputWindow;
using ProcessingEngine::ImOpTIDImageGeometry;
using ProcessingEngine::ImOpTIDRegion;
using ProcessingEngine::ImOpTIDWindowWalk;

// One call of a walk or split callback: where the piece comes from and goes.
struct Piece
{
    int regionX, regionY; // output position of the region (walk) or tile column and row (split)
    int sourceX, sourceY; // origin of input 0
    int width, height;
    int x, y; // inside the output tile
};

void expectPieces(const std::vector<Piece>& actual, const std::vector<Piece>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE("piece " + std::to_string(k));
        EXPECT_EQ(actual[k].regionX, expected[k].regionX);
        EXPECT_EQ(actual[k].regionY, expected[k].regionY);
        EXPECT_EQ(actual[k].sourceX, expected[k].sourceX);
        EXPECT_EQ(actual[k].sourceY, expected[k].sourceY);
        EXPECT_EQ(actual[k].width, expected[k].width);
        EXPECT_EQ(actual[k].height, expected[k].height);
        EXPECT_EQ(actual[k].x, expected[k].x);
        EXPECT_EQ(actual[k].y, expected[k].y);
    }
}

// An identity driver laid out for one input and one output of the same
// geometry.
struct IdentityLayout
{
    explicit IdentityLayout(ImOpTIDImageGeometry image) : driver(1, 1)
    {
        EXPECT_TRUE(driver.layoutRegions(&image, &image));
    }

    bool walk(int x, int y, int width, int height, std::vector<Piece>& pieces)
    {
        return ImOpTIDWindowWalk::walk(
            driver, x, y, width, height,
            [&](const ImOpTIDRegion& region, const int* sourceX, const int* sourceY, int w, int h, int px, int py) {
                pieces.push_back({static_cast<int>(region.getOutputPosition(0).x),
                                  static_cast<int>(region.getOutputPosition(0).y), sourceX[0], sourceY[0], w, h, px,
                                  py});
            });
    }

    ImOpTIDFixedInputWindow driver;
};

struct WalkRow
{
    const char* name;
    ImOpTIDImageGeometry image;
    int x, y, width, height;
    std::vector<Piece> pieces;
};

TEST(ImOpTIDWindowWalk, CoversTheWindowRegionByRegion)
{
    const WalkRow rows[] = {
        {"whole 2500 x 1500 image",
         {2500, 1500, 1024, 1024},
         0,
         0,
         2500,
         1500,
         {{0, 0, 0, 0, 1024, 1024, 0, 0},
          {1024, 0, 0, 0, 1024, 1024, 0, 0},
          {2048, 0, 0, 0, 452, 1024, 0, 0},
          {0, 1024, 0, 0, 1024, 476, 0, 0},
          {1024, 1024, 0, 0, 1024, 476, 0, 0},
          {2048, 1024, 0, 0, 452, 476, 0, 0}}},
        {"1025 wide: the last pixel column is its own region",
         {1025, 10, 1024, 1024},
         0,
         0,
         1025,
         10,
         {{0, 0, 0, 0, 1024, 10, 0, 0}, {1024, 0, 0, 0, 1, 10, 0, 0}}},
        {"first pixel on a region boundary starts right of it",
         {2500, 1500, 1024, 1024},
         1024,
         1024,
         100,
         50,
         {{1024, 1024, 0, 0, 100, 50, 0, 0}}},
        {"window starting inside a region",
         {2500, 1500, 1024, 1024},
         100,
         1000,
         1000,
         100,
         {{0, 0, 100, 1000, 924, 24, 100, 1000},
          {1024, 0, 0, 1000, 76, 24, 0, 1000},
          {0, 1024, 100, 0, 924, 76, 100, 0},
          {1024, 1024, 0, 0, 76, 76, 0, 0}}},
    };
    for (const WalkRow& row : rows) {
        SCOPED_TRACE(row.name);
        IdentityLayout layout(row.image);
        std::vector<Piece> pieces;
        EXPECT_TRUE(layout.walk(row.x, row.y, row.width, row.height, pieces));
        expectPieces(pieces, row.pieces);
    }
}

TEST(ImOpTIDWindowWalk, RefusesAWindowBeyondTheLayout)
{
    IdentityLayout layout({2500, 1500, 1024, 1024});
    std::vector<Piece> pieces;
    EXPECT_FALSE(layout.walk(0, 0, 2501, 1500, pieces));
    EXPECT_FALSE(layout.walk(2500, 0, 1, 1, pieces));
    EXPECT_FALSE(layout.walk(-1, 0, 10, 10, pieces));
    EXPECT_TRUE(pieces.empty());
    EXPECT_TRUE(layout.walk(0, 0, 0, 1500, pieces));
    EXPECT_TRUE(pieces.empty());
}

std::vector<Piece> splitPieces(const ImOpTIDRegion& region, int sourceX, int sourceY, int width, int height, int x,
                               int y, unsigned cell)
{
    std::vector<Piece> pieces;
    ImOpTIDWindowWalk::split(
        region, &sourceX, &sourceY, width, height, x, y, cell, cell,
        [&](unsigned column, unsigned row, const int* sx, const int* sy, int w, int h, int px, int py) {
            pieces.push_back({static_cast<int>(column), static_cast<int>(row), sx[0], sy[0], w, h, px, py});
        });
    return pieces;
}

TEST(ImOpTIDWindowWalk, SplitAdvancesByTheTileCellNotTheTileImage)
{
    // Output tiles of 1024 with an overlap of 2 have cells of 1022. A piece of
    // 2044 x 1030 from the origin fills two cells in each direction exactly;
    // the second column must start at source column 1022, where tile 1's
    // first owned pixel is.
    const ImOpTIDImageGeometry input{4096, 4096, 4096, 4096};
    const ImOpTIDImageGeometry output{3000, 2000, 1022, 1022};
    ImOpTIDRegion region(1, 1);
    region.setInput(0, 0, 0, 2044, 1030, 0, 0, 0, 0, 1.0, 1.0, input);
    region.setOutput(0, output, 0, 0, 2044, 1030);
    ASSERT_TRUE(region.isOutputMultiTile(0));

    expectPieces(splitPieces(region, 0, 0, 2044, 1030, 0, 0, 1022), {{0, 0, 0, 0, 1022, 1022, 0, 0},
                                                                     {1, 0, 1022, 0, 1022, 1022, 0, 0},
                                                                     {0, 1, 0, 1022, 1022, 8, 0, 0},
                                                                     {1, 1, 1022, 1022, 1022, 8, 0, 0}});

    // Starting 5 pixels into the first cell: 1017, then a full cell, then 5.
    expectPieces(splitPieces(region, 7, 0, 2044, 10, 5, 0, 1022),
                 {{0, 0, 7, 0, 1017, 10, 5, 0}, {1, 0, 1024, 0, 1022, 10, 0, 0}, {2, 0, 2046, 0, 5, 10, 0, 0}});
}

TEST(ImOpTIDWindowWalk, SplitScalesTheSourceAdvancePerInput)
{
    // An input at half resolution advances half as far as the output.
    const ImOpTIDImageGeometry input{4096, 4096, 4096, 4096};
    const ImOpTIDImageGeometry output{2048, 512, 512, 512};
    ImOpTIDRegion region(1, 1);
    region.setInput(0, 0, 0, 512, 256, 0, 0, 0, 0, 0.5, 0.5, input);
    region.setOutput(0, output, 0, 0, 1024, 512);
    expectPieces(splitPieces(region, 3, 0, 1024, 512, 0, 0, 512),
                 {{0, 0, 3, 0, 512, 512, 0, 0}, {1, 0, 259, 0, 512, 512, 0, 0}});
}
TEST(ImOpTIDWindowWalk, SplitUsesEachAxisOwnCellAndScale)
{
    // Output cells 300 wide and 100 high; the input advances at half the
    // output's pace across and a quarter down. A piece 400 x 120 starting at
    // (250, 50) in the region's first tile covers tile columns 0 to
    // 649 / 300 = 2 and rows 0 to 169 / 100 = 1.
    const ImOpTIDImageGeometry input{4096, 4096, 4096, 4096};
    const ImOpTIDImageGeometry output{1000, 1000, 300, 100};
    ImOpTIDRegion region(1, 1);
    region.setInput(0, 0, 0, 350, 50, 0, 0, 0, 0, 0.5, 0.25, input);
    region.setOutput(0, output, 0, 0, 700, 200);
    std::vector<Piece> pieces;
    const int sourceX = 10;
    const int sourceY = 20;
    ImOpTIDWindowWalk::split(
        region, &sourceX, &sourceY, 400, 120, 250, 50, 300, 100,
        [&](unsigned column, unsigned row, const int* sx, const int* sy, int w, int h, int px, int py) {
            pieces.push_back({static_cast<int>(column), static_cast<int>(row), sx[0], sy[0], w, h, px, py});
        });
    // Across: 50, 300, 50 output pixels; the source moves 25 and 150. Down:
    // 50 then 70 rows; the source moves trunc(50 / 4) = 12.
    expectPieces(pieces, {{0, 0, 10, 20, 50, 50, 250, 50},
                          {1, 0, 35, 20, 300, 50, 0, 50},
                          {2, 0, 185, 20, 50, 50, 0, 50},
                          {0, 1, 10, 32, 50, 70, 250, 0},
                          {1, 1, 35, 32, 300, 70, 0, 0},
                          {2, 1, 185, 32, 50, 70, 0, 0}});
}
} // namespace
