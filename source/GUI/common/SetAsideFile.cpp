#include "GUI/common/SetAsideFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace GUI
{

namespace
{

/// Renames `from` to `to` unless `to` exists; 0 or the error number
/// (EEXIST when it exists).
int renameUnlessTaken(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace rename: a second name, then the
    // first one goes (a link, too, never replaces a file).
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno != EPERM && errno != ENOTSUP)
            return errno;
        // Nor hard links (FAT): the check and the rename are not one step,
        // which only another program naming its files so could exploit.
        if (::access(to.c_str(), F_OK) == 0)
            return EEXIST;
        return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    ::unlink(from.c_str());
    return 0;
}

} // namespace

std::string SetAsideFile::setAside(const std::string& path, std::string* reason)
{
    // Beyond a thousand copies something else is wrong.
    for (int number = 1; number <= 1000; ++number) {
        const std::string copy = path + kSuffix + (number == 1 ? std::string() : "-" + std::to_string(number));
        const int error = renameUnlessTaken(path, copy);
        if (error == 0)
            return copy;
        if (error != EEXIST) {
            if (reason)
                *reason = std::strerror(error);
            return std::string();
        }
    }
    if (reason)
        *reason = std::strerror(EEXIST);
    return std::string();
}

} // namespace GUI
