#pragma once

#include "GUI/gestures/DisplayOverlay.h"
#include "GUI/gestures/GEEventEmitter.h"
#include "GUI/gestures/GEGesture.h"
#include "GUI/gestures/GEGestureInterpreter.h"
#include "foundation/Exception.h"

#include <memory>
#include <string>

namespace GUI
{

/// Tells each interpreter that the gesture started; once one asks to keep
/// the overlay hidden, it stays hidden for the rest of the walk.
template <class I>
class GEGIGestureOccurredDispatcher : public GEEventDispatcher<I>
{
public:
    GEGIGestureOccurredDispatcher(std::shared_ptr<GEGesture> gesture, int time)
        : gesture(std::move(gesture)), time(time)
    {}
    int invoke(const std::shared_ptr<I>& interpreter) override
    {
        bool suppress = false;
        const int status = interpreter->gestureOccurred(gesture, &suppress, time);
        if (suppress)
            suppressed = true;
        return status;
    }
    bool isSuppressed() const { return suppressed; }

private:
    std::shared_ptr<GEGesture> gesture;
    int time;
    bool suppressed = false;
};

template <class I>
class GEGIGestureEndedDispatcher : public GEEventDispatcher<I>
{
public:
    GEGIGestureEndedDispatcher(std::shared_ptr<GEGesture> gesture, int time) : gesture(std::move(gesture)), time(time)
    {}
    int invoke(const std::shared_ptr<I>& interpreter) override { return interpreter->gestureEnded(gesture, time); }

private:
    std::shared_ptr<GEGesture> gesture;
    int time;
};

/// A gesture whose interpreters are of class I, kept in its own handler
/// stack. I names itself for error texts with a static
/// `interpreterClassName()` ("GUI::GGUIESelectRectGestureInterpreter").
template <class I>
class GEGestureImpl : public GEGesture, public GEEventEmitter<I>
{
public:
    GEGestureImpl(std::string name, std::shared_ptr<DisplayOverlayLayer> overlayLayer)
        : GEGesture(std::move(name), std::move(overlayLayer))
    {}

    void addGestureInterpreter(const std::shared_ptr<GEGestureInterpreter>& interpreter, bool onTop) override
    {
        std::shared_ptr<I> typed = std::dynamic_pointer_cast<I>(interpreter);
        if (!typed)
            throw Exception(ET_INVALID_PARAMETERS, wrongType("addGestureInterpreter"));
        GEEventEmitter<I>::addHandler(typed, onTop);
    }

    /// True whether or not the interpreter was present.
    bool removeGestureInterpreter(const std::shared_ptr<GEGestureInterpreter>& interpreter) override
    {
        std::shared_ptr<I> typed = std::dynamic_pointer_cast<I>(interpreter);
        if (!typed)
            throw Exception(ET_INVALID_PARAMETERS, wrongType("removeGestureInterpreter"));
        GEEventEmitter<I>::removeHandler(typed);
        return true;
    }

    int countGestureInterpreters(bool enabledOnly, bool onTopOnly) const override
    {
        return this->handlerStack.countHandlers(enabledOnly, onTopOnly);
    }

    bool hasGestureInterpreter(const std::shared_ptr<GEGestureInterpreter>& interpreter) const override
    {
        return this->handlerStack.hasHandler(std::dynamic_pointer_cast<I>(interpreter));
    }

    /// Tells the interpreters the gesture started; shows the overlay when one
    /// of them answered and none asked to hide it.
    int emitGestureOccurred(int time)
    {
        GEGIGestureOccurredDispatcher<I> dispatcher(EnableSharedFromThis<GEGesture>::sharedFromThis(), time);
        const int status = this->handlerStack.dispatch(dispatcher);
        if (status != 0 && !dispatcher.isSuppressed())
            showOverlay();
        return status;
    }

    /// Tells the interpreters the gesture ended, then takes the overlay down.
    int emitGestureEnded(int time)
    {
        GEGIGestureEndedDispatcher<I> dispatcher(EnableSharedFromThis<GEGesture>::sharedFromThis(), time);
        const int status = this->handlerStack.dispatch(dispatcher);
        if (displayOverlay && overlayLayer) {
            displayOverlay->removeOverlay(overlayLayer);
            displayOverlay->refresh(false);
        }
        return status;
    }

private:
    static std::string wrongType(const char* operation)
    {
        return std::string("INTERNAL ERROR: Gesture object passed to GUI::GEGestureImpl<class ") +
               I::interpreterClassName() + ">::" + operation + " was of the wrong type.";
    }
};

} // namespace GUI
