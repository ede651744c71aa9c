/*
 * Checks the text of the addresses opened for the print service and the test that decides whether
 * an address from a reply may be opened. The design address is built in two steps:
 * makeZazzleDesignQuery makes the image part, and buildZazzleDesignURL sets it between the fixed
 * parameters and the tracking query. Whole strings are compared, so a change in the order or
 * spelling of a parameter shows up here.
 */
#include "GUI/publish/PIOZazzleAddresses.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
GUI::ZazzleDesignSettings designSettings(const std::string& language)
{
    GUI::ZazzleDesignSettings settings;
    settings.site = "https://www.printservice.example";
    settings.associateId = "238000000000000001";
    settings.accountId = "238000000000000002";
    settings.storeId = "238000000000000003";
    // This value and the return text are already percent-encoded and must go into the address as
    // they are; encoding them again would turn %3A into %253A.
    settings.continueAddress = "https%3A%2F%2Fstore.example%2F";
    settings.returnLinkText = "Back%20to%20store";
    // Has no leading "&"; the builder adds it.
    settings.trackingQuery = "utm_source=Lumaret_1.9&utm_medium=app";
    settings.language = language;
    return settings;
}
} // namespace

TEST(PIOZazzleAddresses, Agreement_WithTheLanguageOnlyWhenItHasTwoLetters)
{
    // A language that is not two letters long is left out together with its "&lang=", so "fra"
    // gives the same address as no language.
    const struct
    {
        const char* language;
        const char* url;
    } rows[] = {
        {"", "https://ca.example/mk/policy/user_agreement?rf=238000000000000001"},
        {"fr", "https://ca.example/mk/policy/user_agreement?rf=238000000000000001&lang=fr"},
        {"fra", "https://ca.example/mk/policy/user_agreement?rf=238000000000000001"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        EXPECT_EQ(GUI::makeZazzleAgreementURL("https://ca.example", "238000000000000001", row.language), row.url);
    }
}

TEST(PIOZazzleAddresses, Design_AllPartsInOrder)
{
    // The associate number appears twice, in the path after "at-" and as rf. The account number
    // goes to cg and the store number to sr.
    const std::string base = "https://www.printservice.example/api/create/at-238000000000000001"
                             "?rf=238000000000000001&ax=DesignBlast&cg=238000000000000002&sr=238000000000000003"
                             "&ed=true&eds=inline&br=true&continueUrl=https%3A%2F%2Fstore.example%2F"
                             "&rut=Back%20to%20store&fwd=ProductPage";
    const std::string tracking = "&utm_source=Lumaret_1.9&utm_medium=app";
    const std::string query = GUI::makeZazzleDesignQuery("https%3A%2F%2Ffiles.example%2Fa.jpg", "");
    // An empty text still leaves its parameter in the query, with nothing after the equals sign.
    EXPECT_EQ(query, "t_image0_iid=https%3A%2F%2Ffiles.example%2Fa.jpg&t_text0_txt=");
    EXPECT_EQ(GUI::buildZazzleDesignURL(designSettings(""), query), base + "&" + query + tracking);
    EXPECT_EQ(GUI::buildZazzleDesignURL(designSettings("es"), query), base + "&" + query + tracking + "&lang=es");
    // With no query its "&" goes too, so the tracking part follows the base without a doubled
    // separator.
    EXPECT_EQ(GUI::buildZazzleDesignURL(designSettings(""), ""), base + tracking);
}

TEST(PIOZazzleAddresses, ReplyAddress_OnlyWebAddressesAreOpened)
{
    const struct
    {
        const char* address;
        bool browsable;
    } rows[] = {
        {"https://files.example/stored.jpg", true},
        {"HTTP://files.example/a.jpg", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https:///a.jpg", false},
        {"https://", false},
        {"https://files.example/a b.jpg", false},
        {"https://files.example/a\n.jpg", false},
        {"ftp://files.example/a.jpg", false},
        {"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(GUI::isBrowsableAddress(row.address), row.browsable);
    }
}
