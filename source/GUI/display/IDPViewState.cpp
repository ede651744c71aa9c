/*
 * Holds the scroll offset, scale, rotation and crop rectangle of an image view and converts points
 * between window, rotated-image and source-image pixels. The effective scale is the image scale
 * times the zoom, and the scroll offset is measured in scaled, rotated pixels. setZoom and
 * setRotation finish in updateVirtualSize, which renews the rotated bounds, margins and scroll
 * units, limits the offset and hands the scrollbars to the host. Positions coming back from the
 * scrollbars are read against the span last handed out, not the current one.
 */
#include "GUI/display/IDPViewState.h"

#include "foundation/Exception.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace GUI
{
namespace
{
constexpr double kMaxScrollCount = 2147483647.0;

// The matrix of `angle` as the engine writes it (cos, -sin, sin, cos).
void makeRotationMatrix(double angle, double* m)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    m[0] = c;
    m[1] = -s;
    m[2] = s;
    m[3] = c;
}

double clampInto(double value, double low, double high)
{
    // An empty range centres the value between its ends.
    if (high < low)
        return (low + high) * 0.5;
    return std::min(std::max(value, low), high);
}

void writeIfWanted(double* out, double value)
{
    if (out)
        *out = value;
}
} // namespace

IDPViewState::IDPViewState(IDPViewHost* host) : host(host)
{
    reset();
}

// Leaves pixelRatio as it was. The rotated size stays 0 until updateRotatedBounds has run for an
// image, and the negative crop size means that there is no crop rectangle.
void IDPViewState::reset()
{
    scrollX = scrollY = 0.0;
    scale = imageScale = zoom = 1.0;
    rotationAngle = 0.0;
    makeRotationMatrix(0.0, rotationMatrix);
    rotationCentreX = rotationCentreY = rotatedWidth = rotatedHeight = 0.0;
    imageWidth = imageHeight = clientWidth = clientHeight = 0;
    virtualWidth = virtualHeight = marginX = marginY = 0.0;
    scrollUnitX = scrollUnitY = 1;
    cropX = cropY = 0.0;
    cropWidth = cropHeight = -1.0;
}

// Only stores the size: the rotated bounds and the scroll range describe the previous image until
// updateVirtualSize runs.
bool IDPViewState::setImageSize(int width, int height)
{
    if (width == imageWidth && height == imageHeight)
        return false;
    imageWidth = width;
    imageHeight = height;
    return true;
}

void IDPViewState::setClientSize(int width, int height)
{
    clientWidth = width;
    clientHeight = height;
}

void IDPViewState::setPixelRatio(int ratio)
{
    // At least 1, because updateVirtualSize divides by it.
    pixelRatio = std::max(1, ratio);
}

// Without a host the sizes last stored by setClientSize stand in for a measurement, so the
// calculations also work with no window.
void IDPViewState::measureClientSize(int* width, int* height)
{
    if (host) {
        host->measureClientSize(width, height);
    } else {
        *width = clientWidth;
        *height = clientHeight;
    }
}

// ---- View operations

bool IDPViewState::acceptScaleFactor(double value, double* clamped)
{
    // NaN fails both comparisons below; infinity is not finite. Either would
    // reach the int conversions of the scrollbars.
    if (!std::isfinite(value) || !(value > 0.0))
        return false;
    *clamped = std::min(std::max(value, kMinScaleFactor), kMaxScaleFactor);
    // A value out of range is accepted at the nearest limit. The callers compare that with the
    // current factor, so zooming further at the limit reports no change.
    return true;
}

bool IDPViewState::setZoom(int x, int y, double z)
{
    double newZoom = 0.0;
    if (!acceptScaleFactor(z, &newZoom) || newZoom == zoom)
        return false;
    const double newScale = imageScale * newZoom;
    // A negative coordinate stands for the middle of the client area.
    if (x < 0)
        x = static_cast<int>(clientWidth * 0.5);
    if (y < 0)
        y = static_cast<int>(clientHeight * 0.5);
    // Keeps the image point under (x, y) where it is. Going from scale 1 to 2 about x = 200 with
    // scrollX 0 gives 200 * 2 / 1 - 200 = 200, so the point at 200, now at 400, still shows at
    // 200. The old scale is needed here, so it is replaced only afterwards.
    scrollX = (x + scrollX) * newScale / scale - x;
    scrollY = (y + scrollY) * newScale / scale - y;
    zoom = newZoom;
    scale = newScale;
    updateVirtualSize();
    return true;
}

bool IDPViewState::setImageScale(double f)
{
    double newImageScale = 0.0;
    if (!acceptScaleFactor(f, &newImageScale) || newImageScale == imageScale)
        return false;
    const double newScale = zoom * newImageScale;
    const int cx = static_cast<int>(clientWidth * 0.5);
    const int cy = static_cast<int>(clientHeight * 0.5);
    // The same fixed-point step as in setZoom, about the middle of the client area truncated to a
    // whole pixel.
    scrollX = (cx + scrollX) * newScale / scale - cx;
    scrollY = (cy + scrollY) * newScale / scale - cy;
    imageScale = newImageScale;
    scale = newScale;
    return true;
}

bool IDPViewState::setRotation(double angle, double centreX, double centreY)
{
    // NaN equals nothing, so it passes the first test and is stopped by the second.
    if (angle == rotationAngle || !std::isfinite(angle))
        return false;
    // The largest double serves as the marker for "about the middle of the window", separately for
    // each coordinate, since a negative centre is a valid point here.
    constexpr double kWindowCentre = std::numeric_limits<double>::max();
    if (centreX == kWindowCentre)
        centreX = clientWidth * 0.5;
    if (centreY == kWindowCentre)
        centreY = clientHeight * 0.5;

    // The source point under the centre, with the old rotation.
    double px = centreX;
    double py = centreY;
    const bool haveScale = screenToVirtual(&px, &py, false, 0);

    rotationAngle = angle;
    makeRotationMatrix(angle, rotationMatrix);
    // Has to run before the point is converted back, because virtualToScreen uses the rotation
    // centre renewed here. It may also move the scroll offset; the correction below is relative to
    // whatever offset results.
    updateVirtualSize();

    if (haveScale) {
        // Put that point back under the centre with the new rotation.
        double wx = px;
        double wy = py;
        virtualToScreen(&wx, &wy, 0);
        scrollX += wx - centreX;
        scrollY += wy - centreY;
        // The corrected offset can lie outside the new range, so it is limited again and the
        // scrollbars follow.
        updateVirtualSize();
    }
    return true;
}

bool IDPViewState::setScrollPosition(double x, double y)
{
    if ((x == scrollX && y == scrollY) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    // Kept to compare with the limited result: a request beyond an edge where the view already
    // stands changes nothing and returns false.
    const double oldX = scrollX;
    const double oldY = scrollY;
    scrollX = x;
    scrollY = y;
    int cw = 0;
    int ch = 0;
    measureClientSize(&cw, &ch);
    clientWidth = cw;
    clientHeight = ch;
    if (hasImage()) {
        // With a client width of 400 and a scaled picture 1000 wide, the margin is 400 and the
        // virtual width 1800, so scrollX may run from -400 to 1000. clampScroll has the same
        // limits but notifies the host itself; here the host is told once, at the end.
        scrollX = clampInto(scrollX, -marginX, virtualWidth - cw - marginX);
        scrollY = clampInto(scrollY, -marginY, virtualHeight - ch - marginY);
    }
    applyScrollbars();
    if (scrollX == oldX && scrollY == oldY)
        return false;
    if (host)
        host->scrollOffsetChanged();
    return true;
}

// Centres the crop rectangle if it has an area, otherwise the whole rotated picture. Both are in
// rotated-image pixels, so one scaling serves either: a crop centre of 125 at scale 2 in a
// 400-wide client area gives an offset of 250 - 200 = 50.
bool IDPViewState::centreView()
{
    double px = rotatedWidth * 0.5;
    double py = rotatedHeight * 0.5;
    if (cropWidth > 0.0 && cropHeight > 0.0) {
        px = cropX + cropWidth * 0.5;
        py = cropY + cropHeight * 0.5;
    }
    return setScrollPosition(px * scale - clientWidth * 0.5, py * scale - clientHeight * 0.5);
}

// ---- Scroll area

void IDPViewState::updateRotatedBounds()
{
    // Works on the coordinates of the last pixels, hence the 1 taken off here and added back to
    // the extents. A quarter turn of a 300 x 200 image puts its corners at x from -199 to 0 and y
    // from 0 to 299, which gives a rotated size of 200 x 300 and a rotation centre of (0, 199).
    const double w = imageWidth - 1.0;
    const double h = imageHeight - 1.0;
    const double* r = rotationMatrix;
    const double xs[4] = {0.0, w * r[0], h * r[1], w * r[0] + h * r[1]};
    const double ys[4] = {0.0, w * r[2], h * r[3], w * r[2] + h * r[3]};
    const double minX = *std::min_element(xs, xs + 4);
    const double maxX = *std::max_element(xs, xs + 4);
    const double minY = *std::min_element(ys, ys + 4);
    const double maxY = *std::max_element(ys, ys + 4);
    rotatedWidth = maxX - minX + 1.0;
    rotatedHeight = maxY - minY + 1.0;
    // R transposed times the box's corner: the source point that lands on
    // (0, 0) of the rotated grid.
    rotationCentreX = r[0] * minX + r[2] * minY;
    rotationCentreY = r[1] * minX + r[3] * minY;
}

// The smallest whole unit that keeps the scrollbar count within an int: a length of 3000000000
// gives unit 2 and a count of 1500000000.
int IDPViewState::calcScrollUnit(double virtualLength)
{
    return 1 + static_cast<int>(std::trunc(virtualLength / kMaxScrollCount));
}

void IDPViewState::updateVirtualSize()
{
    // With no image the zeros clear the scrollbars, and the previous bounds and range are left
    // alone.
    if (!hasImage()) {
        if (host)
            host->setScrollbars(0, 0, 0, 0, 0, 0);
        return;
    }
    // The virtual size below is built from the rotated size, so the bounds come first.
    updateRotatedBounds();
    int w = 0;
    int h = 0;
    measureClientSize(&w, &h);
    // Margins and virtual size keep the client size measured here, even if the passes below change
    // it.
    marginX = w;
    marginY = h;
    virtualWidth = scale * rotatedWidth + 2.0 * w;
    virtualHeight = scale * rotatedHeight + 2.0 * h;
    // A unit is a whole number of the toolkit's pixels, in which it counts
    // the scrollbars.
    scrollUnitX = pixelRatio * calcScrollUnit(virtualWidth / pixelRatio);
    scrollUnitY = pixelRatio * calcScrollUnit(virtualHeight / pixelRatio);

    // Showing or hiding a scrollbar changes the client size, which changes
    // the range; a window manager that keeps resizing must not hang us.
    for (int pass = 0; pass < kMaxScrollbarPasses; ++pass) {
        clampScroll();
        applyScrollbars();
        int cw = 0;
        int ch = 0;
        measureClientSize(&cw, &ch);
        // clampScroll stored the size it measured before the scrollbars were applied, so equality
        // means that applying them did not resize the client area.
        if (cw == clientWidth && ch == clientHeight)
            break;
    }
    // Picks up the final client size when the passes ran out before it settled.
    clampScroll();
}

// Refreshes the stored client size even without an image. True means that the offset moved and the
// host has already been told, so a caller must not notify it a second time.
bool IDPViewState::clampScroll()
{
    int cw = 0;
    int ch = 0;
    measureClientSize(&cw, &ch);
    clientWidth = cw;
    clientHeight = ch;
    if (!hasImage())
        return false;
    const double x = clampInto(scrollX, -marginX, virtualWidth - cw - marginX);
    const double y = clampInto(scrollY, -marginY, virtualHeight - ch - marginY);
    if (x == scrollX && y == scrollY)
        return false;
    scrollX = x;
    scrollY = y;
    if (host)
        host->scrollOffsetChanged();
    return true;
}

IDPViewState::Span IDPViewState::currentSpan() const
{
    // The margin lets the view move the picture's corners to the window's
    // middle, but a scrollbar that counted it would show a third of its
    // trough while the whole picture is in view: the bars span the picture,
    // and the view where it reaches beyond.
    Span span;
    // For a scaled width of 1000 and a client width of 400, scrollX -100 gives the span -100 to
    // 1000, and scrollX 700 gives 0 to 1100. The view thus lies inside the span at either end.
    span.lowX = std::min(0.0, scrollX);
    span.highX = std::max(scale * rotatedWidth, scrollX + clientWidth);
    span.lowY = std::min(0.0, scrollY);
    span.highY = std::max(scale * rotatedHeight, scrollY + clientHeight);
    return span;
}

IDPScrollbars IDPViewState::scrollbarsOf(const Span& span) const
{
    IDPScrollbars bars;
    bars.unitX = scrollUnitX;
    bars.unitY = scrollUnitY;
    bars.countX = static_cast<int>(std::trunc((span.highX - span.lowX) / scrollUnitX));
    bars.countY = static_cast<int>(std::trunc((span.highY - span.lowY) / scrollUnitY));
    bars.posX = static_cast<int>(std::trunc((scrollX - span.lowX) / scrollUnitX));
    // The vertical bar counts from the top while scrollY counts from the bottom. With a height of
    // 1000 and a client height of 400, scrollY 0 gives position 600 and scrollY 600 gives position
    // 0.
    bars.posY = static_cast<int>(std::trunc((span.highY - clientHeight - scrollY) / scrollUnitY));
    return bars;
}

IDPScrollbars IDPViewState::getScrollbars() const
{
    return scrollbarsOf(currentSpan());
}

void IDPViewState::applyScrollbars()
{
    if (!hasImage())
        return;
    // Remembered because the positions the scrollbars report later refer to this span, while
    // currentSpan shifts as soon as the offset changes. It is stored without a host too.
    shownSpan = currentSpan();
    if (host) {
        const IDPScrollbars b = scrollbarsOf(shownSpan);
        host->setScrollbars(b.unitX, b.unitY, b.countX, b.countY, b.posX, b.posY);
    }
}

// The inverse of the positions in scrollbarsOf, exact to within the unit lost there by truncation.
// Orientation 0 is horizontal; any other value is vertical and counted from the top.
double IDPViewState::offsetForScrollPosition(int orientation, int position) const
{
    if (orientation == 0)
        return shownSpan.lowX + static_cast<double>(position) * scrollUnitX;
    return shownSpan.highY - clientHeight - static_cast<double>(position) * scrollUnitY;
}

bool IDPViewState::scrollAxisToPosition(int orientation, int position)
{
    const double offset = offsetForScrollPosition(orientation, position);
    double& current = orientation == 0 ? scrollX : scrollY;
    if (offset == current)
        return false;
    current = offset;
    return true;
}

bool IDPViewState::scrollToUnits(int x, int y, int currentX, int currentY, int* newX, int* newY)
{
    *newX = currentX;
    *newY = currentY;
    // -1 leaves an axis where it is.
    if ((x == -1 || x == currentX) && (y == -1 || y == currentY))
        return false;
    const IDPScrollbars bars = scrollbarsOf(shownSpan);
    // Bounded as the toolkit bounds a scroll request.
    auto bound = [](int value, int current, int count, int unit, int client) {
        if (value == -1 || unit <= 0)
            return current;
        const int page = std::max(1, client / unit);
        // The last position still shows a full page: with a count of 1000, unit 1 and a client
        // size of 400, a request for 900 becomes 600. The outer maximum keeps the result at 0 when
        // the page exceeds the count.
        return std::max(0, std::min(value, count - page));
    };
    const int px = bound(x, currentX, bars.countX, bars.unitX, clientWidth);
    const int py = bound(y, currentY, bars.countY, bars.unitY, clientHeight);
    if (px == currentX && py == currentY)
        return false;
    *newX = px;
    *newY = py;
    const bool movedX = scrollAxisToPosition(0, px);
    const bool movedY = scrollAxisToPosition(1, py);
    // clampScroll runs first and notifies the host if it has to correct the offset; only when it
    // does not is the move reported here, so the host hears of it once.
    if (!clampScroll() && (movedX || movedY) && host)
        host->scrollOffsetChanged();
    return true;
}

int IDPViewState::lineIncrement(int orientation, int increment, int position) const
{
    const bool horizontal = orientation == 0;
    const double length = horizontal ? shownSpan.highX - shownSpan.lowX : shownSpan.highY - shownSpan.lowY;
    const int client = horizontal ? clientWidth : clientHeight;
    const double range = length - client;
    const int unit = horizontal ? scrollUnitX : scrollUnitY;
    const int count = static_cast<int>(std::trunc(length / unit));
    // One line is a twentieth of the scrollable range: a length of 2400 with a client size of 400
    // and unit 1 gives 2000 / 20 = 100 units.
    int inc = static_cast<int>(std::trunc(range / (unit * 20.0) * increment));
    const int last = count - client / unit;
    // The step is cut to end on the last or first position: from 1950 with the last at 2000, a
    // step of 100 becomes 50.
    if (position + inc > last)
        inc = last - position;
    if (position + inc < 0)
        inc = -position;
    return inc;
}

// ---- Crop rectangle

bool IDPViewState::setCropRect(double x, double y, double width, double height)
{
    if (x == cropX && y == cropY && width == cropWidth && height == cropHeight)
        return false;
    cropX = x;
    cropY = y;
    cropWidth = width;
    cropHeight = height;
    return true;
}

bool IDPViewState::clearCropRect()
{
    // Compares with the exact cleared value, so another negative size is replaced by -1 and
    // reported as a change. The position is left as it was.
    if (cropWidth == -1.0 && cropHeight == -1.0)
        return false;
    cropWidth = cropHeight = -1.0;
    return true;
}

IDPWindowRect IDPViewState::getWindowCropRect() const
{
    return windowCropRectAt(scrollX, scrollY, scale);
}

IDPWindowRect IDPViewState::getWindowCropRect(const IDPDrawnView& drawn) const
{
    // Uses the offset and scale actually drawn, which getDrawnView may have rounded, so that the
    // rectangle lines up with the picture on the window.
    return windowCropRectAt(drawn.scrollX, drawn.scrollY, drawn.scale);
}

IDPWindowRect IDPViewState::windowCropRectAt(double atScrollX, double atScrollY, double atScale) const
{
    IDPWindowRect rect;
    // Negative sizes are handed on unscaled, so a receiver can still tell that there is no
    // rectangle.
    if (cropWidth < 0.0 || cropHeight < 0.0) {
        rect.width = cropWidth;
        rect.height = cropHeight;
        return rect;
    }
    // Already in rotated-image pixels: only scale and offset apply.
    rect.x = std::floor(cropX * atScale - atScrollX);
    // Corners round down and sizes round up: an edge at 12.75 becomes 12, and a length of 7.5
    // becomes 8.
    rect.y = std::floor(cropY * atScale - atScrollY);
    rect.width = std::ceil(atScale * cropWidth);
    rect.height = std::ceil(atScale * cropHeight);
    return rect;
}

// ---- Conversions

void IDPViewState::getViewOrigin(double* originX, double* originY) const
{
    // The source-image point at window position (0, 0). The offset is unscaled, turned back by the
    // transposed matrix and shifted by the rotation centre, as screenToVirtual does for a general
    // point.
    const double u = scrollX / scale;
    const double v = scrollY / scale;
    const double c = rotationMatrix[0];
    const double s = rotationMatrix[2];
    writeIfWanted(originX, c * u + s * v + rotationCentreX);
    writeIfWanted(originY, -s * u + c * v + rotationCentreY);
}

// Returns a copy to draw from; the rounding below never reaches the stored state, so it cannot
// build up over repeated draws.
IDPDrawnView IDPViewState::getDrawnView() const
{
    IDPDrawnView drawn;
    drawn.scrollX = scrollX;
    drawn.scrollY = scrollY;
    drawn.scale = scale;
    std::copy(rotationMatrix, rotationMatrix + 4, drawn.matrix);
    drawn.rotationCentreX = rotationCentreX;
    drawn.rotationCentreY = rotationCentreY;

    // A zoom reached by steps (a wheel notch in and one out) lands next to
    // a whole number, not on it; so does the cosine of a right angle next
    // to 0. Within these errors the picture moves by far less than a pixel.
    constexpr double kScaleError = 1e-9;
    constexpr double kMatrixError = 1e-12;
    const double wholeScale = std::round(scale);
    const auto nearWhole = [](double value, double error) { return std::abs(value - std::round(value)) <= error; };
    // Scales that round to 0 are excluded, and the scale tolerance grows with the scale. Testing
    // two matrix entries is enough, since the others are the same cosine and the negated sine.
    drawn.wholePixels = wholeScale >= 1.0 && std::abs(scale - wholeScale) <= kScaleError * scale &&
                        nearWhole(rotationMatrix[0], kMatrixError) && nearWhole(rotationMatrix[2], kMatrixError);
    if (drawn.wholePixels) {
        drawn.scale = wholeScale;
        for (double& entry : drawn.matrix)
            entry = std::round(entry) + 0.0; // no negative zero
        // The bounds' corner is made of whole image coordinates once the
        // matrix is exact.
        drawn.rotationCentreX = std::round(rotationCentreX);
        drawn.rotationCentreY = std::round(rotationCentreY);
        // A whole offset puts picture pixel edges on window pixel edges: at scale 3 an offset of
        // 100.4 is drawn as 100.
        drawn.scrollX = std::round(scrollX);
        drawn.scrollY = std::round(scrollY);
    }
    // The origin is worked out from the values as drawn, not from getViewOrigin, so it agrees with
    // the rounded scale, matrix and offset.
    const double u = drawn.scrollX / drawn.scale;
    const double v = drawn.scrollY / drawn.scale;
    const double c = drawn.matrix[0];
    const double s = drawn.matrix[2];
    drawn.originX = c * u + s * v + drawn.rotationCentreX;
    drawn.originY = -s * u + c * v + drawn.rotationCentreY;
    return drawn;
}

bool IDPViewState::screenToVirtual(double* x, double* y, bool clamp, int coordinateSystem) const
{
    if (coordinateSystem > 1)
        throw Exception(ET_INVALID_PARAMETERS,
                        "An unrecognised coordinate system was passed to GUI::IDPViewState::screenToVirtual");
    if (scale == 0.0)
        return false;
    // Both inputs are read before either is written, because rotation mixes them. A null pointer
    // counts as 0 and gets no result. At scale 2 and scrollX 50, window x 150 becomes 100.
    const double u = ((x ? *x : 0.0) + scrollX) / scale;
    const double v = ((y ? *y : 0.0) + scrollY) / scale;
    double rx = u;
    double ry = v;
    double boundX = rotatedWidth;
    double boundY = rotatedHeight;
    // System 0 is the source image, so the rotation is undone and the bounds are the image's own;
    // otherwise the point stays in the rotated grid with its bounds.
    if (coordinateSystem == 0) {
        const double c = rotationMatrix[0];
        const double s = rotationMatrix[2];
        rx = c * u + s * v + rotationCentreX;
        ry = -s * u + c * v + rotationCentreY;
        boundX = imageWidth;
        boundY = imageHeight;
    }
    if (clamp) {
        if (rx < 0.0)
            rx = 0.0;
        // Values inside the last pixel are kept: with a bound of 300, 299.5 stays and 300.2
        // becomes 299.
        if (rx >= boundX)
            rx = boundX - 1.0;
        if (ry < 0.0)
            ry = 0.0;
        if (ry >= boundY)
            ry = boundY - 1.0;
    }
    writeIfWanted(x, rx);
    writeIfWanted(y, ry);
    return true;
}

bool IDPViewState::virtualToScreen(double* x, double* y, int coordinateSystem) const
{
    if (coordinateSystem > 1)
        throw Exception(ET_INVALID_PARAMETERS,
                        "An unrecognised coordinate system was passed to GUI::IDPViewState::virtualToScreen");
    if (scale == 0.0)
        return false;
    double vx = x ? *x : 0.0;
    double vy = y ? *y : 0.0;
    if (coordinateSystem == 0) {
        const double c = rotationMatrix[0];
        const double s = rotationMatrix[2];
        // Undoes screenToVirtual step by step in reverse: the rotation centre comes off before the
        // matrix is applied, then scale and offset follow. Swapping the first two would turn the
        // image about the wrong point.
        const double dx = vx - rotationCentreX;
        const double dy = vy - rotationCentreY;
        vx = c * dx - s * dy;
        vy = s * dx + c * dy;
    }
    writeIfWanted(x, vx * scale - scrollX);
    writeIfWanted(y, vy * scale - scrollY);
    return true;
}

} // namespace GUI
