#include "GUI/common/DecimalText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
using GUI::DecimalText;

TEST(DecimalText, TakesThePointAndTheUsersOwnSeparator)
{
    struct Case
    {
        const char* text;
        const char* separator;
        bool taken;
        double value;
    };
    const Case cases[] = {
        {"1.5", ",", true, 1.5},
        {"1,5", ",", true, 1.5},
        {"-0,25", ",", true, -0.25},
        {" 1,5", ",", false, 0.0},
        {"+2", ",", true, 2.0},
        {",5", ",", true, 0.5},
        {"3,", ",", true, 3.0},
        {"1e3", ",", true, 1000.0},
        {"1.5", ".", true, 1.5},
        // Where a comma is no decimal separator it is not one.
        {"1,5", ".", false, 0.0},
        {"1,5", "", false, 0.0},
        // A separator of more than one byte (Arabic's U+066B).
        {"2\xD9\xAB"
         "5",
         "\xD9\xAB", true, 2.5},
        // Grouping and a decimal comma together are not guessed at.
        {"1.234,5", ",", false, 0.0},
        {"1,2,3", ",", false, 0.0},
        {"1.2.3", ",", false, 0.0},
        {"", ",", false, 0.0},
        {"  ", ",", false, 0.0},
        {"abc", ",", false, 0.0},
        {"12a", ",", false, 0.0},
        {"+-1", ",", false, 0.0},
        {"inf", ",", false, 0.0},
        {"nan", ",", false, 0.0},
        {"1e999", ",", false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" with \"" + c.separator + "\"");
        double value = -7.0;
        EXPECT_EQ(DecimalText::parse(c.text, c.separator, &value), c.taken);
        EXPECT_EQ(value, c.taken ? c.value : -7.0);
    }
}

/// Sets an environment variable for its life and puts the old value back.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : name(name)
    {
        const char* old = std::getenv(name);
        had = old != nullptr;
        if (had)
            previous = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had)
            ::setenv(name, previous.c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    const char* name;
    bool had = false;
    std::string previous;
};

// scripts/setup makes the German locale; the tests of typed numbers use it.
TEST(DecimalText, ReadsTheSeparatorOfTheLocaleTheEnvironmentNames)
{
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv numeric("LC_NUMERIC", nullptr);
    {
        ScopedEnv lang("LANG", "de_DE.UTF-8");
        EXPECT_EQ(DecimalText::userSeparator(), ",") << "is the de_DE.UTF-8 locale installed (scripts/setup)?";
        double value = 0.0;
        ASSERT_TRUE(DecimalText::parse("1,5", &value));
        EXPECT_EQ(value, 1.5);
    }
    {
        // LC_ALL comes before LANG.
        ScopedEnv lang("LANG", "de_DE.UTF-8");
        ScopedEnv over("LC_ALL", "C");
        EXPECT_EQ(DecimalText::userSeparator(), ".");
    }
    {
        ScopedEnv lang("LANG", "xx_NOWHERE.UTF-8");
        EXPECT_EQ(DecimalText::userSeparator(), ".");
    }
}

} // namespace
