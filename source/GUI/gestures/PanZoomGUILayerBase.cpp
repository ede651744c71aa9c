/*
 * Turns wheel rotation and arrow keys into zooming and panning of a view that a derived class
 * supplies. The two handlers filter the events and call back into the layer that owns them,
 * answering GES_IGNORED for what they pass on. Presses and releases go to arrowKey and timer ticks
 * to timerFired; both lead to update, which alone starts and stops the timer and does the
 * continuous movement. The held keys, the time of the first press and the time of the last move
 * carry the state from call to call.
 */
#include "GUI/gestures/PanZoomGUILayerBase.h"

#include "GUI/gestures/GEEventStatus.h"
#include "GUI/gestures/GestureGUIEngine.h"

#include <cmath>
#include <cstdint>

namespace GUI
{

namespace
{

constexpr int kLeftBit = 1;
constexpr int kRightBit = 2;
constexpr int kUpBit = 4;
constexpr int kDownBit = 8;

} // namespace

int PanZoomMouseHandler::onWheel(int, int axis, float rotation, int x, int y, int, int)
{
    if (axis != 0)
        return GES_IGNORED;
    layer->wheelZoom(x, y, rotation);
    return GES_TAKEN;
}

int PanZoomKeyboardHandler::onSpecialKey(int, int keyCode, int modifiers, int, int, bool down, int time)
{
    if (modifiers != 0)
        return GES_IGNORED;
    int bit = 0;
    switch (keyCode) {
    case PanZoomGUILayerBase::kKeyLeft:
        bit = kLeftBit;
        break;
    case PanZoomGUILayerBase::kKeyUp:
        bit = kUpBit;
        break;
    case PanZoomGUILayerBase::kKeyRight:
        bit = kRightBit;
        break;
    case PanZoomGUILayerBase::kKeyDown:
        bit = kDownBit;
        break;
    default:
        return GES_IGNORED;
    }
    layer->arrowKey(bit, down, time);
    return GES_TAKEN;
}

PanZoomGUILayerBase::PanZoomGUILayerBase()
    : GestureGUIEngineLayer(nullptr, nullptr), mouseHandler(std::make_shared<PanZoomMouseHandler>(this)),
      keyboardHandler(std::make_shared<PanZoomKeyboardHandler>(this))
{}

PanZoomGUILayerBase::~PanZoomGUILayerBase() = default;

void PanZoomGUILayerBase::wheelZoom(int x, int y, float rotation)
{
    const double r = rotation * kWheelStep;
    // Zooming out divides by what zooming in multiplies by, so one notch each way cancels:
    // rotation 1 gives 1.075, rotation -1 gives 1 / 1.075, about 0.930. Rotation 0 gives 1.
    const double factor = rotation > 0 ? 1.0 + r : 1.0 / (1.0 - r);
    double zoom = factor * getZoom();
    if (zoom < kMinimumZoom)
        zoom = kMinimumZoom;
    setZoomAbout(x, y, zoom);
}

void PanZoomGUILayerBase::arrowKey(int bit, bool down, int time)
{
    if (down) {
        // Further presses of a key already held, such as auto-repeat, must not restart the delay.
        if (heldKeys & bit)
            return;
        if (heldKeys == 0)
            pressTime = time;
        heldKeys |= bit;
        update(time);
        return;
    }
    heldKeys &= ~bit;
    if (!repeating) {
        // Released before the continuous movement began: one step.
        const double step = kPanSpeed / 2.0;
        double x = getScrollX(), y = getScrollY();
        switch (bit) {
        case kLeftBit:
            x -= step;
            break;
        case kRightBit:
            x += step;
            break;
        case kUpBit:
            y += step;
            break;
        default:
            y -= step;
            break;
        }
        setScrollPosition(x, y);
    }
    update(time);
}

void PanZoomGUILayerBase::timerFired()
{
    GestureGUIEngine* engine = getGestureGUIEngine();
    update(engine ? engine->getTime() : 0);
}

void PanZoomGUILayerBase::update(int time)
{
    if (heldKeys == 0) {
        repeating = false;
        lastTime = 0;
        if (isTimerRunning())
            stopTimer();
        return;
    }
    if (!repeating) {
        if (time == pressTime) {
            startTimer(kInitialDelay, true);
            lastTime = 0;
            return;
        }
        // Engine times are compared as unsigned counts, as they wrap.
        if (static_cast<uint32_t>(time) < static_cast<uint32_t>(pressTime) + kInitialDelay && !isTimerOneShot())
            return;
        // This call moves nothing; it only sets lastTime, so that the waiting time is not counted
        // as movement.
        startTimer(kRepeatInterval, false);
        repeating = true;
        lastTime = time;
        return;
    }
    if (heldKeys != directionKeys) {
        directionX = ((heldKeys & kLeftBit) ? -1.0 : 0.0) + ((heldKeys & kRightBit) ? 1.0 : 0.0);
        directionY = ((heldKeys & kDownBit) ? -1.0 : 0.0) + ((heldKeys & kUpBit) ? 1.0 : 0.0);
        // Opposite keys cancel to zero, which must not be divided by its length. Left and up give
        // (-1, 1) of length 1.414, hence about (-176.8, 176.8), so the diagonal speed is still
        // 250.
        if (directionX != 0.0 || directionY != 0.0) {
            const double length = std::sqrt(directionX * directionX + directionY * directionY);
            directionX = directionX / length * kPanSpeed;
            directionY = directionY / length * kPanSpeed;
        }
        directionKeys = heldKeys;
    }
    // The distance follows the elapsed time and not the number of ticks, so a late timer loses
    // nothing: 16 ms at 250 gives 4 pixels.
    const double elapsed = static_cast<uint32_t>(time - lastTime) / 1000.0;
    setScrollPosition(getScrollX() + directionX * elapsed, getScrollY() + directionY * elapsed);
    lastTime = time;
}

} // namespace GUI
