#pragma once

#include <string>

namespace Networking
{

/// Operating-system families as the user-agent text names them.
enum OperatingSystemFamily
{
    OS_CLASSIC_MAC,
    OS_MAC_OS_X,
    OS_WINDOWS_9X,
    OS_WINDOWS_NT,
    OS_MICROWINDOWS,
    OS_WINDOWS_CE,
    OS_LINUX,
    OS_FREEBSD,
    OS_OPENBSD,
    OS_NETBSD,
    OS_SOLARIS,
    OS_AIX,
    OS_HPUX,
    OS_OTHER_UNIX,
    OS_DOS,
    OS_OS2,
    OS_UNKNOWN
};

/// The family's text in a user agent, e.g. "Windows NT" or "Linux".
const char* operatingSystemFamilyText(OperatingSystemFamily family);

/// "name/version (family major.minor)", identifying the application and the
/// running system to web services, e.g. "Lumaret/1.9 (Linux 6.1)".
std::string makeUserAgent(const std::string& version, const std::string& applicationName);

/// The same text for a given system, as `makeUserAgent` builds it for the
/// running one.
std::string makeUserAgent(const std::string& version, const std::string& applicationName, OperatingSystemFamily family,
                          int majorVersion, int minorVersion);

} // namespace Networking
