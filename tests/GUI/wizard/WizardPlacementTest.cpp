#include "GUI/wizard/WizardPlacement.h"

#include <gtest/gtest.h>

namespace
{
using GUI::WizardPlacement;
using Rect = WizardPlacement::Rect;
using PlacementPoint = WizardPlacement::Point;

TEST(WizardPlacement, GoesBesideThePictureWhereTheScreenLeavesRoom)
{
    const Rect screen{0, 0, 1280, 1024};
    struct Case
    {
        const char* name;
        Rect picture;
        int width, height;
        PlacementPoint expected;
    };
    const Case cases[] = {
        {"room on the right", {0, 100, 700, 600}, 500, 400, {700, 100}},
        {"room on the left only", {600, 100, 680, 600}, 500, 400, {100, 100}},
        {"room below only", {0, 0, 1280, 600}, 500, 400, {0, 600}},
        {"room above only", {0, 500, 1280, 524}, 500, 400, {0, 100}},
        {"right, moved up into the screen", {0, 900, 700, 100}, 500, 400, {700, 624}},
        // A maximised main window: no room anywhere; every spot covers as
        // much, and the first preference (right, moved into the screen) wins.
        {"no room: equal cover", {0, 0, 1280, 1024}, 500, 400, {780, 0}},
        // The picture leaves a margin top and left: the corner there covers
        // the least of it.
        {"no room, picture off centre", {100, 50, 1180, 974}, 500, 400, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlacementPoint at = WizardPlacement::besidePicture(screen, c.picture, {}, c.width, c.height);
        EXPECT_EQ(at.x, c.expected.x);
        EXPECT_EQ(at.y, c.expected.y);
        // Always on the screen.
        EXPECT_GE(at.x, screen.x);
        EXPECT_GE(at.y, screen.y);
        EXPECT_LE(at.x + c.width, screen.x + screen.width);
        EXPECT_LE(at.y + c.height, screen.y + screen.height);
    }
}

// Where there is no room beside the picture, the region the page works on
// (the reference area drawn on the colour page) stays in view first, and
// then as much of the picture as can.
TEST(WizardPlacement, KeepsClearOfTheRegionWhereThereIsNoRoom)
{
    const Rect screen{0, 0, 1280, 1024};
    const Rect wholeScreen{0, 0, 1280, 1024};
    struct Case
    {
        const char* name;
        Rect picture;
        Rect region;
        PlacementPoint expected;
    };
    const Case cases[] = {
        // Every spot covers as much of the picture; right of it (moved into
        // the screen) would cover the region, left of it does not.
        {"region top right", wholeScreen, {900, 50, 200, 150}, {0, 0}},
        {"region top left", wholeScreen, {100, 50, 200, 150}, {780, 0}},
        // Along the top both sides cover it: the lower corners do not.
        {"region across the top", wholeScreen, {0, 0, 1280, 300}, {0, 624}},
        // A picture with a margin on the left: of the spots clear of the
        // region, the one covering the least of the picture.
        {"margin left, region bottom right", {200, 0, 1080, 1024}, {1000, 800, 100, 100}, {0, 0}},
        // Room beside the picture wins over everything.
        {"room on the right", {0, 100, 700, 600}, {600, 200, 50, 50}, {700, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlacementPoint at = WizardPlacement::besidePicture(screen, c.picture, c.region, 500, 400);
        EXPECT_EQ(at.x, c.expected.x);
        EXPECT_EQ(at.y, c.expected.y);
        EXPECT_EQ(WizardPlacement::overlap(c.region, {at.x, at.y, 500, 400}), 0);
    }
}

// What a person met: a portrait fitted in a maximised main window at
// 1280 x 1024 (margins beside it in the display), a small picture in the
// middle of the display, and a small picture at 800 x 600 (a panel of 28
// pixels on top). The wizard stands beside the picture and wholly on the
// screen.
TEST(WizardPlacement, StandsBesideAPortraitOrASmallPictureWhollyOnTheScreen)
{
    struct Case
    {
        const char* name;
        Rect screen;
        Rect picture;
        int width, height;
        PlacementPoint expected;
    };
    const Case cases[] = {
        // The portrait's right edge at 768 leaves 512 pixels.
        {"portrait at 1280 x 1024", {0, 0, 1280, 1024}, {181, 60, 587, 880}, 501, 490, {768, 60}},
        {"small picture at 1280 x 1024", {0, 0, 1280, 1024}, {420, 380, 160, 120}, 501, 490, {580, 380}},
        // Right of it, moved up so that the buttons stay on the screen.
        {"small picture at 800 x 600", {0, 28, 800, 572}, {100, 200, 160, 120}, 501, 490, {260, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlacementPoint at = WizardPlacement::besidePicture(c.screen, c.picture, {}, c.width, c.height);
        EXPECT_EQ(at.x, c.expected.x);
        EXPECT_EQ(at.y, c.expected.y);
        EXPECT_GE(at.x, c.screen.x);
        EXPECT_GE(at.y, c.screen.y);
        EXPECT_LE(at.x + c.width, c.screen.x + c.screen.width);
        EXPECT_LE(at.y + c.height, c.screen.y + c.screen.height);
    }
}

TEST(WizardPlacement, AWindowLargerThanTheScreenKeepsItsTopLeftOnIt)
{
    const PlacementPoint at = WizardPlacement::besidePicture({10, 20, 300, 200}, {10, 20, 300, 200}, {}, 400, 300);
    EXPECT_EQ(at.x, 10);
    EXPECT_EQ(at.y, 20);
}

TEST(WizardPlacement, OverlapIsTheCoveredArea)
{
    EXPECT_EQ(WizardPlacement::overlap({0, 0, 10, 10}, {5, 5, 10, 10}), 25);
    EXPECT_EQ(WizardPlacement::overlap({0, 0, 10, 10}, {10, 0, 5, 5}), 0);
    EXPECT_EQ(WizardPlacement::overlap({0, 0, 10, 10}, {-5, -5, 30, 30}), 100);
}

} // namespace
