// The settings file as start-up finds it: odd things in its place, and a
// folder the program cannot write to.

#include "app/StartFiles.h"

#include <wx/fileconf.h>
#include <wx/log.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

/// Counts what is logged as an error: the toolkit would show each in a box.
struct CountedLog : wxLog
{
    int errors = 0;
    void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override
    {
        errors += level <= wxLOG_Error ? 1 : 0;
    }
};

class StartFilesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "lumaret-start-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home = pattern;
        previous = wxLog::SetActiveTarget(&log);
    }
    void TearDown() override
    {
        wxLog::SetActiveTarget(previous);
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    static std::string read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static unsigned modeOf(const fs::path& path)
    {
        struct stat info = {};
        return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0u;
    }
    /// The names in `folder`, sorted, as one text.
    static std::string namesIn(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string all;
        for (const std::string& name : names)
            all += name + " ";
        return all;
    }

    fs::path home;
    CountedLog log;
    wxLog* previous = nullptr;
};

// Something in the file's place that is no settings file: a folder, a link to
// a device that never ends, a file far larger than settings ever are. Each is
// set aside, told once, and the settings written afterwards are a regular
// file of the user's alone; nothing is said, and nothing is left, when they
// are written.
TEST_F(StartFilesFixture, AnOddThingInTheSettingsFilesPlaceIsSetAsideAndToldOnce)
{
    enum class Odd
    {
        Folder,
        LinkToDevice,
        Huge
    };
    struct Row
    {
        const char* name;
        Odd odd;
    };
    const Row rows[] = {
        {"a folder", Odd::Folder},
        {"a link to /dev/zero", Odd::LinkToDevice},
        {"a line larger than the bound", Odd::Huge},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = home / row.name / "Lumaret";
        fs::create_directories(folder);
        const fs::path file = folder / "Lumaret.conf";
        switch (row.odd) {
        case Odd::Folder:
            fs::create_directory(file);
            break;
        case Odd::LinkToDevice:
            fs::create_symlink("/dev/zero", file);
            break;
        case Odd::Huge:
            std::ofstream(file) << "UploadKey=" << std::string(StartFiles::kMaxSettingsBytes, 'k') << "\n";
            break;
        }
        log.errors = 0;
        wxString note;
        std::unique_ptr<wxFileConfig> config(StartFiles::openSettings(wxString::FromUTF8(file.string()), &note));
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(note, "The settings file \"" + wxString::FromUTF8(file.string()) +
                            "\" could not be read. It was kept beside it as \"Lumaret.conf.corrupt\", and Lumaret "
                            "starts with the default settings.");
        EXPECT_FALSE(config->HasEntry("UploadKey"));
        // What it was is kept as it was.
        const fs::path copy = folder / "Lumaret.conf.corrupt";
        switch (row.odd) {
        case Odd::Folder:
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(copy)));
            break;
        case Odd::LinkToDevice:
            ASSERT_TRUE(fs::is_symlink(copy));
            EXPECT_EQ(fs::read_symlink(copy), "/dev/zero");
            break;
        case Odd::Huge:
            EXPECT_EQ(fs::file_size(copy), StartFiles::kMaxSettingsBytes + 11);
            EXPECT_EQ(modeOf(copy), 0600u) << "it may hold the upload key";
            break;
        }

        config->Write("FeedbackState", 1L);
        config.reset(); // writes the settings
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_EQ(read(file), "FeedbackState=1\n");
        EXPECT_EQ(namesIn(folder), "Lumaret.conf Lumaret.conf.corrupt ");
        EXPECT_EQ(log.errors, 0);
    }
}

// A file of the right size but one byte over the bound is refused; one at the
// bound is read.
TEST_F(StartFilesFixture, ASettingsFileAtTheBoundIsRead)
{
    const fs::path folder = home / "Lumaret";
    fs::create_directories(folder);
    const fs::path file = folder / "Lumaret.conf";
    const std::string key = "UploadKey=";
    std::string value(StartFiles::kMaxSettingsBytes - key.size() - 1, 'k');
    std::ofstream(file) << key << value << "\n";
    ASSERT_EQ(fs::file_size(file), StartFiles::kMaxSettingsBytes);
    ::chmod(file.c_str(), 0644);
    wxString note;
    std::unique_ptr<wxFileConfig> config(StartFiles::openSettings(wxString::FromUTF8(file.string()), &note));
    EXPECT_EQ(note, "");
    EXPECT_EQ(config->Read("UploadKey", ""), wxString(value));
    EXPECT_EQ(modeOf(file), 0600u) << "narrowed: it holds the upload key";
    EXPECT_EQ(log.errors, 0);
}

// A settings folder the program cannot make or write to: one note names the
// folder and says the settings are not kept; what is there is still read;
// nothing is written, and nothing is said, at the end. Both folders stop
// root as well: one whose parent is a file (as a home folder that is not the
// user's would stop the user), and a system folder that exists but takes no
// file, which a check of permission bits would pass for root.
TEST_F(StartFilesFixture, AFolderThatCannotBeWrittenIsToldOnceAndNothingIsWritten)
{
    const fs::path notAFolder = home / "config";
    std::ofstream(notAFolder) << "a file where the configuration folder should be";
    struct Row
    {
        const char* name;
        fs::path file;
        std::string reason; // empty: whatever the system says
    };
    const Row rows[] = {
        {"its parent is a file", notAFolder / "Lumaret" / "Lumaret.conf", std::strerror(ENOTDIR)},
        {"a system folder", "/proc/self/Lumaret.conf", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const wxString folder = wxString::FromUTF8(row.file.parent_path().string());
        wxString note;
        std::unique_ptr<wxFileConfig> config(StartFiles::openSettings(wxString::FromUTF8(row.file.string()), &note));
        ASSERT_NE(config, nullptr);
        const wxString opening = "The settings folder \"" + folder + "\" cannot be written (";
        const wxString closing = "). Lumaret works with the default settings, and changes to them will not be kept.";
        if (!row.reason.empty()) {
            EXPECT_EQ(note, opening + row.reason + closing);
        }
        EXPECT_TRUE(note.StartsWith(opening)) << note;
        EXPECT_TRUE(note.EndsWith(closing)) << note;
        EXPECT_FALSE(note.StartsWith(opening + closing)) << "a reason is given";
        config->Write("FeedbackState", 1L);
        EXPECT_EQ(config->Read("FeedbackState", 0L), 1L) << "kept while the program runs";
        EXPECT_TRUE(config->Flush());
        config.reset();
        EXPECT_FALSE(fs::exists(row.file));
    }
    EXPECT_EQ(read(notAFolder), "a file where the configuration folder should be");
    EXPECT_EQ(namesIn(home), "config ");
    EXPECT_EQ(log.errors, 0);
}

// A settings file its user may not read (another owner's, or one without
// read permission; here a file the system lets no one read, which stops root
// as well): one note gives the reason and says the settings are the defaults
// and will not be kept; the file is neither moved nor written over, and
// nothing is said at the end.
TEST_F(StartFilesFixture, AFileThatCannotBeReadIsToldOnceAndLeftAsItIs)
{
    const fs::path folder = home / "Lumaret";
    fs::create_directories(folder);
    const fs::path file = folder / "Lumaret.conf";
    const fs::path unreadable = "/proc/self/clear_refs";
    ASSERT_TRUE(fs::is_regular_file(unreadable));
    fs::create_symlink(unreadable, file);
    wxString note;
    std::unique_ptr<wxFileConfig> config(StartFiles::openSettings(wxString::FromUTF8(file.string()), &note));
    ASSERT_NE(config, nullptr);
    const wxString opening = "The settings file \"" + wxString::FromUTF8(file.string()) + "\" cannot be read (";
    const wxString closing = "). Lumaret works with the default settings, and changes to them will not be kept.";
    EXPECT_TRUE(note.StartsWith(opening)) << note;
    EXPECT_TRUE(note.EndsWith(closing)) << note;
    EXPECT_FALSE(note.StartsWith(opening + closing)) << "a reason is given";

    config->Write("FeedbackState", 1L);
    EXPECT_EQ(config->Read("FeedbackState", 0L), 1L) << "kept while the program runs";
    EXPECT_TRUE(config->Flush());
    config.reset();
    ASSERT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(fs::read_symlink(file), unreadable);
    EXPECT_EQ(namesIn(folder), "Lumaret.conf ");
    EXPECT_EQ(log.errors, 0);
}

} // namespace
