#pragma once

#include <memory>
#include <string>

namespace GUI
{

class SettingsStore;

/// The settings of the update, news and offer check, read from the per-user
/// settings beside the publishing ones: the maker's site (all its pages hang
/// below it), the product's download page and how long a load of the offer
/// page may take. Nothing of the maker's is built in: the defaults lie under
/// the reserved ".example" domain. Holds the store shared; GUI thread only.
class UNAOSettings
{
public:
    static constexpr const char* kMakerSiteAddressKey = "MakerSiteAddress";
    static constexpr const char* kDownloadPageAddressKey = "UpdateDownloadAddress";
    static constexpr const char* kLoadTimeoutKey = "UNAOLoadTimeout";

    static constexpr const char* kDefaultMakerSiteAddress = "https://www.orvanta.example";
    static constexpr int kDefaultLoadTimeoutSeconds = 30;

    /// A null store throws `Exception` of kind `ET_NULL_POINTER`.
    explicit UNAOSettings(std::shared_ptr<SettingsStore> store);

    /// "http://" or "https://" (any case) followed by at least one character
    /// and no blank or control character. The pages only ever show in the
    /// embedded browser, so a plain http site (a local test server) will do.
    static bool isSiteAddress(const std::string& text);

    /// The stored address without a trailing "/", or the default when none
    /// is stored or it is no site address.
    std::string getMakerSiteAddress() const;
    /// Whether a site address is stored (the default is a placeholder that
    /// answers nothing, so nothing is asked of it).
    bool isMakerSiteConfigured() const;
    /// The stored download page, else the maker's site and
    /// "/Products/Lumaret/download/".
    std::string getDownloadPageAddress() const;
    /// Seconds a load may take before it counts as failed: the stored whole
    /// number from 1 to 3600, else the default.
    int getLoadTimeoutSeconds() const;

private:
    std::shared_ptr<SettingsStore> store;
};

} // namespace GUI
