#include "foundation/ImageSyncGroup.h"

#include "foundation/Exception.h"
#include "foundation/GLFixedFunctionScope.h"
#include "foundation/Image.h"
#include "foundation/ImageSyncGroupEntry.h"
#include "foundation/MipMappedImage.h"
#include "foundation/ModificationClock.h"
#include "foundation/TiledImage.h"

#include <GL/glew.h>

#include <optional>
#include <string>

namespace ProcessingEngine
{
namespace
{
/// The tiled image whose tiles are a member's entries: the member itself, or
/// the level 0 of a mip-mapped member; null for an untiled member.
TiledImage* tiledPart(Image& image)
{
    if (auto* mipMapped = dynamic_cast<MipMappedImage*>(&image))
        return mipMapped->getLevel0().get();
    return dynamic_cast<TiledImage*>(&image);
}
} // namespace

/// Holds the group's mutex and marks the calling thread as inside the group,
/// so that the locks taken by a copy (which call `syncImage` again) return at
/// once instead of waiting for the mutex this thread holds.
class ImageSyncGroup::Inside
{
public:
    explicit Inside(ImageSyncGroup& group) : group(group)
    {
        group.lock();
        group.insideThread.store(std::this_thread::get_id());
    }
    ~Inside()
    {
        group.insideThread.store(std::thread::id());
        group.unlock();
    }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

private:
    ImageSyncGroup& group;
};

ImageSyncGroup::ImageSyncGroup() = default;

ImageSyncGroup::~ImageSyncGroup()
{
    cpu = Member();
    gpu = Member();
}

void ImageSyncGroup::setImageCPU(const std::shared_ptr<Image>& image)
{
    setImage(cpu, image, IL_CPU, "setImageCPU");
}

void ImageSyncGroup::setImageGPU(const std::shared_ptr<Image>& image)
{
    setImage(gpu, image, IL_GPU, "setImageGPU");
}

std::shared_ptr<Image> ImageSyncGroup::getImageGPU() const
{
    return gpu.image.lock();
}

void ImageSyncGroup::setImage(Member& member, const std::shared_ptr<Image>& image, ImageLocation location,
                              const char* operationName)
{
    // The entries hold the group; taking them away must not end it mid-call.
    const std::shared_ptr<ImageSyncGroup> self = shared_from_this();
    // Held so that no synchronisation sees half-changed arrays; locks taken
    // while the entries are made return from `syncImage` at once.
    Inside inside(*this);

    const std::shared_ptr<Image> current = member.image.lock();
    if (image == current) {
        return;
    }
    noteModification(ModificationClock::tick());
    if (current) {
        member.image.reset();
        resetModificationCounts();
        clearEntries(member);
    }
    if (!image) {
        return;
    }

    const Member& other = (&member == &cpu) ? gpu : cpu;
    const std::shared_ptr<Image> otherImage = other.image.lock();
    if (otherImage && !areCompatible(*image, *otherImage)) {
        throw Exception("An unknown error occurred", std::string("Image passed to ProcessingEngine::ImageSyncGroup::") +
                                                         operationName +
                                                         " is incompatible with the other images in the sync group");
    }
    if (image->getLocation() != location) {
        // No blank after "to": the text has always read so.
        throw Exception(ET_INVALID_PARAMETERS, std::string("Image passed toProcessingEngine::ImageSyncGroup::") +
                                                   operationName + " is of the wrong type");
    }
    member.entries = createEntries(image, operationName);
    member.image = image;
}

void ImageSyncGroup::resetModificationCounts()
{
    for (Member* member : {&cpu, &gpu}) {
        for (const auto& weakEntry : member->entries) {
            if (const auto entry = weakEntry.lock()) {
                entry->setModificationCount(0);
            }
        }
    }
}

void ImageSyncGroup::clearEntries(Member& member)
{
    for (const auto& weakEntry : member.entries) {
        const auto entry = weakEntry.lock();
        if (!entry) {
            continue;
        }
        // The image (or tile) may have joined another group since; only take
        // away the entry of this group.
        if (const auto image = entry->getImage()) {
            if (image->getSyncGroupEntry() == entry) {
                image->setSyncGroupEntry(nullptr);
            }
        }
    }
    member.entries.clear();
}

bool ImageSyncGroup::areCompatible(Image& a, Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || a.getPixelFormat() != b.getPixelFormat() ||
        a.getPixelElementType() != b.getPixelElementType()) {
        return false;
    }
    if (a.isTiled() != b.isTiled())
        return false;
    const TiledImage* tiledA = tiledPart(a);
    const TiledImage* tiledB = tiledPart(b);
    if (!tiledA || !tiledB)
        return !tiledA && !tiledB;
    // Tile i of one member is copied whole into tile i of the other: the
    // grids must be the same, overlap included.
    return tiledA->getStepX() == tiledB->getStepX() && tiledA->getStepY() == tiledB->getStepY() &&
           tiledA->getOverlap() == tiledB->getOverlap();
}

std::vector<std::weak_ptr<ImageSyncGroupEntry>> ImageSyncGroup::createEntries(const std::shared_ptr<Image>& image,
                                                                              const char* operationName)
{
    std::vector<std::weak_ptr<ImageSyncGroupEntry>> entries;
    if (image->isTiled() && !tiledPart(*image)) {
        // Tiled, but not through a grid of tiles this group can reach.
        throw Exception(ET_INVALID_PARAMETERS, std::string("Image passed toProcessingEngine::ImageSyncGroup::") +
                                                   operationName + " is of the wrong type");
    }
    if (TiledImage* tiled = tiledPart(*image)) {
        // One entry per tile, in tile-index order. The tiles are taken for
        // reading, which allocates missing ones: marking their neighbours'
        // borders stale, as the write accessor would, only costs refreshes
        // that themselves count as writes.
        entries.reserve(tiled->getTileCount());
        for (std::uint32_t i = 0; i < tiled->getTileCount(); ++i)
            entries.push_back(ImageSyncGroupEntry::create(tiled->getTileByIdx(i, TA_READ), shared_from_this(), i));
        return entries;
    }
    entries.push_back(ImageSyncGroupEntry::create(image, shared_from_this(), 0));
    return entries;
}

void ImageSyncGroup::syncImage(ImageSyncGroupEntry* entry)
{
    if (std::this_thread::get_id() == insideThread.load()) {
        return;
    }
    Inside inside(*this);

    if (!entry) {
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to ProcessingEngine::ImageSyncGroup::syncImage");
    }
    const std::uint32_t c = entry->getModificationCount();
    const std::size_t i = entry->getIndex();
    if (i >= cpu.entries.size() && i >= gpu.entries.size()) {
        throw Exception("An unknown error occurred",
                        "Corrupt data detected in ProcessingEngine::ImageSyncGroup::syncImage");
    }

    std::shared_ptr<ImageSyncGroupEntry> counterparts[2];
    bool isMember = false;
    const Member* members[2] = {&cpu, &gpu};
    for (int side = 0; side < 2; ++side) {
        if (i < members[side]->entries.size()) {
            counterparts[side] = members[side]->entries[i].lock();
            if (!counterparts[side]) {
                // The counterpart's image was destroyed: nothing to copy from
                // or into.
                return;
            }
            isMember = isMember || counterparts[side].get() == entry;
        }
    }
    // An entry of a member that was replaced or detached is no longer this
    // group's business.
    if (!isMember) {
        return;
    }

    std::shared_ptr<ImageSyncGroupEntry> newest;
    std::shared_ptr<ImageSyncGroupEntry> oldest;
    std::uint32_t maxCount = c;
    std::uint32_t minCount = c;
    for (const auto& other : counterparts) {
        if (!other || other.get() == entry) {
            continue;
        }
        const std::uint32_t count = other->getModificationCount();
        if (count > maxCount) {
            newest = other;
            maxCount = count;
        } else if (count < minCount) {
            oldest = other;
            minCount = count;
        }
    }
    if (maxCount == minCount || maxCount == c) {
        return;
    }

    // Either end may be the locked entry itself; it stays alive through the
    // caller's reference to it.
    ImageSyncGroupEntry* const newestEntry = newest ? newest.get() : entry;
    ImageSyncGroupEntry* const oldestEntry = oldest ? oldest.get() : entry;
    const std::shared_ptr<Image> source = newestEntry->getImage();
    const std::shared_ptr<Image> target = oldestEntry->getImage();
    // Copy only between images that still carry these entries: an image that
    // left the group (or a recycled buffer) is never written or read here.
    if (!source || !target || source->getSyncGroupEntry().get() != newestEntry ||
        target->getSyncGroupEntry().get() != oldestEntry) {
        return;
    }
    try {
        // Copies run by the fixed-function pipeline whatever program the
        // caller has active. Without GLEW set up no program can be active
        // (and none of the program calls can be made): members that need no
        // OpenGL to copy.
        std::optional<GLFixedFunctionScope> noProgram;
        if (glUseProgramObjectARB != nullptr)
            noProgram.emplace();
        target->copy(*source);
    } catch (...) {
        // The copy locks the target exclusively, which counts as a write; a
        // failed copy must leave the target stale, not level with its source.
        oldestEntry->setModificationCount(minCount);
        throw;
    }
    oldestEntry->setModificationCount(maxCount);

    // A tile that was replaced whole brought its counterpart's borders, which
    // need not agree with its neighbours here, and its own pixels, which its
    // neighbours' borders repeat.
    for (int side = 0; side < 2; ++side) {
        if (counterparts[side].get() != oldestEntry)
            continue;
        if (const std::shared_ptr<Image> member = members[side]->image.lock()) {
            TiledImage* tiled = tiledPart(*member);
            if (tiled && i < tiled->getTileCount() && tiled->peekTile(static_cast<std::uint32_t>(i)) == target)
                tiled->markTileReplaced(static_cast<std::uint32_t>(i));
        }
    }
}

void ImageSyncGroup::noteModification(std::uint64_t stamp)
{
    std::uint64_t seen = lastModification.load();
    while (seen < stamp && !lastModification.compare_exchange_weak(seen, stamp)) {
    }
}

} // namespace ProcessingEngine
