#include "foundation/LargePageMemory.h"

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

namespace ProcessingEngine
{
namespace
{
constexpr const char* kTunable = "glibc.malloc.hugetlb";
}

bool LargePageMemory::restartWanted(const std::string& kernelMode, const char* tunables)
{
    if (kernelMode.find("[madvise]") == std::string::npos)
        return false;
    return !tunables || std::strstr(tunables, kTunable) == nullptr;
}

std::string LargePageMemory::tunablesWithHugePages(const char* tunables)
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

/// Sets the tunable for the program started next when a restart would be
/// wanted on this glibc and kernel; false when it is not wanted.
bool setTunableIfUseful()
{
#if defined(__linux__) && defined(__GLIBC__)
    // Older glibc ignores the tunable: a restart would only cost time.
    int major = 0;
    int minor = 0;
    if (std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor) != 2 || major < 2 || (major == 2 && minor < 35))
        return false;
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    const std::string mode((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (!LargePageMemory::restartWanted(mode, tunables))
        return false;
    return ::setenv("GLIBC_TUNABLES", LargePageMemory::tunablesWithHugePages(tunables).c_str(), 1) == 0;
#else
    return false;
#endif
}
} // namespace

int LargePageMemory::startBeside(char** argv, const char* fileName)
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
    setTunableIfUseful();
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "Cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 127;
}

void LargePageMemory::restartWithHugePagesIfUseful(char** argv)
{
#if defined(__linux__) && defined(__GLIBC__)
    if (!argv || !argv[0])
        return;
    const std::string self = ownProgramFile();
    if (self.empty() || !setTunableIfUseful())
        return;
    ::execv(self.c_str(), argv);
    // The program goes on as it is; the variable stays set, so programs it
    // starts still get the setting and nothing tries again.
#else
    (void)argv;
#endif
}
} // namespace ProcessingEngine
