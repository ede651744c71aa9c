#pragma once

#include "foundation/ImageFileReader.h"
#include "foundation/ImageOrientation.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ProcessingEngine
{
class ChildProcess;

/// The picture an image decoder process hands back, read as it comes: its
/// layout, then its rows from the top, while the decoder goes on decoding
/// (see `DecoderRowFormat`). Made by `ImageFileReader::openRows`, which
/// checks the file and starts the decoder.
///
/// Owns the decoder and the reading end of its output. Every read waits for
/// the decoder until it hands on more (a decoder that keeps writing is never
/// cut off), up to the stall limit given at the start or until `cancelled`
/// is set (looked at every 20 ms); then the decoder is killed and the read
/// throws `FileLoadException` as `ImageFileReader::decode` does
/// (`kTimedOutTitle`, `kCancelledTitle`, `kDecoderStoppedTitle`, the
/// decoder's own report of the file). Time the reader spends away from the
/// stream is no stall of the decoder. After a throw only destruction is
/// left. Destroying it before `finish` kills a decoder still running. One
/// thread at a time.
class DecoderRowStream
{
public:
    /// A FreeImage bitmap's layout (`imageType` a FREE_IMAGE_TYPE), already
    /// one `ImageCPU` takes as it is, and the bytes of one row as sent.
    struct Layout
    {
        int imageType = 0;
        unsigned bitsPerPixel = 0;
        unsigned width = 0;
        unsigned height = 0;
        unsigned redMask = 0;
        unsigned greenMask = 0;
        unsigned blueMask = 0;
        std::size_t rowBytes = 0;
    };

    /// `input` is the reading end of the decoder's output, handed over.
    /// `delivered` (may be null) is raised each time a piece of the output
    /// comes.
    DecoderRowStream(int input, std::unique_ptr<ChildProcess> decoder, std::string decoderPath,
                     std::chrono::milliseconds stallLimit, const std::atomic<bool>* cancelled,
                     std::atomic<std::uint64_t>* delivered = nullptr);
    ~DecoderRowStream();
    DecoderRowStream(const DecoderRowStream&) = delete;
    DecoderRowStream& operator=(const DecoderRowStream&) = delete;

    /// Waits for the layout (at once after the first call). A decoder that
    /// refused the file throws its reason.
    const Layout& readLayout();
    /// Reads the next `count` rows (no more than are left) into `rows`
    /// (`rows[0]` the uppermost, each of `getLayout().rowBytes`).
    void readRows(std::uint8_t* const* rows, unsigned count);
    /// After the last row: waits for the decoder's end and tells what it
    /// took.
    ImageFileReader::DecoderUse finish();

    /// The rows read so far.
    unsigned getRowsRead() const { return rowsRead; }

    /// How the rows are to be turned to show the picture upright: the
    /// file's own orientation, read by the program, not the decoder (which
    /// hands the rows on as the file stores them).
    ImageOrientation getOrientation() const { return orientation; }
    void setOrientation(ImageOrientation fileOrientation) { orientation = fileOrientation; }

private:
    /// Reads exactly `size` bytes; throws how the decoder ended when its
    /// output ends first.
    void readExactly(void* data, std::size_t size);
    /// Waits until the output can be read, or throws once it has waited the
    /// stall limit, or at a cancel.
    void awaitInput();
    /// The decoder's output ended before it said all, or it `stalled` (it is
    /// killed then): throws how it ended.
    [[noreturn]] void throwEnding(bool stalled = false);
    /// Reads the report that follows a failure chunk and throws it.
    [[noreturn]] void throwReportedFailure();
    /// The next chunk header, skipping those that only tell progress.
    std::uint32_t readChunk(std::uint32_t* rows);

    int input;
    std::unique_ptr<ChildProcess> decoder;
    std::string decoderPath;
    std::chrono::milliseconds stallLimit;
    const std::atomic<bool>* cancelled;
    std::atomic<std::uint64_t>* delivered;
    /// How far the decoder got, as its output tells: nothing yet, its mark
    /// that it reads the file (a failure from then on may be the file's
    /// doing), its report.
    enum class Stage
    {
        NothingRead,
        Reading,
        Reported
    };
    Stage stage = Stage::NothingRead;
    Layout layout;
    bool haveLayout = false;
    /// Rows of the current chunk not read yet.
    std::uint32_t chunkRows = 0;
    unsigned rowsRead = 0;
    bool finished = false;
    ImageOrientation orientation;
};
} // namespace ProcessingEngine
