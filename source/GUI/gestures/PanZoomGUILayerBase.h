#pragma once

#include "GUI/gestures/GEKeyboardEventHandler.h"
#include "GUI/gestures/GEMouseEventHandler.h"
#include "GUI/gestures/GestureGUIEngineLayer.h"

#include <memory>

namespace GUI
{

class PanZoomGUILayerBase;

/// Zooms on the vertical wheel; passes the horizontal wheel on.
class PanZoomMouseHandler : public GEMouseEventHandler
{
public:
    explicit PanZoomMouseHandler(PanZoomGUILayerBase* layer) : layer(layer) {}
    int onWheel(int windowId, int axis, float rotation, int x, int y, int heldButtons, int time) override;

private:
    PanZoomGUILayerBase* layer; // owns this handler
};

/// Pans on the four arrow keys without modifiers; passes everything else on.
class PanZoomKeyboardHandler : public GEKeyboardEventHandler
{
public:
    explicit PanZoomKeyboardHandler(PanZoomGUILayerBase* layer) : layer(layer) {}
    int onSpecialKey(int windowId, int keyCode, int modifiers, int rawKeyCode, int rawKeyFlags, bool down,
                     int time) override;

private:
    PanZoomGUILayerBase* layer; // owns this handler
};

/// The behaviour of the pan and zoom layer of a display panel, without the
/// toolkit: the wheel zooms about the pointer (x 1.075 per notch, never
/// below 0.01); an arrow tap moves the view 125 pixels; a held arrow moves it
/// at 250 pixels per second after 200 ms, two held arrows diagonally.
///
/// States: idle (no arrow held, timer stopped); waiting (an arrow held, the
/// one-shot timer running for the initial delay); repeating (the timer firing
/// every 16 ms). The toolkit form supplies the view and the timer; times are
/// the gesture engine's milliseconds. Held by shared pointer; no overlay and
/// no gestures.
class PanZoomGUILayerBase : public GestureGUIEngineLayer
{
public:
    static constexpr double kWheelStep = 0.075;
    static constexpr double kPanSpeed = 250.0;
    static constexpr int kInitialDelay = 200;
    static constexpr int kRepeatInterval = 16;
    static constexpr double kMinimumZoom = 0.01;

    /// Engine codes of the arrow keys.
    enum
    {
        kKeyLeft = 25,
        kKeyUp = 26,
        kKeyRight = 27,
        kKeyDown = 28
    };

    PanZoomGUILayerBase();
    ~PanZoomGUILayerBase() override;

    std::shared_ptr<GEMouseEventHandler> getMouseEventHandler() override { return mouseHandler; }
    std::shared_ptr<GEKeyboardEventHandler> getKeyboardEventHandler() override { return keyboardHandler; }

    /// Zooms about window point (x, y) by the wheel rotation in notches.
    void wheelZoom(int x, int y, float rotation);
    /// One arrow key (bit 1 left, 2 right, 4 up, 8 down) went down or up.
    void arrowKey(int bit, bool down, int time);
    /// The timer fired: moves the view with the GUI engine's time.
    void timerFired();
    /// Advances the key panning to the given time.
    void update(int time);

    bool isRepeating() const { return repeating; }
    int getHeldKeys() const { return heldKeys; }

protected:
    // The view and the timer of the toolkit form.
    virtual double getZoom() = 0;
    /// Keeps the image point under window point (x, y) in place.
    virtual void setZoomAbout(int x, int y, double zoom) = 0;
    virtual double getScrollX() = 0;
    virtual double getScrollY() = 0;
    /// The view brings the offsets into range.
    virtual void setScrollPosition(double x, double y) = 0;
    virtual void startTimer(int milliseconds, bool oneShot) = 0;
    virtual void stopTimer() = 0;
    virtual bool isTimerRunning() = 0;
    /// The mode of the last start.
    virtual bool isTimerOneShot() = 0;

private:
    std::shared_ptr<PanZoomMouseHandler> mouseHandler;
    std::shared_ptr<PanZoomKeyboardHandler> keyboardHandler;
    int pressTime = 0;
    bool repeating = false;
    int lastTime = 0;
    double directionX = 0.0;
    double directionY = 0.0;
    int heldKeys = 0;
    int directionKeys = 0;
};

} // namespace GUI
