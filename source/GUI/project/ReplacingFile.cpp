#include "GUI/project/ReplacingFile.h"

#include "foundation/FileSaveException.h"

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

/// The folder part of a path, "." when it has none.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

/// fsync of the file or folder at `path`; 0 or the error number.
int syncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

} // namespace

ReplacingFile::ReplacingFile(const std::string& theTarget) : target(theTarget), partial(theTarget + kPartialSuffix)
{
    // A save that was killed while writing left its partial file; one that
    // belongs to another owner could not be truncated, but may be removed.
    ::unlink(partial.c_str());
    out.open(partial, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        fail(std::strerror(errno));
}

ReplacingFile::~ReplacingFile()
{
    if (!committed) {
        out.close();
        ::unlink(partial.c_str());
    }
}

void ReplacingFile::fail(const std::string& reason)
{
    out.close();
    ::unlink(partial.c_str());
    throw FileSaveException(kFailedTitle, "Could not write \"" + target + "\": " + reason, 4);
}

void ReplacingFile::commit()
{
    out.close();
    if (!out)
        fail("the contents could not be written");
    // Without this the rename may reach the disk before the contents: a power
    // cut would then leave an empty file where the old one was.
    if (const int error = syncPath(partial, 0))
        fail(std::strerror(error));
    if (std::rename(partial.c_str(), target.c_str()) != 0)
        fail(std::strerror(errno));
    committed = true;
    // The rename itself lives in the folder. Some file systems refuse to
    // flush a folder; the new file is in place all the same.
    syncPath(folderOf(target), O_DIRECTORY);
}

} // namespace GUI
