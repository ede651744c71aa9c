#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace ProcessingEngine
{

class Image;
class ImageSyncGroup;

/// One member image (or one tile of a tiled member) of an `ImageSyncGroup`,
/// with the count of its modifications.
///
/// Owned by its image alone (`Image::setSyncGroupEntry`); it holds its group
/// strongly, so the group lives as long as any member does, and its image
/// weakly, so images, entries and groups form no ownership cycle. The CPU and
/// GPU entries of equal index are counterparts.
class ImageSyncGroupEntry
{
    struct Passkey
    {};

public:
    /// Makes an entry with count 0 and hands it to `image`, which owns it from
    /// then on. Throws `Exception` of kind `ET_NULL_POINTER` for a null image
    /// or group.
    static std::shared_ptr<ImageSyncGroupEntry>
    create(const std::shared_ptr<Image>& image, const std::shared_ptr<ImageSyncGroup>& group, std::uint32_t index);

    /// Use `create`: the key keeps entries from being made without an image.
    ImageSyncGroupEntry(Passkey, const std::shared_ptr<Image>& image, const std::shared_ptr<ImageSyncGroup>& group,
                        std::uint32_t index);
    virtual ~ImageSyncGroupEntry() = default;

    ImageSyncGroupEntry(const ImageSyncGroupEntry&) = delete;
    ImageSyncGroupEntry& operator=(const ImageSyncGroupEntry&) = delete;

    /// Empty when the image is gone.
    std::shared_ptr<Image> getImage() const { return image.lock(); }
    std::shared_ptr<ImageSyncGroup> getGroup() const { return group; }
    std::uint32_t getIndex() const { return index; }

    std::uint32_t getModificationCount() const { return modificationCount.load(); }
    void setModificationCount(std::uint32_t count) { modificationCount.store(count); }
    /// Counts one exclusive lock of the image.
    void incrementModificationCount() { ++modificationCount; }

private:
    std::weak_ptr<Image> image;
    std::shared_ptr<ImageSyncGroup> group;
    std::uint32_t index;
    std::atomic<std::uint32_t> modificationCount;
};

} // namespace ProcessingEngine
