#include "foundation/TiledImageGPU.h"

#include "foundation/Exception.h"
#include "foundation/GLFrameBufferCache.h"
#include "foundation/ImageBufferCache.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageCPU.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"
#include "support/RenderCanvas.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Tiled GPU images: conversions from and to tiled CPU images, copies by
// rendering into the tiles and the border refresh by rendering. Pixels are
// read back through a tiled CPU image, whose tiles hold exactly the GPU
// tiles, borders included.

namespace
{
using namespace ProcessingEngine;
using CodedImages::Pixel;

constexpr double kTiledGPUPi = 3.14159265358979323846;

using CodedImages::pixelsOf;

/// Expects every pixel of every tile of the read-back (whose tiles hold the
/// GPU tiles exactly, borders included) that lies inside the picture to be
/// within `tolerance` of `expected`.
void expectTilesShow(TiledImageGPU& image, const std::function<Pixel(unsigned, unsigned)>& expected, int tolerance = 0)
{
    TiledImageCPU readBack(image);
    CodedImages::expectTilesShow(readBack, expected, tolerance);
}

class TiledImageGPUGLTest : public GLContextFixture
{};

TEST_F(TiledImageGPUGLTest, UploadOfATiledCPUImageHoldsEachTileBordersIncluded)
{
    auto source = CodedImages::makeCoded(40, 30);
    TiledImageCPU cpu(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, CodedImages::otherColourSpace(), nullptr);
    cpu.copy(*source);
    TiledImageGPU gpu(cpu);
    EXPECT_EQ(gpu.getColumns(), 3u);
    EXPECT_EQ(gpu.getRows(), 3u);
    EXPECT_EQ(gpu.getStepX(), 14u);
    EXPECT_EQ(gpu.getOverlap(), 2u);
    EXPECT_EQ(gpu.getColourSpace(), cpu.getColourSpace());
    EXPECT_EQ(gpu.getLocation(), IL_GPU);
    for (std::uint32_t i = 0; i < gpu.getTileCount(); ++i) {
        EXPECT_EQ(gpu.getBorderFlags(i), 0);
        EXPECT_NE(dynamic_cast<ImageGPU*>(gpu.peekTile(i).get()), nullptr);
    }
    expectTilesShow(gpu, CodedImages::codeAt);
}

// The same upload a piece at a time: each step with no time to spare does
// one piece (a tile's texture, or at most a mebibyte of its rows), and the
// result is the whole upload's.
TEST_F(TiledImageGPUGLTest, UploadInPieces_DoesOnePieceAStepWithoutTimeAndEndsAsTheWholeUpload)
{
    // The standard grid over 1030 x 1030: tile 0 is 1024 x 1024 (four
    // mebibytes of rows: four pieces), the others 8 pixels wide or high (one
    // piece of rows each).
    auto cpu =
        std::make_shared<TiledImageCPU>(1030, 1030, PF_RGBA, PET_UINT8, CodedImages::otherColourSpace(), nullptr);
    cpu->copy(*CodedImages::makeCoded(1030, 1030));
    TiledImageGPU::Upload upload(cpu);
    const std::shared_ptr<TiledImageGPU> gpu = upload.getImage();
    ASSERT_EQ(gpu->getTileCount(), 4u);
    for (std::uint32_t i = 0; i < gpu->getTileCount(); ++i)
        EXPECT_FALSE(gpu->peekTile(i)) << "no texture before the first step";

    int steps = 0;
    bool done = false;
    while (!done) {
        done = upload.step(std::chrono::steady_clock::duration::zero());
        ++steps;
        ASSERT_EQ(upload.getPiecesDone(), std::uint64_t(steps));
        ASSERT_LE(steps, 11);
    }
    EXPECT_EQ(steps, (1 + 4) + 3 * (1 + 1));
    EXPECT_TRUE(upload.isDone());
    EXPECT_TRUE(upload.step(std::chrono::steady_clock::duration::zero()));
    EXPECT_EQ(upload.getPiecesDone(), 11u) << "nothing more once done";

    EXPECT_EQ(gpu->getStepX(), cpu->getStepX());
    EXPECT_EQ(gpu->getOverlap(), cpu->getOverlap());
    EXPECT_EQ(gpu->getColourSpace(), cpu->getColourSpace());
    for (std::uint32_t i = 0; i < gpu->getTileCount(); ++i)
        EXPECT_EQ(gpu->getBorderFlags(i), 0) << "tile " << i;
    expectTilesShow(*gpu, CodedImages::codeAt);

    // With time to spare, one step does it all.
    TiledImageGPU::Upload atOnce(cpu);
    EXPECT_TRUE(atOnce.step(std::chrono::hours(1)));
    EXPECT_EQ(atOnce.getPiecesDone(), 11u);
    expectTilesShow(*atOnce.getImage(), CodedImages::codeAt);
}

// With reduced levels, the levels made from levels of even sizes are
// brought up to date over one tile's part after the other once every tile
// is there, a step with no time to spare making at most one texture (a level
// begun, or one tile of a level: a step never holds its thread for more than
// one texture's making), and end as those made from the whole picture at
// once.
TEST_F(TiledImageGPUGLTest, UploadInPieces_MakesTheEvenlyHalvedLevelsOfTheWholePicture)
{
    struct Row
    {
        const char* name;
        unsigned width, height;
        std::uint32_t levelsMade;
    };
    const Row rows[] = {
        // 2 x 2 tiles; levels 1 (1026 x 1028) and 2 (513 x 514) even-made.
        {"across tiles, odd second level", 2052, 2056, 2},
        {"one tile, every level made", 64, 96, 4},
        {"odd width, no level made", 45, 32, 0},
    };
    const auto pool = ImageBufferCache<ImageGPU>::getInstance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto picture = CodedImages::makeCoded(row.width, row.height);
        auto cpu = std::make_shared<TiledImageCPU>(row.width, row.height, PF_RGBA, PET_UINT8, nullptr, nullptr);
        cpu->copy(*picture);
        TiledImageGPU::Upload upload(cpu, true);
        for (bool done = false; !done;) {
            const std::size_t buffersBefore = pool->getBufferCount();
            const std::uint64_t piecesBefore = upload.getPiecesDone();
            done = upload.step(std::chrono::steady_clock::duration::zero());
            ASSERT_EQ(upload.getPiecesDone(), piecesBefore + 1);
            ASSERT_LE(pool->getBufferCount(), buffersBefore + 1) << "one texture a step at most";
        }
        const std::shared_ptr<MipMappedImage> mip = upload.getMipMapped();
        ASSERT_TRUE(mip);
        EXPECT_EQ(mip->getLevel0(), upload.getImage());
        EXPECT_EQ(mip->getValidUpTo(), row.levelsMade);
        // The tiles' own pieces, as without levels, then the levels'.
        TiledImageGPU::Upload withoutLevels(cpu);
        while (!withoutLevels.step(std::chrono::steady_clock::duration::zero())) {
        }
        const std::uint64_t levelPieces = upload.getPiecesDone() - withoutLevels.getPiecesDone();
        if (row.levelsMade == 0)
            EXPECT_EQ(levelPieces, 0u);
        else
            EXPECT_GE(levelPieces, cpu->getTileCount() * std::uint64_t{row.levelsMade});

        MipMappedImage whole(std::make_shared<TiledImageGPU>(*cpu));
        for (std::uint32_t level = 1; level <= row.levelsMade; ++level) {
            SCOPED_TRACE(level);
            auto made = std::dynamic_pointer_cast<TiledImageGPU>(mip->getMipmap(level, TA_READ));
            auto wanted = std::dynamic_pointer_cast<TiledImageGPU>(whole.getMipmap(level, TA_READ));
            ASSERT_TRUE(made && wanted);
            ImageCPU a(made->getWidth(), made->getHeight(), PF_RGBA, PET_UINT8, nullptr);
            ImageCPU b(wanted->getWidth(), wanted->getHeight(), PF_RGBA, PET_UINT8, nullptr);
            a.copy(*made);
            b.copy(*wanted);
            CodedImages::expectSamePixels(a, b, 0);
        }
    }
}

// Tiles made a row at a time: none at first, each row on request (in any
// order, a second request keeping the tiles it made), and in the end the
// grid and tile sizes of the pool-less constructor (1023 x 2046: the first
// column reaching a pixel past the picture, the last column one pixel wide,
// the last row two high).
TEST_F(TiledImageGPUGLTest, TileRowsLater_MakesEachRowAsThePoolLessConstructorWould)
{
    TiledImageGPU later(1023, 2046, PF_BGR, PET_UINT8, CodedImages::otherColourSpace(), TiledImageGPU::TileRowsLater{});
    ASSERT_EQ(later.getRows(), 3u);
    ASSERT_EQ(later.getColumns(), 2u);
    for (std::uint32_t i = 0; i < later.getTileCount(); ++i)
        EXPECT_EQ(later.peekTile(i), nullptr);
    later.makeTileRow(2);
    const std::shared_ptr<Image> kept = later.peekTile(later.calcTileArrayIndex(0, 2));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(later.peekTile(later.calcTileArrayIndex(0, 1)), nullptr);
    later.makeTileRow(0);
    later.makeTileRow(2);
    EXPECT_EQ(later.peekTile(later.calcTileArrayIndex(0, 2)), kept);
    later.makeTileRow(1);
    EXPECT_THROW(later.makeTileRow(3), Exception);

    TiledImageGPU whole(1023, 2046, PF_BGR, PET_UINT8, false, nullptr, nullptr);
    ASSERT_EQ(whole.getTileCount(), later.getTileCount());
    for (std::uint32_t i = 0; i < whole.getTileCount(); ++i) {
        SCOPED_TRACE(i);
        auto* tile = dynamic_cast<ImageGPU*>(later.peekTile(i).get());
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->getWidth(), whole.peekTile(i)->getWidth());
        EXPECT_EQ(tile->getHeight(), whole.peekTile(i)->getHeight());
        EXPECT_EQ(tile->getPixelFormat(), PF_BGR);
        EXPECT_EQ(tile->getColourSpace(), later.getColourSpace());
    }
    // By hand: columns of 1024 and 1023 - 1022 = 1, rows of 1024, 1024 and 2.
    EXPECT_EQ(later.peekTile(later.calcTileArrayIndex(0, 0))->getWidth(), 1024u);
    EXPECT_EQ(later.peekTile(later.calcTileArrayIndex(1, 0))->getWidth(), 1u);
    EXPECT_EQ(later.peekTile(later.calcTileArrayIndex(0, 1))->getHeight(), 1024u);
    EXPECT_EQ(later.peekTile(later.calcTileArrayIndex(0, 2))->getHeight(), 2u);
}

TEST_F(TiledImageGPUGLTest, CopyRendersAnySourceIntoEveryTileBordersIncluded)
{
    auto source = CodedImages::makeCoded(37, 29);
    auto plainGPU = std::make_shared<ImageGPU>(*source);
    TiledImageGPU otherGrid(37, 29, PF_RGBA, PET_UINT8, 8, 8, 1, false, nullptr, nullptr);
    otherGrid.copy(*plainGPU);
    TiledImageCPU tiledCPU(37, 29, PF_RGBA, PET_UINT8, 10, 10, 2, nullptr, nullptr);
    tiledCPU.copy(*source);
    struct Row
    {
        const char* name;
        Image* source;
    };
    const Row rows[] = {{"CPU image", source.get()},
                        {"GPU image", plainGPU.get()},
                        {"tiled GPU image of another grid", &otherGrid},
                        {"tiled CPU image", &tiledCPU}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto pool = std::make_shared<ImageBufferCache<ImageGPU>>();
        TiledImageGPU image(37, 29, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, pool);
        image.copy(*row.source);
        // 3 x 3 tiles; the last row is 1 pixel high, so the tiles above it
        // reach a row past the picture: only those borders wait for the
        // refresh, which repeats the picture's edge there.
        const int expectedFlags[9] = {0, 0, 0, 0x06, 0x06, 0x02, 0, 0, 0};
        for (std::uint32_t i = 0; i < image.getTileCount(); ++i)
            EXPECT_EQ(image.getBorderFlags(i), expectedFlags[i]) << "tile " << i;
        expectTilesShow(image, CodedImages::codeAt);
    }
}

TEST_F(TiledImageGPUGLTest, CopyUsesAtMostFourFrameBuffers)
{
    auto source = CodedImages::makeCoded(50, 40);
    TiledImageGPU image(50, 40, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
    const auto frameBuffers = GLFrameBufferCache::getInstance();
    frameBuffers->releaseFrameBuffers();
    image.copy(*source);
    // 4 x 3 tiles of four sizes: inner, last column, last row, last tile.
    EXPECT_EQ(frameBuffers->getFrameBufferCount(), 4u);
}

TEST_F(TiledImageGPUGLTest, ReadBackIntoATiledCPUImageKeepsTheGrid)
{
    auto source = CodedImages::makeCoded(23, 19);
    TiledImageGPU gpu(23, 19, PF_RGBA, PET_UINT8, 8, 8, 2, false, CodedImages::otherColourSpace(), nullptr);
    gpu.copy(*source);
    TiledImageCPU cpu(gpu);
    EXPECT_EQ(cpu.getTileCount(), gpu.getTileCount());
    EXPECT_EQ(cpu.getStepY(), 6u);
    EXPECT_EQ(cpu.getColourSpace(), source->getColourSpace());
    auto whole = CodedImages::makeFilled(23, 19, {0, 0, 0, 0});
    whole->copy(gpu);
    for (unsigned y = 0; y < 19; ++y)
        for (unsigned x = 0; x < 23; ++x)
            ASSERT_EQ(CodedImages::pixelAt(*whole, x, y), CodedImages::codeAt(x, y));
}

TEST_F(TiledImageGPUGLTest, ConversionsRefuseTilesOfTheOtherClass)
{
    // A pool of the other image class is taken by the constructors as it is;
    // the tiles it supplies cannot be converted.
    TiledImageGPU gpuWithCPUTiles(10, 10, PF_RGBA, PET_UINT8, 8, 8, 2, false, nullptr,
                                  std::make_shared<ImageBufferCache<ImageCPU>>());
    TiledImageCPU cpuWithGPUTiles(10, 10, PF_RGBA, PET_UINT8, 8, 8, 2, nullptr,
                                  std::make_shared<ImageBufferCache<ImageGPU>>());
    struct Row
    {
        const char* name;
        std::function<void()> convert;
        const char* details;
    };
    const Row rows[] = {
        {"read-back", [&] { TiledImageCPU converted(gpuWithCPUTiles); },
         "A tile that is not an ImageGPU was passed to ProcessingEngine::TiledImageCPU::TiledImageCPU"},
        {"upload", [&] { TiledImageGPU converted(cpuWithGPUTiles); },
         "A tile that is not an ImageCPU was passed to ProcessingEngine::TiledImageGPU::TiledImageGPU"},
        {"upload in pieces",
         [&] {
             TiledImageGPU::Upload upload(std::shared_ptr<TiledImageCPU>(&cpuWithGPUTiles, [](TiledImageCPU*) {}));
             upload.step(std::chrono::hours(1));
         },
         "A tile that is not an ImageCPU was passed to ProcessingEngine::TiledImageGPU::Upload"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.convert();
            ADD_FAILURE() << "converted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
            EXPECT_EQ(e.getDetails(), row.details);
        }
    }
}

TEST_F(TiledImageGPUGLTest, ScaledRegionCopyMatchesThePlainCopy)
{
    struct Row
    {
        const char* name;
        double x, y, width, height;
        unsigned dstX, dstY;
        double scaleX, scaleY;
    };
    const Row rows[] = {
        {"half scale into the first tile alone", 0.0, 0.0, 20.0, 20.0, 0, 0, 0.5, 0.5},
        {"unit scale over four tiles", 0.0, 0.0, 40.0, 30.0, 0, 0, 1.0, 1.0},
        {"fractional, two scales", 3.25, 5.5, 17.0, 9.0, 5, 2, 1.7, 2.3},
        {"clipped by this image", 10.0, 10.0, 30.0, 30.0, 30, 20, 1.5, 1.5},
    };
    auto source = CodedImages::makeCoded(40, 30);
    auto sourceGPU = std::make_shared<ImageGPU>(*source);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Pixel background = {0, 0, 0, 255};
        auto start = CodedImages::makeFilled(45, 35, background);
        TiledImageGPU image(45, 35, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
        image.copy(*start);
        ImageGPU reference(*start);
        image.copyRegionScaled(*sourceGPU, row.x, row.y, row.width, row.height, row.dstX, row.dstY, row.scaleX,
                               row.scaleY);
        reference.copyRegionScaled(*sourceGPU, row.x, row.y, row.width, row.height, row.dstX, row.dstY, row.scaleX,
                                   row.scaleY);
        expectTilesShow(image, pixelsOf(readBackRGBA(reference)), 1);
    }
}

TEST_F(TiledImageGPUGLTest, ScaledRegionCopyStartingBeforeTheSourceMovesTheDestination)
{
    // x = -10 at scale 2: the destination moves 20 pixels right and the copy
    // starts at source column 0.
    auto source = CodedImages::makeCoded(16, 8);
    TiledImageGPU image(60, 20, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
    image.copy(*CodedImages::makeFilled(60, 20, {0, 0, 0, 0}));
    image.copyRegionScaled(*source, -10.0, 0.0, 15.0, 4.0, 0, 0, 2.0, 2.0);
    auto pixels = readBackRGBA(image);
    EXPECT_EQ(CodedImages::pixelAt(*pixels, 19, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(CodedImages::pixelAt(*pixels, 20, 0)[3], 255);
    EXPECT_LE(CodedImages::pixelAt(*pixels, 20, 0)[0], 1) << "source column 0";
    EXPECT_EQ(CodedImages::pixelAt(*pixels, 29, 7)[3], 255);
    EXPECT_EQ(CodedImages::pixelAt(*pixels, 30, 0), (Pixel{0, 0, 0, 0}));
}

TEST_F(TiledImageGPUGLTest, TransformedCopiesMatchThePlainCopy)
{
    double matrix[4];
    Image::genRotationMatrix2x2(30.0 * kTiledGPUPi / 180.0, matrix);
    auto source = CodedImages::makeCoded(40, 30);
    auto sourceGPU = std::make_shared<ImageGPU>(*source);
    auto start = CodedImages::makeFilled(50, 40, {30, 60, 90, 255});
    for (const bool clearFirst : {false, true}) {
        SCOPED_TRACE(clearFirst ? "clear first" : "keep");
        TiledImageGPU image(50, 40, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
        image.copy(*start);
        ImageGPU reference(*start);
        image.copyRegionTransformed(*sourceGPU, 20.0, 15.0, 20.0, 15.0, 12.5, 9.0, matrix, 1.3, clearFirst);
        reference.copyRegionTransformed(*sourceGPU, 20.0, 15.0, 20.0, 15.0, 12.5, 9.0, matrix, 1.3, clearFirst);
        // Whole-image form: the whole image is the destination rectangle.
        TiledImageGPU whole(50, 40, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
        whole.copy(*start);
        ImageGPU wholeReference(*start);
        whole.copyTransformed(*sourceGPU, 5.0, -8.0, matrix, 0.8, clearFirst);
        wholeReference.copyTransformed(*sourceGPU, 5.0, -8.0, matrix, 0.8, clearFirst);

        // Pixels on the rotated edges may be covered a little differently;
        // compare where the reference is not next to a change of coverage.
        // The plain whole-image copy draws the source rectangle of the
        // source's size from (5, -8), repeating the texture's edge past the
        // picture; the tiled one fills this image's size, only from the
        // picture. Pixels whose centre maps outside both are left out.
        const auto insidePicture = [&](unsigned x, unsigned y) {
            const double u = (x + 0.5) / 0.8;
            const double v = (y + 0.5) / 0.8;
            const double sx = 5.0 + matrix[0] * u + matrix[2] * v;
            const double sy = -8.0 + matrix[1] * u + matrix[3] * v;
            return sx > 6.0 && sy > 1.0 && sx < 39.0 && sy < 21.0;
        };
        for (auto* pair : {&image, &whole}) {
            auto drawn = readBackRGBA(*pair);
            auto expected = readBackRGBA(pair == &image ? reference : wholeReference);
            int differing = 0;
            int compared = 0;
            for (unsigned y = 1; y + 1 < 40; ++y) {
                for (unsigned x = 1; x + 1 < 50; ++x) {
                    if (pair == &whole && !insidePicture(x, y))
                        continue;
                    const Pixel want = CodedImages::pixelAt(*expected, x, y);
                    bool edge = false;
                    for (const auto& d : {std::pair<int, int>{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                        edge = edge || CodedImages::difference(
                                           CodedImages::pixelAt(*expected, x + d.first, y + d.second), want) > 20;
                    if (edge)
                        continue;
                    ++compared;
                    if (CodedImages::difference(CodedImages::pixelAt(*drawn, x, y), want) > 1)
                        ++differing;
                }
            }
            EXPECT_GT(compared, 200);
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST_F(TiledImageGPUGLTest, TransformedCopyWithClearFirstClearsTheWholeImage)
{
    double identity[4] = {1.0, 0.0, 0.0, 1.0};
    auto source = CodedImages::makeCoded(5, 5);
    TiledImageGPU image(40, 40, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
    image.copy(*CodedImages::makeFilled(40, 40, {9, 9, 9, 9}));
    image.copyRegionTransformed(*source, 0.0, 0.0, 5.0, 5.0, 1.0, 1.0, identity, 1.0, true);
    auto pixels = readBackRGBA(image);
    EXPECT_EQ(CodedImages::pixelAt(*pixels, 2, 2), CodedImages::codeAt(1, 1));
    EXPECT_EQ(CodedImages::pixelAt(*pixels, 39, 39), (Pixel{0, 0, 0, 0})) << "a tile the copy does not touch";
}

TEST_F(TiledImageGPUGLTest, BorderRefreshRepeatsTheEdgeOfANarrowNeighbour)
{
    // Tiles 4 x 4, overlap 2, image 3 x 3: tile 0 reaches a column and a row
    // past the picture; its neighbours are 1 pixel wide or high.
    TiledImageGPU image(3, 3, PF_RGBA, PET_UINT8, 4, 4, 2, false, nullptr, nullptr);
    auto& first = dynamic_cast<ImageGPU&>(*image.peekTile(0));
    const auto expected = CodedImages::paintNarrowNeighbours(image);
    ASSERT_EQ(image.getBorderFlags(0), 0x07);

    image.syncTileBorders(0, 0);
    EXPECT_EQ(image.getBorderFlags(0), 0);
    auto pixels = readBackRGBA(first);
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x)
            EXPECT_EQ(CodedImages::pixelAt(*pixels, x, y), expected[y][x]) << "(" << x << ", " << y << ")";
}

TEST_F(TiledImageGPUGLTest, WritesThroughRegionCopiesReachTheNeighboursBorders)
{
    auto source = CodedImages::makeCoded(40, 30);
    TiledImageGPU image(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
    image.copy(*source);
    auto square = CodedImages::makeFilled(6, 6, {200, 100, 50, 255});
    // Own part of tile (1, 1) only: image pixels 14..27.
    image.copyRegion(*square, 0, 0, 6, 6, 14, 14);
    EXPECT_EQ(image.getBorderFlags(0), 0x04);
    EXPECT_EQ(image.getBorderFlags(1), 0x02);
    EXPECT_EQ(image.getBorderFlags(3), 0x01);
    auto expected = CodedImages::makeCoded(40, 30);
    expected->copyRegion(*square, 0, 0, 6, 6, 14, 14);
    expectTilesShow(image, pixelsOf(expected));
}

TEST_F(TiledImageGPUGLTest, RenderingIntoTheTilesKeepsTheCallersColour)
{
    // The tiles are written in opaque white; the caller's current colour must
    // be back afterwards, also where the tiles' own draws save and restore
    // state of their own in between.
    auto picture = CodedImages::makeCoded(40, 30);
    ImageGPU source(*picture);
    TiledImageGPU image(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
    struct Row
    {
        const char* name;
        std::function<void()> render;
    };
    const Row rows[] = {
        {"whole copy", [&] { image.copy(source); }},
        {"scaled region copy over several tiles",
         [&] { image.copyRegionScaled(source, 0.0, 0.0, 40.0, 30.0, 0, 0, 1.0, 1.0); }},
        {"border refresh",
         [&] {
             ASSERT_NE(image.getBorderFlags(0), 0) << "tile 0 has stale borders to refresh";
             image.getTile(0, 0, TA_READ);
             EXPECT_EQ(image.getBorderFlags(0), 0);
         }},
    };
    const std::array<GLfloat, 4> callers = {0.5f, 0.25f, 0.75f, 0.5f};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        glColor4f(callers[0], callers[1], callers[2], callers[3]);
        row.render();
        std::array<GLfloat, 4> colour{};
        glGetFloatv(GL_CURRENT_COLOR, colour.data());
        EXPECT_EQ(colour, callers);
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    expectTilesShow(image, CodedImages::codeAt);
}

TEST_F(TiledImageGPUGLTest, PoolsOfTheWrongClassAreRefused)
{
    TiledImageGPU image(10, 10, PF_RGBA, PET_UINT8, false, nullptr, nullptr);
    try {
        image.createImageWithCache(10, 10, PF_RGBA, PET_UINT8, std::make_shared<ImageBufferCache<ImageCPU>>(), nullptr);
        ADD_FAILURE() << "the CPU pool was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
        EXPECT_EQ(e.getDetails(), "ImageBufferCache of the wrong type");
    }
    auto made = std::dynamic_pointer_cast<TiledImageGPU>(image.createImage(30, 20, PF_RGB, PET_FLOAT, nullptr));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getCache(), ImageBufferCacheBase::findCache(typeid(ImageGPU)));
    EXPECT_EQ(made->getStepX(), 1022u);
    EXPECT_FALSE(made->peekTile(0)) << "tiles of a pooled image come on first access";
}
} // namespace

TEST_F(TiledImageGPUGLTest, RowByRowUploadTakesRowsFromTheTopAndNeedsNoRowBelow)
{
    // The source is filled only as far as each call asks (from the tile
    // row's first pixel row to the top); the rest stays cleared, so a tile
    // that read a row below its own would show it.
    auto picture = CodedImages::makeCoded(40, 30);
    TiledImageCPU cpu(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, nullptr, nullptr);
    cpu.clear();
    std::vector<std::uint32_t> rowsAsked;
    TiledImageGPU gpu(cpu, [&](std::uint32_t row) {
        rowsAsked.push_back(row);
        const int first = static_cast<int>(row * cpu.getStepY());
        cpu.copyRegion(*picture, 0, first, 40, 30 - first, 0, first);
    });
    EXPECT_EQ(rowsAsked, (std::vector<std::uint32_t>{2, 1, 0}));
    EXPECT_EQ(gpu.getColumns(), 3u);
    EXPECT_EQ(gpu.getStepY(), 14u);
    expectTilesShow(gpu, pixelsOf(picture));
}

TEST_F(TiledImageGPUGLTest, RowByRowUploadPassesWhatTheRowCallThrows)
{
    TiledImageCPU cpu(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, nullptr, nullptr);
    int calls = 0;
    EXPECT_THROW(TiledImageGPU(cpu,
                               [&](std::uint32_t) {
                                   if (++calls == 2)
                                       throw Exception(ET_UNKNOWN, "stop");
                               }),
                 Exception);
    EXPECT_EQ(calls, 2);
}
