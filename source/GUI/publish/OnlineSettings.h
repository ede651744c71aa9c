#pragma once

#include <memory>
#include <string>

namespace GUI
{

class SettingsStore;

/// The settings of the online services, read from and written to one
/// `SettingsStore` under their keys.
///
/// The service addresses, the upload key and the print service's account
/// values belong to the maker's arrangement with the services, so nothing of
/// them is built in: addresses default to places under the reserved
/// ".example" domain and the key and identifiers to nothing, and publishing
/// to the print service says it is not configured until they are set
/// (`getPrintPublishingProblem`). A service address is "https://" and a host
/// (with a port at most); anything else is refused rather than used, since
/// the upload key and the photograph travel to it. The key is never part of a
/// text this class makes.
///
/// The remaining keys keep the user's choices ("ZazzleCountry",
/// "ZazzleLanguage", the user agreement flags, "EmailResizeChoice").
/// Holds the store shared; GUI thread only.
class OnlineSettings
{
public:
    static constexpr const char* kUploadServiceAddressKey = "UploadServiceAddress";
    static constexpr const char* kUploadKeyKey = "UploadKey";
    static constexpr const char* kMakerSiteAddressKey = "MakerSiteAddress";
    static constexpr const char* kPrintServiceAddressKey = "PrintServiceAddress";
    /// Followed by "_" and a two-letter country code of the country table.
    static constexpr const char* kPrintServiceCountryAddressKey = "PrintServiceAddress";
    static constexpr const char* kAssociateIdKey = "PrintServiceAssociateId";
    static constexpr const char* kAccountIdKey = "PrintServiceAccountId";
    static constexpr const char* kStoreIdKey = "PrintServiceStoreId";
    static constexpr const char* kContinueAddressKey = "PrintServiceContinueAddress";
    static constexpr const char* kReturnLinkTextKey = "PrintServiceReturnLinkText";
    static constexpr const char* kCountryKey = "ZazzleCountry";
    static constexpr const char* kLanguageKey = "ZazzleLanguage";
    static constexpr const char* kHaveReadAgreementKey = "HaveReadZazzleUserAgreement";
    static constexpr const char* kHaveAcceptedAgreementKey = "HaveAcceptedZazzleUserAgreement";
    static constexpr const char* kEmailResizeChoiceKey = "EmailResizeChoice";

    static constexpr const char* kDefaultUploadServiceAddress = "https://upload.orvanta.example";
    static constexpr const char* kDefaultMakerSiteAddress = "https://www.orvanta.example";
    static constexpr const char* kDefaultPrintServiceAddress = "https://www.printservice.example";

    /// A null store throws `Exception` of kind `ET_NULL_POINTER`.
    explicit OnlineSettings(std::shared_ptr<SettingsStore> store);

    /// "https://" (any case) followed by a host of letters, digits, "-" and
    /// "." and an optional ":" with a port of 1 to 5 digits; one trailing "/"
    /// is allowed. Nothing else (no user name, path, query or blank).
    static bool isServiceAddress(const std::string& text);

    // The services. Address getters return the stored text (without a
    // trailing "/") or the default; whether it is usable is told by
    // `isServiceAddress` and `getPrintPublishingProblem`.
    std::string getUploadServiceAddress() const;
    /// The upload address of the service: its address and "/UploadNow".
    std::string getUploadEndpoint() const;
    std::string getUploadKey() const;
    std::string getMakerSiteAddress() const;
    /// The print service's site for a country code: the code's own setting
    /// when it is set, else the service's main address.
    std::string getPrintServiceAddress(const std::string& countryCode) const;
    std::string getPrintServiceAddress() const;
    std::string getAssociateId() const;
    std::string getAccountId() const;
    std::string getStoreId() const;
    /// Already URL-encoded, as it goes into the design address.
    std::string getContinueAddress() const;
    /// Already URL-encoded, as it goes into the design address.
    std::string getReturnLinkText() const;

    /// Empty when uploading to the print service and opening its site for
    /// `countryCode` (empty: its main site) can go ahead; else a text for the
    /// user naming the first setting that is missing or unusable (never its
    /// value).
    std::string getPrintPublishingProblem(const std::string& countryCode) const;

    // The user's choices.
    std::string getCountry() const;
    std::string getLanguage() const;
    void setCountryAndLanguage(const std::string& country, const std::string& language);
    void clearCountryAndLanguage();
    bool getHaveReadAgreement() const;
    void setHaveReadAgreement(bool haveRead);
    bool getHaveAcceptedAgreement() const;
    /// The stored answer to the e-mail resize question; false when none is
    /// stored (or it is no number).
    bool getEmailResizeChoice(long* choice) const;
    void setEmailResizeChoice(long choice);

    SettingsStore& getStore() const { return *store; }

private:
    std::string readText(const char* key, const std::string& fallback) const;
    std::string readAddress(const std::string& key, const char* fallback) const;
    bool readFlag(const char* key) const;

    std::shared_ptr<SettingsStore> store;
};

} // namespace GUI
