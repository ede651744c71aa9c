#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/JPEGEntropyCounter.h"

namespace ProcessingEngine
{
/// Reads what a picture's header promises before any of its pixels are
/// decoded: its size and what its pixels take in memory once decoded. The
/// program refuses files from that alone (too large a picture, a file far too
/// small for the picture it claims, a part that claims to run past the file's
/// end), and bounds the memory of the decoder by it.
///
/// Every function reads only the bytes it is given (the start of a file, or
/// all of it) and the file's length, keeps no state and may be called from
/// any thread. Formats are FreeImage's format numbers (`FREE_IMAGE_FORMAT`).
/// The functions that read a header throw `FileLoadException` code 3 for a
/// picture beyond the size limits (as `ImageFileReader::checkSize`) and code 2
/// "File appears to be corrupt" for a file that cannot hold the picture it
/// claims.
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

    /// The largest file of format `fif` that a picture within the size limits
    /// can need, whatever its layout and compression.
    static std::uint64_t largestFileBytes(int fif);

    /// Throws `FileLoadException` code 3 for a file longer than
    /// `largestFileBytes(fif)`.
    static void checkFileBytes(int fif, std::uint64_t fileBytes);

    /// Checks what `read` cannot see in a file's head, reading the file of
    /// `fileBytes` bytes through `readAt` only as far as needed: a JPEG file
    /// must have the entropy-coded data its picture needs at the least (a
    /// bit for every 8 x 8 block; metadata and comments hold none of it), and
    /// every part of a PNG file must end within it, and its picture data must
    /// be long enough for a bit a pixel and inflate from its start. Throws
    /// code 2 as the class says (without details where the picture data
    /// itself is missing or damaged, as the image library's refusal).
    static void checkData(int fif, const Picture& picture, const JPEGEntropyCounter::ReadAt& readAt,
                          std::uint64_t fileBytes);

    /// The memory the decoder of a file of `fileBytes` bytes may take for
    /// `picture`: its bitmap, a converted copy, the reader's working memory,
    /// the file once (a reader may hold its data; the decoder itself reads
    /// it in pieces), and `kMarginBytes`.
    static std::uint64_t decodeBudget(const Picture& picture, std::uint64_t fileBytes);
};
} // namespace ProcessingEngine
