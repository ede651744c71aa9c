/*
 * Completes an item at most once, running the type's own inheritProperties() between a depth count
 * and the final mark.
 */
#include "GUI/updates/UNAOItem.h"

#include "foundation/Exception.h"

namespace GUI
{

namespace
{
constexpr int kMaxResolveDepth = 100;
}

UNAOItem::UNAOItem(std::string id_, std::string itemType_) : id(std::move(id_)), itemType(std::move(itemType_)) {}

void UNAOItem::resolve()
{
    if (resolved)
        return;
    if (++resolveDepth > kMaxResolveDepth)
        throw Exception("Corrupt HTML structured data detected",
                        "Infinite loop detected with item of type " + itemType + " and id: " + id + ".");
    inheritProperties();
    --resolveDepth;
    // Marked only after inheriting, so a ring of references re-enters above and meets the depth
    // limit.
    resolved = true;
}

} // namespace GUI
