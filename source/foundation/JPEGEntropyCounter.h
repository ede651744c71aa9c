#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ProcessingEngine
{
/// Counts the entropy-coded bytes of a JPEG file (the compressed picture data
/// after each start of scan) as the file is fed to it in pieces of any size,
/// leaving out every marker segment: metadata, comments, tables. A file's
/// entropy-coded data, unlike its length, tells how much picture it can
/// hold: padding a file with comments or tables adds nothing to it. On the
/// way it keeps the first frame header (start of frame), wherever it lies,
/// so that one pass over a file reads both what it claims and what it holds.
///
/// Counting stops at the end-of-image marker and at bytes where a marker
/// must be (libjpeg warns about those, and the streamed road gives up on any
/// warning). A plain value; not shared between threads.
class JPEGEntropyCounter
{
public:
    /// Reads up to `size` bytes at `offset` of a file into the buffer;
    /// returns how many, 0 at its end (or on an error).
    using ReadAt = std::function<std::size_t(std::uint8_t* buffer, std::size_t size, std::uint64_t offset)>;
    /// `readAt` of a file open at `fd`, with pread (the file position
    /// stays); of `size` bytes at `data`.
    static ReadAt readerOf(int fd);
    static ReadAt readerOf(const std::uint8_t* data, std::size_t size);

    /// Counts `size` more bytes of the file; nothing once `ended`.
    void feed(const std::uint8_t* data, std::size_t size);

    /// A frame header segment: its marker's code (0xC0 to 0xCF but for
    /// tables) and its bytes after the length field (no more than a frame of
    /// 255 components takes).
    struct FrameSegment
    {
        static constexpr std::size_t kMostBytes = 6 + 3 * 255;
        std::uint8_t marker = 0;
        std::size_t size = 0;
        std::uint8_t bytes[kMostBytes] = {};
    };
    /// The first frame header once the whole of it was fed; null before.
    const FrameSegment* frame() const { return frameState == FrameState::READ ? &frameSegment : nullptr; }

    /// Entropy-coded bytes so far; a stuffed 0xFF 0x00 pair counts as one.
    std::uint64_t entropyBytes() const { return count; }
    /// The end-of-image marker was seen, or the data stopped being a JPEG
    /// file (`damaged`).
    bool ended() const { return state == State::ENDED; }
    bool damaged() const { return broken; }

private:
    enum class State
    {
        START,      // expecting the start-of-image marker's 0xFF
        START_CODE, // expecting 0xD8
        MARKER,     // expecting a marker's 0xFF
        MARKER_CODE,
        LENGTH_HIGH,
        LENGTH_LOW,
        SKIP,
        ENTROPY,
        ENTROPY_FF,
        ENDED
    };
    void marker(std::uint8_t code);
    /// The segment being skipped has ended.
    void segmentEnded();
    void stop(bool damage);

    State state = State::START;
    std::uint64_t count = 0;
    std::uint32_t length = 0;
    std::uint32_t left = 0;
    bool inScan = false; // the segment being skipped starts a scan
    bool broken = false;
    enum class FrameState
    {
        NONE,
        READING, // the segment being skipped is the first frame header
        READ
    };
    FrameState frameState = FrameState::NONE;
    FrameSegment frameSegment;
};
} // namespace ProcessingEngine
