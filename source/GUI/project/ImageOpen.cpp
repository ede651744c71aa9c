#include "GUI/project/ImageOpen.h"

#include "GUI/project/ImageOpenReader.h"
#include "GUI/project/ImageOpenRoads.h"
#include "GUI/project/ImageOpenTarget.h"
#include "foundation/Exception.h"
#include "foundation/FileLoadException.h"
#include "foundation/ImageFileReader.h"
#include "foundation/JPEGFirstLook.h"
#include "foundation/JPEGGuard.h"
#include "foundation/TimeLeft.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <thread>
#include <utility>

namespace GUI
{

using ProcessingEngine::ImageFileReader;
using ProcessingEngine::JPEGFirstLook;

/// A first look being decoded on a thread of its own; destroying it stops
/// the decode and waits for the thread to notice.
struct ImageOpen::FirstLook
{
    /// What the thread shares with the open.
    struct Shared
    {
        std::atomic<bool> stop{false};
        std::atomic<bool> done{false};
        /// Raised by the look's decoder as it delivers.
        std::atomic<std::uint64_t> delivered{0};
        JPEGFirstLook::Picture picture;
    };

    FirstLook() = default;
    FirstLook(const FirstLook&) = delete;
    FirstLook& operator=(const FirstLook&) = delete;
    ~FirstLook()
    {
        shared->stop = true;
        if (thread.joinable())
            thread.join();
    }

    bool done() const { return shared->done; }
    std::uint64_t delivered() const { return shared->delivered; }

    std::string path;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::thread thread;
};

/// What `readAhead` began, until an open takes it.
struct ImageOpen::ReadAhead
{
    ReadAhead() = default;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead() { clear(); }

    void clear()
    {
        if (reader)
            reader->stop();
        look.reset();
        reader.reset();
        path.clear();
        lookSide = 0;
    }

    std::string path;
    unsigned lookSide = 0;
    std::unique_ptr<FirstLook> look;
    std::unique_ptr<ImageOpenReader> reader;
};

ImageOpen::ImageOpen(ImageOpenTarget& target, std::shared_ptr<ImageOpenRoads> roads,
                     std::function<Clock::time_point()> now)
    : target(target), roads(std::move(roads)), now(now ? std::move(now) : [] { return Clock::now(); }),
      timeLimit(std::chrono::seconds(ImageFileReader::kDecodeSeconds))
{}

ImageOpen::~ImageOpen()
{
    if (reader)
        reader->stop();
    if (preparedReader)
        preparedReader->stop();
    if (firstLook)
        firstLook->shared->stop = true;
    for (const auto& retired : retiredReaders)
        retired->stop();
}

void ImageOpen::start(const std::string& newPath, const std::string& newFileName, unsigned firstLookSide)
{
    abandon();
    path = newPath;
    fileName = newFileName;
    started = now();
    error = nullptr;
    decoderRoad = false;
    readerLoaded = false;
    firstLookShown = false;
    targetHoldsPicture = false;
    adoptReadAhead(path);

    // The first look (one decoded ahead for this path, or one begun now) and
    // the picture are read on threads of their own; the steps hand on what
    // they have.
    if (firstLookSide > 0) {
        if (!firstLook || firstLook->path != path) {
            retire(std::move(firstLook));
            firstLook = launchFirstLook(roads, path, firstLookSide, timeLimit);
        }
    } else {
        retire(std::move(firstLook));
    }
    lookDelivered = firstLook ? firstLook->delivered() : 0;
    lookDeliveredAt = started;
    if (preparedReader && preparedReaderPath == path) {
        useReader(std::move(preparedReader));
    } else {
        retire(std::move(preparedReader));
        useReader(roads->startBands(path, timeLimit));
    }
    preparedReaderPath.clear();
    reader->setStallLimit(timeLimit);
    reader->setWhileDecoding([this](unsigned width, unsigned height) {
        targetHoldsPicture = true;
        target.whileDecoding(width, height);
    });
    stage = Stage::Reading;
}

void ImageOpen::useReader(std::unique_ptr<ImageOpenReader> next)
{
    reader = std::move(next);
    readerDelivered = reader->getDelivered();
    readerDeliveredAt = now();
}

ImageOpen::State ImageOpen::step()
{
    reapRetired();
    if (stage == Stage::None)
        return State::IDLE;
    if (stage != Stage::Ended) {
        try {
            target.beginOpenStep();
            switch (stage) {
            case Stage::Reading: {
                watchReading();
                const bool lookWasShown = firstLookShown;
                const bool lookPending = firstLookPending();
                // Showing the look uploads it: a step of its own.
                if (firstLookShown && !lookWasShown)
                    return State::RUNNING;
                // Once the source is installed, the preparing begins with the
                // next step: this one may have spent its budget on the read.
                readStep(lookPending);
                return State::RUNNING;
            }
            case Stage::Preparing:
                if (!target.prepareStep(kStepBudget))
                    return State::RUNNING;
                // Completing draws the first preview: a step of its own.
                stage = Stage::Completing;
                return State::RUNNING;
            case Stage::Completing:
                target.completeOpen(path, fileName);
                // The picture replaced the first look on screen.
                firstLookShown = false;
                stage = Stage::Finishing;
                return State::RUNNING;
            case Stage::Finishing:
                if (!target.finishStep(kStepBudget))
                    return State::RUNNING;
                targetHoldsPicture = false;
                stage = Stage::Ended;
                answer = State::OPENED;
                break;
            case Stage::None:
            case Stage::Ended:
                break;
            }
        } catch (...) {
            end(State::FAILED, std::current_exception());
        }
    }
    stage = Stage::None;
    return answer;
}

void ImageOpen::watchReading()
{
    const Clock::time_point t = now();
    if (reader) {
        const std::uint64_t delivered = reader->getDelivered();
        if (delivered != readerDelivered) {
            readerDelivered = delivered;
            readerDeliveredAt = t;
        }
    }
    if (firstLook) {
        const std::uint64_t delivered = firstLook->delivered();
        if (delivered != lookDelivered) {
            lookDelivered = delivered;
            lookDeliveredAt = t;
        }
        // Only a stand-in for the eye: a look that stalls goes, and the
        // picture comes without it. A reader held up by it (a progressive
        // file's waits for the look) could deliver nothing meanwhile: the
        // look's stall is not the reader's, whose limit runs from now.
        if (!firstLook->done() && t - lookDeliveredAt >= timeLimit) {
            readerDeliveredAt = t;
            retire(std::move(firstLook));
        }
    }
    // A reader that waits for the look (its turn for a whole picture) is
    // held up by the look, which counts for it while it delivers.
    const Clock::time_point lastDelivery = firstLook ? std::max(readerDeliveredAt, lookDeliveredAt) : readerDeliveredAt;
    if (!readerLoaded && reader && reader->decoderRuns() && t - lastDelivery >= timeLimit)
        std::rethrow_exception(timedOut());
}

bool ImageOpen::readStep(bool firstLookStillPending)
{
    if (!readerLoaded) {
        const ImageOpenReader::Progress progress = reader->step(kStepBudget);
        if (progress == ImageOpenReader::Progress::RUNNING)
            return false;
        if (progress == ImageOpenReader::Progress::NOT_TAKEN) {
            if (decoderRoad)
                throw Exception(ET_UNKNOWN, "INTERNAL ERROR: GUI::ImageOpen: the image decoder declined a file");
            // Every other file, and any JPEG the band road does not take,
            // goes to the image decoder, whose process may take its time
            // without holding up this thread.
            retire(std::move(reader));
            decoderRoad = true;
            useReader(roads->startDecoder(path, timeLimit));
            return false;
        }
        readerLoaded = true;
    }
    // The whole picture comes after the first look, never before it.
    if (firstLookStillPending)
        return false;
    ImageOpenSource source = reader->take();
    retire(std::move(reader));
    readerLoaded = false;
    stage = Stage::Preparing;
    targetHoldsPicture = true;
    target.installSource(std::move(source));
    return true;
}

bool ImageOpen::firstLookPending()
{
    if (!firstLook)
        return false;
    if (!firstLook->done())
        return true;
    const std::unique_ptr<FirstLook> look = std::move(firstLook);
    if (look->shared->picture.width == 0)
        return false;
    // Withdrawn again should the open end without an image.
    firstLookShown = true;
    target.showFirstLook(look->shared->picture);
    return false;
}

void ImageOpen::cancel()
{
    if (stage == Stage::None || stage == Stage::Ended)
        return;
    end(State::CANCELLED, std::make_exception_ptr(FileLoadException(ImageFileReader::kCancelledTitle, "", 2)));
}

void ImageOpen::abandon()
{
    if (stage == Stage::None)
        return;
    if (stage != Stage::Ended)
        end(State::CANCELLED, nullptr);
    stage = Stage::None;
    answer = State::IDLE;
    error = nullptr;
}

void ImageOpen::end(State endAnswer, std::exception_ptr cause)
{
    retire(std::move(reader));
    retire(std::move(firstLook));
    readerLoaded = false;
    stage = Stage::Ended;
    answer = endAnswer;
    error = cause ? describeFailure(path, isTimeOut(cause) ? timedOut() : cause) : nullptr;
    const bool lookShown = std::exchange(firstLookShown, false);
    const bool holdsPicture = std::exchange(targetHoldsPicture, false);
    // What the windows were given goes, however the open ended. A failure
    // of that clearing up is a second one of the same open: the first says
    // what went wrong.
    try {
        if (lookShown)
            target.withdrawFirstLook();
        if (holdsPicture)
            target.discardSource();
    } catch (...) {
        if (!error)
            error = describeFailure(path, std::current_exception());
    }
}

bool ImageOpen::hasWorkNow()
{
    switch (stage) {
    case Stage::None:
        return false;
    case Stage::Reading:
        if (firstLook && firstLook->done())
            return true;
        // A picture read waits for the look alone.
        if (readerLoaded)
            return !firstLook;
        return reader && reader->hasWorkNow();
    default:
        return true;
    }
}

ImageOpen::Clock::duration ImageOpen::getElapsed() const
{
    return stage == Stage::None ? Clock::duration::zero() : now() - started;
}

void ImageOpen::getProgress(std::uint64_t* done, std::uint64_t* total) const
{
    if (stage == Stage::None) {
        *done = 0;
        *total = 0;
        return;
    }
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const auto limit = static_cast<std::uint64_t>(std::max<std::int64_t>(1, timeLimit.count()));
    const auto elapsed =
        static_cast<std::uint64_t>(std::max<std::int64_t>(0, duration_cast<milliseconds>(getElapsed()).count()));
    // Elapsed against elapsed plus the limit, and no more than 99 %: a
    // gauge that rounds to the nearest thousandth never reads full.
    *total = elapsed + limit;
    *done = std::min(elapsed, *total / 100 * 99);
}

void ImageOpen::setTimeLimit(std::chrono::milliseconds limit)
{
    timeLimit = limit;
    if (reader)
        reader->setStallLimit(limit);
}

std::exception_ptr ImageOpen::takeError()
{
    return std::exchange(error, nullptr);
}

std::exception_ptr ImageOpen::timedOut() const
{
    const std::int64_t seconds = ProcessingEngine::TimeLeft::wholeSeconds(timeLimit);
    return std::make_exception_ptr(FileLoadException(ImageFileReader::kTimedOutTitle,
                                                     "Lumaret read nothing more of it for " + std::to_string(seconds) +
                                                         (seconds == 1 ? " second" : " seconds") + " and stopped.",
                                                     2));
}

bool ImageOpen::isTimeOut(std::exception_ptr cause)
{
    // The decoder's own stall limit gives the same end as the open's.
    try {
        std::rethrow_exception(cause);
    } catch (const FileLoadException& e) {
        return e.getTitle() == ImageFileReader::kTimedOutTitle;
    } catch (...) {
        return false;
    }
}

std::exception_ptr ImageOpen::describeFailure(const std::string& failedPath, std::exception_ptr cause)
{
    const std::string named = "\"" + failedPath + "\"";
    const auto withDetails = [&named](const std::string& details) {
        return details.empty() ? named : named + ": " + details;
    };
    try {
        std::rethrow_exception(cause);
    } catch (const FileLoadException& e) {
        return std::make_exception_ptr(
            FileLoadException(e.getTitle(), withDetails(e.hasDetails() ? e.getDetails() : ""), e.getCode()));
    } catch (const Exception& e) {
        return std::make_exception_ptr(FileLoadException(kNotReadyTitle, withDetails(e.describe(": ")), 3));
    } catch (const std::bad_alloc&) {
        return std::make_exception_ptr(FileLoadException(kNotReadyTitle, withDetails("not enough memory"), 3));
    } catch (const std::exception& e) {
        return std::make_exception_ptr(FileLoadException(kNotReadyTitle, withDetails(e.what()), 3));
    } catch (const char* text) {
        return std::make_exception_ptr(FileLoadException(kNotReadyTitle, withDetails(text ? text : ""), 3));
    } catch (...) {
        return std::make_exception_ptr(FileLoadException(kNotReadyTitle, named, 3));
    }
}

void ImageOpen::prepareFirstLook(const std::string& lookPath, unsigned longSide)
{
    adoptReadAhead(lookPath);
    if (firstLook && firstLook->path == lookPath)
        return;
    retire(std::move(firstLook));
    firstLook = launchFirstLook(roads, lookPath, longSide, timeLimit);
}

ImageOpen::ReadAhead& ImageOpen::readAheadSlot()
{
    static ReadAhead slot;
    return slot;
}

void ImageOpen::readAhead(const std::string& aheadPath, unsigned firstLookSide, std::shared_ptr<ImageOpenRoads> roads)
{
    ReadAhead& slot = readAheadSlot();
    // The program may begin the reading before its toolkit starts and again
    // once the toolkit has read the command line: what is under way goes on.
    if (slot.path == aheadPath && slot.lookSide == firstLookSide && slot.look && slot.reader)
        return;
    slot.clear();
    // Ahead of any open: the program's own limit, which the open that takes
    // them passes on.
    const Clock::duration limit = std::chrono::seconds(ImageFileReader::kDecodeSeconds);
    slot.path = aheadPath;
    slot.lookSide = firstLookSide;
    slot.look = launchFirstLook(roads, aheadPath, firstLookSide, limit);
    slot.reader = roads->startBands(aheadPath, limit);
}

void ImageOpen::adoptReadAhead(const std::string& openPath)
{
    ReadAhead& slot = readAheadSlot();
    if (slot.path.empty())
        return;
    if (slot.path == openPath) {
        if (slot.look) {
            retire(std::move(firstLook));
            firstLook = std::move(slot.look);
        }
        if (slot.reader) {
            retire(std::move(preparedReader));
            preparedReader = std::move(slot.reader);
            preparedReaderPath = openPath;
        }
    } else {
        retire(std::move(slot.look));
        retire(std::move(slot.reader));
    }
    slot.clear();
}

std::unique_ptr<ImageOpen::FirstLook> ImageOpen::launchFirstLook(std::shared_ptr<ImageOpenRoads> roads,
                                                                 const std::string& lookPath, unsigned longSide,
                                                                 Clock::duration stallLimit)
{
    auto look = std::make_unique<FirstLook>();
    look->path = lookPath;
    // The look goes first from now on: a full decode begun after this (the
    // bands of the same file) holds no whole picture beside the look's.
    auto claim = std::make_shared<ProcessingEngine::JPEGGuard::FirstLookClaim>();
    look->thread = std::thread([shared = look->shared, roads = std::move(roads), lookPath, longSide, stallLimit,
                                claim = std::move(claim)]() mutable {
        try {
            shared->picture = roads->decodeFirstLook(lookPath, longSide, shared->stop, shared->delivered, stallLimit);
        } catch (...) {
            // A stand-in for the eye: without it the open only shows less.
            shared->picture = {};
        }
        claim.reset();
        shared->done = true;
    });
    return look;
}

void ImageOpen::retire(std::unique_ptr<ImageOpenReader> stopped)
{
    if (!stopped)
        return;
    stopped->stop();
    retiredReaders.push_back(std::move(stopped));
}

void ImageOpen::retire(std::unique_ptr<FirstLook> stopped)
{
    if (!stopped)
        return;
    stopped->shared->stop = true;
    retiredLooks.push_back(std::move(stopped));
}

void ImageOpen::reapRetired()
{
    retiredReaders.erase(std::remove_if(retiredReaders.begin(), retiredReaders.end(),
                                        [](const std::unique_ptr<ImageOpenReader>& r) { return r->ended(); }),
                         retiredReaders.end());
    retiredLooks.erase(std::remove_if(retiredLooks.begin(), retiredLooks.end(),
                                      [](const std::unique_ptr<FirstLook>& look) { return look->done(); }),
                       retiredLooks.end());
}

} // namespace GUI
