// The lumaret program itself, started as a user starts it, on the test
// program's X server.

#include "support/GUITestHarness.h"
#include "support/ScratchFolder.h"

#include <FreeImage.h>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

struct Start
{
    const char* name;
    const char* arguments;
};

/// Starts the program as a user starts it, with `argument` (none when it is
/// empty); its environment
/// is this process's with `settings` ("NAME=value") in place of the
/// variables of those names (and of every LC_ one when LC_ALL is among
/// them). The process id, or 0 when it could not be started.
pid_t startProgram(const std::string& argument, const std::vector<std::string>& settings,
                   const std::string& programFile = LUMARET_PROGRAM)
{
    const auto replaced = [&settings](const std::string& entry) {
        for (const std::string& setting : settings) {
            const std::string name = setting.substr(0, setting.find('=') + 1);
            if (entry.rfind(name, 0) == 0 || (name == "LC_ALL=" && entry.rfind("LC_", 0) == 0))
                return true;
        }
        return false;
    };
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        if (!replaced(*variable))
            environment.push_back(*variable);
    environment.insert(environment.end(), settings.begin(), settings.end());
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = programFile;
    std::string given = argument;
    std::vector<char*> argv = {program.data()};
    if (!given.empty())
        argv.push_back(given.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : 0;
}

/// Ends a program `startProgram` started, and reaps it.
void endProgram(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(LumaretProgram, EndsBeforeAnyWindowOnABadCommandLine)
{
    const Start starts[] = {{"two images", " first.jpg second.jpg"}, {"an unknown option", " -x"}};
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        const auto begin = std::chrono::steady_clock::now();
        wxArrayString output;
        wxArrayString errors;
        const long status =
            wxExecute(wxString(LUMARET_PROGRAM) + start.arguments, output, errors, wxEXEC_SYNC | wxEXEC_NODISABLE);
        EXPECT_NE(status, 0);
        // Ends by itself, long before the test's time limit even at load 30.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(120));
    }
}

TEST(LumaretProgram, SettingsFileIsMadeReadableByItsUserOnly)
{
    // The settings may hold the upload key: a file left readable by others
    // is narrowed when the program starts.
    wxString home = wxFileName::CreateTempFileName("lumaret-config");
    wxRemoveFile(home);
    ASSERT_TRUE(wxFileName::Mkdir(home + "/Lumaret", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const std::string settingsFile = (home + "/Lumaret/Lumaret.conf").utf8_string();
    std::ofstream(settingsFile) << "UploadKey=0123\n";
    ::chmod(settingsFile.c_str(), 0644);

    const pid_t pid = startProgram("", {"XDG_CONFIG_HOME=" + home.utf8_string()});
    ASSERT_GT(pid, 0);
    const auto mode = [&] {
        struct stat info;
        return ::stat(settingsFile.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0u;
    };
    EXPECT_TRUE(GUITest::waitFor([&] { return mode() == 0600u; }, 20000)) << std::oct << mode();
    endProgram(pid);
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
}

/// The titles of the top-level windows on the test's X server, as one text.
wxString windowTitles()
{
    wxArrayString output;
    wxArrayString errors;
    wxExecute("xwininfo -root -tree", output, errors, wxEXEC_SYNC | wxEXEC_NODISABLE);
    wxString all;
    for (const wxString& line : output)
        all += line + "\n";
    return all;
}

/// How often `text` occurs in `in`.
int occurrences(const wxString& in, const wxString& text)
{
    int count = 0;
    for (size_t at = in.find(text); at != wxString::npos; at = in.find(text, at + text.length()))
        ++count;
    return count;
}

std::string readFile(const wxString& path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(LumaretProgram, SetsAsideASettingsOrLayoutFileItCannotReadAndSaysSoOnce)
{
    // Line 2 is no "key=value" line; the layout file holds no layout.
    const std::string settings = "UploadKey=0123\nthis line is broken\n";
    const std::string layout = "[Window]\nWidth=300\n";
    struct Row
    {
        const char* name;
        bool badSettings;
        bool badLayout;
    };
    const Row rows[] = {
        {"the settings file", true, false},
        {"the layout file", false, true},
        {"both", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wxString home = wxFileName::CreateTempFileName("lumaret-corrupt");
        wxRemoveFile(home);
        ASSERT_TRUE(wxFileName::Mkdir(home + "/Lumaret", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        const wxString settingsFile = home + "/Lumaret/Lumaret.conf";
        const wxString layoutFile = home + "/Lumaret/LumaretGUILayout.cfg";
        if (row.badSettings)
            std::ofstream(settingsFile.utf8_string()) << settings;
        if (row.badLayout)
            std::ofstream(layoutFile.utf8_string()) << layout;

        const pid_t pid = startProgram("", {"XDG_CONFIG_HOME=" + home.utf8_string()});
        ASSERT_GT(pid, 0);
        // The message is shown while the window is built, and holds up the
        // start until it is answered; the toolkit's own box for the parser's
        // text would be titled "Lumaret Error". A corrupt layout's box alone
        // has its caption with the full stop.
        const wxString caption = row.badLayout ? "\"An exception occurred.\"" : "\"An exception occurred\"";
        EXPECT_TRUE(GUITest::waitFor(
            [&caption] {
                const wxString titles = windowTitles();
                return titles.Contains(caption) || titles.Contains("Lumaret Error");
            },
            60000))
            << windowTitles();
        const wxString titles = windowTitles();
        EXPECT_EQ(occurrences(titles, caption), 1) << titles;
        EXPECT_FALSE(titles.Contains("Lumaret Error")) << titles;

        EXPECT_EQ(wxFileExists(settingsFile + ".corrupt"), row.badSettings);
        EXPECT_EQ(wxFileExists(layoutFile + ".corrupt"), row.badLayout);
        if (row.badSettings) {
            EXPECT_EQ(readFile(settingsFile + ".corrupt"), settings);
            EXPECT_FALSE(wxFileExists(settingsFile));
        }
        if (row.badLayout) {
            EXPECT_EQ(readFile(layoutFile + ".corrupt"), layout);
            EXPECT_FALSE(wxFileExists(layoutFile));
        }
        endProgram(pid);
        GUITest::waitFor(
            [] {
                const wxString titles = windowTitles();
                return !titles.Contains("\"An exception occurred") && !titles.Contains("Lumaret Error");
            },
            10000);
        wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    }
}

/// Waits for the program `pid` to end by itself and reaps it; its wait
/// status, or -1 when it did not end (it is then killed).
int waitForEnd(pid_t pid)
{
    int status = 0;
    if (GUITest::waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 60000))
        return status;
    endProgram(pid);
    return -1;
}

// A logout ends the program with SIGTERM, a closed terminal with SIGHUP,
// Ctrl+C with SIGINT: each ends it as Quit does, by itself and in order
// (neither killed by the signal nor holding the end up with a question).
TEST(LumaretProgram, EndsInOrderOnSIGTERMSIGHUPAndSIGINT)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        wxString home = wxFileName::CreateTempFileName("lumaret-signal");
        wxRemoveFile(home);
        ASSERT_TRUE(wxFileName::Mkdir(home, wxS_DIR_DEFAULT));
        const pid_t pid = startProgram("", {"XDG_CONFIG_HOME=" + home.utf8_string()});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(GUITest::waitFor([] { return windowTitles().Contains("\"Lumaret\": ("); }, 60000))
            << windowTitles();
        ASSERT_EQ(::kill(pid, signal), 0);
        const int status = waitForEnd(pid);
        ASSERT_NE(status, -1) << "it did not end: " << windowTitles();
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    }
}

// A signal during an open, while the image decoder goes on delivering
// slowly (a stand-in beside a copy of the program, where the program looks
// for its decoder): the program ends by itself and in order, and no decoder
// it started is left running, neither the one reading the photograph nor the
// one started ahead for the next file.
TEST(LumaretProgram, ASignalDuringAnOpenEndsItInOrderAndLeavesNoDecoderBehind)
{
    TestSupport::ScratchFolder folder;
    const std::filesystem::path program = folder.path / "lumaret-main";
    std::filesystem::copy_file(std::filesystem::path(LUMARET_PROGRAM).parent_path() / "lumaret-main", program);
    // Each decoder notes its process id once it is given its file (never,
    // for one that waits for a file until the program ends), then writes a
    // little every fifth of a second: slow, never stalled.
    const std::filesystem::path decoder = folder.path / "lumaret-image-decoder";
    std::ofstream(decoder) << "#!/bin/sh\n"
                              "[ \"$(head -c 1 | wc -c)\" -eq 1 ] || exit 0\n"
                              "echo $$ >> \"$(dirname \"$0\")/pids\"\n"
                              "while :; do echo x > /dev/null; sleep 0.2; done\n";
    std::filesystem::permissions(decoder, std::filesystem::perms::owner_all);
    const std::string photo = (folder.path / "photo.png").string();
    wxImage image(64, 48);
    image.SetRGB(wxRect(0, 0, 64, 48), 90, 140, 200);
    ASSERT_TRUE(image.SaveFile(photo, wxBITMAP_TYPE_PNG));
    const auto decoders = [&] {
        std::vector<pid_t> pids;
        std::ifstream in(folder.path / "pids");
        long pid = 0;
        while (in >> pid)
            pids.push_back(static_cast<pid_t>(pid));
        return pids;
    };
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        std::filesystem::remove(folder.path / "pids");
        wxString home = wxFileName::CreateTempFileName("lumaret-signal");
        wxRemoveFile(home);
        ASSERT_TRUE(wxFileName::Mkdir(home, wxS_DIR_DEFAULT));
        const pid_t pid = startProgram(photo, {"XDG_CONFIG_HOME=" + home.utf8_string()}, program.string());
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(GUITest::waitFor([&] { return !decoders().empty(); }, 60000)) << "the open reached the decoder";
        ASSERT_EQ(::kill(pid, signal), 0);
        const int status = waitForEnd(pid);
        ASSERT_NE(status, -1) << "it did not end: " << windowTitles();
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        for (const pid_t left : decoders()) {
            const bool gone = GUITest::waitFor([&] { return ::kill(left, 0) != 0; }, 20000);
            EXPECT_TRUE(gone) << "decoder " << left;
            if (!gone)
                ::kill(left, SIGKILL); // not to run on after the test
        }
        wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    }
}

// What start-up could not do with the settings is one message on top, which
// a SIGTERM answers as Cancel would; nothing more is shown or left at the
// end: a settings folder that cannot be made (its parent is a file, which
// stops root too), a folder in the settings file's place, and a settings
// file that cannot be read (a link to a file the system lets no one read,
// which stops root too), which is left as it is.
TEST(LumaretProgram, ASettingsFolderOrFileItCannotUseIsOneMessageAndNothingAtTheEnd)
{
    enum class Odd
    {
        FolderIsAFile,
        FolderInTheFilesPlace,
        UnreadableFile
    };
    struct Row
    {
        const char* name;
        Odd odd;
    };
    const Row rows[] = {{"a folder that cannot be made", Odd::FolderIsAFile},
                        {"a folder in the file's place", Odd::FolderInTheFilesPlace},
                        {"a file that cannot be read", Odd::UnreadableFile}};
    const std::string unreadable = "/proc/self/clear_refs";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wxString home = wxFileName::CreateTempFileName("lumaret-oddhome");
        wxRemoveFile(home);
        ASSERT_TRUE(wxFileName::Mkdir(home, wxS_DIR_DEFAULT));
        const std::string config = home.utf8_string() + "/config";
        const std::string file = config + "/Lumaret/Lumaret.conf";
        switch (row.odd) {
        case Odd::FolderIsAFile:
            std::ofstream(config) << "not a folder";
            break;
        case Odd::FolderInTheFilesPlace:
            ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(file), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
            break;
        case Odd::UnreadableFile:
            ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(config + "/Lumaret"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
            ASSERT_EQ(::symlink(unreadable.c_str(), file.c_str()), 0);
            break;
        }
        const pid_t pid = startProgram("", {"XDG_CONFIG_HOME=" + config});
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(GUITest::waitFor(
            [] {
                const wxString titles = windowTitles();
                return titles.Contains("\"An exception occurred") || titles.Contains("Lumaret Error");
            },
            60000))
            << windowTitles();
        const wxString titles = windowTitles();
        EXPECT_EQ(occurrences(titles, "\"An exception occurred"), 1) << titles;
        EXPECT_FALSE(titles.Contains("Lumaret Error")) << titles;

        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        const int status = waitForEnd(pid);
        ASSERT_NE(status, -1) << "it did not end: " << windowTitles();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        wxArrayString names;
        switch (row.odd) {
        case Odd::FolderIsAFile:
            EXPECT_EQ(readFile(wxString::FromUTF8(config)), "not a folder");
            break;
        case Odd::FolderInTheFilesPlace:
            // Set aside, and no temporary file of a failed write beside it.
            wxDir::GetAllFiles(wxString::FromUTF8(config + "/Lumaret"), &names, "", wxDIR_FILES | wxDIR_DIRS);
            for (const wxString& name : names)
                EXPECT_TRUE(name.Contains("Lumaret.conf.corrupt")) << name;
            EXPECT_TRUE(wxDirExists(wxString::FromUTF8(config + "/Lumaret/Lumaret.conf.corrupt")));
            break;
        case Odd::UnreadableFile: {
            // Neither moved nor written over, and nothing beside it.
            char target[256] = {};
            EXPECT_EQ(::readlink(file.c_str(), target, sizeof target - 1), static_cast<ssize_t>(unreadable.size()));
            EXPECT_EQ(std::string(target), unreadable);
            wxDir::GetAllFiles(wxString::FromUTF8(config + "/Lumaret"), &names, "", wxDIR_FILES | wxDIR_DIRS);
            EXPECT_EQ(names.size(), 1u);
            break;
        }
        }
        wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    }
}

// The toolkit's web view, and WebKit behind it, is loaded when a web page is
// first shown, which most starts never do: loaded with the program, its
// hundred libraries held up every start before the program's first line.
TEST(LumaretProgram, StartsWithoutLoadingTheWebView)
{
    wxString home = wxFileName::CreateTempFileName("lumaret-config");
    wxRemoveFile(home);
    ASSERT_TRUE(wxFileName::Mkdir(home, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const pid_t pid = startProgram("", {"XDG_CONFIG_HOME=" + home.utf8_string()});
    ASSERT_GT(pid, 0);
    const bool up = GUITest::waitFor([] { return windowTitles().Contains("\"Lumaret\": ("); }, 60000);
    const std::string maps = readFile(wxString::Format("/proc/%d/maps", static_cast<int>(pid)));
    endProgram(pid);
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);

    ASSERT_TRUE(up) << "the main window did not come up";
    ASSERT_NE(maps.find("libwx_gtk3u_core"), std::string::npos) << "not the program's memory map";
    EXPECT_EQ(maps.find("webview"), std::string::npos);
    EXPECT_EQ(maps.find("webkit"), std::string::npos);
}

TEST(LumaretProgram, OpensAPhotoWhoseNameHoldsLettersBeyondASCII)
{
    // The open shows itself by the image wizard it starts. The program is
    // started under the plain "C" locale too, where the toolkit decodes the
    // command line as Latin-1.
    struct Row
    {
        const char* name;
        const char* locale;
        const char* file;
    };
    const Row rows[] = {
        {"an accented letter, C locale", "C", "caf\xC3\xA9.png"},
        {"Japanese, C locale", "C", "\xE6\x97\xA5\xE6\x9C\xAC.png"},
        {"Japanese, UTF-8 locale", "C.UTF-8", "\xE6\x97\xA5\xE6\x9C\xAC.png"},
        // Bytes that are no UTF-8 (a Latin-1 name from an old disk or
        // archive) name a file all the same.
        {"a name that is not UTF-8, UTF-8 locale", "C.UTF-8", "caf\xE9.png"},
        {"a name that is not UTF-8, C locale", "C", "caf\xE9.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wxString home = wxFileName::CreateTempFileName("lumaret-names");
        wxRemoveFile(home);
        ASSERT_TRUE(wxFileName::Mkdir(home, wxS_DIR_DEFAULT));
        const std::string photo = home.utf8_string() + "/" + row.file;
        wxImage picture(48, 32);
        picture.SetRGB(wxRect(0, 0, 48, 32), 200, 120, 40);
        ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(home.utf8_string() + "/picture.png"), wxBITMAP_TYPE_PNG));
        ASSERT_EQ(std::rename((home.utf8_string() + "/picture.png").c_str(), photo.c_str()), 0);

        // The program gets the name's bytes as they are, whatever the
        // toolkit of this process would make of them.
        const pid_t pid = startProgram(photo, {std::string("LANG=") + row.locale, std::string("LC_ALL=") + row.locale,
                                               "XDG_CONFIG_HOME=" + home.utf8_string()});
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(GUITest::waitFor([] { return windowTitles().Contains("Image Enhancement Wizard"); }, 60000))
            << windowTitles();
        EXPECT_FALSE(windowTitles().Contains("An exception occurred"));
        endProgram(pid);
        GUITest::waitFor([] { return !windowTitles().Contains("Image Enhancement Wizard"); }, 10000);
        // The toolkit cannot list a name that is not UTF-8.
        std::remove(photo.c_str());
        wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
    }
}

TEST(LumaretProgram, APictureTheGraphicsDriverCannotHoldFailsItsOpenNotTheProgram)
{
    // A driver without float textures (Mesa told to hide them) and a float
    // picture: the open fails with a message, the program goes on.
    wxString home = wxFileName::CreateTempFileName("lumaret-nofloat");
    wxRemoveFile(home);
    ASSERT_TRUE(wxFileName::Mkdir(home, wxS_DIR_DEFAULT));
    const std::string photo = home.utf8_string() + "/float.tif";
    FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGBF, 32, 24, 96);
    ASSERT_NE(bitmap, nullptr);
    for (unsigned y = 0; y < 24; ++y) {
        auto* row = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(bitmap, static_cast<int>(y)));
        for (unsigned x = 0; x < 32; ++x)
            row[x] = {x / 32.0f, y / 24.0f, 0.5f};
    }
    ASSERT_TRUE(FreeImage_Save(FIF_TIFF, bitmap, photo.c_str(), TIFF_NONE));
    FreeImage_Unload(bitmap);

    const pid_t pid = startProgram(photo, {"XDG_CONFIG_HOME=" + home.utf8_string(),
                                           "MESA_EXTENSION_OVERRIDE=-GL_ARB_texture_float -GL_ARB_color_buffer_float"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(GUITest::waitFor([] { return windowTitles().Contains("An exception occurred"); }, 60000))
        << windowTitles();
    GUITest::pumpFor(500);
    const wxString titles = windowTitles();
    EXPECT_FALSE(titles.Contains("Compatibility Check Failure")) << titles;
    EXPECT_TRUE(titles.Contains("\"Lumaret\"")) << titles;
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the program ended";
    endProgram(pid);
    GUITest::waitFor([] { return !windowTitles().Contains("An exception occurred"); }, 10000);
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
}

} // namespace
