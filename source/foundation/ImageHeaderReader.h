#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/JPEGEntropyCounter.h"

namespace ProcessingEngine
{
/// Reads what a picture's header promises before any of its pixels are
/// decoded: its size, what its pixels take in memory once decoded, and the
/// least picture data a file of it holds. The program refuses files from
/// that alone (too large a picture, a file far too small for the picture it
/// claims, a part that claims to run past the file's end), and bounds the
/// memory of the decoder by it. Every road that opens a file (the decoder
/// process, the program before it starts one, the JPEG decoders in the
/// program) asks `inspect`, so that all of them refuse the same files.
///
/// Every function reads only the bytes it is given (the start of a file, or
/// all of it) and the file's length, keeps no state and may be called from
/// any thread. Formats are FreeImage's format numbers (`FREE_IMAGE_FORMAT`).
/// The functions that read a header throw `FileLoadException` code 3 for a
/// picture beyond the size limits (as `ImageFileReader::checkSize`), code 2
/// "File appears to be corrupt" for a file that cannot hold the picture it
/// claims, and code 1 (`ImageFileReader::notSupported`) for a valid file of
/// a kind no reader of the program reads (a 12-bit or lossless JPEG, a
/// 64-bit BMP, ...), before anything else is checked.
class ImageHeaderReader
{
public:
    /// What a header claims.
    struct Picture
    {
        std::uint64_t width = 0;
        std::uint64_t height = 0;
        /// Bytes per pixel of the image library's bitmap.
        unsigned bytesPerPixel = 0;
        /// Bytes per pixel of the 32-bit copy made when the library's layout
        /// is not one the program takes (0: no copy).
        unsigned convertedBytesPerPixel = 0;
        /// Bytes per pixel the library's reader holds beside the bitmap while
        /// decoding (coefficients of a JPEG with several scans, a TIFF strip,
        /// the component planes of JPEG 2000).
        unsigned workingBytesPerPixel = 0;
        /// The least picture data any file of this picture holds, as
        /// `inspect` counts it: a JPEG's entropy-coded bytes (a bit for
        /// every 8 x 8 block of every component of a progressive Huffman-coded
        /// frame, two of a sequential one; none is known for arithmetic
        /// coding, which can code a flat block in a fraction of a bit), a
        /// PNG's compressed picture data (its rows deflated at deflate's
        /// largest ratio). 0 for other formats.
        std::uint64_t leastDataBytes = 0;
    };

    /// Room for the decoder's own code and tables beyond what a picture
    /// needs.
    static constexpr std::uint64_t kMarginBytes = std::uint64_t{64} << 20;

    /// Reads the header of a file of format `fif` from `head`, the first
    /// `headSize` bytes of a file of `fileBytes` bytes (the whole file when
    /// `headSize == fileBytes`). False when the format is not one it reads or
    /// the header does not lie within `head`; throws as the class says.
    static bool read(int fif, const std::uint8_t* head, std::size_t headSize, std::uint64_t fileBytes,
                     Picture& picture);

    /// The largest width and height that the headers in `data` (the first
    /// `size` bytes of a file of format `fif`) claim, for the formats whose
    /// image library reader cannot read the header alone (GIF, DDS, SGI, IFF,
    /// MNG, JPEG 2000): `read` takes these sizes from here. False when the
    /// format is another one or no size could be read.
    static bool claimedSize(int fif, const std::uint8_t* data, std::size_t size, std::uint64_t& width,
                            std::uint64_t& height);

    /// The largest file of format `fif` that a picture within the size limits
    /// can need, whatever its layout and compression.
    static std::uint64_t largestFileBytes(int fif);

    /// Throws `FileLoadException` code 3 for a file longer than
    /// `largestFileBytes(fif)`.
    static void checkFileBytes(int fif, std::uint64_t fileBytes);

    /// `read` of a whole file of `fileBytes` bytes, read through `readAt`, of
    /// which `head` holds the first `headSize` (may be fewer than `kHeadBytes`
    /// of the file reader), and then what `read` cannot see in the head: a
    /// JPEG file must hold `picture.leastDataBytes` of entropy-coded data (no
    /// other segment holds any of it), and every part of a PNG file must end
    /// within it, and its picture data must hold `picture.leastDataBytes` and
    /// inflate from its start. The file is read only as far as needed; a JPEG
    /// file through `readAt` alone, so that its frame header is found behind
    /// any number of other segments. False when `read` is; throws as `read`,
    /// and code 2 as the class says (without details where the picture data
    /// itself is missing or damaged, as the image library's refusal).
    static bool inspect(int fif, const std::uint8_t* head, std::size_t headSize,
                        const JPEGEntropyCounter::ReadAt& readAt, std::uint64_t fileBytes, Picture& picture);

    /// The fewest bytes that deflate (zlib) data of `rawBytes` can take:
    /// deflate codes at most 258 bytes in two bits.
    static std::uint64_t deflatedLeastBytes(std::uint64_t rawBytes);

    /// The memory the decoder of a file of `fileBytes` bytes may take for
    /// `picture`: its bitmap, a converted copy, the reader's working memory,
    /// the file once (a reader may hold its data; the decoder itself reads
    /// it in pieces), and `kMarginBytes`.
    static std::uint64_t decodeBudget(const Picture& picture, std::uint64_t fileBytes);
};
} // namespace ProcessingEngine
