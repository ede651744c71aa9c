#pragma once

#include "foundation/BitmapMemory.h"
#include "foundation/JPEGEntropyCounter.h"

#include <cstddef>
#include <cstdint>

namespace ProcessingEngine
{
/// BMP files whose info header is one the image library does not read: the
/// 52- and 56-byte headers with bit fields and the V4 (108 bytes) and V5
/// (124 bytes) headers with a colour space, which common image programs
/// write by default. The library reads only the 40-byte header (and OS/2's)
/// and calls the others corrupt.
///
/// Uncompressed and bit-field pixels are decoded here, into the layout the
/// library gives a BMP: rows bottom first, 24-bit blue-green-red, or 32-bit
/// with alpha when the file has an alpha bit field. Run-length coded files,
/// whose pixels the header's later fields do not describe, are left to the
/// library, shown to it with the 40-byte header. Stateless; any thread. Runs
/// in the decoder program, on files from anywhere: every size and offset is
/// checked against the file.
class NewerBMPReader
{
public:
    /// Whether `head`, the first `size` bytes of a file, is a BMP with one
    /// of the newer info headers.
    static bool takes(const std::uint8_t* head, std::size_t size);

    /// Decodes the file of `fileBytes` bytes read through `readAt`, which
    /// `takes`; null when it is run-length coded (see `withLibraryHeader`).
    /// A file cut short gives the rows it holds, the rest black, as the
    /// library's reading of a BMP does. Throws `FileLoadException` code 2 for
    /// a header that describes no picture (a layout or compression BMP does
    /// not have), code 3 when the bitmap cannot be had.
    static BitmapMemory::Pointer decode(const JPEGEntropyCounter::ReadAt& readAt, std::uint64_t fileBytes);

    /// The file as the library reads a BMP of its own: the 40-byte header
    /// in place of the newer one, and the offsets after it moved by as much.
    /// `fileBytes` becomes the length of what the result reads.
    static JPEGEntropyCounter::ReadAt withLibraryHeader(const JPEGEntropyCounter::ReadAt& readAt,
                                                        std::uint64_t& fileBytes);
};
} // namespace ProcessingEngine
