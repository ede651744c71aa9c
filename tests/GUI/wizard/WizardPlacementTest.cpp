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
        const PlacementPoint at = WizardPlacement::besidePicture(screen, c.picture, c.width, c.height);
        EXPECT_EQ(at.x, c.expected.x);
        EXPECT_EQ(at.y, c.expected.y);
        // Always on the screen.
        EXPECT_GE(at.x, screen.x);
        EXPECT_GE(at.y, screen.y);
        EXPECT_LE(at.x + c.width, screen.x + screen.width);
        EXPECT_LE(at.y + c.height, screen.y + screen.height);
    }
}

TEST(WizardPlacement, AWindowLargerThanTheScreenKeepsItsTopLeftOnIt)
{
    const PlacementPoint at = WizardPlacement::besidePicture({10, 20, 300, 200}, {10, 20, 300, 200}, 400, 300);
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
