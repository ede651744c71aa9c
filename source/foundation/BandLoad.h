#pragma once

#include "foundation/ImageOrientation.h"
#include "foundation/PixelFormat.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace ProcessingEngine
{
class MipMappedImage;
class TiledImageCPU;
class TiledImageGPU;

/// Where a `BandLoad` reads its picture from: a decoder that hands out rows,
/// top row first, a few at a time. Everything but `watch`, `stop` and
/// `setStallLimit` runs on the load's reading thread, in the order declared.
/// The decoder has a stall limit: one that delivers nothing (no row, no
/// piece of the file) for that long gives up; one that keeps delivering is
/// never cut off. Reading that
/// fails either answers false (the load ends NOT_TAKEN: another road may read
/// the file) or throws (the load fails with what was thrown).
class BandSource
{
public:
    /// The picture as its rows come: the layout of an `ImageCPU` that holds
    /// one of them, and how they are turned to show the picture upright.
    struct Header
    {
        unsigned width = 0;
        unsigned height = 0;
        PixelFormat format = PF_UNKNOWN;
        PixelElementType type = PET_UNKNOWN;
        /// The decoder holds the whole picture (a progressive JPEG's
        /// coefficients, as large as two copies of its pixels) until its last
        /// row.
        bool holdsWholePicture = false;
        /// The file's orientation: the loaded picture is the upright one,
        /// of `orientation`'s upright width and height.
        ImageOrientation orientation;
    };

    virtual ~BandSource() = default;
    /// Before the reading starts: the count the source raises whenever its
    /// decoder delivers something; it outlives the reading.
    virtual void watch(std::atomic<std::uint64_t>* delivered) = 0;
    /// Opens the file and reads its header; false when this source does not
    /// read the file.
    virtual bool open(Header& header) = 0;
    /// Before the first row, once the decoding may start; false gives up.
    virtual bool start() = 0;
    /// Decodes the next `count` rows (no more than are left) into `rows`
    /// (`rows[0]` the uppermost, each as long as a row of the header's
    /// layout).
    virtual bool read(std::uint8_t* const* rows, unsigned count) = 0;
    /// After the last row: the rest of the file.
    virtual bool finish() = 0;
    /// The reading ends, also after a failure: what the decoder held goes.
    virtual void end() {}
    /// Asks the reading to end soon. Any thread; never waits.
    virtual void stop() = 0;
    /// Sets how long the decoder may deliver nothing before it gives up.
    /// Any thread.
    virtual void setStallLimit(std::chrono::steady_clock::duration limit) = 0;
    /// Moves the stall limit on by `waited`: time the reading spent away from
    /// the decoder (waiting for a free band) is no stall of it.
    virtual void notAStall(std::chrono::steady_clock::duration) {}
};

/// Loads a picture straight into tiled GPU textures (and, when asked, a tiled
/// CPU copy) with decoding and uploading overlapped: a reading thread of its
/// own reads rows from a `BandSource` into small bands, and the OpenGL thread
/// hands finished bands on in its steps, never waiting on the reading. No
/// flat copy of the whole picture is made.
///
/// The tiles of each tile row are made when the row's first band is there,
/// or earlier while the OpenGL thread would otherwise wait for the decoder;
/// bands are uploaded one tile column at a time; the reduced levels are
/// brought up to date band by band. The copy in main memory is made on a
/// thread of its own once the header is read (its memory first touched
/// there) and filled by the reading thread as the bands come.
///
/// A decoder that holds the whole picture until its last row hands its rows
/// only to the copy in main memory, and the textures are made from it once
/// the reading thread has ended, so that the load never holds the decoder's
/// memory, the copy and the textures at once.
///
/// The picture loaded is the upright one: rows of a file whose orientation
/// turns or mirrors them go, each band turned on the reading thread, to
/// their upright place in the copy in main memory (made for them even when
/// the caller wants none), and the textures are made from that copy once
/// the reading thread has ended. No flat copy is made for them either.
class BandLoad
{
public:
    struct Options
    {
        /// Also fill a tiled CPU copy. A reading that fails or is stopped
        /// stops the making of the copy too and lets the copy go before the
        /// reading thread ends.
        bool cpuCopy = false;
        /// Also make a `MipMappedImage` over the tiles and bring its reduced
        /// levels made from ones of even size up to date band by band as the
        /// bands are uploaded (`takeMipMapped`); the smaller ones are made
        /// when first used.
        bool reducedLevels = false;
        /// Work for the OpenGL thread once the picture's size is known, while
        /// the reading is busy (for a decoder that holds the whole picture,
        /// only once the reading thread has ended); runs once, from `step`.
        std::function<void(unsigned width, unsigned height)> whileDecoding;
        /// Runs on the reading thread before the file is opened and before
        /// each band is read (may be empty).
        std::function<void()> beforeRead;
    };
    enum class Progress
    {
        /// Not all there yet: `step` again later.
        RUNNING,
        /// The picture is loaded: `takeGPU` (and `takeCPU`).
        LOADED,
        /// The source does not read the file, or gave up on it.
        NOT_TAKEN
    };

    /// Starts the reading thread; no OpenGL here.
    BandLoad(std::unique_ptr<BandSource> source, Options options);
    /// Stops the reading and waits for its thread: at once when
    /// `readerEnded`, else as long as the reading's current piece lasts.
    ~BandLoad();
    BandLoad(const BandLoad&) = delete;
    BandLoad& operator=(const BandLoad&) = delete;

    /// Does what is ready, for about `budget` at most, without waiting on the
    /// reading thread: a piece at a time (a tile's texture made, a band's
    /// rows uploaded into one tile column, a piece of the reduced levels
    /// brought up to date), at least one when one is ready. Once it answers
    /// LOADED or NOT_TAKEN it answers so again; NOT_TAKEN, and a failure of
    /// the source (thrown here, and again by every later step), come only
    /// once the reading thread has ended, so that nothing it read is held any
    /// longer. OpenGL failures and what `whileDecoding` throws pass through.
    Progress step(std::chrono::steady_clock::duration budget);
    /// As `Options::whileDecoding`, for a caller that comes after the load
    /// was started: replaces the one given before, and runs only if that one
    /// has not run yet. OpenGL thread.
    void setWhileDecoding(std::function<void(unsigned width, unsigned height)> work);
    /// Whether `step` would find work now rather than only wait.
    bool hasWorkNow();
    /// A count that grows as the source delivers and as the steps take bands
    /// on; any thread.
    std::uint64_t getDelivered();
    /// Whether the reading thread (the decoder) still runs; any thread.
    bool decoderRuns();
    /// Asks the reading thread to end soon (the load then ends NOT_TAKEN, or
    /// with the failure the source gives a stop); any thread.
    void stop();
    /// Sets the source's stall limit; any thread: a load read ahead of its
    /// open takes the open's limit.
    void setStallLimit(std::chrono::steady_clock::duration limit);
    /// Whether the reading thread has ended, so that the destructor will not
    /// wait.
    bool readerEnded();
    std::shared_ptr<TiledImageGPU> takeGPU();
    std::shared_ptr<TiledImageCPU> takeCPU();
    /// With `reducedLevels`, once LOADED: the image over the tiles `takeGPU`
    /// gives, valid up to the last level made while loading; null
    /// otherwise.
    std::shared_ptr<MipMappedImage> takeMipMapped();

private:
    struct State;
    std::unique_ptr<State> state;
};
} // namespace ProcessingEngine
