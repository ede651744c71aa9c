/*
 * Checks how the tiled image driver divides an output into rectangular regions and what each
 * region records about the input and output tiles it touches. Image geometries go into
 * layoutRegions, or tiled images into run, and the resulting regions are read back by index and
 * compared with bounds worked out by hand. Regions may be read only after a layout has succeeded,
 * so the tests assert its result first. A window with a scale or a reach has to be set before the
 * layout, because it moves the cuts. The region tests at the end need no driver: they fill or
 * query an ImOpTIDRegion directly.
 */
#include "engine/operators/ImOpTiledImageDriver.h"

#include "engine/operators/ImOpTIDFixedInputWindow.h"
#include "engine/operators/ImOpTIDRegion.h"
#include "foundation/Exception.h"
#include "foundation/ImageBufferCache.h"
#include "foundation/ImageCPU.h"
#include "foundation/TiledImageCPU.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using ProcessingEngine::ImOpTIDFixedInputWindow;
using ProcessingEngine::ImOpTIDImageGeometry;
using ProcessingEngine::ImOpTIDInputWindow;
using ProcessingEngine::ImOpTIDRegion;
using ProcessingEngine::ImOpTiledImageDriver;
using ProcessingEngine::TiledImage;
using ProcessingEngine::TiledImageCPU;

// A tiled CPU image whose tiles come from the CPU pool on first use, so that
// a large grid costs nothing until a tile is touched.
std::shared_ptr<TiledImageCPU> makeTiled(unsigned width, unsigned height, unsigned tile, unsigned overlap)
{
    return std::make_shared<TiledImageCPU>(
        width, height, ProcessingEngine::PF_GRAYSCALE, ProcessingEngine::PET_UINT8, tile, tile, overlap, nullptr,
        ProcessingEngine::ImageBufferCache<ProcessingEngine::ImageCPU>::getInstance());
}

// Inclusive output bounds of one region.
struct Bounds
{
    // Both x bounds come before both y bounds, so {1024, 2047, 0, 1023} means columns 1024 to 2047
    // of rows 0 to 1023. The brace lists in the tests depend on this order.
    int x0, x1, y0, y1;
};

// Collects the rectangles in the driver's index order, which runs across one row of regions before
// going down to the next. Only output 0 is looked at.
std::vector<Bounds> regionBounds(const ImOpTiledImageDriver& driver)
{
    std::vector<Bounds> bounds;
    for (unsigned k = 0; k < driver.getNumRegions(); ++k) {
        const ImOpTIDRegion& region = *driver.getRegion(k);
        const auto position = region.getOutputPosition(0);
        const auto size = region.getOutputSize(0);
        // Position plus size is one past the end, so 1 comes off: 2048 + 452 - 1 = 2499. The cast
        // to int comes before the subtraction, so an end of 0 would give -1 and not wrap around.
        bounds.push_back({static_cast<int>(position.x), static_cast<int>(position.x + size.x) - 1,
                          static_cast<int>(position.y), static_cast<int>(position.y + size.y) - 1});
    }
    return bounds;
}

// Compares index by index, so a right set of regions in the wrong order fails too.
void expectBounds(const ImOpTiledImageDriver& driver, const std::vector<Bounds>& expected)
{
    const std::vector<Bounds> actual = regionBounds(driver);
    // A wrong count leaves this helper before the loop can index past the end of the shorter list.
    // It ends only the helper; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE("region " + std::to_string(k));
        EXPECT_EQ(actual[k].x0, expected[k].x0);
        EXPECT_EQ(actual[k].x1, expected[k].x1);
        EXPECT_EQ(actual[k].y0, expected[k].y0);
        EXPECT_EQ(actual[k].y1, expected[k].y1);
    }
}

// Takes a plain function pointer, so the lambdas handed in cannot capture anything; the region
// they work on is passed beside them. Only the engine's Exception is caught here, and another type
// would leave the helper and fail the test.
void expectThrowsDetails(int kind, const std::string& details, void (*call)(const ImOpTIDRegion&),
                         const ImOpTIDRegion& region)
{
    try {
        call(region);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), kind);
        EXPECT_EQ(e.getDetails(), details);
    }
}

struct IdentityRow
{
    const char* name;
    std::vector<ImOpTIDImageGeometry> inputs;
    ImOpTIDImageGeometry output;
    // Tells layouts with equal region counts apart: six regions could be 3 across and 2 down or
    // the reverse.
    unsigned regionsPerRow;
    std::vector<Bounds> regions;
};

TEST(ImOpTiledImageDriver, IdentityWindowCutsAtEveryInputTileBoundary)
{
    // Cuts are the union of the tile boundaries of the inputs: tiles of 1024 and 512 over 1500
    // columns cut at 512 and 1024, which gives three columns. A size that is an exact multiple
    // adds no empty region, so 2048 rows give two bands. In the last row the input of 1100 x 500
    // ends the regions at column 1099 and row 499, although the output is larger.
    const IdentityRow rows[] = {
        {"2500 x 1500 with 1024 tiles",
         {{2500, 1500, 1024, 1024}},
         {2500, 1500, 1024, 1024},
         3,
         {{0, 1023, 0, 1023},
          {1024, 2047, 0, 1023},
          {2048, 2499, 0, 1023},
          {0, 1023, 1024, 1499},
          {1024, 2047, 1024, 1499},
          {2048, 2499, 1024, 1499}}},
        {"exactly 2048 high",
         {{1000, 2048, 1024, 1024}},
         {1000, 2048, 1024, 1024},
         1,
         {{0, 999, 0, 1023}, {0, 999, 1024, 2047}}},
        {"inputs with 1024 and 512 tiles",
         {{1500, 600, 1024, 1024}, {1500, 600, 512, 512}},
         {1500, 600, 1024, 1024},
         3,
         {{0, 511, 0, 511},
          {512, 1023, 0, 511},
          {1024, 1499, 0, 511},
          {0, 511, 512, 599},
          {512, 1023, 512, 599},
          {1024, 1499, 512, 599}}},
        {"smaller than one tile", {{300, 200, 1024, 1024}}, {300, 200, 1024, 1024}, 1, {{0, 299, 0, 199}}},
        {"the smaller input decides the covered area",
         {{1500, 600, 1024, 1024}, {1100, 500, 1024, 1024}},
         {1500, 600, 1024, 1024},
         2,
         {{0, 1023, 0, 499}, {1024, 1099, 0, 499}}},
    };
    for (const IdentityRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto numInputs = static_cast<unsigned>(row.inputs.size());
        // The number of inputs is fixed at construction, so each row needs its own driver. Without
        // a call to setWindow, each output pixel needs just the input pixel at the same place.
        ImOpTIDFixedInputWindow driver(numInputs, 1);
        ASSERT_TRUE(driver.layoutRegions(row.inputs.data(), &row.output));
        EXPECT_EQ(driver.getRegionsPerRow(), row.regionsPerRow);
        expectBounds(driver, row.regions);
        for (unsigned k = 0; k < driver.getNumRegions(); ++k) {
            for (unsigned i = 0; i < numInputs; ++i) {
                // With a cut at every boundary of every input, no region can straddle two tiles of
                // an input, so none has to be gathered from several tiles.
                EXPECT_FALSE(driver.getRegion(k)->getInput(i).multiTile) << "region " << k << " input " << i;
            }
        }
    }
}

TEST(ImOpTiledImageDriver, IdentityRegionReadsItsInputTileFromTheCellOrigin)
{
    // Region (1, 1) of 2500 x 1500 with 1024 tiles: input columns 1024 to
    // 2047, rows 1024 to 1499, all inside input tile (1, 1).
    const ImOpTIDImageGeometry image{2500, 1500, 1024, 1024};
    ImOpTIDFixedInputWindow driver(1, 1);
    // Both parameters are read as arrays with one geometry per input and per output; with one of
    // each, the address of a single geometry will do.
    ASSERT_TRUE(driver.layoutRegions(&image, &image));
    // Regions are numbered row by row with three in a row, so column 1 of row 1 is 1 * 3 + 1 = 4.
    const ImOpTIDRegion& region = *driver.getRegion(4);
    const auto& input = region.getInput(0);
    EXPECT_EQ(input.position.x, 1024u);
    EXPECT_EQ(input.position.y, 1024u);
    EXPECT_EQ(input.size.x, 1024u);
    EXPECT_EQ(input.size.y, 476u);
    EXPECT_EQ(input.tileIndex.x, 1u);
    EXPECT_EQ(input.tileIndex.y, 1u);
    // Source offsets count from the origin of the input tile, not of the image: column 1024 is the
    // first of tile 1, hence 0.
    EXPECT_EQ(input.sourceOffsetX, 0);
    EXPECT_EQ(input.sourceOffsetY, 0);
    EXPECT_EQ(region.getOutputTileIndex(0).x, 1u);
    EXPECT_EQ(region.getOutputTileIndex(0).y, 1u);
    EXPECT_EQ(region.getOutputTileOffset(0).x, 0u);
    EXPECT_EQ(region.getOutputTileOffset(0).y, 0u);
    EXPECT_FALSE(region.isOutputMultiTile(0));
}

TEST(ImOpTiledImageDriver, RegionInsideAnInputTileCanSpanOutputTiles)
{
    // Output tiles of 512 under input tiles of 1024: the second region column
    // starts in output tile 2 and covers output tiles 2 and 3.
    const ImOpTIDImageGeometry input{2048, 512, 1024, 1024};
    const ImOpTIDImageGeometry output{2048, 512, 512, 512};
    ImOpTIDFixedInputWindow driver(1, 1);
    ASSERT_TRUE(driver.layoutRegions(&input, &output));
    // Only input tile boundaries cut the layout. The output tile edges at 512 and 1536 fall inside
    // the regions and are left for isOutputMultiTile to report.
    expectBounds(driver, {{0, 1023, 0, 511}, {1024, 2047, 0, 511}});
    const ImOpTIDRegion& region = *driver.getRegion(1);
    EXPECT_TRUE(region.isOutputMultiTile(0));
    EXPECT_EQ(region.getOutputTileIndex(0).x, 2u);
    EXPECT_EQ(region.getOutputTileOffset(0).x, 0u);
    // The input and output flags are independent: the region reads a single input tile while it
    // writes to two output tiles.
    EXPECT_FALSE(region.getInput(0).multiTile);
}

TEST(ImOpTiledImageDriver, ScaledInputIsLaidOutInOutputPixels)
{
    // An input at half the output's resolution: its 1024-pixel tiles are 2048
    // output pixels apart, and its 1250 columns cover 2500 output columns.
    ImOpTIDFixedInputWindow driver(1, 1);
    ImOpTIDInputWindow window;
    // The scale is input pixels per output pixel, so lengths in the input are divided by it to get
    // output pixels: 1024 / 0.5 = 2048.
    window.xScale = 0.5;
    window.yScale = 0.5;
    driver.setWindow(window);
    const ImOpTIDImageGeometry input{1250, 300, 1024, 1024};
    const ImOpTIDImageGeometry output{2500, 600, 1024, 1024};
    ASSERT_TRUE(driver.layoutRegions(&input, &output));
    EXPECT_EQ(driver.getInputStepX(0), 2048);
    expectBounds(driver, {{0, 2047, 0, 599}, {2048, 2499, 0, 599}});
    const auto& second = driver.getRegion(1)->getInput(0);
    // Back in input pixels the region starts at 2048 * 0.5 = 1024, the first column of input tile
    // 1.
    EXPECT_EQ(second.position.x, 1024u);
    EXPECT_EQ(second.size.x, 226u); // input columns 1024 to trunc(2499 / 2) = 1249
    EXPECT_EQ(second.tileIndex.x, 1u);
}

TEST(ImOpTiledImageDriver, WindowWithReachPutsStripsAroundTileBoundaries)
{
    // Reach 2 on every side, 1024 tiles: inner regions stop 2 pixels before a
    // boundary, strips run from 2 before to 2 after it.
    ImOpTIDFixedInputWindow driver(1, 1);
    ImOpTIDInputWindow window;
    window.left = -2;
    window.right = 2;
    window.top = -2;
    window.bottom = 2;
    driver.setWindow(window);
    const ImOpTIDImageGeometry image{2500, 1500, 1024, 1024};
    ASSERT_TRUE(driver.layoutRegions(&image, &image, 8192));
    EXPECT_EQ(driver.getRegionsPerRow(), 5u);
    // Boundaries at 1024 and 2048 each get a strip of five columns, both ends included, between
    // three inner regions. The height of 1500 holds only the boundary at 1024, so there are three
    // bands.
    const int columns[5][2] = {{0, 1021}, {1022, 1026}, {1027, 2045}, {2046, 2050}, {2051, 2499}};
    const int bands[3][2] = {{0, 1021}, {1022, 1026}, {1027, 1499}};
    std::vector<Bounds> expected;
    // Bands form the outer loop because the regions are numbered across before down.
    for (const auto& band : bands) {
        for (const auto& column : columns) {
            expected.push_back({column[0], column[1], band[0], band[1]});
        }
    }
    expectBounds(driver, expected);

    // The first strip straddles input tiles 0 and 1: it is gathered, and the
    // window starts 2 pixels into the gathered buffer; in the first row band
    // there is nothing above row 0, so the upward reach is cut to 0.
    const auto& strip = driver.getRegion(1)->getInput(0);
    EXPECT_TRUE(strip.multiTile);
    // The strip starts at column 1022 and reaches back to 1020, where the gathered buffer begins:
    // 1022 - 1020 = 2.
    EXPECT_EQ(strip.sourceOffsetX, 2);
    EXPECT_EQ(strip.top, 0);
    EXPECT_EQ(strip.sourceOffsetY, 0);
    // The inner region after it lies inside tile 1, 3 pixels from its origin.
    const auto& inner = driver.getRegion(2)->getInput(0);
    EXPECT_FALSE(inner.multiTile);
    EXPECT_EQ(inner.tileIndex.x, 1u);
    // 1027 - 1024 = 3. A reach of 2 goes back to column 1025, which is still in tile 1, so this
    // region needs no gathering.
    EXPECT_EQ(inner.sourceOffsetX, 3);
}

TEST(ImOpTiledImageDriver, DifferentScalesAcrossAndDownWithNonSquareOutputTiles)
{
    // Input at half the output's resolution across and a quarter down, in
    // 100 x 100 cells: its cell boundaries are ceil(100 / 0.5) = 200 output
    // columns and ceil(100 / 0.25) = 400 output rows apart, and its 150 x 60
    // pixels cover 300 x 240 output pixels. Output tiles are 256 wide and
    // 128 high.
    ImOpTIDFixedInputWindow driver(1, 1);
    ImOpTIDInputWindow window;
    // Unequal scales, like the unequal tile sides below, make a mix-up of x and y change the
    // expected numbers.
    window.xScale = 0.5;
    window.yScale = 0.25;
    driver.setWindow(window);
    const ImOpTIDImageGeometry input{150, 60, 100, 100};
    const ImOpTIDImageGeometry output{300, 240, 256, 128};
    ASSERT_TRUE(driver.layoutRegions(&input, &output));
    EXPECT_EQ(driver.getInputStepX(0), 200);
    EXPECT_EQ(driver.getInputStepY(0), 400);
    // The column boundary at 200 lies inside the 300 output columns and makes two regions; the row
    // boundary at 400 lies beyond the 240 rows and cuts nothing.
    EXPECT_EQ(driver.getRegionsPerRow(), 2u);
    expectBounds(driver, {{0, 199, 0, 239}, {200, 299, 0, 239}});

    // The second region reads input columns 100 to trunc(299 / 2) = 149 and
    // rows 0 to trunc(239 / 4) = 59, in input tile (1, 0); it starts in
    // output tile column 200 / 256 = 0, 200 pixels in, and runs into the
    // next tile column and (239 / 128) the next tile row.
    const ImOpTIDRegion& second = *driver.getRegion(1);
    const auto& in = second.getInput(0);
    EXPECT_EQ(in.position.x, 100u);
    EXPECT_EQ(in.size.x, 50u);
    EXPECT_EQ(in.position.y, 0u);
    EXPECT_EQ(in.size.y, 60u);
    EXPECT_EQ(in.tileIndex.x, 1u);
    EXPECT_EQ(in.tileIndex.y, 0u);
    EXPECT_EQ(second.getOutputTileIndex(0).x, 0u);
    EXPECT_EQ(second.getOutputTileIndex(0).y, 0u);
    EXPECT_EQ(second.getOutputTileOffset(0).x, 200u);
    EXPECT_EQ(second.getOutputTileOffset(0).y, 0u);
    EXPECT_TRUE(second.isOutputMultiTile(0));
}

TEST(ImOpTiledImageDriver, FractionalScaleAndReachRoundOutward)
{
    // Scale 0.3 and a reach of 1 input pixel each way: in output pixels the
    // reach is 1 / 0.3 = 3.33, taken as 4 on both sides (floor of -3.33 to
    // the left and up, ceil of 3.33 to the right and down); cells of 100 are
    // ceil(333.3) = 334 output pixels apart and 200 input pixels cover
    // ceil(666.7) = 667 output pixels.
    ImOpTIDFixedInputWindow driver(1, 1);
    ImOpTIDInputWindow window;
    window.left = -1;
    window.right = 1;
    window.top = -1;
    window.bottom = 1;
    window.xScale = 0.3;
    window.yScale = 0.3;
    driver.setWindow(window);
    const ImOpTIDImageGeometry input{200, 200, 100, 100};
    const ImOpTIDImageGeometry output{667, 667, 512, 256};
    ASSERT_TRUE(driver.layoutRegions(&input, &output, 8192));
    EXPECT_EQ(driver.getInputStepX(0), 334);
    // Only the boundary at 334 falls inside the output, since the next one, at 668, is past the
    // last column, 666. That leaves one strip between two inner parts.
    EXPECT_EQ(driver.getRegionsPerRow(), 3u);
    // Inner part up to 334 - 4 - 1, the strip 334 - 4 to 334 + 4, the rest.
    const int spans[3][2] = {{0, 329}, {330, 338}, {339, 666}};
    std::vector<Bounds> expected;
    for (const auto& band : spans) {
        for (const auto& column : spans) {
            expected.push_back({column[0], column[1], band[0], band[1]});
        }
    }
    expectBounds(driver, expected);
}

TEST(ImOpTiledImageDriver, RefusesWithoutFixedWindowOrWithMixedOutputTiles)
{
    const ImOpTIDImageGeometry image{2500, 1500, 1024, 1024};
    {
        SCOPED_TRACE("base driver");
        ImOpTiledImageDriver driver(1, 1);
        ImOpTIDInputWindow window;
        // The base class has no fixed window to offer, and without one layoutRegions returns false
        // and leaves the driver with no regions.
        EXPECT_FALSE(driver.getFixedInputWindow(0, &window));
        EXPECT_FALSE(driver.layoutRegions(&image, &image));
        EXPECT_EQ(driver.getNumRegions(), 0u);
    }
    {
        SCOPED_TRACE("outputs with different tiles");
        const ImOpTIDImageGeometry outputs[2] = {{2500, 1500, 1024, 1024}, {2500, 1500, 512, 512}};
        ImOpTIDFixedInputWindow driver(1, 2);
        // The input could be laid out by itself; it is the two outputs of equal size but different
        // tiles that make the layout fail, again with no regions left.
        EXPECT_FALSE(driver.layoutRegions(&image, outputs));
        EXPECT_EQ(driver.getNumRegions(), 0u);
    }
}

TEST(ImOpTiledImageDriver, RunCutsTiledImagesAtTheirTileCells)
{
    // Tiles of 1024 with an overlap of 2 start every 1022 pixels.
    const auto image = makeTiled(2500, 1500, 1024, 2);
    TiledImage* inputs[] = {image.get()};
    TiledImage* outputs[] = {image.get()};
    ImOpTIDFixedInputWindow driver(1, 1);
    // Here the geometry comes from the images themselves. The same image may stand as input and
    // output, and the regions can still be read after run has returned.
    ASSERT_TRUE(driver.run(inputs, outputs));
    EXPECT_EQ(driver.getRegionsPerRow(), 3u);
    expectBounds(driver, {{0, 1021, 0, 1021},
                          {1022, 2043, 0, 1021},
                          {2044, 2499, 0, 1021},
                          {0, 1021, 1022, 1499},
                          {1022, 2043, 1022, 1499},
                          {2044, 2499, 1022, 1499}});
    EXPECT_EQ(driver.getRegion(4)->getInput(0).tileIndex.x, 1u);
    // Column 1022 opens the cell of tile 1, hence offset 0. Dividing by the tile size of 1024 in
    // place of the cell size would put it in tile 0 at offset 1022.
    EXPECT_EQ(driver.getRegion(4)->getInput(0).sourceOffsetX, 0);
}

TEST(ImOpTiledImageDriver, RunIsFalseForABaseDriverAndRefusesMissingImages)
{
    const auto image = makeTiled(2500, 1500, 1024, 2);
    TiledImage* images[] = {image.get()};
    ImOpTiledImageDriver base(1, 1);
    // A driver without a fixed window makes run return false, whereas missing images, below, raise
    // an exception.
    EXPECT_FALSE(base.run(images, images));
    EXPECT_EQ(base.getNumRegions(), 0u);

    ImOpTIDFixedInputWindow driver(1, 1);
    TiledImage* missing[] = {nullptr};
    const char* details = "NULL pointer passed to ProcessingEngine::ImOpTiledImageDriver::run";
    // Covers an array holding a null image and a null array, which must give the same message. The
    // cast gives both list entries the type TiledImage**, without which the loop's list type could
    // not be deduced.
    for (auto* inputs : {missing, static_cast<TiledImage**>(nullptr)}) {
        try {
            driver.run(inputs, images);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
            EXPECT_EQ(e.getDetails(), details);
        }
    }
}

TEST(ImOpTiledImageDriver, FixedWindowIsTheSameForEveryInput)
{
    ImOpTIDFixedInputWindow driver(3, 1);
    ImOpTIDInputWindow window;
    window.left = -1;
    window.bottom = 4;
    window.xScale = 2.0;
    driver.setWindow(window);
    for (unsigned i = 0; i < 3; ++i) {
        // A fresh result for each input, so values from the previous round cannot hide a call that
        // fills in nothing.
        ImOpTIDInputWindow out;
        ASSERT_TRUE(driver.getFixedInputWindow(i, &out));
        EXPECT_EQ(out.left, -1);
        EXPECT_EQ(out.bottom, 4);
        EXPECT_EQ(out.xScale, 2.0);
    }
    // A null result pointer is answered with false, not with an exception.
    EXPECT_FALSE(driver.getFixedInputWindow(0, nullptr));
}

struct GatherRow
{
    const char* name;
    unsigned x, width;
    // Reach to the left in input pixels, negative for pixels before the region; expectedLeft is
    // what remains of it after setInput.
    int left;
    bool multiTile;
    int expectedLeft;
    int expectedSourceOffsetX;
};

// Follows the two meanings of sourceOffsetX. Inside one tile it is the distance from the tile
// origin, so x = 100 gives 100. Across a tile edge the input is gathered into a buffer that starts
// at the reach, so the offset equals the reach: columns 1020 to 1029 with a reach of 3 start the
// buffer at 1017 and give 3. A gathered reach is cut at column 0, so x = 1 leaves only 1 of the 3
// pixels.
TEST(ImOpTIDRegion, GatheredInputStartsInsideItsBufferByTheReach)
{
    const ImOpTIDImageGeometry input{3000, 100, 1024, 1024};
    // The second row ends on 824 + 200 - 1 = 1023, the last column of tile 0, and so is not
    // gathered; one more column would cross the edge.
    const GatherRow rows[] = {
        {"inside one tile keeps its offset", 100, 200, -3, false, -3, 100},
        {"ends exactly at the tile edge", 824, 200, -3, false, -3, 824},
        {"across a tile edge", 1020, 10, -3, true, -3, 3},
        {"reach cut at the image start", 0, 1030, -3, true, 0, 0},
        {"reach cut at the offset", 1, 1030, -3, true, -1, 1},
    };
    for (const GatherRow& row : rows) {
        SCOPED_TRACE(row.name);
        ImOpTIDRegion region(1, 0);
        region.setInput(0, row.x, 10, row.width, 20, row.left, 2, 0, 0, 1.0, 1.0, input);
        const auto& entry = region.getInput(0);
        EXPECT_EQ(entry.multiTile, row.multiTile);
        EXPECT_EQ(entry.left, row.expectedLeft);
        EXPECT_EQ(entry.sourceOffsetX, row.expectedSourceOffsetX);
        // The index is that of the tile holding the region's first column, even when the input is
        // gathered from more than one tile.
        EXPECT_EQ(entry.tileIndex.x, row.x / 1024);
    }
}

TEST(ImOpTIDRegion, RefusesSocketIndicesOutOfRange)
{
    // Two inputs and one output make 2 the first input index out of range and 1 the first output
    // index out of range.
    const ImOpTIDRegion region(2, 1);
    using Call = void (*)(const ImOpTIDRegion&);
    // Lambdas without captures convert to the function pointer type that expectThrowsDetails
    // takes.
    const Call calls[] = {
        [](const ImOpTIDRegion& r) { r.getInputPosition(2); },
        [](const ImOpTIDRegion& r) { r.getOutputPosition(1); },
        [](const ImOpTIDRegion& r) { r.getOutputTileIndex(1); },
        [](const ImOpTIDRegion& r) { r.getOutputTileOffset(1); },
        [](const ImOpTIDRegion& r) { r.getOutputSize(1); },
        [](const ImOpTIDRegion& r) { r.isOutputMultiTile(1); },
    };
    for (Call call : calls) {
        expectThrowsDetails(ET_INVALID_PARAMETERS, "Index out of bounds", call, region);
    }
    // The last valid indices must still be accepted, even though neither setInput nor setOutput
    // has been called on this region.
    EXPECT_NO_THROW(region.getInputPosition(1));
    EXPECT_NO_THROW(region.getOutputPosition(0));
}
} // namespace
