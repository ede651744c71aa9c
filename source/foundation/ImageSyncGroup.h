#pragma once

#include "foundation/Mutexable.h"
#include "foundation/PixelFormat.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace ProcessingEngine
{

class Image;
class ImageSyncGroupEntry;

/// Ties the CPU and the GPU copy of one picture together so that neither is
/// read stale. Every member (every tile of a tiled member; a mip-mapped
/// member counts by its level 0) carries an `ImageSyncGroupEntry` with a
/// modification count; an exclusive lock counts as a modification, and
/// whenever a member (or tile) is locked the group first copies its
/// counterpart into it when the counterpart was modified more recently.
/// Tiled twins must share their grid, so that tile i of one is tile i of the
/// other; a tile that goes back to its pool leaves the group.
///
/// Must be owned by a shared pointer. The group refers to its members and
/// their entries weakly; the entries, owned by the images, hold the group.
/// A member that is replaced or detached loses its entries at once, so it is
/// never copied into or from again.
///
/// Members are locked from the OpenGL thread only: a synchronisation holds the
/// group's mutex while it locks the other member.
class ImageSyncGroup : public Mutexable, public std::enable_shared_from_this<ImageSyncGroup>
{
public:
    ImageSyncGroup();
    ~ImageSyncGroup() override;

    /// Attaches `image` as the CPU member, or detaches the current one when
    /// `image` is empty. Setting the current member again changes nothing;
    /// any other change resets every modification count to 0 and forgets the
    /// old member (also when the new one is then rejected).
    /// Throws `Exception` kind `ET_UNKNOWN` when the image is incompatible
    /// with the GPU member, kind `ET_INVALID_PARAMETERS` when its location is
    /// not `IL_CPU`, and `std::bad_weak_ptr` when the group is not owned by a
    /// shared pointer.
    void setImageCPU(const std::shared_ptr<Image>& image);
    /// The twin of `setImageCPU` for the `IL_GPU` member.
    void setImageGPU(const std::shared_ptr<Image>& image);

    /// Empty when there is no GPU member or it is gone.
    std::shared_ptr<Image> getImageGPU() const;

    /// The `ModificationClock` stamp of the latest change in the group: an
    /// exclusive lock of a member or tile, or a member set or replaced.
    std::uint64_t getLastModification() const { return lastModification.load(); }
    /// Raises the group's stamp to `stamp`; called by a member's lock.
    void noteModification(std::uint64_t stamp);

    /// Brings the entry's image up to date from its counterpart. Called by
    /// `Image::lock` and `Image::attemptLock` after the lock was taken; a
    /// call made by the copy inside a synchronisation of this group returns at
    /// once. Entries that are not in the group's current arrays are ignored.
    /// The copy runs with no shader program active; a tile copied into a
    /// tiled member (or the level 0 of a mip-mapped one) is reported to it
    /// (`TiledImage::markTileReplaced`), so that the borders that repeat the
    /// tile's new pixels are refreshed.
    /// Throws `Exception` kind `ET_NULL_POINTER` for a null entry and kind
    /// `ET_UNKNOWN` when the entry's index lies outside both arrays; failures
    /// of the copy pass through, leaving the count of the stale copy as it was
    /// before the copy (the copy's own exclusive lock does not count).
    void syncImage(ImageSyncGroupEntry* entry);

private:
    /// One side of the group (CPU or GPU): the member image and its entries,
    /// indexed like the member's tiles; both held weakly.
    struct Member
    {
        std::weak_ptr<Image> image;
        std::vector<std::weak_ptr<ImageSyncGroupEntry>> entries;
    };
    class Inside;

    void setImage(Member& member, const std::shared_ptr<Image>& image, ImageLocation location,
                  const char* operationName);
    void resetModificationCounts();
    /// Takes the entries of the member's image (and tiles) away from them and
    /// empties the member's array.
    static void clearEntries(Member& member);
    /// Equal size, format and type; both untiled, or both tiled (a
    /// mip-mapped member counts by its level 0) with the same grid.
    static bool areCompatible(Image& a, Image& b);
    /// One entry per tile of a tiled (or mip-mapped) member, one for an
    /// untiled member.
    std::vector<std::weak_ptr<ImageSyncGroupEntry>> createEntries(const std::shared_ptr<Image>& image,
                                                                  const char* operationName);

    Member cpu;
    Member gpu;
    /// The thread that holds the group's mutex inside one of its operations.
    std::atomic<std::thread::id> insideThread;
    std::atomic<std::uint64_t> lastModification{0};
};

} // namespace ProcessingEngine
