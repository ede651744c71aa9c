#pragma once

#include "foundation/BitmapMemory.h"
#include "foundation/JPEGEntropyCounter.h"

#include <cstddef>
#include <cstdint>

namespace ProcessingEngine
{
/// The program's own reading of BMP files: every info header but OS/2 1.x's
/// 12 bytes, that is Windows' 40-byte one, the 52- and 56-byte headers with
/// bit fields, the V4 (108 bytes) and V5 (124 bytes) headers with a colour
/// space, which common image programs write by default, and OS/2 2.x's (16
/// to 64 bytes). The image library reads only the 40-byte header (and
/// OS/2 1.x's), and that one wrongly where it matters: it takes the unused
/// fourth byte of a plain 32-bit pixel for alpha even where it is 0
/// throughout (a wholly transparent picture), and shows bit fields of other
/// widths than 5 and 8 bits with wrong colours.
///
/// Uncompressed pixels of 1, 2, 4, 8, 16, 24 and 32 bits and bit fields of
/// any width and position are decoded here, into the layout the library
/// gives a BMP, made a layout the program takes: rows bottom first, 24-bit
/// blue-green-red for 24-bit pixels and bit fields without alpha, 32-bit
/// with alpha for the others: pixels of up to 16 bits opaque, plain 32-bit
/// ones with their fourth byte as alpha unless it is 0 throughout (then
/// opaque: it is unused), alpha bit fields as they give it. Run-length coded files are
/// left to the library, shown to it with the 40-byte header. Valid kinds it
/// does not read (64-bit pixels, a JPEG or PNG inside, OS/2's Huffman and
/// 24-bit run lengths) are refused as not supported. Stateless; any thread.
/// Runs in the decoder program, on files from anywhere: every size and
/// offset is checked against the file.
class NewerBMPReader
{
public:
    /// Whether `head`, the first `size` bytes of a file, is a BMP with one
    /// of the info headers this reads.
    static bool takes(const std::uint8_t* head, std::size_t size);

    /// Throws `ImageFileReader::notSupported` when `head`, the first `size`
    /// bytes of a file that `takes`, is a valid BMP of a kind no reader of
    /// the program reads; returns otherwise.
    static void refuseUnsupported(const std::uint8_t* head, std::size_t size);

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
