/*
 * Runs the update checker against fake windows, timers and settings and a settable clock, with a
 * real cache file in a temporary folder. The fixture passes these in through UNAOCheckerServices.
 * A test starts a check, finishes or fails the load itself, and then reads the outcome from the
 * status flags and the recorded notifications. Timers tick only when a test fires them, so a
 * countdown of a minute takes no real time. The checker must be released before its fake windows,
 * because it calls destroy() on the one it still holds.
 */
#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "GUI/updates/MicrodataReader.h"

#include "GUI/common/MemorySettingsStore.h"
#include "GUI/updates/UNAOProduct.h"
#include "GUI/updates/UNAOSettings.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace GUI;

namespace
{

std::string checkerPage(const std::string& body)
{
    return "<!DOCTYPE html><html><head><title>Offers</title></head><body>" + body + "</body></html>";
}

// An empty system or version leaves its tag out altogether, which is how the tests make a product
// that does not name one. The extra markup goes inside the product's element, so an item passed
// there becomes part of this product.
std::string checkerProduct(const char* name, const char* os, const char* version, const std::string& extra = "")
{
    std::string html = "<div itemscope itemtype=\"http://schema.org/Product\"><span itemprop=\"name\">" +
                       std::string(name) + "</span>";
    if (*os)
        html += "<meta itemprop=\"operatingSystem\" content=\"" + std::string(os) + "\">";
    if (*version)
        html += "<meta itemprop=\"softwareVersion\" content=\"" + std::string(version) + "\">";
    return html + extra + "</div>";
}

// Meant for the extra argument of checkerProduct: the offers property belongs to the item around
// it, so the nesting decides whose offer this is.
const std::string kOffer = "<div itemprop=\"offers\" itemscope itemtype=\"http://schema.org/Offer\">"
                           "<div itemprop=\"priceSpecification\" itemscope "
                           "itemtype=\"http://schema.org/UnitPriceSpecification\"><span itemprop=\"price\">20</span>"
                           "<span itemprop=\"priceCurrency\">USD</span></div></div>";

const std::string kNews = "<div itemscope itemtype=\"http://schema.org/BlogPosting\">"
                          "<h2 itemprop=\"headline\">Lumaret 1.9 is out</h2></div>";

// Two products naming each other as the product they vary.
const std::string kRing = "<div itemprop=\"isVariantOf\" itemscope itemtype=\"http://schema.org/Product\" id=\"a\" "
                          "itemref=\"b\">"
                          "<span itemprop=\"name\">Lumaret</span></div>"
                          "<div itemprop=\"isVariantOf\" itemscope itemtype=\"http://schema.org/Product\" id=\"b\" "
                          "itemref=\"a\"></div>";

// Keeps what start() was given and calls back only through fire(). The checker owns the timer,
// while the fixture keeps a plain pointer to it.
class FakeTimer : public UNAOTimer
{
public:
    explicit FakeTimer(std::function<void()> onTick) : tick(std::move(onTick)) {}
    void start(int ms, bool once) override
    {
        running = true;
        milliseconds = ms;
        oneShot = once;
    }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }
    /// One period passes.
    void fire()
    {
        ASSERT_TRUE(running);
        // A one-shot timer is stopped before its callback runs, so a callback that starts it again
        // leaves it running.
        if (oneShot)
            running = false;
        tick();
    }

    std::function<void()> tick;
    bool running = false;
    int milliseconds = 0;
    bool oneShot = false;
};

// Plays the offers window. State 0 is loading, 1 loaded and 2 failed, the same numbers that
// onDisplayEvent() receives. A new loader begins in state 0, as if its address were already being
// fetched.
class FakeLoader : public UNAOPageLoader
{
public:
    int getLoadState() const override { return state; }
    // Sends no event, so a status told after a retry must come from the checker itself.
    void reload() override
    {
        ++reloads;
        state = 0;
    }
    void abandonLoad() override
    {
        // Only a load still under way can be given up. A page that has arrived or failed keeps its
        // state, and the checker hears nothing.
        if (state != 0)
            return;
        // State and error text are set before the event, so that the checker finds both in place
        // if it asks for them while handling it.
        state = 2;
        error = "The server did not answer.";
        checker->onDisplayEvent(2);
    }
    /// Held until the test answers it (`answerRead`), as WebKit answers
    /// later; `finishLoad` answers at once after the loaded event.
    void readPageSource(std::size_t maxBytes, std::function<void(PageSource)> done) override
    {
        askedMaxBytes = maxBytes;
        pendingRead = std::move(done);
    }
    void answerRead()
    {
        // The callback is moved out and the member cleared before the call, so that a callback
        // asking for another source does not have its request wiped. The explicit nullptr is
        // needed because a moved-from function has an unspecified state.
        auto done = std::move(pendingRead);
        pendingRead = nullptr;
        ASSERT_TRUE(done) << "no page source was asked for";
        PageSource page;
        // The limit itself still passes: a source of exactly askedMaxBytes is handed over, and one
        // byte more gives tooLarge with bytes left empty.
        if (source.size() > askedMaxBytes)
            page.tooLarge = true;
        else
            page.bytes = source;
        done(page);
    }
    std::string getErrorText() const override { return error; }
    void showWithCountdown(float seconds) override { shownWithSeconds = seconds; }
    // Only leaves a mark. The object stays in the fixture's list, so a test can still look at it
    // after the checker has gone.
    void destroy() override { destroyed = true; }

    // The source must be in place before the event, and the event must come before the answer: it
    // is the loaded event that makes the checker call readPageSource() and so sets pendingRead.
    void finishLoad(const std::string& html)
    {
        source = html;
        state = 1;
        checker->onDisplayEvent(1);
        answerRead();
    }
    void failLoad(const std::string& text)
    {
        error = text;
        state = 2;
        checker->onDisplayEvent(2);
    }

    // Not owned. createLoader sets it, and the load events are sent through it, so finishing or
    // failing a load needs a living checker.
    UpdateNewsAndOfferChecker* checker = nullptr;
    std::string trackingQuery, title, address;
    int state = 0;
    int reloads = 0;
    std::string source, error;
    std::size_t askedMaxBytes = 0;
    std::function<void(PageSource)> pendingRead;
    // The -1 means not shown yet, which a countdown of 0 seconds could not express.
    float shownWithSeconds = -1.0f;
    bool destroyed = false;
};

struct Notification
{
    int flags;
    std::string title, message, link, trackingQuery;
};

class Recorder : public UpdateNewsAndOfferListener
{
public:
    void checkerStatusChanged(UpdateNewsAndOfferChecker*, int flags, const std::string& title,
                              const std::string& message, const std::string& link,
                              const std::string& trackingQuery) override
    {
        received.push_back({flags, title, message, link, trackingQuery});
        if (log)
            log->push_back(this);
    }
    std::vector<Notification> received;
    // Optional and not owned. Recorders that share one list show the order in which the checker
    // told them.
    std::vector<Recorder*>* log = nullptr;
};

/// A checker on fakes: loaders and timers it creates are kept here, the
/// clock is settable, the configuration folder a fresh temporary one.
class CheckerFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        // mkdtemp() writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a string literal.
        char pattern[] = "/tmp/lumaret-unao-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // Starts at the real time. A cache file written by the checker gets its modification time
        // from the system, and the cache counts as fresh only when that time, the stored date and
        // this clock agree closely enough.
        clock = std::time(nullptr);
        // Without a site address the checker loads nothing, so the tests of loading depend on this
        // entry.
        settings->write("MakerSiteAddress", "https://www.orvanta.example");
    }
    void TearDown() override
    {
        // The checker is held twice, by its own class as the instance and by the fixture. Both
        // references must go while the fake loaders still exist, and before the folder is removed.
        UpdateNewsAndOfferChecker::destroyInstance();
        checker.reset();
        std::filesystem::remove_all(folder);
    }

    // The callbacks capture the fixture, so a checker must not outlive it. The settings pointer is
    // copied here: a test that wants another store has to replace it before this call.
    // postToGUIThread stays unset, and the tests that leave it so see a page read on the calling
    // thread, before finishLoad() returns.
    UNAOCheckerServices services()
    {
        UNAOCheckerServices s;
        s.createLoader = [this](UpdateNewsAndOfferChecker& owner, const std::string& query, const std::string& title,
                                const std::string& address) {
            loaders.push_back(std::make_unique<FakeLoader>());
            FakeLoader* loader = loaders.back().get();
            loader->checker = &owner;
            loader->trackingQuery = query;
            loader->title = title;
            loader->address = address;
            return loader;
        };
        s.createTimer = [this](std::function<void()> onTick) {
            auto timer = std::make_unique<FakeTimer>(std::move(onTick));
            // Ownership goes to the checker with the return value; the pointer kept here is valid
            // only while the checker lives.
            timers.push_back(timer.get());
            return std::unique_ptr<UNAOTimer>(std::move(timer));
        };
        // Reads the member at each call, so a test can move the clock after the checker was made.
        s.now = [this] { return clock; };
        s.settings = settings;
        s.cacheFolder = folder + "/Lumaret";
        s.logError = [this](const std::string& message, const std::string&) { loggedErrors.push_back(message); };
        return s;
    }

    // Adds the recorder before any check starts, so that it also receives the first "checking"
    // notification.
    UpdateNewsAndOfferChecker& make()
    {
        checker = UpdateNewsAndOfferChecker::createInstance("Offers | Lumaret", services());
        checker->addListener(&recorder);
        return *checker;
    }

    /// Lets go of the checker, then of its fakes.
    void forget()
    {
        UpdateNewsAndOfferChecker::destroyInstance();
        checker.reset();
        // The timers went with the checker, so their pointers must not be kept. Both lists are
        // emptied because loader(), retryTimer() and timeoutTimer() take fixed positions and would
        // otherwise find entries of the earlier checker.
        loaders.clear();
        timers.clear();
    }

    // The checker creates its retry timer first, then its load time-out.
    FakeTimer& retryTimer() { return *timers.at(0); }
    FakeTimer& timeoutTimer() { return *timers.at(1); }
    // The first loader made since the last forget(). A test that makes the checker open a second
    // window has to look at loaders[1] itself.
    FakeLoader& loader() { return *loaders.at(0); }

    std::string cacheFile() const { return folder + "/Lumaret/UNAOCache"; }

    // Sets file time and stored date from the same moment, so the cache is consistent until a test
    // disturbs one of them.
    void writeCache(const std::string& html, std::time_t written)
    {
        std::filesystem::create_directories(folder + "/Lumaret");
        // The stream is a temporary and closes at the end of this statement. Were it still open,
        // its later flush would replace the modification time set on the next line.
        std::ofstream(cacheFile()) << html;
        setModificationTime(written);
        std::tm local{};
        localtime_r(&written, &local);
        char text[32];
        // The date is stored as local time without a zone, for example 2026-01-01T00:00:00.
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
        settings->write("UNAOCacheDate", text);
    }

    void setModificationTime(std::time_t time)
    {
        utimbuf times{time, time};
        ASSERT_EQ(utime(cacheFile().c_str(), &times), 0);
    }

    std::string folder;
    std::time_t clock = 0;
    std::shared_ptr<MemorySettingsStore> settings = std::make_shared<MemorySettingsStore>();
    std::vector<std::unique_ptr<FakeLoader>> loaders;
    std::vector<FakeTimer*> timers;
    std::vector<std::string> loggedErrors;
    std::shared_ptr<UpdateNewsAndOfferChecker> checker;
    Recorder recorder;
};

} // namespace

// The rows take 1.9.1 as the running version, so 1.9.2 and 2 are updates while 1.9 is not. A parse
// succeeds when it finds this product or an offer of any product; news alone sets its flag but
// does not count as success. Among several products of this name, one for this platform wins
// wherever it stands on the page.
TEST_F(CheckerFixture, ParsePage_FlagsFollowThePagesItems)
{
    struct Row
    {
        const char* name;
        std::string body;
        int flags;
        bool success;
        int chosenMajor; // major version of the product chosen as this product; 0: none chosen
    };
    const Row rows[] = {
        {"newer patch", checkerProduct("Lumaret", "Linux", "1.9.2"), UNAO_UPDATE, true, 1},
        {"same version", checkerProduct("Lumaret", "Linux", "1.9.1"), 0, true, 1},
        {"major only, newer", checkerProduct("Lumaret", "Linux", "2"), UNAO_UPDATE, true, 2},
        {"patch missing, not newer", checkerProduct("Lumaret", "Linux", "1.9"), 0, true, 1},
        {"another product's update", checkerProduct("Other", "Linux", "9.0"), 0, false, 0},
        // The only product of this name is for another platform: no update here.
        {"other platform at a higher version", checkerProduct("Lumaret", "Windows", "3.0"), 0, true, 3},
        {"platform product after one without a system",
         checkerProduct("Lumaret", "", "5") + checkerProduct("Lumaret", "Linux", "1.9.1"), 0, true, 1},
        {"platform product before one without a system",
         checkerProduct("Lumaret", "Linux", "1.9.1") + checkerProduct("Lumaret", "", "5"), 0, true, 1},
        {"without a platform product the last one",
         checkerProduct("Lumaret", "", "5") + checkerProduct("Lumaret", "Mac", "3"), 0, true, 3},
        {"only news", kNews, UNAO_NEWS, false, 0},
        {"news beside this product", checkerProduct("Lumaret", "Linux", "1.9.1") + kNews, UNAO_NEWS, true, 1},
        {"offer of another product",
         checkerProduct("Lumaret", "Linux", "1.9.1") + checkerProduct("Other", "Linux", "1", kOffer), UNAO_OFFERS, true,
         1},
        {"offer of this product", checkerProduct("Lumaret", "Linux", "1.9.1", kOffer), UNAO_OFFERS | UNAO_PRODUCT_OFFER,
         true, 1},
        {"offer alone counts", checkerProduct("Other", "Linux", "1", kOffer), UNAO_OFFERS, true, 0},
        {"no items", "<p>Closed for the holidays.</p>", UNAO_FAILED, false, 0},
    };
    // One checker reads all the pages in turn, so this also shows that flags and chosen product do
    // not linger: the row without items expects UNAO_FAILED alone, right after a row with an
    // offer.
    UpdateNewsAndOfferChecker& c = make();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(c.parsePage(checkerPage(row.body), false), row.success);
        EXPECT_EQ(c.getStatusFlags(), row.flags);
        EXPECT_EQ(c.getProduct() ? c.getProduct()->getMajor() : 0, row.chosenMajor);
    }
}

TEST_F(CheckerFixture, ParsePage_FromCacheMarksAlsoAFailedParse)
{
    UpdateNewsAndOfferChecker& c = make();
    EXPECT_TRUE(c.parsePage(checkerPage(checkerProduct("Lumaret", "Linux", "1.9.2")), true));
    EXPECT_EQ(c.getStatusFlags(), UNAO_UPDATE | UNAO_FROM_CACHE);
    // The second page has no product, so the parse fails, yet its news and its origin are still
    // reported. The update found by the first page must be gone.
    EXPECT_FALSE(c.parsePage(checkerPage(kNews), true));
    EXPECT_EQ(c.getStatusFlags(), UNAO_NEWS | UNAO_FROM_CACHE);
}

TEST_F(CheckerFixture, Load_PageReadNotifiedAndCached)
{
    Recorder second;
    std::vector<Recorder*> order;
    // Both recorders write to one list, which makes the order among listeners visible, not just
    // the number of calls.
    recorder.log = &order;
    second.log = &order;
    UpdateNewsAndOfferChecker& c = make();
    c.addListener(&second);
    // The temporary folder holds no cache yet, so even a check that is not forced has to load the
    // page.
    c.check(false);

    ASSERT_EQ(loaders.size(), 1u);
    EXPECT_EQ(loader().address, "https://www.orvanta.example/Products/Lumaret/offer/");
    EXPECT_EQ(loader().trackingQuery, "utm_source=Lumaret_1.9&utm_medium=app");
    EXPECT_EQ(loader().title, "Offers | Lumaret");
    ASSERT_EQ(recorder.received.size(), 1u);
    EXPECT_EQ(recorder.received[0].flags, UNAO_CHECKING);
    EXPECT_EQ(recorder.received[0].title, "Checking for Updates and News...");
    EXPECT_EQ(recorder.received[0].message, "Please be patient.");

    const std::string html = checkerPage(checkerProduct("Lumaret", "Linux", "2.0.0") + kNews);
    loader().finishLoad(html);
    ASSERT_EQ(recorder.received.size(), 2u);
    EXPECT_EQ(recorder.received[1].flags, UNAO_UPDATE | UNAO_NEWS);
    // A check that worked sends no text; the flags alone carry the result.
    EXPECT_EQ(recorder.received[1].title, "");
    EXPECT_EQ(recorder.received[1].message, "");
    EXPECT_EQ(recorder.received[1].trackingQuery, "utm_source=Lumaret_1.9&utm_medium=app");
    EXPECT_EQ(second.received.size(), 2u);
    // Listeners are told in the order they were added, once for the start of the check and once
    // for its result.
    EXPECT_EQ(order, (std::vector<Recorder*>{&recorder, &second, &recorder, &second}));

    std::ifstream file(c.getCacheFilePath());
    // The page is cached byte for byte, so a later start can read it again in place of the web
    // page.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), html);
    EXPECT_TRUE(c.isCacheFresh());
    EXPECT_EQ(c.getCachedPageURL(), "file://" + cacheFile());
}

TEST_F(CheckerFixture, Check_FreshCacheAnswersWithoutLoading)
{
    // An hour old and dated to match, so the cache is fresh. Version 1.9.1 is no update, which
    // leaves just the offer flags and the cache flag.
    writeCache(checkerPage(checkerProduct("Lumaret", "Linux", "1.9.1", kOffer)), clock - 3600);
    make().check(false);
    EXPECT_TRUE(loaders.empty());
    ASSERT_EQ(recorder.received.size(), 1u);
    EXPECT_EQ(recorder.received[0].flags, UNAO_OFFERS | UNAO_PRODUCT_OFFER | UNAO_FROM_CACHE);
    EXPECT_EQ(recorder.received[0].title, "");

    // A forced check loads the page all the same.
    checker->check(true);
    EXPECT_EQ(loaders.size(), 1u);
}

// Each row starts from a cache written one hour before the clock and disturbs one thing. With the
// file at four hours and the date at one, they lie three hours apart and the cache is refused;
// with the file at three hours the gap is two and it is accepted. Turning the clock back two hours
// puts the date one hour in the future.
TEST_F(CheckerFixture, Cache_StaleWhenDateFileOrClockDisagree)
{
    const std::string html = checkerPage(checkerProduct("Lumaret", "Linux", "1.9.1"));
    struct Row
    {
        const char* name;
        std::function<void(CheckerFixture&)> arrange;
        bool fresh;
    };
    const Row rows[] = {
        {"written an hour ago", [](CheckerFixture&) {}, true},
        {"file three hours from the date", [](CheckerFixture& f) { f.setModificationTime(f.clock - 4 * 3600); }, false},
        {"file two hours from the date", [](CheckerFixture& f) { f.setModificationTime(f.clock - 3 * 3600); }, true},
        {"date in the future", [](CheckerFixture& f) { f.clock -= 2 * 3600; }, false},
        {"older than seven days", [](CheckerFixture& f) { f.clock += 8 * 24 * 3600; }, false},
        {"six days old", [](CheckerFixture& f) { f.clock += 6 * 24 * 3600; }, true},
        {"date unreadable", [](CheckerFixture& f) { f.settings->write("UNAOCacheDate", "yesterday"); }, false},
        {"date missing", [](CheckerFixture& f) { f.settings->remove("UNAOCacheDate"); }, false},
        {"file missing", [](CheckerFixture& f) { std::filesystem::remove(f.cacheFile()); }, false},
    };
    UpdateNewsAndOfferChecker& c = make();
    const std::time_t start = clock;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows move the clock and change or remove the file and the date, so all three are set up
        // again before the next row.
        clock = start;
        writeCache(html, clock - 3600);
        row.arrange(*this);
        EXPECT_EQ(c.isCacheFresh(), row.fresh);
        // A stale cache is treated like a missing one: loadCachedPage() gives an empty string.
        EXPECT_EQ(c.loadCachedPage().empty(), !row.fresh);
    }
}

// These pages arrive but cannot be used. They fail with a message and leave no cache file, and no
// retry begins, since a retry is for a load that failed.
TEST_F(CheckerFixture, Load_UnusablePagesFailWithAMessageAndAreNotCached)
{
    struct Row
    {
        const char* name;
        std::string html;
        const char* message;
    };
    const Row rows[] = {
        {"empty source", "", "Invalid data received."},
        {"only news", checkerPage(kNews), "Invalid data received."},
        {"a ring of item references", checkerPage(kRing), "Corrupt HTML structured data detected"},
        // Refused by its size before the window hands any of it over.
        {"a page larger than the reader reads",
         checkerPage(checkerProduct("Lumaret", "Linux", "2.0.0") + std::string(GUI::kMaxMicrodataPageBytes, ' ')),
         "Invalid data received."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new checker for each row, so that loader() and retryTimer() mean this row's fakes and
        // no result is carried over.
        forget();
        recorder.received.clear();
        UpdateNewsAndOfferChecker& c = make();
        c.check(true);
        // Reading the ring raises an exception inside the checker. It must end there as a failed
        // status, with the exception's title as the message, and not travel out through the
        // window's event.
        EXPECT_NO_THROW(loader().finishLoad(row.html));
        ASSERT_FALSE(recorder.received.empty());
        EXPECT_EQ(recorder.received.back().flags, UNAO_FAILED);
        EXPECT_EQ(recorder.received.back().title, "Checking for updates and news failed.");
        EXPECT_EQ(recorder.received.back().message, row.message);
        EXPECT_FALSE(std::filesystem::exists(cacheFile()));
        EXPECT_FALSE(retryTimer().running) << "a page that arrived is not loaded again";
        // The window may refuse every page the reader would refuse by its
        // size, and none it would read.
        EXPECT_EQ(loader().askedMaxBytes, GUI::kMaxMicrodataPageBytes);
    }
}

// Splits what finishLoad() does in one go, to place a reload between the request for the source
// and its answer. The late answer belongs to the earlier load, so it must not change the status,
// notify anyone or reach the cache.
TEST_F(CheckerFixture, Load_ASourceThatArrivesAfterTheNextLoadStartedIsDropped)
{
    UpdateNewsAndOfferChecker& c = make();
    c.check(true);
    const std::string old = checkerPage(checkerProduct("Lumaret", "Linux", "2.0.0"));
    loader().source = old;
    loader().state = 1;
    c.onDisplayEvent(1); // the window reads the page ...
    c.onDisplayEvent(0); // ... while a reload starts
    // Counted after the reload's event, because only notifications caused by the late answer
    // matter here.
    const std::size_t told = recorder.received.size();
    loader().answerRead();
    EXPECT_EQ(recorder.received.size(), told);
    EXPECT_EQ(c.getStatusFlags(), UNAO_CHECKING);
    EXPECT_FALSE(std::filesystem::exists(cacheFile()));

    // The dropped answer must not block the next one. Version 1.9.1 gives no flags, so an update
    // flag here would come from the earlier page.
    loader().finishLoad(checkerPage(checkerProduct("Lumaret", "Linux", "1.9.1")));
    EXPECT_EQ(c.getStatusFlags(), 0);
    EXPECT_EQ(recorder.received.back().flags, 0);
}

// A version that cannot be read spoils only part of the page: the news stays reported beside
// UNAO_FAILED, and unlike an unusable page this one is still cached.
TEST_F(CheckerFixture, Load_BadVersionKeepsTheReadingAndReportsIt)
{
    UpdateNewsAndOfferChecker& c = make();
    c.check(true);
    loader().finishLoad(checkerPage(checkerProduct("Lumaret", "Linux", "v2") + kNews));
    ASSERT_EQ(recorder.received.size(), 2u);
    EXPECT_EQ(recorder.received[1].flags, UNAO_NEWS | UNAO_FAILED);
    EXPECT_EQ(recorder.received[1].title, "Checking for updates and news failed.");
    EXPECT_FALSE(recorder.received[1].message.empty());
    EXPECT_TRUE(std::filesystem::exists(cacheFile()));
}

// A failed load is tried again after a countdown of 60 one-second ticks, and four such countdowns
// are allowed. The failure after the fourth falls back to the cache. The cache is fresh from the
// start, so the forced check is what makes the checker load at all.
TEST_F(CheckerFixture, Retry_FourCountdownsThenTheCachedResult)
{
    writeCache(checkerPage(checkerProduct("Lumaret", "Linux", "1.9.1") + kNews), clock - 3600);
    UpdateNewsAndOfferChecker& c = make();
    c.check(true);
    for (int attempt = 1; attempt <= 4; ++attempt) {
        SCOPED_TRACE(attempt);
        // Cleared for each attempt, so that index 0 is this failure and index 1 the first tick of
        // its countdown.
        recorder.received.clear();
        loader().failLoad("Could not connect to server.");
        ASSERT_EQ(recorder.received.size(), 1u);
        EXPECT_EQ(recorder.received[0].flags, UNAO_FAILED);
        EXPECT_EQ(recorder.received[0].title, "Checking for updates and news failed.");
        EXPECT_EQ(recorder.received[0].message, "Could not connect to server.");
        ASSERT_TRUE(retryTimer().running);
        EXPECT_EQ(retryTimer().milliseconds, 1000);
        EXPECT_FALSE(retryTimer().oneShot);
        // The retry is used up when its countdown starts, not when the reload happens: the first
        // failure leaves 3, the fourth leaves 0.
        EXPECT_EQ(c.getRetriesLeft(), 4 - attempt);

        retryTimer().fire();
        ASSERT_EQ(recorder.received.size(), 2u);
        EXPECT_EQ(recorder.received[1].title, "Checking for updates and news failed (retrying in 59 seconds).");
        EXPECT_EQ(recorder.received[1].message, "Could not connect to server.");
        // The first tick showed 59 seconds; ticks 2 to 59 bring the display down to 1. The 60th
        // tick, fired below, reloads the page instead of showing 0.
        for (int tick = 2; tick < 60; ++tick)
            retryTimer().fire();
        EXPECT_EQ(recorder.received.back().title, "Checking for updates and news failed (retrying in 1 seconds).");
        EXPECT_EQ(loader().reloads, attempt - 1);
        retryTimer().fire();
        EXPECT_EQ(loader().reloads, attempt);
        EXPECT_FALSE(retryTimer().running);
        EXPECT_EQ(recorder.received.back().flags, UNAO_CHECKING);
        EXPECT_EQ(recorder.received.back().title, "Checking for updates and news...");
    }
    recorder.received.clear();
    loader().failLoad("Resource not found.");
    EXPECT_FALSE(retryTimer().running) << "no fifth countdown";
    ASSERT_EQ(recorder.received.size(), 1u);
    // The cached page supplies the news flag, while UNAO_FAILED and the message still tell that
    // the load itself failed.
    EXPECT_EQ(recorder.received[0].flags, UNAO_NEWS | UNAO_FROM_CACHE | UNAO_FAILED);
    EXPECT_EQ(recorder.received[0].message, "Resource not found.");

    // Without a usable cache the failure stands alone; a forced check still loads.
    std::filesystem::remove(cacheFile());
    c.check(true);
    recorder.received.clear();
    // The forced check did not renew the retries, so this failure starts no countdown either.
    loader().failLoad("Resource not found.");
    EXPECT_EQ(recorder.received.at(0).flags, UNAO_FAILED);
    EXPECT_FALSE(retryTimer().running);
}

// The time-out only gives up the load; the rest follows from the window. The tick reaches
// abandonLoad(), the loader reports state 2, and the checker handles that like any other failed
// load and starts the retry countdown.
TEST_F(CheckerFixture, Timeout_ASilentServerEndsInTheRetryPath)
{
    // Stored as text and in seconds; the timer is started with milliseconds, hence the 1000 below.
    settings->write("UNAOLoadTimeout", "1");
    make().check(false);
    ASSERT_TRUE(timeoutTimer().running);
    EXPECT_EQ(timeoutTimer().milliseconds, 1000);
    EXPECT_TRUE(timeoutTimer().oneShot);
    timeoutTimer().fire();
    EXPECT_EQ(loader().state, 2);
    EXPECT_EQ(recorder.received.back().flags, UNAO_FAILED);
    EXPECT_EQ(recorder.received.back().message, "The server did not answer.");
    EXPECT_TRUE(retryTimer().running);

    // A page that arrives in time stops the time-out.
    for (int tick = 0; tick < 60; ++tick)
        retryTimer().fire();
    // The reload after the countdown must start the time-out again, or a second silent server
    // would never be given up.
    EXPECT_TRUE(timeoutTimer().running);
    loader().finishLoad(checkerPage(checkerProduct("Lumaret", "Linux", "1.9.1")));
    EXPECT_FALSE(timeoutTimer().running);
}

TEST_F(CheckerFixture, DisplayEvent_UnknownStateThrows)
{
    UpdateNewsAndOfferChecker& c = make();
    try {
        c.onDisplayEvent(7);
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.getTitle(), "ERROR: Corrupt internal data detected");
        EXPECT_EQ(error.getDetails(), "oDSC:7");
    }
    // The exception leaves the checker in a failed state, so it does not seem to be still
    // checking.
    EXPECT_EQ(c.getStatusFlags(), UNAO_FAILED);
}

// Whether the window appears at exit depends on where the last result came from. A failed check
// releases the instance, a page from the web is shown, and a result from the cache keeps the
// instance without a window.
TEST_F(CheckerFixture, Exit_OnlyAFreshCheckShowsTheOffersWindow)
{
    // Failed: the checker is released, no window.
    make().check(true);
    loader().finishLoad("");
    EXPECT_FALSE(UpdateNewsAndOfferChecker::showOffersAtExit(4.0f));
    EXPECT_FALSE(UpdateNewsAndOfferChecker::getInstance());
    // showOffersAtExit() gave up the class's reference, but the fixture still holds one. The
    // window is destroyed with the last of them, so this must come before the check below.
    checker.reset();
    EXPECT_TRUE(loaders[0]->destroyed);

    // Fresh from the web: the hidden window is shown with the countdown.
    forget();
    make().check(true);
    loader().finishLoad(checkerPage(checkerProduct("Lumaret", "Linux", "1.9.1")));
    EXPECT_TRUE(UpdateNewsAndOfferChecker::showOffersAtExit(4.0f));
    EXPECT_EQ(loader().shownWithSeconds, 4.0f);
    EXPECT_TRUE(UpdateNewsAndOfferChecker::getInstance());

    // From the cache: kept, nothing shown.
    forget();
    // The cache was written by the load in the step before, so this check is answered from it and
    // creates no window.
    make().check(false);
    EXPECT_TRUE(loaders.empty());
    EXPECT_FALSE(UpdateNewsAndOfferChecker::showOffersAtExit(4.0f));
    EXPECT_TRUE(UpdateNewsAndOfferChecker::getInstance());
    EXPECT_TRUE(loaders.empty());
}

TEST_F(CheckerFixture, ShowOffersWindow_WithoutAWindowOpensTheCachedPage)
{
    writeCache(checkerPage(checkerProduct("Lumaret", "Linux", "1.9.1")), clock - 60);
    // No check has run, so there is no window yet. One is created for the cached file, and without
    // a tracking query, since the address is local.
    make().showOffersWindow(4.0f);
    ASSERT_EQ(loaders.size(), 1u);
    EXPECT_EQ(loader().address, "file://" + cacheFile());
    EXPECT_EQ(loader().trackingQuery, "");
    EXPECT_EQ(loader().shownWithSeconds, 4.0f);
}

// Failing to write the cache must not spoil the result: listeners still get the flags of the page,
// and the trouble goes to the log. The old date must stay, as a new one would describe a file that
// was never written.
TEST_F(CheckerFixture, Cache_UnwritableFolderIsLoggedAndTheDateKept)
{
    // A file where the cache folder should be.
    std::ofstream(folder + "/Lumaret") << "in the way";
    settings->write("UNAOCacheDate", "2026-01-01T00:00:00");
    UpdateNewsAndOfferChecker& c = make();
    c.check(true);
    loader().finishLoad(checkerPage(checkerProduct("Lumaret", "Linux", "1.9.1")));
    EXPECT_EQ(recorder.received.back().flags, 0);
    ASSERT_EQ(loggedErrors.size(), 1u);
    EXPECT_EQ(loggedErrors[0], "ERROR: Could not write to UNAO cache file");
    std::string date;
    settings->read("UNAOCacheDate", &date);
    EXPECT_EQ(date, "2026-01-01T00:00:00");
}

// A window can go before the checker does. After loaderDestroyed() the checker must forget it, so
// the next check opens another and the end destroys only that one.
TEST_F(CheckerFixture, Destroy_ForgetsAWindowThatWentAndDestroysOneThatRemains)
{
    make().check(true);
    // The fake stays alive in the list, so it can be asked later whether the checker still called
    // destroy() on it.
    FakeLoader* first = loaders[0].get();
    checker->loaderDestroyed(first);
    EXPECT_EQ(checker->getOffersWindow(), nullptr);
    checker->check(true);
    ASSERT_EQ(loaders.size(), 2u);
    EXPECT_EQ(checker->getOffersWindow(), loaders[1].get());
    UpdateNewsAndOfferChecker::destroyInstance();
    checker.reset();
    EXPECT_FALSE(first->destroyed);
    EXPECT_TRUE(loaders[1]->destroyed);
    // The link between checker and listener is kept on both sides. Once the checker is gone, the
    // recorder must no longer count it as an emitter.
    EXPECT_EQ(recorder.getEmitterCount(), 0u);
}

TEST_F(CheckerFixture, NoSite_NothingLoadedAndOnlyAnAskedCheckAnswers)
{
    // Replaced before make(), because the checker receives the store when it is created. The new
    // store is empty, so no site address is set up.
    settings = std::make_shared<MemorySettingsStore>();
    UpdateNewsAndOfferChecker& c = make();
    EXPECT_FALSE(c.isSiteConfigured());
    // The start's check: nothing loaded, nothing said.
    c.check(false);
    EXPECT_TRUE(loaders.empty());
    EXPECT_TRUE(recorder.received.empty());
    // The menu's check: a shown answer, still nothing loaded.
    c.check(true);
    EXPECT_TRUE(loaders.empty());
    ASSERT_EQ(recorder.received.size(), 1u);
    EXPECT_EQ(recorder.received[0].flags, UNAO_FAILED);
    EXPECT_EQ(recorder.received[0].title, "Checking for updates and news failed.");
    EXPECT_EQ(recorder.received[0].message, "No site to check for updates and news is set up.");
    // The end is one without offers (and with the feedback question).
    EXPECT_FALSE(UpdateNewsAndOfferChecker::showOffersAtExit(4.0f));
    EXPECT_FALSE(UpdateNewsAndOfferChecker::getInstance());
    EXPECT_TRUE(loaders.empty());
}

// A fresh cache is not enough to show offers at exit. Without a started check the instance is
// released, just as after a failed one.
TEST_F(CheckerFixture, Exit_BeforeTheFirstCheckStartedShowsNoOffers)
{
    writeCache(checkerPage(checkerProduct("Lumaret", "Linux", "1.9.1")), clock - 60);
    make();
    EXPECT_FALSE(checker->hasCheckStarted());
    EXPECT_FALSE(UpdateNewsAndOfferChecker::showOffersAtExit(4.0f));
    EXPECT_FALSE(UpdateNewsAndOfferChecker::getInstance());
    EXPECT_TRUE(loaders.empty());
}

namespace
{

/// Tasks posted to the GUI thread from the reader's thread, run when the
/// test says so.
class PostedTasks
{
public:
    void post(std::function<void()> task)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        tasks.push_back(std::move(task));
        arrived.notify_all();
    }
    /// Waits for the next task (the reading's end) and takes it.
    std::function<void()> next()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is tested under the lock before waiting, so a task posted earlier is not
        // missed and a spurious wake-up does no harm. There is no time limit: a call with no task
        // to come waits forever.
        arrived.wait(lock, [this] { return !tasks.empty(); });
        // Taken from the front, so tasks come out in the order they were posted. The caller runs
        // the task after the lock is released, which lets the task post again without a deadlock.
        std::function<void()> task = std::move(tasks.front());
        tasks.erase(tasks.begin());
        return task;
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::function<void()>> tasks;
};

} // namespace

TEST_F(CheckerFixture, Reading_OnAWorkerThreadAndHandedBack)
{
    // Shared with the callback, so the queue lives as long as anything that may still post to it,
    // even a reading that outlasts its checker.
    auto posted = std::make_shared<PostedTasks>();
    UNAOCheckerServices s = services();
    // Setting this service moves the reading to a worker thread. The result waits as a posted
    // task, and nothing changes for listeners until the test runs it.
    s.postToGUIThread = [posted](std::function<void()> task) { posted->post(std::move(task)); };
    checker = UpdateNewsAndOfferChecker::createInstance("Offers | Lumaret", s);
    checker->addListener(&recorder);

    // A loaded page: nothing is read on the calling thread.
    checker->check(true);
    const std::string html = checkerPage(checkerProduct("Lumaret", "Linux", "2.0.0") + kNews);
    loader().finishLoad(html);
    EXPECT_TRUE(checker->isReadingPage());
    EXPECT_EQ(checker->getStatusFlags(), UNAO_CHECKING);
    ASSERT_EQ(recorder.received.size(), 1u);
    // Waits for the worker to finish, then runs the posted task on the test's own thread, which
    // stands for the GUI thread here.
    posted->next()();
    EXPECT_FALSE(checker->isReadingPage());
    ASSERT_EQ(recorder.received.size(), 2u);
    EXPECT_EQ(recorder.received[1].flags, UNAO_UPDATE | UNAO_NEWS);
    EXPECT_TRUE(checker->isCacheFresh());

    // The fresh cache at the next start: read off the thread too.
    forget();
    recorder.received.clear();
    checker = UpdateNewsAndOfferChecker::createInstance("Offers | Lumaret", s);
    checker->addListener(&recorder);
    // The page cached by the first checker answers this check. Even then nothing is told at once,
    // because the cached page is also read by the worker.
    checker->check(false);
    EXPECT_TRUE(recorder.received.empty());
    posted->next()();
    ASSERT_EQ(recorder.received.size(), 1u);
    EXPECT_EQ(recorder.received[0].flags, UNAO_UPDATE | UNAO_NEWS | UNAO_FROM_CACHE);
    EXPECT_TRUE(loaders.empty());

    // A reading overtaken by a reload is dropped.
    checker->check(true);
    loader().finishLoad(checkerPage(checkerProduct("Lumaret", "Linux", "3.0.0")));
    // Starts another load while the page of version 3.0.0 is still being read or waits to be
    // handed back, which makes that reading out of date.
    checker->check(true);
    const std::size_t told = recorder.received.size();
    posted->next()();
    EXPECT_EQ(recorder.received.size(), told);
    EXPECT_EQ(checker->getStatusFlags(), UNAO_CHECKING);

    // A reading that ends after the checker went hands nothing back.
    loader().finishLoad(checkerPage(checkerProduct("Lumaret", "Linux", "3.0.0")));
    // The finished task is held back until the checker is gone. Running it must then do nothing,
    // so it cannot rely on the checker still being there.
    std::function<void()> late = posted->next();
    forget();
    late();
    EXPECT_EQ(recorder.received.size(), told);
}

// A value that cannot be used counts as not stored. An address needs http or https, in upper or
// lower case, and no blank inside; a time-out must be a whole number in range, so 1 is kept while
// 0, 3601 and 30s give 30.
TEST(UNAOSettings, AddressesAndTimeoutFallBackToTheDefaults)
{
    struct Row
    {
        const char* name;
        const char* site; // nullptr: not stored
        const char* timeout;
        const char* expectedSite;
        int expectedTimeout;
        // Tells a stored address from the default one. getMakerSiteAddress() returns a usable
        // address in both cases, so the address alone does not show whether a site was set up.
        bool configured;
    };
    const Row rows[] = {
        {"nothing stored", nullptr, nullptr, "https://www.orvanta.example", 30, false},
        {"local http site with a port", "http://127.0.0.1:8080/", "1", "http://127.0.0.1:8080", 1, true},
        {"no site address", "javascript:alert(1)", "0", "https://www.orvanta.example", 30, false},
        {"a blank inside", "https://a b.example", "3601", "https://www.orvanta.example", 30, false},
        {"timeout not a number", "HTTPS://maker.example", "30s", "HTTPS://maker.example", 30, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto store = std::make_shared<MemorySettingsStore>();
        if (row.site)
            store->write("MakerSiteAddress", row.site);
        if (row.timeout)
            store->write("UNAOLoadTimeout", row.timeout);
        const UNAOSettings settings(store);
        EXPECT_EQ(settings.getMakerSiteAddress(), row.expectedSite);
        EXPECT_EQ(settings.getDownloadPageAddress(), std::string(row.expectedSite) + "/Products/Lumaret/download/");
        EXPECT_EQ(settings.getLoadTimeoutSeconds(), row.expectedTimeout);
        EXPECT_EQ(settings.isMakerSiteConfigured(), row.configured);
    }
}
