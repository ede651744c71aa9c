/*
 * Checks the user agent text for explicit system values, the name of each system family in the
 * table, and the text for the running system. That last test reads its expected version from
 * `/proc`, so it holds only on Linux.
 */
#include "networking/UserAgent.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace Networking;

TEST(UserAgent, GivenSystem_NamesApplicationFamilyAndVersion)
{
    EXPECT_EQ(makeUserAgent("1.9", "Lumaret", OS_WINDOWS_NT, 6, 1), "Lumaret/1.9 (Windows NT 6.1)");
    EXPECT_EQ(makeUserAgent("1.9", "Lumaret", OS_MAC_OS_X, 10, 15), "Lumaret/1.9 (Macintosh; Mac OS X 10.15)");
    struct Row
    {
        OperatingSystemFamily family;
        const char* text;
    };
    const Row rows[] = {{OS_CLASSIC_MAC, "Macintosh; Mac OS"},
                        {OS_WINDOWS_9X, "Windows"},
                        {OS_MICROWINDOWS, "Windows"},
                        {OS_WINDOWS_CE, "Windows CE"},
                        {OS_HPUX, "HP/UX"},
                        {OS_OTHER_UNIX, "UNIX"},
                        {OS_OS2, "OS/2"},
                        {OS_UNKNOWN, "Unknown"}};
    for (const Row& row : rows) {
        EXPECT_STREQ(operatingSystemFamilyText(row.family), row.text);
    }
}

TEST(UserAgent, RunningSystem_FromTheKernelsNameAndRelease)
{
    // A second route to the same facts: the kernel's own files.
    std::string type, release;
    std::ifstream("/proc/sys/kernel/ostype") >> type;
    std::ifstream("/proc/sys/kernel/osrelease") >> release;
    ASSERT_EQ(type, "Linux");
    const std::size_t firstDot = release.find('.');
    // Keeps the digits after the first dot and cuts the rest: "5.15.0-91-generic" has its first
    // dot at 1 and the next non-digit at 4, giving "5.15". A release such as "6.1" yields npos,
    // and `substr` then takes it whole.
    const std::size_t end = release.find_first_not_of("0123456789", firstDot + 1);
    const std::string version = release.substr(0, end);
    EXPECT_EQ(makeUserAgent("1.9", "Lumaret"), "Lumaret/1.9 (Linux " + version + ")");
}
