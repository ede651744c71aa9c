/*
 * Sends a decoded picture down a descriptor as a byte stream: one fixed-size report, then chunks
 * that each start with a small header. The layout has to go out before the rows, because it sets
 * rowBytes, which gives the length of each row and tells writeFailure that the reader now expects
 * a chunk header. Rows are gathered into one writev call, and what that leaves over goes through
 * writeAll, like the rest of the stream. A false result may leave a chunk half sent, so nothing
 * more can follow it.
 */
#include "foundation/DecoderRowWriter.h"

#include "foundation/DecoderRowFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

namespace ProcessingEngine
{
namespace
{
// Cuts the text to capacity - 1 bytes and terminates it: an array of 8 keeps 7 bytes of a longer
// text. Capacity must be at least 1, or the subtraction wraps around. The cut counts bytes, so it
// can split a multi-byte character.
void copyText(char* to, std::size_t capacity, const std::string& text)
{
    const std::size_t n = std::min(capacity - 1, text.size());
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
}

/// Rows written by one system call at most.
constexpr unsigned kRowsPerWrite = 64;
} // namespace

DecoderRowWriter::DecoderRowWriter(int output) : output(output) {}

bool DecoderRowWriter::writeAll(const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // The cap of 1 GiB keeps the returned count within ssize_t even where that has 32 bits.
        const ssize_t written = ::write(output, p, std::min<std::size_t>(size, std::size_t{1} << 30));
        if (written < 0) {
            // A signal came before any byte was taken, so the same range is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        p += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool DecoderRowWriter::writeFailure(int code, const std::string& title, const std::string& details)
{
    DecoderRowFormat::Report report;
    // Clears padding and the text arrays beyond their terminators too, since the struct is sent as
    // raw memory.
    std::memset(&report, 0, sizeof report);
    report.magic = DecoderRowFormat::kMagic;
    report.failed = 1;
    report.code = code;
    copyText(report.title, sizeof report.title, title);
    copyText(report.details, sizeof report.details, details);
    if (rowBytes > 0) {
        // After the layout a failure comes as a chunk of its own.
        const DecoderRowFormat::Chunk chunk{DecoderRowFormat::kFailed, 0};
        if (!writeAll(&chunk, sizeof chunk))
            return false;
    }
    return writeAll(&report, sizeof report);
}

bool DecoderRowWriter::writeLayout(int imageType, unsigned bitsPerPixel, unsigned width, unsigned height,
                                   unsigned redMask, unsigned greenMask, unsigned blueMask)
{
    DecoderRowFormat::Report report;
    std::memset(&report, 0, sizeof report);
    report.magic = DecoderRowFormat::kMagic;
    report.imageType = static_cast<std::uint32_t>(imageType);
    report.bitsPerPixel = bitsPerPixel;
    report.width = width;
    report.height = height;
    report.redMask = redMask;
    report.greenMask = greenMask;
    report.blueMask = blueMask;
    rowBytes = static_cast<std::size_t>(DecoderRowFormat::rowBytesOf(width, bitsPerPixel));
    return writeAll(&report, sizeof report);
}

bool DecoderRowWriter::writeRows(const std::uint8_t* top, std::ptrdiff_t stride, unsigned count)
{
    std::vector<iovec> parts;
    while (count > 0) {
        // 150 rows go out as chunks of 64, 64 and 22.
        const unsigned rows = std::min(count, kRowsPerWrite);
        const DecoderRowFormat::Chunk chunk{DecoderRowFormat::kRows, rows};
        parts.clear();
        parts.push_back({const_cast<DecoderRowFormat::Chunk*>(&chunk), sizeof chunk});
        // Each row is an entry of its own, so padding between rows is not sent and a negative
        // stride works; the signed cast keeps the product negative in that case.
        for (unsigned r = 0; r < rows; ++r)
            parts.push_back({const_cast<std::uint8_t*>(top + static_cast<std::ptrdiff_t>(r) * stride), rowBytes});
        // writev may write part of it: the rest goes as plain writes.
        ssize_t written;
        while ((written = ::writev(output, parts.data(), static_cast<int>(parts.size()))) < 0 && errno == EINTR) {
        }
        if (written < 0)
            return false;
        // Finds where writev stopped. With a header of, say, 8 bytes and rows of 100, 150 bytes
        // written skip the header (142 left) and the first row (42 left); the second row is then
        // sent from byte 42, and done becomes 0 so that later rows go whole.
        std::size_t done = static_cast<std::size_t>(written);
        for (const iovec& part : parts) {
            if (done >= part.iov_len) {
                done -= part.iov_len;
                continue;
            }
            if (!writeAll(static_cast<const char*>(part.iov_base) + done, part.iov_len - done))
                return false;
            done = 0;
        }
        top += static_cast<std::ptrdiff_t>(rows) * stride;
        count -= rows;
    }
    return true;
}

bool DecoderRowWriter::writeProgress()
{
    const DecoderRowFormat::Chunk chunk{DecoderRowFormat::kProgress, 0};
    return writeAll(&chunk, sizeof chunk);
}

bool DecoderRowWriter::writeEnd()
{
    const DecoderRowFormat::Chunk chunk{DecoderRowFormat::kEnd, 0};
    return writeAll(&chunk, sizeof chunk);
}
} // namespace ProcessingEngine
