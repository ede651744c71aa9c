#include "GUI/project/ReplacingFile.h"

#include "foundation/FileSaveException.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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

TEST_F(ReplacingFileTest, APartialFileAKilledWriteLeftGoesAtTheNextWriteHoweverItEnds)
{
    enum class End
    {
        Committed,
        Dropped,
        RenameRefused
    };
    struct Row
    {
        const char* name;
        End end;
        const char* expectedTarget; // null: the target is a folder and stays one
    };
    const Row rows[] = {
        {"the next write is committed", End::Committed, "new"},
        {"the next write is dropped", End::Dropped, "old"},
        {"the next write cannot take the target's place", End::RenameRefused, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code ignored;
        fs::remove_all(target, ignored);
        if (row.end == End::RenameRefused) {
            // A folder of that name cannot be replaced by a file.
            fs::create_directory(target);
            write(target + "/inside", "kept");
        } else {
            write(target, "old");
        }
        write(partial, std::string(4096, 'x')); // left by a save that was killed
        ::chmod(partial.c_str(), 0444);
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
        }
        EXPECT_FALSE(fs::exists(partial));
        if (row.expectedTarget)
            EXPECT_EQ(read(target), row.expectedTarget);
        else
            EXPECT_EQ(read(target + "/inside"), "kept");
    }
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
