/*
 * Checks how a picture is cut into overlapping tiles, how the repeated borders are kept up to
 * date, and how tiles are borrowed from a shared buffer pool. An image pixel in an overlap belongs
 * to the tile further right or down. Taking that tile for writing sets stale flags on the
 * neighbours that repeat its pixels, and taking such a neighbour for reading copies the flagged
 * strips and clears its flags. Pixel checks compare tiles with pictures whose colours encode their
 * position, or with the same operation done on a plain image.
 */
#include "foundation/TiledImage.h"

#include "foundation/Exception.h"
#include "foundation/ImageBufferCache.h"
#include "foundation/ImageCPU.h"
#include "foundation/TiledImageCPU.h"
#include "support/CodedImages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The grid, the tile accessors and the border protocol of tiled images, on
// CPU tiles (no OpenGL needed). Small custom tile sizes keep the pictures
// tiny: with tiles of 4 x 4 and an overlap of 2 the step is 2, so a 6 x 6
// image is a 3 x 3 grid.

namespace
{
using namespace ProcessingEngine;
using CodedImages::Pixel;

std::vector<unsigned> tileWidths(TiledImage& image)
{
    std::vector<unsigned> widths;
    // Row 0 stands for all rows. peekTile gives null for a tile that is not allocated, so this
    // helper needs an image whose tiles exist, such as one built without a pool.
    for (std::uint32_t c = 0; c < image.getColumns(); ++c)
        widths.push_back(image.peekTile(image.calcTileArrayIndex(c, 0))->getWidth());
    return widths;
}

std::vector<unsigned> tileHeights(TiledImage& image)
{
    std::vector<unsigned> heights;
    for (std::uint32_t r = 0; r < image.getRows(); ++r)
        heights.push_back(image.peekTile(image.calcTileArrayIndex(0, r))->getHeight());
    return heights;
}

ImageCPU& cpuTile(const std::shared_ptr<Image>& tile)
{
    // A tile of another image class makes the cast throw std::bad_cast. The reference does not own
    // the tile, so the image or another holder must keep it alive while it is used.
    return dynamic_cast<ImageCPU&>(*tile);
}

/// Tiles of `tile` x `tile` pixels, no pool, every tile allocated.
std::shared_ptr<TiledImageCPU> tiledRGBA(unsigned width, unsigned height, unsigned tile, unsigned overlap)
{
    return std::make_shared<TiledImageCPU>(width, height, PF_RGBA, PET_UINT8, tile, tile, overlap, nullptr, nullptr);
}

using CodedImages::expectTilesShow;

// Passes when the call throws Exception with exactly this kind and text. Another exception type is
// not caught here and fails the test through the framework.
void expectInvalid(const std::function<void()>& call, int kind, const std::string& details)
{
    try {
        call();
        ADD_FAILURE() << "no exception; expected: " << details;
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), kind);
        EXPECT_EQ(e.getDetails(), details);
    }
}

TEST(TiledImage, GridAndTileSizesFollowStepAndOverlap)
{
    struct Row
    {
        const char* name;
        unsigned width, height, tile, overlap;
        std::uint32_t columns, rows;
        std::vector<unsigned> widths, heights;
    };
    // The step is tile minus overlap, and the number of columns is the width divided by the step,
    // rounded up. For 3000 with a step of 1022, tiles start at 0, 1022 and 2044, and the last is
    // 3000 - 2044 = 956 wide. For 2044 a third tile would start right at the edge, so there are
    // two, the second 2044 - 1022 = 1022 wide. Rows follow the same rule.
    const Row rows[] = {
        {"3000x2000", 3000, 2000, 1024, 2, 3, 2, {1024, 1024, 956}, {1024, 978}},
        {"1024x768", 1024, 768, 1024, 2, 2, 1, {1024, 2}, {768}},
        // Tile 0 reaches one column past the picture; the last tile is 1 wide.
        {"1023x1", 1023, 1, 1024, 2, 2, 1, {1024, 1}, {1}},
        // Never a tile 0 wide.
        {"2044x1", 2044, 1, 1024, 2, 2, 1, {1024, 1022}, {1}},
        {"1x1", 1, 1, 1024, 2, 1, 1, {1}, {1}},
        // Without an overlap and without a pool the last tiles are cut too.
        {"10x7, overlap 0", 10, 7, 4, 0, 3, 2, {4, 4, 2}, {4, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TiledImageCPU image(row.width, row.height, PF_GRAYSCALE, PET_UINT8, row.tile, row.tile, row.overlap, nullptr,
                            nullptr);
        EXPECT_EQ(image.getColumns(), row.columns);
        EXPECT_EQ(image.getRows(), row.rows);
        EXPECT_EQ(image.getTileCount(), row.columns * row.rows);
        EXPECT_EQ(image.getStepX(), row.tile - row.overlap);
        EXPECT_DOUBLE_EQ(image.getHalfOverlap(), row.overlap / 2.0);
        // Both size lists are read from allocated tiles, so they check the real buffers as well as
        // the grid arithmetic above.
        EXPECT_EQ(tileWidths(image), row.widths);
        EXPECT_EQ(tileHeights(image), row.heights);
    }
}

TEST(TiledImage, IndexOperationsMapBetweenCellsAndIndices)
{
    TiledImageCPU image(3000, 3000, PF_GRAYSCALE, PET_UINT8, 1024, 1024, 2, nullptr,
                        std::make_shared<ImageBufferCache<ImageCPU>>());
    ASSERT_EQ(image.getColumns(), 3u);
    // The start value 99 is no valid cell here, so an output that is not written shows up. Indices
    // run row by row: 7 = 2 * 3 + 1 is column 1 of row 2.
    std::uint32_t column = 99, row = 99;
    image.calc2DIndices(7, &column, &row);
    EXPECT_EQ(column, 1u);
    EXPECT_EQ(row, 2u);
    // Either output may be null when the caller wants just the other one.
    image.calc2DIndices(5, nullptr, &row);
    EXPECT_EQ(row, 1u);
    EXPECT_EQ(image.calcTileArrayIndex(2, 1), 5u);
    // A position maps to the tile that owns it, by dividing by the step of 1022. Column 1022 also
    // lies in the overlap of tile 0, which reaches to 1023, yet it belongs to tile 1. Row 2044 is
    // tile row 2, so the index is 2 * 3 + 0 = 6.
    EXPECT_EQ(image.calcTileIndexAt(1021, 0), 0u);
    EXPECT_EQ(image.calcTileIndexAt(1022, 0), 1u);
    EXPECT_EQ(image.calcTileIndexAt(0, 2044), 6u);
}

TEST(TiledImage, RefusesPositionsOutsideTheGrid)
{
    auto pool = std::make_shared<ImageBufferCache<ImageCPU>>();
    TiledImageCPU image(6, 6, PF_GRAYSCALE, PET_UINT8, 4, 4, 2, nullptr, pool);
    // Needed for the missing-pool errors: the indices passed to this image are valid, so the pool
    // is the one thing left to complain about.
    TiledImageCPU unpooled(6, 6, PF_GRAYSCALE, PET_UINT8, 4, 4, 2, nullptr, nullptr);
    struct Row
    {
        const char* name;
        std::function<void()> call;
        int kind;
        const char* details;
    };
    // The grid is 3 x 3, so 3 is the first bad column or row and 9 the first bad index. Pixel row
    // 6 gives tile row 6 / 2 = 3. Calls that convert a cell through calcTileArrayIndex report that
    // method's name, so the expected text also fixes where the refusal happens.
    const Row rows[] = {
        {"calcTileArrayIndex column", [&] { image.calcTileArrayIndex(3, 0); }, ET_INVALID_PARAMETERS,
         "Invalid index/indices in ProcessingEngine::TiledImage::calcTileArrayIndex"},
        {"calcTileIndexAt", [&] { image.calcTileIndexAt(0, 6); }, ET_INVALID_PARAMETERS,
         "Invalid index/indices in ProcessingEngine::TiledImage::calcTileArrayIndex"},
        {"getTile", [&] { image.getTile(0, 3, TA_READ); }, ET_INVALID_PARAMETERS,
         "Invalid index/indices in ProcessingEngine::TiledImage::calcTileArrayIndex"},
        {"syncTileBorders", [&] { image.syncTileBorders(3, 3); }, ET_INVALID_PARAMETERS,
         "Invalid index/indices in ProcessingEngine::TiledImage::calcTileArrayIndex"},
        {"calc2DIndices", [&] { image.calc2DIndices(9, nullptr, nullptr); }, ET_INVALID_PARAMETERS,
         "Invalid index in ProcessingEngine::TiledImage::calc2DIndices"},
        {"getTileByIdx", [&] { image.getTileByIdx(9, TA_WRITE); }, ET_INVALID_PARAMETERS,
         "Invalid index in ProcessingEngine::TiledImage::getTileByIdx"},
        {"allocateTile", [&] { image.allocateTile(0, 3); }, ET_INVALID_PARAMETERS,
         "Invalid index/indices in ProcessingEngine::TiledImage::allocateTile"},
        {"deallocateTile", [&] { image.deallocateTile(9); }, ET_INVALID_PARAMETERS,
         "Invalid index in ProcessingEngine::TiledImage::deallocateTile"},
        {"allocateTile without pool", [&] { unpooled.allocateTile(0, 0); }, ET_UNKNOWN,
         "No image buffer cache was provided"},
        {"deallocateTile without pool", [&] { unpooled.deallocateTile(0); }, ET_UNKNOWN,
         "No image buffer cache was provided"},
        {"deallocateAllTiles without pool", [&] { unpooled.deallocateAllTiles(); }, ET_UNKNOWN,
         "No image buffer cache was provided"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectInvalid(row.call, row.kind, row.details);
    }
    // No tile is made by a refused call: the pool still holds only the one
    // the constructor tried.
    EXPECT_EQ(pool->getBufferCount(), 1u);
}

// An overlap equal to a tile side makes the step 0, and tiles would no longer advance. The first
// call has this in both directions, the second just in height, where 8 - 8 = 0 while the width is
// fine.
TEST(TiledImage, RefusesAnOverlapAsWideAsATile)
{
    expectInvalid([] { TiledImageCPU(3000, 2000, PF_RGB, PET_UINT8, 1024, 1024, 1024, nullptr, nullptr); },
                  ET_INVALID_PARAMETERS, "ERROR: Image tile overlap exceeds tile dimensions.");
    expectInvalid([] { TiledImageCPU(3000, 2000, PF_RGB, PET_UINT8, 1024, 8, 8, nullptr, nullptr); },
                  ET_INVALID_PARAMETERS, "ERROR: Image tile overlap exceeds tile dimensions.");
}

// Border flags of a 3 x 3 grid, listed by tile index.
using Flags = std::vector<int>;

// Takes a snapshot of the flags without touching a tile. Bit 0x01 stands for the right strip, 0x02
// for the bottom strip and 0x04 for the corner between them.
Flags flagsOf(const TiledImage& image)
{
    Flags flags;
    for (std::uint32_t i = 0; i < image.getTileCount(); ++i)
        flags.push_back(image.getBorderFlags(i));
    return flags;
}

TEST(TiledImage, WritesMarkTheNeighboursWhoseBordersRepeatTheTileAndReadsRefreshThem)
{
    // 6 x 6, tiles 4 x 4, overlap 2: tile (c, r) holds image columns 2c to
    // 2c + 3 and rows 2r to 2r + 3.
    auto source = CodedImages::makeCoded(6, 6);
    TiledImageCPU image(6, 6, PF_RGBA, PET_UINT8, 4, 4, 2, nullptr, nullptr);
    image.copy(*source);
    // The flags are checked after this comparison, so the test does not claim what they are
    // straight after copy.
    expectTilesShow(image, CodedImages::codeAt);
    ASSERT_EQ(flagsOf(image), Flags(9, 0));

    // Repaint the own part of tile (1, 1), image pixels (2..3, 2..3).
    const Pixel paint = {200, 100, 50, 255};
    ImageCPU& centre = cpuTile(image.getTile(1, 1, TA_WRITE));
    // With a step of 2, the first two columns and rows of a tile are the ones no tile further
    // right or down repeats as its own. Local (0, 0) of this tile is image pixel (2, 2), which
    // tile (0, 0) shows at its local (2, 2).
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 2; ++x)
            CodedImages::setPixel(centre, x, y, paint);
    // Left neighbour: right border; upper: bottom border; upper-left: corner.
    EXPECT_EQ(flagsOf(image), (Flags{0x04, 0x02, 0, 0x01, 0, 0, 0, 0, 0}));

    // Mark the strips of tile (0, 0) that must not be refreshed: its right
    // strip (from tile (1, 0)) and bottom strip (from tile (0, 1)).
    ImageCPU& corner = cpuTile(image.peekTile(0));
    const Pixel marker = {1, 2, 3, 4};
    // Both markers differ from the true picture. If the read copied more than the flagged corner,
    // they would be overwritten and the checks below would fail.
    CodedImages::setPixel(corner, 2, 0, marker);
    CodedImages::setPixel(corner, 0, 2, marker);

    // Clears 0x04 of tile 0 and leaves the flags of tiles 1 and 3, because a refresh settles the
    // debt of the tile being read and no other.
    ImageCPU& refreshed = cpuTile(image.getTileByIdx(0, TA_READ));
    EXPECT_EQ(CodedImages::pixelAt(refreshed, 2, 2), paint) << "corner copied from tile (1, 1)";
    EXPECT_EQ(CodedImages::pixelAt(refreshed, 3, 3), paint);
    EXPECT_EQ(CodedImages::pixelAt(refreshed, 2, 0), marker) << "right strip left alone";
    EXPECT_EQ(CodedImages::pixelAt(refreshed, 0, 2), marker) << "bottom strip left alone";
    EXPECT_EQ(flagsOf(image), (Flags{0, 0x02, 0, 0x01, 0, 0, 0, 0, 0}));

    // Tile (0, 1) starts at image row 2, so its local (2, 0) is image pixel (2, 2), one of the
    // painted ones. Its local (2, 2) is image pixel (2, 4), which was not painted.
    ImageCPU& left = cpuTile(image.getTile(0, 1, TA_READ));
    EXPECT_EQ(CodedImages::pixelAt(left, 2, 0), paint) << "right strip copied from tile (1, 1)";
    EXPECT_EQ(CodedImages::pixelAt(left, 3, 1), paint);
    EXPECT_EQ(CodedImages::pixelAt(left, 2, 2), CodedImages::codeAt(2, 4)) << "its corner comes from tile (1, 2)";
    EXPECT_EQ(flagsOf(image), (Flags{0, 0x02, 0, 0, 0, 0, 0, 0, 0}));

    // A write to the first tile marks nothing: no neighbour repeats it.
    image.getTile(0, 0, TA_WRITE);
    EXPECT_EQ(flagsOf(image), (Flags{0, 0x02, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(TiledImage, AStaleTileTakenForWritingIsRefreshedAtItsNextRead)
{
    // A pass that writes every tile of an output in turn: tile (0, 0) goes
    // stale when tile (1, 0) is written, is itself written (its own pixels),
    // and its right border must show tile (1, 0)'s latest pixels once read.
    auto source = CodedImages::makeCoded(6, 6);
    TiledImageCPU image(6, 6, PF_RGBA, PET_UINT8, 4, 4, 2, nullptr, nullptr);
    image.copy(*source);
    expectTilesShow(image, CodedImages::codeAt);
    ASSERT_EQ(flagsOf(image), Flags(9, 0));

    const Pixel first = {10, 20, 30, 255};
    const Pixel second = {40, 50, 60, 255};
    // Local (0, 0) of tile (1, 0) is image pixel (2, 0), repeated by tile (0, 0) at its local (2,
    // 0).
    CodedImages::setPixel(cpuTile(image.getTile(1, 0, TA_WRITE)), 0, 0, first);
    ASSERT_EQ(image.getBorderFlags(0), TiledImage::kStaleRight);

    ImageCPU& written = cpuTile(image.getTile(0, 0, TA_WRITE));
    // The mark has to survive a write access. If it were dropped without a copy, a read straight
    // afterwards would show outdated pixels in columns 2 and 3.
    EXPECT_EQ(image.getBorderFlags(0), TiledImage::kStaleRight) << "writing refreshes nothing yet";
    CodedImages::setPixel(written, 0, 0, second);

    // Writes into a strip that is already stale. The flag does not count writes, so the single
    // read below must bring both this pixel and the earlier one.
    CodedImages::setPixel(cpuTile(image.getTile(1, 0, TA_WRITE)), 1, 0, second);
    ImageCPU& read = cpuTile(image.getTileByIdx(0, TA_READ));
    EXPECT_EQ(image.getBorderFlags(0), 0);
    EXPECT_EQ(CodedImages::pixelAt(read, 0, 0), second) << "its own pixels kept";
    EXPECT_EQ(CodedImages::pixelAt(read, 2, 0), first) << "right border from tile (1, 0)";
    EXPECT_EQ(CodedImages::pixelAt(read, 3, 0), second);
}

TEST(TiledImage, BordersPastThePictureRepeatItsEdge)
{
    // Tiles 4 x 4, overlap 2 (step 2), image 3 x 3: tile 0 is 4 x 4 and
    // reaches a column and a row past the picture; its neighbours are 1 pixel
    // wide or high (as with an image 1023 wide and tiles of 1024).
    auto image = tiledRGBA(3, 3, 4, 2);
    ASSERT_EQ(tileWidths(*image), (std::vector<unsigned>{4, 1}));
    // The checks below look through this reference, so the read must refresh the tile in place and
    // not replace it.
    ImageCPU& first = cpuTile(image->peekTile(0));
    // Paints the narrow neighbours and returns what tile 0 must show afterwards, indexed by row
    // and then column. All three strips of tile 0 are then stale: 0x01 + 0x02 + 0x04 = 0x07.
    const auto expected = CodedImages::paintNarrowNeighbours(*image);
    ASSERT_EQ(image->getBorderFlags(0), 0x07);

    image->getTileByIdx(0, TA_READ);
    EXPECT_EQ(image->getBorderFlags(0), 0);
    // The picture ends at column 2 and row 2, so local column 3 and row 3 have no image pixel
    // behind them and must repeat the last real ones.
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x)
            EXPECT_EQ(CodedImages::pixelAt(first, x, y), expected[y][x]) << "(" << x << ", " << y << ")";
}

TEST(TiledImage, WritesToATileReachingPastThePictureLeaveThatPartStale)
{
    auto image = tiledRGBA(3, 3, 4, 2);
    // The tile is 4 x 4 over a 3 x 3 picture, so the writer also gets a column and a row that
    // belong to no image pixel. The access alone marks the tile itself, even though nothing is
    // painted, and the next read restores that part. In the 6 x 6 grid above, a write to tile 0
    // leaves its own flags alone.
    image->getTileByIdx(0, TA_WRITE);
    EXPECT_EQ(image->getBorderFlags(0), 0x07);
    image->getTileByIdx(0, TA_READ);
    EXPECT_EQ(image->getBorderFlags(0), 0);
}

TEST(TiledImage, WithoutOverlapNothingIsEverStale)
{
    auto pool = std::make_shared<ImageBufferCache<ImageCPU>>();
    TiledImageCPU image(10, 7, PF_RGBA, PET_UINT8, 4, 4, 0, nullptr, pool);
    // Tile (1, 1) has neighbours to the left, above and diagonally, so with any overlap this write
    // would set flags.
    image.getTile(1, 1, TA_WRITE);
    for (std::uint32_t i = 0; i < image.getTileCount(); ++i)
        EXPECT_EQ(image.getBorderFlags(i), 0);
    // Pool tiles keep the full tile size in the last column and row.
    EXPECT_EQ(image.getTile(2, 1, TA_READ)->getWidth(), 4u);
    // The picture leaves just 10 - 8 = 2 columns and 7 - 4 = 3 rows for this tile, and without a
    // pool it would be cut to that size.
    EXPECT_EQ(image.getTile(2, 1, TA_READ)->getHeight(), 4u);
}

TEST(TiledImage, CopyFillsEveryTileAndItsBorders)
{
    struct Row
    {
        const char* name;
        unsigned width, height, tile, overlap;
    };
    // With overlap 1 the step is 3, so 11 columns give tiles at 0, 3, 6 and 9, the last 2 wide. In
    // the second case the step is 2 and the tile at column 6 holds a single column.
    const Row rows[] = {{"odd sizes, overlap 1", 11, 7, 4, 1},
                        {"last column 1 wide", 7, 5, 4, 2},
                        {"overlap 0", 9, 9, 4, 0},
                        {"one tile", 3, 2, 4, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto source = CodedImages::makeCoded(row.width, row.height);
        auto image = tiledRGBA(row.width, row.height, row.tile, row.overlap);
        image->copy(*source);
        expectTilesShow(*image, CodedImages::codeAt);
    }
}

TEST(TiledImage, CopyRefusesAnotherSizeFormatOrType)
{
    auto image = tiledRGBA(8, 6, 4, 2);
    // Each candidate differs from the 8 x 6 RGBA byte image in one property: width, height,
    // channel order or channel type. The BGRA one needs as many bytes as the target, so comparing
    // buffer sizes would not be enough.
    const std::shared_ptr<ImageCPU> others[] = {
        std::make_shared<ImageCPU>(7, 6, PF_RGBA, PET_UINT8, nullptr),
        std::make_shared<ImageCPU>(8, 5, PF_RGBA, PET_UINT8, nullptr),
        std::make_shared<ImageCPU>(8, 6, PF_BGRA, PET_UINT8, nullptr),
        std::make_shared<ImageCPU>(8, 6, PF_RGBA, PET_FLOAT, nullptr),
    };
    for (const auto& other : others) {
        expectInvalid([&] { image->copy(*other); }, ET_UNKNOWN,
                      "Image dimensions and pixel format/type do not match. Cannot perform a simple copy.");
    }
}

TEST(TiledImage, CopyRegionLandsOnTheRightPixelsAcrossTiles)
{
    const Pixel background = {0, 0, 0, 0};
    struct Row
    {
        const char* name;
        unsigned sourceWidth, sourceHeight;
        int srcX, srcY, width, height, dstX, dstY;
    };
    // The tiled image is 10 x 8 with tiles of 4 x 4 and overlap 1 (step 3).
    const Row rows[] = {
        {"inside tile column 2, over two tile rows", 20, 20, 1, 2, 3, 4, 7, 1},
        {"from beyond this image's width in a larger source", 30, 30, 15, 3, 6, 5, 2, 2},
        {"clipped at this image's edges", 20, 20, 0, 0, 8, 8, 5, 3},
        {"clipped at the source's edges", 6, 6, 4, 4, 5, 5, 0, 0},
        {"negative corners skip columns and rows", 20, 20, -2, 3, 6, 4, 1, -1},
        {"empty", 20, 20, 0, 0, 0, 4, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto source = CodedImages::makeCoded(row.sourceWidth, row.sourceHeight);
        auto image = tiledRGBA(10, 8, 4, 1);
        // A known background makes pixels outside the region part of the comparison, so a copy
        // that spills over is noticed.
        image->copy(*CodedImages::makeFilled(10, 8, background));
        image->copyRegion(*source, row.srcX, row.srcY, row.width, row.height, row.dstX, row.dstY);

        // Second route: the same region copy between plain images.
        auto expected = CodedImages::makeFilled(10, 8, background);
        // The plain image applies its own clipping, so this checks that both kinds of image agree,
        // including for negative corners and the empty region.
        expected->copyRegion(*source, row.srcX, row.srcY, row.width, row.height, row.dstX, row.dstY);
        expectTilesShow(*image, CodedImages::pixelsOf(expected));
    }
}

TEST(TiledImage, CopyRegionRefusesANegativeSizeAsPlainImagesDo)
{
    struct Row
    {
        const char* name;
        int width, height;
    };
    // The pair of negative sizes has a positive product of 16, so testing the area alone would let
    // it through. A width of zero is different: the test above accepts it as an empty copy.
    const Row rows[] = {{"negative width", -1, 3}, {"negative height", 3, -2}, {"both", -4, -4}};
    const Pixel background = {9, 8, 7, 6};
    auto source = CodedImages::makeCoded(10, 8);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto image = tiledRGBA(10, 8, 4, 1);
        image->copy(*CodedImages::makeFilled(10, 8, background));
        expectInvalid([&] { image->copyRegion(*source, 1, 1, row.width, row.height, 2, 2); }, ET_INVALID_PARAMETERS,
                      "Negative region size passed to ProcessingEngine::TiledImage::copyRegion");
        // The refusal must come before any pixel is written, so the whole image still shows the
        // background.
        expectTilesShow(*image, [&](unsigned, unsigned) { return background; });
        // The plain image refuses the same call.
        auto plain = CodedImages::makeFilled(10, 8, background);
        expectInvalid([&] { plain->copyRegion(*source, 1, 1, row.width, row.height, 2, 2); }, ET_INVALID_PARAMETERS,
                      "Negative region size passed to ProcessingEngine::ImageCPU::copyRegionFromImageCPU");
    }
}

TEST(TiledImage, ClearZeroesEveryTileAndLeavesNoBorderStale)
{
    auto pool = std::make_shared<ImageBufferCache<ImageCPU>>();
    TiledImageCPU image(7, 7, PF_RGBA, PET_UINT8, 4, 4, 2, nullptr, pool);
    image.copy(*CodedImages::makeCoded(7, 7));
    // Leaves one tile missing, so clear also meets a gap. The pool hands idle buffers out again,
    // so a tile taken later could carry old pixels unless it is zeroed.
    image.deallocateTile(4);
    image.clear();
    // The flags are read before the pixels are compared, because a read access would clear them
    // and hide a border left stale.
    for (std::uint32_t i = 0; i < image.getTileCount(); ++i)
        EXPECT_EQ(image.getBorderFlags(i), 0) << "tile " << i;
    expectTilesShow(image, [](unsigned, unsigned) { return Pixel{0, 0, 0, 0}; });
}

TEST(TiledImage, TilesComeFromThePoolOnFirstAccessAndGoBackWhenReleased)
{
    auto pool = std::make_shared<ImageBufferCache<ImageCPU>>();
    // 3000 x 2000 grey with the standard grid: 3 x 2 tiles.
    TiledImageCPU image(3000, 2000, PF_GRAYSCALE, PET_UINT8, nullptr, pool);
    EXPECT_EQ(pool->getBufferCount(), 1u) << "the constructor tries the pool with the last tile";
    for (std::uint32_t i = 0; i < image.getTileCount(); ++i)
        EXPECT_FALSE(image.peekTile(i)) << "tile " << i;

    // Index 5 is the last tile of the 3 x 2 grid, 3000 - 2044 = 956 by 2000 - 1022 = 978, the size
    // the constructor already had made.
    const std::shared_ptr<Image> last = image.getTileByIdx(5, TA_READ);
    EXPECT_EQ(last->getWidth(), 956u);
    EXPECT_EQ(last->getHeight(), 978u);
    EXPECT_EQ(pool->getBufferCount(), 1u) << "the idle buffer of that size is handed out again";
    const Image* buffer = last.get();

    // This tile is 1024 x 1024, and the pool has no idle buffer of that size, so a second one is
    // made.
    image.getTile(0, 0, TA_READ);
    EXPECT_EQ(pool->getBufferCount(), 2u);

    // The image gives up its own reference while last still holds the tile, so the object stays
    // alive for that holder.
    image.deallocateTile(5);
    EXPECT_FALSE(image.peekTile(5));
    EXPECT_EQ(image.peekTile(5), nullptr);
    EXPECT_EQ(last.get(), buffer) << "a holder keeps the released tile";

    image.deallocateAllTiles();
    for (std::uint32_t i = 0; i < image.getTileCount(); ++i)
        EXPECT_FALSE(image.peekTile(i));
    // The count covers buffers lent out and idle ones alike, so releasing tiles does not lower it.
    EXPECT_EQ(pool->getBufferCount(), 2u) << "the pool keeps every buffer it made";
}

TEST(TiledImage, MissingTilesAreTakenFromThePoolOneATimeOncePastTheDeadline)
{
    auto pool = std::make_shared<ImageBufferCache<ImageCPU>>();
    // 3000 x 2000 with the standard grid: 3 x 2 tiles, the second already
    // there.
    TiledImageCPU image(3000, 2000, PF_GRAYSCALE, PET_UINT8, nullptr, pool);
    image.getTileByIdx(1, TA_READ);
    // Already over before the first call, so each call has to make progress without any time left.
    // If an expired deadline took no tile at all, the loop below would never finish.
    const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    std::vector<std::uint32_t> present;
    int calls = 0;
    bool all = false;
    while (!all) {
        all = image.allocateMissingTiles(past);
        ++calls;
        present.clear();
        for (std::uint32_t i = 0; i < image.getTileCount(); ++i)
            if (image.peekTile(i))
                present.push_back(i);
        // Tile 1 was there at the start, so after n calls n + 1 tiles exist. The five missing ones
        // need five calls, and the fifth already returns true. The limit on calls keeps a wrong
        // return value from looping forever.
        ASSERT_EQ(present.size(), std::size_t(calls) + 1) << "one tile a call";
        ASSERT_LE(calls, 5);
    }
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(image.peekTile(5)->getWidth(), 956u);
    EXPECT_EQ(image.peekTile(5)->getHeight(), 978u);
    EXPECT_TRUE(image.allocateMissingTiles(past)) << "nothing left to take";
    // Six tiles are held at once, so six buffers exist. The one made by the constructor is among
    // them, reused for tile 5.
    EXPECT_EQ(pool->getBufferCount(), 6u);

    // With time to spare, every missing tile at once.
    TiledImageCPU other(3000, 2000, PF_GRAYSCALE, PET_UINT8, nullptr, pool);
    EXPECT_TRUE(other.allocateMissingTiles(std::chrono::steady_clock::now() + std::chrono::hours(1)));
    for (std::uint32_t i = 0; i < other.getTileCount(); ++i)
        EXPECT_TRUE(other.peekTile(i)) << "tile " << i;

    // Without a pool no tile is ever missing at this point, so the call reports success and does
    // not raise the missing-pool error that allocateTile gives.
    TiledImageCPU withoutPool(40, 40, PF_GRAYSCALE, PET_UINT8, 16, 16, 2, nullptr, nullptr);
    EXPECT_TRUE(withoutPool.allocateMissingTiles(past)) << "made whole by its constructor";
}
} // namespace
