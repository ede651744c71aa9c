/*
 * Checks the copying rules of ImageSyncGroup on fakes, where one integer stands for the pixels and
 * a counter tells how often another image was copied in. Locking a member compares its
 * modification count with its twin's: an older member first receives the newer pixels and their
 * count, and a write then adds one. The tests run sequences of `write` and `read` on a pair and
 * compare values, copies and counts. They also cover members that are replaced, detached,
 * destroyed or rejected, entries the group does not hold, and how long the group lives.
 */
#include "foundation/ImageSyncGroup.h"

#include "foundation/Exception.h"
#include "foundation/Image.h"
#include "foundation/ImageSyncGroupEntry.h"
#include "support/FakeImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace
{
using namespace ProcessingEngine;

// Locks exclusively, changes the pixels, unlocks: one write.
void write(Image& image, int value)
{
    // The lock comes before the assignment because it may copy the twin's newer value in, which
    // would otherwise overwrite the one set here.
    image.lock(LT_EXCLUSIVE);
    dynamic_cast<FakeImage&>(image).value = value;
    image.unlock(LT_EXCLUSIVE);
}

// Changes nothing by itself; what counts is the copy that taking the lock may trigger.
void read(Image& image)
{
    image.lock(LT_SHARED);
    image.unlock(LT_SHARED);
}

std::uint32_t countOf(const Image& image)
{
    // An image outside any group gives 0, the same as a member not yet written, so tests of
    // membership look at the entry itself.
    const auto entry = image.getSyncGroupEntry();
    return entry ? entry->getModificationCount() : 0u;
}

struct TwinState
{
    // The order of the fields matters, as expected states are written as bare lists: {5, 5, 0, 1,
    // 1, 1} means both values 5, one copy into the GPU fake and both counts 1.
    int cpuValue;
    int gpuValue;
    int cpuCopies;
    int gpuCopies;
    std::uint32_t cpuCount;
    std::uint32_t gpuCount;

    bool operator==(const TwinState& o) const
    {
        return cpuValue == o.cpuValue && gpuValue == o.gpuValue && cpuCopies == o.cpuCopies &&
               gpuCopies == o.gpuCopies && cpuCount == o.cpuCount && gpuCount == o.gpuCount;
    }
};

// Lets GoogleTest print the numbers of a failed comparison instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const TwinState& s)
{
    return out << "{values " << s.cpuValue << "/" << s.gpuValue << ", copies " << s.cpuCopies << "/" << s.gpuCopies
               << ", counts " << s.cpuCount << "/" << s.gpuCount << "}";
}

// A sync group holding one CPU and one GPU fake of equal shape.
struct Twins : SyncedFakes
{
    TwinState state() const
    {
        // Reads the fields without locking, so that looking at the state cannot trigger a copy.
        return {cpu->value, gpu->value, cpu->copyCount, gpu->copyCount, countOf(*cpu), countOf(*gpu)};
    }
};

// GoogleTest builds a new fixture object for each test, so no counts or values carry over from one
// test to the next.
struct TwinFixture : ::testing::Test, Twins
{};

TEST_F(TwinFixture, LockingTheOlderTwinCopiesTheNewerOneExactlyOnce)
{
    struct Step
    {
        const char* name;
        std::function<void()> action;
        TwinState after;
    };
    // Each expected state builds on the one before. A write adds one to the writer's count, a copy
    // takes over the count of its source, and equal counts leave nothing to do. After the first
    // GPU write the counts are 1/2; reading the CPU copy makes them 2/2.
    const Step steps[] = {
        {"write the CPU copy", [&] { write(*cpu, 5); }, {5, 0, 0, 0, 1, 0}},
        {"read the GPU copy: receives the CPU pixels", [&] { read(*gpu); }, {5, 5, 0, 1, 1, 1}},
        {"read the GPU copy again: nothing to do", [&] { read(*gpu); }, {5, 5, 0, 1, 1, 1}},
        {"read the CPU copy: nothing to do", [&] { read(*cpu); }, {5, 5, 0, 1, 1, 1}},
        {"write the GPU copy", [&] { write(*gpu, 9); }, {5, 9, 0, 1, 1, 2}},
        {"read the CPU copy: receives the GPU pixels", [&] { read(*cpu); }, {9, 9, 1, 1, 2, 2}},
        {"write the CPU copy", [&] { write(*cpu, 4); }, {4, 9, 1, 1, 3, 2}},
        // Brought up to date first (count 3), then the write counts (4).
        {"write the GPU copy", [&] { write(*gpu, 6); }, {4, 6, 1, 2, 3, 4}},
        {"read the CPU copy", [&] { read(*cpu); }, {6, 6, 2, 2, 4, 4}},
    };
    EXPECT_EQ(state(), (TwinState{0, 0, 0, 0, 0, 0}));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.action();
        EXPECT_EQ(state(), step.after);
        // A copy involves both twins, so both are checked for a hold left behind.
        EXPECT_EQ(cpu->getHoldCount(), 0);
        EXPECT_EQ(gpu->getHoldCount(), 0);
    }
}

TEST_F(TwinFixture, MembersShareTheGroupAndTheGroupKnowsItsGPUImage)
{
    EXPECT_EQ(cpu->getImageSyncGroup(), group);
    EXPECT_EQ(gpu->getImageSyncGroup(), group);
    EXPECT_EQ(group->getImageGPU(), gpu);
    EXPECT_EQ(cpu->getSyncGroupEntry()->getImage(), cpu);
    EXPECT_EQ(cpu->getSyncGroupEntry()->getIndex(), 0u);
}

TEST_F(TwinFixture, SettingTheSameImageAgainChangesNothing)
{
    write(*cpu, 5);
    const auto entry = cpu->getSyncGroupEntry();
    // Setting a different image resets the counts. If that happened here, the CPU copy would no
    // longer be the newer one and the read below would bring nothing over.
    group->setImageCPU(cpu);
    EXPECT_EQ(cpu->getSyncGroupEntry(), entry);
    EXPECT_EQ(countOf(*cpu), 1u);
    read(*gpu);
    EXPECT_EQ(gpu->value, 5);
}

TEST_F(TwinFixture, ReplacedMemberIsNeverCopiedIntoOrFromAgain)
{
    write(*cpu, 5);
    const auto oldGpu = gpu;
    const auto newGpu = FakeImage::gpu();
    group->setImageGPU(newGpu);

    // Counts are reset: neither copy is newer than the other.
    EXPECT_EQ(countOf(*cpu), 0u);
    EXPECT_EQ(countOf(*newGpu), 0u);
    EXPECT_FALSE(oldGpu->getImageSyncGroup());
    EXPECT_EQ(group->getImageGPU(), newGpu);
    // With both counts at 0 the CPU's value 5 is not brought over: a new member receives pixels
    // only after the next write.
    read(*newGpu);
    EXPECT_EQ(newGpu->copyCount, 0);

    // The old twin is stale against the newer CPU copy, yet it is left alone;
    // and its own writes never reach the group.
    write(*cpu, 8);
    read(*oldGpu);
    EXPECT_EQ(oldGpu->value, 0);
    // Two writes against the CPU's one since the reset: if the old twin still took part, it would
    // be the newer side and 78 would end up in the CPU copy.
    write(*oldGpu, 77);
    write(*oldGpu, 78);
    read(*cpu);
    EXPECT_EQ(cpu->value, 8);
    EXPECT_EQ(oldGpu->copyCount, 0);
    EXPECT_EQ(cpu->copyCount, 0);

    read(*newGpu);
    EXPECT_EQ(newGpu->value, 8);
}

TEST_F(TwinFixture, DetachedMemberLeavesTheGroup)
{
    // A null pointer empties that side of the group. The other member stays, and its writes still
    // count.
    group->setImageGPU(nullptr);
    EXPECT_FALSE(group->getImageGPU());
    EXPECT_FALSE(gpu->getSyncGroupEntry());

    write(*cpu, 3);
    read(*gpu);
    read(*cpu);
    EXPECT_EQ(gpu->value, 0);
    EXPECT_EQ(gpu->copyCount + cpu->copyCount, 0);
    EXPECT_EQ(countOf(*cpu), 1u);
}

TEST_F(TwinFixture, LockingAnImageWhoseTwinIsGoneSynchronisesNothing)
{
    write(*gpu, 4);
    // The group does not keep its members alive, so the image goes here, and its newer value 4
    // with it. The CPU copy must then lock without looking for a twin.
    gpu.reset();
    EXPECT_FALSE(group->getImageGPU());
    read(*cpu);
    write(*cpu, 2);
    EXPECT_EQ(cpu->copyCount, 0);
    EXPECT_EQ(cpu->value, 2);
}

TEST(ImageSyncGroup, RejectsAnIncompatibleOrMisplacedMember)
{
    struct Row
    {
        const char* name;
        bool gpuSide;
        // A function rather than an image, so that each row builds its own when it runs.
        std::function<std::shared_ptr<FakeImage>()> make;
        int kind;
        const char* details;
    };
    const char* const incompatibleGPU =
        "Image passed to ProcessingEngine::ImageSyncGroup::setImageGPU is incompatible with the other images in the "
        "sync group";
    // The twin to match is 4 x 3, PF_RGBA, PET_UINT8 and untiled, and each row departs from the
    // expected member in one point. An image for the wrong side is an invalid parameter; one of
    // another shape gives ET_UNKNOWN.
    const Row rows[] = {
        {"wider", true, [] { return FakeImage::gpu(5, 3); }, ET_UNKNOWN, incompatibleGPU},
        {"taller", true, [] { return FakeImage::gpu(4, 4); }, ET_UNKNOWN, incompatibleGPU},
        {"other format", true, [] { return std::make_shared<FakeImage>(IL_GPU, 4, 3, PF_BGRA); }, ET_UNKNOWN,
         incompatibleGPU},
        {"other element type", true, [] { return std::make_shared<FakeImage>(IL_GPU, 4, 3, PF_RGBA, PET_FLOAT); },
         ET_UNKNOWN, incompatibleGPU},
        {"tiled beside an untiled twin", true,
         [] { return std::make_shared<FakeImage>(IL_GPU, 4, 3, PF_RGBA, PET_UINT8, true); }, ET_UNKNOWN,
         incompatibleGPU},
        {"CPU image as the GPU member", true, [] { return FakeImage::cpu(); }, ET_INVALID_PARAMETERS,
         "Image passed toProcessingEngine::ImageSyncGroup::setImageGPU is of the wrong type"},
        {"GPU image as the CPU member", false, [] { return FakeImage::gpu(); }, ET_INVALID_PARAMETERS,
         "Image passed toProcessingEngine::ImageSyncGroup::setImageCPU is of the wrong type"},
        {"CPU image of another size", false, [] { return FakeImage::cpu(4, 4); }, ET_UNKNOWN,
         "Image passed to ProcessingEngine::ImageSyncGroup::setImageCPU is incompatible with the other images in "
         "the sync group"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Twins twins;
        const auto& group = twins.group;
        const auto& cpu = twins.cpu;
        const auto& gpu = twins.gpu;
        // Both counts have to be above 0 for the reset checked below to be visible. The CPU write
        // gives 1; the GPU write first takes that over and goes on to 2.
        write(*cpu, 1);
        write(*gpu, 2);

        const auto rejected = row.make();
        try {
            if (row.gpuSide) {
                group->setImageGPU(rejected);
            } else {
                group->setImageCPU(rejected);
            }
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), row.kind);
            EXPECT_EQ(e.getDetails(), row.details);
        }
        EXPECT_FALSE(rejected->getSyncGroupEntry());
        // The old member of that side is gone and the other one was reset.
        const auto& replaced = row.gpuSide ? gpu : cpu;
        const auto& kept = row.gpuSide ? cpu : gpu;
        // A refused image does not leave the group as it was: the side being set ends up empty. A
        // caller who catches the exception has to set a fitting member again to get a pair.
        EXPECT_FALSE(replaced->getSyncGroupEntry());
        EXPECT_EQ(kept->getImageSyncGroup(), group);
        EXPECT_EQ(countOf(*kept), 0u);
        if (row.gpuSide) {
            EXPECT_FALSE(group->getImageGPU());
        }
    }
}

TEST_F(TwinFixture, SyncImageRefusesANullEntry)
{
    try {
        group->syncImage(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
        EXPECT_EQ(e.getDetails(), "NULL pointer passed to ProcessingEngine::ImageSyncGroup::syncImage");
    }
    // The group's mutex was given back.
    EXPECT_EQ(group->getLockCount(), 0);
}

TEST_F(TwinFixture, EntryOutsideBothArraysIsCorruptAndItsLockIsReleased)
{
    const auto outsider = FakeImage::cpu();
    // Index 5 lies outside because an untiled member has a single slot, index 0. Creating the
    // entry is enough to tie the outsider to the group, so its next lock runs into syncImage.
    ImageSyncGroupEntry::create(outsider, group, 5);
    try {
        outsider->lock(LT_SHARED);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_UNKNOWN);
        EXPECT_EQ(e.getDetails(), "Corrupt data detected in ProcessingEngine::ImageSyncGroup::syncImage");
    }
    // The exception comes out of lock(), so no unlock follows. The image's hold must already have
    // been given back by then, and the group's lock too.
    EXPECT_EQ(outsider->getHoldCount(), 0);
    EXPECT_EQ(group->getLockCount(), 0);
}

TEST_F(TwinFixture, EntryThatIsNotInTheGroupsArraysIsIgnored)
{
    write(*gpu, 6);
    const auto outsider = FakeImage::cpu();
    // The index is valid this time, but slot 0 holds the real CPU member's entry. The outsider
    // therefore neither receives the 6, although its count is behind, nor passes its own 1 on to
    // the GPU fake.
    ImageSyncGroupEntry::create(outsider, group, 0);
    read(*outsider);
    write(*outsider, 1);
    EXPECT_EQ(outsider->copyCount, 0);
    EXPECT_EQ(outsider->value, 1);
    read(*gpu);
    EXPECT_EQ(gpu->copyCount, 0);
    EXPECT_EQ(gpu->value, 6);
}

TEST(ImageSyncGroup, LivesAsLongAsAMemberAndNoLonger)
{
    auto group = std::make_shared<ImageSyncGroup>();
    auto cpu = FakeImage::cpu();
    auto gpu = FakeImage::gpu();
    group->setImageCPU(cpu);
    group->setImageGPU(gpu);
    // Observes the group without owning it, so that its end can be seen.
    const std::weak_ptr<ImageSyncGroup> watch = group;
    // From here on only the members keep the group alive, and it still copies between them.
    // Dropping the first member leaves it in place; dropping the second ends it.
    group.reset();

    ASSERT_FALSE(watch.expired());
    write(*cpu, 3);
    read(*gpu);
    EXPECT_EQ(gpu->value, 3);

    cpu.reset();
    EXPECT_FALSE(watch.expired());
    gpu.reset();
    EXPECT_TRUE(watch.expired());
}

} // namespace
