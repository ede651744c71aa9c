/*
 * Turns the entries of one settings store into the values that publishing needs, and decides
 * whether they are complete enough to go ahead. Nothing is cached here: each getter asks the store
 * again. Addresses pass through readAddress, which fills in defaults, while texts and flags pass
 * through readText and readFlag; none of these judges what it read. The judging is done by
 * getPrintPublishingProblem, which runs the getters' results through the format checks, so it has
 * to be asked before the addresses and numbers are used.
 */
#include "GUI/publish/OnlineSettings.h"

#include "GUI/common/SettingsStore.h"
#include "foundation/Exception.h"

#include <cctype>
#include <cstdlib>

namespace GUI
{

namespace
{

// An empty text passes, since the loop meets nothing to refuse, so a caller that needs a value
// must test for that itself. "0042" passes; "-1" and "4 2" do not.
bool isDigits(const std::string& text)
{
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A value that goes into an address as it is: it must already be encoded, so
// it cannot add parameters or end the address.
bool isEncodedQueryValue(const std::string& text)
{
    for (const char c : text) {
        // isalnum is undefined for negative values other than EOF, and a plain char above 127 may
        // be negative.
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '-' && c != '.' && c != '_' && c != '~' && c != '%' && c != '+')
            return false;
    }
    return true;
}

std::string withoutTrailingSlash(std::string text)
{
    if (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

// The key is copied into the text during the call, so the c_str() of a caller's local string will
// do.
std::string notConfigured(const std::string& what, const char* key)
{
    return "Publishing to the print service is not configured: " + what + " (setting \"" + key +
           "\" in the settings file).";
}

} // namespace

OnlineSettings::OnlineSettings(std::shared_ptr<SettingsStore> theStore) : store(std::move(theStore))
{
    // Tests the member, because the parameter has been moved from by now.
    if (!store)
        throw Exception(ET_NULL_POINTER, "");
}

bool OnlineSettings::isServiceAddress(const std::string& text)
{
    static const std::string scheme = "https://";
    // Refuses the bare scheme too, and keeps text[i] in range in the loop below.
    if (text.size() <= scheme.size())
        return false;
    // Only the text's side is lowered; the scheme is already in lower case.
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i])
            return false;
    const std::string rest = withoutTrailingSlash(text.substr(scheme.size()));
    // Splits at the first colon. In "a.example:80:90" the port becomes "80:90", which isDigits
    // refuses. Without a colon, substr takes the whole rest as the host.
    const std::size_t colon = rest.find(':');
    const std::string host = rest.substr(0, colon);
    if (host.empty() || host.front() == '.' || host.front() == '-')
        return false;
    for (const char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
            return false;
    if (colon != std::string::npos) {
        const std::string port = rest.substr(colon + 1);
        // The length is tested before atoi runs, so the number is at most 99999 and fits an int.
        // "0" and "00000" are refused as well.
        if (port.empty() || port.size() > 5 || !isDigits(port) || std::atoi(port.c_str()) == 0)
            return false;
    }
    return true;
}

// The fallback stands in only for an entry the store does not have; one stored as empty comes back
// empty, unlike in readAddress.
std::string OnlineSettings::readText(const char* key, const std::string& fallback) const
{
    std::string value;
    return store->read(key, &value) ? value : fallback;
}

// An empty entry counts as unset and gives the default. A malformed one is returned as stored, so
// that the check can report it instead of the default hiding it.
std::string OnlineSettings::readAddress(const std::string& key, const char* fallback) const
{
    std::string value;
    if (!store->read(key, &value) || value.empty())
        value = fallback;
    return withoutTrailingSlash(value);
}

// Only these two exact spellings are true; "True", "yes" and a missing entry are all false.
bool OnlineSettings::readFlag(const char* key) const
{
    const std::string value = readText(key, "");
    return value == "1" || value == "true";
}

std::string OnlineSettings::getUploadServiceAddress() const
{
    return readAddress(kUploadServiceAddressKey, kDefaultUploadServiceAddress);
}

std::string OnlineSettings::getUploadEndpoint() const
{
    return getUploadServiceAddress() + "/UploadNow";
}

std::string OnlineSettings::getUploadKey() const
{
    return readText(kUploadKeyKey, "");
}

std::string OnlineSettings::getMakerSiteAddress() const
{
    return readAddress(kMakerSiteAddressKey, kDefaultMakerSiteAddress);
}

// The code is appended as given, so "DE" looks up "PrintServiceAddress_DE". A missing or empty
// entry falls back to the main address.
std::string OnlineSettings::getPrintServiceAddress(const std::string& countryCode) const
{
    if (!countryCode.empty()) {
        std::string value;
        if (store->read(std::string(kPrintServiceCountryAddressKey) + "_" + countryCode, &value) && !value.empty())
            return withoutTrailingSlash(value);
    }
    return getPrintServiceAddress();
}

std::string OnlineSettings::getPrintServiceAddress() const
{
    return readAddress(kPrintServiceAddressKey, kDefaultPrintServiceAddress);
}

std::string OnlineSettings::getAssociateId() const
{
    return readText(kAssociateIdKey, "");
}

std::string OnlineSettings::getAccountId() const
{
    return readText(kAccountIdKey, "");
}

std::string OnlineSettings::getStoreId() const
{
    return readText(kStoreIdKey, "");
}

std::string OnlineSettings::getContinueAddress() const
{
    return readText(kContinueAddressKey, "");
}

std::string OnlineSettings::getReturnLinkText() const
{
    return readText(kReturnLinkTextKey, "");
}

// The checks run in a fixed order and stop at the first failure, so the user is told of one
// setting at a time. The main print address must be usable even when the country has its own.
std::string OnlineSettings::getPrintPublishingProblem(const std::string& countryCode) const
{
    if (getUploadKey().empty())
        return notConfigured("no upload key is set", kUploadKeyKey);
    if (!isServiceAddress(getUploadServiceAddress()))
        return notConfigured("the upload service's address is not an https:// address", kUploadServiceAddressKey);
    if (!isServiceAddress(getPrintServiceAddress()))
        return notConfigured("the print service's address is not an https:// address", kPrintServiceAddressKey);
    // With an empty code or no entry for the country this tests the main address again, which has
    // just passed. It can therefore fail only on the country's own entry, and the key named below
    // is the right one.
    if (!isServiceAddress(getPrintServiceAddress(countryCode))) {
        const std::string key = std::string(kPrintServiceCountryAddressKey) + "_" + countryCode;
        return notConfigured("the print service's address for this country is not an https:// address", key.c_str());
    }
    // The empty test is needed because isDigits accepts an empty text. The account and store
    // numbers below have no such test: they may be left unset.
    if (getAssociateId().empty() || !isDigits(getAssociateId()))
        return notConfigured("the associate number must be a decimal number", kAssociateIdKey);
    if (!isDigits(getAccountId()))
        return notConfigured("the account number must be a decimal number", kAccountIdKey);
    if (!isDigits(getStoreId()))
        return notConfigured("the store number must be a decimal number", kStoreIdKey);
    // Empty is accepted here and for the link text; the design address then carries the parameter
    // without a value.
    if (!isEncodedQueryValue(getContinueAddress()))
        return notConfigured("the continue address must be URL-encoded", kContinueAddressKey);
    if (!isEncodedQueryValue(getReturnLinkText()))
        return notConfigured("the return-link text must be URL-encoded", kReturnLinkTextKey);
    return std::string();
}

std::string OnlineSettings::getCountry() const
{
    return readText(kCountryKey, "");
}

std::string OnlineSettings::getLanguage() const
{
    return readText(kLanguageKey, "");
}

void OnlineSettings::setCountryAndLanguage(const std::string& country, const std::string& language)
{
    store->write(kCountryKey, country);
    store->write(kLanguageKey, language);
}

void OnlineSettings::clearCountryAndLanguage()
{
    store->remove(kCountryKey);
    store->remove(kLanguageKey);
}

bool OnlineSettings::getHaveReadAgreement() const
{
    return readFlag(kHaveReadAgreementKey);
}

// "1" is a form that readFlag takes as true; "0" is false there like any other text.
void OnlineSettings::setHaveReadAgreement(bool haveRead)
{
    store->write(kHaveReadAgreementKey, haveRead ? "1" : "0");
}

bool OnlineSettings::getHaveAcceptedAgreement() const
{
    return readFlag(kHaveAcceptedAgreementKey);
}

// Writes to choice only on success, so a caller's preset value survives a false return.
bool OnlineSettings::getEmailResizeChoice(long* choice) const
{
    std::string value;
    // An empty text has to be caught here: strtol would give 0 for it with end at the terminator,
    // which looks like a valid number below.
    if (!store->read(kEmailResizeChoiceKey, &value) || value.empty())
        return false;
    char* end = nullptr;
    const long parsed = std::strtol(value.c_str(), &end, 10);
    // The whole text must be the number: "2x" stops at the "x" and is refused.
    if (!end || *end != '\0')
        return false;
    *choice = parsed;
    return true;
}

void OnlineSettings::setEmailResizeChoice(long choice)
{
    store->write(kEmailResizeChoiceKey, std::to_string(choice));
}

} // namespace GUI
