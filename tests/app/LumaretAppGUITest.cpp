// The lumaret program itself, started as a user starts it, on the test
// program's X server.

#include "support/GUITestHarness.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace
{

struct Start
{
    const char* name;
    const char* arguments;
};

TEST(LumaretProgram, EndsBeforeAnyWindowOnABadCommandLine)
{
    const Start starts[] = {{"two images", " first.jpg second.jpg"}, {"an unknown option", " -x"}};
    for (const Start& start : starts)
    {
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

    wxString previous;
    const bool hadPrevious = wxGetEnv("XDG_CONFIG_HOME", &previous);
    wxSetEnv("XDG_CONFIG_HOME", home);
    const long pid = wxExecute(wxString(LUMARET_PROGRAM), wxEXEC_ASYNC | wxEXEC_NODISABLE);
    if (hadPrevious)
        wxSetEnv("XDG_CONFIG_HOME", previous);
    else
        wxUnsetEnv("XDG_CONFIG_HOME");
    ASSERT_GT(pid, 0);
    const auto mode = [&] {
        struct stat info;
        return ::stat(settingsFile.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0u;
    };
    EXPECT_TRUE(GUITest::waitFor([&] { return mode() == 0600u; }, 20000)) << std::oct << mode();
    wxKill(pid, wxSIGKILL);
    GUITest::pumpFor(100);
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
}

} // namespace
