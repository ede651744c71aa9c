// The see-through window's input handlers, called as the gesture engine calls
// them, against a renderer stand-in that records what it is told.

#include "GUI/gestures/IDPWRGestureGUILayer.h"
#include "GUI/gestures/GEEventStatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace GUI;

namespace
{
// Turns each call into a line of text in the order received, so one comparison covers arguments,
// order and the absence of further calls.
class RecordingRenderer : public IDPWindowRendererControl
{
public:
    void setDisplayMode(int mode) override { calls.push_back("mode " + std::to_string(mode)); }
    void setWindowCentre(float x, float y) override
    {
        // Converted to whole numbers because std::to_string would print a float as "200.000000". A
        // long long also holds -2147483648 without trouble.
        calls.push_back("centre " + std::to_string(static_cast<long long>(x)) + " " +
                        std::to_string(static_cast<long long>(y)));
    }
    void hideOverlays() override { calls.push_back("hide"); }
    void showOverlays() override { calls.push_back("show"); }
    std::vector<std::string> calls;
};

class LayerFixture : public ::testing::Test
{
protected:
    // Declared before the layer, which is given its address: members are built in this order and
    // destroyed in reverse, so the renderer is there for as long as the fixture's layer is.
    RecordingRenderer renderer;
    std::shared_ptr<IDPWRGestureGUILayer> layer = std::make_shared<IDPWRGestureGUILayer>(&renderer);
};
} // namespace

TEST_F(LayerFixture, IDPWRGestureGUILayer_HasMouseAndKeyboardHandlersOnly)
{
    EXPECT_NE(layer->getMouseEventHandler(), nullptr);
    EXPECT_NE(layer->getKeyboardEventHandler(), nullptr);
    // A part the layer does not have is reported as null, and the gestures as an empty list.
    EXPECT_EQ(layer->getWindowEventHandler(), nullptr);
    EXPECT_EQ(layer->getOverlayLayer(), nullptr);
    EXPECT_TRUE(layer->getGestures().empty());
}

TEST_F(LayerFixture, IDPWRMouseHandler_FollowsThePointerAndLetsOthersSeeIt)
{
    const auto mouse = layer->getMouseEventHandler();
    EXPECT_EQ(mouse->onMove(7, 200, 150, 0, 10), GES_SEEN);
    // Both leaving and entering move the centre far outside the image, whatever position comes
    // with the event. The window appears again with the next move, which brings a real position.
    EXPECT_EQ(mouse->onBoundary(7, false, 399, 150, 0, 20), GES_SEEN);
    EXPECT_EQ(mouse->onBoundary(7, true, 0, 150, 0, 30), GES_SEEN);
    const std::vector<std::string> want = {"centre 200 150", "centre -2147483648 -2147483648",
                                           "centre -2147483648 -2147483648"};
    EXPECT_EQ(renderer.calls, want);
    // Buttons and the wheel are left to the layers below.
    EXPECT_EQ(mouse->onButton(7, 0, 0, 1, 200, 150, 40), GES_IGNORED);
    EXPECT_EQ(mouse->onWheel(7, 0, 1.0f, 200, 150, 0, 50), GES_IGNORED);
}

TEST_F(LayerFixture, IDPWRKeyboardHandler_SpaceAndHWithoutModifiers)
{
    // An empty calls list means that the renderer must not be told anything.
    struct Row
    {
        const char* name;
        int character;
        int modifiers;
        bool down;
        int status;
        std::vector<std::string> calls;
    };
    // Characters are compared exactly: 72 is "H" and 104 is "h", so just the first one counts. The
    // down and up rows are pairs, in which the release undoes the press: mode 1 then mode 0, hide
    // then show.
    const Row rows[] = {
        {"space down", 32, 0, true, GES_TAKEN, {"mode 1"}},
        {"space up", 32, 0, false, GES_TAKEN, {"mode 0"}},
        {"H down", 72, 0, true, GES_TAKEN, {"hide"}},
        {"H up", 72, 0, false, GES_TAKEN, {"show"}},
        {"space with left Ctrl", 32, 0x4, true, GES_IGNORED, {}},
        {"H with right Shift", 72, 0x2, true, GES_IGNORED, {}},
        {"another key", 65, 0, true, GES_IGNORED, {}},
        {"lower-case h", 104, 0, true, GES_IGNORED, {}},
    };
    const auto keyboard = layer->getKeyboardEventHandler();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The renderer is shared by the rows, so what the previous row left must go before the
        // comparison.
        renderer.calls.clear();
        EXPECT_EQ(keyboard->onKey(7, row.character, row.modifiers, 0, 0, row.down, 100), row.status);
        EXPECT_EQ(renderer.calls, row.calls);
        // Keys without text are never the window's.
        EXPECT_EQ(keyboard->onSpecialKey(7, 5, row.modifiers, 0, 0, row.down, 100), GES_IGNORED);
    }
}
