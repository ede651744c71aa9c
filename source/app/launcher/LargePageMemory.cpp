#include "app/launcher/LargePageMemory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#if defined(__linux__) && defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif
#if defined(__linux__)
#include <unistd.h>
#endif

namespace LargePageMemory
{
namespace
{
constexpr const char* kTunablesVariable = "GLIBC_TUNABLES";
constexpr const char* kTunable = "glibc.malloc.hugetlb";
constexpr const char* kUserHadNone = "unset";
constexpr const char* kUserValuePrefix = "set:";
} // namespace

bool restartWanted(const std::string& kernelMode, const char* tunables)
{
    if (kernelMode.find("[madvise]") == std::string::npos)
        return false;
    return !tunables || std::strstr(tunables, kTunable) == nullptr;
}

std::string tunablesWithHugePages(const char* tunables)
{
    const std::string setting = std::string(kTunable) + "=1";
    if (!tunables || !*tunables)
        return setting;
    return std::string(tunables) + ":" + setting;
}

namespace
{
/// The running program's file by its real name (empty where the system does
/// not say): started through /proc/self/exe itself, a process would be
/// called "exe" in process lists.
std::string ownProgramFile()
{
#if defined(__linux__)
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0 && length < static_cast<ssize_t>(sizeof self - 1))
        return std::string(self, static_cast<std::size_t>(length));
#endif
    return std::string();
}

/// Sets the tunable for the program started next, noting what the user had,
/// when that start is worth it on this glibc and kernel; false when it is
/// not.
bool setTunableIfUseful(const char* kernelModeFile)
{
#if defined(__linux__) && defined(__GLIBC__)
    // Older glibc ignores the tunable: a restart would only cost time.
    int major = 0;
    int minor = 0;
    if (std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor) != 2 || major < 2 || (major == 2 && minor < 35))
        return false;
    std::ifstream file(kernelModeFile);
    const std::string mode((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const char* tunables = std::getenv(kTunablesVariable);
    if (!restartWanted(mode, tunables))
        return false;
    const std::string user = tunables ? kUserValuePrefix + std::string(tunables) : std::string(kUserHadNone);
    const std::string withHugePages = tunablesWithHugePages(tunables);
    return ::setenv(kUserTunablesVariable, user.c_str(), 1) == 0 &&
           ::setenv(kTunablesVariable, withHugePages.c_str(), 1) == 0;
#else
    (void)kernelModeFile;
    return false;
#endif
}

/// Puts GLIBC_TUNABLES back as the user had it when a start added the
/// tunable; the tunable stays in force for this process, which read it when
/// it started.
void restoreUserTunables()
{
    const char* user = std::getenv(kUserTunablesVariable);
    if (!user)
        return;
    if (std::strncmp(user, kUserValuePrefix, std::strlen(kUserValuePrefix)) == 0)
        ::setenv(kTunablesVariable, user + std::strlen(kUserValuePrefix), 1);
    else
        ::unsetenv(kTunablesVariable);
    ::unsetenv(kUserTunablesVariable);
}
} // namespace

int startBeside(char** argv, const char* fileName, const char* kernelModeFile)
{
    std::string program = ownProgramFile();
    if (!program.empty()) {
        const std::size_t slash = program.rfind('/');
        program = program.substr(0, slash == std::string::npos ? 0 : slash + 1) + fileName;
    }
    if (program.empty() || !argv || !argv[0]) {
        std::fprintf(stderr, "Cannot find the program %s beside this launcher.\n", fileName);
        return 127;
    }
    setTunableIfUseful(kernelModeFile);
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "Cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 127;
}

void beginProgram(char** argv, const char* kernelModeFile)
{
#if defined(__linux__) && defined(__GLIBC__)
    const std::string self = argv && argv[0] ? ownProgramFile() : std::string();
    // Started with the tunable (by the launcher, or by this call before the
    // exec), the program is not started again: `restartWanted` says no.
    if (!self.empty() && setTunableIfUseful(kernelModeFile))
        ::execv(self.c_str(), argv);
#else
    (void)argv;
    (void)kernelModeFile;
#endif
    restoreUserTunables();
}
} // namespace LargePageMemory
