#pragma once

#include "foundation/JPEGEntropyCounter.h"

#include <FreeImage.h>

#include <cstdint>
#include <vector>

namespace ProcessingEngine
{
/// A TIFF file of strips seen as a series of smaller TIFF files, each the
/// picture's next band of whole strips: the file's own bytes, with a first
/// directory of its own for each band that repeats the file's first one
/// but for the picture's height and the strips it lists. The image library
/// decodes each band as it would decode those rows of the whole file
/// (strips are coded independently of each other), so that the picture can
/// go on a band at a time, never held whole.
///
/// Takes only files whose first picture is stored in strips the library
/// reads row for row, each sample in its own place: classic TIFF (not
/// BigTIFF), one plane, 8- or 16-bit unsigned samples, one to four of them,
/// grey or RGB, without compression or compressed with LZW, Deflate or
/// PackBits, and more than one strip. `open` answers false for every other
/// file, which the library reads whole.
///
/// Reads the file through `readAt`; one thread.
class TIFFBandFile
{
public:
    TIFFBandFile(JPEGEntropyCounter::ReadAt readAt, std::uint64_t fileBytes);
    TIFFBandFile(const TIFFBandFile&) = delete;
    TIFFBandFile& operator=(const TIFFBandFile&) = delete;

    /// Reads the header and the first directory; false when the file is not
    /// one this takes.
    bool open();
    /// Once open: the picture's height, and the number of bands of about
    /// `bandBytes` of decoded rows (whole strips, one at least) it makes.
    unsigned getHeight() const { return height; }
    unsigned getBandCount() const;

    /// Makes band `band` the file that `io` and `handle` read (from its
    /// start), and answers the rows it holds.
    unsigned selectBand(unsigned band);
    FreeImageIO io{};
    fi_handle handle() { return this; }

    /// The decoded rows a band holds at most.
    static constexpr std::uint64_t kBandBytes = std::uint64_t{4} << 20;

private:
    struct Entry
    {
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t count;
        std::uint8_t value[4];
    };

    std::uint32_t read16(const std::uint8_t* p) const;
    std::uint32_t read32(const std::uint8_t* p) const;
    void write16(std::uint8_t* p, std::uint32_t value) const;
    void write32(std::uint8_t* p, std::uint32_t value) const;
    /// The first value of an entry of type SHORT or LONG.
    bool firstValue(const Entry& entry, std::uint32_t& value) const;
    /// All values of an entry of type SHORT or LONG.
    bool allValues(const Entry& entry, std::vector<std::uint32_t>& values) const;

    std::size_t readBytes(std::uint8_t* out, std::size_t size);
    static unsigned DLL_CALLCONV readProc(void* buffer, unsigned size, unsigned count, fi_handle handle);
    static int DLL_CALLCONV seekProc(fi_handle handle, long offset, int origin);
    static long DLL_CALLCONV tellProc(fi_handle handle);

    JPEGEntropyCounter::ReadAt readAt;
    std::uint64_t fileBytes;
    bool littleEndian = true;
    std::vector<Entry> entries;
    std::vector<std::uint32_t> stripOffsets;
    std::vector<std::uint32_t> stripBytes;
    unsigned height = 0;
    unsigned rowsPerStrip = 0;
    std::uint64_t rowBytes = 0;
    /// The band being read: its header, and its directory with the lists of
    /// its strips, which follow the file's bytes.
    std::uint8_t header[8] = {};
    std::vector<std::uint8_t> tail;
    std::uint64_t tailAt = 0;
    std::uint64_t position = 0;
};
} // namespace ProcessingEngine
