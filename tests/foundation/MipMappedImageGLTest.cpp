#include "foundation/MipMappedImage.h"

#include "foundation/Exception.h"
#include "foundation/ImageBufferCache.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/TiledImageGPU.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"
#include "support/RenderCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Mip-mapped images on the graphics card: level selection, downsampling
// checked against a CPU computation of the same filter, lazy recomputation
// after writes, and drawing through the chosen level.

namespace
{
using namespace ProcessingEngine;
using CodedImages::Pixel;

/// A continuous picture with steep slopes (8 levels per pixel), so that a
/// sample taken a pixel off shows.
Pixel triangleAt(unsigned x, unsigned y)
{
    const auto wave = [](unsigned v, unsigned period) {
        const int phase = static_cast<int>((v * 8) % period);
        return std::min(255, std::abs(phase - static_cast<int>(period) / 2));
    };
    return {wave(x, 512), wave(y + 7, 512), wave(x + y, 384), 255};
}

/// A GPU level 0 with small tiles holding the picture.
std::shared_ptr<TiledImageGPU> level0Of(const ImageCPU& pixels, unsigned tile = 8, unsigned overlap = 2)
{
    auto level = std::make_shared<TiledImageGPU>(pixels.getWidth(), pixels.getHeight(), PF_RGBA, PET_UINT8, tile, tile,
                                                 overlap, false, nullptr, nullptr);
    level->copy(const_cast<ImageCPU&>(pixels));
    return level;
}

/// Linear filtering of an 8-bit picture at a continuous position, clamped at
/// the edges as a texture is (texel centres at whole + 0.5).
std::array<double, 4> bilinear(const ImageCPU& image, double x, double y)
{
    const auto clampTo = [](double v, unsigned size) { return std::clamp(v, 0.0, double(size) - 1.0); };
    const double fx = x - 0.5, fy = y - 0.5;
    const double x0 = std::floor(fx), y0 = std::floor(fy);
    const double ax = fx - x0, ay = fy - y0;
    std::array<double, 4> result{};
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            const unsigned px = static_cast<unsigned>(clampTo(x0 + i, image.getWidth()));
            const unsigned py = static_cast<unsigned>(clampTo(y0 + j, image.getHeight()));
            const double weight = (i ? ax : 1.0 - ax) * (j ? ay : 1.0 - ay);
            const Pixel p = CodedImages::pixelAt(image, px, py);
            for (std::size_t c = 0; c < 4; ++c)
                result[c] += weight * p[c];
        }
    }
    return result;
}

/// The reduced picture by the rule the engine follows: an even source is
/// averaged 2 x 2; an odd one is first sampled at twice the destination's
/// resolution (linear filtering, no rounding), then averaged 2 x 2.
std::shared_ptr<ImageCPU> reduced(const ImageCPU& source, unsigned dW, unsigned dH)
{
    auto result = std::make_shared<ImageCPU>(dW, dH, PF_RGBA, PET_UINT8, nullptr);
    const double stepX = double(source.getWidth()) / (2.0 * dW);
    const double stepY = double(source.getHeight()) / (2.0 * dH);
    for (unsigned y = 0; y < dH; ++y) {
        for (unsigned x = 0; x < dW; ++x) {
            std::array<double, 4> sum{};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const auto s = bilinear(source, (2 * x + i + 0.5) * stepX, (2 * y + j + 0.5) * stepY);
                    for (std::size_t c = 0; c < 4; ++c)
                        sum[c] += s[c] / 4.0;
                }
            CodedImages::setPixel(*result, x, y,
                                  {int(std::lround(sum[0])), int(std::lround(sum[1])), int(std::lround(sum[2])),
                                   int(std::lround(sum[3]))});
        }
    }
    return result;
}

using CodedImages::expectSamePixels;

class MipMappedImageGLTest : public GLContextFixture
{};

TEST_F(MipMappedImageGLTest, LevelChoiceAndRemainingScale)
{
    // 3000 x 2000 from a pool: no tile is made but the one the pool is tried
    // with.
    auto level0 = std::make_shared<TiledImageGPU>(3000, 2000, PF_RGBA, PET_UINT8, false, nullptr,
                                                  std::make_shared<ImageBufferCache<ImageGPU>>());
    MipMappedImage image(level0);
    ASSERT_EQ(image.getMipmapCount(), 10u);
    struct Row
    {
        double scale;
        int level;
        double remaining;
    };
    const Row rows[] = {{1.0, 0, 1.0},        {0.6, 0, 0.6},       {0.500001, 0, 0.500001}, {0.5, 1, 1.0},
                        {0.3, 1, 0.6},        {0.25, 2, 1.0},      {0.1, 3, 0.8},           {0.01, 6, 0.64},
                        {1e-20, 9, 5.12e-18}, {1e-13, 9, 5.12e-11}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        double remaining = 0.0;
        EXPECT_EQ(image.calcMipmapIndex(row.scale, &remaining), row.level);
        EXPECT_NEAR(remaining, row.remaining, row.remaining * 1e-12);
    }
    double rx = 0.0, ry = 0.0;
    EXPECT_EQ(image.calcMipmapIndex(0.4, 0.2, &rx, &ry), 1);
    EXPECT_DOUBLE_EQ(rx, 0.8);
    EXPECT_DOUBLE_EQ(ry, 0.4);
    try {
        image.getMipmap(10, TA_READ);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
        EXPECT_EQ(e.getDetails(), "Mipmap index out of bounds");
    }
}

TEST_F(MipMappedImageGLTest, EvenLevelIsTheMeanOfEachTwoByTwoBlock)
{
    auto pixels = CodedImages::makePicture(16, 12, triangleAt);
    MipMappedImage image(level0Of(*pixels));
    const auto level1 = readBackRGBA(*image.getMipmap(1, TA_READ));
    ASSERT_EQ(level1->getWidth(), 8u);
    for (unsigned y = 0; y < 6; ++y) {
        for (unsigned x = 0; x < 8; ++x) {
            for (std::size_t c = 0; c < 4; ++c) {
                double mean = 0.0;
                for (unsigned j = 0; j < 2; ++j)
                    for (unsigned i = 0; i < 2; ++i)
                        mean += CodedImages::pixelAt(*pixels, 2 * x + i, 2 * y + j)[c] / 4.0;
                EXPECT_NEAR(CodedImages::pixelAt(*level1, x, y)[c], mean, 1.0) << x << ", " << y << ", " << c;
            }
        }
    }
}

TEST_F(MipMappedImageGLTest, OddLevelsMatchTheCPUReduction)
{
    struct Row
    {
        const char* name;
        unsigned width, height, level;
    };
    // 2047 x 9 gives a level 1 of 1023 x 4, two tiles wide: the second tile
    // must start exactly where the first stops.
    const Row rows[] = {{"odd width and height", 37, 23, 1},
                        {"over two destination tiles", 2047, 9, 1},
                        {"level 2 of an odd level 1", 46, 30, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto pixels = CodedImages::makePicture(row.width, row.height, triangleAt);
        MipMappedImage image(level0Of(*pixels, 16, 2));
        auto expected = pixels;
        for (unsigned l = 1; l <= row.level; ++l) {
            std::uint32_t w = 0, h = 0;
            MipMappedImage::calcMipmapSize(row.width, row.height, l, &w, &h);
            expected = reduced(*expected, w, h);
        }
        expectSamePixels(*readBackRGBA(*image.getMipmap(row.level, TA_READ)), *expected, 2);
    }
}

// An odd level is made a quarter of a destination tile (511 x 511) at a
// time: down a tall picture (level 1 of 4 x 1023: pieces of 511, 511 and
// one row, the second ending where the next destination tile starts) the
// pieces must meet without a seam. Across, "over two destination tiles"
// above shows the same.
TEST_F(MipMappedImageGLTest, OddLevelsMatchTheCPUReductionDownScratchPieces)
{
    auto pixels = CodedImages::makePicture(9, 2047, triangleAt);
    MipMappedImage image(level0Of(*pixels, 16, 2));
    std::uint32_t w = 0, h = 0;
    MipMappedImage::calcMipmapSize(9, 2047, 1, &w, &h);
    ASSERT_EQ(h, 1023u);
    expectSamePixels(*readBackRGBA(*image.getMipmap(1, TA_READ)), *reduced(*pixels, w, h), 2);
}

TEST_F(MipMappedImageGLTest, LevelsAreRecomputedInOrderOnlyAsFarAsRead)
{
    auto pixels = CodedImages::makePicture(64, 48, triangleAt);
    MipMappedImage image(level0Of(*pixels));
    ASSERT_EQ(image.getMipmapCount(), 5u);
    EXPECT_EQ(image.getValidUpTo(), 0u);
    image.getMipmap(3, TA_READ);
    EXPECT_EQ(image.getValidUpTo(), 3u);

    auto square = CodedImages::makeFilled(10, 10, {255, 255, 255, 255});
    image.copyRegion(*square, 0, 0, 10, 10, 20, 20);
    EXPECT_EQ(image.getValidUpTo(), 0u);
    image.getMipmap(2, TA_READ);
    EXPECT_EQ(image.getValidUpTo(), 2u) << "level 3 is left until it is read";
}

// A fresh buffer that a run fills level by level: the level written first is
// not made from level 0 before (nothing there to follow), and once level 0 is
// written the coarser levels follow it again, whichever level came first.
TEST_F(MipMappedImageGLTest, ABlankImageWritesItsFirstLevelWithoutMakingItFromLevel0)
{
    auto pixels = CodedImages::makePicture(64, 48, triangleAt);
    MipMappedImage image(level0Of(*CodedImages::makeFilled(64, 48, {0, 0, 0, 255})));
    image.startBlank();
    auto level2 = image.getMipmap(2, TA_WRITE);
    EXPECT_EQ(image.getValidUpTo(), 2u);
    auto white = CodedImages::makeFilled(level2->getWidth(), level2->getHeight(), {255, 255, 255, 255});
    level2->copy(*white);
    // Kept as written: reading it again makes nothing from level 0.
    expectSamePixels(*readBackRGBA(*image.getMipmap(2, TA_READ)), *white, 0);
    // Level 3 is made from the level written.
    expectSamePixels(*readBackRGBA(*image.getMipmap(3, TA_READ)), *CodedImages::makeFilled(8, 6, {255, 255, 255, 255}),
                     0);

    image.getLevel0()->copy(*pixels);
    const auto expected = reduced(*reduced(*pixels, 32, 24), 16, 12);
    expectSamePixels(*readBackRGBA(*image.getMipmap(2, TA_READ)), *expected, 2);

    // Without the blank start, a level written first is made from level 0.
    MipMappedImage plain(level0Of(*pixels));
    plain.getMipmap(2, TA_WRITE);
    EXPECT_EQ(plain.getValidUpTo(), 2u);
    expectSamePixels(*readBackRGBA(*plain.getMipmap(2, TA_READ)), *expected, 2);
}

TEST_F(MipMappedImageGLTest, ReleasedLevelsAreMadeAgainFromLevel0)
{
    auto pixels = CodedImages::makePicture(64, 48, triangleAt);
    MipMappedImage image(level0Of(*pixels));
    const auto before = readBackRGBA(*image.getMipmap(3, TA_READ));
    std::weak_ptr<TiledImage> level1 = image.getMipmap(1, TA_READ);
    image.releaseReducedLevels();
    EXPECT_EQ(image.getValidUpTo(), 0u);
    EXPECT_TRUE(level1.expired()) << "the image holds no reduced level any more";
    expectSamePixels(*readBackRGBA(*image.getMipmap(3, TA_READ)), *before, 0);
    EXPECT_EQ(image.getValidUpTo(), 3u);
}

// Level 0 written piece by piece behind the image's back, each piece
// refreshed through the levels as it came: afterwards the levels count as
// valid as far as they were made, and hold what a whole computation gives.
TEST_F(MipMappedImageGLTest, LevelsRefreshedPieceByPieceCountAsValid)
{
    auto pixels = CodedImages::makePicture(64, 48, triangleAt);
    MipMappedImage image(level0Of(*CodedImages::makeFilled(64, 48, {0, 0, 0, 255})));
    auto& tiles = *image.getLevel0();
    // Top rows first, in pieces of 10 rows, refreshed through levels 1 and 2.
    for (unsigned top = 48; top > 0;) {
        const unsigned bottom = top >= 10 ? top - 10 : 0;
        tiles.copyRegion(*pixels, 0, static_cast<int>(bottom), 64, static_cast<int>(top - bottom), 0,
                         static_cast<int>(bottom));
        image.updateRegion(0, bottom, 64, top - bottom, 0, 2);
        top = bottom;
    }
    image.markRegionsRefreshed();
    EXPECT_EQ(image.getValidUpTo(), 2u) << "level 3 was never made";
    MipMappedImage whole(level0Of(*pixels));
    for (std::uint32_t level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        expectSamePixels(*readBackRGBA(*image.getMipmap(level, TA_READ)),
                         *readBackRGBA(*whole.getMipmap(level, TA_READ)), 0);
    }
}

// A region refreshed a piece at a time: each step with nothing else to go
// on makes at most one texture (a level, the scratch image of an odd one or
// one tile of a level), and the levels end as the CPU reduction of the
// picture says, odd ones and ones two tiles wide included.
TEST_F(MipMappedImageGLTest, RegionRefreshedInPieces_MakesATextureAStepAtMostAndEndsAsTheReduction)
{
    struct Row
    {
        const char* name;
        unsigned width, height;
        int last;
    };
    const Row rows[] = {
        // Level 1 (1050 x 6) spans two tiles; level 2 (525 x 3) is even-made.
        {"two tiles wide", 2100, 12, 2},
        // Level 1 (45 x 35) even-made, level 2 (22 x 17) through the scratch.
        {"odd level through the scratch image", 90, 70, 2},
        // Level 1 (4 x 2100) spans three rows of the levels' own tiles, level
        // 2 (2 x 1050) two.
        {"several tile rows", 8, 4200, 2},
    };
    const auto pool = ImageBufferCache<ImageGPU>::getInstance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto pixels = CodedImages::makePicture(row.width, row.height, triangleAt);
        MipMappedImage image(level0Of(*pixels, 16, 2));
        MipMappedImage::RegionRefresh refresh(image, 0, 0, row.width, row.height, 0, row.last);
        int steps = 0;
        for (bool done = false; !done; ++steps) {
            const std::size_t before = pool->getBufferCount();
            done = refresh.step();
            ASSERT_LE(pool->getBufferCount(), before + 1) << "step " << steps;
            ASSERT_LT(steps, 100);
        }
        EXPECT_TRUE(refresh.isDone());
        EXPECT_TRUE(refresh.step()) << "nothing more once done";
        EXPECT_GT(steps, row.last) << "a level a piece at least";
        // As a caller that wrote the whole picture and refreshed it so.
        image.markRegionsRefreshed();
        EXPECT_EQ(image.getValidUpTo(), static_cast<std::uint32_t>(row.last));
        auto expected = pixels;
        for (int level = 1; level <= row.last; ++level) {
            SCOPED_TRACE(level);
            std::uint32_t w = 0, h = 0;
            MipMappedImage::calcMipmapSize(row.width, row.height, static_cast<std::uint32_t>(level), &w, &h);
            expected = reduced(*expected, w, h);
            expectSamePixels(*readBackRGBA(*image.getMipmap(static_cast<std::uint32_t>(level), TA_READ)), *expected, 2);
        }
    }
}

TEST_F(MipMappedImageGLTest, AWriteIsSeenByCoarserLevelsWhicheverWayItComes)
{
    auto pixels = CodedImages::makePicture(32, 32, triangleAt);
    auto white = CodedImages::makeFilled(32, 32, {255, 255, 255, 255});
    const std::function<void(MipMappedImage&)> writes[] = {
        // Through the image's own copy.
        [&](MipMappedImage& image) { image.copy(*white); },
        // Through level 0 obtained for writing.
        [&](MipMappedImage& image) { image.getMipmap(0, TA_WRITE)->copy(*white); },
        // Behind the image's back, through level 0's own operations.
        [&](MipMappedImage& image) { image.getLevel0()->copy(*white); },
        // Level 1 written: level 2 must follow it.
        [&](MipMappedImage& image) {
            auto& level1 = *image.getMipmap(1, TA_WRITE);
            level1.copy(*CodedImages::makeFilled(level1.getWidth(), level1.getHeight(), {255, 255, 255, 255}));
        },
    };
    for (const auto& write : writes) {
        MipMappedImage image(level0Of(*pixels));
        image.getMipmap(2, TA_READ);
        write(image);
        const auto level2 = readBackRGBA(*image.getMipmap(2, TA_READ));
        for (unsigned y = 0; y < level2->getHeight(); ++y)
            for (unsigned x = 0; x < level2->getWidth(); ++x)
                ASSERT_EQ(CodedImages::pixelAt(*level2, x, y), (Pixel{255, 255, 255, 255})) << x << ", " << y;
    }
}

TEST_F(MipMappedImageGLTest, RegionUpdateRefreshesOnlyWhatTheRegionReaches)
{
    auto pixels = CodedImages::makePicture(64, 48, triangleAt);
    MipMappedImage image(level0Of(*pixels));
    image.getMipmap(3, TA_READ);
    const auto before1 = readBackRGBA(*image.getMipmap(1, TA_READ));

    // Paint level 0 directly (no write accessor of the mip-mapped image) and
    // refresh the region (21, 11, 5, 3) through all levels.
    auto paint = CodedImages::makeFilled(5, 3, {255, 0, 255, 255});
    auto& tiles = *image.getLevel0();
    tiles.copyRegion(*paint, 0, 0, 5, 3, 21, 11);
    image.updateRegion(21, 11, 5, 3, 0, -1);
    EXPECT_EQ(image.getValidUpTo(), 3u) << "a region update keeps the levels valid";

    auto painted = CodedImages::makePicture(64, 48, triangleAt);
    painted->copyRegion(*paint, 0, 0, 5, 3, 21, 11);
    const auto expected1 = reduced(*painted, 32, 24);
    const auto level1 = readBackRGBA(*image.getMipmap(1, TA_READ));
    // Level 1 pixels 10..12 x 5..6 (source 20..25 x 10..13) are refreshed;
    // the rest is as before.
    for (unsigned y = 0; y < 24; ++y) {
        for (unsigned x = 0; x < 32; ++x) {
            const bool inside = x >= 10 && x <= 12 && y >= 5 && y <= 6;
            const Pixel want = CodedImages::pixelAt(inside ? *expected1 : *before1, x, y);
            ASSERT_LE(CodedImages::difference(CodedImages::pixelAt(*level1, x, y), want), 1) << x << ", " << y;
        }
    }
    const auto level3 = readBackRGBA(*image.getMipmap(3, TA_READ));
    auto expected = expected1;
    expected = reduced(*expected, 16, 12);
    expected = reduced(*expected, 8, 6);
    expectSamePixels(*level3, *expected, 2);
}

TEST_F(MipMappedImageGLTest, DrawsThroughTheChosenLevel)
{
    auto pixels = CodedImages::makePicture(64, 48, triangleAt);
    MipMappedImage image(level0Of(*pixels));
    const auto level1 = image.getMipmap(1, TA_READ);
    RenderCanvas viaMip(40, 30), viaLevel(40, 30);
    viaMip.draw([&] { image.drawGL(2.0, 3.0, 0.3); });
    viaLevel.draw([&] { level1->drawGL(2.0, 3.0, 0.6); });
    expectSamePixels(*viaMip.readBack(), *viaLevel.readBack(), 0);

    viaMip.clear();
    viaLevel.clear();
    viaMip.draw([&] { image.drawGL(10.0, 8.0, 30.0, 20.0, 1.0, 1.0, 0.4, 0.4); });
    viaLevel.draw([&] { level1->drawGL(5.0, 4.0, 30.0, 20.0, 1.0, 1.0, 0.8, 0.8); });
    expectSamePixels(*viaMip.readBack(), *viaLevel.readBack(), 0);
}

TEST_F(MipMappedImageGLTest, CreatedImagesHaveALevelZeroOfTheirOwn)
{
    auto pixels = CodedImages::makePicture(20, 10, triangleAt);
    MipMappedImage image(level0Of(*pixels));
    auto made = std::dynamic_pointer_cast<MipMappedImage>(image.createImage(30, 16, PF_RGBA, PET_UINT8, nullptr));
    ASSERT_TRUE(made);
    EXPECT_NE(made->getLevel0(), image.getLevel0());
    EXPECT_EQ(made->getWidth(), 30u);
    EXPECT_TRUE(made->getAutoUpdate());
    made->clear();
    expectSamePixels(*readBackRGBA(image), *pixels, 0);
}

TEST_F(MipMappedImageGLTest, ColourSpaceReachesTheLevelsMade)
{
    auto pixels = CodedImages::makePicture(20, 10, triangleAt);
    MipMappedImage image(level0Of(*pixels));
    image.getMipmap(1, TA_READ);
    const auto space = CodedImages::otherColourSpace();
    image.setColourSpace(space);
    EXPECT_EQ(image.getLevel0()->getColourSpace(), space);
    EXPECT_EQ(image.getMipmap(1, TA_READ)->getColourSpace(), space);
    EXPECT_EQ(image.getMipmap(2, TA_READ)->getColourSpace(), space) << "a level made later";
}
} // namespace
