#include "engine/operators/IOIntBufferManager.h"

#include "OperatorTestSupport.h"
#include "foundation/Exception.h"
#include "foundation/ImageBufferCache.h"
#include "foundation/ImageCPU.h"
#include "foundation/TiledImageCPU.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using ProcessingEngine::ImageBufferCache;
using ProcessingEngine::ImageCPU;
using ProcessingEngine::IOIntBufferManager;
using ProcessingEngine::PET_FLOAT;
using ProcessingEngine::PET_UINT8;
using ProcessingEngine::PF_RGB;
using ProcessingEngine::PF_RGBA;
using ProcessingEngine::TA_WRITE;
using ProcessingEngine::TiledImage;
using ProcessingEngine::TiledImageCPU;

// A small tiled CPU image from the CPU pool: only its class matters, the
// intermediate images are made like it (tiles of 1024 with an overlap of 2,
// so tile cells of 1022).
std::shared_ptr<TiledImageCPU> makeReference()
{
    return std::make_shared<TiledImageCPU>(10, 10, PF_RGBA, PET_FLOAT, nullptr,
                                           ImageBufferCache<ImageCPU>::getInstance());
}

void expectException(int kind, const std::string& details, const std::function<void()>& call)
{
    try {
        call();
        ADD_FAILURE() << "no exception; expected \"" << details << "\"";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), kind);
        EXPECT_EQ(e.getDetails(), details);
    }
}

TEST(IOIntBufferManager, ReusesTheIntermediateImageOnlyForTheSameRequest)
{
    IOIntBufferManager manager;
    const auto reference = makeReference();
    const auto first = manager.beginProgressiveProcess(600, 400, reference.get(), PF_RGBA, PET_FLOAT, 256, 256);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<TiledImageCPU*>(first.get()), nullptr);
    EXPECT_EQ(first->getWidth(), 600u);
    EXPECT_EQ(first->getHeight(), 400u);
    EXPECT_EQ(first->getPixelFormat(), PF_RGBA);
    EXPECT_EQ(first->getPixelElementType(), PET_FLOAT);

    EXPECT_EQ(manager.beginProgressiveProcess(600, 400, reference.get(), PF_RGBA, PET_FLOAT, 100, 100), first);
    EXPECT_NE(manager.beginProgressiveProcess(601, 400, reference.get(), PF_RGBA, PET_FLOAT, 100, 100), first);
    const auto again = manager.getIntermediateImage();
    EXPECT_NE(manager.beginProgressiveProcess(601, 400, reference.get(), PF_RGB, PET_FLOAT, 100, 100), again);
    const auto rgb = manager.getIntermediateImage();
    EXPECT_NE(manager.beginProgressiveProcess(601, 400, reference.get(), PF_RGB, PET_UINT8, 100, 100), rgb);
}

TEST(IOIntBufferManager, GivesATileBackOnceEveryWindowOverItIsDone)
{
    // 2044 x 1022 is two tile cells of 1022 side by side. Windows of 512 make
    // 4 columns (0, 512, 1024, 1536) and 2 rows (0, 512). Tile 0 (x 0-1021)
    // lies under window columns 0 and 1, tile 1 (x 1022-2043) under columns
    // 1, 2 and 3; both under both rows.
    IOIntBufferManager manager;
    const auto reference = makeReference();
    const std::shared_ptr<TiledImage> image =
        manager.beginProgressiveProcess(2044, 1022, reference.get(), PF_RGBA, PET_FLOAT, 512, 512);
    ASSERT_EQ(image->getTileCount(), 2u);
    EXPECT_EQ(manager.getNumWindowColumns(), 4u);
    EXPECT_EQ(manager.getNumWindowRows(), 2u);
    EXPECT_EQ(manager.getTileTotalCount(0), 4u);
    EXPECT_EQ(manager.getTileTotalCount(1), 6u);
    image->getTileByIdx(0, TA_WRITE);
    image->getTileByIdx(1, TA_WRITE);

    struct Step
    {
        const char* name;
        unsigned column, row;
        unsigned pending0, done0, pending1, done1;
        bool tile0Held, tile1Held;
    };
    const Step steps[] = {
        {"window (0, 0)", 0, 0, 3, 1, 6, 0, true, true},
        {"window (0, 1)", 0, 1, 2, 2, 6, 0, true, true},
        {"window (1, 0), over both tiles", 1, 0, 1, 3, 5, 1, true, true},
        {"window (1, 1) completes tile 0", 1, 1, 0, 4, 4, 2, false, true},
        {"window (1, 1) again changes nothing", 1, 1, 0, 4, 4, 2, false, true},
        {"window (2, 0)", 2, 0, 0, 4, 3, 3, false, true},
        {"window (2, 1)", 2, 1, 0, 4, 2, 4, false, true},
        {"window (3, 0)", 3, 0, 0, 4, 1, 5, false, true},
        {"window (3, 1) completes tile 1", 3, 1, 0, 4, 0, 6, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        manager.windowProcessed(step.column, step.row);
        EXPECT_EQ(manager.getTilePendingCount(0), step.pending0);
        EXPECT_EQ(manager.getTileDoneCount(0), step.done0);
        EXPECT_EQ(manager.getTilePendingCount(1), step.pending1);
        EXPECT_EQ(manager.getTileDoneCount(1), step.done1);
        EXPECT_EQ(image->peekTile(0) != nullptr, step.tile0Held);
        EXPECT_EQ(image->peekTile(1) != nullptr, step.tile1Held);
    }

    // Back to pending moves the counts back; a new run starts all over.
    manager.setWindowStatus(0, 0, IOIntBufferManager::WS_PENDING);
    EXPECT_EQ(manager.getTilePendingCount(0), 1u);
    EXPECT_EQ(manager.getTileDoneCount(0), 3u);
    manager.beginProgressiveProcess(2044, 1022, reference.get(), PF_RGBA, PET_FLOAT, 512, 512);
    EXPECT_EQ(manager.getTilePendingCount(1), 6u);
    EXPECT_EQ(manager.getTileDoneCount(1), 0u);
}

TEST(IOIntBufferManager, WindowGridRoundsUpAndClipsToTheImage)
{
    // 1000 x 300 in windows of 300 x 300: 4 columns, the last 100 wide; one
    // row. All lie in tile 0.
    IOIntBufferManager manager;
    const auto reference = makeReference();
    manager.beginProgressiveProcess(1000, 300, reference.get(), PF_RGBA, PET_FLOAT, 300, 300);
    EXPECT_EQ(manager.getNumWindowColumns(), 4u);
    EXPECT_EQ(manager.getNumWindowRows(), 1u);
    EXPECT_EQ(manager.getTileTotalCount(0), 4u);
}

TEST(IOIntBufferManager, AWindowsLastColumnDecidesTheTilesItCovers)
{
    // 2044 x 1022: tile 0 holds x 0-1021, tile 1 holds x 1022-2043. Windows
    // start at column x trunc(width), so a window's last pixel column is the
    // one before x + width, rounded up for a fractional width.
    struct Row
    {
        const char* name;
        double windowWidth;
        unsigned columns;
        unsigned total0, total1;
    };
    const Row rows[] = {
        // Window 1 is x 511-1021: it ends exactly where tile 0 ends.
        {"windows ending on a tile boundary", 511, 4, 2, 2},
        // Window 1 is x 511 to 1022.5: its last column, 1022, is in tile 1.
        {"a fractional window reaching into the next tile", 511.5, 4, 2, 3},
    };
    const auto reference = makeReference();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IOIntBufferManager manager;
        const std::shared_ptr<TiledImage> image =
            manager.beginProgressiveProcess(2044, 1022, reference.get(), PF_RGBA, PET_FLOAT, row.windowWidth, 1022);
        ASSERT_EQ(image->getTileCount(), 2u);
        EXPECT_EQ(manager.getNumWindowColumns(), row.columns);
        EXPECT_EQ(manager.getTileTotalCount(0), row.total0);
        EXPECT_EQ(manager.getTileTotalCount(1), row.total1);

        // Tile 0 goes back when its own windows are done, not later.
        image->getTileByIdx(0, TA_WRITE);
        image->getTileByIdx(1, TA_WRITE);
        for (unsigned column = 0; column < row.total0; ++column) {
            EXPECT_NE(image->peekTile(0), nullptr) << "before window " << column;
            manager.windowProcessed(column, 0);
        }
        EXPECT_EQ(image->peekTile(0), nullptr);
        EXPECT_NE(image->peekTile(1), nullptr);
    }
}

TEST(IOIntBufferManager, RefusesBadArgumentsWithoutChange)
{
    IOIntBufferManager manager;
    const auto reference = makeReference();
    expectException(ET_NULL_POINTER,
                    "NULL pointer passed to ProcessingEngine::IOIntBufferManager::beginProgressiveProcess",
                    [&] { manager.beginProgressiveProcess(100, 100, nullptr, PF_RGBA, PET_FLOAT, 50, 50); });
    // A reference that makes no tiled image.
    OperatorTest::StubImage plain(10, 10);
    expectException(ET_UNKNOWN, "Image allocation failed",
                    [&] { manager.beginProgressiveProcess(100, 100, &plain, PF_RGBA, PET_FLOAT, 50, 50); });

    manager.beginProgressiveProcess(100, 100, reference.get(), PF_RGBA, PET_FLOAT, 50, 50);
    expectException(ET_INVALID_PARAMETERS, "Indices out of range", [&] { manager.windowProcessed(2, 0); });
    expectException(ET_INVALID_PARAMETERS, "Indices out of range", [&] { manager.windowProcessed(0, 2); });
    expectException(ET_INVALID_PARAMETERS, "Invalid indices", [&] { manager.setWindowStatus(2, 0, 1); });
    expectException(ET_INVALID_PARAMETERS, "Corrupt data", [&] { manager.setWindowStatus(1, 1, 7); });
    EXPECT_EQ(manager.getTilePendingCount(0), 4u);
    EXPECT_EQ(manager.getTileDoneCount(0), 0u);
}
} // namespace
