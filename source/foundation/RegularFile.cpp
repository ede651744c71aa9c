/*
 * Opens a path as a regular file in the constructor, or records why it could not. An `fd` of 0 or
 * more means this object still owns the descriptor. The destructor closes on that test, and both
 * release methods set `fd` to -1 once they have handed it over.
 */
#include "foundation/RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProcessingEngine
{
RegularFile::RegularFile(const std::string& utf8Path)
{
    struct stat status;
    if (::stat(utf8Path.c_str(), &status) != 0) {
        failure = errno;
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        kind = status.st_mode;
        return;
    }
    fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        failure = errno;
        return;
    }
    if (::fstat(fd, &status) != 0) {
        failure = errno;
    } else if (!S_ISREG(status.st_mode)) {
        kind = status.st_mode;
    }
    if (failure != 0 || kind != 0) {
        ::close(fd);
        fd = -1;
        return;
    }
    // Reads of a regular file never wait for a writer; the descriptor is
    // handed on as an ordinary one.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    length = static_cast<std::uint64_t>(status.st_size);
}

RegularFile::~RegularFile()
{
    if (fd >= 0) {
        ::close(fd);
    }
}

int RegularFile::release()
{
    const int released = fd;
    fd = -1;
    return released;
}

RegularFile::Stream RegularFile::releaseAsStream()
{
    Stream stream(fd >= 0 ? ::fdopen(fd, "rb") : nullptr);
    // A failed `fdopen` leaves the descriptor open, so it is given up only once a stream owns it.
    if (stream)
        fd = -1;
    return stream;
}
} // namespace ProcessingEngine
