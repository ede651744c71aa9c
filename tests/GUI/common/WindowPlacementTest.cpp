#include "GUI/common/WindowPlacement.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using GUI::WindowPlacement;
using Point = WindowPlacement::Point;
using Rect = WindowPlacement::Rect;

// A maximised main window on a 1280 x 1024 screen: its content starts below
// the title and menu bars.
const Rect kScreen{0, 0, 1280, 1024};
const Rect kMaximised{0, 52, 1280, 950};

TEST(WindowPlacement, CentresOverTheContentWhereTheWindowFits)
{
    struct Case
    {
        const char* name;
        Rect content;
        int width, height;
        Point expected;
    };
    const Case cases[] = {
        {"inside a window in the middle", {100, 150, 800, 600}, 400, 300, {300, 300}},
        {"maximised", kMaximised, 500, 400, {390, 327}},
        // Taller than the content: its top edge at the content's top, below
        // the menus, and its bottom edge still on the screen.
        {"taller than the content", {100, 150, 800, 300}, 400, 500, {300, 150}},
        // The parent hangs off the left of the screen: on the screen.
        {"parent partly off the screen", {-300, 100, 600, 400}, 400, 200, {0, 200}},
        // Larger than the screen: its top-left corner on it.
        {"larger than the screen", kMaximised, 1400, 1100, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowPlacement::centredOver(c.content, kScreen, c.width, c.height), c.expected);
    }
}

TEST(WindowPlacement, TheCornerIsTheContentsTopLeftBelowTheMenus)
{
    EXPECT_EQ(WindowPlacement::atCornerOf(kMaximised, kScreen, 600, 500), (Point{0, 52}));
    EXPECT_EQ(WindowPlacement::atCornerOf(Rect{200, 180, 700, 500}, kScreen, 300, 200), (Point{200, 180}));
    // Where the room below the menus is too short, the screen wins: the
    // window's bottom edge, where its buttons are, stays on it.
    EXPECT_EQ(WindowPlacement::atCornerOf(Rect{0, 52, 800, 520}, Rect{0, 0, 800, 600}, 400, 580), (Point{0, 20}));
}

// A window the user left somewhere opens there again, moved only as far as
// it must.
TEST(WindowPlacement, WithinMovesAWindowOnlyAsFarAsItMust)
{
    struct Case
    {
        const char* name;
        Point wanted;
        Point expected;
    };
    const Case cases[] = {
        {"over the content already", {300, 400}, {300, 400}}, {"over the menus", {300, 10}, {300, 52}},
        {"past the right edge", {1100, 400}, {880, 400}},     {"past the bottom", {300, 900}, {300, 702}},
        {"left of the screen", {-50, 400}, {0, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowPlacement::within(kMaximised, kScreen, c.wanted, 400, 300), c.expected);
    }
}

} // namespace
