#pragma once

namespace GUI
{

/// Base of every handler that stands in a handler stack: the mouse, keyboard
/// and window handler interfaces, gestures and gesture interpreters.
///
/// A class that implements several handler interfaces (a gesture that is also
/// its own mouse and window handler) has one of these per interface, so each
/// stack sees its own enabled and fallback flags.
class GEEventHandler
{
public:
    virtual ~GEEventHandler() = default;

    /// A disabled handler is skipped by every walk.
    virtual void setEnabled(bool enabled) { this->enabled = enabled; }
    bool isEnabled() const { return enabled; }

    /// Set by the handler itself during a call in which it returns
    /// `GES_IGNORED`, to be called once more with the same event when nobody
    /// takes it. The flag is still set during that second call; the walk clears
    /// it.
    void requestFallback() { fallbackRequested = true; }
    bool isFallbackRequested() const { return fallbackRequested; }
    void setFallbackRequested(bool requested) { fallbackRequested = requested; }

private:
    bool enabled = true;
    bool fallbackRequested = false;
};

/// True when the handler object is also a `GEGesture` (gestures are still
/// called after another handler took an event). False for null.
bool isGestureHandler(GEEventHandler* handler);

} // namespace GUI
