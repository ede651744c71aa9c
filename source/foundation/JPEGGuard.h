#pragma once

#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <functional>

#include <jpeglib.h>

#include "foundation/ImageOrientation.h"
#include "foundation/JPEGEntropyCounter.h"

namespace ProcessingEngine
{
/// The admission rules of the JPEG decoders that run in the program's own
/// process (the streamed loader and the first look), which decode with
/// libjpeg-turbo alone and so must decline, before any memory of a picture's
/// size is taken, every file the decoder process is there for:
/// - anything but an 8-bit file of three components decoded to RGB;
/// - every file the header rules of all roads refuse (`ImageHeaderReader`,
///   its `inspect` above all): a picture beyond the general loader's
///   size limits, a file longer than any picture within them needs, a file
///   with less entropy-coded data than its picture can be coded in (a few
///   bytes claiming a huge picture, or a file padded with other segments);
/// - libjpeg's picture-sized memory (the coefficients of a file of several
///   scans) is held to what the decoder process may take for the picture;
/// - a decode with more than `kMostScans` scans is given up, and so is one
///   whose libjpeg made no progress (no row, no piece of a scan) for the
///   stall limit (`setStallLimit`): a slow decode that keeps progressing is
///   never cut off;
/// - any libjpeg error or warning gives up the decode;
/// - a whole picture's coefficients (`holdsWholePicture`), as large as two
///   copies of its pixels at 4:4:4, are held beside the copies a full decode
///   fills only while no first look holds its own: a full decode reads its
///   scans beside a first look, but hands on its first row only once no
///   first look is under way (`awaitWholePictureTurn`), and a first look
///   gives up rather than hold them beside a full decode that hands on rows
///   (`FirstLookClaim`). Two decoders' coefficients and nothing else, or one
///   decoder's and the copies, are then the most an open holds.
///
/// It owns the decompressor. libjpeg reports errors through a hook that jumps
/// back to the `guarded` call that started the library call (the frames it
/// skips are libjpeg's and a lambda's without destructors); warnings are
/// counted, and any warning fails the call. Not shared between threads.
class JPEGGuard
{
public:
    /// Photographs have a few dozen scans at most; hostile files use
    /// thousands to keep a decoder busy for minutes.
    static constexpr int kMostScans = 500;

    using ReadAt = JPEGEntropyCounter::ReadAt;

    JPEGGuard();
    ~JPEGGuard();
    JPEGGuard(const JPEGGuard&) = delete;
    JPEGGuard& operator=(const JPEGGuard&) = delete;

    /// Creates the decompressor on the source that `setSource` sets (a file
    /// of `fileBytes` bytes, also read through `readAt`), reads its header and
    /// applies the rules above; false when the file is not one to decode
    /// here. On true the header is read, the output is set to blue-green-red
    /// bytes, the memory bound is set and `orientation` is the file's; the
    /// caller chooses the rest.
    bool admit(std::uint64_t fileBytes, const std::function<void(j_decompress_ptr)>& setSource, const ReadAt& readAt);

    /// Runs `call`; false when libjpeg failed or warned meanwhile (ever).
    /// Every state the call changes must live outside the call's own frame.
    template <class Call>
    bool guarded(Call call)
    {
        if (setjmp(jump))
            return false;
        call();
        return warnings == 0;
    }

    /// Whether the decode holds all the picture's coefficients from the start
    /// of decompression to its end (a file of several scans, or buffered-image
    /// mode), rather than a row of blocks at a time: memory of the picture's
    /// size beside the pixels. False before `admit` took the file and after
    /// `letGo`.
    bool holdsWholePicture();

    /// A first look under way, from before its header is read until its
    /// decoder is gone (made before the guard of the look's decoder,
    /// destroyed after it; an open makes one when it launches the look):
    /// while one stands, a full decode waits in `awaitWholePictureTurn`. Any
    /// thread.
    class FirstLookClaim
    {
    public:
        FirstLookClaim();
        ~FirstLookClaim();
        FirstLookClaim(const FirstLookClaim&) = delete;
        FirstLookClaim& operator=(const FirstLookClaim&) = delete;

        /// Whether the look may hold a whole picture now: false while a full
        /// decode holds the turn, and the look then gives up (waiting would
        /// show it after the picture it stands in for).
        bool mayHoldWholePicture();
        /// Gives the claim up early: the look will not hold a whole picture.
        void withdraw();

    private:
        bool standing = true;
    };

    /// For a full decode that holds the whole picture, before it hands on its
    /// first row: waits while a first look's claim stands (the look has its
    /// own stall limit; the wait is none of this decode's), then holds the
    /// turn until `letGo` (or the guard's end). False, without the turn, once
    /// a stop is requested.
    bool awaitWholePictureTurn();
    /// Lets go of the decode's memory of the picture's size now (libjpeg's
    /// image pool, the coefficients with it; a decode that failed keeps it
    /// otherwise until the guard ends) and of the turn. The decompressor
    /// takes no other decode afterwards.
    void letGo();

    /// How long libjpeg may go without a progress report before the decode
    /// gives up, as a failure, at its next one: first the general loader's
    /// bound (`ImageFileReader::kDecodeSeconds`); an open sets its own. Any
    /// thread.
    void setStallLimit(std::chrono::steady_clock::duration limit);
    /// Moves the stall limit on by `waited`: time the decode spent waiting
    /// for others (the reader of its rows) counts as no stall. The decoding
    /// thread only.
    void notAStall(std::chrono::steady_clock::duration waited);

    jpeg_decompress_struct info{};
    /// How the decoded rows are to be turned to show the picture upright
    /// (the file's Exif orientation), once `admit` took the file.
    ImageOrientation orientation;
    /// Set from any thread: the decode under way gives up at libjpeg's next
    /// progress report, as a failure.
    std::atomic<bool> stopRequested{false};
    /// Another flag that stops the decode the same way (may be null; set
    /// before the decode starts, and it outlives the decode).
    const std::atomic<bool>* alsoStop = nullptr;
    /// Raised at each of libjpeg's progress reports (may be null; set before
    /// the decode starts, and it outlives the decode): what the decode has
    /// delivered, for whoever watches it for stalls.
    std::atomic<std::uint64_t>* delivered = nullptr;

private:
    static void errorExit(j_common_ptr common);
    static void emitMessage(j_common_ptr common, int level);
    static void checkProgress(j_common_ptr common);

    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::atomic<std::chrono::steady_clock::rep> stallLimit;
    /// When libjpeg last reported progress (or the guard was made, or the
    /// decode's wait for its turn ended).
    std::atomic<std::chrono::steady_clock::rep> lastProgress;
    std::jmp_buf jump{};
    bool created = false;
    bool holdsTurn = false;
    int warnings = 0;
};
} // namespace ProcessingEngine
