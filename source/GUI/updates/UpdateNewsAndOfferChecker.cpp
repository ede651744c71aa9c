/*
 * Runs the check for updates, news and offers as a small state machine on the GUI thread. A check
 * is answered from a fresh cache file or by a page load in the offers window, whose progress
 * arrives through onDisplayEvent. The page's source goes through parsePageThen, which reads it on
 * a worker thread when services.postToGUIThread is set, and applyReading turns the result into
 * lists and status flags before the listeners are told. Each change of state raises
 * readingGeneration, so a reading that ends late is recognised as out of date and dropped. A
 * failed load starts a countdown and a reload while retries remain, then falls back on the cache.
 */
#include "GUI/updates/UpdateNewsAndOfferChecker.h"

#include "GUI/common/UserFolders.h"
#include "GUI/common/MemorySettingsStore.h"
#include "GUI/updates/MicrodataReader.h"
#include "GUI/updates/UNAONewsArticle.h"
#include "GUI/updates/UNAOProduct.h"
#include "GUI/updates/UNAOSettings.h"
#include "GUI/updates/UNAOSpecialOffer.h"
#include "foundation/Exception.h"
#include "networking/NetworkingText.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace GUI
{

namespace
{

// Returned by reference, so that resetting and assigning in the static methods act on the one
// stored pointer.
std::shared_ptr<UpdateNewsAndOfferChecker>& theInstance()
{
    static std::shared_ptr<UpdateNewsAndOfferChecker> instance;
    return instance;
}

std::string tr(const char* text)
{
    return Networking::translate(text);
}

// The cache date's form: local time as 2014-03-01T09:05:00.
std::string formatCacheDate(std::time_t time)
{
    // std::tm counts years from 1900 and months from 0, so March 2014 is held as 114 and 2.
    std::tm local{};
    localtime_r(&time, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

bool parseCacheDate(const std::string& text, std::tm* local)
{
    int year, month, day, hour, minute, second;
    char tail = 0;
    // The last conversion catches trailing text: "2014-03-01T09:05:00" fills six fields and
    // passes, while the same text with a "Z" behind it fills seven and is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &tail) !=
        6)
        return false;
    // The lower bounds matter because %2d also accepts a sign, so "-1" would read as an hour.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || hour < 0 ||
        minute < 0 || second < 0)
        return false;
    *local = std::tm{};
    local->tm_year = year - 1900;
    local->tm_mon = month - 1;
    local->tm_mday = day;
    local->tm_hour = hour;
    local->tm_min = minute;
    local->tm_sec = second;
    // Leaves it to mktime to find out whether summer time applied at that date.
    local->tm_isdst = -1;
    return true;
}

// Whether the product's version for this platform is newer than the running
// one: a product of this name for another platform is no update here.
bool platformVersionIsNewer(const UNAOProduct& product)
{
    // The platform's version is put into a throwaway product so that isNewerThan does the
    // comparing. Without a version for this platform the answer is no.
    int major = -1, minor = -1, patch = -1;
    if (!product.getPlatformVersion(&major, &minor, &patch))
        return false;
    UNAOProduct version("", "");
    version.setVersion(major, minor, patch);
    return version.isNewerThan(UpdateNewsAndOfferChecker::kCurrentMajor, UpdateNewsAndOfferChecker::kCurrentMinor,
                               UpdateNewsAndOfferChecker::kCurrentPatch);
}

// Gives an empty string when the file cannot be opened, which callers cannot tell from an empty
// file.
std::string readCacheFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::string();
    std::ostringstream text;
    text << file.rdbuf();
    std::string page = text.str();
    // The file is written as UTF-8 without a byte-order mark; one put there
    // by hand is skipped (the reader takes UTF-8, else Latin-1).
    if (page.compare(0, 3, "\xEF\xBB\xBF") == 0)
        page.erase(0, 3);
    return page;
}

} // namespace

std::shared_ptr<UpdateNewsAndOfferChecker> UpdateNewsAndOfferChecker::createInstance(const std::string& title,
                                                                                     UNAOCheckerServices services)
{
    // Lets go of the old checker before the new one is built, so the two do not overlap unless
    // someone else still holds the old one. If the constructor throws, there is no instance
    // afterwards.
    theInstance().reset();
    theInstance() = std::make_shared<UpdateNewsAndOfferChecker>(title, std::move(services));
    return theInstance();
}

std::shared_ptr<UpdateNewsAndOfferChecker> UpdateNewsAndOfferChecker::getInstance()
{
    return theInstance();
}

void UpdateNewsAndOfferChecker::destroyInstance()
{
    theInstance().reset();
}

bool UpdateNewsAndOfferChecker::showOffersAtExit(float seconds)
{
    // This copy keeps the checker alive to the end of the function, even after destroyInstance
    // drops the shared pointer.
    const std::shared_ptr<UpdateNewsAndOfferChecker> checker = getInstance();
    if (!checker)
        return false;
    // A check that never started (the program ended first, or no site is
    // set up) has nothing to offer.
    if ((checker->getStatusFlags() & UNAO_FAILED) || !checker->hasCheckStarted()) {
        destroyInstance();
        return false;
    }
    // Tested after UNAO_FAILED, so a cached result that stands in for a failed load releases the
    // checker above instead of keeping it.
    if (checker->getStatusFlags() & UNAO_FROM_CACHE)
        return false;
    checker->showOffersWindow(seconds);
    return true;
}

UpdateNewsAndOfferChecker::UpdateNewsAndOfferChecker(const std::string& title, UNAOCheckerServices theServices)
    : services(std::move(theServices)), windowTitle(title)
{
    if (!services.createLoader || !services.createTimer)
        throw Exception(ET_INVALID_PARAMETERS,
                        "GUI::UpdateNewsAndOfferChecker::UpdateNewsAndOfferChecker needs a loader and a timer factory");
    if (!services.settings)
        services.settings = std::make_shared<MemorySettingsStore>();
    // The settings are read once, here; a later change in the store does not reach the page
    // address, siteConfigured or the time-out of this checker.
    const UNAOSettings settings(services.settings);
    offerPageAddress = settings.getMakerSiteAddress() + kOfferPagePath;
    siteConfigured = settings.isMakerSiteConfigured();
    loadTimeoutSeconds = settings.getLoadTimeoutSeconds();
    const std::string folder = services.cacheFolder.empty() ? UserFolders::cacheFolder() : services.cacheFolder;
    cacheFilePath = folder + "/UNAOCache";
    retryTimer = services.createTimer([this] { onRetryTimer(); });
    loadTimeoutTimer = services.createTimer([this] { onLoadTimeout(); });
}

UpdateNewsAndOfferChecker::~UpdateNewsAndOfferChecker()
{
    {
        // A reading still under way hands nothing back any more.
        const std::lock_guard<std::mutex> lock(postGate->mutex);
        postGate->open = false;
    }
    retryTimer->stop();
    loadTimeoutTimer->stop();
    if (UNAOPageLoader* window = offersWindow) {
        // Cleared before destroy(), so that a call back into loaderDestroyed finds no match and
        // does nothing.
        offersWindow = nullptr;
        window->destroy();
    }
}

std::time_t UpdateNewsAndOfferChecker::now() const
{
    return services.now ? services.now() : std::time(nullptr);
}

std::string UpdateNewsAndOfferChecker::getFailureTitle()
{
    return tr("Checking for updates and news failed.");
}

std::string UpdateNewsAndOfferChecker::failedParseMessage() const
{
    return parseFailure.empty() ? tr("Invalid data received.") : parseFailure;
}

void UpdateNewsAndOfferChecker::notifyListeners(const std::string& title, const std::string& message,
                                                const std::string& link)
{
    // A copy taken before the round starts: all listeners get the same flags, even when one of
    // them starts a new check.
    const int flags = statusFlags;
    EventEmitter::notifyListeners([&](UpdateNewsAndOfferListener& listener) {
        listener.checkerStatusChanged(this, flags, title, message, link, trackingQuery);
    });
}

// Reports a reading that succeeded. The page may still have left an error text, in which case
// UNAO_FAILED joins the flags already found, such as UNAO_UPDATE. This relies on errorText being
// emptied before the reading starts.
void UpdateNewsAndOfferChecker::notifyResult()
{
    if (!errorText.empty()) {
        statusFlags |= UNAO_FAILED;
        notifyListeners(getFailureTitle(), errorText, "");
    } else
        notifyListeners("", "", "");
}

void UpdateNewsAndOfferChecker::check(bool force)
{
    if (!siteConfigured) {
        // Makes a reading still under way out of date, so that it cannot overwrite the failed
        // state.
        ++readingGeneration;
        statusFlags = UNAO_FAILED;
        if (force)
            notifyListeners(getFailureTitle(), tr("No site to check for updates and news is set up."), "");
        return;
    }
    checkStarted = true;
    // The cache path creates no offers window. When the cached page turns out unusable, the
    // callback goes on to a load from the web.
    if (!force && isCacheFresh()) {
        errorText.clear();
        parsePageThen(std::string(), true, [this](bool success) {
            if (success)
                notifyResult();
            else
                startLoad();
        });
        return;
    }
    startLoad();
}

// A new window begins loading by itself because it is given an address, so only the time-out has
// to be started; an existing window must be told to reload.
void UpdateNewsAndOfferChecker::startLoad()
{
    ++readingGeneration;
    statusFlags = UNAO_CHECKING;
    notifyListeners(tr("Checking for Updates and News..."), tr("Please be patient."), "");
    if (!offersWindow) {
        createOffersWindow(trackingQuery, offerPageAddress);
        startLoadTimeout();
    } else
        restartLoad();
}

void UpdateNewsAndOfferChecker::createOffersWindow(const std::string& query, const std::string& address)
{
    offersWindow = services.createLoader(*this, query, windowTitle, address);
}

void UpdateNewsAndOfferChecker::loaderDestroyed(UNAOPageLoader* loader)
{
    // Another loader's end is ignored, so a late call cannot make the checker forget its current
    // window.
    if (loader == offersWindow) {
        offersWindow = nullptr;
        loadTimeoutTimer->stop();
    }
}

// Needs an offers window; both callers test for one. State 0 is entered directly, which renews the
// generation, the flags and the time-out.
void UpdateNewsAndOfferChecker::restartLoad()
{
    offersWindow->reload();
    onDisplayEvent(0);
}

void UpdateNewsAndOfferChecker::startLoadTimeout()
{
    loadTimeoutTimer->stop();
    loadTimeoutTimer->start(loadTimeoutSeconds * 1000, true);
}

// Acts only while the window is still loading, so a tick that comes after the load has ended
// changes nothing. No flag is set here.
void UpdateNewsAndOfferChecker::onLoadTimeout()
{
    loadTimeoutTimer->stop();
    if (offersWindow && offersWindow->getLoadState() == 0)
        offersWindow->abandonLoad();
}

// Each state raises readingGeneration, which cuts off readings begun under an earlier state. The
// time-out runs only during state 0; the other two stop it first.
void UpdateNewsAndOfferChecker::onDisplayEvent(int state)
{
    switch (state) {
    case 0:
        ++readingGeneration;
        statusFlags = UNAO_CHECKING;
        startLoadTimeout();
        notifyListeners(tr("Checking for updates and news..."), tr("Please be patient."), "");
        break;
    case 1: {
        loadTimeoutTimer->stop();
        errorText.clear();
        // Taken after the increase, so the callback below matches only while no newer state has
        // begun.
        const unsigned generation = ++readingGeneration;
        if (!offersWindow) {
            pageSourceRead(std::string());
            break;
        }
        // A page too large to read is refused by its size before the GUI
        // thread copies or converts any of it.
        offersWindow->readPageSource(kMaxMicrodataPageBytes, [this, alive = std::weak_ptr<int>(aliveToken),
                                                              generation](UNAOPageLoader::PageSource page) {
            // The token must be tested first: readingGeneration is a member and may be touched
            // only while the checker lives.
            if (alive.expired() || generation != readingGeneration)
                return;
            pageSourceRead(std::move(page.bytes));
        });
        break;
    }
    case 2: {
        loadTimeoutTimer->stop();
        ++readingGeneration;
        // Copied now, because the window may be gone by the time the cache reading below ends.
        const std::string windowError = offersWindow ? offersWindow->getErrorText() : std::string();
        // The cache is consulted only once the retries are used up. Until then each failure is
        // reported and followed by a countdown.
        if (retriesLeft > 0) {
            statusFlags = UNAO_FAILED;
            notifyListeners(getFailureTitle(), windowError, "");
            startRetryCountdown(kRetrySeconds);
        } else if (isCacheFresh()) {
            parsePageThen(std::string(), true, [this, windowError](bool success) {
                if (success)
                    statusFlags |= UNAO_FAILED;
                else
                    statusFlags = UNAO_FAILED;
                notifyListeners(getFailureTitle(), windowError, "");
            });
        } else {
            statusFlags = UNAO_FAILED;
            notifyListeners(getFailureTitle(), windowError, "");
        }
        break;
    }
    default:
        statusFlags = UNAO_FAILED;
        throw Exception("ERROR: Corrupt internal data detected", "oDSC:" + std::to_string(state));
    }
}

void UpdateNewsAndOfferChecker::pageSourceRead(std::string source)
{
    if (source.empty()) {
        ++readingGeneration;
        // Forgets the title of an earlier parse error, so that failedParseMessage gives its
        // general text.
        parseFailure.clear();
        statusFlags = UNAO_FAILED;
        errorText = failedParseMessage();
        notifyListeners(getFailureTitle(), errorText, "");
        return;
    }
    // The parser gets a copy, while the callback shares this one to write it to the cache
    // afterwards.
    auto page = std::make_shared<const std::string>(std::move(source));
    parsePageThen(*page, false, [this, page](bool success) {
        if (success) {
            notifyResult();
            // Only a page that parsed successfully is stored, so a bad one does not replace a
            // usable cache. Listeners hear the result before the disk is touched.
            savePageToCache(*page);
            return;
        }
        statusFlags = UNAO_FAILED;
        errorText = failedParseMessage();
        notifyListeners(getFailureTitle(), errorText, "");
    });
}

// The retry is spent when the countdown starts, not when the reload does. retriesLeft is never
// refilled, so all checks of this checker share the kRetries attempts.
void UpdateNewsAndOfferChecker::startRetryCountdown(float seconds)
{
    if (seconds <= 0.0f || retriesLeft <= 0)
        return;
    retryCountdown = seconds;
    retryTimer->start(1000, false);
    --retriesLeft;
}

void UpdateNewsAndOfferChecker::onRetryTimer()
{
    // From 60 seconds, the first 59 ticks announce 59 down to 1; the 60th reaches 0, stops the
    // timer and reloads, unless the window has meanwhile loaded its page.
    retryCountdown -= 1.0f;
    if (retryCountdown <= 0.0f) {
        retryTimer->stop();
        retryCountdown = 0.0f;
        if (offersWindow && offersWindow->getLoadState() != 1)
            restartLoad();
        return;
    }
    const std::string title = tr("Checking for updates and news failed (retrying in ") +
                              std::to_string(std::lround(retryCountdown)) + tr(" seconds).");
    notifyListeners(title, offersWindow ? offersWindow->getErrorText() : tr("An unknown error occurred"), "");
}

// Collects one reading apart from the checker's own members, so a worker can fill it while the GUI
// thread goes on using the old lists. `read` can be true together with a `failure`, when resolving
// the items threw after the page itself was read; applyReading therefore looks at `failure` first.
struct UpdateNewsAndOfferChecker::PageReading
{
    UNAOItemLists lists;
    bool read = false;
    // The title of the error that ended the reading (bad page data); empty
    // when none did.
    std::string failure;
};

// Static and without access to the checker, so it can run on the worker. Errors become text in
// `reading`, since an exception leaving a thread's function would end the program.
void UpdateNewsAndOfferChecker::readPage(const std::string& source, std::time_t now, PageReading& reading)
{
    try {
        reading.read = readMicrodataPage(source, reading.lists, now);
        if (reading.read) {
            // Items are resolved only after the whole page is read, when those they refer to are
            // in the lists.
            for (const auto& item : reading.lists.all)
                item->resolve();
        }
    } catch (const Exception& error) {
        reading.failure = error.getTitle();
    } catch (const std::bad_alloc&) {
        reading.failure = "Out of memory";
    }
}

// Changes lists and flags but tells no listener, writes no cache and leaves readingGeneration
// alone.
bool UpdateNewsAndOfferChecker::parsePage(const std::string& source, bool fromCache)
{
    PageReading reading;
    readPage(source, now(), reading);
    return applyReading(reading, fromCache);
}

void UpdateNewsAndOfferChecker::parsePageThen(std::string source, bool fromCacheFile, std::function<void(bool)> then)
{
    const unsigned generation = ++readingGeneration;
    // Without a worker, `then` has already run when this method returns. For a cache reading
    // `source` is ignored and replaced by the file's text.
    if (!services.postToGUIThread) {
        if (fromCacheFile)
            source = loadCachedPage();
        then(parsePage(source, fromCacheFile));
        return;
    }
    // Whether the cache is fresh is settled here (it reads the settings); the
    // file itself is read with the page.
    const std::string cacheFile = fromCacheFile && isCacheFresh() ? cacheFilePath : std::string();
    readingPage = true;
    // Made here, so that the reader's texts are translated on this thread.
    auto reading = std::make_shared<PageReading>();
    auto finish = [this, alive = std::weak_ptr<int>(aliveToken), generation, reading, fromCacheFile,
                   then = std::move(then)] {
        // Runs on the GUI thread. As in onDisplayEvent, the token is tested before any member is
        // touched.
        if (alive.expired() || generation != readingGeneration)
            return;
        readingPage = false;
        then(applyReading(*reading, fromCacheFile));
    };
    // Asked for here because the worker must not use the checker, which may be destroyed
    // meanwhile.
    const std::time_t time = now();
    // The thread is given copies and shared pointers only. `finish` does hold `this`, but the
    // worker merely passes it on. `reading` needs no lock, since the GUI thread looks into it only
    // after the post.
    std::thread([source = std::move(source), cacheFile, fromCacheFile, time, reading, gate = postGate,
                 post = services.postToGUIThread, finish = std::move(finish)]() mutable {
        std::string page = std::move(source);
        if (fromCacheFile)
            page = cacheFile.empty() ? std::string() : readCacheFile(cacheFile);
        readPage(page, time, *reading);
        // Held across the test and the post, so the destructor cannot close the gate between them.
        const std::lock_guard<std::mutex> lock(gate->mutex);
        if (gate->open)
            post(std::move(finish));
    }).detach();
}

// Replaces the results of the previous reading, whatever the outcome. The return value says
// whether the page counts as an answer; callers turn false into a failed check or a load from the
// web.
bool UpdateNewsAndOfferChecker::applyReading(PageReading& reading, bool fromCache)
{
    allItems.clear();
    products.clear();
    thisProduct.reset();
    newsArticles.clear();
    specialOffers.clear();
    parseFailure.clear();
    statusFlags = UNAO_CHECKING;

    UNAOItemLists& lists = reading.lists;
    if (!reading.failure.empty()) {
        // Bad page data fails this check only; the lists keep what was read.
        allItems = lists.all;
        products = lists.products;
        newsArticles = lists.news;
        specialOffers = lists.specialOffers;
        parseFailure = reading.failure;
        statusFlags = UNAO_FAILED;
        return false;
    }
    if (!reading.read)
        return false;
    // Offers hold their products weakly, so these lists are what keeps the products alive for
    // getProduct.
    allItems = lists.all;
    products = lists.products;
    newsArticles = lists.news;
    specialOffers = lists.specialOffers;
    if (!lists.errorText.empty())
        errorText = lists.errorText;

    // Prefers the entry for this platform and stops there. If no entry matches the platform, the
    // last one with the product's name remains.
    for (const auto& product : products) {
        if (product->getName() != kProductName)
            continue;
        thisProduct = product;
        if (product->getOperatingSystem() == kUNAOPlatformName)
            break;
    }

    bool success = false;
    statusFlags = 0;
    if (thisProduct) {
        if (platformVersionIsNewer(*thisProduct))
            statusFlags = UNAO_UPDATE;
        success = true;
    }
    // News alone does not make a success: a page with articles but neither this product nor an
    // offer sets UNAO_NEWS and still returns false.
    if (allItems.empty() || (products.empty() && newsArticles.empty() && specialOffers.empty())) {
        statusFlags = UNAO_FAILED;
        success = false;
    } else {
        if (!newsArticles.empty())
            statusFlags |= UNAO_NEWS;
        if (!specialOffers.empty()) {
            statusFlags |= UNAO_OFFERS;
            if (thisProduct) {
                for (const auto& offer : specialOffers) {
                    // Compares the objects, not the names, so an offer for the same product's
                    // entry on another platform does not count.
                    if (offer->getProduct() == thisProduct) {
                        statusFlags |= UNAO_PRODUCT_OFFER;
                        break;
                    }
                }
            }
            success = true;
        }
    }
    if (fromCache)
        statusFlags |= UNAO_FROM_CACHE;
    return success;
}

// The cache counts as fresh when a regular file exists, the store holds a readable date for it,
// the two agree, and the date is neither in the future nor older than kCacheLifetimeDays.
bool UpdateNewsAndOfferChecker::isCacheFresh() const
{
    struct stat info
    {};
    if (stat(cacheFilePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::string dateText;
    if (!services.settings->read(kCacheDateKey, &dateText) || dateText.empty())
        return false;
    std::tm local{};
    if (!parseCacheDate(dateText, &local))
        return false;
    std::tm expiry = local;
    const std::time_t written = std::mktime(&local);
    if (written == static_cast<std::time_t>(-1))
        return false;
    // Ties the file to its recorded date. With 09:05 recorded, a file last changed at 11:30 is
    // 8700 seconds off, more than the 7200 allowed, and is not used.
    if (std::fabs(std::difftime(info.st_mtime, written)) > 2 * 3600.0)
        return false;
    const std::time_t current = now();
    if (written > current)
        return false;
    // Counts calendar days and lets mktime carry over the month: 28 March becomes day 35, which is
    // 4 April at the same local hour, even across a clock change. That very second still counts as
    // fresh.
    expiry.tm_mday += kCacheLifetimeDays;
    expiry.tm_isdst = -1;
    return current <= std::mktime(&expiry);
}

std::string UpdateNewsAndOfferChecker::loadCachedPage() const
{
    if (!isCacheFresh())
        return std::string();
    return readCacheFile(cacheFilePath);
}

std::string UpdateNewsAndOfferChecker::getCachedPageURL() const
{
    if (!isCacheFresh())
        return std::string();
    return "file://" + cacheFilePath;
}

// A failure here is only logged; the check's result and flags stay as they are.
void UpdateNewsAndOfferChecker::savePageToCache(const std::string& page)
{
    // The error needs no handling of its own, since a missing folder shows when the file fails to
    // open.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(cacheFilePath).parent_path(), ignored);
    std::ofstream file(cacheFilePath, std::ios::binary | std::ios::trunc);
    if (file)
        file << page;
    // Closing writes out what is still buffered, so an error at that point, such as a full disk,
    // is seen by the test below.
    if (file)
        file.close();
    if (!file) {
        const std::string message = "ERROR: Could not write to UNAO cache file";
        const std::string operation = "GUI::UpdateNewsAndOfferChecker::savePageToCache";
        if (services.logError)
            services.logError(message, operation);
        else
            std::fprintf(stderr, "Lumaret: %s (%s)\n", message.c_str(), operation.c_str());
        return;
    }
    // Recorded only after the file is complete, so the date lies close to the file's modification
    // time, as isCacheFresh demands.
    services.settings->write(kCacheDateKey, formatCacheDate(now()));
}

void UpdateNewsAndOfferChecker::showOffersWindow(float seconds)
{
    // Used, for example, when the cache answered the check and no window was made. With no fresh
    // cache the address is empty. No load time-out is started on this path.
    if (!offersWindow)
        createOffersWindow("", getCachedPageURL());
    if (offersWindow)
        offersWindow->showWithCountdown(seconds);
}

} // namespace GUI
