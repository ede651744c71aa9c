/*
 * Turns the end of a select-rectangle drag into one call to a listener. The gesture is created
 * from the same button, constraint and coordinate system that formed the interpreter's name, and
 * during the drag the replies depend only on whether a listener is set. At the end the rectangle
 * is read back from the gesture and either passed on or, for a click, replaced by a small area
 * around the point.
 */
#include "GUI/gestures/GGUIESelectRectGestureInterpreter.h"

#include "GUI/gestures/GECoordinateConverter.h"
#include "GUI/gestures/GGUIESelectRectGIListener.h"
#include "GUI/gestures/GGUIESelectRectGesture.h"

#include <cmath>

namespace GUI
{

GGUIESelectRectGestureInterpreter::GGUIESelectRectGestureInterpreter(GGUIESelectRectGIListener* listener)
    : GGUIESelectRectGestureInterpreter(listener, 0, true, 0)
{}

GGUIESelectRectGestureInterpreter::GGUIESelectRectGestureInterpreter(GGUIESelectRectGIListener* listener, int button,
                                                                     bool constrained, int coordinateSystem)
    : GEGestureInterpreter(GGUIESelectRectGesture::generateGestureName(button, constrained, coordinateSystem)),
      button(button), constrained(constrained), coordinateSystem(coordinateSystem), listener(listener)
{}

int GGUIESelectRectGestureInterpreter::gestureOccurred(const std::shared_ptr<GEGesture>&, bool*, int)
{
    return listener ? 2 : 0;
}

int GGUIESelectRectGestureInterpreter::rectangleChanged(const std::shared_ptr<GEGesture>&, double, double, double,
                                                        double, int)
{
    return listener ? 2 : 0;
}

std::shared_ptr<GEGesture> GGUIESelectRectGestureInterpreter::createGesture()
{
    return std::make_shared<GGUIESelectRectGesture>(button, constrained, coordinateSystem);
}

int GGUIESelectRectGestureInterpreter::gestureEnded(const std::shared_ptr<GEGesture>& gesture, int)
{
    auto* selectRect = dynamic_cast<GGUIESelectRectGesture*>(gesture.get());
    if (!selectRect)
        return 0;
    double x = 0, y = 0, width = 0, height = 0;
    selectRect->getRectangle(&x, &y, &width, &height);

    const std::shared_ptr<GECoordinateConverter>& converter = selectRect->getGestureConverter();
    // Both sides must be short: 0.5 by 30 still counts as a drag and passes unchanged. With a
    // click size of 0 or less, or without a converter, a click is reported as it is too.
    if (clickSize > 0 && width < 1.0 && height < 1.0 && converter) {
        // A click rather than a drag: take the image area under a small square
        // of window pixels around the point.
        const int system = selectRect->getCoordinateSystem();
        double sx = x, sy = y;
        if (converter->virtualToScreen(&sx, &sy, system)) {
            // Integer halving makes size 5 reach 2 pixels each way, a span of 4. Size 1 gives 0,
            // so both corners coincide and the minimum below sets the size.
            const int half = clickSize / 2;
            double x0 = sx - half, y0 = sy - half;
            double x1 = sx + half, y1 = sy + half;
            // The corners are converted as constrained even when the gesture itself is not.
            converter->screenToVirtual(&x0, &y0, true, system);
            converter->screenToVirtual(&x1, &y1, true, system);
            // On a rotated view the window square's corners swap sides in image
            // units: order both axes.
            x = std::fmin(x0, x1);
            width = std::fabs(x1 - x0);
            y = std::fmin(y0, y1);
            height = std::fabs(y1 - y0);
            if (width < 1.0)
                width = 1.0;
            if (height < 1.0)
                height = 1.0;
        }
    }
    return listener ? listener->rectSelected(x, y, width, height) : 0;
}

} // namespace GUI
