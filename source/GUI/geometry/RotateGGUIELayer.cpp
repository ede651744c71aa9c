/*
 * Lets the user turn an image with a knob on an arm around a pivot. A press goes from the mouse
 * handler to beginDrag, which settles the zone and the grab offset; moves and scrolls then go to
 * dragTo, and a release sends one more dragTo marked final. The zone found at the press decides
 * what the whole drag does. The pivot is stored in source-image pixels but the arm in window
 * pixels, so pivotOnScreen converts the pivot before the two are combined. Handler and layer each
 * hold a dragging flag, and both are cleared when a drag ends.
 */
#include "GUI/geometry/RotateGGUIELayer.h"

#include "GUI/geometry/RotateGGUIEOverlayLayer.h"
#include "GUI/geometry/RotationViewTarget.h"
#include "GUI/gestures/GECoordinateConverter.h"
#include "GUI/gestures/GEEventStatus.h"
#include "GUI/gestures/GEMousePointer.h"
#include "GUI/gestures/GestureGUIEngine.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageProjectListeners.h"
#include "foundation/Exception.h"

#include <cmath>

namespace GUI
{

namespace
{

constexpr double kRotateLayerPi = 3.14159265358979323846;
/// The pivot's coordinate system: the source image, so that it stays on the
/// same spot of the photograph while the view turns.
constexpr int kSourceSystem = 0;
constexpr int kRotateMovePointerType = 28;
/// Below this arm length the direction cannot be told.
constexpr double kTinyLength = 2.220446e-13;

} // namespace

// ---- Handlers

int RotateGGUIEMouseEventHandler::onButton(int windowId, int action, int eventButton, int, int x, int y, int)
{
    remember(windowId, x, y);
    if (!layer || eventButton != button)
        return GES_IGNORED;
    if (action == 0) {
        dragging = layer->beginDrag(windowId, x, y);
        return dragging ? GES_TAKEN : GES_IGNORED;
    }
    // Capture is given back before the dragging test, so it is freed even when no drag is left to
    // finish.
    if (captured) {
        releaseMouse();
        captured = false;
    }
    if (!dragging)
        return GES_IGNORED;
    // The last step runs at the release point, so the angle reached there is the one committed.
    // The layer's flag must be cleared as well as this handler's, or pointerMoved would go on
    // skipping its zone search.
    layer->dragTo(x, y, true);
    layer->setDragging(false);
    dragging = false;
    return GES_TAKEN;
}

int RotateGGUIEMouseEventHandler::onMove(int windowId, int x, int y, int, int)
{
    remember(windowId, x, y);
    if (!layer)
        return GES_IGNORED;
    if (!dragging) {
        layer->pointerMoved(windowId, x, y);
        return GES_SEEN;
    }
    layer->dragTo(x, y, false);
    return GES_TAKEN;
}

int RotateGGUIEMouseEventHandler::onBoundary(int windowId, bool entering, int x, int y, int heldButtons, int)
{
    remember(windowId, x, y);
    if (!layer || !dragging)
        return GES_IGNORED;
    // Capture keeps the moves and the release coming while the pointer is outside the window;
    // coming back in gives it up again.
    if (!entering) {
        captureMouse();
        captured = true;
        return GES_IGNORED;
    }
    releaseMouse();
    captured = false;
    // Only this button alone counts as held: for button 2 the mask is 1 << 2 = 4, so a held state
    // of 0 or 5 ends the drag at the entry point.
    if (heldButtons == (1 << button))
        return GES_IGNORED; // the button is still held: the drag goes on
    layer->dragTo(x, y, true);
    layer->setDragging(false);
    dragging = false;
    return GES_TAKEN;
}

int RotateGGUIEMouseEventHandler::onCaptureLost(int)
{
    if (!dragging)
        return GES_IGNORED;
    captured = false;
    if (layer)
        layer->abandonDrag();
    dragging = false;
    return GES_TAKEN;
}

int RotateGGUIEWindowEventHandler::onScroll(int, int, int, int)
{
    if (!layer)
        return GES_IGNORED;
    // The event's own arguments are not used for the pointer, so its position comes from the mouse
    // handler. The cast holds because the constructor makes a handler of exactly this type.
    auto mouse = std::static_pointer_cast<RotateGGUIEMouseEventHandler>(layer->getMouseEventHandler());
    int windowId = -1;
    int x = 0;
    int y = 0;
    if (!mouse || !mouse->getLastPosition(&windowId, &x, &y))
        return GES_IGNORED;
    if (!layer->isDragging()) {
        layer->pointerMoved(windowId, x, y);
        return GES_SEEN;
    }
    // The pointer stood still, but the pivot may have moved in the window with the image, so the
    // arm is measured again from the pivot's new place.
    layer->dragTo(x, y, false);
    return GES_TAKEN;
}

// ---- Layer

RotateGGUIELayer::RotateGGUIELayer(const float* highlightColour, const float* shadowColour,
                                   std::shared_ptr<RotationViewTarget> newView, int button, const float* lineColour,
                                   double dimFactor, std::shared_ptr<ImageProject> newProject,
                                   const std::string& dataFolder)
    : GestureGUIEngineLayer(
          std::make_shared<RotateGGUIEOverlayLayer>(lineColour, highlightColour, shadowColour, this, dimFactor),
          nullptr)
{
    overlay = static_cast<RotateGGUIEOverlayLayer*>(getOverlayLayer().get());
    mouseHandler = std::make_shared<RotateGGUIEMouseEventHandler>(this, button);
    windowHandler = std::make_shared<RotateGGUIEWindowEventHandler>(this);
    // Unit directions are kept beside the angles so that snapping needs no trigonometry. The
    // angles run from 0 to 7π/4, whereas std::atan2 gives values from -π to π.
    for (int i = 0; i < 8; ++i) {
        snapAngles[i] = i * kRotateLayerPi / 4.0;
        snapDirectionX[i] = std::cos(snapAngles[i]);
        snapDirectionY[i] = std::sin(snapAngles[i]);
    }
    // Loaded before setProject: if reading the file throws, the destructor does not run, and the
    // layer has not yet joined a project's listener list.
    rotatePointer = std::make_shared<GEMousePointer>(dataFolder.empty() ? std::string("images/cursors/rotate.cur")
                                                                        : dataFolder + "/images/cursors/rotate.cur");
    movePointer = GEMousePointer::getStockPointer(kRotateMovePointerType);
    setProject(std::move(newProject));
    view = std::move(newView);
    overlay->buildGeometry();
}

RotateGGUIELayer::~RotateGGUIELayer()
{
    switchImageProject(project, nullptr, {this});
    // The overlay is held by shared pointer and may outlive the layer; with a null layer its draw
    // and setOverlaysEnabled return at once.
    overlay->setLayer(nullptr);
}

std::shared_ptr<RotateGGUIEOverlayLayer> RotateGGUIELayer::getRotateOverlay() const
{
    return std::static_pointer_cast<RotateGGUIEOverlayLayer>(getOverlayLayer());
}

void RotateGGUIELayer::setProject(std::shared_ptr<ImageProject> newProject)
{
    switchImageProject(project, newProject, {this});
    if (newProject)
        lastProjectAngle = newProject->getRotation();
}

void RotateGGUIELayer::setGestureGUIEngine(GestureGUIEngine* engine, bool onTop)
{
    GestureGUIEngineLayer::setGestureGUIEngine(engine, onTop);
    if (!engine)
        return;
    converter = engine->getCoordinateConverter();
    // A layer installed without the toolbar's reset would show its pivot at
    // the image's corner: it starts from the window centre instead.
    if (!handleWasReset)
        resetHandle();
}

// Turns the knob by the difference between the project's angle and the last known one. A drag
// stores its angle in lastProjectAngle before calling setRotation, so an unchanged angle coming
// back from the project stops at the equality test and does not turn the knob twice.
void RotateGGUIELayer::rotationChanged(ImageProject* changedProject, double, double, double, double, double, bool, bool)
{
    if (!isEnabled() || !getGestureGUIEngine() || !changedProject)
        return;
    const double angle = changedProject->getRotation();
    if (angle == lastProjectAngle)
        return;
    handleAngle += angle - lastProjectAngle;
    // Brings the angle back into the range above -π up to π: a knob at 170 degrees turned by 20
    // reaches 190 and becomes -170.
    while (handleAngle > kRotateLayerPi)
        handleAngle -= 2.0 * kRotateLayerPi;
    while (handleAngle <= -kRotateLayerPi)
        handleAngle += 2.0 * kRotateLayerPi;
    directionX = std::cos(handleAngle);
    directionY = std::sin(handleAngle);
    lastProjectAngle = angle;
    updateSnapPoints(false);
}

void RotateGGUIELayer::resetHandle()
{
    if (!converter)
        return;
    int width = 0;
    int height = 0;
    converter->getWindowSize(&width, &height);
    double x = width / 2.0;
    double y = height / 2.0;
    // If the conversion fails, the pivot keeps its former spot while the arm is still reset.
    if (converter->screenToVirtual(&x, &y, true, kSourceSystem)) {
        pivotX = x;
        pivotY = y;
    }
    directionX = 1.0;
    directionY = 0.0;
    handleAngle = 0.0;
    armLength = kDefaultArmLength;
    handleWasReset = true;
    updateSnapPoints(false);
    refreshDisplay(false);
}

void RotateGGUIELayer::pivotOnScreen(double* x, double* y) const
{
    *x = pivotX;
    *y = pivotY;
    if (converter)
        converter->virtualToScreen(x, y, kSourceSystem);
}

void RotateGGUIELayer::getPivotPosition(double* position) const
{
    if (!position)
        throw Exception(ET_NULL_POINTER, "");
    pivotOnScreen(&position[0], &position[1]);
}

void RotateGGUIELayer::pointerMoved(int windowId, double x, double y)
{
    if (windowId == -1) {
        if (GestureGUIEngine* engine = getGestureGUIEngine())
            engine->setMousePointer(nullptr, 1);
        return;
    }
    // The zone must not change during a drag, because dragTo chooses its action by it.
    if (dragging)
        return;
    double px = 0.0;
    double py = 0.0;
    pivotOnScreen(&px, &py);
    const double dx = x - px;
    const double dy = y - py;
    // The pointer relative to the knob centre. With the arm at (200, 0), a pointer 215 right of
    // the pivot is 15 from the centre and rotates; at 225 it is 25 away, between the two radii,
    // and moves the handle.
    const double kx = dx - directionX * armLength;
    const double ky = dy - directionY * armLength;
    int newZone = RZ_NONE;
    // The knob wins where it overlaps the pivot.
    const double knobDistance = kx * kx + ky * ky;
    if (knobDistance <= kKnobOuterRadius * kKnobOuterRadius)
        newZone = knobDistance <= kKnobInnerRadius * kKnobInnerRadius ? RZ_ROTATE : RZ_MOVE_HANDLE;
    else if (dx * dx + dy * dy <= kPivotRadius * kPivotRadius)
        newZone = RZ_MOVE_PIVOT;
    if (newZone != zone) {
        zone = newZone;
        refreshDisplay(false);
    }
    updateMousePointer();
}

void RotateGGUIELayer::updateMousePointer()
{
    GestureGUIEngine* engine = getGestureGUIEngine();
    if (!engine)
        return;
    if (zone == RZ_ROTATE)
        engine->setMousePointer(rotatePointer, 2);
    else if (zone == RZ_MOVE_HANDLE || zone == RZ_MOVE_PIVOT)
        engine->setMousePointer(movePointer, 2);
    else
        engine->setMousePointer(nullptr, 1);
}

bool RotateGGUIELayer::beginDrag(int windowId, double x, double y)
{
    const std::shared_ptr<ImageProject> held = project.lock();
    if (!held) {
        dragging = false;
        return false;
    }
    // Finds the zone at the press point itself, since the last hover may have been elsewhere.
    pointerMoved(windowId, x, y);
    switch (zone) {
    case RZ_ROTATE:
        // Both start angles are taken before the snap below, so if the press itself snaps the
        // knob, that turn is counted by the next dragTo.
        lastProjectAngle = startProjectAngle = held->getRotation();
        handleAngle = startAngle = std::atan2(directionY, directionX);
        [[fallthrough]];
    case RZ_MOVE_HANDLE:
        grabOffsetX = static_cast<int>(-directionX * armLength);
        grabOffsetY = static_cast<int>(-directionY * armLength);
        break;
    case RZ_MOVE_PIVOT:
        grabOffsetX = 0;
        grabOffsetY = 0;
        break;
    default:
        dragging = false;
        return false;
    }
    double px = 0.0;
    double py = 0.0;
    pivotOnScreen(&px, &py);
    // The offset from the knob centre (or the pivot) to the pointer.
    grabOffsetX += static_cast<int>(x - px);
    grabOffsetY += static_cast<int>(y - py);
    updateSnapPoints(true);
    dragging = true;
    return true;
}

void RotateGGUIELayer::dragTo(double x, double y, bool final)
{
    const double qx = x - grabOffsetX;
    const double qy = y - grabOffsetY;
    if (zone == RZ_MOVE_PIVOT) {
        double sx = qx;
        double sy = qy;
        if (converter && converter->screenToVirtual(&sx, &sy, true, kSourceSystem)) {
            pivotX = sx;
            pivotY = sy;
        }
    } else if (zone == RZ_ROTATE || zone == RZ_MOVE_HANDLE) {
        double px = 0.0;
        double py = 0.0;
        pivotOnScreen(&px, &py);
        const double vx = qx - px;
        const double vy = qy - py;
        armLength = std::sqrt(vx * vx + vy * vy);
        // With the knob practically on the pivot, the old direction and angle stay, which avoids a
        // division by zero.
        if (armLength > kTinyLength) {
            directionX = vx / armLength;
            directionY = vy / armLength;
            handleAngle = std::atan2(directionY, directionX);
        }
    } else {
        dragging = false;
        return;
    }
    if (zone == RZ_ROTATE) {
        // Snapping comes first because it may replace handleAngle, from which the project angle is
        // derived. The sum starts from the press, so rounding does not build up over many moves:
        // from a knob at 0 and a project at 10 degrees, a knob at 90 gives 100.
        updateSnapPoints(true);
        lastProjectAngle = handleAngle - startAngle + startProjectAngle;
        applyRotation(final);
    } else
        updateSnapPoints(false);
    refreshDisplay(false);
}

void RotateGGUIELayer::updateSnapPoints(bool snap)
{
    // Taken once before the loop, so a snap does not shift the tests for the remaining points.
    // Neighbouring points lie about 114.8 apart: two can be near at once, but only one can catch
    // the knob. A knob at (140, 20) has a squared distance of 100 + 400 = 500 from (150, 0), below
    // about 928, and snaps there. An index of 8 means none caught it.
    const double kx = directionX * armLength;
    const double ky = directionY * armLength;
    snapIndex = 8;
    for (int i = 0; i < 8; ++i) {
        const double ex = kx - kSnapRingRadius * snapDirectionX[i];
        const double ey = ky - kSnapRingRadius * snapDirectionY[i];
        const double d2 = ex * ex + ey * ey;
        nearFlags[i] = d2 <= kNearDistanceSquared;
        if (snap && d2 <= kSnapDistanceSquared) {
            directionX = snapDirectionX[i];
            directionY = snapDirectionY[i];
            armLength = kSnapRingRadius;
            snapIndex = i;
            handleAngle = snapAngles[i];
        }
    }
}

// Sends lastProjectAngle, so callers set it first. View and project are served independently, and
// either may be absent; the locked pointer keeps the project alive during the call.
void RotateGGUIELayer::applyRotation(bool final)
{
    if (view) {
        double px = 0.0;
        double py = 0.0;
        pivotOnScreen(&px, &py);
        view->setViewRotation(final, lastProjectAngle, px, py);
    }
    if (const std::shared_ptr<ImageProject> held = project.lock())
        held->setRotation(true, final, lastProjectAngle);
}

void RotateGGUIELayer::abandonDrag()
{
    if (!dragging)
        return;
    // A lost capture brings no position for another dragTo, so the last known angle is sent again,
    // this time as final.
    applyRotation(true);
    dragging = false;
}

} // namespace GUI
