/*
 * Checks how a picture is cut into overlapping tiles and put together again from them. The tests
 * build tiled images from a plain picture or from bare sizes, look at single tiles, and copy
 * rectangles or the whole back into plain images. Expected pixels come from a function of the
 * coordinates or from the same picture untiled. Neighbouring tiles start one step apart, the tile
 * size less the overlap, so the last columns and rows of a tile show the same picture pixels as
 * the first ones of the next.
 */
#include "foundation/TiledImageCPU.h"

#include "foundation/Exception.h"
#include "foundation/ImageBufferCache.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/RGBColourSpace.h"
#include "support/CodedImages.h"

#include <gtest/gtest.h>

#include <memory>

// Tiled CPU images: construction, the pools they take, and the copies from a
// tiled image into a plain CPU image.

namespace
{
using namespace ProcessingEngine;
using CodedImages::Pixel;

TEST(TiledImageCPU, SplitOfAPictureRepeatsTheNeighboursInEachBorder)
{
    // The standard grid: 3 x 2 tiles of 1024/1024/956 x 1024/978.
    auto source = std::make_shared<ImageCPU>(3000, 2000, PF_GRAYSCALE, PET_UINT8, nullptr);
    // One column to the right changes the value by 7 and one row down by 3, modulo 251, so a tile
    // cut a pixel off its place does not match.
    for (unsigned y = 0; y < 2000; ++y)
        for (unsigned x = 0; x < 3000; ++x)
            source->getPixels()[y * source->getPitch() + x] = static_cast<std::uint8_t>((x * 7 + y * 3) % 251);
    const auto sourceAt = [&](unsigned x, unsigned y) { return source->getPixels()[y * source->getPitch() + x]; };

    TiledImageCPU image(*source);
    ASSERT_EQ(image.getTileCount(), 6u);
    for (std::uint32_t i = 0; i < 6; ++i)
        ASSERT_TRUE(image.peekTile(i)) << "every tile is made at once without a pool";
    // With a step of 1024 - 2 = 1022, the third column of tiles starts at 2044 and keeps 3000 -
    // 2044 = 956 columns; the second row starts at 1022 and keeps 2000 - 1022 = 978 rows.
    EXPECT_EQ(image.peekTile(2)->getWidth(), 956u);
    EXPECT_EQ(image.peekTile(5)->getHeight(), 978u);

    auto& first = dynamic_cast<ImageCPU&>(*image.getTileByIdx(0, TA_READ));
    auto& second = dynamic_cast<ImageCPU&>(*image.getTileByIdx(1, TA_READ));
    for (unsigned y = 0; y < 1024; y += 97) {
        for (unsigned x = 0; x < 2; ++x) {
            // Tile 1 starts at picture column 1022, so columns 1022 and 1023 of tile 0 are columns
            // 0 and 1 of tile 1.
            const std::uint8_t border = first.getPixels()[y * first.getPitch() + 1022 + x];
            EXPECT_EQ(border, second.getPixels()[y * second.getPitch() + x]) << "row " << y;
            EXPECT_EQ(border, sourceAt(1022 + x, y));
        }
    }
    EXPECT_EQ(image.getColourSpace(), source->getColourSpace());
}

TEST(TiledImageCPU, PooledImagesTakeTilesOfThePoolsClass)
{
    auto cpuPool = std::make_shared<ImageBufferCache<ImageCPU>>();
    auto gpuPool = std::make_shared<ImageBufferCache<ImageGPU>>();
    TiledImageCPU image(100, 100, PF_RGBA, PET_UINT8, 64, 64, 2, nullptr, nullptr);

    const std::shared_ptr<Image> made = image.createImageWithCache(40, 30, PF_RGB, PET_FLOAT, cpuPool, nullptr);
    auto* tiled = dynamic_cast<TiledImageCPU*>(made.get());
    ASSERT_NE(tiled, nullptr);
    EXPECT_EQ(tiled->getCache(), cpuPool);
    EXPECT_EQ(tiled->getPixelFormat(), PF_RGB);
    EXPECT_EQ(tiled->getPixelElementType(), PET_FLOAT);
    // The step is that of the standard grid, 1024 - 2, and not the 64 - 2 = 62 of the image the
    // call was made on.
    EXPECT_EQ(tiled->getStepX(), 1022u);
    EXPECT_EQ(tiled->getLocation(), IL_CPU);
    EXPECT_NE(dynamic_cast<ImageCPU*>(tiled->getTileByIdx(0, TA_READ).get()), nullptr);

    // A pool of another image class must be refused with an exception; a call that returns reaches
    // the failure below.
    try {
        image.createImageWithCache(40, 30, PF_RGB, PET_FLOAT, gpuPool, nullptr);
        ADD_FAILURE() << "the GPU pool was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
        EXPECT_EQ(e.getDetails(), "ImageBufferCache of the wrong type");
    }

    const std::shared_ptr<Image> like = image.createImage(10, 10, PF_RGBA, PET_UINT8, nullptr);
    auto* likeTiled = dynamic_cast<TiledImageCPU*>(like.get());
    ASSERT_NE(likeTiled, nullptr);
    // No pool is named here and the image asked has none, so the new image takes what findCache
    // gives for ImageCPU.
    EXPECT_EQ(likeTiled->getCache(), ImageBufferCacheBase::findCache(typeid(ImageCPU)));
}

TEST(TiledImageCPU, PoolTilesTakeTheImagesColourSpace)
{
    auto pool = std::make_shared<ImageBufferCache<ImageCPU>>();
    const auto space = CodedImages::otherColourSpace();
    // The colour space is given to the tiled image and not to the pool, so a tile has to get it
    // from the image.
    TiledImageCPU image(10, 10, PF_RGBA, PET_UINT8, 4, 4, 2, space, pool);
    EXPECT_EQ(image.getTileByIdx(0, TA_READ)->getColourSpace(), space);
}

// Copies of a rectangle of a tiled image (tiles 12 x 12, overlap 2: step 10)
// into a plain image, checked against the same copy out of the untiled
// picture.
TEST(TiledImageCPU, RegionCopyIntoAPlainImageReadsEachPixelFromItsOwningTile)
{
    const Pixel background = {1, 2, 3, 4};
    struct Row
    {
        const char* name;
        // The rectangle as asked for, before any clipping: it may reach past the source, and its
        // destination corner may lie outside the target.
        int srcX, srcY, width, height, dstX, dstY;
    };
    // The tiles start at columns 0, 10, 20 and rows 0, 10. The negative corner (-5, -3) skips 5
    // columns and 3 rows, so source pixel (8, 7) lands at (0, 0) and 5 x 5 pixels remain, still
    // crossing both seams. At the source's edge, 20 x 20 from (25, 15) shrinks to 3 x 3.
    const Row rows[] = {
        // 2 columns from tile 0 and 3 from tile 1, side by side.
        {"across one seam", 8, 0, 5, 3, 0, 0},
        {"across three tile columns and two rows", 5, 7, 22, 6, 1, 1},
        {"negative destination corner skips source columns and rows", 3, 4, 10, 8, -5, -3},
        {"destination corner at the right edge", 0, 0, 5, 5, 30, 0},
        {"clipped at the source's edge", 25, 15, 20, 20, 2, 2},
        {"from the last pixel", 27, 17, 1, 1, 0, 0},
    };
    auto source = CodedImages::makeCoded(28, 18);
    TiledImageCPU tiled(28, 18, PF_RGBA, PET_UINT8, 12, 12, 2, nullptr, nullptr);
    tiled.copy(*source);
    // Spoil every border: a copy that read a border would show it.
    for (std::uint32_t i = 0; i < tiled.getTileCount(); ++i) {
        auto& tile = dynamic_cast<ImageCPU&>(*tiled.peekTile(i));
        // Column 10 of tile 0 is column 0 of tile 1, which owns that pixel. Tiles of the last
        // column and row are 8 pixels long in that direction and have no border there to spoil.
        for (unsigned y = 0; y < tile.getHeight(); ++y)
            for (unsigned x = 0; x < tile.getWidth(); ++x)
                if (x >= 10 || y >= 10)
                    CodedImages::setPixel(tile, x, y, {255, 0, 255, 0});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto target = CodedImages::makeFilled(30, 20, background);
        auto expected = CodedImages::makeFilled(30, 20, background);
        target->copyRegion(tiled, row.srcX, row.srcY, row.width, row.height, row.dstX, row.dstY);
        // Second route: the untiled picture, negative corners skipped the
        // same way.
        expected->copyRegion(*source, row.srcX, row.srcY, row.width, row.height, row.dstX, row.dstY);
        // The whole target is compared, not just the rectangle, so a pixel written outside it
        // shows against the background.
        for (unsigned y = 0; y < 20; ++y)
            for (unsigned x = 0; x < 30; ++x)
                ASSERT_EQ(CodedImages::pixelAt(*target, x, y), CodedImages::pixelAt(*expected, x, y))
                    << "(" << x << ", " << y << ")";
    }
}

TEST(TiledImageCPU, WholeCopyIntoAPlainImageAndBack)
{
    auto source = CodedImages::makeCoded(23, 9);
    // With a step of 8 - 1 = 7, the last tiles start at column 21 and row 7, which leaves slivers
    // 2 pixels wide or high to be copied too.
    TiledImageCPU tiled(23, 9, PF_RGBA, PET_UINT8, 8, 8, 1, nullptr, nullptr);
    tiled.copy(*source);
    auto target = CodedImages::makeFilled(23, 9, {0, 0, 0, 0});
    target->copy(tiled);
    for (unsigned y = 0; y < 9; ++y)
        for (unsigned x = 0; x < 23; ++x)
            ASSERT_EQ(CodedImages::pixelAt(*target, x, y), CodedImages::codeAt(x, y));
}
} // namespace
