#pragma once

#include "GUI/gestures/GEGestureImpl.h"
#include "GUI/gestures/GEMouseEventHandler.h"
#include "GUI/gestures/GEWindowEventHandler.h"
#include "GUI/gestures/GGUIESelectRectGestureInterpreter.h"

#include <memory>
#include <string>

namespace GUI
{

class GECoordinateConverter;

/// Dragging a rectangle with one mouse button. The same object is the
/// gesture and its own mouse and window handler. A drag lives from the press
/// of its button alone to its release, a press of another button, re-entry
/// without the button, or capture loss; leaving the window during a drag
/// captures the mouse so that a release outside still ends it. Points are in
/// the gesture's coordinate system (0 source image, 1 rotated image),
/// clamped to the image when constrained.
class GGUIESelectRectGesture : public GEGestureImpl<GGUIESelectRectGestureInterpreter>,
                               public GEMouseEventHandler,
                               public GEWindowEventHandler
{
public:
    /// Throws as `generateGestureName` for a bad coordinate system.
    GGUIESelectRectGesture(int button, bool constrained, int coordinateSystem);
    ~GGUIESelectRectGesture() override;

    /// "SelectRect" + "_left"/"_middle"/"_right" or "_AUX<n>" (n = button - 3)
    /// + "_c" when constrained + "_cssi" (system 0) or "_csr" (system 1).
    /// Throws `Exception` ET_INVALID_PARAMETERS for any other system.
    static std::string generateGestureName(int button, bool constrained, int coordinateSystem);

    /// Sets the flag of each of the three handler parts.
    void setEnabled(bool enabled) override;

    void setGestureEngine(GestureEngine* engine, bool onTop) override;
    void forgetGestureEngine(GestureEngine* dyingEngine) override;
    void attachHandlers(GestureEngine* engine, bool onTop) override;
    void detachHandlers(GestureEngine* engine) override;

    int onButton(int windowId, int action, int button, int heldButtons, int x, int y, int time) override;
    int onMove(int windowId, int x, int y, int heldButtons, int time) override;
    int onBoundary(int windowId, bool entering, int x, int y, int heldButtons, int time) override;
    int onCaptureLost(int time) override;
    int onScroll(int windowId, int scrollX, int scrollY, int time) override;

    /// x and width from the start and current x (smaller one, distance); y and
    /// height likewise.
    void getRectangle(double* x, double* y, double* width, double* height) const;
    int emitRectangleChanged(int time, double x0, double y0, double x1, double y1);

    bool isActive() const { return active; }
    int getButton() const { return button; }
    bool isConstrained() const { return constrained; }
    int getCoordinateSystem() const { return coordinateSystem; }
    double getStartX() const { return startX; }
    double getStartY() const { return startY; }
    double getCurrentX() const { return currentX; }
    double getCurrentY() const { return currentY; }
    /// The converter of the engine the gesture is attached to.
    const std::shared_ptr<GECoordinateConverter>& getGestureConverter() const { return converter; }

private:
    int buttonBit() const { return 1 << button; }
    void convert(int x, int y, double* vx, double* vy);
    void setOverlayEnabled(bool enabled);
    void requestCrossPointer();
    /// Ends the drag at window point (x, y), where the button event that ends
    /// it happened.
    int endDragAt(int x, int y, int time);
    int endDrag(int time);

    bool active = false;
    bool captured = false;
    int button;
    bool constrained;
    int coordinateSystem;
    double startX = 0, startY = 0;
    double currentX = 0, currentY = 0;
    int screenX = 0, screenY = 0;
    std::shared_ptr<GECoordinateConverter> converter;
};

/// Notifies the interpreters of a drag step.
class GGUIESelectRectResizeEventDispatcher : public GEEventDispatcher<GGUIESelectRectGestureInterpreter>
{
public:
    GGUIESelectRectResizeEventDispatcher(std::shared_ptr<GEGesture> gesture, double x0, double y0, double x1, double y1,
                                         int time)
        : gesture(std::move(gesture)), x0(x0), y0(y0), x1(x1), y1(y1), time(time)
    {}
    int invoke(const std::shared_ptr<GGUIESelectRectGestureInterpreter>& interpreter) override
    {
        return interpreter->rectangleChanged(gesture, x0, y0, x1, y1, time);
    }

private:
    std::shared_ptr<GEGesture> gesture;
    double x0, y0, x1, y1;
    int time;
};

} // namespace GUI
