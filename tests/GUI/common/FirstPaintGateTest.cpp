// What waits for the main window's first paint runs after it, once, in order,
// and never after a failed graphics check.
#include "GUI/common/FirstPaintGate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using GUI::FirstPaintGate;

TEST(FirstPaintGate, WaitingActionsRunOnceInOrderWhenItOpens)
{
    FirstPaintGate gate;
    std::vector<std::string> ran;
    gate.callAfter([&] { ran.push_back("open the photograph"); });
    gate.callAfter([&] { ran.push_back("check for updates"); });
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(gate.isOpen());

    gate.open();
    EXPECT_EQ(ran, (std::vector<std::string>{"open the photograph", "check for updates"}));
    gate.open();
    EXPECT_EQ(ran.size(), 2u);
    // Once open, an action runs at once.
    gate.callAfter([&] { ran.push_back("later"); });
    EXPECT_EQ(ran.back(), "later");
    EXPECT_EQ(ran.size(), 3u);
}

TEST(FirstPaintGate, AfterAFailedCheckNothingEverRuns)
{
    FirstPaintGate gate;
    int runs = 0;
    gate.callAfter([&] { ++runs; });
    gate.fail();
    gate.callAfter([&] { ++runs; });
    gate.open();
    gate.callAfter([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(gate.isOpen());
}

} // namespace
