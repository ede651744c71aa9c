/*
 * Puts a picture's bytes into a file of its own and hands that file to the mail launcher, and
 * works out the reduced size for mailing. sendFileByMail turns down bad names, data and lengths
 * before it touches the disk, then gets a folder from the state object, writes, closes and
 * launches. The launch result decides the file's fate: the state object keeps it on 0 and removes
 * it on any other code.
 */
#include "GUI/publish/PIOEmailSending.h"

#include "GUI/publish/PIOMailState.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace GUI
{

namespace
{
constexpr std::size_t kMaxFolderLength = 4096;
constexpr std::size_t kMaxPathLength = 4095;
constexpr std::size_t kMaxNameLength = 255;

bool writeAll(int descriptor, const char* data, std::int64_t length)
{
    // A write may take fewer bytes than it was given, so the loop goes on from where the last one
    // stopped, offering at most 1 MiB at a time.
    while (length > 0) {
        const ssize_t written =
            ::write(descriptor, data, static_cast<std::size_t>(std::min<std::int64_t>(length, 1 << 20)));
        // Zero counts as a failure too; otherwise the loop could spin without progress.
        if (written <= 0)
            return false;
        data += written;
        length -= written;
    }
    return true;
}
} // namespace

int sendFileByMail(const std::string& fileName, PIOMailState& state, const char* data, std::int64_t length)
{
    if (fileName.empty())
        return 102;
    if (!data || length <= 0)
        return 106;
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string temporaryFolder = tmpdir && *tmpdir ? tmpdir : "/tmp";
    if (temporaryFolder.size() > kMaxFolderLength)
        return 105;
    const std::size_t slash = fileName.find_last_of('/');
    const std::string baseName = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    // "." and ".." name folders, so no file could be made under them. A name ending in "/" arrives
    // here empty.
    if (baseName.empty() || baseName.size() > kMaxNameLength || baseName == "." || baseName == "..")
        return 102;
    // The private folder's own name adds 20 bytes ("/lumaret-mail-XXXXXX").
    if (temporaryFolder.size() + 20 + 1 + baseName.size() > kMaxPathLength)
        return 103;
    const std::string folder = state.makeAttachmentFolder(temporaryFolder);
    if (folder.empty())
        return 107;
    const std::string path = folder + "/" + baseName;
    // O_EXCL with O_CREAT makes the open fail if the name already exists, so nothing is
    // overwritten. Mode 0600 leaves the file to the user alone.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        state.discardFile(path);
        return 107;
    }
    const bool written = writeAll(descriptor, data, length);
    // Closed before the launch, since an error in writing may show only at close. The result stays
    // 107 unless both steps worked.
    const bool closed = ::close(descriptor) == 0;
    int result = 107;
    if (written && closed)
        result = sendMailWithAttachment(state, path);
    if (result == 0)
        state.keepFile(path);
    else
        state.discardFile(path);
    return result;
}

int sendMailWithAttachment(PIOMailState& state, const std::string& path)
{
    // realpath needs room for PATH_MAX bytes. It gives an absolute path with links resolved, and
    // fails if the file is missing.
    std::vector<char> fullPath(PATH_MAX + 1, '\0');
    if (!::realpath(path.c_str(), fullPath.data()))
        return 102;
    const std::string full(fullPath.data());
    if (full.size() > kMaxPathLength)
        return 102;
    return state.launch(full);
}

EmailScale emailScaleFor(unsigned width, unsigned height)
{
    // Worked in whole numbers: width x (500 / width) in doubles lands just
    // above 500 for many widths (1920 among them), and rounding up then gave
    // 501. The height is height x 500 / width, rounded up.
    const unsigned newWidth = 500;
    // 1920 x 1080 gives (540000 + 1919) / 1920 = 282, from 281.25. The 64-bit product cannot wrap;
    // width must not be 0.
    const unsigned newHeight = static_cast<unsigned>((static_cast<std::uint64_t>(height) * 500 + width - 1) / width);
    // The larger ratio makes the scaled picture cover the target both ways: for 1920 x 1080, 282 /
    // 1080 (0.2611) wins over 500 / 1920 (0.2604).
    const double factor = std::max(static_cast<double>(newWidth) / width, static_cast<double>(newHeight) / height);
    return {newWidth, newHeight, factor};
}

} // namespace GUI
