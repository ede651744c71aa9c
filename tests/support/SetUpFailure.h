#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace TestSupport
{
/// Ends the test program at once with a failure when the global set-up that
/// just ran (its display, its OpenGL context) failed. GoogleTest would go on
/// and report every test of the program as skipped, and CTest counts a
/// skipped test as no failure: a test without its display or context would
/// pass the run. Call at the end of an environment's SetUp; `what` names
/// what could not be had. Returns only when the set-up succeeded.
inline void endIfSetUpFailed(const char* what)
{
    if (!::testing::Test::HasFailure())
        return;
    std::cout.flush();
    std::cerr << "test harness: " << what << " could not be had (see above); every test of this program fails"
              << std::endl;
    std::fflush(nullptr);
    // Not exit(): the toolkit or the X connection may be half made, and
    // their destructors are not to run on that.
    std::_Exit(1);
}
} // namespace TestSupport
