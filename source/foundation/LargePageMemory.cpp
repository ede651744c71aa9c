#include "foundation/LargePageMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#if defined(__linux__) && defined(__GLIBC__)
#include <gnu/libc-version.h>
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

void LargePageMemory::restartWithHugePagesIfUseful(char** argv)
{
#if defined(__linux__) && defined(__GLIBC__)
    // Older glibc ignores the tunable: a restart would only cost time.
    int major = 0;
    int minor = 0;
    if (std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor) != 2 || major < 2 || (major == 2 && minor < 35))
        return;
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    const std::string mode((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (!argv || !argv[0] || !restartWanted(mode, tunables))
        return;
    // The program's own file by its real name: started through
    // /proc/self/exe, the process would be called "exe" in process lists.
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof self - 1))
        return;
    self[length] = '\0';
    const std::string wanted = tunablesWithHugePages(tunables);
    if (::setenv("GLIBC_TUNABLES", wanted.c_str(), 1) != 0)
        return;
    ::execv(self, argv);
    // The program goes on as it is; the variable stays set, so programs it
    // starts still get the setting and nothing tries again.
#else
    (void)argv;
#endif
}
} // namespace ProcessingEngine
