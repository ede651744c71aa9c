#include "GUI/common/UserFolders.h"

#include <cstdlib>

namespace GUI
{

namespace
{

std::string xdgBase(const char* variable, const char* fallbackBelowHome)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/" + fallbackBelowHome;
}

} // namespace

std::string UserFolders::configBase()
{
    return xdgBase("XDG_CONFIG_HOME", ".config");
}

std::string UserFolders::configFolder()
{
    return configBase() + "/" + kProductName;
}

std::string UserFolders::cacheBase()
{
    return xdgBase("XDG_CACHE_HOME", ".cache");
}

std::string UserFolders::cacheFolder()
{
    return cacheBase() + "/" + kProductName;
}

} // namespace GUI
