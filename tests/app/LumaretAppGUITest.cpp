// The lumaret program itself, started as a user starts it, on the test
// program's X server.

#include "support/GUITestHarness.h"

#include <wx/utils.h>

#include <gtest/gtest.h>

#include <chrono>

namespace
{

struct Start
{
    const char* name;
    const char* arguments;
};

TEST(LumaretProgram, EndsBeforeAnyWindowOnABadCommandLine)
{
    const Start starts[] = {{"two images", " first.jpg second.jpg"}, {"an unknown option", " -x"}};
    for (const Start& start : starts)
    {
        SCOPED_TRACE(start.name);
        const auto begin = std::chrono::steady_clock::now();
        wxArrayString output;
        wxArrayString errors;
        const long status =
            wxExecute(wxString(LUMARET_PROGRAM) + start.arguments, output, errors, wxEXEC_SYNC | wxEXEC_NODISABLE);
        EXPECT_NE(status, 0);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
    }
}

} // namespace
