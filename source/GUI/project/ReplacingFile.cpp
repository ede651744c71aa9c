#include "GUI/project/ReplacingFile.h"

#include "foundation/FileSaveException.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace GUI
{

namespace
{

const char* const kFailedTitle =
    "Saving failed. Possibly there is not enough disk space, or you lack access permissions.";

constexpr std::size_t kBufferBytes = 1 << 16;

/// The folder part of a path, "." when it has none.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

ReplacingFile::DescriptorBuffer::DescriptorBuffer() : space(kBufferBytes) {}

void ReplacingFile::DescriptorBuffer::attach(int theDescriptor)
{
    descriptor = theDescriptor;
    setp(space.data(), space.data() + space.size());
}

bool ReplacingFile::DescriptorBuffer::writeOut(const char* data, std::size_t size)
{
    if (failure != 0 || descriptor < 0)
        return false;
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, std::min<std::size_t>(size, std::size_t{1} << 30));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failure = written < 0 ? errno : EIO;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ReplacingFile::DescriptorBuffer::drain()
{
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    const bool written = writeOut(pbase(), pending);
    setp(space.data(), space.data() + space.size());
    return written;
}

ReplacingFile::DescriptorBuffer::int_type ReplacingFile::DescriptorBuffer::overflow(int_type c)
{
    if (!drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize ReplacingFile::DescriptorBuffer::xsputn(const char* data, std::streamsize count)
{
    // An encoded picture comes in one piece: it goes straight to the file.
    if (static_cast<std::size_t>(count) < space.size())
        return std::streambuf::xsputn(data, count);
    if (!drain() || !writeOut(data, static_cast<std::size_t>(count)))
        return 0;
    return count;
}

int ReplacingFile::DescriptorBuffer::sync()
{
    return drain() ? 0 : -1;
}

ReplacingFile::ReplacingFile(const std::string& theTarget)
    : target(theTarget), partial(theTarget + kPartialSuffix), out(&buffer)
{
    // A save that was killed while writing left its partial file: it goes,
    // and the new one is made afresh, so nothing is written through a link
    // or into a file another name shares.
    ::unlink(partial.c_str());
    descriptor = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        const int error = errno;
        throw FileSaveException(kFailedTitle, "Could not write \"" + target + "\": " + std::strerror(error), 4,
                                std::strerror(error));
    }
    buffer.attach(descriptor);
}

ReplacingFile::~ReplacingFile()
{
    if (!committed) {
        closeDescriptor();
        ::unlink(partial.c_str());
    }
}

void ReplacingFile::closeDescriptor()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

void ReplacingFile::fail(const std::string& reason)
{
    closeDescriptor();
    ::unlink(partial.c_str());
    throw FileSaveException(kFailedTitle, "Could not write \"" + target + "\": " + reason, 4, reason);
}

void ReplacingFile::throwIfWriteFailed()
{
    if (buffer.error() != 0)
        fail(std::strerror(buffer.error()));
}

void ReplacingFile::commit()
{
    out.flush();
    throwIfWriteFailed();
    if (!out)
        fail("the contents could not be written");
    // Without this the rename may reach the disk before the contents: a power
    // cut would then leave an empty file where the old one was. Some file
    // systems (NFS) report a full disk only here or at the close.
    if (::fsync(descriptor) != 0)
        fail(std::strerror(errno));
    const int closed = ::close(descriptor);
    const int closeError = errno;
    descriptor = -1;
    if (closed != 0 && closeError != EINTR)
        fail(std::strerror(closeError));
    if (std::rename(partial.c_str(), target.c_str()) != 0)
        fail(std::strerror(errno));
    committed = true;
    // The rename itself lives in the folder. Some file systems refuse to
    // flush a folder; the new file is in place all the same.
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace GUI
