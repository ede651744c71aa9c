#include "app/LumaretWindow.h"

#include "support/GUITestHarness.h"

#include <gtest/gtest.h>

namespace
{
TEST(LumaretWindowSmoke, Builds)
{
    auto* window = new LumaretWindow("Lumaret", wxSize(800, 600));
    ASSERT_TRUE(GUITest::showAndWait(window));
    GUITest::pumpFor(500);
    window->Destroy();
    GUITest::pumpEvents();
}
} // namespace
