/*
 * Checks that a tiled picture in main memory and its twin on the graphics card stay in step
 * through an ImageSyncGroup. A write raises the modification count of the tile, and the next lock
 * of the matching tile on the other side copies the newer pixels over and evens the counts.
 * TiledTwins builds a pair whose CPU side is ahead; tests then lock, draw or write tiles and look
 * at counts, write serials and pixels. Members have to join before the pixels are written, since
 * joining resets the counts. Replaced members, pooled tiles, mip-mapped images and mismatched
 * grids are covered too.
 */
#include "foundation/ImageSyncGroup.h"

#include "foundation/Exception.h"
#include "foundation/ImageBufferCache.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/ImageSyncGroupEntry.h"
#include "foundation/LockKey.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageCPU.h"
#include "foundation/TiledImageGPU.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"
#include "support/RenderCanvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Sync groups of tiled twins: a picture in main memory and its copy on the
// graphics card, kept in step tile by tile.

namespace
{
using namespace ProcessingEngine;
using CodedImages::Pixel;

// 30 x 20 with tiles of 16 and overlap 2 (step 14): 3 x 2 tiles.
constexpr unsigned kWidth = 30;
// Tiles start at columns 0, 14 and 28 and at rows 0 and 14, and are numbered row by row: tile 2 is
// the last of the upper row, tile 5 the last of the lower.
constexpr unsigned kHeight = 20;

std::shared_ptr<TiledImageCPU> tiledCPU()
{
    return std::make_shared<TiledImageCPU>(kWidth, kHeight, PF_RGBA, PET_UINT8, 16, 16, 2, nullptr, nullptr);
}

std::shared_ptr<TiledImageGPU> tiledGPU(std::shared_ptr<ImageBufferCacheBase> pool = nullptr)
{
    return std::make_shared<TiledImageGPU>(kWidth, kHeight, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr,
                                           std::move(pool));
}

// The tile must belong to a group, as its entry is dereferenced directly.
std::uint32_t countOf(TiledImage& image, std::uint32_t tile)
{
    return image.peekTile(tile)->getSyncGroupEntry()->getModificationCount();
}

void lockShared(Image& image)
{
    // Taking the lock is what triggers the synchronisation; the key gives it back at the end of
    // the scope.
    LockKey key(image, LT_SHARED);
}

// Starting point of most tests here: both twins in one group, each CPU tile newer than its GPU
// tile. The copy has to come after both members are set, because setting a member resets the
// counts and neither side would then be the newer one.
struct TiledTwins
{
    TiledTwins()
    {
        group->setImageCPU(cpu);
        group->setImageGPU(gpu);
        // The picture arrives on the CPU side, a write of every tile.
        cpu->copy(*CodedImages::makeCoded(kWidth, kHeight));
    }

    std::shared_ptr<ImageSyncGroup> group = std::make_shared<ImageSyncGroup>();
    std::shared_ptr<TiledImageCPU> cpu = tiledCPU();
    std::shared_ptr<TiledImageGPU> gpu = tiledGPU();
};

class ImageSyncGroupGLTest : public GLContextFixture
{};

TEST_F(ImageSyncGroupGLTest, TiledMembersHaveOneEntryPerTile)
{
    TiledTwins twins;
    // The casts give the list a single element type, so both sides run through the same checks.
    for (TiledImage* member : {static_cast<TiledImage*>(twins.cpu.get()), static_cast<TiledImage*>(twins.gpu.get())}) {
        ASSERT_EQ(member->getTileCount(), 6u);
        for (std::uint32_t i = 0; i < 6; ++i) {
            const auto entry = member->peekTile(i)->getSyncGroupEntry();
            ASSERT_TRUE(entry) << "tile " << i;
            EXPECT_EQ(entry->getIndex(), i);
            EXPECT_EQ(entry->getGroup(), twins.group);
            EXPECT_EQ(entry->getImage(), member->peekTile(i));
        }
    }
    EXPECT_EQ(twins.group->getImageGPU(), twins.gpu);
}

TEST_F(ImageSyncGroupGLTest, LockingAGPUTileBringsThatTileOverOnce)
{
    TiledTwins twins;
    TiledImageGPU& gpu = *twins.gpu;
    // The premise of the test: if the GPU tile were not behind, the lock would have nothing to
    // copy.
    ASSERT_GT(countOf(*twins.cpu, 4), countOf(gpu, 4));
    const std::uint64_t serialBefore = gpu.getWriteSerial();

    auto& tile4 = *gpu.peekTile(4);
    lockShared(tile4);
    EXPECT_EQ(countOf(gpu, 4), countOf(*twins.cpu, 4));
    EXPECT_EQ(gpu.getWriteSerial(), serialBefore + 1) << "one tile copied in";
    for (const std::uint32_t other : {0u, 1u, 2u, 3u, 5u})
        EXPECT_LT(countOf(gpu, other), countOf(*twins.cpu, other)) << "tile " << other << " is left alone";

    lockShared(tile4);
    EXPECT_EQ(gpu.getWriteSerial(), serialBefore + 1) << "nothing copied the second time";

    // Tile 4 is column 1, row 1: its own part holds image pixels 14 to 27 by
    // 14 to 19. (Its border came stale from the CPU tile; it is refreshed
    // when the tile is next taken from the image.)
    const auto pixels = readBackRGBA(tile4);
    // The tile has 14 columns of its own but only 20 - 14 = 6 rows inside the picture. Its pixel
    // (0, 0) is image pixel (14, 14).
    for (unsigned y = 0; y < 6; ++y)
        for (unsigned x = 0; x < 14; ++x)
            ASSERT_EQ(CodedImages::pixelAt(*pixels, x, y), CodedImages::codeAt(14 + x, 14 + y)) << x << ", " << y;
}

TEST_F(ImageSyncGroupGLTest, DrawingTheGPUTwinAfterACPUWriteShowsNoStaleSeam)
{
    TiledTwins twins;
    RenderCanvas canvas(80, 55);
    // This first drawing brings the tiles and their borders up to date, so that the CPU write
    // below leaves an outdated border behind. Scaled by 2.5 the picture covers 75 by 50, which
    // fits the canvas.
    canvas.draw([&] { twins.gpu->drawGL(0.0, 0.0, 2.5); });

    // Paint the first columns of tile (1, 0)'s own part on the CPU side only:
    // the GPU tile (0, 0) repeats them in its right border.
    auto paint = CodedImages::makeFilled(2, 10, {250, 0, 250, 255});
    // Image columns 14 and 15, rows 2 to 11. Tile (0, 0) spans columns 0 to 15, so both painted
    // columns lie in its border.
    twins.cpu->copyRegion(*paint, 0, 0, 2, 10, 14, 2);

    canvas.clear();
    canvas.draw([&] { twins.gpu->drawGL(0.0, 0.0, 2.5); });
    auto expectedPicture = CodedImages::makeCoded(kWidth, kHeight);
    expectedPicture->copyRegion(*paint, 0, 0, 2, 10, 14, 2);
    // An untiled image has no seams, so the same picture drawn from it serves as the reference.
    ImageGPU plain(*expectedPicture);
    RenderCanvas reference(80, 55);
    reference.draw([&] { plain.drawGL(0.0, 0.0, 2.5); });
    EXPECT_GT(expectSameDrawing(*canvas.readBack(), *reference.readBack(), 1), 1000);
}

TEST_F(ImageSyncGroupGLTest, AlternatingWritesTravelBothWays)
{
    TiledTwins twins;
    const auto gpuTile = twins.gpu->peekTile(1);
    const auto cpuTile = std::dynamic_pointer_cast<ImageCPU>(twins.cpu->peekTile(1));

    // GPU side writes tile 1 (column 1, row 0: image columns 14 to 29).
    const Pixel first = {10, 200, 30, 255};
    // Image pixel (15, 1) is pixel (1, 1) of tile 1, which starts at column 14.
    twins.gpu->copyRegion(*CodedImages::makeFilled(4, 4, first), 0, 0, 4, 4, 15, 1);
    lockShared(*cpuTile);
    EXPECT_EQ(CodedImages::pixelAt(*cpuTile, 1, 1), first);
    EXPECT_EQ(countOf(*twins.cpu, 1), countOf(*twins.gpu, 1));

    // CPU side writes it again.
    const Pixel second = {90, 80, 70, 255};
    twins.cpu->copyRegion(*CodedImages::makeFilled(4, 4, second), 0, 0, 4, 4, 15, 1);
    // No lock is taken by hand here: reading the tile back has to bring the CPU's write over by
    // itself.
    EXPECT_EQ(CodedImages::pixelAt(*readBackRGBA(*gpuTile), 1, 1), second);
    EXPECT_EQ(countOf(*twins.cpu, 1), countOf(*twins.gpu, 1));
}

TEST_F(ImageSyncGroupGLTest, AReplacedMemberIsNeverTouchedAgain)
{
    TiledTwins twins;
    const auto replaced = twins.gpu;
    const auto successor = tiledGPU();
    // Cleared to zeros, so that a later copy from the CPU twin would show in the pixels.
    replaced->clear();
    twins.group->setImageGPU(successor);
    for (std::uint32_t i = 0; i < replaced->getTileCount(); ++i)
        EXPECT_FALSE(replaced->peekTile(i)->getSyncGroupEntry()) << "tile " << i;

    // The swap reset the counts. This write makes the CPU side newer again, which would give the
    // old member's lock a reason to copy if it were still attached.
    twins.cpu->copy(*CodedImages::makeCoded(kWidth, kHeight));
    const std::uint64_t serial = replaced->getWriteSerial();
    lockShared(*replaced->peekTile(0));
    EXPECT_EQ(replaced->getWriteSerial(), serial);
    EXPECT_EQ(CodedImages::pixelAt(*readBackRGBA(*replaced->peekTile(0)), 3, 3), (Pixel{0, 0, 0, 0}));

    // The successor does receive the picture, so the old member was left alone because it was
    // replaced, not because the group stopped copying.
    EXPECT_EQ(CodedImages::pixelAt(*readBackRGBA(*successor->peekTile(0)), 3, 3), CodedImages::codeAt(3, 3));
}

TEST_F(ImageSyncGroupGLTest, ATileGivenBackToItsPoolLeavesTheGroup)
{
    auto pool = std::make_shared<ImageBufferCache<ImageGPU>>();
    auto group = std::make_shared<ImageSyncGroup>();
    auto cpu = tiledCPU();
    auto gpu = tiledGPU(pool);
    group->setImageCPU(cpu);
    group->setImageGPU(gpu);
    cpu->copy(*CodedImages::makeCoded(kWidth, kHeight));

    // Holding the tile keeps the buffer alive past deallocateTile, so its entry can still be
    // looked at afterwards.
    std::shared_ptr<Image> released = gpu->peekTile(2);
    ASSERT_TRUE(released->getSyncGroupEntry());
    gpu->deallocateTile(2);
    EXPECT_FALSE(released->getSyncGroupEntry());

    // Another image takes the buffer from the pool: locking it copies
    // nothing into it.
    const Image* buffer = released.get();
    // Zeros again, so that a stray copy into the reused buffer would be visible.
    released->clear();
    // Gives up the test's own reference before the next image asks the pool for a buffer. The raw
    // pointer above serves only to recognise the address.
    released.reset();
    auto stranger = tiledGPU(pool);
    const std::shared_ptr<Image> reused = stranger->getTileByIdx(2, TA_READ);
    // With a different buffer the checks below would say nothing about a reused one.
    ASSERT_EQ(reused.get(), buffer);
    lockShared(*reused);
    // Tile 2 starts at column 28. A leftover link to the CPU twin would have put the code of image
    // pixel (28, 0) here.
    EXPECT_EQ(CodedImages::pixelAt(*readBackRGBA(*reused), 0, 0), (Pixel{0, 0, 0, 0}));
}

TEST_F(ImageSyncGroupGLTest, LastModificationFollowsTilesTwinsAndLevelZero)
{
    TiledTwins twins;
    MipMappedImage mip(twins.gpu);
    // Settled first: every GPU tile copied over, its borders refreshed and
    // the reduced levels made.
    mip.getMipmap(1u, TA_READ);
    struct Step
    {
        const char* name;
        std::function<void()> change;
        bool modifies;
    };
    // The steps run in order on the same images, so the reads come first, while no newer pixels
    // are waiting to be copied. An exclusive lock counts as a write even though no pixel is
    // changed.
    const Step steps[] = {
        {"a GPU tile read", [&] { lockShared(*twins.gpu->peekTile(3)); }, false},
        {"a reduced level read", [&] { mip.getMipmap(1u, TA_READ); }, false},
        {"a GPU tile written", [&] { LockKey key(*twins.gpu->peekTile(3), LT_EXCLUSIVE); }, true},
        {"the CPU twin written, not yet copied over", [&] { LockKey key(*twins.cpu->peekTile(1), LT_EXCLUSIVE); },
         true},
        {"a tile of another picture written",
         [&] {
             // This image shares no group with the twins, so its write must not show in their
             // numbers.
             auto other = tiledGPU();
             LockKey key(*other->getTile(0, 0, TA_READ), LT_EXCLUSIVE);
         },
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Taken anew before each step, so that a step is judged by its own effect. A write on the
        // CPU side has to raise both numbers before anything is copied, or results derived from
        // the GPU image would still pass for current.
        const std::uint64_t tiled = twins.gpu->getLastModification();
        const std::uint64_t whole = mip.getLastModification();
        step.change();
        EXPECT_EQ(twins.gpu->getLastModification() > tiled, step.modifies);
        EXPECT_EQ(mip.getLastModification() > whole, step.modifies);
    }
}

TEST_F(ImageSyncGroupGLTest, TiledTwinsMustShareTheirGrid)
{
    const char* const incompatible =
        "Image passed to ProcessingEngine::ImageSyncGroup::setImageGPU is incompatible with the other images in the "
        "sync group";
    // The first two also come to 3 x 2 tiles, with the same step across: 17 - 3 and 15 - 1 are
    // both 14. Comparing tile counts would therefore not be enough to refuse them. The third has
    // the right size and format but no tiles.
    const std::shared_ptr<Image> others[] = {
        std::make_shared<TiledImageGPU>(kWidth, kHeight, PF_RGBA, PET_UINT8, 17, 16, 3, false, nullptr, nullptr),
        std::make_shared<TiledImageGPU>(kWidth, kHeight, PF_RGBA, PET_UINT8, 15, 15, 1, false, nullptr, nullptr),
        std::make_shared<ImageGPU>(kWidth, kHeight, PF_RGBA, PET_UINT8, false, nullptr),
    };
    const auto cpu = tiledCPU();
    for (const auto& other : others) {
        auto group = std::make_shared<ImageSyncGroup>();
        group->setImageCPU(cpu);
        try {
            group->setImageGPU(other);
            // Reached only when setImageGPU did not throw.
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_UNKNOWN);
            EXPECT_EQ(e.getDetails(), incompatible);
        }
    }
}

TEST_F(ImageSyncGroupGLTest, MipMappedTwinsAreKeptInStepThroughLevelZero)
{
    auto group = std::make_shared<ImageSyncGroup>();
    auto cpu = std::make_shared<MipMappedImage>(tiledCPU());
    auto gpu = std::make_shared<MipMappedImage>(tiledGPU());
    group->setImageCPU(cpu);
    group->setImageGPU(gpu);
    // The group reaches a mip-mapped image through its level 0, whose tiles carry the entries.
    ASSERT_TRUE(gpu->getLevel0()->peekTile(5)->getSyncGroupEntry());
    EXPECT_EQ(gpu->getLevel0()->peekTile(5)->getSyncGroupEntry()->getIndex(), 5u);

    // The GPU twin's reduced level, read once, must follow a later write of
    // the CPU twin.
    gpu->getMipmap(1, TA_READ);
    // One colour all over, so the reduced level is known without knowing how its pixels are
    // averaged.
    const Pixel white = {255, 255, 255, 255};
    cpu->copy(*CodedImages::makeFilled(kWidth, kHeight, white));
    const auto level1 = readBackRGBA(*gpu->getMipmap(1, TA_READ));
    for (unsigned y = 0; y < level1->getHeight(); ++y)
        for (unsigned x = 0; x < level1->getWidth(); ++x)
            ASSERT_EQ(CodedImages::pixelAt(*level1, x, y), white) << x << ", " << y;
}
} // namespace
