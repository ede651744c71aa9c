/*
 * Tests the gesture that lets the user drag a rectangle over an image, from mouse events to the
 * listener. A layer with a select-rectangle interpreter is added to the GUI engine, which makes
 * the gesture available under a generated name. A left press starts the drag, moves shift the
 * current corner, and a release, another button's press or a lost capture ends it. The listener
 * then receives one rectangle in image coordinates, with ordered corners and a minimum size.
 */
#include "GUI/gestures/GGUIESelectRectGesture.h"

#include "GUI/gestures/GEMousePointer.h"
#include "GUI/gestures/GGUIESelectRectGIListener.h"
#include "GUI/gestures/GGUIESelectRectGestureInterpreter.h"
#include "GUI/gestures/GGUIESelectRectGestureOverlay.h"
#include "GUI/gestures/GestureGUIEngineLayer.h"
#include "GUI/gestures/GestureTestDoubles.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace GUI;
using namespace GestureTest;

namespace
{

class RecordingListener : public GGUIESelectRectGIListener
{
public:
    // The tests expect this 2 back from the button emission that ends the drag.
    int rectSelected(double x, double y, double width, double height) override
    {
        rects.push_back({x, y, width, height});
        return 2;
    }
    std::vector<std::array<double, 4>> rects;
};

/// A region-picking tool: one select-rectangle interpreter, nothing else.
struct PickerLayer
{
    explicit PickerLayer(GGUIESelectRectGIListener* listener)
        : interpreter(std::make_shared<GGUIESelectRectGestureInterpreter>(listener)),
          layer(std::make_shared<GestureGUIEngineLayer>(nullptr, interpreter))
    {}
    // Declared before layer because the layer's initializer takes the interpreter.
    std::shared_ptr<GGUIESelectRectGestureInterpreter> interpreter;
    std::shared_ptr<GestureGUIEngineLayer> layer;
};

struct SelectRectFixture : public ::testing::Test
{
    // Runs after all members are built, so picker.layer already exists.
    SelectRectFixture() { rig.gui->addLayer(picker.layer, true); }

    // The name stands for button 0, constrained, coordinate system 0, as the name table below
    // shows. The result is null if the engine has no such gesture.
    std::shared_ptr<GGUIESelectRectGesture> gesture()
    {
        return std::dynamic_pointer_cast<GGUIESelectRectGesture>(rig.engine->findGesture("SelectRect_left_c_cssi"));
    }

    EngineRig rig;
    // Must come before picker, which keeps its address.
    RecordingListener listener;
    PickerLayer picker{&listener};
};

} // namespace

// The name joins the button, an optional "_c" for constrained and the coordinate system, so
// different parameters give different names. Systems 0 and 1 become "cssi" and "csr"; 2 is
// refused.
TEST(GGUIESelectRectGesture, GenerateGestureName_EncodesItsParameters)
{
    struct Row
    {
        int button;
        bool constrained;
        int system;
        const char* name;
    };
    const Row rows[] = {{0, true, 0, "SelectRect_left_c_cssi"},
                        {1, false, 0, "SelectRect_middle_cssi"},
                        {2, false, 1, "SelectRect_right_csr"},
                        {4, true, 0, "SelectRect_AUX1_c_cssi"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GGUIESelectRectGesture::generateGestureName(row.button, row.constrained, row.system), row.name);
    }
    try {
        GGUIESelectRectGesture::generateGestureName(0, true, 2);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
        EXPECT_EQ(e.getDetails(),
                  "An unrecognised coordinate system was passed to GUI::GGUIESelectRectGesture::generateGestureName");
    }
}

TEST_F(SelectRectFixture, Drag_ReportsTheOrderedRectangleOnce)
{
    // Window 1, action 0 for a press, button 0 for left, held buttons 1, position 10, 10. Action 1
    // is a release and 2 a double-click.
    rig.mouse->emitButton(1, 0, 0, 1, 10, 10, 0);
    EXPECT_TRUE(gesture()->isActive());
    EXPECT_TRUE(rig.overlay->hasOverlay(gesture()->getOverlayLayer())); // the listener took the start
    EXPECT_EQ(rig.mouse->emitMove(1, 7, 20, 1, 5), 2);
    rig.mouse->emitMove(1, 4, 30, 1, 10);
    EXPECT_EQ(rig.mouse->emitButton(1, 1, 0, 0, 4, 30, 15), 2);

    ASSERT_EQ(listener.rects.size(), 1u);
    // The drag runs to the left, from x 10 to 4, so x is the smaller value 4 and the width 6; y
    // runs from 10 to 30, giving height 20.
    EXPECT_EQ(listener.rects[0], (std::array<double, 4>{4, 10, 6, 20}));
    EXPECT_FALSE(gesture()->isActive());
    EXPECT_FALSE(rig.overlay->hasOverlay(gesture()->getOverlayLayer()));
    EXPECT_FALSE(gesture()->getOverlayLayer()->isEnabled());
}

// A quick hand's press, moves and release can reach the program at once,
// and the toolkit then hands over the release without the moves: the drag
// ends where the release is.
TEST_F(SelectRectFixture, Release_EndsTheDragAtItsOwnPosition)
{
    struct Row
    {
        const char* name;
        bool moved;
    };
    for (const Row row : {Row{"no move between", false}, Row{"a move short of it", true}}) {
        SCOPED_TRACE(row.name);
        // Both rows use the same fixture, so the old rectangle must go before the count is
        // checked.
        listener.rects.clear();
        rig.mouse->emitButton(1, 0, 0, 1, 10, 10, 0);
        if (row.moved)
            rig.mouse->emitMove(1, 20, 15, 1, 5);
        // The end corner is 40, 35, so the size is 30 by 25 in both rows. Using the last move
        // instead would give 10 by 5.
        EXPECT_EQ(rig.mouse->emitButton(1, 1, 0, 0, 40, 35, 10), 2);
        ASSERT_EQ(listener.rects.size(), 1u);
        EXPECT_EQ(listener.rects[0], (std::array<double, 4>{10, 10, 30, 25}));
        EXPECT_FALSE(gesture()->isActive());
    }
}

TEST_F(SelectRectFixture, Click_ReportsTheImageAreaUnderTheClickSquare)
{
    struct Row
    {
        const char* name;
        double scale;
        bool halfTurn;
        int x, y;
        // Holds x, y, width and height. At scale 8 the square from 78 to 82 becomes 9.75 to 10.25,
        // and its width of 0.5 is raised to 1. At 0, 0 the part below zero is cut off, leaving 0
        // to 2. With the half turn, 48 to 52 becomes 47 to 51, which is 99 minus each value with
        // the ends swapped.
        std::array<double, 4> expected;
    };
    // The click square spans window pixels 2 left/below to 2 right/above.
    const Row rows[] = {
        {"Plain", 1.0, false, 50, 60, {48, 58, 4, 4}},
        {"Zoomed in, at least one pixel", 8.0, false, 80, 80, {9.75, 9.75, 1, 1}},
        {"Clamped at the corner", 1.0, false, 0, 0, {0, 0, 2, 2}},
        {"Half turn keeps both axes ordered", 1.0, true, 50, 60, {47, 37, 4, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        listener.rects.clear();
        rig.converter->scale = row.scale;
        rig.converter->halfTurn = row.halfTurn;
        rig.mouse->emitButton(1, 0, 0, 1, row.x, row.y, 0);
        rig.mouse->emitButton(1, 1, 0, 0, row.x, row.y, 1);
        ASSERT_EQ(listener.rects.size(), 1u);
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(listener.rects[0][static_cast<size_t>(i)], row.expected[static_cast<size_t>(i)]) << i;
    }
}

TEST_F(SelectRectFixture, RightPressDuringDrag_EndsTheDragAtThatPress)
{
    rig.mouse->emitButton(1, 0, 0, 1, 10, 10, 0);
    rig.mouse->emitMove(1, 20, 25, 1, 5);
    // Held buttons 5 are left (1) plus right (4). The left button is still down, yet the drag ends
    // here with 10, 10, 10, 15.
    EXPECT_EQ(rig.mouse->emitButton(1, 0, 2, 5, 20, 25, 6), 2);
    ASSERT_EQ(listener.rects.size(), 1u);
    EXPECT_EQ(listener.rects[0], (std::array<double, 4>{10, 10, 10, 15}));
    // The late release of the left button must not report a second rectangle.
    rig.mouse->emitButton(1, 1, 0, 4, 30, 30, 7);
    EXPECT_EQ(listener.rects.size(), 1u);
}

TEST_F(SelectRectFixture, ReleaseOutside_EndsTheDragThroughTheCapture)
{
    rig.mouse->emitButton(1, 0, 0, 1, 10, 10, 0);
    // The pointer leaves the window with the button down. Without the capture, the following
    // events with window id -1 would reach nobody and the drag would never end.
    rig.mouse->emitBoundary(1, false, 199, 20, 1, 1);
    EXPECT_TRUE(rig.mouse->captured);
    rig.mouse->emitMove(-1, 250, 20, 1, 2);
    rig.mouse->emitButton(-1, 1, 0, 0, 250, 20, 3);
    ASSERT_EQ(listener.rects.size(), 1u);
    // x 250 is limited to 99, the last pixel, so the width is 99 - 10 = 89.
    EXPECT_EQ(listener.rects[0], (std::array<double, 4>{10, 10, 89, 10})); // clamped to the 100-pixel image
    EXPECT_FALSE(rig.mouse->captured);
}

TEST_F(SelectRectFixture, CaptureLost_EndsTheDrag)
{
    rig.mouse->emitButton(1, 0, 0, 1, 10, 10, 0);
    rig.mouse->emitBoundary(1, false, 199, 20, 1, 1);
    // No release follows, so the lost capture alone has to report the rectangle and end the
    // gesture.
    rig.mouse->emitCaptureLost(2);
    EXPECT_EQ(listener.rects.size(), 1u);
    EXPECT_FALSE(gesture()->isActive());
}

TEST_F(SelectRectFixture, DoubleClick_ReportsOneRectangle)
{
    // Press, release, double-click (held bits already clear), release.
    rig.mouse->emitButton(1, 0, 0, 1, 10, 10, 0);
    rig.mouse->emitButton(1, 1, 0, 0, 10, 10, 50);
    // The first click has already reported its rectangle; the double-click must not start another
    // drag, or the release after it would report a second one.
    rig.mouse->emitButton(1, 2, 0, 0, 10, 10, 120);
    rig.mouse->emitButton(1, 1, 0, 0, 10, 10, 170);
    EXPECT_EQ(listener.rects.size(), 1u);
}

TEST_F(SelectRectFixture, Scroll_MovesTheCurrentCornerWithTheImage)
{
    rig.mouse->emitButton(1, 0, 0, 1, 10, 10, 0);
    // The converter needs the new offset before the scroll is emitted. The mouse stays at window x
    // 10, which now lies over image x 15, while the start corner stays fixed to the image.
    rig.converter->scrollX = 5;
    EXPECT_EQ(rig.windowEmitter->emitScroll(1, 5, 0, 1), 1);
    EXPECT_DOUBLE_EQ(gesture()->getCurrentX(), 15.0);
    EXPECT_DOUBLE_EQ(gesture()->getStartX(), 10.0);
}

// No button is held here: the cross is requested while hovering, before any drag starts.
TEST_F(SelectRectFixture, Move_AsksForTheCrossWithTopPriority)
{
    rig.mouse->emitMove(1, 3, 3, 0, 0);
    ASSERT_FALSE(rig.gui->applied.empty());
    EXPECT_EQ(rig.gui->applied.back(), GEMousePointer::getStockPointer(5));
    EXPECT_EQ(rig.gui->getStoredPriority(), 2);
}

// Without a listener nobody takes the start, so the press returns 0 and no overlay appears, but
// the gesture still becomes active.
TEST(GGUIESelectRectGestureAlone, PressWithoutListener_KeepsTheDragButShowsNoOverlay)
{
    EngineRig rig;
    PickerLayer picker(nullptr);
    rig.gui->addLayer(picker.layer, true);
    auto gesture = std::dynamic_pointer_cast<GGUIESelectRectGesture>(rig.engine->findGesture("SelectRect_left_c_cssi"));
    EXPECT_EQ(rig.mouse->emitButton(1, 0, 0, 1, 10, 10, 0), 0);
    EXPECT_TRUE(gesture->isActive());
    EXPECT_FALSE(rig.overlay->hasOverlay(gesture->getOverlayLayer()));
}

// Both interpreters need a gesture with the same name, so the engine keeps one and the mouse has
// one handler. Removing the first layer must leave that gesture working for the second, and the
// first listener must hear nothing more.
TEST(GGUIESelectRectGestureAlone, TwoLayers_ShareOneGestureThatOutlivesEither)
{
    EngineRig rig;
    RecordingListener first, second;
    PickerLayer one(&first), two(&second);
    rig.gui->addLayer(one.layer, true);
    rig.gui->addLayer(two.layer, false);
    EXPECT_EQ(rig.engine->countGestures(), 1);
    EXPECT_EQ(rig.mouse->getHandlerStack().countHandlers(false, false), 1);

    EXPECT_TRUE(rig.gui->removeLayer(one.layer));
    rig.mouse->emitButton(1, 0, 0, 1, 10, 10, 0);
    rig.mouse->emitMove(1, 20, 20, 1, 1);
    rig.mouse->emitButton(1, 1, 0, 0, 20, 20, 2);
    EXPECT_TRUE(first.rects.empty());
    ASSERT_EQ(second.rects.size(), 1u);
    EXPECT_EQ(second.rects[0], (std::array<double, 4>{10, 10, 10, 10}));
}

// The overlay needs a gesture, so a null one must be refused on construction.
TEST(GGUIESelectRectGestureOverlay, Construction_RefusesAMissingGesture)
{
    try {
        GGUIESelectRectGestureOverlay overlay(nullptr);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
    }
}
