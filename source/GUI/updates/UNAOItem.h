#pragma once

#include <memory>
#include <string>

namespace GUI
{

/// One item of the maker's offer page (a product, a special offer or a news
/// article) as the microdata reader found it: the element's id and item type,
/// and the resolution that completes it once from the item it refers to.
/// Held by shared pointer; GUI thread only.
class UNAOItem
{
public:
    UNAOItem(std::string id, std::string itemType);
    virtual ~UNAOItem() = default;

    /// Fills the item's unset fields from the item it refers to; the base
    /// item refers to none.
    virtual void inheritProperties() {}

    /// Completes the item once (later calls do nothing). Throws `Exception`
    /// "Corrupt HTML structured data detected" when a ring of references
    /// nests the same item more than 100 times; the depth then stays raised.
    void resolve();

    const std::string& getId() const { return id; }
    const std::string& getItemType() const { return itemType; }
    bool isResolved() const { return resolved; }

private:
    std::string id;
    std::string itemType;
    int resolveDepth = 0;
    bool resolved = false;
};

using UNAOItemPtr = std::shared_ptr<UNAOItem>;

} // namespace GUI
