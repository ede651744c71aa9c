/*
 * Turns stored texts into checked addresses and a timeout, falling back to a default when a text
 * is absent or malformed. The store is asked on each call and nothing is cached here. The download
 * page builds on the site address when it has none of its own.
 */
#include "GUI/updates/UNAOSettings.h"

#include "GUI/common/SettingsStore.h"
#include "foundation/Exception.h"

#include <strings.h>

#include <cstdlib>

namespace GUI
{

UNAOSettings::UNAOSettings(std::shared_ptr<SettingsStore> theStore) : store(std::move(theStore))
{
    if (!store)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::UNAOSettings::UNAOSettings");
}

bool UNAOSettings::isSiteAddress(const std::string& text)
{
    std::size_t schemeLength = 0;
    if (strncasecmp(text.c_str(), "https://", 8) == 0)
        schemeLength = 8;
    else if (strncasecmp(text.c_str(), "http://", 7) == 0)
        schemeLength = 7;
    else
        return false;
    if (text.size() <= schemeLength)
        return false;
    for (const char c : text) {
        // The cast keeps UTF-8 bytes above 0x7f from counting as negative, and so as control
        // characters, where char is signed.
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false;
    }
    return true;
}

std::string UNAOSettings::getMakerSiteAddress() const
{
    std::string value;
    if (!store->read(kMakerSiteAddressKey, &value) || !isSiteAddress(value))
        value = kDefaultMakerSiteAddress;
    while (value.size() > 1 && value.back() == '/')
        value.pop_back();
    return value;
}

bool UNAOSettings::isMakerSiteConfigured() const
{
    std::string value;
    return store->read(kMakerSiteAddressKey, &value) && isSiteAddress(value);
}

std::string UNAOSettings::getDownloadPageAddress() const
{
    std::string value;
    if (store->read(kDownloadPageAddressKey, &value) && isSiteAddress(value))
        return value;
    return getMakerSiteAddress() + "/Products/Lumaret/download/";
}

int UNAOSettings::getLoadTimeoutSeconds() const
{
    std::string value;
    if (!store->read(kLoadTimeoutKey, &value) || value.empty())
        return kDefaultLoadTimeoutSeconds;
    char* end = nullptr;
    const long seconds = std::strtol(value.c_str(), &end, 10);
    // "30s" stops at the "s" and gives the default; a number too big for long is clamped by strtol
    // and fails the range test.
    if (!end || *end != '\0' || seconds < 1 || seconds > 3600)
        return kDefaultLoadTimeoutSeconds;
    return static_cast<int>(seconds);
}

} // namespace GUI
