#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace GUI
{

/// The window in which the update, news and offer checker loads the maker's
/// offer page, seen from the checker (the program's is the special-offers
/// window; tests use a fake). The loader belongs to the toolkit: it tells
/// its checker when it goes (`UpdateNewsAndOfferChecker::loaderDestroyed`)
/// and is asked to go by `destroy`. Load states: 0 loading, 1 loaded,
/// 2 failed. GUI thread only.
class UNAOPageLoader
{
public:
    virtual ~UNAOPageLoader() = default;

    virtual int getLoadState() const = 0;
    /// Loads the page address again: state 0 and the loading view. Does not
    /// call the checker back.
    virtual void reload() = 0;
    /// Gives up a load that takes too long: state 2 with an error text, the
    /// failure view, and the checker told (state 2). Nothing when not loading.
    virtual void abandonLoad() = 0;
    /// What `readPageSource` hands over.
    struct PageSource
    {
        /// The loaded page as the server sent it; empty when there is none
        /// or it is too large.
        std::string bytes;
        /// The page is larger than asked for; nothing of it was handed over.
        bool tooLarge = false;
    };
    /// Reads the loaded page's source without holding up the GUI thread and
    /// hands it to `done` on the GUI thread, later (never after the loader
    /// went). A page larger than `maxBytes` is refused by its size alone,
    /// before it is copied or converted.
    virtual void readPageSource(std::size_t maxBytes, std::function<void(PageSource)> done) = 0;
    /// Why the last load failed (empty when it did not).
    virtual std::string getErrorText() const = 0;
    /// Shows the window, its close button held back for `seconds` when above 0.
    virtual void showWithCountdown(float seconds) = 0;
    /// Asks the window to go (it is gone when the toolkit next runs).
    virtual void destroy() = 0;
};

/// A repeating or one-shot timer of the GUI thread calling back its owner.
class UNAOTimer
{
public:
    virtual ~UNAOTimer() = default;
    virtual void start(int milliseconds, bool oneShot) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

} // namespace GUI
