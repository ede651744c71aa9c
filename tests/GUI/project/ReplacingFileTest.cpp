#include "GUI/project/ReplacingFile.h"

#include "foundation/FileSaveException.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

// The writer's way to the disk, watched: this program's fsync and rename
// record what they are asked (while a test listens) and pass it on to the C
// library's. Nothing short of a power cut shows a missing flush otherwise.
namespace
{
struct DiskCall
{
    std::string call;
    std::string path;
    std::string to;
    bool operator==(const DiskCall& other) const { return call == other.call && path == other.path && to == other.to; }
};

std::ostream& operator<<(std::ostream& out, const DiskCall& c)
{
    return out << c.call << "(" << c.path << (c.to.empty() ? "" : " -> " + c.to) << ")";
}

std::atomic<bool> listening{false};
std::mutex callsMutex;
std::vector<DiskCall> calls;

void record(DiskCall call)
{
    if (!listening)
        return;
    std::lock_guard<std::mutex> lock(callsMutex);
    calls.push_back(std::move(call));
}

std::string pathOfDescriptor(int fd)
{
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}
} // namespace

extern "C" int fsync(int fd)
{
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    record({"fsync", pathOfDescriptor(fd), ""});
    return real(fd);
}

extern "C" int rename(const char* from, const char* to)
{
    using Real = int (*)(const char*, const char*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "rename"));
    record({"rename", from, to});
    return real(from, to);
}

namespace
{
namespace fs = std::filesystem;

class ReplacingFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "lumaret-replacing-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // As the kernel names it, so that it compares with what fsync sees.
        folder = fs::canonical(pattern);
        target = (folder / "photo.jpg").string();
        partial = target + GUI::ReplacingFile::kPartialSuffix;
    }
    void TearDown() override
    {
        listening = false;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    static void write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path folder;
    std::string target;
    std::string partial;
};

TEST_F(ReplacingFileTest, Commit_FlushesTheContentsBeforeTheRenameAndTheFolderAfterIt)
{
    write(target, "old photograph");
    {
        std::lock_guard<std::mutex> lock(callsMutex);
        calls.clear();
    }
    listening = true;
    GUI::ReplacingFile file(target);
    file.stream() << "new photograph";
    file.commit();
    listening = false;

    const std::vector<DiskCall> expected = {
        {"fsync", partial, ""},
        {"rename", partial, target},
        {"fsync", folder.string(), ""},
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(read(target), "new photograph");
    EXPECT_FALSE(fs::exists(partial));
}

// An encoder writes small pieces (a header) and whole blocks (an encoded
// picture) in turn, the blocks as large as the writer's buffer or larger:
// the file holds every piece in the order written.
TEST_F(ReplacingFileTest, SmallAndLargeWritesReachTheFileInTheirOrder)
{
    const std::size_t sizes[] = {10, 1 << 16, 3, 200000, 1, (1 << 16) - 1, 7};
    std::string expected;
    GUI::ReplacingFile file(target);
    for (std::size_t piece = 0; piece < std::size(sizes); ++piece) {
        std::string bytes(sizes[piece], '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>('a' + (piece * 7 + i) % 26);
        file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        expected += bytes;
    }
    file.commit();
    const std::string written = read(target);
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "the pieces are out of order";
}

TEST_F(ReplacingFileTest, APartialFileAKilledWriteLeftGoesAtTheNextWriteHoweverItEnds)
{
    enum class End
    {
        Committed,
        Dropped,
        RenameRefused
    };
    enum class Left
    {
        File,         // a killed save's own file
        LinkToOther,  // a symbolic link to another file of the user's
        SharedByOther // a name of another file (a hard link)
    };
    struct Row
    {
        const char* name;
        Left left;
        End end;
        const char* expectedTarget; // null: the target is a folder and stays one
    };
    const Row rows[] = {
        {"the next write is committed", Left::File, End::Committed, "new"},
        {"the next write is dropped", Left::File, End::Dropped, "old"},
        {"the next write cannot take the target's place", Left::File, End::RenameRefused, nullptr},
        {"a link to another file, committed", Left::LinkToOther, End::Committed, "new"},
        {"a link to another file, dropped", Left::LinkToOther, End::Dropped, "old"},
        {"another file's second name, committed", Left::SharedByOther, End::Committed, "new"},
    };
    // The other file must come through untouched: only the partial name goes.
    // (Root writes through any mode, so the file's mode cannot show whether
    // the stale file was removed or merely overwritten.)
    const std::string other = (folder / "another photograph.jpg").string();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code ignored;
        fs::remove_all(target, ignored);
        fs::remove(partial, ignored);
        if (row.end == End::RenameRefused) {
            // A folder of that name cannot be replaced by a file.
            fs::create_directory(target);
            write(target + "/inside", "kept");
        } else {
            write(target, "old");
        }
        write(other, std::string(4096, 'x'));
        switch (row.left) {
        case Left::File:
            write(partial, std::string(4096, 'x'));
            break;
        case Left::LinkToOther:
            fs::create_symlink(other, partial);
            break;
        case Left::SharedByOther:
            fs::create_hard_link(other, partial);
            break;
        }
        try {
            GUI::ReplacingFile file(target);
            file.stream() << "new";
            if (row.end != End::Dropped)
                file.commit();
            EXPECT_NE(row.end, End::RenameRefused) << "no exception";
        } catch (const FileSaveException& e) {
            EXPECT_EQ(row.end, End::RenameRefused) << e.getDetails();
            EXPECT_EQ(e.getCode(), 4);
            EXPECT_EQ(e.getDetails().rfind("Could not write \"" + target + "\": ", 0), 0u) << e.getDetails();
            EXPECT_EQ(e.getReason(), std::strerror(EISDIR));
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(partial)));
        EXPECT_EQ(read(other), std::string(4096, 'x'));
        if (row.expectedTarget)
            EXPECT_EQ(read(target), row.expectedTarget);
        else
            EXPECT_EQ(read(target + "/inside"), "kept");
    }
}

// A disk that fills up while the file is written: the write is refused, the
// save fails with the system's reason, and the old file stays. A size limit
// on the process stands in for the full disk (it binds root too); it is set
// in a child, so that nothing else of the test program meets it.
TEST_F(ReplacingFileTest, AWriteTheFileSystemRefusesFailsWithItsReasonAndKeepsTheOldFile)
{
    write(target, "the photograph as it was");
    enum Outcome
    {
        kReported = 0,
        kNoException = 1,
        kWrongReason = 2,
        kWrongCode = 3,
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8192, 8192};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            GUI::ReplacingFile file(target);
            // More than the stream's own buffer, in pieces as an encoder
            // sends them, then the rest at the commit.
            for (int piece = 0; piece < 40; ++piece)
                file.stream() << std::string(5000, 'n');
            file.commit();
            ::_exit(kNoException);
        } catch (const FileSaveException& e) {
            if (e.getCode() != 4)
                ::_exit(kWrongCode);
            ::_exit(e.getReason() == std::strerror(EFBIG) &&
                            e.getDetails() == "Could not write \"" + target + "\": " + std::strerror(EFBIG)
                        ? kReported
                        : kWrongReason);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), kReported);
    EXPECT_EQ(read(target), "the photograph as it was");
    EXPECT_FALSE(fs::exists(partial));
}

TEST_F(ReplacingFileTest, AFolderThatCannotTakeTheFileIsReportedAndNothingIsMade)
{
    const std::string nowhere = (folder / "no such folder" / "photo.jpg").string();
    try {
        GUI::ReplacingFile file(nowhere);
        ADD_FAILURE() << "no exception";
    } catch (const FileSaveException& e) {
        EXPECT_EQ(e.getCode(), 4);
        EXPECT_EQ(e.getTitle(), "Saving failed. Possibly there is not enough disk space, or you lack access "
                                "permissions.");
        EXPECT_NE(e.getDetails().find("No such file or directory"), std::string::npos) << e.getDetails();
    }
    EXPECT_TRUE(fs::is_empty(folder));
}

} // namespace
