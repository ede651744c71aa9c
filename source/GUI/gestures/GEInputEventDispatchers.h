/*
 * Packs one mouse, keyboard or window event into a short-lived object, so that one generic handler
 * stack can offer any of them to its handlers. An emitter fills a dispatcher through its
 * constructor and hands it to the stack's dispatch, which reaches a handler through invoke. The
 * stored values don't change between invoke calls, so handlers see the same event, and the
 * handler's status goes back to the stack.
 */
#pragma once

#include "GUI/gestures/GEEventDispatcher.h"
#include "GUI/gestures/GEKeyboardEventHandler.h"
#include "GUI/gestures/GEMouseEventHandler.h"
#include "GUI/gestures/GEWindowEventHandler.h"

namespace GUI
{

// The dispatchers of the input events: each stores the arguments of one
// handler operation, in the operation's order, and calls it.

class GEMouseButtonEventDispatcher : public GEEventDispatcher<GEMouseEventHandler>
{
public:
    // The held buttons come before the coordinates here, but after them in the move, wheel and
    // boundary dispatchers. All seven arguments are int, so a swapped pair compiles and reaches
    // the handler in the wrong place.
    GEMouseButtonEventDispatcher(int windowId, int action, int button, int heldButtons, int x, int y, int time)
        : windowId(windowId), action(action), button(button), heldButtons(heldButtons), x(x), y(y), time(time)
    {}
    int invoke(const std::shared_ptr<GEMouseEventHandler>& handler) override
    {
        return handler->onButton(windowId, action, button, heldButtons, x, y, time);
    }

private:
    int windowId, action, button, heldButtons, x, y, time;
};

// Serves moves inside and outside the window. A window id of -1 passes through invoke unchanged,
// so a capture handler can tell an outside move by it.
class GEMouseMoveEventDispatcher : public GEEventDispatcher<GEMouseEventHandler>
{
public:
    GEMouseMoveEventDispatcher(int windowId, int x, int y, int heldButtons, int time)
        : windowId(windowId), x(x), y(y), heldButtons(heldButtons), time(time)
    {}
    int invoke(const std::shared_ptr<GEMouseEventHandler>& handler) override
    {
        return handler->onMove(windowId, x, y, heldButtons, time);
    }

private:
    int windowId, x, y, heldButtons, time;
};

class GEMouseWheelEventDispatcher : public GEEventDispatcher<GEMouseEventHandler>
{
public:
    // An int converts silently to the float rotation, so the compiler won't catch axis and
    // rotation in the wrong order.
    GEMouseWheelEventDispatcher(int windowId, int axis, float rotation, int x, int y, int heldButtons, int time)
        : windowId(windowId), axis(axis), rotation(rotation), x(x), y(y), heldButtons(heldButtons), time(time)
    {}
    int invoke(const std::shared_ptr<GEMouseEventHandler>& handler) override
    {
        return handler->onWheel(windowId, axis, rotation, x, y, heldButtons, time);
    }

private:
    int windowId, axis;
    float rotation;
    int x, y, heldButtons, time;
};

// Serves both enter and leave; the entering flag alone tells onBoundary which it is. GEMouse sends
// it through the main stack, so a handler present only in the capture stack doesn't hear it.
class GEMouseBoundaryEventDispatcher : public GEEventDispatcher<GEMouseEventHandler>
{
public:
    GEMouseBoundaryEventDispatcher(int windowId, bool entering, int x, int y, int heldButtons, int time)
        : windowId(windowId), entering(entering), x(x), y(y), heldButtons(heldButtons), time(time)
    {}
    int invoke(const std::shared_ptr<GEMouseEventHandler>& handler) override
    {
        return handler->onBoundary(windowId, entering, x, y, heldButtons, time);
    }

private:
    int windowId;
    bool entering;
    int x, y, heldButtons, time;
};

/// Whatever the handlers answer, a capture loss is never taken: invoke
/// returns `GES_IGNORED`, so every enabled capture handler hears it.
class GEMouseCaptureLostDispatcher : public GEEventDispatcher<GEMouseEventHandler>
{
public:
    explicit GEMouseCaptureLostDispatcher(int time) : time(time) {}
    int invoke(const std::shared_ptr<GEMouseEventHandler>& handler) override
    {
        handler->onCaptureLost(time);
        return 0;
    }

private:
    int time;
};

// Carries a key that produces text. Its constructor takes the same types as that of
// GEKeyboardSpecialEventDispatcher, so only the class chosen decides whether the second value is
// read as a character or as an engine key code.
class GEKeyboardKeyEventDispatcher : public GEEventDispatcher<GEKeyboardEventHandler>
{
public:
    GEKeyboardKeyEventDispatcher(int windowId, int character, int modifiers, int rawKeyCode, int rawKeyFlags, bool down,
                                 int time)
        : windowId(windowId), character(character), modifiers(modifiers), rawKeyCode(rawKeyCode),
          rawKeyFlags(rawKeyFlags), down(down), time(time)
    {}
    int invoke(const std::shared_ptr<GEKeyboardEventHandler>& handler) override
    {
        return handler->onKey(windowId, character, modifiers, rawKeyCode, rawKeyFlags, down, time);
    }

private:
    int windowId, character, modifiers, rawKeyCode, rawKeyFlags;
    bool down;
    int time;
};

// Carries a key without text, for example engine code 25 for the left arrow. The keyCode of a
// SPECIAL translation belongs here, not the toolkit's code.
class GEKeyboardSpecialEventDispatcher : public GEEventDispatcher<GEKeyboardEventHandler>
{
public:
    GEKeyboardSpecialEventDispatcher(int windowId, int keyCode, int modifiers, int rawKeyCode, int rawKeyFlags,
                                     bool down, int time)
        : windowId(windowId), keyCode(keyCode), modifiers(modifiers), rawKeyCode(rawKeyCode), rawKeyFlags(rawKeyFlags),
          down(down), time(time)
    {}
    int invoke(const std::shared_ptr<GEKeyboardEventHandler>& handler) override
    {
        return handler->onSpecialKey(windowId, keyCode, modifiers, rawKeyCode, rawKeyFlags, down, time);
    }

private:
    int windowId, keyCode, modifiers, rawKeyCode, rawKeyFlags;
    bool down;
    int time;
};

// Takes four ints just like the scroll dispatcher; the class picked decides between onResize and
// onScroll.
class GEWindowResizeEventDispatcher : public GEEventDispatcher<GEWindowEventHandler>
{
public:
    GEWindowResizeEventDispatcher(int windowId, int width, int height, int time)
        : windowId(windowId), width(width), height(height), time(time)
    {}
    int invoke(const std::shared_ptr<GEWindowEventHandler>& handler) override
    {
        return handler->onResize(windowId, width, height, time);
    }

private:
    int windowId, width, height, time;
};

// Brings scroll offsets but no pointer position, so a handler that needs the pointer must have
// recorded it from earlier mouse events.
class GEWindowScrollEventDispatcher : public GEEventDispatcher<GEWindowEventHandler>
{
public:
    GEWindowScrollEventDispatcher(int windowId, int scrollX, int scrollY, int time)
        : windowId(windowId), scrollX(scrollX), scrollY(scrollY), time(time)
    {}
    int invoke(const std::shared_ptr<GEWindowEventHandler>& handler) override
    {
        return handler->onScroll(windowId, scrollX, scrollY, time);
    }

private:
    int windowId, scrollX, scrollY, time;
};

} // namespace GUI
