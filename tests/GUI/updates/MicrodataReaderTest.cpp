/*
 * Feeds HTML pages built in memory to readMicrodataPage and checks the products, offers and news
 * that come back in a UNAOItemLists. Small helpers write the page, product, price and offer
 * markup, and read() passes a fixed current time so that offer dates do not depend on the clock.
 * Three outcomes are told apart: true with filled lists, false for a page that is refused, and an
 * Exception for corrupt structured data. Several tests also bound the processor time, so that
 * large or deeply linked pages cannot make reading slow. The date parser is tested directly.
 */
#include "GUI/updates/MicrodataReader.h"

#include "GUI/updates/UNAONewsArticle.h"
#include "GUI/updates/UNAOProduct.h"
#include "GUI/updates/UNAOSpecialOffer.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>

using namespace GUI;

namespace
{

// 2026-12-16 12:00:00 UTC
constexpr std::time_t kNow = 1797422400;

// "In time" is a second; the sanitizer build runs the same work several
// times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kInTime = 10.0;
#else
// Compared with the processor time from secondsFor, not with elapsed time.
constexpr double kInTime = 1.0;
#endif

// The html and body elements stay open around the body text, so they count as two levels wherever
// a test measures nesting depth.
std::string page(const std::string& body)
{
    return "<!DOCTYPE html><html><head><title>Offers</title></head><body>" + body + "</body></html>";
}

// Writes only the opening tag, and the caller adds the closing one after the properties. An empty
// id leaves the attribute out altogether; a null id is not allowed, since its first character is
// read.
std::string productOpen(const char* id = "")
{
    return std::string("<div itemscope itemtype=\"http://schema.org/Product\"") + (*id ? " id=\"" : "") + id +
           (*id ? "\"" : "") + ">";
}

// The price is inserted as given, so tests can pass malformed text. With srp set the price is
// marked as the suggested retail price, and extra goes inside the same item, where the validity
// dates belong.
std::string priceSpec(const char* price, bool srp, const char* extra = "")
{
    return std::string("<div itemprop=\"priceSpecification\" itemscope "
                       "itemtype=\"http://schema.org/UnitPriceSpecification\">"
                       "<span itemprop=\"price\">") +
           price + "</span><span itemprop=\"priceCurrency\">USD</span>" +
           (srp ? "<meta itemprop=\"priceType\" content=\"SRP\">" : "") + extra + "</div>";
}

std::string offer(const std::string& specs)
{
    return "<div itemprop=\"offers\" itemscope itemtype=\"http://schema.org/Offer\">" + specs + "</div>";
}

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
// Callers therefore check list sizes themselves before indexing.
UNAOItemLists read(const std::string& html)
{
    UNAOItemLists lists;
    EXPECT_TRUE(readMicrodataPage(html, lists, kNow));
    return lists;
}

/// The processor time this thread spends on `work` (the reading runs on the
/// calling thread): what the reader costs, the same on a quiet machine and on
/// one at load 30, where the wall clock would count other programs' turns.
double secondsFor(const std::function<void()>& work)
{
    // Joins whole seconds and nanoseconds into one number: 2 s and 500000000 ns give 2.5.
    const auto cpuSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    };
    const double start = cpuSeconds();
    work();
    return cpuSeconds() - start;
}

} // namespace

TEST(MicrodataReader, Product_PropertiesFromTextAndMetaElements)
{
    // Mixes the two sources of a value, element text and a meta element's content attribute, and
    // writes one meta in capitals because HTML names ignore case.
    const UNAOItemLists lists =
        read(page(productOpen() + "<h1><span itemprop=\"name\">Lumaret</span></h1>"
                                  "<meta itemprop=\"softwareVersion\" content=\"1.9.2\">"
                                  "<META ITEMPROP=\"operatingSystem\" CONTENT=\"Linux\">"
                                  "<a itemprop=\"url\" href=\"x\">https://maker.example/</a></div>"));
    ASSERT_EQ(lists.products.size(), 1u);
    const auto& p = lists.products[0];
    EXPECT_EQ(p->getName(), "Lumaret");
    EXPECT_EQ(p->getMajor(), 1);
    EXPECT_EQ(p->getMinor(), 9);
    EXPECT_EQ(p->getPatch(), 2);
    EXPECT_EQ(p->getOperatingSystem(), "Linux");
    // The value is the link's text; the href, which holds just "x", is not used.
    EXPECT_EQ(p->getUrl(), "https://maker.example/");
    EXPECT_TRUE(lists.errorText.empty());
}

TEST(MicrodataReader, Product_BadVersionSetsTheErrorTextAndReadingGoesOn)
{
    // The faulty version stands before the name, so finding the name shows that reading went on
    // after the error. read() also expects true here: a bad version is reported in errorText and
    // does not refuse the page.
    const UNAOItemLists lists = read(page(productOpen() + "<meta itemprop=\"softwareVersion\" content=\"v2\">"
                                                          "<span itemprop=\"name\">Lumaret</span></div>"));
    ASSERT_EQ(lists.products.size(), 1u);
    EXPECT_EQ(lists.products[0]->getName(), "Lumaret");
    EXPECT_EQ(lists.products[0]->getMajor(), -1);
    EXPECT_EQ(lists.errorText, "Invalid version received: v2.");
}

TEST(MicrodataReader, DateTimes_NeedAZoneAndValidOffsets)
{
    struct Row
    {
        const char* text;
        bool ok;
        std::time_t instant;
    };
    // The offset is subtracted to reach UTC: 17:30 at +05:30 and 07:00 at -05 are both 12:00,
    // which is kNow. A missing zone, a sign without digits and an offset of 75 minutes are
    // refused.
    const Row rows[] = {
        {"2026-12-16T12:00:00Z", true, kNow},     {"2026-12-16T12:00:00", false, 0},
        {"2026-12-16T17:00:00+05", true, kNow},   {"2026-12-16T17:30:00+05:30", true, kNow},
        {"2026-12-16T17:30:00+0530", true, kNow}, {"2026-12-16T07:00:00-05", true, kNow},
        {"2026-12-16T17:00:00+05:75", false, 0},  {"2026-12-16T17:00:00+", false, 0},
        {"16.12.2026 12:00", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::time_t t = 0;
        EXPECT_EQ(parseISO8601DateTime(&t, row.text), row.ok);
        // For refused texts the instant in the row is a filler and is not compared.
        if (row.ok) {
            EXPECT_EQ(t, row.instant);
        }
    }
}

TEST(MicrodataReader, Offer_LowestCurrentPriceAgainstTheSuggestedRetailPrice)
{
    struct Row
    {
        const char* name;
        std::string specs;
        float productPrice;
        bool offered;
        float offerPrice;
    };
    // The suggested retail price becomes the product's price and the other price the offer's, in
    // whichever order they come: 30 and 20 give a product at 30 with an offer at 20. A retail
    // price alone makes no offer. A leading currency sign is skipped, but letters or a decimal
    // comma make the price unusable, and so does a period that is over or has not begun at kNow.
    const Row rows[] = {
        {"SRP first", priceSpec("30", true) + priceSpec("20", false), 30.0f, true, 20.0f},
        {"SRP last", priceSpec("20", false) + priceSpec("30", true), 30.0f, true, 20.0f},
        {"SRP only", priceSpec("30", true), 30.0f, false, 0.0f},
        {"currency sign", priceSpec("$19.5", false), kUNAOPriceNotGiven, true, 19.5f},
        {"multi-byte currency sign",
         priceSpec("\xE2\x82\xAC"
                   "20",
                   false),
         kUNAOPriceNotGiven, true, 20.0f},
        {"decimal comma", priceSpec("19,5", false), kUNAOPriceNotGiven, false, 0.0f},
        {"letters", priceSpec("USD20", false), kUNAOPriceNotGiven, false, 0.0f},
        {"expired", priceSpec("10", false, "<meta itemprop=\"validThrough\" content=\"2026-12-01T00:00:00Z\">"),
         kUNAOPriceNotGiven, false, 0.0f},
        {"not begun", priceSpec("10", false, "<meta itemprop=\"validFrom\" content=\"2027-01-01T00:00:00Z\">"),
         kUNAOPriceNotGiven, false, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const UNAOItemLists lists =
            read(page(productOpen() + "<span itemprop=\"name\">L</span>" + offer(row.specs) + "</div>"));
        ASSERT_EQ(lists.products.size(), 1u);
        // Exact comparison of floats works here because 30, 20 and 19.5 have exact binary forms. A
        // price such as 19.99 would need more care.
        EXPECT_EQ(lists.products[0]->getPrice(), row.productPrice);
        // Fatal, because the first offer is indexed below when the row expects one.
        ASSERT_EQ(lists.specialOffers.size(), row.offered ? 1u : 0u);
        EXPECT_EQ(lists.products[0]->getOffers().size(), row.offered ? 1u : 0u);
        if (row.offered) {
            EXPECT_EQ(lists.specialOffers[0]->getPrice(), row.offerPrice);
        }
        // A dropped offer leaves no trace in the item list either.
        EXPECT_EQ(lists.all.size(), row.offered ? 2u : 1u);
    }
}

TEST(MicrodataReader, Products_VariantsThroughItemrefAndDuplicatesSkipped)
{
    // The variant comes first and names its parent, which comes later; a
    // second element with the parent's id is skipped.
    const std::string html =
        page("<div itemscope itemtype=\"http://schema.org/Product\" itemref=\"main\">"
             "<meta itemprop=\"operatingSystem\" content=\"Linux\"><meta itemprop=\"softwareVersion\" content=\"2\">"
             "</div>"
             "<div itemprop=\"isVariantOf\" itemscope itemtype=\"http://schema.org/Product\" id=\"main\">"
             "<span itemprop=\"name\">Lumaret</span><meta itemprop=\"softwareVersion\" content=\"1.3.5\"></div>"
             "<div itemscope itemtype=\"http://schema.org/Product\" id=\"main\"><span itemprop=\"name\">Copy</span>"
             "</div>");
    const UNAOItemLists lists = read(html);
    // The duplicate named "Copy" is missing from the count: the first element with an id wins.
    ASSERT_EQ(lists.products.size(), 2u);
    // Products keep document order, so the variant is at index 0 although it depends on the parent
    // at index 1.
    const auto& variant = lists.products[0];
    const auto& parent = lists.products[1];
    EXPECT_EQ(parent->getName(), "Lumaret");
    ASSERT_EQ(parent->getVariants().size(), 1u);
    // The link is checked from both ends and by identity: both sides must refer to the objects in
    // the list, not to copies.
    EXPECT_EQ(parent->getVariants()[0], variant);
    EXPECT_EQ(variant->getVariantOf(), parent);
    // The variant has no name of its own and gives its version as just "2". Resolving takes the
    // missing parts from the parent, so the name becomes "Lumaret" and the minor number 3, from
    // 1.3.5.
    variant->resolve();
    EXPECT_EQ(variant->getName(), "Lumaret");
    EXPECT_EQ(variant->getMinor(), 3);
    int major = 0;
    // Null may be passed for the parts that are not wanted. The answer 2 comes from the Linux
    // variant and not from the parent's own major version, 1.
    EXPECT_TRUE(parent->getPlatformVersion(&major, nullptr, nullptr));
    EXPECT_EQ(major, 2);
}

TEST(MicrodataReader, Properties_FoundBelowUnrelatedItemsButNotInsideItemValuedOnes)
{
    // Three places for a property: in an unrelated item inside a plain div, in an unrelated item
    // directly below the product, and in an item that is itself the value of a property. The first
    // supplies the name; neither of the others may supply the url, which stays empty.
    const UNAOItemLists lists = read(
        page(productOpen() +
             "<div><div itemscope itemtype=\"http://example.com/Box\"><span itemprop=\"name\">Deep</span></div></div>"
             "<div itemscope itemtype=\"http://example.com/Box\"><span itemprop=\"url\">own-level item</span></div>"
             "<div itemprop=\"brand\" itemscope itemtype=\"http://schema.org/Brand\">"
             "<span itemprop=\"url\">inside-brand</span></div></div>"));
    ASSERT_EQ(lists.products.size(), 1u);
    EXPECT_EQ(lists.products[0]->getName(), "Deep");
    EXPECT_EQ(lists.products[0]->getUrl(), "");
}

TEST(MicrodataReader, News_ArticlesOfEachTypeInDocumentOrder)
{
    const UNAOItemLists lists = read(page(
        "<div itemscope itemtype=\"http://schema.org/BlogPosting\"><h2 itemprop=\"headline\">First</h2>"
        "<time itemprop=\"datePublished\" datetime=\"2026-12-16T12:00:00Z\">today</time>"
        "<span itemprop=\"author\" itemscope itemtype=\"http://schema.org/Person\"><span itemprop=\"name\">Ann</span>"
        "</span></div>"
        "<div itemscope itemtype=\"http://schema.org/TechArticle\"><h2 itemprop=\"headline\">Second</h2>"
        "<span itemprop=\"author\">No name property</span></div>"
        "<div itemscope itemtype=\"https://schema.org/Article\"><h2 itemprop=\"headline\">Https form</h2></div>"));
    // Three articles are written but two are expected: the last one gives its type with the https
    // form, which is not recognised.
    ASSERT_EQ(lists.news.size(), 2u);
    EXPECT_EQ(lists.news[0]->getHeadline(), "First");
    EXPECT_EQ(lists.news[0]->getAuthor(), "Ann");
    ASSERT_TRUE(lists.news[0]->hasDatePublished());
    // The date comes from the datetime attribute, not from the visible text "today".
    EXPECT_EQ(lists.news[0]->getDatePublished(), kNow);
    EXPECT_EQ(lists.news[1]->getHeadline(), "Second");
    // An author is read through a name property inside it, as for "Ann". Plain author text yields
    // an empty author.
    EXPECT_EQ(lists.news[1]->getAuthor(), "");
}

TEST(MicrodataReader, Pages_OddButHarmlessInputReadsAsWritten)
{
    // A bare itemscope without a type is no item; a meta inside a span item;
    // a Latin-1 page is read as Latin-1.
    UNAOItemLists lists = read(page("<div itemscope><span itemprop=\"name\">none</span></div>" +
                                    std::string("<span itemscope itemtype=\"http://schema.org/Product\">"
                                                "<meta itemprop=\"name\" content=\"Caf\xE9\"></span>")));
    // A single product shows that the untyped itemscope was passed over.
    ASSERT_EQ(lists.products.size(), 1u);
    // The single byte E9 is é in Latin-1. The reader returns UTF-8, where the same letter is the
    // two bytes C3 A9.
    EXPECT_EQ(lists.products[0]->getName(), "Caf\xC3\xA9");
}

TEST(MicrodataReader, Pages_HostileInputIsRefusedOrFailsInTime)
{
    struct Row
    {
        const char* name;
        std::string html;
    };
    std::string nested;
    // Each tag has 5 bytes, so 1048576 / 5 gives 209715 tags, none of them closed.
    for (int i = 0; i < 1024 * 1024 / 5; ++i)
        nested += "<div>";
    std::string inlineTags;
    // Each round adds 6 bytes and two open elements: 40960 rounds make 245760 bytes with 81920
    // elements open.
    for (int i = 0; i < 240 * 1024 / 6; ++i)
        inlineTags += "<b><i>";
    const Row refused[] = {
        {"1 MiB of nested div", page(nested)},
        {"240 KB of unclosed inline tags", page(inlineTags)},
        {"a 5 MB page", page(std::string(5 * 1024 * 1024, 'x'))},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.name);
        UNAOItemLists lists;
        // Starts as true so that the false expected below has to come from the reader.
        bool result = true;
        EXPECT_LT(secondsFor([&] { result = readMicrodataPage(row.html, lists, kNow); }), kInTime);
        EXPECT_FALSE(result);
        EXPECT_TRUE(lists.all.empty());
    }

    // A chain of 10000 products, each a variant of the next.
    std::string chain;
    // Product p0 refers to p1, p1 to p2 and so on, so each parent is written after its variant.
    // The last reference, to p10000, has no matching element.
    for (int i = 0; i < 10000; ++i)
        chain += "<p itemprop=isVariantOf itemscope itemtype=http://schema.org/Product id=p" + std::to_string(i) +
                 " itemref=p" + std::to_string(i + 1) + "></p>";
    ASSERT_LT(page(chain).size(), 1024u * 1024u) << "the chain must reach the reader, not the size guard";
    UNAOItemLists lists;
    // The inner check requires the Exception and the outer one limits the time taken to reach it.
    // Building the page is part of the measured work.
    EXPECT_LT(secondsFor([&] { EXPECT_THROW(readMicrodataPage(page(chain), lists, kNow), Exception); }), kInTime);
}

TEST(MicrodataReader, Pages_AsManyOpenElementsAsAllowedAreRead)
{
    // At the deepest point html, body, the wrappers, the product and its name
    // are open: exactly 1000 is read, one more refused.
    auto nestedProduct = [](int wrappers) {
        std::string html;
        for (int i = 0; i < wrappers; ++i)
            html += "<div>";
        html += productOpen() + "<span itemprop=\"name\">Deep</span></div>";
        for (int i = 0; i < wrappers; ++i)
            html += "</div>";
        return page(html);
    };
    // The 4 are html, body, the product and its name span. With 996 wrappers that makes 1000 open
    // elements, and one wrapper more makes 1001.
    const int wrappersAtTheLimit = 1000 - 4;
    UNAOItemLists lists;
    ASSERT_TRUE(readMicrodataPage(nestedProduct(wrappersAtTheLimit), lists, kNow));
    ASSERT_EQ(lists.products.size(), 1u);
    EXPECT_EQ(lists.products[0]->getName(), "Deep");
    UNAOItemLists refused;
    EXPECT_FALSE(readMicrodataPage(nestedProduct(wrappersAtTheLimit + 1), refused, kNow));
}

TEST(MicrodataReader, Pages_ThousandsOfItemrefsCostNoMoreThanTheItems)
{
    // Pages near the size limit where each product names another element by
    // id. The reference is looked up, not searched for from the top: the
    // page reads in about the time of the same products without references
    // (a search per reference made it some seventy times slower).
    struct Row
    {
        const char* name;
        // Gets the product's running number and returns the attribute with its leading space, or
        // an empty text for no reference, as for product 0 in the last row.
        std::function<std::string(int)> reference;
    };
    const Row rows[] = {
        {"ids nobody has", [](int i) { return " itemref=x" + std::to_string(i); }},
        {"the last element as the parent", [](int) { return std::string(" itemref=last"); }},
        {"each the variant of the one before",
         [](int i) { return i ? " itemref=p" + std::to_string(i - 1) : std::string(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string withReferences, without;
        // Added to both pages, so that the row naming "last" finds its target and the pages still
        // hold the same products.
        const std::string last = "<p itemprop=isVariantOf itemscope itemtype=http://schema.org/Product id=last></p>";
        int count = 0;
        // Stops just past 1000000 bytes, which leaves some 48000 below the limit of 1048576 for
        // the page frame and the last element. The assertion after the loop guards that margin.
        while (withReferences.size() < 1000 * 1000) {
            const std::string open =
                "<p itemprop=isVariantOf itemscope itemtype=http://schema.org/Product id=p" + std::to_string(count);
            withReferences += open + row.reference(count) + "></p>";
            // Both pages get the same products with the same ids, so a difference in time comes
            // from the references.
            without += open + "></p>";
            ++count;
        }
        ASSERT_LE(page(withReferences + last).size(), 1024u * 1024u);
        // Makes sure there are enough products for a search per reference to show in the timing.
        ASSERT_GT(count, 10000);
        // Measured in turns, the quicker of two each, so that the machine's load
        // weighs on both alike.
        auto readTime = [&](const std::string& body, std::size_t* products) {
            // A start value far above any real time, so that the first round replaces it.
            double best = 1e9;
            for (int round = 0; round < 2; ++round) {
                UNAOItemLists lists;
                // Each round fills fresh lists, so the product count below is that of one reading
                // and not a sum. An exception is not caught here and would fail the test.
                best = std::min(best, secondsFor([&] { readMicrodataPage(page(body + last), lists, kNow); }));
                *products = lists.products.size();
            }
            return best;
        };
        std::size_t referencingProducts = 0, plainProducts = 0;
        const double referencing = readTime(withReferences, &referencingProducts);
        const double plain = readTime(without, &plainProducts);
        // The references must neither lose nor add products; otherwise the two times would not
        // measure the same work.
        EXPECT_EQ(referencingProducts, plainProducts);
        // The factor allows for the cost of the lookups and the added 0.05 s for noise in short
        // timings: a plain time of 0.1 s allows up to 0.45 s.
        EXPECT_LT(referencing, 4 * plain + 0.05);
    }
}

TEST(MicrodataReader, Products_ARingOfVariantsIsCorruptData)
{
    // Each product names the other as the product it varies: owners in a ring
    // would never be freed.
    const std::string ring = page("<div itemprop=isVariantOf itemscope itemtype=http://schema.org/Product id=a "
                                  "itemref=b></div>"
                                  "<div itemprop=isVariantOf itemscope itemtype=http://schema.org/Product id=b "
                                  "itemref=a></div>");
    UNAOItemLists lists;
    try {
        readMicrodataPage(ring, lists, kNow);
        // FAIL records the failure and returns from the test. By default it does not throw, so the
        // handler below does not swallow it.
        FAIL() << "no exception";
    } catch (const Exception& error) {
        // The title is compared because an Exception raised for another reason would otherwise
        // pass as well.
        EXPECT_EQ(error.getTitle(), "Corrupt HTML structured data detected");
    }

    // A long chain written parent first links without recursion and ends in time.
    std::string chain;
    // The reverse of the earlier chain: q0 has no reference and each later product names the one
    // before it, so every parent is already known when its variant is read.
    for (int i = 0; i < 5000; ++i)
        chain += "<p itemprop=isVariantOf itemscope itemtype=http://schema.org/Product id=q" + std::to_string(i) +
                 (i ? " itemref=q" + std::to_string(i - 1) : std::string()) + "></p>";
    UNAOItemLists longLists;
    EXPECT_LT(secondsFor([&] {
                  // Both outcomes are accepted, links made or an Exception, since the check is
                  // that reading ends in time. The exception is caught inside the measured work;
                  // escaping from it, it would skip the second clock reading in secondsFor.
                  try {
                      readMicrodataPage(page(chain), longLists, kNow);
                  } catch (const Exception&) {
                  }
              }),
              kInTime);
}
