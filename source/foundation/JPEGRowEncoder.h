#pragma once

#include "foundation/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace ProcessingEngine
{
/// Compresses 8-bit colour rows into a JPEG as they arrive, top row first,
/// with the settings the FreeImage JPEG writer uses for a plain quality: a
/// baseline JFIF file at 72 dots per inch, 4:2:0 chroma subsampling, the
/// accurate integer transform, standard Huffman tables and no further
/// markers. The rows are taken in their own component order (red or blue
/// first, a fourth component ignored), so no copy of the picture is swapped
/// or narrowed first. The compressed bytes go to the sink in pieces as they
/// are produced.
///
/// Owns its compressor; one thread at a time. Every failure throws
/// `FileSaveException` code 4 "Saving failed. Possibly there is not enough
/// disk space, or you lack access permissions." (a sink that answers false
/// included), after which the encoder only accepts destruction.
class JPEGRowEncoder
{
public:
    /// Receives compressed bytes; answers false when it cannot take them.
    using Sink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

    /// Whether rows of this layout can be taken: `PET_UINT8` in `PF_RGB`,
    /// `PF_BGR`, `PF_RGBA` or `PF_BGRA`.
    static bool canEncode(PixelFormat format, PixelElementType type);
    /// Whether FreeImage save flags ask for nothing but a quality this
    /// encoder writes as the FreeImage writer would: 0 (86, the project's
    /// default) or 1 to 100. Every other flag (the named qualities,
    /// progressive, subsampling, optimised tables, baseline without markers)
    /// is left to FreeImage.
    static bool takesFlags(int flags);

    /// Starts a picture of `width` x `height` (both at least 1 and at most
    /// 65500, the format's limit) at `quality` (1 to 100; 0 means 86) in a
    /// layout `canEncode` takes; the JFIF header carries the resolution.
    JPEGRowEncoder(unsigned width, unsigned height, PixelFormat format, int quality, Sink sink,
                   unsigned dotsPerInchX = 72, unsigned dotsPerInchY = 72);

    /// Encodes a whole picture held bottom row first (`bottomRow`, rows
    /// `pitch` bytes apart), as `ImageCPU` holds it.
    static void encodeBottomUp(const std::uint8_t* bottomRow, int pitch, unsigned width, unsigned height,
                               PixelFormat format, int quality, unsigned dotsPerInchX, unsigned dotsPerInchY,
                               Sink sink);
    ~JPEGRowEncoder();

    JPEGRowEncoder(const JPEGRowEncoder&) = delete;
    JPEGRowEncoder& operator=(const JPEGRowEncoder&) = delete;

    /// Compresses the next `count` rows, `rows[0]` the uppermost; each row
    /// holds `width` pixels. More rows than the picture has throw.
    void writeRows(const std::uint8_t* const* rows, unsigned count);
    /// Ends the file once every row was written (else throws) and hands the
    /// last bytes to the sink.
    void finish();

private:
    struct State;
    std::unique_ptr<State> state;
};
} // namespace ProcessingEngine
