#pragma once

#include "foundation/JPEGEntropyCounter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ProcessingEngine
{
/// Reads a JPEG file without its metadata segments: APP1 to APP13, APP15,
/// comments and APP0 segments other than JFIF go (APP14, which tells the
/// colour transform, stays); everything else is passed on byte for byte. A
/// dropped segment cut off by the end of the file is dropped whole; a file
/// that does not start as a JPEG file is passed on unchanged.
///
/// The file is read in pieces as the output is asked for, so that a file of
/// any length costs one piece of memory (a megabyte), not a copy of it.
/// A plain value; not shared between threads.
class JPEGMetadataFilter
{
public:
    /// Reads the `fileBytes` bytes of a file through `readAt`.
    JPEGMetadataFilter(JPEGEntropyCounter::ReadAt readAt, std::uint64_t fileBytes);

    /// Writes up to `size` further bytes of the output to `out`; fewer only
    /// at its end.
    std::size_t read(std::uint8_t* out, std::size_t size);
    /// Bytes of the output read so far.
    std::uint64_t tell() const { return produced; }
    /// Moves to `offset` of the output (reading again from the start to go
    /// back); false past its end, which is where it then stands.
    bool seek(std::uint64_t offset);

    /// The whole output of `size` bytes at `data`.
    static std::vector<std::uint8_t> filter(const std::uint8_t* data, std::size_t size);

private:
    /// The next part of the file to pass on, [rangeAt, rangeEnd); false at
    /// the end.
    bool nextRange();
    /// The buffered bytes from `offset` on (refilled there when needed);
    /// none at the end of the file.
    std::size_t window(std::uint64_t offset, const std::uint8_t*& bytes);
    std::uint8_t at(std::uint64_t offset);

    JPEGEntropyCounter::ReadAt readAt;
    std::uint64_t fileBytes;
    std::vector<std::uint8_t> buffer;
    std::uint64_t bufferStart = 0;
    std::size_t bufferLength = 0;
    std::uint64_t position = 0;
    std::uint64_t rangeAt = 0;
    std::uint64_t rangeEnd = 0;
    std::uint64_t produced = 0;
    bool started = false;
    bool inEntropy = false;
};
} // namespace ProcessingEngine
