/*
 * Builds the print service's agreement and design addresses by joining text, and checks whether an
 * address can be opened in a browser. No value is encoded here, so each must arrive ready for use
 * in a query. The language always goes on last, through appendLanguage.
 */
#include "GUI/publish/PIOZazzleAddresses.h"

#include <cctype>

namespace GUI
{

namespace
{
// The language goes after the query as one more parameter, never doubling
// an "&" the address already ends with.
std::string appendLanguage(std::string url, const std::string& language)
{
    // Only a two-character code is added; any other length, empty included, leaves the address as
    // it was.
    if (language.size() != 2)
        return url;
    if (url.empty() || url.back() != '&')
        url += '&';
    return url + "lang=" + language;
}

// The prefix must be in lower case, as only the text's side is lowered.
bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}
} // namespace

std::string makeZazzleAgreementURL(const std::string& site, const std::string& associateId, const std::string& language)
{
    return appendLanguage(site + "/mk/policy/user_agreement?rf=" + associateId, language);
}

std::string buildZazzleDesignURL(const ZazzleDesignSettings& settings, const std::string& extraQuery)
{
    std::string url = settings.site + "/api/create/at-" + settings.associateId + "?rf=" + settings.associateId +
                      "&ax=" + "DesignBlast" + "&cg=" + settings.accountId + "&sr=" + settings.storeId +
                      "&ed=true&eds=inline&br=true&continueUrl=" + settings.continueAddress +
                      "&rut=" + settings.returnLinkText + "&fwd=ProductPage";
    // The extra query comes without a leading "&", the form makeZazzleDesignQuery returns.
    if (!extraQuery.empty())
        url += "&" + extraQuery;
    // With an empty tracking query the address ends in "&" here, and appendLanguage uses that one
    // rather than adding a second.
    url += "&" + settings.trackingQuery;
    return appendLanguage(url, settings.language);
}

std::string makeZazzleDesignQuery(const std::string& encodedFileAddress, const std::string& encodedCaption)
{
    return "t_image0_iid=" + encodedFileAddress + "&t_text0_txt=" + encodedCaption;
}

bool isBrowsableAddress(const std::string& address)
{
    std::size_t hostStart = 0;
    if (startsWithNoCase(address, "https://"))
        hostStart = 8;
    else if (startsWithNoCase(address, "http://"))
        hostStart = 7;
    else
        return false;
    // Refuses blanks and control characters anywhere in the address; bytes above 0x7f pass.
    for (const char c : address) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f)
            return false;
    }
    return hostStart < address.size() && address[hostStart] != '/';
}

} // namespace GUI
