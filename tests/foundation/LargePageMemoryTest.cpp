/*
 * Checks when a program restarts with glibc's huge page tunable set, and what the restarted copy
 * receives. The restart tests fork a child that calls the code under test. If that starts this
 * same test binary again, a static initializer there writes its tunables and arguments to a
 * temporary file and exits. The parent waits for the child, reads the file and compares it with
 * the expected text. That text depends on the kernel mode of the machine, so the tests get it by
 * asking restartWanted.
 */
#include "foundation/LargePageMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using ProcessingEngine::LargePageMemory::restartWanted;
using ProcessingEngine::LargePageMemory::restartWithHugePagesIfUseful;
using ProcessingEngine::LargePageMemory::startBeside;
using ProcessingEngine::LargePageMemory::tunablesWithHugePages;

namespace
{
/// A restarted copy of this test program reports what it started with (its
/// GLIBC_TUNABLES and arguments) to the file named by this variable and
/// ends before any test runs.
constexpr const char* kProbeVariable = "LUMARET_LARGE_PAGE_PROBE";

// Static initialization runs before main, so gtest never sees arguments such as "alpha". The
// temporary ofstream is destroyed, and so flushed, at the end of its own statement, which _Exit
// would not do for it.
[[maybe_unused]] const bool probed = [] {
    const char* probeFile = std::getenv(kProbeVariable);
    if (!probeFile)
        return false;
    std::ifstream cmdline("/proc/self/cmdline");
    std::string arguments((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    // Each argument in cmdline ends with a NUL, so cutting after the first one drops argv[0]:
    // "self\0alpha\0two words\0" leaves "alpha\0two words\0".
    std::ofstream(probeFile) << (tunables ? tunables : "(unset)") << "\n" << arguments.substr(arguments.find('\0') + 1);
    std::_Exit(0);
}();

// A file that cannot be opened gives "", just like an empty one.
std::string readWholeFile(const std::string& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

/// This test program's file name, without its folder.
std::string ownFileName()
{
    char self[4096];
    // readlink writes no terminating NUL, so the string below is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::string();
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(path.rfind('/') + 1);
}

/// Runs `restartWithHugePagesIfUseful` in a child started with `tunables`
/// (null: unset); answers the probe file's text, or "" when the child went
/// on without restarting. With `beside`, the child runs `startBeside` with
/// that file name instead and ends with what it returns.
std::string restartChild(const char* tunables, const char* beside = nullptr, int* besideStatus = nullptr)
{
    char probe[] = "/tmp/lumaret-large-page-XXXXXX";
    // mkstemp creates the file empty and puts its real name into the array. It stays empty unless
    // a restarted copy fills it.
    const int fd = ::mkstemp(probe);
    EXPECT_GE(fd, 0);
    ::close(fd);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(kProbeVariable, probe, 1);
        if (tunables)
            ::setenv("GLIBC_TUNABLES", tunables, 1);
        else
            ::unsetenv("GLIBC_TUNABLES");
        char self[] = "self";
        char first[] = "alpha";
        char second[] = "two words";
        char* argv[] = {self, first, second, nullptr};
        if (beside)
            std::_Exit(startBeside(argv, beside));
        restartWithHugePagesIfUseful(argv);
        // Reached only if the call above returned. Status 3 tells this apart from the 0 of a
        // probe, and _Exit keeps the forked copy from running the parent's exit handlers.
        std::_Exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string text = readWholeFile(probe);
    std::remove(probe);
    EXPECT_TRUE(WIFEXITED(status));
    // With besideStatus the caller judges the exit status, and -1 means the child did not exit
    // normally. Without it, an empty text must go with 3 and a filled one with 0.
    if (besideStatus)
        *besideStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    else
        EXPECT_EQ(WEXITSTATUS(status), text.empty() ? 3 : 0);
    return text;
}
} // namespace

TEST(LargePageMemory, RestartWanted_OnlyWhenHugePagesAreOnRequestAndTheUserSetNothing)
{
    // The kernel puts brackets around the active mode, and only madvise leads to a restart. A
    // hugetlb entry blocks it whatever its value, also as the second entry of a colon-separated
    // list.
    struct Case
    {
        const char* kernelMode;
        const char* tunables;
        bool wanted;
    } cases[] = {
        {"always [madvise] never\n", nullptr, true},
        {"always [madvise] never\n", "", true},
        {"always [madvise] never\n", "glibc.malloc.arena_max=2", true},
        {"always [madvise] never\n", "glibc.malloc.hugetlb=0", false},
        {"always [madvise] never\n", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", false},
        {"[always] madvise never\n", nullptr, false},
        {"always madvise [never]\n", nullptr, false},
        {"", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(restartWanted(c.kernelMode, c.tunables), c.wanted)
            << c.kernelMode << " / " << (c.tunables ? c.tunables : "(unset)");
}

TEST(LargePageMemory, TunablesWithHugePages_KeepsTheUsersOwnSettings)
{
    // With nothing set there must be no leading colon; an existing list keeps its entries and gets
    // the new one after a colon.
    EXPECT_EQ(tunablesWithHugePages(nullptr), "glibc.malloc.hugetlb=1");
    EXPECT_EQ(tunablesWithHugePages(""), "glibc.malloc.hugetlb=1");
    EXPECT_EQ(tunablesWithHugePages("glibc.malloc.arena_max=2"), "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1");
}

TEST(LargePageMemory, Restart_StartsTheSameProgramWithItsArgumentsAndTheSetting)
{
    const std::string mode = readWholeFile("/sys/kernel/mm/transparent_hugepage/enabled");
    const std::string text = restartChild(nullptr);
    // The NULs are added as characters, because a std::string built from a literal would end at
    // the first one.
    if (restartWanted(mode, nullptr))
        EXPECT_EQ(text, std::string("glibc.malloc.hugetlb=1\nalpha") + '\0' + "two words" + '\0');
    else
        EXPECT_EQ(text, "") << "restarted although the kernel's mode is " << mode;
}

TEST(LargePageMemory, Restart_NeverWhenTheUserChoseTheSetting)
{
    // Even the value 0 counts as a choice. restartChild also checks for status 3 here.
    EXPECT_EQ(restartChild("glibc.malloc.hugetlb=0"), "");
}

TEST(LargePageMemory, StartBeside_StartsTheProgramBesideWithItsArgumentsAndTheSettingWhereUseful)
{
    const std::string mode = readWholeFile("/sys/kernel/mm/transparent_hugepage/enabled");
    const std::string self = ownFileName();
    ASSERT_FALSE(self.empty());
    struct Case
    {
        const char* tunables;
        // Unlike a restart, the program beside starts in each case, so a text is expected even
        // where the tunables stay as they were.
        std::string expected;
    } cases[] = {
        {nullptr, restartWanted(mode, nullptr) ? "glibc.malloc.hugetlb=1" : "(unset)"},
        {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"},
        {"glibc.malloc.arena_max=2", restartWanted(mode, "glibc.malloc.arena_max=2")
                                         ? "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"
                                         : "glibc.malloc.arena_max=2"},
    };
    for (const Case& c : cases) {
        int status = -1;
        const std::string text = restartChild(c.tunables, self.c_str(), &status);
        EXPECT_EQ(status, 0) << (c.tunables ? c.tunables : "(unset)");
        EXPECT_EQ(text, c.expected + "\nalpha" + '\0' + "two words" + '\0') << (c.tunables ? c.tunables : "(unset)");
    }
}

TEST(LargePageMemory, StartBeside_MissingProgramEndsTheLauncherWith127)
{
    int status = -1;
    // No probe runs, so the file stays empty. 127 is also what shells return for a command that
    // was not found.
    EXPECT_EQ(restartChild(nullptr, "no-such-lumaret-program", &status), "");
    EXPECT_EQ(status, 127);
}
