/*
 * Checks the level arithmetic through static size functions, which need no image, and then images
 * built on a TiledImageCPU. No GL fixture is used and no state is shared: each test that needs a
 * level 0 builds its own. Refusals are checked by catching Exception and comparing its kind and,
 * where given, its text.
 */
#include "foundation/MipMappedImage.h"

#include "foundation/Exception.h"
#include "foundation/TiledImageCPU.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Level geometry of mip-mapped images, and a picture kept in main memory,
// which has its one level.

namespace
{
using namespace ProcessingEngine;

TEST(MipMappedImage, LevelCountFollowsTheLargerSide)
{
    struct Row
    {
        std::uint32_t width, height, levels;
    };
    // These rows follow floor(log2(larger side)) - 1, but at least 1: 3000 gives 11 - 1 = 10, 8
    // gives 2 and 4 gives 1. The smaller side plays no part, as 4095 x 10 shows.
    const Row rows[] = {{3000, 2000, 10}, {1024, 768, 9}, {4096, 4096, 11}, {8, 8, 2},
                        {4, 4, 1},        {1, 1, 1},      {4095, 10, 10},   {2047, 9, 9}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        EXPECT_EQ(MipMappedImage::calcMipmapCount(row.width, row.height), row.levels);
    }
}

TEST(MipMappedImage, LevelSizesAreHalvedFromLevelZero)
{
    // Odd sides round down at each halving: 375 x 250 becomes 187 x 125, then 93 x 62.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {3000, 2000}, {1500, 1000}, {750, 500}, {375, 250}, {187, 125}, {93, 62}, {46, 31}, {23, 15}, {11, 7}, {5, 3}};
    for (std::uint32_t i = 0; i < expected.size(); ++i) {
        std::uint32_t w = 0, h = 0;
        MipMappedImage::calcMipmapSize(3000, 2000, i, &w, &h);
        EXPECT_EQ(std::make_pair(w, h), expected[i]) << "level " << i;
    }
    // A side that reaches 1 stays there instead of becoming 0, and the width pointer may be null.
    const std::uint32_t heights[] = {10, 5, 2, 1, 1, 1};
    for (std::uint32_t i = 0; i < 6; ++i) {
        std::uint32_t h = 0;
        MipMappedImage::calcMipmapSize(4095, 10, i, nullptr, &h);
        EXPECT_EQ(h, heights[i]) << "level " << i;
    }
}

TEST(MipMappedImage, APictureInMainMemoryHasOneLevel)
{
    auto level0 = std::make_shared<TiledImageCPU>(300, 200, PF_RGBA, PET_UINT8, 64, 64, 2, nullptr, nullptr);
    MipMappedImage image(level0);
    EXPECT_EQ(image.getMipmapCount(), 1u);
    EXPECT_EQ(image.getLocation(), IL_CPU);
    EXPECT_TRUE(image.isTiled());
    EXPECT_TRUE(image.isMipMapped());
    double remaining = 0.0;
    // With a single level nothing is absorbed by a reduction, so the whole 0.25 is left as the
    // remaining scale.
    EXPECT_EQ(image.calcMipmapIndex(0.25, &remaining), 0);
    EXPECT_DOUBLE_EQ(remaining, 0.25);
    EXPECT_EQ(image.getMipmap(0, TA_READ), level0);
    try {
        image.getMipmap(1, TA_READ);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
        EXPECT_EQ(e.getDetails(), "Mipmap index out of bounds");
    }
}

TEST(MipMappedImage, RefusesAMissingLevelZeroAndNullDownsampleImages)
{
    try {
        MipMappedImage image(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
    }
    auto level0 = std::make_shared<TiledImageCPU>(30, 20, PF_RGBA, PET_UINT8, 16, 16, 2, nullptr, nullptr);
    MipMappedImage image(level0);
    try {
        // The first argument is valid, so the exception can only come from the null second one.
        image.downsample(level0.get(), nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
        EXPECT_EQ(e.getDetails(), "NULL pointer passed to ProcessingEngine::MipMappedImage::downsample");
    }
}
} // namespace
