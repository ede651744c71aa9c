/*
 * Fills a product's gaps from its parent and answers version questions from its fields.
 * Inheritance resolves the parent before copying, so a chain of variants fills from the top down.
 * The version queries do not resolve anything themselves, so resolve() has to run first where
 * inherited parts matter.
 */
#include "GUI/updates/UNAOProduct.h"

namespace GUI
{

// The maker's page names each product's platform; this build runs on Linux.
const char* const kUNAOPlatformName = "Linux";

void UNAOProduct::inheritProperties()
{
    const std::shared_ptr<UNAOProduct> parent = variantOf.lock();
    if (!parent)
        return;
    parent->resolve();
    if (name.empty())
        name = parent->name;
    if (url.empty())
        url = parent->url;
    if (operatingSystem.empty())
        operatingSystem = parent->operatingSystem;
    if (major < 0)
        major = parent->major;
    if (minor < 0)
        minor = parent->minor;
    if (patch < 0)
        patch = parent->patch;
    if (price == kUNAOPriceNotGiven)
        price = parent->price;
    if (priceCurrency.empty())
        priceCurrency = parent->priceCurrency;
}

bool UNAOProduct::getPlatformVersion(int* majorOut, int* minorOut, int* patchOut) const
{
    const UNAOProduct* chosen = nullptr;
    if (operatingSystem == kUNAOPlatformName)
        chosen = this;
    else {
        for (const auto& variant : variants) {
            if (variant && variant->operatingSystem == kUNAOPlatformName) {
                chosen = variant.get();
                break;
            }
        }
    }
    // The search stops at the first platform match, so a match without a major version gives false
    // even if a later variant has one. Minor and patch may still come out as -1.
    if (!chosen || chosen->major < 0)
        return false;
    if (majorOut)
        *majorOut = chosen->major;
    if (minorOut)
        *minorOut = chosen->minor;
    if (patchOut)
        *patchOut = chosen->patch;
    return true;
}

bool UNAOProduct::isNewerThan(int a, int b, int c) const
{
    if (major < 0 || major < a)
        return false;
    if (major > a)
        return true;
    if (minor < 0 || minor < b)
        return false;
    if (minor > b)
        return true;
    // With equal major and minor, a missing patch proves nothing: 2.1 is not newer than 2.1.0.
    if (patch < 0)
        return false;
    return patch > c;
}

} // namespace GUI
