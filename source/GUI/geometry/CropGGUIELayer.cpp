/*
 * Turns mouse, Ctrl key and scroll events into edits of a project's crop region, in the
 * coordinates of the rotated image. The handlers convert positions and lead a drag from
 * `beginDrag` through `dragTo` to `endDrag` or `abandonDrag`. `hitTest` names the zone under the
 * pointer, and that zone selects both the mouse pointer and the edges that `dragTo` moves. The
 * region itself stays in the project: a step is computed from the region held at the press and
 * sent with `fitCropRegion`. Locks on size or aspect arrive as project notifications, also in the
 * middle of a drag, which is then recomputed. `stepsSent` records that a drag has sent steps, so
 * that its undo entry gets closed.
 */
#include "GUI/geometry/CropGGUIELayer.h"

#include "GUI/geometry/CropGGUIEOverlayLayer.h"
#include "GUI/geometry/CropHandleSizes.h"
#include "GUI/gestures/GECoordinateConverter.h"
#include "GUI/gestures/GEEventStatus.h"
#include "GUI/gestures/GEMousePointer.h"
#include "GUI/gestures/GestureGUIEngine.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageProjectListeners.h"

#include <algorithm>
#include <cmath>

namespace GUI
{

namespace
{

/// The crop region's coordinate system: the rotated image.
constexpr int kRotatedSystem = 1;
/// The stock "move" pointer.
constexpr int kMovePointerType = 28;
/// Engine codes of the left and right Ctrl keys.
constexpr int kKeyControlLeft = 17;
constexpr int kKeyControlRight = 18;

// With the folder "data" this gives "data/images/cursors/crop-new.cur". An empty folder gives the
// relative path alone, because a leading slash would make it start at the root.
std::string cursorPath(const std::string& dataFolder, const char* name)
{
    const std::string relative = std::string("images/cursors/") + name;
    if (dataFolder.empty())
        return relative;
    return dataFolder + "/" + relative;
}

// Cuts towards zero: 7.9 becomes 7 and -0.4 becomes 0.
int truncated(double value)
{
    return static_cast<int>(value);
}

// A corner zone passes one horizontal and one vertical test of this group, which is how `dragTo`
// comes to move two edges for it.
bool isLeftZone(int zone)
{
    return zone == CropGGUIELayer::CZ_LEFT || zone == CropGGUIELayer::CZ_TOP_LEFT ||
           zone == CropGGUIELayer::CZ_BOTTOM_LEFT;
}

bool isRightZone(int zone)
{
    return zone == CropGGUIELayer::CZ_RIGHT || zone == CropGGUIELayer::CZ_TOP_RIGHT ||
           zone == CropGGUIELayer::CZ_BOTTOM_RIGHT;
}

// Bottom is the edge with the smaller y, as `hitTest` measures it, so dragging it changes both the
// origin and the height.
bool isBottomZone(int zone)
{
    return zone == CropGGUIELayer::CZ_BOTTOM || zone == CropGGUIELayer::CZ_BOTTOM_LEFT ||
           zone == CropGGUIELayer::CZ_BOTTOM_RIGHT;
}

bool isTopZone(int zone)
{
    return zone == CropGGUIELayer::CZ_TOP || zone == CropGGUIELayer::CZ_TOP_LEFT ||
           zone == CropGGUIELayer::CZ_TOP_RIGHT;
}

} // namespace

// ---- Handlers

bool CropGGUIEMouseEventHandler::toImage(int x, int y, double* imageX, double* imageY)
{
    *imageX = x;
    *imageY = y;
    // The conversion works in place, so the outputs must hold the screen position first. On
    // failure they are not image coordinates and must not be used.
    return coordinateConverter && coordinateConverter->screenToVirtual(imageX, imageY, true, kRotatedSystem);
}

int CropGGUIEMouseEventHandler::onButton(int windowId, int action, int eventButton, int, int x, int y, int)
{
    // Recorded even for events that are ignored below, since `onScroll` later works from the last
    // position.
    remember(windowId, x, y);
    if (!layer || eventButton != button)
        return GES_IGNORED;
    double ix = 0.0;
    double iy = 0.0;
    const bool converted = toImage(x, y, &ix, &iy);
    if (action == 0) {
        if (!converted)
            return GES_IGNORED;
        // The first call for a press offers the handles only. If none is hit it asks for a
        // fallback, and the call made as that fallback may also start a new region or move the
        // present one.
        const bool second = isFallbackRequested();
        dragging = layer->beginDrag(second, second, ix, iy);
        if (dragging)
            return GES_TAKEN;
        if (!second)
            requestFallback();
        return GES_IGNORED;
    }
    // The capture is given back before the check of `dragging`, so it cannot outlast the button
    // whatever the state of the drag.
    if (captured) {
        releaseMouse();
        captured = false;
    }
    if (!dragging)
        return GES_IGNORED;
    // A release that cannot be converted has no end point, so the drag closes without a final
    // step.
    if (converted)
        layer->endDrag(ix, iy);
    else
        layer->abandonDrag();
    dragging = false;
    return GES_TAKEN;
}

int CropGGUIEMouseEventHandler::onMove(int windowId, int x, int y, int, int)
{
    remember(windowId, x, y);
    if (!layer)
        return GES_IGNORED;
    if (!dragging) {
        layer->pointerMoved(windowId, x, y);
        return GES_SEEN;
    }
    double ix = 0.0;
    double iy = 0.0;
    // The handler and the layer each keep a drag flag. If the layer's drag has already ended,
    // moves are still taken until the button comes up, but they no longer change the region.
    if (toImage(x, y, &ix, &iy) && layer->isDragging())
        layer->dragTo(false, ix, iy);
    return GES_TAKEN;
}

int CropGGUIEMouseEventHandler::onBoundary(int windowId, bool entering, int x, int y, int heldButtons, int)
{
    remember(windowId, x, y);
    if (!layer || !dragging)
        return GES_IGNORED;
    if (!entering) {
        // With the mouse captured, moves and the release keep arriving while the pointer is
        // outside the window.
        captureMouse();
        captured = true;
        return GES_IGNORED;
    }
    releaseMouse();
    captured = false;
    // One bit stands for each button, so for button 2 the drag goes on only if the mask is exactly
    // 1 << 2 = 4.
    if (heldButtons == (1 << button))
        return GES_IGNORED; // the button is still held: the drag goes on
    // The button came up outside the window: the drag ends where the pointer
    // comes back.
    double ix = 0.0;
    double iy = 0.0;
    if (layer->isDragging()) {
        if (toImage(x, y, &ix, &iy))
            layer->endDrag(ix, iy);
        else
            layer->abandonDrag();
    }
    dragging = false;
    return GES_TAKEN;
}

int CropGGUIEMouseEventHandler::onCaptureLost(int)
{
    if (!dragging)
        return GES_IGNORED;
    // The capture is already gone, so it is only noted and not released. There is no position to
    // finish at, hence the drag is abandoned.
    captured = false;
    if (layer)
        layer->abandonDrag();
    dragging = false;
    return GES_TAKEN;
}

int CropGGUIEKeyboardEventHandler::onSpecialKey(int, int keyCode, int, int, int, bool down, int)
{
    if (!layer || (keyCode != kKeyControlLeft && keyCode != kKeyControlRight))
        return GES_IGNORED;
    // Both Ctrl keys feed one state, so releasing either of them counts as Ctrl up.
    layer->setCtrlDown(down);
    return GES_SEEN;
}

int CropGGUIEWindowEventHandler::onScroll(int, int, int, int)
{
    if (!layer)
        return GES_IGNORED;
    // Scrolling moves the image under a pointer that stays still, so the last known screen
    // position is converted again. The cast holds because the constructor installs a handler of
    // this class.
    auto mouse = std::static_pointer_cast<CropGGUIEMouseEventHandler>(layer->getMouseEventHandler());
    int windowId = -1;
    int x = 0;
    int y = 0;
    if (!mouse || !mouse->getLastPosition(&windowId, &x, &y))
        return GES_IGNORED;
    if (!layer->isDragging()) {
        layer->pointerMoved(windowId, x, y);
        return GES_SEEN;
    }
    double ix = x;
    double iy = y;
    const auto& converter = layer->getCoordinateConverter();
    if (converter && converter->screenToVirtual(&ix, &iy, true, kRotatedSystem))
        layer->dragTo(false, ix, iy);
    return GES_TAKEN;
}

// ---- Layer

CropGGUIELayer::CropGGUIELayer(const float* overlayColour, int button, std::shared_ptr<ImageProject> newProject,
                               const std::string& dataFolder)
    : GestureGUIEngineLayer(std::make_shared<CropGGUIEOverlayLayer>(overlayColour, this), nullptr)
{
    // The base class holds the overlay; this pointer only saves the cast. The overlay was given
    // `this` before the layer's members existed, so its constructor may keep the pointer but not
    // use it.
    overlay = static_cast<CropGGUIEOverlayLayer*>(getOverlayLayer().get());
    keyboardHandler = std::make_shared<CropGGUIEKeyboardEventHandler>(this);
    mouseHandler = std::make_shared<CropGGUIEMouseEventHandler>(this, button);
    windowHandler = std::make_shared<CropGGUIEWindowEventHandler>(this);

    // The load order of the files is part of the tool: the normal forms first,
    // then the locked ones.
    static const char* const kNormalFiles[] = {"crop-new.cur",       "crop-left.cur",        "crop-right.cur",
                                               "crop-top.cur",       "crop-bottom.cur",      "crop-top-left.cur",
                                               "crop-top-right.cur", "crop-bottom-left.cur", "crop-bottom-right.cur"};
    // Runs parallel to the file names: the fifth name, "crop-bottom.cur", belongs to `CZ_BOTTOM`.
    // Change both lists together, along with the loop's count.
    static const int kNormalZones[] = {CZ_NEW,      CZ_LEFT,      CZ_RIGHT,       CZ_TOP,         CZ_BOTTOM,
                                       CZ_TOP_LEFT, CZ_TOP_RIGHT, CZ_BOTTOM_LEFT, CZ_BOTTOM_RIGHT};
    for (int i = 0; i < 9; ++i)
        normalPointers[kNormalZones[i]] = std::make_shared<GEMousePointer>(cursorPath(dataFolder, kNormalFiles[i]));
    static const char* const kLockedFiles[] = {"crop-new-arlocked.cur", "crop-top-left-arlocked.cur",
                                               "crop-top-right-arlocked.cur", "crop-bottom-left-arlocked.cur",
                                               "crop-bottom-right-arlocked.cur"};
    // The single edges have no locked form, because `hitTest` does not return them while a lock is
    // on; their entries stay null.
    static const int kLockedZones[] = {CZ_NEW, CZ_TOP_LEFT, CZ_TOP_RIGHT, CZ_BOTTOM_LEFT, CZ_BOTTOM_RIGHT};
    for (int i = 0; i < 5; ++i)
        lockedPointers[kLockedZones[i]] = std::make_shared<GEMousePointer>(cursorPath(dataFolder, kLockedFiles[i]));
    normalPointers[CZ_MOVE] = GEMousePointer::getStockPointer(kMovePointerType);
    lockedPointers[CZ_MOVE] = normalPointers[CZ_MOVE];
    // The handles outrank the pointers other layers ask for; the idle zones do
    // not.
    for (int z = 0; z < CZ_COUNT; ++z)
        priorities[z] = z >= CZ_LEFT ? 2 : 1;

    // Comes last because joining a project can notify the overlay and the layer at once, and both
    // must be ready by then.
    setProject(std::move(newProject));
}

CropGGUIELayer::~CropGGUIELayer()
{
    // Leaves the project's listeners first, so no notification can reach the layer during its
    // destruction.
    switchImageProject(project, nullptr, {overlay, this});
    // The overlay is shared and may outlive the layer, so its pointer back is cleared.
    overlay->setLayer(nullptr);
}

void CropGGUIELayer::setProject(std::shared_ptr<ImageProject> newProject)
{
    // The locks are the new project's before joining its list tells the layer
    // its crop region.
    sizeLocked = newProject && newProject->isOutputSizeLocked();
    aspectLocked = newProject && newProject->isAspectRatioLocked();
    locked = sizeLocked || aspectLocked;
    switchImageProject(project, newProject, {overlay, this});
}

void CropGGUIELayer::setGestureGUIEngine(GestureGUIEngine* engine, bool onTop)
{
    GestureGUIEngineLayer::setGestureGUIEngine(engine, onTop);
    if (engine)
        converter = engine->getCoordinateConverter();
}

void CropGGUIELayer::outputSizeChanged(ImageProject*, unsigned width, unsigned height, bool newLocked, bool)
{
    sizeLocked = newLocked;
    locked = aspectLocked || newLocked;
    // A size of 1920 by 1080 gives an aspect of about 1.78. A height of 0 gives 1.0 instead of a
    // division by zero.
    if (locked)
        aspect = height == 0 ? 1.0 : static_cast<double>(width) / static_cast<double>(height);
    if (dragging)
        lockChanged();
}

void CropGGUIELayer::aspectRatioChanged(ImageProject*, double numerator, double denominator, bool newLocked, bool)
{
    aspectLocked = newLocked;
    locked = newLocked || sizeLocked;
    if (locked)
        aspect = denominator > 0.0 ? numerator / denominator : 1.0;
    if (dragging)
        lockChanged();
    // With no lock left there is nothing for Ctrl to undo. Otherwise a later release of Ctrl could
    // remove a lock that was set some other way.
    if (!locked)
        ctrlLock = false;
}

// Tells which part of the crop region lies at an image position, and stores that position for
// `setCtrlDown` to test again. Take a region at 100, 100 of 200 by 100, a margin `m` of 4 and
// handles of 20: the point 98, 150 is near the left edge, misses both corners (y up to 124 or from
// 175) and is 0.5 from the middle, so it gives `CZ_LEFT`. Under a lock the same point gives
// `CZ_NEW`, as it lies outside the region.
int CropGGUIELayer::hitTest(double x, double y)
{
    lastX = x;
    lastY = y;
    const std::shared_ptr<ImageProject> held = project.lock();
    if (!held)
        return CZ_NONE;
    double cx = 0.0;
    double cy = 0.0;
    double cw = 0.0;
    double ch = 0.0;
    const bool regionSet = held->getCropRegion(&cx, &cy, &cw, &ch);
    if (!held->isImageOpen())
        return CZ_NONE;
    double maxX = 0.0;
    double maxY = 0.0;
    held->getImageBounds(nullptr, nullptr, &maxX, &maxY);
    if (x < 0.0 || x > maxX || y < 0.0 || y > maxY)
        return CZ_NONE;
    if (!regionSet)
        return CZ_NEW;
    double m = 0.0;
    double hx = 0.0;
    double hy = 0.0;
    // Without usable handle sizes the region cannot be grabbed, so a press there counts as the
    // start of a new one.
    if (!calcCropHandleSizes(false, cw, ch, converter ? converter->getScale() : 0.0, &m, &hx, &hy))
        return CZ_NEW;

    // The last pixel inside the region, hence the -1: x 100 and width 200 give 299.
    const double right = cx + cw - 1.0;
    const double top = cy + ch - 1.0;
    const double midX = (cx + right) / 2.0;
    const double midY = (cy + top) / 2.0;
    if (x < cx - m || x > right + m || y < cy - m || y > top + m)
        return CZ_NEW;
    const bool nearLeft = x < cx + m;
    // In a region narrower than the margins a point may be near both sides; the left one then
    // wins, and below the bottom one.
    const bool nearRight = !nearLeft && x >= right - m;
    const bool nearBottom = y < cy + m;
    const bool nearTop = !nearBottom && y >= top - m;

    // Corners are tested first, so in a small region they take the whole edge.
    if (nearLeft || nearRight) {
        if (y <= cy + hy + m)
            return nearLeft ? CZ_BOTTOM_LEFT : CZ_BOTTOM_RIGHT;
        if (y >= top - hy - m)
            return nearLeft ? CZ_TOP_LEFT : CZ_TOP_RIGHT;
        // One edge moved alone would break a locked ratio, so the middle handles exist only
        // without a lock.
        if (!locked && std::fabs(y - midY) <= hy / 2.0 + m)
            return nearLeft ? CZ_LEFT : CZ_RIGHT;
        // Between the handles the border band is split at the edge itself: its inner half moves
        // the region, its outer half starts a new one.
        if (nearLeft)
            return x < cx ? CZ_NEW : CZ_MOVE;
        return x > right ? CZ_NEW : CZ_MOVE;
    }
    if (nearBottom || nearTop) {
        if (x <= cx + hx + m)
            return nearBottom ? CZ_BOTTOM_LEFT : CZ_TOP_LEFT;
        if (x >= right - hx - m)
            return nearBottom ? CZ_BOTTOM_RIGHT : CZ_TOP_RIGHT;
        if (!locked && std::fabs(x - midX) <= hx / 2.0 + m)
            return nearBottom ? CZ_BOTTOM : CZ_TOP;
        if (nearBottom)
            return y < cy ? CZ_NEW : CZ_MOVE;
        return y > top ? CZ_NEW : CZ_MOVE;
    }
    return CZ_MOVE;
}

void CropGGUIELayer::pointerMoved(int windowId, double x, double y)
{
    // Window -1 stands for no window, so the layer withdraws its mouse pointer.
    if (windowId == -1) {
        if (GestureGUIEngine* engine = getGestureGUIEngine())
            engine->setMousePointer(nullptr, 1);
        return;
    }
    // The zone must not change during a drag, since it decides which edges move.
    if (dragging || !converter)
        return;
    if (!converter->screenToVirtual(&x, &y, false, kRotatedSystem))
        return;
    // `lockChanged` may switch `zone` during a drag, while `hoverZone` keeps the zone found when
    // hovering.
    zone = hoverZone = hitTest(x, y);
    updateMousePointer();
    refreshDisplay(false);
}

void CropGGUIELayer::updateMousePointer()
{
    if (GestureGUIEngine* engine = getGestureGUIEngine())
        engine->setMousePointer(getPointer(zone, locked), priorities[zone]);
}

std::shared_ptr<GEMousePointer> CropGGUIELayer::getPointer(int pointerZone, bool lockedTable) const
{
    if (pointerZone < 0 || pointerZone >= CZ_COUNT)
        return nullptr;
    return lockedTable ? lockedPointers[pointerZone] : normalPointers[pointerZone];
}

int CropGGUIELayer::getPriority(int pointerZone) const
{
    return pointerZone < 0 || pointerZone >= CZ_COUNT ? 1 : priorities[pointerZone];
}

std::shared_ptr<CropGGUIEOverlayLayer> CropGGUIELayer::getCropOverlay() const
{
    return std::static_pointer_cast<CropGGUIEOverlayLayer>(getOverlayLayer());
}

void CropGGUIELayer::clampToImage(const ImageProject& project, double* x, double* y)
{
    // With `maxX` at 999, x ends up between 0 and 998. The inner `max` keeps the upper limit from
    // falling below 0 for a tiny image.
    double maxX = 0.0;
    double maxY = 0.0;
    project.getImageBounds(nullptr, nullptr, &maxX, &maxY);
    // Two pixels less than the size: a new region keeps at least one pixel
    // between its corners.
    *x = std::min(std::max(*x, 0.0), std::max(maxX - 1.0, 0.0));
    *y = std::min(std::max(*y, 0.0), std::max(maxY - 1.0, 0.0));
}

bool CropGGUIELayer::beginDrag(bool allowNew, bool allowMove, double x, double y)
{
    const std::shared_ptr<ImageProject> held = project.lock();
    if (!held) {
        dragging = false;
        return false;
    }
    zone = hitTest(x, y);
    // Relies on the order of the zones: none and new come before all zones that belong to an
    // existing region.
    if ((!allowNew && zone <= CZ_NEW) || (!allowMove && zone == CZ_MOVE)) {
        dragging = false;
        return false;
    }
    if (!held->isImageOpen()) {
        dragging = false;
        return false;
    }
    dragging = true;
    stepsSent = false;
    clampToImage(*held, &x, &y);
    // The press point and the region at the press stay fixed for the whole drag. Steps are
    // computed from them and not from the step before, so rounding does not add up.
    dragStartX = dragX = x;
    dragStartY = dragY = y;
    if (!held->getCropRegion(&startX, &startY, &startWidth, &startHeight)) {
        startX = 0.0;
        startY = 0.0;
        startWidth = -1.0;
        startHeight = -1.0;
    }
    updateMousePointer();
    return true;
}

// Computes the region for the pointer position and sends it to the project. `final` marks the last
// step of a drag. Without an open image nothing is sent.
void CropGGUIELayer::dragTo(bool final, double x, double y)
{
    const std::shared_ptr<ImageProject> held = project.lock();
    if (!held || !held->isImageOpen())
        return;
    double maxX = 0.0;
    double maxY = 0.0;
    held->getImageBounds(nullptr, nullptr, &maxX, &maxY);
    clampToImage(*held, &x, &y);
    dragX = x;
    dragY = y;

    const double sx = dragStartX;
    const double sy = dragStartY;
    const double rx = startX;
    const double ry = startY;
    const double rw = startWidth;
    const double rh = startHeight;
    int nx = 0;
    int ny = 0;
    int nw = 0;
    int nh = 0;
    bool sent = false;
    // A drag that sends nothing at its end still closes the edit it began.
    auto settle = [&] {
        if (final && !sent && stepsSent)
            held->finishPendingUndo();
        if (final)
            stepsSent = false;
    };

    switch (zone) {
    case CZ_NONE:
        settle();
        return;
    case CZ_NEW:
        // Works in any direction: a press at 150.2 dragged to 100.6 gives x 100 and width 50, the
        // same as the reverse.
        nx = std::min(truncated(sx), truncated(x));
        nw = std::max(truncated(sx), truncated(x)) - nx;
        ny = std::min(truncated(sy), truncated(y));
        nh = std::max(truncated(sy), truncated(y)) - ny;
        // Less than one pixel is no region, so nothing is sent and the project keeps what it has.
        if (nw < 1 || nh < 1) {
            settle();
            return;
        }
        break;
    case CZ_MOVE:
        // The region keeps its size and the distance to the pointer: with x 100 at the start, a
        // press at 120 and the pointer at 150, it moves to 130.
        nx = truncated(rx + x - sx);
        ny = truncated(ry + y - sy);
        nw = truncated(rw);
        nh = truncated(rh);
        if (nx < 0)
            nx = 0;
        // A region that would cross the far side is pushed back, not cut: with width 200 and
        // `maxX` 999 it stops at 799.
        if (nx + nw > maxX)
            nx = truncated(maxX - nw);
        if (ny < 0)
            ny = 0;
        if (ny + nh > maxY)
            ny = truncated(maxY - nh);
        break;
    default:
        nx = truncated(rx);
        ny = truncated(ry);
        nw = truncated(rw);
        nh = truncated(rh);
        // Each moved edge follows the pointer itself; the region keeps at least
        // one pixel and never turns over.
        if (isLeftZone(zone)) {
            // The right edge stays put. For x 100 and width 50, a pointer at 160 would move the
            // edge by 60, but 49 is the limit, which leaves x 149 and width 1.
            const double d = std::min(x - rx, rw - 1.0);
            if (rx + d < 0.0) {
                nx = 0;
                nw = truncated(rx + rw);
            } else {
                nx = truncated(rx + d);
                nw = truncated(rw - d);
            }
        }
        if (isRightZone(zone)) {
            // Measured from the last pixel: for x 100 and width 50 that is 149, so a pointer at
            // 159 adds 10 and gives width 60. The lower limit of -49 leaves one pixel.
            const double d = std::max(x - (rx + rw - 1.0), -(rw - 1.0));
            nw = truncated(rw + d);
            if (nx + nw > maxX)
                nw = truncated(maxX - nx);
        }
        if (isBottomZone(zone)) {
            const double d = std::min(y - ry, rh - 1.0);
            if (ry + d < 0.0) {
                ny = 0;
                nh = truncated(ry + rh);
            } else {
                ny = truncated(ry + d);
                nh = truncated(rh - d);
            }
        }
        if (isTopZone(zone)) {
            const double d = std::max(y - (ry + rh - 1.0), -(rh - 1.0));
            nh = truncated(rh + d);
            if (ny + nh > maxY)
                nh = truncated(maxY - ny);
        }
        break;
    }

    // Shrinks the box to the locked ratio. The corner opposite the dragged one must not move;
    // without a flag the box shrinks towards its left and bottom edges, and each flag shifts the
    // origin to hold the other edge instead.
    if (locked) {
        bool rightFixed = false;
        bool topFixed = false;
        switch (zone) {
        case CZ_NEW: // the press point stays where it is
            rightFixed = sx > x;
            topFixed = sy > y;
            break;
        case CZ_MOVE:
        case CZ_BOTTOM_RIGHT:
            topFixed = true;
            break;
        case CZ_TOP_LEFT:
            rightFixed = true;
            break;
        case CZ_BOTTOM_LEFT:
            rightFixed = true;
            topFixed = true;
            break;
        default:
            break;
        }
        const double w = nw;
        const double h = nh;
        // The smaller of the two shapes of the locked aspect, so that it fits
        // inside the dragged box.
        double fitW = 0.0;
        double fitH = 0.0;
        // Compares the areas of the two candidates. A box of 300 by 100 at aspect 1.5 gives 60000
        // when fitted by width and 15000 by height, so the height decides and the result is 150 by
        // 100.
        if (w * w / aspect <= h * h * aspect) {
            fitW = w;
            fitH = w / aspect;
        } else {
            fitW = h * aspect;
            fitH = h;
        }
        if (fitW > fitH)
            fitH = fitW / aspect;
        else
            fitW = fitH * aspect;
        // With x 100, width 300 and a fitted width of 150 the origin moves to 250, so the right
        // edge stays at 400.
        if (rightFixed)
            nx = truncated(nx + w - fitW);
        nw = truncated(fitW);
        if (topFixed)
            ny = truncated(ny + h - fitH);
        nh = truncated(fitH);
    }

    updateMousePointer();
    // Fitting to the ratio can cut a side to 0, as for a box of 1 by 1 at aspect 2; such a step is
    // left out.
    if (nw >= 1 && nh >= 1) {
        held->fitCropRegion(true, final, nx, ny, nw, nh);
        sent = true;
        stepsSent = true;
    }
    settle();
    refreshDisplay(true);
}

void CropGGUIELayer::endDrag(double x, double y)
{
    if (!dragging)
        return;
    // Cleared before the last step, so that a lock notification arriving during it does not send
    // another step through `lockChanged`.
    dragging = false;
    dragTo(true, x, y);
}

void CropGGUIELayer::abandonDrag()
{
    const bool wasDragging = dragging;
    dragging = false;
    // No final step, but the steps already sent stay one undo entry instead of
    // joining the next edit.
    if (const std::shared_ptr<ImageProject> held = project.lock(); wasDragging && stepsSent && held)
        held->finishPendingUndo();
    stepsSent = false;
}

void CropGGUIELayer::setCtrlDown(bool down)
{
    // Absorbs key repeat, and a press while the ratio is already locked. In that second case
    // `ctrlLock` stays false, so the release leaves the existing lock alone.
    if (down == aspectLocked)
        return;
    // Without an image the project has no ratio to lock.
    const std::shared_ptr<ImageProject> held = project.lock();
    if (!held || !held->isImageOpen())
        return;
    if (down) {
        ctrlLock = true;
        double numerator = 0.0;
        double denominator = 0.0;
        // Locks the ratio the project reports at this moment, so pressing Ctrl does not bring in a
        // different one.
        held->getAspectRatio(&numerator, &denominator);
        held->setAspectRatio(true, true, false, numerator, denominator);
    } else if (ctrlLock) {
        ctrlLock = false;
        held->unlockAspectRatio(true);
    }
    // The edge handles come and go with the lock, so the zone under a resting pointer has to be
    // found again.
    if (!dragging)
        zone = hitTest(lastX, lastY);
    updateMousePointer();
}

void CropGGUIELayer::lockChanged()
{
    // Starts from `hoverZone` and not from `zone`, so several lock changes in one drag do not
    // build on each other. A single edge becomes a corner that includes it, for example left
    // becomes bottom left.
    switch (hoverZone) {
    case CZ_LEFT:
        zone = CZ_BOTTOM_LEFT;
        break;
    case CZ_TOP:
        zone = CZ_TOP_RIGHT;
        break;
    case CZ_RIGHT:
    case CZ_BOTTOM:
        zone = CZ_BOTTOM_RIGHT;
        break;
    default:
        zone = hoverZone;
        break;
    }
    updateMousePointer();
    // Repeats the last step at the same position, so the region takes its new shape without
    // waiting for the mouse to move.
    dragTo(false, dragX, dragY);
}

} // namespace GUI
