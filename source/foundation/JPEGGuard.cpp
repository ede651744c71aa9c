#include "foundation/JPEGGuard.h"

#include "foundation/FileLoadException.h"
#include "foundation/ImageFileReader.h"
#include "foundation/ImageHeaderReader.h"

#include <FreeImage.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace ProcessingEngine
{
namespace
{
/// Who holds a whole picture's coefficients in this process, or claims to.
struct WholePictureTurns
{
    std::mutex mutex;
    std::condition_variable changed;
    /// First looks whose claim stands.
    int claims = 0;
    /// Full decodes that hold their turn.
    int held = 0;
};

WholePictureTurns& turns()
{
    static WholePictureTurns instance;
    return instance;
}
} // namespace

JPEGGuard::JPEGGuard()
{
    info.err = jpeg_std_error(&errors);
    errors.error_exit = errorExit;
    errors.emit_message = emitMessage;
    info.client_data = this;
    progress.progress_monitor = checkProgress;
    setStallLimit(std::chrono::seconds(ImageFileReader::kDecodeSeconds));
    lastProgress = std::chrono::steady_clock::now().time_since_epoch().count();
}

void JPEGGuard::setStallLimit(std::chrono::steady_clock::duration limit)
{
    stallLimit = limit.count();
}

void JPEGGuard::notAStall(std::chrono::steady_clock::duration waited)
{
    lastProgress += waited.count();
}

JPEGGuard::~JPEGGuard()
{
    if (created)
        jpeg_destroy_decompress(&info);
    created = false;
    letGo();
}

bool JPEGGuard::holdsWholePicture()
{
    // libjpeg's own choice of a coefficient buffer for the whole image. It
    // errs outside a decode's states, which the guard turns into "no".
    bool whole = false;
    return created && guarded([&] { whole = jpeg_has_multiple_scans(&info) || info.buffered_image; }) && whole;
}

JPEGGuard::FirstLookClaim::FirstLookClaim()
{
    const std::lock_guard<std::mutex> lock(turns().mutex);
    ++turns().claims;
}

JPEGGuard::FirstLookClaim::~FirstLookClaim()
{
    withdraw();
}

bool JPEGGuard::FirstLookClaim::mayHoldWholePicture()
{
    const std::lock_guard<std::mutex> lock(turns().mutex);
    return standing && turns().held == 0;
}

void JPEGGuard::FirstLookClaim::withdraw()
{
    const std::lock_guard<std::mutex> lock(turns().mutex);
    if (!standing)
        return;
    standing = false;
    --turns().claims;
    turns().changed.notify_all();
}

bool JPEGGuard::awaitWholePictureTurn()
{
    using Clock = std::chrono::steady_clock;
    WholePictureTurns& all = turns();
    std::unique_lock<std::mutex> lock(all.mutex);
    for (;;) {
        if (stopRequested || (alsoStop && *alsoStop))
            return false;
        if (all.claims == 0)
            break;
        // A stop is a flag, not a notification: looked at every few
        // milliseconds, as libjpeg's progress reports look at it.
        all.changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    ++all.held;
    holdsTurn = true;
    // The time spent waiting for the look was no stall of this decode.
    lastProgress = Clock::now().time_since_epoch().count();
    return true;
}

void JPEGGuard::letGo()
{
    if (created)
        jpeg_abort_decompress(&info);
    if (!holdsTurn)
        return;
    const std::lock_guard<std::mutex> lock(turns().mutex);
    holdsTurn = false;
    --turns().held;
    turns().changed.notify_all();
}

void JPEGGuard::errorExit(j_common_ptr common)
{
    std::longjmp(static_cast<JPEGGuard*>(common->client_data)->jump, 1);
}

void JPEGGuard::emitMessage(j_common_ptr common, int level)
{
    if (level < 0)
        ++static_cast<JPEGGuard*>(common->client_data)->warnings;
}

void JPEGGuard::checkProgress(j_common_ptr common)
{
    auto* self = static_cast<JPEGGuard*>(common->client_data);
    // Each report is progress; only a gap between two longer than the limit
    // (the decode held up, by a file that stopped answering, say) gives up.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const bool stalled = now - self->lastProgress.exchange(now) > self->stallLimit;
    if (self->info.input_scan_number > kMostScans || stalled || self->stopRequested ||
        (self->alsoStop && *self->alsoStop))
        std::longjmp(self->jump, 1);
    if (self->delivered)
        ++*self->delivered;
}

bool JPEGGuard::admit(std::uint64_t fileBytes, const std::function<void(j_decompress_ptr)>& setSource,
                      const ReadAt& readAt)
{
    const bool header = guarded([&] {
        jpeg_create_decompress(&info);
        created = true;
        info.progress = &progress;
        setSource(&info);
        jpeg_read_header(&info, TRUE);
    });
    if (!header || info.num_components != 3 || info.out_color_space != JCS_RGB ||
        fileBytes > ImageHeaderReader::largestFileBytes(FIF_JPEG)) {
        return false;
    }
    // The header rules of every road, the least picture data among them; the
    // picture they read must be the one libjpeg read.
    ImageHeaderReader::Picture picture;
    try {
        if (!ImageHeaderReader::inspect(FIF_JPEG, nullptr, 0, readAt, fileBytes, picture)) {
            return false;
        }
    } catch (const FileLoadException&) {
        return false;
    }
    if (picture.width != info.image_width || picture.height != info.image_height) {
        return false;
    }
    info.mem->max_memory_to_use = static_cast<long>(ImageHeaderReader::decodeBudget(picture, fileBytes));
    info.out_color_space = JCS_EXT_BGR;
    orientation = ImageOrientation::ofJPEG(readAt, fileBytes);
    // Reading the header's rules is no part of the decode's first gap.
    lastProgress = std::chrono::steady_clock::now().time_since_epoch().count();
    return true;
}
} // namespace ProcessingEngine
