/*
 * Checks the lock counters of a CPU image while use and write handles to it live in an inner
 * scope, and again after that scope has destroyed them.
 */
#include "foundation/ImageCPUWriteHandle.h"

#include "foundation/ImageCPU.h"
#include "foundation/ImageCPUUseHandle.h"
#include "foundation/ImageSyncGroup.h"
#include "foundation/ImageSyncGroupEntry.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace ProcessingEngine;

TEST(ImageCPUHandle, UseHandleHoldsASharedLockForItsLife)
{
    ImageCPU image(3, 2, PF_RGB, PET_UINT8, nullptr);
    {
        ImageCPUUseHandle first(image);
        ImageCPUUseHandle second(image);
        EXPECT_TRUE(first.isLocked());
        EXPECT_EQ(&first.getImage(), &image);
        // Shared locks nest on one thread, one count for each handle.
        EXPECT_EQ(image.getThreadSharedCount(), 2);
        EXPECT_EQ(image.getExclusiveDepth(), 0);
    }
    EXPECT_EQ(image.getThreadSharedCount(), 0);
    EXPECT_EQ(image.getHoldCount(), 0);
}

TEST(ImageCPUHandle, WriteHandleHoldsTheExclusiveLockAndCountsAModification)
{
    auto image = std::make_shared<ImageCPU>(3, 2, PF_RGB, PET_UINT8, nullptr);
    auto group = std::make_shared<ImageSyncGroup>();
    // The modification count read at the end belongs to the image's sync group entry, so the image
    // joins a group first.
    group->setImageCPU(image);
    {
        ImageCPUWriteHandle write(*image);
        EXPECT_TRUE(image->isOwnedByThisThread());
        EXPECT_EQ(image->getExclusiveDepth(), 1);
        // The owner may read inside its write.
        ImageCPUUseHandle read(*image);
        // A shared lock taken under the thread's own exclusive one counts as pending; read is
        // destroyed before write.
        EXPECT_EQ(image->getPendingSharedCount(), 1);
    }
    EXPECT_FALSE(image->isOwnedByThisThread());
    EXPECT_EQ(image->getHoldCount(), 0);
    // One write handle counts once; the nested read adds nothing.
    EXPECT_EQ(image->getSyncGroupEntry()->getModificationCount(), 1u);
}
} // namespace
