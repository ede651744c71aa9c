#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <sys/types.h>

namespace ProcessingEngine
{
/// A file a person named, open for reading, and never anything but a regular
/// file: opening a named pipe waits for a writer (for ever when there is
/// none) and a device may do anything, so the path is looked at first, opened
/// without waiting, and the open file looked at again, in case the path was
/// replaced between the two. Reads from it then wait as reads of any file do.
///
/// Owns the descriptor (close-on-exec) until `release` or `releaseAsStream`.
/// Not shared between threads.
class RegularFile
{
public:
    /// Opens the file at the UTF-8 path (passed to the file system byte for
    /// byte); `isOpen` says whether it was.
    explicit RegularFile(const std::string& utf8Path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return fd >= 0; }
    /// The open file's descriptor; -1 when not open.
    int descriptor() const { return fd; }
    /// Its length in bytes when it was opened.
    std::uint64_t bytes() const { return length; }
    /// Why it is not open: the system's reason (an errno), or 0 when the path
    /// names something other than a regular file, whose kind `mode` then
    /// holds (`S_ISDIR`, `S_ISFIFO` ...).
    int error() const { return failure; }
    mode_t mode() const { return kind; }
    /// Hands the descriptor to the caller, who closes it.
    int release();

    struct StreamCloser
    {
        void operator()(std::FILE* stream) const { std::fclose(stream); }
    };
    using Stream = std::unique_ptr<std::FILE, StreamCloser>;
    /// Hands the open file over as a stream that owns it; null when it is not
    /// open or no stream could be made (the file then stays this object's).
    Stream releaseAsStream();

private:
    int fd = -1;
    std::uint64_t length = 0;
    int failure = 0;
    mode_t kind = 0;
};
} // namespace ProcessingEngine
