#include "GUI/gestures/PanZoomGUILayerBase.h"

#include "GUI/gestures/GEInputEventDispatchers.h"
#include "GUI/gestures/GestureTestDoubles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace GUI;
using namespace GestureTest;

namespace
{

/// A view that only keeps its zoom and scroll offsets, and a timer that only
/// remembers how it was started; tests fire it by hand.
class TestPanZoomLayer : public PanZoomGUILayerBase
{
public:
    double zoom = 1.0;
    double scrollX = 0.0;
    double scrollY = 0.0;
    int zoomX = 0, zoomY = 0;
    bool timerRunning = false;
    bool timerOneShot = false;
    int timerInterval = 0;
    const int* clock = nullptr;
    int timerStartedAt = 0;

protected:
    double getZoom() override { return zoom; }
    void setZoomAbout(int x, int y, double newZoom) override
    {
        zoomX = x;
        zoomY = y;
        zoom = newZoom;
    }
    double getScrollX() override { return scrollX; }
    double getScrollY() override { return scrollY; }
    void setScrollPosition(double x, double y) override
    {
        scrollX = x;
        scrollY = y;
    }
    void startTimer(int milliseconds, bool oneShot) override
    {
        timerRunning = true;
        timerOneShot = oneShot;
        timerInterval = milliseconds;
        timerStartedAt = *clock;
    }
    void stopTimer() override { timerRunning = false; }
    bool isTimerRunning() override { return timerRunning; }
    bool isTimerOneShot() override { return timerOneShot; }
};

constexpr int kLeft = 25, kUp = 26, kRight = 27, kDown = 28;

struct PanZoomFixture : public ::testing::Test
{
    PanZoomFixture()
    {
        layer->clock = &rig.engine->now;
        rig.gui->addLayer(layer, true);
    }

    int key(int code, bool down, int time, int modifiers = 0)
    {
        rig.engine->now = time;
        GEKeyboardSpecialEventDispatcher dispatcher(1, code, modifiers, 0, 0, down, time);
        return rig.keyboard->getHandlerStack().dispatch(dispatcher);
    }

    /// Fires the timer the way the toolkit would, from when it was last
    /// started, until (not including) the given time; a one-shot timer fires
    /// once.
    void runTimerUntil(int end)
    {
        while (layer->timerRunning) {
            const int startedAt = layer->timerStartedAt;
            const int due = startedAt + layer->timerInterval;
            if (due >= end)
                break;
            rig.engine->now = due;
            if (layer->timerOneShot)
                layer->timerRunning = false;
            layer->timerFired();
            if (layer->timerStartedAt == startedAt && layer->timerRunning)
                layer->timerStartedAt = due; // a repeating timer's next period
        }
        rig.engine->now = end;
    }

    EngineRig rig;
    std::shared_ptr<TestPanZoomLayer> layer = std::make_shared<TestPanZoomLayer>();
};

} // namespace

TEST_F(PanZoomFixture, Wheel_ZoomsAboutThePointerWithAFloor)
{
    struct Row
    {
        double zoom;
        float rotation;
        double expected;
    };
    const Row rows[] = {{1.0, 1.0f, 1.075}, {1.0, -1.0f, 1.0 / 1.075}, {0.0105, -1.0f, 0.01}, {2.0, 2.0f, 2.3}};
    for (const Row& row : rows) {
        layer->zoom = row.zoom;
        EXPECT_EQ(rig.mouse->emitWheel(1, 0, row.rotation, 30, 40, 0, 0), 2);
        EXPECT_NEAR(layer->zoom, row.expected, 1e-12) << row.zoom << " " << row.rotation;
        EXPECT_EQ(layer->zoomX, 30);
        EXPECT_EQ(layer->zoomY, 40);
    }
    layer->zoom = 1.0;
    EXPECT_EQ(rig.mouse->emitWheel(1, 1, 1.0f, 30, 40, 0, 0), 0); // horizontal: passed on
    EXPECT_EQ(layer->zoom, 1.0);
}

TEST_F(PanZoomFixture, Tap_MovesOneStepInTheKeysDirection)
{
    struct Row
    {
        int code;
        double dx, dy;
    };
    const Row rows[] = {{kRight, 125, 0}, {kLeft, -125, 0}, {kUp, 0, 125}, {kDown, 0, -125}};
    int t = 1000;
    for (const Row& row : rows) {
        layer->scrollX = layer->scrollY = 0;
        EXPECT_EQ(key(row.code, true, t), 2);
        EXPECT_TRUE(layer->timerRunning);
        EXPECT_TRUE(layer->timerOneShot);
        EXPECT_EQ(key(row.code, false, t + 120), 2);
        EXPECT_EQ(layer->scrollX, row.dx);
        EXPECT_EQ(layer->scrollY, row.dy);
        EXPECT_FALSE(layer->timerRunning);
        t += 1000;
    }
}

TEST_F(PanZoomFixture, Hold_WaitsThenMovesAt250PixelsPerSecond)
{
    rig.engine->now = 5000;
    key(kUp, true, 5000);
    runTimerUntil(5199);
    EXPECT_EQ(layer->scrollY, 0.0); // nothing during the delay
    runTimerUntil(6000);
    key(kUp, false, 6000);
    // 800 ms of movement at 250 px/s, less the part after the last tick.
    EXPECT_NEAR(layer->scrollY, 200.0, 4.0);
    EXPECT_LE(layer->scrollY, 200.0);
    EXPECT_EQ(layer->scrollX, 0.0);
    EXPECT_FALSE(layer->isRepeating());
    EXPECT_FALSE(layer->timerRunning);
}

TEST_F(PanZoomFixture, TwoKeys_MoveDiagonallyOrCancel)
{
    // Left and up: 250 px/s along the diagonal, 176.8 px/s on each axis. The
    // second key within the delay starts the movement at once.
    key(kLeft, true, 0);
    key(kUp, true, 50);
    EXPECT_TRUE(layer->isRepeating());
    EXPECT_EQ(layer->timerInterval, 16);
    rig.engine->now = 50;
    runTimerUntil(1051);
    // About one second of movement (the part after the last 16 ms tick is
    // not moved until the next tick).
    const double perAxis = 250.0 / std::sqrt(2.0);
    EXPECT_NEAR(layer->scrollX, -perAxis, 3.0);
    EXPECT_NEAR(layer->scrollY, perAxis, 3.0);
    key(kLeft, false, 1051);
    key(kUp, false, 1052);

    // Left and right together do not move the view.
    layer->scrollX = layer->scrollY = 0;
    rig.engine->now = 2000;
    key(kLeft, true, 2000);
    key(kRight, true, 2001);
    runTimerUntil(2500);
    EXPECT_EQ(layer->scrollX, 0.0);
    EXPECT_EQ(layer->scrollY, 0.0);
}

TEST_F(PanZoomFixture, ModifiedOrOtherKeys_ArePassedOn)
{
    EXPECT_EQ(key(kRight, true, 0, 0x1), 0); // Shift + arrow
    EXPECT_EQ(key(3, true, 0), 0);           // Return
    EXPECT_EQ(layer->getHeldKeys(), 0);
    EXPECT_FALSE(layer->timerRunning);
}
