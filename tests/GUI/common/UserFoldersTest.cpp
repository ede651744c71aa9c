/*
 * Checks which folders UserFolders gives for settings and cache: the XDG variable if it holds an
 * absolute path, otherwise a default below HOME, with the program's own folder name added. The
 * test sets the environment through ScopedVariable, which puts the former values back.
 */
#include "GUI/common/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using GUI::UserFolders;

namespace
{

/// Sets (or, with no value, removes) an environment variable for one scope.
class ScopedVariable
{
public:
    ScopedVariable(const char* theName, std::optional<std::string> value) : name(theName)
    {
        // The value is copied into a string because the pointer from getenv may no longer be valid
        // after setenv or unsetenv.
        if (const char* old = std::getenv(name))
            previous = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        // A variable that was not set is removed again, not left empty.
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name;
    std::optional<std::string> previous;
};

} // namespace

TEST(UserFolders, XDGVariablesCountOnlyWhenAbsolute)
{
    struct Row
    {
        const char* name;
        // No value removes the variable and "" sets it to empty; both must lead to the default.
        std::optional<std::string> config;
        std::optional<std::string> cache;
        const char* configFolder;
        const char* cacheFolder;
    };
    const Row rows[] = {
        {"both set", "/x/conf", "/y/cache", "/x/conf/Lumaret", "/y/cache/Lumaret"},
        {"unset", std::nullopt, std::nullopt, "/home/pat/.config/Lumaret", "/home/pat/.cache/Lumaret"},
        {"empty", "", "", "/home/pat/.config/Lumaret", "/home/pat/.cache/Lumaret"},
        {"relative: ignored", "conf", "./cache", "/home/pat/.config/Lumaret", "/home/pat/.cache/Lumaret"},
    };
    const ScopedVariable home("HOME", "/home/pat");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ScopedVariable config("XDG_CONFIG_HOME", row.config);
        const ScopedVariable cache("XDG_CACHE_HOME", row.cache);
        EXPECT_EQ(UserFolders::configFolder(), row.configFolder);
        EXPECT_EQ(UserFolders::cacheFolder(), row.cacheFolder);
    }
}
