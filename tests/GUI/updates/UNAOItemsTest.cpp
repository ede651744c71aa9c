/*
 * Checks how product and offer items fill in unset fields, compare versions and word their texts.
 * The items are built with setters, not read from a page. A test links a product to its parent or
 * variant, or an offer to its product, before it calls resolve(), because the missing values come
 * through those links. A version part of -1 means the part was not given. The expected platform
 * versions are those of Linux products. Offer texts depend on the moment passed to them, so one
 * constant time serves as now.
 */
#include "GUI/updates/UNAONewsArticle.h"
#include "GUI/updates/UNAOProduct.h"
#include "GUI/updates/UNAOSpecialOffer.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace GUI;

namespace
{

// Offer texts are written in local time: the tests fix the zone.
class UNAOItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The third argument replaces a TZ already in the environment, and tzset() makes the C
        // library take up the new value. In another zone the hours in the expected texts, such as
        // 12:00, would shift.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// Sets only the system and the version. Name, address and price stay unset, so that a test can see
// where their values come from. A version part may be -1.
std::shared_ptr<UNAOProduct> product(const char* os, int major, int minor, int patch)
{
    auto p = std::make_shared<UNAOProduct>("", "http://schema.org/Product");
    p->setOperatingSystem(os);
    p->setVersion(major, minor, patch);
    return p;
}

// 2026-12-16 12:00:00 UTC
constexpr std::time_t kItemsNow = 1797422400;
constexpr std::time_t kDay = 24 * 3600;

} // namespace

TEST_F(UNAOItemsTest, Product_VariantTakesUnsetFieldsFromItsParentPartByPart)
{
    auto parent = product("Mac", 1, 3, 5);
    parent->setName("Lumaret");
    parent->setUrl("https://maker.example/lumaret");
    parent->setPrice(30.0f);
    parent->setPriceCurrency("EUR");
    // Only the major version is given, so minor and patch must come from the parent: 2 over 1.3.5
    // resolves to 2.3.5, not to 2.0.0.
    auto variant = product("Linux", 2, -1, -1);
    variant->setVariantOf(parent);
    parent->addVariant(variant);

    variant->resolve();

    EXPECT_EQ(variant->getName(), "Lumaret");
    EXPECT_EQ(variant->getUrl(), "https://maker.example/lumaret");
    EXPECT_EQ(variant->getOperatingSystem(), "Linux");
    EXPECT_EQ(variant->getMajor(), 2);
    EXPECT_EQ(variant->getMinor(), 3);
    EXPECT_EQ(variant->getPatch(), 5);
    EXPECT_EQ(variant->getPrice(), 30.0f);
    EXPECT_EQ(variant->getPriceCurrency(), "EUR");
    // The test calls resolve() on the variant alone, so resolving it must have resolved the parent
    // on the way.
    EXPECT_TRUE(parent->isResolved());
}

TEST_F(UNAOItemsTest, Product_PlatformVersionComesFromThisPlatformsProductOrVariant)
{
    auto mac = product("Mac", 1, 0, 0);
    auto linuxVariant = product("Linux", 1, 2, 3);
    mac->addVariant(linuxVariant);
    int major = 0, minor = 0, patch = 0;
    ASSERT_TRUE(mac->getPlatformVersion(&major, &minor, &patch));
    // Folds the parts into one number, 1 * 100 + 2 * 10 + 3 = 123, so that a single check covers
    // all three.
    EXPECT_EQ(major * 100 + minor * 10 + patch, 123);

    // The product itself is for Linux, so its 4 wins over the variant's higher 5. The minor that
    // was not given comes back as -1, and a null pointer is accepted for a part the caller does
    // not want.
    auto own = product("Linux", 4, -1, -1);
    own->addVariant(product("Linux", 5, 0, 0));
    ASSERT_TRUE(own->getPlatformVersion(&major, &minor, nullptr));
    EXPECT_EQ(major, 4);
    EXPECT_EQ(minor, -1);

    // The call fails when no product is for this platform, and also when the platform's product
    // has no major version, even though its minor and patch are set.
    EXPECT_FALSE(product("Mac", 9, 9, 9)->getPlatformVersion(&major, &minor, &patch));
    EXPECT_FALSE(product("Linux", -1, 2, 0)->getPlatformVersion(&major, &minor, &patch));
}

// The first part that differs decides: 1.10 beats 1.9.1, while 1.8.9 loses in spite of its higher
// patch. A missing part gives no lead, so 1.9 is not newer than 1.9.1, and minor 20 without a
// major is not newer either.
TEST_F(UNAOItemsTest, Product_IsNewerOnlyThroughGivenParts)
{
    struct Row
    {
        int major, minor, patch;
        bool newer;
    };
    // Against 1.9.1.
    const Row rows[] = {{2, -1, -1, true}, {1, 9, -1, false}, {1, 10, -1, true},  {1, 9, 2, true},
                        {1, 9, 1, false},  {1, 8, 9, false},  {0, 99, 99, false}, {-1, 20, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.major << "." << row.minor << "." << row.patch);
        EXPECT_EQ(product("Linux", row.major, row.minor, row.patch)->isNewerThan(1, 9, 1), row.newer);
    }
}

TEST_F(UNAOItemsTest, Item_RingOfParentsIsCaughtAsCorruptData)
{
    auto a = product("Linux", 1, 0, 0);
    auto b = product("Linux", -1, -1, -1);
    a->setVariantOf(b);
    b->setVariantOf(a);
    // A try block is used because the title and the details are both checked. FAIL() reports a
    // resolve() that returns instead of throwing.
    try {
        a->resolve();
        FAIL() << "a ring of parents resolved";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getTitle(), "Corrupt HTML structured data detected");
        EXPECT_NE(e.getDetails().find("Infinite loop detected with item of type http://schema.org/Product"),
                  std::string::npos);
    }
}

TEST_F(UNAOItemsTest, Offer_TextsFollowWhatThePageGave)
{
    auto owner = product("Linux", 1, 0, 0);
    owner->setName("Lumaret");
    owner->setPrice(30.0f);
    owner->setPriceCurrency("USD");

    struct Row
    {
        const char* name;
        const char* offerName;
        const char* description;
        float price;
        // False gives the offer a product without a regular price, so there is nothing to measure
        // a saving against.
        bool withProductPrice;
        // Says whether fromTime was given at all; the time value alone does not tell.
        bool from;
        std::time_t fromTime;
        bool through;
        std::time_t throughTime;
        const char* title;
        const char* text;
    };
    // The saving is measured against the regular price: (30 - 20) / 30 gives 33%. Without dates
    // the price sentence is the description; with dates it joins the title and the description
    // tells the period. "Hurry!" appears for ends one and two days away, but not three. The end 32
    // days away falls on a 17th, just as tomorrow does, so comparing days of the month alone would
    // wrongly hurry the reader.
    const Row rows[] = {
        {"description set", "Winter sale", "Half the price for a week.", 15.0f, true, false, 0, true,
         kItemsNow + 5 * kDay, "Winter sale", "Half the price for a week."},
        {"no dates: price below the title", "", "", 20.0f, true, false, 0, false, 0,
         "Special Offer: ", "Get Lumaret for only $20.00 USD (save 33%)!"},
        {"ends tomorrow", "Sale", "", 20.0f, true, false, 0, true, kItemsNow + kDay,
         "Sale: Get Lumaret for only $20.00 USD (save 33%)!", "Hurry! Offer ends 12:00, Thu 17 Dec 2026 (local time)."},
        {"ends in a month and a day", "Sale", "", 20.0f, true, false, 0, true, kItemsNow + 32 * kDay,
         "Sale: Get Lumaret for only $20.00 USD (save 33%)!", "Offer ends 12:00, Sun 17 Jan 2027 (local time)."},
        {"not begun", "Sale", "", 20.0f, true, true, kItemsNow + kDay, true, kItemsNow + 3 * kDay,
         "Sale: Get Lumaret for only $20.00 USD (save 33%)!",
         "Offer runs from 12:00, Thu 17 Dec 2026 through to 12:00, Sat 19 Dec 2026 (local time)."},
        {"no regular price: no saving claimed", "", "", 20.0f, false, false, 0, false, 0,
         "Special Offer: ", "Get Lumaret for only $20.00 USD!"},
        {"at the regular price: no saving claimed", "", "", 30.0f, true, false, 0, false, 0,
         "Special Offer: ", "Get Lumaret for only $30.00 USD!"},
        {"ends the day after tomorrow", "Sale", "", 20.0f, true, false, 0, true, kItemsNow + 2 * kDay,
         "Sale: Get Lumaret for only $20.00 USD (save 33%)!", "Hurry! Offer ends 12:00, Fri 18 Dec 2026 (local time)."},
        {"ends in three days", "Sale", "", 20.0f, true, false, 0, true, kItemsNow + 3 * kDay,
         "Sale: Get Lumaret for only $20.00 USD (save 33%)!", "Offer ends 12:00, Sat 19 Dec 2026 (local time)."},
        {"an afternoon end on the 24-hour clock", "Sale", "", 20.0f, true, false, 0, true,
         kItemsNow + 5 * kDay + 5 * 3600 + 30 * 60, "Sale: Get Lumaret for only $20.00 USD (save 33%)!",
         "Offer ends 17:30, Mon 21 Dec 2026 (local time)."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto offer = std::make_shared<UNAOSpecialOffer>("", "http://schema.org/Offer");
        offer->setName(row.offerName);
        offer->setDescription(row.description);
        offer->setPrice(row.price);
        offer->setValidFrom(row.fromTime, row.from);
        offer->setValidThrough(row.throughTime, row.through);
        auto unpriced = product("Linux", 1, 0, 0);
        unpriced->setName("Lumaret");
        unpriced->setPriceCurrency("USD");
        // The offer gets no currency of its own; the USD in the expected texts comes from the
        // product, which both choices provide.
        offer->setProduct(row.withProductPrice ? owner : unpriced);
        offer->resolve();
        EXPECT_EQ(offer->getTitle(kItemsNow), row.title);
        EXPECT_EQ(offer->getDescription(kItemsNow), row.text);
    }
}

// A cleared offer must look like one that gave nothing: the price returns to kUNAOPriceNotGiven,
// and both times count as not given although real times had been stored.
TEST_F(UNAOItemsTest, Offer_ClearForgetsPriceTextsAndTimes)
{
    UNAOSpecialOffer offer("o", "http://schema.org/Offer");
    offer.setName("n");
    offer.setDescription("d");
    offer.setPrice(3.0f);
    offer.setValidFrom(kItemsNow, true);
    offer.setValidThrough(kItemsNow, true);
    offer.clear();
    EXPECT_EQ(offer.getName(), "");
    EXPECT_EQ(offer.getDescriptionText(), "");
    EXPECT_EQ(offer.getPrice(), kUNAOPriceNotGiven);
    EXPECT_FALSE(offer.hasValidFrom());
    EXPECT_FALSE(offer.hasValidThrough());
}
