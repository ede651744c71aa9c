// A file a person named may be replaced by another program between the look
// at its path and its open. The test program stands in for that program: its
// own open(2) swaps the file it is told of for a named pipe just before the
// real open runs, and notes an open that would then wait for a writer.
#include "foundation/RegularFile.h"

#include "foundation/FileLoadException.h"
#include "foundation/ImageFileReader.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <fstream>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::mutex gSwapMutex;
/// The path to swap at its next open; empty when none.
std::string gSwapAt;
bool gSwapped = false;
/// An open of the swapped path without O_NONBLOCK: on the real system it
/// would have waited for a writer, for ever when none comes.
bool gWouldHaveWaited = false;

int swappingOpen(const char* symbol, const char* path, int flags, mode_t mode)
{
    {
        std::lock_guard<std::mutex> lock(gSwapMutex);
        if (!gSwapAt.empty() && path && gSwapAt == path) {
            gSwapAt.clear();
            gSwapped = ::unlink(path) == 0 && ::mkfifo(path, 0600) == 0;
            if (!(flags & O_NONBLOCK)) {
                gWouldHaveWaited = true;
                flags |= O_NONBLOCK; // the test goes on to tell it
            }
        }
    }
    using Open = int (*)(const char*, int, ...);
    const auto next = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, symbol));
    return next(path, flags, mode);
}

mode_t modeArgument(int flags, std::va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}
} // namespace

extern "C" int open(const char* path, int flags, ...)
{
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return swappingOpen("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return swappingOpen("open64", path, flags, mode);
}

namespace
{
using namespace ProcessingEngine;
using TestSupport::ScratchFolder;

/// Swaps the file at `path` for a named pipe at its next open while it
/// lives.
class SwapAtOpen
{
public:
    explicit SwapAtOpen(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(gSwapMutex);
        gSwapAt = path;
        gSwapped = false;
        gWouldHaveWaited = false;
    }
    ~SwapAtOpen()
    {
        std::lock_guard<std::mutex> lock(gSwapMutex);
        gSwapAt.clear();
    }
    SwapAtOpen(const SwapAtOpen&) = delete;
    SwapAtOpen& operator=(const SwapAtOpen&) = delete;

    bool swapped() const
    {
        std::lock_guard<std::mutex> lock(gSwapMutex);
        return gSwapped;
    }
    bool wouldHaveWaited() const
    {
        std::lock_guard<std::mutex> lock(gSwapMutex);
        return gWouldHaveWaited;
    }
};

std::string regularFile(const ScratchFolder& folder)
{
    const std::string path = (folder.path / "photo.png").string();
    std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1a\n and more";
    return path;
}

TEST(RegularFile, AFileSwappedForANamedPipeAfterItsCheckIsRefusedWithoutWaiting)
{
    ScratchFolder folder;
    const std::string path = regularFile(folder);
    SwapAtOpen swap(path);
    const RegularFile file(path);
    ASSERT_TRUE(swap.swapped()) << "the stand-in did not swap the file";
    EXPECT_FALSE(swap.wouldHaveWaited()) << "the open waited for a writer of the pipe";
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.error(), 0);
    EXPECT_TRUE(S_ISFIFO(file.mode()));
}

TEST(RegularFile, AnOpenOfAPictureSwappedForANamedPipeSaysItIsNoOrdinaryFile)
{
    ScratchFolder folder;
    const std::string path = regularFile(folder);
    SwapAtOpen swap(path);
    try {
        ImageFileReader::decodeFile(path);
        ADD_FAILURE() << "opened";
    } catch (const FileLoadException& e) {
        EXPECT_EQ(e.getTitle(), ImageFileReader::kNotRegularTitle);
        EXPECT_EQ(e.getCode(), 0);
    }
    EXPECT_TRUE(swap.swapped());
    EXPECT_FALSE(swap.wouldHaveWaited()) << "the open waited for a writer of the pipe";
}
} // namespace
