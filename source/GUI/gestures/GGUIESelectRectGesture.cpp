/*
 * Turns button, move, boundary and scroll events into a rectangle drag and reports its steps to
 * the gesture's interpreters. A press stores the start point, later events update only the current
 * point, and several kinds of event can end the drag. The active flag ties them together: it is
 * cleared before the end is reported, so a later event finds no drag to end. Both points stay
 * stored afterwards, because an interpreter reads the rectangle from the gesture during
 * gestureEnded.
 */
#include "GUI/gestures/GGUIESelectRectGesture.h"

#include "GUI/gestures/DisplayOverlay.h"
#include "GUI/gestures/GECoordinateConverter.h"
#include "GUI/gestures/GEMousePointer.h"
#include "GUI/gestures/GGUIESelectRectGestureOverlay.h"
#include "GUI/gestures/GestureEngine.h"
#include "foundation/Exception.h"

#include <cmath>

namespace GUI
{

namespace
{

/// The cross every select-rectangle gesture shows, fetched once.
std::shared_ptr<GEMousePointer>& crossPointer()
{
    static std::shared_ptr<GEMousePointer> pointer;
    return pointer;
}

constexpr int kCrossPointerType = 5;

} // namespace

// The gesture and its interpreter both build their name here, so equal settings give equal names.
// Button 0, constrained, system 0 gives SelectRect_left_c_cssi; button 4, unconstrained, system 1
// gives SelectRect_AUX1_csr.
std::string GGUIESelectRectGesture::generateGestureName(int button, bool constrained, int coordinateSystem)
{
    std::string name = "SelectRect";
    switch (button) {
    case 0:
        name += "_left";
        break;
    case 1:
        name += "_middle";
        break;
    case 2:
        name += "_right";
        break;
    default:
        name += "_AUX" + std::to_string(button - 3);
        break;
    }
    if (constrained)
        name += "_c";
    if (coordinateSystem == 0)
        name += "_cssi";
    else if (coordinateSystem == 1)
        name += "_csr";
    else
        throw Exception(ET_INVALID_PARAMETERS, std::string("An unrecognised coordinate system was passed to ") +
                                                   "GUI::GGUIESelectRectGesture::generateGestureName");
    return name;
}

GGUIESelectRectGesture::GGUIESelectRectGesture(int button, bool constrained, int coordinateSystem)
    : GEGestureImpl<GGUIESelectRectGestureInterpreter>(generateGestureName(button, constrained, coordinateSystem),
                                                       nullptr),
      button(button), constrained(constrained), coordinateSystem(coordinateSystem)
{
    // The overlay gets a plain pointer to this object and reads the points through it, so it must
    // not draw after the gesture is destroyed.
    overlayLayer = std::make_shared<GGUIESelectRectGestureOverlay>(this);
    if (!crossPointer())
        crossPointer() = GEMousePointer::getStockPointer(kCrossPointerType);
}

GGUIESelectRectGesture::~GGUIESelectRectGesture() = default;

void GGUIESelectRectGesture::setEnabled(bool enabled)
{
    GEGestureImpl<GGUIESelectRectGestureInterpreter>::setEnabled(enabled);
    GEMouseEventHandler::setEnabled(enabled);
    GEWindowEventHandler::setEnabled(enabled);
}

void GGUIESelectRectGesture::setGestureEngine(GestureEngine* newEngine, bool newOnTop)
{
    GEGestureImpl<GGUIESelectRectGestureInterpreter>::setGestureEngine(newEngine, newOnTop);
    converter = newEngine ? newEngine->getCoordinateConverter() : nullptr;
}

void GGUIESelectRectGesture::forgetGestureEngine(GestureEngine* dyingEngine)
{
    // Tested before the base call, while engine still has its old value. The end of some other
    // engine leaves the converter in place.
    if (engine == dyingEngine)
        converter.reset();
    GEGestureImpl<GGUIESelectRectGestureInterpreter>::forgetGestureEngine(dyingEngine);
}

void GGUIESelectRectGesture::attachHandlers(GestureEngine* target, bool onTopFlag)
{
    target->addWindowEventHandler(EnableSharedFromThis<GEWindowEventHandler>::sharedFromThis(), onTopFlag);
    target->addMouseEventHandler(EnableSharedFromThis<GEMouseEventHandler>::sharedFromThis(), onTopFlag);
}

void GGUIESelectRectGesture::detachHandlers(GestureEngine* target)
{
    target->removeWindowEventHandler(EnableSharedFromThis<GEWindowEventHandler>::sharedFromThis());
    target->removeMouseEventHandler(EnableSharedFromThis<GEMouseEventHandler>::sharedFromThis());
}

void GGUIESelectRectGesture::convert(int x, int y, double* vx, double* vy)
{
    *vx = x;
    *vy = y;
    // Without a converter the window pixels themselves serve as the point.
    if (converter)
        converter->screenToVirtual(vx, vy, constrained, coordinateSystem);
}

void GGUIESelectRectGesture::setOverlayEnabled(bool enabled)
{
    if (overlayLayer)
        overlayLayer->setEnabled(enabled);
}

void GGUIESelectRectGesture::requestCrossPointer()
{
    // Callers do this before they test for a drag, so the cross shows while the pointer merely
    // hovers, but not for a gesture without interpreters.
    if (countGestureInterpreters(false, false) > 0)
        setMousePointer(crossPointer(), 2);
}

// A press at (10, 10) followed directly by a release at (40, 30) first reports the rectangle up to
// that point and then the end; a release at the last seen point reports only the end.
int GGUIESelectRectGesture::endDragAt(int x, int y, int time)
{
    // A quick hand's press, moves and release can reach the program together,
    // and the toolkit then hands over the release without the moves before
    // it: the release's own position is where the drag went.
    if (x != screenX || y != screenY) {
        screenX = x;
        screenY = y;
        convert(x, y, &currentX, &currentY);
        emitRectangleChanged(time, startX, startY, currentX, currentY);
    }
    return endDrag(time);
}

int GGUIESelectRectGesture::endDrag(int time)
{
    // Cleared first, so that a capture loss arriving while the mouse is being released does not
    // report a second end.
    active = false;
    if (captured)
        releaseMouse(); // the flag itself is cleared on re-entry or capture loss
    setOverlayEnabled(false);
    return emitGestureEnded(time);
}

int GGUIESelectRectGesture::onButton(int, int action, int pressedButton, int heldButtons, int x, int y, int time)
{
    if (pressedButton != button) {
        // Another button pressed during the drag ends it at that press.
        if (active && action == 0)
            return endDragAt(x, y, time);
        return 0;
    }
    // The button must be held alone to start a drag: for button 0 the held bits must be 1, so a
    // press with the middle button also down (3) does not start one. During a drag such a press
    // falls through to the last line and ends it, as a release or double-click does.
    if (action == 0 && heldButtons == buttonBit()) {
        if (active)
            return 0;
        screenX = x;
        screenY = y;
        convert(x, y, &startX, &startY);
        active = true;
        // The rectangle starts at 0 x 0, so a press and release in place reaches the interpreter
        // as a click.
        currentX = startX;
        currentY = startY;
        setOverlayEnabled(true);
        return emitGestureOccurred(time);
    }
    return active ? endDragAt(x, y, time) : 0;
}

int GGUIESelectRectGesture::onMove(int, int x, int y, int heldButtons, int time)
{
    requestCrossPointer();
    if (!active)
        return 0;
    screenX = x;
    screenY = y;
    convert(x, y, &currentX, &currentY);
    if (heldButtons == buttonBit()) {
        const int status = emitRectangleChanged(time, startX, startY, currentX, currentY);
        if (displayOverlay)
            displayOverlay->refresh(false);
        return status;
    }
    // The held buttons no longer match, for example 0 after a release that was not delivered. The
    // drag ends at this move's point, without a separate rectangle step.
    return endDrag(time);
}

int GGUIESelectRectGesture::onBoundary(int, bool entering, int, int, int heldButtons, int time)
{
    if (!active)
        return 0;
    if (!entering) {
        captureMouse();
        captured = true;
        return 0;
    }
    releaseMouse();
    captured = false;
    // If the button was let go outside, the drag ends with the last seen point; the re-entry
    // position is not used.
    if (heldButtons != buttonBit()) {
        active = false;
        setOverlayEnabled(false);
        return emitGestureEnded(time);
    }
    return 0;
}

int GGUIESelectRectGesture::onCaptureLost(int time)
{
    if (!active)
        return 0;
    // A lost capture completes the drag with its last rectangle instead of cancelling it, so the
    // interpreters still hear of an end.
    active = false;
    captured = false;
    setOverlayEnabled(false);
    return emitGestureEnded(time);
}

int GGUIESelectRectGesture::onScroll(int, int, int, int time)
{
    requestCrossPointer();
    if (!active)
        return 0;
    // The image moved under the pointer.
    convert(screenX, screenY, &currentX, &currentY);
    // The start point is kept in image units, so it stays on the same image spot while the current
    // point follows the scroll. The interpreters' status is dropped here and 1 is returned.
    emitRectangleChanged(time, startX, startY, currentX, currentY);
    if (displayOverlay)
        displayOverlay->refresh(false);
    return 1;
}

// The drag may run in any direction: from (50, 20) to (10, 60) gives x 10, y 20, width 40 and
// height 40.
void GGUIESelectRectGesture::getRectangle(double* x, double* y, double* width, double* height) const
{
    *x = std::fmin(startX, currentX);
    *width = std::fabs(currentX - startX);
    *y = std::fmin(startY, currentY);
    *height = std::fabs(currentY - startY);
}

int GGUIESelectRectGesture::emitRectangleChanged(int time, double x0, double y0, double x1, double y1)
{
    GGUIESelectRectResizeEventDispatcher dispatcher(EnableSharedFromThis<GEGesture>::sharedFromThis(), x0, y0, x1, y1,
                                                    time);
    return handlerStack.dispatch(dispatcher);
}

} // namespace GUI
