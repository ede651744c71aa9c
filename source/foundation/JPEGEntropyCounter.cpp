/*
 * Walks a JPEG byte stream with a state machine whose whole position lies in members, so a piece
 * may end between any two bytes. Skipped segments and entropy-coded data are taken in runs, the
 * rest byte by byte. A marker's code decides whether a segment, another marker or the end follows,
 * and the end of a segment leads into a scan's data or to the next marker. The reader factories
 * serve bytes by offset and take no part in the counting.
 */
#include "foundation/JPEGEntropyCounter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace ProcessingEngine
{
JPEGEntropyCounter::ReadAt JPEGEntropyCounter::readerOf(int fd)
{
    // The lambda holds only the descriptor's number, so the file must stay open as long as the
    // reader is used.
    return [fd](std::uint8_t* buffer, std::size_t size, std::uint64_t offset) -> std::size_t {
        for (;;) {
            const ssize_t got = ::pread(fd, buffer, size, static_cast<off_t>(offset));
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            // A read interrupted by a signal is tried again; any other error looks like the end of
            // the file to the caller.
            if (errno != EINTR) {
                return 0;
            }
        }
    };
}

JPEGEntropyCounter::ReadAt JPEGEntropyCounter::readerOf(const std::uint8_t* data, std::size_t size)
{
    return [data, size](std::uint8_t* buffer, std::size_t wanted, std::uint64_t offset) -> std::size_t {
        // Checked first because the subtraction below would wrap for an offset past the end. With
        // size 10, offset 8 and 4 bytes wanted, 2 are copied.
        if (offset >= size) {
            return 0;
        }
        const std::size_t n = std::min<std::size_t>(wanted, size - static_cast<std::size_t>(offset));
        std::copy(data + offset, data + offset + n, buffer);
        return n;
    };
}

void JPEGEntropyCounter::stop(bool damage)
{
    state = State::ENDED;
    // Damage, once noted, is never cleared.
    broken = broken || damage;
}

void JPEGEntropyCounter::marker(std::uint8_t code)
{
    if (code == 0xD9) {
        stop(false);
    } else if (code == 0xD8 || code == 0x00) {
        stop(true); // a second start of image, or a stuffed byte outside a scan
    } else if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
        state = State::MARKER; // markers without a segment
    } else {
        // Set anew for each marker with a segment, so a table between two scans leads back to a
        // marker and not into entropy-coded data.
        inScan = code == 0xDA;
        // Start-of-frame markers; 0xC4, 0xC8 and 0xCC are tables and a
        // reserved code.
        if (frameState == FrameState::NONE && code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 &&
            code != 0xCC) {
            frameState = FrameState::READING;
            frameSegment.marker = code;
            frameSegment.size = 0;
        }
        state = State::LENGTH_HIGH;
    }
}

void JPEGEntropyCounter::segmentEnded()
{
    // Leaving NONE for good is what makes later frame headers pass unrecorded.
    if (frameState == FrameState::READING) {
        frameState = FrameState::READ;
    }
    state = inScan ? State::ENTROPY : State::MARKER;
}

void JPEGEntropyCounter::feed(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t* const end = data + size;
    while (data < end) {
        switch (state) {
        case State::ENDED:
            return;
        case State::SKIP: {
            // A segment may span pieces: with 10 bytes left and 4 in this piece, 4 are taken and
            // the state stays SKIP with 6 left.
            const std::size_t step = std::min<std::size_t>(left, static_cast<std::size_t>(end - data));
            if (frameState == FrameState::READING) {
                // Bytes beyond the buffer's 771 are dropped but still skipped, so an overlong
                // frame header neither overruns it nor shifts the walk.
                const std::size_t kept = std::min(step, FrameSegment::kMostBytes - frameSegment.size);
                std::copy(data, data + kept, frameSegment.bytes + frameSegment.size);
                frameSegment.size += kept;
            }
            data += step;
            left -= static_cast<std::uint32_t>(step);
            if (left == 0) {
                segmentEnded();
            }
            continue;
        }
        case State::ENTROPY: {
            // Most of a file: counted in runs up to the next 0xFF.
            const auto* ff =
                static_cast<const std::uint8_t*>(std::memchr(data, 0xFF, static_cast<std::size_t>(end - data)));
            const std::uint8_t* runEnd = ff ? ff : end;
            count += static_cast<std::uint64_t>(runEnd - data);
            data = runEnd;
            if (ff) {
                // The 0xFF is not counted yet: the byte after it, perhaps in the next piece, tells
                // whether it was data or a marker.
                state = State::ENTROPY_FF;
                ++data;
            }
            continue;
        }
        default:
            break;
        }
        const std::uint8_t byte = *data++;
        switch (state) {
        case State::START:
            if (byte != 0xFF) {
                stop(true);
            } else {
                state = State::START_CODE;
            }
            break;
        case State::START_CODE:
            if (byte != 0xD8) {
                stop(true);
            } else {
                state = State::MARKER;
            }
            break;
        case State::MARKER:
            if (byte != 0xFF) {
                stop(true);
            } else {
                state = State::MARKER_CODE;
            }
            break;
        case State::MARKER_CODE:
            if (byte != 0xFF) { // 0xFF: fill before the code
                marker(byte);
            }
            break;
        case State::LENGTH_HIGH:
            length = std::uint32_t{byte} << 8;
            state = State::LENGTH_LOW;
            break;
        case State::LENGTH_LOW:
            length |= byte;
            // The length includes its own two bytes, so less than 2 is impossible. Bytes 0x00 0x11
            // give 17, which leaves 15 to skip.
            if (length < 2) {
                stop(true);
            } else {
                left = length - 2;
                if (left > 0) {
                    state = State::SKIP;
                } else {
                    // An empty segment ends at once, without waiting for another byte to be fed.
                    segmentEnded();
                }
            }
            break;
        case State::ENTROPY_FF:
            if (byte == 0x00) {
                ++count; // a stuffed data byte 0xFF
                state = State::ENTROPY;
            } else if (byte >= 0xD0 && byte <= 0xD7) {
                state = State::ENTROPY; // a restart marker inside the scan
            } else if (byte != 0xFF) {
                // The scan is over: its next tables, another scan or the end of the image follow.
                // A further 0xFF is fill and leaves the state as it is.
                marker(byte);
            }
            break;
        default:
            break;
        }
    }
}
} // namespace ProcessingEngine
