/*
 * Checks that GUI::SetAsideFile::setAside moves a file to a free name in the same folder and
 * returns the new path, or returns an empty string and a reason when it cannot. Each test works in
 * its own temporary folder, which the fixture creates and removes.
 */
#include "GUI/common/SetAsideFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SetAsideFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "lumaret-setaside-XXXXXX").string();
        // mkdtemp writes the real name over the six X characters, so it needs the string's own
        // writable buffer. If it fails, the test body is skipped and `folder` stays empty.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        // With an error code remove_all does not throw, so a failed clean-up cannot fail a test.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

TEST_F(SetAsideFileTest, KeepsTheFileBesideUnderTheFirstFreeNameAndNeverReplacesAnEarlierCopy)
{
    struct Row
    {
        const char* name;
        std::vector<const char*> earlier; // copies already there
        const char* expected;
    };
    // The plain name comes first and numbering starts at 2. In the gap row, .corrupt and
    // .corrupt-3 are taken, so the file goes to .corrupt-2 and not to -4.
    const Row rows[] = {
        {"no earlier copy", {}, "Lumaret.conf.corrupt"},
        {"one earlier copy", {"Lumaret.conf.corrupt"}, "Lumaret.conf.corrupt-2"},
        {"a gap in the series", {"Lumaret.conf.corrupt", "Lumaret.conf.corrupt-3"}, "Lumaret.conf.corrupt-2"},
        {"two earlier copies", {"Lumaret.conf.corrupt", "Lumaret.conf.corrupt-2"}, "Lumaret.conf.corrupt-3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one folder, and copies left by the row before would change which name is
        // free.
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove(entry.path());
        const fs::path file = folder / "Lumaret.conf";
        std::ofstream(file) << "UploadKey=0123\nbroken line\n";
        // Each copy contains its own name, so a replaced or swapped copy shows up when it is read
        // back.
        for (const char* copy : row.earlier)
            std::ofstream(folder / copy) << "earlier: " << copy;

        const std::string kept = GUI::SetAsideFile::setAside(file.string());
        EXPECT_EQ(kept, (folder / row.expected).string());
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(read(kept), "UploadKey=0123\nbroken line\n");
        for (const char* copy : row.earlier)
            EXPECT_EQ(read(folder / copy), std::string("earlier: ") + copy);
    }
}

TEST_F(SetAsideFileTest, AFileThatCannotBeMovedStaysAndTheReasonIsGiven)
{
    std::string reason;
    EXPECT_EQ(GUI::SetAsideFile::setAside((folder / "missing.cfg").string(), &reason), "");
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_TRUE(fs::is_empty(folder));
}

} // namespace
