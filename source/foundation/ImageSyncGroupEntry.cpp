/*
 * Makes the entry that ties one image or tile to its sync group and hangs it on that image, whose
 * ownership keeps it alive while the group holds it weakly.
 */
#include "foundation/ImageSyncGroupEntry.h"

#include "foundation/Exception.h"
#include "foundation/Image.h"

namespace ProcessingEngine
{

// The count starts at 0, level with a counterpart just reset, so `syncImage` copies nothing until
// one side's count rises. `index` is the slot shared by both members' arrays: tile 3 pairs with
// tile 3.
ImageSyncGroupEntry::ImageSyncGroupEntry(Passkey, const std::shared_ptr<Image>& image,
                                         const std::shared_ptr<ImageSyncGroup>& group, std::uint32_t index)
    : image(image), group(group), index(index), modificationCount(0)
{}

std::shared_ptr<ImageSyncGroupEntry> ImageSyncGroupEntry::create(const std::shared_ptr<Image>& image,
                                                                 const std::shared_ptr<ImageSyncGroup>& group,
                                                                 std::uint32_t index)
{
    // Checked before anything is built, so a throw leaves the image's current entry in place.
    if (!image || !group) {
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to ProcessingEngine::ImageSyncGroupEntry::create");
    }
    // The image registers the entry only once it is fully built and owned.
    auto entry = std::make_shared<ImageSyncGroupEntry>(Passkey{}, image, group, index);
    image->setSyncGroupEntry(entry);
    return entry;
}

} // namespace ProcessingEngine
