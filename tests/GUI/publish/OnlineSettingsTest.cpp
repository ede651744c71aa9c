/*
 * Checks the settings behind online publishing through an in-memory store: which service addresses
 * are accepted, what applies while nothing is set, how a country finds its print site, and how a
 * missing or malformed entry is reported. The tests either write raw entries into the store and
 * ask an OnlineSettings built on it, or set a value through OnlineSettings and look at the raw
 * entry. Entries written after construction are seen by later getters, so a test can build the
 * settings first and fill the store afterwards. The entry names and their text formats are pinned
 * here too.
 */
#include "GUI/publish/OnlineSettings.h"

#include "GUI/common/MemorySettingsStore.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using GUI::MemorySettingsStore;
using GUI::OnlineSettings;

namespace
{

// A distinctive text, so that the problem test can search a message for it and tell whether the
// key was printed.
const char* const kKey = "5ecret5ecret5ecret5ecret5ecret00";

// Holds what print publishing needs except the addresses, which stay at their defaults. The first
// row of the problem test shows that this base has no problem, so a problem in a later row comes
// from the one entry that row writes.
struct ConfiguredSettings
{
    ConfiguredSettings()
    {
        store->write("UploadKey", kKey);
        store->write("PrintServiceAssociateId", "238000000000000001");
        store->write("PrintServiceAccountId", "238000000000000002");
        store->write("PrintServiceStoreId", "238000000000000003");
        store->write("PrintServiceContinueAddress", "https%3A%2F%2Fwww.printservice.example%2Fstore%2Flumaret");
        store->write("PrintServiceReturnLinkText", "Back%20to%20the%20store");
    }
    std::shared_ptr<MemorySettingsStore> store = std::make_shared<MemorySettingsStore>();
    // Must stay below the store: members are initialised in declaration order, and this one is
    // built from the store pointer. Both exist before the constructor body writes its entries.
    OnlineSettings settings{store};
};

} // namespace

TEST(OnlineSettings, ServiceAddress_OnlyHTTPSWithAHost)
{
    // The scheme is matched without regard to case and a single closing slash is allowed, but a
    // path, a query or a user part is not. Port 8443 passes, while 0 and the six-digit 123456 are
    // refused.
    const struct
    {
        const char* text;
        bool valid;
    } rows[] = {
        {"https://upload.orvanta.example", true},
        {"HTTPS://Upload.Example", true},
        {"https://localhost:8443", true},
        {"https://upload.example/", true},
        {"http://upload.example", false},
        {"https://", false},
        {"https://:443", false},
        {"https://upload.example:0", false},
        {"https://upload.example:123456", false},
        {"https://upload.example/path", false},
        {"https://user@upload.example", false},
        {"https://upload.example?x=1", false},
        {"https://upload example", false},
        {"https://.example", false},
        {"ftp://upload.example", false},
        {"upload.example", false},
        {"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(OnlineSettings::isServiceAddress(row.text), row.valid);
    }
}

TEST(OnlineSettings, Unset_DefaultsUnderExampleAndNothingBuiltIn)
{
    OnlineSettings settings(std::make_shared<MemorySettingsStore>());
    EXPECT_EQ(settings.getUploadEndpoint(), "https://upload.orvanta.example/UploadNow");
    EXPECT_EQ(settings.getMakerSiteAddress(), "https://www.orvanta.example");
    EXPECT_EQ(settings.getPrintServiceAddress("DE"), "https://www.printservice.example");
    EXPECT_EQ(settings.getUploadKey(), "");
    EXPECT_EQ(settings.getAssociateId(), "");
    const std::string problem = settings.getPrintPublishingProblem("");
    EXPECT_NE(problem.find("not configured"), std::string::npos);
    EXPECT_NE(problem.find("\"UploadKey\""), std::string::npos);
}

TEST(OnlineSettings, CountryAddress_OwnSettingElseTheMainSite)
{
    ConfiguredSettings configured;
    // Stored with a closing slash and expected back without it, so that a path can be appended
    // without doubling the slash.
    configured.store->write("PrintServiceAddress", "https://www.printservice.example/");
    configured.store->write("PrintServiceAddress_DE", "https://de.printservice.example");
    EXPECT_EQ(configured.settings.getPrintServiceAddress("DE"), "https://de.printservice.example");
    // There is no PrintServiceAddress_FR entry, so the main address is used. An empty country ends
    // the same way.
    EXPECT_EQ(configured.settings.getPrintServiceAddress("FR"), "https://www.printservice.example");
    EXPECT_EQ(configured.settings.getPrintServiceAddress(""), "https://www.printservice.example");
}

TEST(OnlineSettings, Problems_NameTheSettingNeverTheKey)
{
    const struct
    {
        const char* name;
        const char* key;
        const char* value;
        const char* named; // empty: no problem
    } rows[] = {
        {"configured", "", "", ""},
        {"no key", "UploadKey", "", "\"UploadKey\""},
        {"plain http upload", "UploadServiceAddress", "http://upload.example", "\"UploadServiceAddress\""},
        {"plain http print site", "PrintServiceAddress", "http://www.printservice.example", "\"PrintServiceAddress\""},
        {"country site with a path", "PrintServiceAddress_CH", "https://ch.example/x", "\"PrintServiceAddress_CH\""},
        {"no associate number", "PrintServiceAssociateId", "", "\"PrintServiceAssociateId\""},
        {"associate number with a query", "PrintServiceAssociateId", "1&x=2", "\"PrintServiceAssociateId\""},
        {"account number not a number", "PrintServiceAccountId", "12a", "\"PrintServiceAccountId\""},
        {"store number with a blank", "PrintServiceStoreId", "1 2", "\"PrintServiceStoreId\""},
        {"continue address not encoded", "PrintServiceContinueAddress", "https://a.example/?x=1&y=2",
         "\"PrintServiceContinueAddress\""},
        {"return text not encoded", "PrintServiceReturnLinkText", "Back to store", "\"PrintServiceReturnLinkText\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ConfiguredSettings configured;
        // The "configured" row has an empty key and leaves the store as the constructor filled it.
        if (*row.key)
            configured.store->write(row.key, row.value);
        // Asking for CH makes the PrintServiceAddress_CH row count. In the other rows that entry
        // is absent and the main address applies.
        const std::string problem = configured.settings.getPrintPublishingProblem("CH");
        if (!*row.named) {
            EXPECT_EQ(problem, "");
            continue;
        }
        EXPECT_NE(problem.find(row.named), std::string::npos) << problem;
        EXPECT_EQ(problem.find(kKey), std::string::npos);
        // An empty text is found at position 0 of any string, so this check would fail for the
        // rows that blank an entry.
        if (*row.value) {
            EXPECT_EQ(problem.find(row.value), std::string::npos);
        }
    }
}

TEST(OnlineSettings, UserChoices_WrittenUnderTheirKeys)
{
    auto store = std::make_shared<MemorySettingsStore>();
    OnlineSettings settings(store);
    long choice = 0;
    EXPECT_FALSE(settings.getEmailResizeChoice(&choice));
    settings.setEmailResizeChoice(5104);
    EXPECT_EQ(store->getEntries().at("EmailResizeChoice"), "5104");
    ASSERT_TRUE(settings.getEmailResizeChoice(&choice));
    EXPECT_EQ(choice, 5104);
    // Text that is no number counts as no choice, just like a missing entry.
    store->write("EmailResizeChoice", "yes");
    EXPECT_FALSE(settings.getEmailResizeChoice(&choice));

    settings.setCountryAndLanguage("US", "es");
    EXPECT_EQ(store->getEntries().at("ZazzleCountry"), "US");
    EXPECT_EQ(store->getEntries().at("ZazzleLanguage"), "es");
    // Clearing removes both entries rather than storing empty texts, hence the counts of 0.
    settings.clearCountryAndLanguage();
    EXPECT_EQ(store->getEntries().count("ZazzleCountry"), 0u);
    EXPECT_EQ(store->getEntries().count("ZazzleLanguage"), 0u);

    EXPECT_FALSE(settings.getHaveReadAgreement());
    settings.setHaveReadAgreement(true);
    EXPECT_TRUE(settings.getHaveReadAgreement());
    EXPECT_FALSE(settings.getHaveAcceptedAgreement());
    // Written straight to the store, as the text "1". Having read the agreement and having
    // accepted it are separate entries: the line before shows that setting the first leaves the
    // second false.
    store->write("HaveAcceptedZazzleUserAgreement", "1");
    EXPECT_TRUE(settings.getHaveAcceptedAgreement());
}

TEST(OnlineSettings, NullStore_Refused)
{
    try {
        OnlineSettings settings(nullptr);
        // Reached when the constructor does not throw; FAIL records the failure and returns from
        // the test.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
    }
}
