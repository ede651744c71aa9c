#pragma once

#include "GUI/updates/UNAOItem.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace GUI
{

class UNAOSpecialOffer;

/// The price an item holds when the page gave none.
constexpr float kUNAOPriceNotGiven = std::numeric_limits<float>::max();

/// The platform name products and their variants are matched by.
extern const char* const kUNAOPlatformName;

/// A product of the maker (or one platform variant of it) as its offer page
/// describes it: name, address, operating system, version (-1 for a part the
/// page did not give), regular price, variants and running special offers.
/// A variant keeps its parent product weakly, the parent its variants and
/// offers strongly, so a page's references make no ring of owners.
class UNAOProduct : public UNAOItem
{
public:
    UNAOProduct(std::string id, std::string itemType) : UNAOItem(std::move(id), std::move(itemType)) {}

    /// Resolves the parent first, then copies each unset field from it (each
    /// version part separately).
    void inheritProperties() override;

    /// The version of the product for this platform (this product, else its
    /// first variant for the platform): false when there is none or its major
    /// version is not given. Null pointers are skipped.
    bool getPlatformVersion(int* major, int* minor, int* patch) const;

    /// Whether the product's version is newer than major.minor.patch, judged
    /// only through parts the page gave ("2" is newer than 1.9.1, "1.9" not).
    bool isNewerThan(int major, int minor, int patch) const;

    const std::string& getName() const { return name; }
    void setName(std::string value) { name = std::move(value); }
    const std::string& getUrl() const { return url; }
    void setUrl(std::string value) { url = std::move(value); }
    const std::string& getOperatingSystem() const { return operatingSystem; }
    void setOperatingSystem(std::string value) { operatingSystem = std::move(value); }
    int getMajor() const { return major; }
    int getMinor() const { return minor; }
    int getPatch() const { return patch; }
    void setVersion(int newMajor, int newMinor, int newPatch)
    {
        major = newMajor;
        minor = newMinor;
        patch = newPatch;
    }
    float getPrice() const { return price; }
    void setPrice(float value) { price = value; }
    const std::string& getPriceCurrency() const { return priceCurrency; }
    void setPriceCurrency(std::string value) { priceCurrency = std::move(value); }

    const std::vector<std::shared_ptr<UNAOProduct>>& getVariants() const { return variants; }
    void addVariant(std::shared_ptr<UNAOProduct> variant) { variants.push_back(std::move(variant)); }
    std::shared_ptr<UNAOProduct> getVariantOf() const { return variantOf.lock(); }
    void setVariantOf(const std::shared_ptr<UNAOProduct>& parent) { variantOf = parent; }
    const std::vector<std::shared_ptr<UNAOSpecialOffer>>& getOffers() const { return offers; }
    void addOffer(std::shared_ptr<UNAOSpecialOffer> offer) { offers.push_back(std::move(offer)); }

private:
    std::string name;
    std::string url;
    std::string operatingSystem;
    int major = -1;
    int minor = -1;
    int patch = -1;
    std::vector<std::shared_ptr<UNAOProduct>> variants;
    std::weak_ptr<UNAOProduct> variantOf;
    std::vector<std::shared_ptr<UNAOSpecialOffer>> offers;
    float price = kUNAOPriceNotGiven;
    std::string priceCurrency;
};

} // namespace GUI
