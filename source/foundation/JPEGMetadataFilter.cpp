/*
 * Strips metadata from a JPEG stream on the fly by walking its markers and copying only the byte
 * ranges to keep. `read` drains the current range [rangeAt, rangeEnd) and asks `nextRange` for
 * another once it is used up; `nextRange` moves `position` over segments and scan data and leaves
 * dropped segments out of the ranges. Both reach the file through `window`, which holds a single
 * buffered piece, so a pointer it gives out lasts only until a later call refills the buffer.
 * `seek` has no index to use: it produces output and discards it.
 */
#include "foundation/JPEGMetadataFilter.h"

#include "foundation/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace ProcessingEngine
{
namespace
{
constexpr std::size_t kFilterPieceBytes = std::size_t{1} << 20;

/// Whether a 0xFF in entropy-coded data followed by `next` is a marker (not a
/// stuffed 0, a restart marker or fill).
bool endsEntropy(std::uint8_t next)
{
    return next != 0x00 && !(next >= 0xD0 && next <= 0xD7) && next != 0xFF;
}
} // namespace

JPEGMetadataFilter::JPEGMetadataFilter(JPEGEntropyCounter::ReadAt readAt, std::uint64_t fileBytes)
    : readAt(std::move(readAt)), fileBytes(fileBytes),
      // A piece, but no larger than the file: a small file costs no more.
      buffer(static_cast<std::size_t>(std::min<std::uint64_t>(kFilterPieceBytes, fileBytes)))
{}

std::size_t JPEGMetadataFilter::window(std::uint64_t offset, const std::uint8_t*& bytes)
{
    if (offset >= fileBytes) {
        return 0;
    }
    // A refill begins exactly at `offset`, whether that lies before or after the buffered piece,
    // so stepping back by one byte can cost a whole new read.
    if (offset < bufferStart || offset >= bufferStart + bufferLength) {
        bufferStart = offset;
        bufferLength =
            readAt(buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), fileBytes - offset)),
                   offset);
        // The loops in `nextRange` compare against `fileBytes`, so lowering it is what ends them.
        // A short but non-empty read is not taken for the end; the next offset beyond it simply
        // causes another refill.
        if (bufferLength == 0) {
            fileBytes = offset; // the file ended early: its end is here
            return 0;
        }
    }
    bytes = buffer.data() + (offset - bufferStart);
    return bufferLength - static_cast<std::size_t>(offset - bufferStart);
}

std::uint8_t JPEGMetadataFilter::at(std::uint64_t offset)
{
    const std::uint8_t* bytes = nullptr;
    // The 0 given past the end can never pass for a 0xFF, so a marker search stops there.
    return window(offset, bytes) ? *bytes : 0;
}

bool JPEGMetadataFilter::nextRange()
{
    if (!started) {
        started = true;
        // Without the start marker the whole file becomes one range. An empty file gives an empty
        // range, hence the false.
        if (fileBytes < 4 || at(0) != 0xFF || at(1) != 0xD8) {
            rangeAt = 0;
            rangeEnd = position = fileBytes;
            return rangeEnd > 0;
        }
        rangeAt = 0;
        rangeEnd = position = 2;
        return true;
    }
    while (position < fileBytes) {
        if (inEntropy || at(position) != 0xFF) {
            // Entropy-coded data, passed on up to the next marker, one
            // buffered piece at a time.
            inEntropy = true;
            const std::uint8_t* bytes = nullptr;
            const std::size_t available = window(position, bytes);
            if (available == 0) {
                break;
            }
            // With 12 34 FF 00 56 FF D9, the stuffed zero at index 3 moves the search on, the 0xFF
            // at index 5 is followed by D9, and i = 5 bytes are passed on with `position` left on
            // the marker.
            std::size_t i = 0;
            while (i < available) {
                const void* ff = std::memchr(bytes + i, 0xFF, available - i);
                if (!ff) {
                    i = available;
                    break;
                }
                i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - bytes);
                if (i + 1 == available) {
                    break; // what follows lies in the next piece
                }
                if (endsEntropy(bytes[i + 1])) {
                    inEntropy = false;
                    break;
                }
                ++i;
            }
            // This needs a piece with one byte left, a 0xFF. Passing it on alone guarantees
            // progress; otherwise the same byte would be looked at forever.
            if (i == 0 && inEntropy) {
                // A 0xFF at the end of a piece: decided with the next byte.
                if (position + 1 >= fileBytes || !endsEntropy(at(position + 1))) {
                    rangeAt = position;
                    rangeEnd = ++position;
                    return true;
                }
                inEntropy = false;
                continue;
            }
            rangeAt = position;
            rangeEnd = position += i;
            if (i > 0) {
                return true;
            }
            continue;
        }
        // A marker, possibly after fill bytes.
        std::uint64_t markerAt = position;
        // `position` stays on the first fill byte, so fill is kept or dropped together with the
        // segment it precedes.
        while (markerAt + 1 < fileBytes && at(markerAt + 1) == 0xFF) {
            ++markerAt;
        }
        if (markerAt + 1 >= fileBytes) {
            rangeAt = position;
            rangeEnd = position = fileBytes;
            return true;
        }
        const std::uint8_t marker = at(markerAt + 1);
        const bool standalone =
            marker == 0xD8 || marker == 0xD9 || marker == 0x01 || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7);
        if (standalone) {
            rangeAt = position;
            // Whatever follows the end of the image is passed on as it is.
            rangeEnd = position = marker == 0xD9 ? fileBytes : markerAt + 2;
            return true;
        }
        if (markerAt + 4 > fileBytes) {
            rangeAt = position;
            rangeEnd = position = fileBytes;
            return true;
        }
        const std::uint8_t lengthBytes[2] = {at(markerAt + 2), at(markerAt + 3)};
        const std::uint64_t length = ByteOrder::bigEndian16(lengthBytes);
        // The length counts its own two bytes but not the marker: a marker at 2 with length 16
        // ends at 2 + 2 + 16 = 20.
        const std::uint64_t segmentEnd = markerAt + 2 + length;
        const bool application = marker >= 0xE0 && marker <= 0xEF;
        bool drop = marker == 0xFE || (application && marker != 0xE0 && marker != 0xEE);
        if (marker == 0xE0) {
            static const std::uint8_t kJFIF[] = {'J', 'F', 'I', 'F', 0};
            // Two length bytes and the five of the identifier make 7, the least a JFIF segment can
            // have; checking first keeps the comparison inside the segment.
            drop = length < 7 || segmentEnd > fileBytes;
            for (std::size_t i = 0; i < sizeof kJFIF && !drop; ++i) {
                drop = at(markerAt + 4 + i) != kJFIF[i];
            }
        }
        if (drop) {
            // No range is set here, so the loop goes on to the next segment and the output closes
            // up over the gap.
            position = std::min(segmentEnd, fileBytes);
            continue;
        }
        rangeAt = position;
        rangeEnd = position = std::min(segmentEnd, fileBytes);
        // A segment that starts a scan is followed by entropy-coded data.
        return true;
    }
    return false;
}

std::size_t JPEGMetadataFilter::read(std::uint8_t* out, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        if (rangeAt >= rangeEnd && !nextRange()) {
            break;
        }
        const std::uint8_t* bytes = nullptr;
        const std::size_t available = window(rangeAt, bytes);
        if (available == 0) {
            // The file turned out shorter than the range promised; giving up the rest lets
            // `nextRange` report the end.
            rangeAt = rangeEnd;
            continue;
        }
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>({rangeEnd - rangeAt, std::uint64_t{available}, std::uint64_t{size - done}}));
        std::memcpy(out + done, bytes, n);
        done += n;
        rangeAt += n;
    }
    produced += done;
    return done;
}

bool JPEGMetadataFilter::seek(std::uint64_t offset)
{
    // Only going back needs a restart. The buffered piece is kept, since `window` checks for
    // itself whether it still covers the offset.
    if (offset < produced) {
        started = false;
        inEntropy = false;
        position = rangeAt = rangeEnd = produced = 0;
    }
    std::vector<std::uint8_t> skipped(std::min<std::uint64_t>(kFilterPieceBytes, offset - produced));
    while (produced < offset) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(skipped.size(), offset - produced));
        if (read(skipped.data(), wanted) < wanted) {
            return false;
        }
    }
    return true;
}

std::vector<std::uint8_t> JPEGMetadataFilter::filter(const std::uint8_t* data, std::size_t size)
{
    JPEGMetadataFilter filter(JPEGEntropyCounter::readerOf(data, size), size);
    // Filtering only leaves bytes out, so the input size is always room enough and one `read` gets
    // everything.
    std::vector<std::uint8_t> out(size);
    out.resize(filter.read(out.data(), out.size()));
    return out;
}
} // namespace ProcessingEngine
