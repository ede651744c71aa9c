#pragma once

#include "GUI/updates/UNAOPageLoader.h"
#include "GUI/updates/UNAOStatusFlags.h"
#include "GUI/updates/UpdateNewsAndOfferListener.h"
#include "foundation/EventEmitter.h"

#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace GUI
{

class SettingsStore;
class UNAOItem;
class UNAOProduct;
class UNAOSpecialOffer;
class UNAONewsArticle;
class UpdateNewsAndOfferChecker;

/// What the checker needs of the program around it, so that its logic runs
/// without windows and real minutes. `createLoader` and `createTimer` are
/// required; the rest have defaults.
struct UNAOCheckerServices
{
    /// Creates the hidden special-offers window for the checker with the
    /// tracking query (may be empty), title and page address (may be empty);
    /// a window given an address starts loading it at once and reports through
    /// `UpdateNewsAndOfferChecker::onDisplayEvent`.
    std::function<UNAOPageLoader*(UpdateNewsAndOfferChecker& checker, const std::string& trackingQuery,
                                  const std::string& title, const std::string& address)>
        createLoader;
    /// A timer calling `onTick` on the GUI thread.
    std::function<std::unique_ptr<UNAOTimer>(std::function<void()> onTick)> createTimer;
    /// Now; `std::time` when empty.
    std::function<std::time_t()> now;
    /// Holds "UNAOCacheDate" and the settings of `UNAOSettings`; an empty
    /// store in memory when null.
    std::shared_ptr<SettingsStore> settings;
    /// The folder of the cache file; the program's folder in the user's cache
    /// folder (`UserFolders::cacheFolder`) when empty.
    std::string cacheFolder;
    /// Where a cache file that cannot be written is reported; standard error
    /// when empty.
    std::function<void(const std::string& message, const std::string& operation)> logError;
    /// Runs `task` on the GUI thread soon; may be called from any thread.
    /// When set, pages are read on a worker thread and the result is handed
    /// back through it; when empty, pages are read where they arrive.
    std::function<void(std::function<void()> task)> postToGUIThread;
};

/// The one application-wide object that learns from the maker's offer page
/// whether a newer version of Lumaret exists, which special offers run and
/// which news articles are published. It loads the page through a
/// `UNAOPageLoader` (the hidden special-offers window), reads its microdata,
/// keeps the page in a cache file in the user's cache folder for a week, retries a failed load (four times a run, each after a 60-second
/// countdown) and tells every `UpdateNewsAndOfferListener` about each change
/// of state, in registration order.
///
/// Page data never ends the program: a page with bad data (a ring of item
/// references included) ends its parse as failed with the error's title as
/// the message. A load that takes longer than the load time-out counts as
/// failed. GUI thread only; held by the program-wide shared pointer of
/// `createInstance`.
class UpdateNewsAndOfferChecker : public EventEmitter<UpdateNewsAndOfferChecker, UpdateNewsAndOfferListener>
{
public:
    static constexpr const char* kProductName = "Lumaret";
    static constexpr int kCurrentMajor = 1;
    static constexpr int kCurrentMinor = 9;
    static constexpr int kCurrentPatch = 1;
    static constexpr const char* kTrackingQuery = "utm_source=Lumaret_1.9&utm_medium=app";
    static constexpr const char* kOfferPagePath = "/Products/Lumaret/offer/";
    static constexpr const char* kCacheDateKey = "UNAOCacheDate";
    static constexpr int kCacheLifetimeDays = 7;
    static constexpr int kRetries = 4;
    static constexpr float kRetrySeconds = 60.0f;

    /// A new checker with that window title replaces the program-wide one.
    /// Throws `Exception` of kind `ET_INVALID_PARAMETERS` without a loader or
    /// timer factory.
    static std::shared_ptr<UpdateNewsAndOfferChecker> createInstance(const std::string& title,
                                                                     UNAOCheckerServices services);
    static std::shared_ptr<UpdateNewsAndOfferChecker> getInstance();
    static void destroyInstance();
    /// What the program does with the checker when its main window goes:
    /// after a failed check the checker is released; after a check from the
    /// web (or one still under way) the special-offers window is shown with a
    /// countdown of `seconds` and true returned (the feedback question is then
    /// not asked); after a cached check the checker is kept until exit.
    static bool showOffersAtExit(float seconds);

    UpdateNewsAndOfferChecker(const std::string& title, UNAOCheckerServices services);
    /// Destroys a remaining offers window and detaches all listeners.
    ~UpdateNewsAndOfferChecker() override;

    /// Starts a check; without `force` a fresh cache answers it. Exceptions
    /// of a listener pass. Without a maker's site in the settings nothing is
    /// loaded: the check ends failed at once, told to the listeners only when
    /// forced (someone asked for it).
    void check(bool force);
    /// Whether the settings name the maker's site (the built-in address is a
    /// placeholder, never checked).
    bool isSiteConfigured() const { return siteConfigured; }
    /// Whether a check was started in this run.
    bool hasCheckStarted() const { return checkStarted; }
    /// Whether a page is being read on the worker thread.
    bool isReadingPage() const { return readingPage; }
    /// Shows the special-offers window (created on the cached page when none
    /// exists), its close button held back for `seconds`.
    void showOffersWindow(float seconds);
    /// The offers window's page started loading (0), loaded (1) or failed (2).
    /// Another value throws `Exception` "ERROR: Corrupt internal data
    /// detected".
    void onDisplayEvent(int state);
    /// The offers window is going; the checker forgets it.
    void loaderDestroyed(UNAOPageLoader* loader);

    /// One second of the retry countdown.
    void onRetryTimer();
    /// The load time-out ran out.
    void onLoadTimeout();

    /// Reads the page into the lists and sets the flags; false when the page
    /// gave neither this product nor a running special offer, or its data are
    /// bad (`getParseFailure` then tells why). Reads on the calling thread.
    bool parsePage(const std::string& source, bool fromCache);

    bool isCacheFresh() const;
    std::string loadCachedPage() const;
    /// "file://" and the cache file's path when the cache is fresh, else empty.
    std::string getCachedPageURL() const;
    void savePageToCache(const std::string& page);
    static std::string getFailureTitle();

    UNAOStatusFlags getStatusFlags() const { return statusFlags; }
    std::shared_ptr<UNAOProduct> getProduct() const { return thisProduct; }
    std::vector<std::shared_ptr<UNAOSpecialOffer>> getSpecialOffers() const { return specialOffers; }
    std::vector<std::shared_ptr<UNAONewsArticle>> getNewsArticles() const { return newsArticles; }
    const std::string& getErrorText() const { return errorText; }
    const std::string& getParseFailure() const { return parseFailure; }
    const std::string& getTrackingQuery() const { return trackingQuery; }
    const std::string& getOfferPageAddress() const { return offerPageAddress; }
    const std::string& getCacheFilePath() const { return cacheFilePath; }
    const std::string& getWindowTitle() const { return windowTitle; }
    UNAOPageLoader* getOffersWindow() const { return offersWindow; }
    int getRetriesLeft() const { return retriesLeft; }
    float getRetryCountdown() const { return retryCountdown; }

    /// What reading one page gave, made off the GUI thread.
    struct PageReading;

private:
    static void readPage(const std::string& source, std::time_t now, PageReading& reading);
    bool applyReading(PageReading& reading, bool fromCache);
    /// Reads the page (from `source`, or from the cache file when
    /// `fromCacheFile`) on the worker thread when there is one, then calls
    /// `then` on the GUI thread with the parse's result. A reading overtaken by
    /// a newer state of the check is dropped.
    void parsePageThen(std::string source, bool fromCacheFile, std::function<void(bool)> then);
    void notifyResult();
    /// The loaded page's source came from the offers window (empty when it
    /// had none or refused it as too large): reads it, or ends the check as
    /// failed.
    void pageSourceRead(std::string source);
    void startLoad();
    void notifyListeners(const std::string& title, const std::string& message, const std::string& link);
    void createOffersWindow(const std::string& trackingQuery, const std::string& address);
    void restartLoad();
    void startRetryCountdown(float seconds);
    void startLoadTimeout();
    std::time_t now() const;
    std::string failedParseMessage() const;

    UNAOCheckerServices services;
    UNAOPageLoader* offersWindow = nullptr;
    UNAOStatusFlags statusFlags = UNAO_CHECKING;
    std::vector<std::shared_ptr<UNAOItem>> allItems;
    std::vector<std::shared_ptr<UNAOProduct>> products;
    std::shared_ptr<UNAOProduct> thisProduct;
    std::vector<std::shared_ptr<UNAONewsArticle>> newsArticles;
    std::vector<std::shared_ptr<UNAOSpecialOffer>> specialOffers;
    int retriesLeft = kRetries;
    float retryCountdown = 0.0f;
    std::unique_ptr<UNAOTimer> retryTimer;
    std::unique_ptr<UNAOTimer> loadTimeoutTimer;
    int loadTimeoutSeconds;
    std::string cacheFilePath;
    std::string errorText;
    std::string parseFailure;
    std::string windowTitle;
    std::string offerPageAddress;
    std::string trackingQuery = kTrackingQuery;
    bool siteConfigured = false;
    bool checkStarted = false;
    bool readingPage = false;
    // Counts the check's changes of state; a reading started under an older
    // count is out of date when it ends.
    unsigned readingGeneration = 0;
    // Lives as long as the checker: a reading that ends after the checker went
    // finds it expired.
    std::shared_ptr<int> aliveToken = std::make_shared<int>(0);
    // Closed by the destructor: a reader thread that ends later posts nothing.
    struct PostGate
    {
        std::mutex mutex;
        bool open = true;
    };
    std::shared_ptr<PostGate> postGate = std::make_shared<PostGate>();
};

} // namespace GUI
