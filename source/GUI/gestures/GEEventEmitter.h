#pragma once

#include "GUI/gestures/GEEventHandlerStack.h"

#include <memory>

namespace GUI
{

/// Owns one handler stack and forwards to it. The input emitters (`GEMouse`,
/// `GEKeyboard`, `GEWindowEventEmitter`) override add and remove to also tell
/// the handler its emitter; a gesture's interpreters use the plain form.
template <class H>
class GEEventEmitter
{
public:
    GEEventEmitter() = default;
    GEEventEmitter(const GEEventEmitter&) = delete;
    GEEventEmitter& operator=(const GEEventEmitter&) = delete;
    virtual ~GEEventEmitter() = default;

    virtual void addHandler(const std::shared_ptr<H>& handler, bool onTop) { handlerStack.addHandler(handler, onTop); }
    virtual bool removeHandler(const std::shared_ptr<H>& handler) { return handlerStack.removeHandler(handler); }
    /// Empties the stack without telling the handlers.
    virtual void clear() { handlerStack.clear(); }

    GEEventHandlerStack<H>& getHandlerStack() { return handlerStack; }
    const GEEventHandlerStack<H>& getHandlerStack() const { return handlerStack; }

protected:
    GEEventHandlerStack<H> handlerStack;
};

} // namespace GUI
