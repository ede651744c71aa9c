#include "app/launcher/LargePageMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using LargePageMemory::beginProgram;
using LargePageMemory::restartWanted;
using LargePageMemory::startBeside;
using LargePageMemory::tunablesWithHugePages;

namespace
{
/// A copy of this test program started with this variable set is a stand-in
/// for the program: it begins as the program's main does (with the kernel
/// mode file named by kProbeModeVariable), starts an ordinary program of the
/// user's (`env`), and reports to the file the variable names what it was
/// started with, what that program got and its own arguments; then it ends
/// before any test runs.
constexpr const char* kProbeVariable = "LUMARET_LARGE_PAGE_PROBE";
constexpr const char* kProbeModeVariable = "LUMARET_LARGE_PAGE_PROBE_MODE";

std::string readWholeFile(const std::string& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string shown(const char* value)
{
    return value ? "\"" + std::string(value) + "\"" : "(unset)";
}

/// GLIBC_TUNABLES and the launcher's own variable in `env`'s output.
std::string tunablesIn(const std::string& environment)
{
    const char* tunables = nullptr;
    const char* own = nullptr;
    std::istringstream lines(environment);
    std::string line;
    std::string tunablesValue;
    std::string ownValue;
    while (std::getline(lines, line)) {
        if (line.rfind("GLIBC_TUNABLES=", 0) == 0) {
            tunablesValue = line.substr(15);
            tunables = tunablesValue.c_str();
        } else if (line.rfind(std::string(LargePageMemory::kUserTunablesVariable) + "=", 0) == 0) {
            ownValue = line;
            own = ownValue.c_str();
        }
    }
    return shown(tunables) + (own ? " and " + std::string(own) : "");
}

/// Runs `env` as the program runs the user's programs (the inherited
/// environment) and answers what it printed.
std::string environmentOfAStartedProgram()
{
    char output[] = "/tmp/lumaret-started-env-XXXXXX";
    const int fd = ::mkstemp(output);
    if (fd < 0)
        return "(no file)";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    char program[] = "env";
    char* arguments[] = {program, nullptr};
    pid_t pid = -1;
    std::string text = "(env did not start)";
    if (::posix_spawnp(&pid, program, &actions, nullptr, arguments, environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        text = readWholeFile(output);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    std::remove(output);
    return text;
}

[[maybe_unused]] const bool probed = [] {
    const char* probeFile = std::getenv(kProbeVariable);
    if (!probeFile)
        return false;
    const std::string report = probeFile;
    const char* modeFile = std::getenv(kProbeModeVariable);
    const std::string startedWith = shown(std::getenv("GLIBC_TUNABLES"));
    std::ifstream cmdline("/proc/self/cmdline");
    std::string arguments((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    arguments = arguments.substr(arguments.find('\0') + 1);
    std::string argvText = arguments;
    // As the program's main does.
    std::vector<char*> argv;
    char self[] = "self";
    argv.push_back(self);
    argv.push_back(nullptr);
    beginProgram(argv.data(), modeFile ? modeFile : LargePageMemory::kKernelModeFile);
    std::ofstream(report) << "started with " << startedWith << "\nstarts programs with "
                          << tunablesIn(environmentOfAStartedProgram()) << "\narguments " << argvText;
    std::_Exit(0);
}();

/// A temporary kernel mode file with `text`, or, for null, a path where no
/// file is.
class ModeFile
{
public:
    explicit ModeFile(const char* text)
    {
        char name[] = "/tmp/lumaret-thp-mode-XXXXXX";
        const int fd = ::mkstemp(name);
        path = name;
        ::close(fd);
        if (text)
            std::ofstream(path) << text;
        else
            std::remove(path.c_str());
    }
    ~ModeFile() { std::remove(path.c_str()); }
    std::string path;
};

/// This test program's file name, without its folder.
std::string ownFileName()
{
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::string();
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(path.rfind('/') + 1);
}

struct Started
{
    int status = -1;
    /// The stand-in program's report; empty when it never started.
    std::string report;
};

/// In a child started with GLIBC_TUNABLES `tunables` (null: unset): with
/// `beside`, the launcher's `startBeside` of that file; otherwise the
/// program's own `beginProgram`, after which the child, when it goes on
/// as it is, reports its own GLIBC_TUNABLES and ends with 3.
Started startChild(const char* tunables, const std::string& modeFile, const char* beside = nullptr)
{
    char probe[] = "/tmp/lumaret-large-page-XXXXXX";
    const int fd = ::mkstemp(probe);
    EXPECT_GE(fd, 0);
    ::close(fd);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(kProbeVariable, probe, 1);
        ::setenv(kProbeModeVariable, modeFile.c_str(), 1);
        if (tunables)
            ::setenv("GLIBC_TUNABLES", tunables, 1);
        else
            ::unsetenv("GLIBC_TUNABLES");
        char self[] = "self";
        char first[] = "alpha";
        char second[] = "two words";
        char* argv[] = {self, first, second, nullptr};
        if (beside)
            std::_Exit(startBeside(argv, beside, modeFile.c_str()));
        beginProgram(argv, modeFile.c_str());
        std::ofstream(probe) << "went on with " << shown(std::getenv("GLIBC_TUNABLES"));
        std::_Exit(3);
    }
    Started started;
    int status = 0;
    ::waitpid(child, &status, 0);
    started.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    started.report = readWholeFile(probe);
    std::remove(probe);
    return started;
}

const std::string kArguments = std::string("alpha") + '\0' + "two words" + '\0';

constexpr const char* kMadvise = "always [madvise] never\n";
constexpr const char* kAlways = "[always] madvise never\n";
constexpr const char* kNever = "always madvise [never]\n";
} // namespace

TEST(LargePageMemory, RestartWanted_OnlyWhenHugePagesAreOnRequestAndTheUserSetNothing)
{
    struct Case
    {
        const char* kernelMode;
        const char* tunables;
        bool wanted;
    } cases[] = {
        {kMadvise, nullptr, true},
        {kMadvise, "", true},
        {kMadvise, "glibc.malloc.arena_max=2", true},
        {kMadvise, "glibc.malloc.hugetlb=0", false},
        {kMadvise, "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", false},
        {kAlways, nullptr, false},
        {kNever, nullptr, false},
        {"", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(restartWanted(c.kernelMode, c.tunables), c.wanted) << c.kernelMode << " / " << shown(c.tunables);
}

TEST(LargePageMemory, TunablesWithHugePages_KeepsTheUsersOwnSettings)
{
    EXPECT_EQ(tunablesWithHugePages(nullptr), "glibc.malloc.hugetlb=1");
    EXPECT_EQ(tunablesWithHugePages(""), "glibc.malloc.hugetlb=1");
    EXPECT_EQ(tunablesWithHugePages("glibc.malloc.arena_max=2"), "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1");
}

// The launcher starts the program with the huge-page setting only where the
// kernel gives huge pages on request and the user chose nothing; whatever it
// added, the programs the program starts see the user's own environment.
TEST(LargePageMemory, StartBeside_StartsTheProgramWithTheSettingAndWhatItStartsWithoutIt)
{
    const std::string self = ownFileName();
    ASSERT_FALSE(self.empty());
    struct Case
    {
        const char* kernelMode; // null: no mode file
        const char* tunables;
        const char* programStartedWith;
        const char* itsProgramsGet;
    } cases[] = {
        {kMadvise, nullptr, "\"glibc.malloc.hugetlb=1\"", "(unset)"},
        {kMadvise, "", "\"glibc.malloc.hugetlb=1\"", "\"\""},
        {kMadvise, "glibc.malloc.arena_max=2", "\"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1\"",
         "\"glibc.malloc.arena_max=2\""},
        {kMadvise, "glibc.malloc.hugetlb=0", "\"glibc.malloc.hugetlb=0\"", "\"glibc.malloc.hugetlb=0\""},
        {kAlways, nullptr, "(unset)", "(unset)"},
        {kAlways, "glibc.malloc.arena_max=2", "\"glibc.malloc.arena_max=2\"", "\"glibc.malloc.arena_max=2\""},
        {kNever, nullptr, "(unset)", "(unset)"},
        {nullptr, nullptr, "(unset)", "(unset)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kernelMode ? c.kernelMode : "no mode file\n") + "user's " + shown(c.tunables));
        const ModeFile mode(c.kernelMode);
        const Started started = startChild(c.tunables, mode.path, self.c_str());
        EXPECT_EQ(started.status, 0);
        EXPECT_EQ(started.report, std::string("started with ") + c.programStartedWith + "\nstarts programs with " +
                                      c.itsProgramsGet + "\narguments " + kArguments);
    }
}

TEST(LargePageMemory, StartBeside_MissingProgramEndsTheLauncherWith127)
{
    const ModeFile mode(kMadvise);
    const Started started = startChild(nullptr, mode.path, "no-such-lumaret-program");
    EXPECT_EQ(started.status, 127);
    EXPECT_EQ(started.report, "");
}

// Started directly, the program starts itself once more with the setting
// where the launcher would have added it, and otherwise goes on as it is.
TEST(LargePageMemory, BeginProgram_RestartsWithTheSettingOnlyWhereItHelps)
{
    struct Case
    {
        const char* kernelMode; // null: no mode file
        const char* tunables;
        int status;
        std::string report;
    } cases[] = {
        {kMadvise, nullptr, 0,
         "started with \"glibc.malloc.hugetlb=1\"\nstarts programs with (unset)\narguments " + kArguments},
        {kMadvise, "glibc.malloc.arena_max=2", 0,
         "started with \"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1\"\nstarts programs with "
         "\"glibc.malloc.arena_max=2\"\narguments " +
             kArguments},
        {kMadvise, "glibc.malloc.hugetlb=0", 3, "went on with \"glibc.malloc.hugetlb=0\""},
        {kAlways, nullptr, 3, "went on with (unset)"},
        {kNever, nullptr, 3, "went on with (unset)"},
        {nullptr, nullptr, 3, "went on with (unset)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kernelMode ? c.kernelMode : "no mode file\n") + "user's " + shown(c.tunables));
        const ModeFile mode(c.kernelMode);
        const Started started = startChild(c.tunables, mode.path);
        EXPECT_EQ(started.status, c.status);
        EXPECT_EQ(started.report, c.report);
    }
}
