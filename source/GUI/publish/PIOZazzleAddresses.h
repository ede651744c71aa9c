#pragma once

#include <string>

// The two addresses of the print service that the print window opens in the
// browser: its user agreement and the design-creation page for an uploaded
// photograph. Window-free; the window supplies the settings and the already
// URL-encoded values.
namespace GUI
{

/// "<site>/mk/policy/user_agreement?rf=<associate>", then "&lang=<language>"
/// when the language has two characters. `site` is the country site's
/// https address (`OnlineSettings::getPrintServiceAddress`).
std::string makeZazzleAgreementURL(const std::string& site, const std::string& associateId,
                                   const std::string& language);

/// What the design address is made of besides its extra query.
struct ZazzleDesignSettings
{
    std::string site;
    std::string associateId;
    std::string accountId;
    std::string storeId;
    std::string continueAddress; // URL-encoded
    std::string returnLinkText;  // URL-encoded
    std::string trackingQuery;
    std::string language;
};

/// "<site>/api/create/at-<associate>?rf=<associate>&ax=DesignBlast&cg=<account>
/// &sr=<store>&ed=true&eds=inline&br=true&continueUrl=<continue>&rut=<return>
/// &fwd=ProductPage", then "&" and `extraQuery` unless it is empty, "&" and
/// the tracking query, and "&lang=<language>" when the language has two
/// characters.
std::string buildZazzleDesignURL(const ZazzleDesignSettings& settings, const std::string& extraQuery);

/// The extra query of a design: "t_image0_iid=<file address>&t_text0_txt=<caption>",
/// both already URL-encoded.
std::string makeZazzleDesignQuery(const std::string& encodedFileAddress, const std::string& encodedCaption);

/// True for an absolute "http://" or "https://" address (any case) with a
/// host and without blanks or control characters: the only kind of address
/// from the upload service's reply that the window acts on.
bool isBrowsableAddress(const std::string& address);

} // namespace GUI
