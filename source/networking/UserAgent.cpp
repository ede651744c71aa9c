/*
 * Builds the text by which the program names itself and its system to web services. The
 * two-argument makeUserAgent asks the kernel through uname, maps the kernel's name to a family and
 * hands the result to the five-argument overload, which does the formatting. Nothing is cached, so
 * each call asks the kernel again.
 */
#include "networking/UserAgent.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

namespace Networking
{

const char* operatingSystemFamilyText(OperatingSystemFamily family)
{
    switch (family) {
    case OS_CLASSIC_MAC:
        return "Macintosh; Mac OS";
    case OS_MAC_OS_X:
        return "Macintosh; Mac OS X";
    case OS_WINDOWS_9X:
        return "Windows";
    case OS_WINDOWS_NT:
        return "Windows NT";
    case OS_MICROWINDOWS:
        return "Windows";
    case OS_WINDOWS_CE:
        return "Windows CE";
    case OS_LINUX:
        return "Linux";
    case OS_FREEBSD:
        return "FreeBSD";
    case OS_OPENBSD:
        return "OpenBSD";
    case OS_NETBSD:
        return "NetBSD";
    case OS_SOLARIS:
        return "Solaris";
    case OS_AIX:
        return "AIX";
    case OS_HPUX:
        return "HP/UX";
    case OS_OTHER_UNIX:
        return "UNIX";
    case OS_DOS:
        return "DOS";
    case OS_OS2:
        return "OS/2";
    // There is no default label, so a compiler can warn when a new family has no text here. A
    // value outside the enum also ends at the return below.
    case OS_UNKNOWN:
        break;
    }
    return "Unknown";
}

std::string makeUserAgent(const std::string& version, const std::string& applicationName, OperatingSystemFamily family,
                          int majorVersion, int minorVersion)
{
    return applicationName + "/" + version + " (" + operatingSystemFamilyText(family) + " " +
           std::to_string(majorVersion) + "." + std::to_string(minorVersion) + ")";
}

std::string makeUserAgent(const std::string& version, const std::string& applicationName)
{
    // The program runs on Unix-like systems only: the kernel's name and
    // release ("6.1.0-13-amd64") give the family and the version numbers.
    OperatingSystemFamily family = OS_UNKNOWN;
    int majorVersion = 0;
    int minorVersion = 0;
    utsname system{};
    if (uname(&system) == 0) {
        static const struct
        {
            const char* name;
            OperatingSystemFamily family;
        } kKernels[] = {{"Linux", OS_LINUX},     {"Darwin", OS_MAC_OS_X}, {"FreeBSD", OS_FREEBSD},
                        {"OpenBSD", OS_OPENBSD}, {"NetBSD", OS_NETBSD},   {"SunOS", OS_SOLARIS},
                        {"AIX", OS_AIX},         {"HP-UX", OS_HPUX}};
        // Once uname has answered, a kernel missing from the table counts as UNIX. OS_UNKNOWN
        // stays only when the call fails, and the text then ends in "(Unknown 0.0)".
        family = OS_OTHER_UNIX;
        for (const auto& kernel : kKernels) {
            if (std::strcmp(system.sysname, kernel.name) == 0) {
                family = kernel.family;
            }
        }
        // Reading stops after the second number, so "6.1.0-13-amd64" gives 6 and 1. A release with
        // a single number, such as "9", fills only the major version and the minor one is 0.
        if (std::sscanf(system.release, "%d.%d", &majorVersion, &minorVersion) < 2) {
            minorVersion = 0;
        }
    }
    return makeUserAgent(version, applicationName, family, majorVersion, minorVersion);
}

} // namespace Networking
