#include "foundation/ImageOrientation.h"

#include "foundation/ByteOrder.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace ProcessingEngine
{
namespace
{
/// The orientation tag of a TIFF directory.
constexpr std::uint32_t kOrientationTag = 274;
/// A photograph has a dozen segments before its first scan; a file with
/// thousands of tiny ones is read no further for its orientation.
constexpr unsigned kMostJPEGSegments = 1024;

std::uint32_t read16(const std::uint8_t* p, bool big)
{
    return big ? ByteOrder::bigEndian16(p) : ByteOrder::littleEndian16(p);
}

std::uint32_t read32(const std::uint8_t* p, bool big)
{
    return big ? ByteOrder::bigEndian32(p) : ByteOrder::littleEndian32(p);
}
} // namespace

void ImageOrientation::place(unsigned storedWidth, unsigned storedHeight, unsigned x, unsigned y, unsigned& uprightX,
                             unsigned& uprightY) const
{
    const unsigned across = transposes() ? y : x;
    const unsigned down = transposes() ? x : y;
    const unsigned width = uprightWidth(storedWidth, storedHeight);
    const unsigned height = uprightHeight(storedWidth, storedHeight);
    uprightX = mirrorsX() ? width - 1 - across : across;
    uprightY = mirrorsY() ? height - 1 - down : down;
}

void ImageOrientation::rowsArea(unsigned storedWidth, unsigned storedHeight, unsigned firstRow, unsigned count,
                                unsigned& x, unsigned& y, unsigned& width, unsigned& height) const
{
    // The two corners of the rows, placed; the area lies between them.
    unsigned x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    place(storedWidth, storedHeight, 0, firstRow, x0, y0);
    place(storedWidth, storedHeight, storedWidth - 1, firstRow + count - 1, x1, y1);
    x = std::min(x0, x1);
    y = std::min(y0, y1);
    width = std::max(x0, x1) - x + 1;
    height = std::max(y0, y1) - y + 1;
}

void ImageOrientation::copyRows(unsigned storedWidth, unsigned storedHeight, unsigned firstRow, unsigned count,
                                const std::uint8_t* const* rows, unsigned bytesPerPixel, std::uint8_t* target,
                                unsigned targetX, unsigned targetY, std::ptrdiff_t targetRowStep) const
{
    const std::ptrdiff_t pixel = bytesPerPixel;
    for (unsigned i = 0; i < count; ++i) {
        // The row's first pixel, placed, and the step in the target from
        // one of its pixels to the next: a row runs along an upright row or
        // (turned) down an upright column, either way round.
        unsigned x = 0, y = 0, nextX = 0, nextY = 0;
        place(storedWidth, storedHeight, 0, firstRow + i, x, y);
        std::ptrdiff_t step = 0;
        if (storedWidth > 1) {
            place(storedWidth, storedHeight, 1, firstRow + i, nextX, nextY);
            step = (static_cast<std::ptrdiff_t>(nextX) - x) * pixel +
                   (static_cast<std::ptrdiff_t>(nextY) - y) * targetRowStep;
        }
        std::uint8_t* out = target + (static_cast<std::ptrdiff_t>(y) - targetY) * targetRowStep +
                            (static_cast<std::ptrdiff_t>(x) - targetX) * pixel;
        const std::uint8_t* in = rows[i];
        for (unsigned column = 0; column < storedWidth; ++column, in += pixel, out += step)
            std::memcpy(out, in, bytesPerPixel);
    }
}

ImageOrientation ImageOrientation::ofTIFF(const JPEGEntropyCounter::ReadAt& readAt, std::uint64_t fileBytes)
{
    std::uint8_t header[8];
    if (fileBytes < sizeof header || readAt(header, sizeof header, 0) != sizeof header)
        return {};
    const bool big = header[0] == 'M' && header[1] == 'M';
    if (!big && !(header[0] == 'I' && header[1] == 'I'))
        return {};
    if (read16(header + 2, big) != 42)
        return {};
    const std::uint64_t directory = read32(header + 4, big);
    std::uint8_t countBytes[2];
    if (directory + 2 > fileBytes || readAt(countBytes, 2, directory) != 2)
        return {};
    // The directory's entries (at most 65535 of 12 bytes), all within the
    // file: a directory cut off is a damaged one.
    const std::uint64_t entriesAt = directory + 2;
    const std::uint64_t wanted = std::uint64_t{read16(countBytes, big)} * 12;
    if (wanted > fileBytes - entriesAt)
        return {};
    std::vector<std::uint8_t> entries(static_cast<std::size_t>(wanted));
    if (readAt(entries.data(), entries.size(), entriesAt) != entries.size())
        return {};
    for (std::size_t at = 0; at + 12 <= entries.size(); at += 12) {
        const std::uint8_t* entry = entries.data() + at;
        if (read16(entry, big) != kOrientationTag)
            continue;
        const std::uint32_t type = read16(entry + 2, big);
        if (read32(entry + 4, big) < 1)
            return {};
        // A SHORT as the standard has it; a LONG from a careless writer.
        if (type == 3)
            return ImageOrientation(read16(entry + 8, big));
        if (type == 4)
            return ImageOrientation(read32(entry + 8, big));
        return {};
    }
    return {};
}

ImageOrientation ImageOrientation::ofJPEG(const JPEGEntropyCounter::ReadAt& readAt, std::uint64_t fileBytes)
{
    std::uint8_t bytes[10];
    if (fileBytes < 4 || readAt(bytes, 2, 0) != 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return {};
    std::uint64_t at = 2;
    for (unsigned segment = 0; segment < kMostJPEGSegments && at + 2 <= fileBytes; ++segment) {
        if (readAt(bytes, 2, at) != 2 || bytes[0] != 0xFF)
            return {};
        const std::uint8_t marker = bytes[1];
        if (marker == 0xFF) {
            ++at; // fill before a marker
            continue;
        }
        // The scans and the end: an orientation comes before them.
        if (marker == 0xDA || marker == 0xD9)
            return {};
        // Markers that stand alone, without a length.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (at + 4 > fileBytes || readAt(bytes, 2, at + 2) != 2)
            return {};
        const std::uint32_t length = ByteOrder::bigEndian16(bytes);
        if (length < 2)
            return {};
        static const std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
        if (marker == 0xE1 && length >= 2 + sizeof kExif && at + 4 + sizeof kExif <= fileBytes &&
            readAt(bytes, sizeof kExif, at + 4) == sizeof kExif && std::memcmp(bytes, kExif, sizeof kExif) == 0) {
            // The segment's TIFF structure, as far as the file holds it; its
            // offsets count from its own start.
            const std::uint64_t start = at + 4 + sizeof kExif;
            std::vector<std::uint8_t> tiff(static_cast<std::size_t>(
                std::min<std::uint64_t>(length - 2 - sizeof kExif, fileBytes - std::min(fileBytes, start))));
            tiff.resize(readAt(tiff.data(), tiff.size(), start));
            return ofTIFF(JPEGEntropyCounter::readerOf(tiff.data(), tiff.size()), tiff.size());
        }
        at += 2 + std::uint64_t{length};
    }
    return {};
}

ImageOrientation ImageOrientation::ofFile(int fif, const JPEGEntropyCounter::ReadAt& readAt, std::uint64_t fileBytes)
{
    if (fif == FIF_JPEG)
        return ofJPEG(readAt, fileBytes);
    if (fif == FIF_TIFF)
        return ofTIFF(readAt, fileBytes);
    return {};
}
} // namespace ProcessingEngine
