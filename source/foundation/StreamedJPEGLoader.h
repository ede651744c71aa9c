#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ProcessingEngine
{
class BandLoad;
class MipMappedImage;
class TiledImageCPU;
class TiledImageGPU;

/// Opens a JPEG photograph straight into tiled GPU textures (and, in one
/// form, a tiled CPU copy), with decoding and uploading overlapped: a worker
/// thread decodes rows with libjpeg's scanline interface into small bands,
/// and while it goes on the OpenGL thread hands finished bands on. No flat
/// copy of the whole picture is made.
///
/// It reads only what it can read exactly as `ImageCPU`'s loader does:
/// 8-bit JPEG files of three components decoded to RGB, within the general
/// loader's size limits; the pixels, `PF_BGR` / `PET_UINT8` and the unset
/// colour space are then those of `TiledImageCPU(ImageCPU(path))`. For every
/// other file, and for any file libjpeg warns or errs about, it makes
/// nothing and answers false, so that the caller loads through `ImageCPU`,
/// whose results and errors are the loading contract.
///
/// The general loader decodes in a child process to survive hostile files.
/// This road decodes in the program with libjpeg-turbo alone (the library
/// that decodes JPEG pixels in the child too) and takes only what
/// `JPEGGuard` admits, under its bounds; no metadata segment is read (libjpeg
/// skips them). Everything else is left to the decoder process.
///
/// Runs on the thread with the OpenGL context current.
namespace StreamedJPEGLoader
{
/// One load carried on in steps by the OpenGL thread, which never waits on
/// the file or the decoder in them: a reading thread of its own opens the
/// file, reads and checks its header and decodes the rows into bands; each
/// `step` hands on what is ready by then (textures made, bands uploaded and
/// copied) and returns.
///
/// The decoder of a file of several scans (a progressive photograph) holds
/// the whole picture's coefficients, as large as two copies of its pixels,
/// from its first scan to its last row. Its rows come only once no first
/// look in the process holds its own (`JPEGGuard::awaitWholePictureTurn`),
/// the copy in main memory is made then, and with that copy the rows go only
/// there: the textures are made from it, and `whileDecoding` runs, once the
/// reading thread has ended, so that the open never holds the coefficients,
/// the copy and the textures at once.
class Load
{
public:
    struct Options
    {
        /// Also fill a tiled CPU copy (made on a thread of its own, filled
        /// by the decoding thread). A decode that fails or is stopped stops
        /// the making of the copy too and lets the copy go before the
        /// reading thread ends.
        bool cpuCopy = false;
        /// Also make a `MipMappedImage` over the tiles and bring its reduced
        /// levels up to date band by band as the bands are uploaded
        /// (`takeMipMapped`), so that the picture can be drawn reduced as
        /// soon as it is loaded, without a pass over the whole of it then:
        /// every level made from one of even size (a picture of 5640 x 3172
        /// has levels 1 and 2 made so); the smaller ones are made when first
        /// used.
        bool reducedLevels = false;
        /// Work for the OpenGL thread once the picture's size is known, while
        /// the decoding is busy; for a file of several scans only once the
        /// reading thread has ended. Runs once, from `step`.
        std::function<void(unsigned width, unsigned height)> whileDecoding;
        /// Runs on the reading thread before the file is opened and before
        /// each band is decoded (may be empty): lets a test make the reading
        /// as slow as a slow disk.
        std::function<void()> beforeRead;
        /// How long the decode may make no progress before it gives up (the
        /// load then ends NOT_TAKEN); a decode that progresses is never cut
        /// off. The general loader's bound when not set.
        std::chrono::steady_clock::duration stallLimit{};
    };
    enum class Progress
    {
        /// Not all there yet: `step` again later.
        RUNNING,
        /// The picture is loaded: `takeGPU` (and `takeCPU`).
        LOADED,
        /// Not a file this road reads (or it failed in the reading): load it
        /// through the general loader.
        NOT_TAKEN
    };

    /// Starts the reading thread; no OpenGL here.
    Load(const std::string& utf8Path, Options options);
    /// Stops the reading and waits for its thread: at once when
    /// `readerEnded`, else as long as the reading's current piece lasts.
    ~Load();
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

    /// Does what is ready, for about `budget` at most, without waiting on the
    /// reading thread: a piece at a time (a tile's texture made, a band's
    /// rows uploaded into one tile column, the reduced levels brought up to
    /// date with a band), at least one when one is ready. Once it answers
    /// LOADED or NOT_TAKEN it answers so again; NOT_TAKEN comes only once the
    /// reading thread has ended, so that nothing it read (the copy in main
    /// memory) is held any longer when another road takes the file. OpenGL
    /// failures and what `whileDecoding` throws pass through.
    Progress step(std::chrono::steady_clock::duration budget);
    /// As `Options::whileDecoding`, for a caller that comes after the load
    /// was started (a reading started ahead of it): replaces the one given
    /// before, and runs only if that one has not run yet. OpenGL thread.
    void setWhileDecoding(std::function<void(unsigned width, unsigned height)> work);
    /// Whether `step` would find work now rather than only wait.
    bool hasWorkNow();
    /// A count that grows as the decoder progresses (rows decoded, pieces
    /// of scans read, bands taken on by the steps); any thread.
    std::uint64_t getDelivered();
    /// Whether the reading thread (the decoder) still runs; any thread.
    bool decoderRuns();
    /// Asks the reading thread to end soon (the load then ends NOT_TAKEN);
    /// any thread.
    void stop();
    /// Sets the stall limit (`Options::stallLimit`); any thread: a load read
    /// ahead of its open takes the open's limit.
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
    std::unique_ptr<BandLoad> bands;
};

/// Decodes a file this road takes row by row, top row first, on the calling
/// thread, with the same decoder settings and admission rules as `Load`: the
/// rows are the bytes a `Load` would upload (blue first, three bytes a pixel).
/// For work that needs the picture only a band of rows at a time and never
/// whole.
class RowReader
{
public:
    /// Opens the file and reads its header; `taken` then says whether this
    /// road reads the file (not one whose orientation turns or mirrors its
    /// rows: they are not the picture's). No OpenGL; any thread, one at a
    /// time.
    explicit RowReader(const std::string& utf8Path);
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    bool taken() const { return width > 0; }
    unsigned getWidth() const { return width; }
    unsigned getHeight() const { return height; }
    /// Decodes the next `count` rows (no more than are left) into `rows`
    /// (`rows[0]` the uppermost, each of `3 * getWidth()` bytes); false when
    /// libjpeg failed or warned, or the admission rules gave the decode up,
    /// after which the reader only accepts destruction.
    bool read(std::uint8_t* const* rows, unsigned count);

private:
    struct State;
    std::unique_ptr<State> state;
    unsigned width = 0;
    unsigned height = 0;
};

/// Whether a `Load` would go on to decode a file of these bytes: its header
/// and the guards above, without decoding or any OpenGL. For tests and the
/// fuzzer; any thread.
bool takesHeader(const std::uint8_t* data, std::size_t size);
} // namespace StreamedJPEGLoader
} // namespace ProcessingEngine
