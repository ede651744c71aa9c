/*
 * Keeps one colour as XYZ and shows it on a wheel: a ring for hue around a triangle for saturation
 * and value. A setter stores the colour, updateGUI derives hue, saturation, value and marker
 * position from it, and the callbacks follow. Mouse input runs the other way: findWheelArea and
 * windowToTriangle place the pointer, and setColourHSV feeds the result back through the same
 * setter. Hit tests and vertex arrays share the radii computed by generateVertexArrays, so it has
 * to run for the window size before mouse positions mean anything.
 */
#include "GUI/colourchooser/ColourWheelModel.h"

#include "foundation/Exception.h"
#include "foundation/RGBColourSpace.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace GUI
{

namespace
{

constexpr float kTwoPi = 6.2831855f;
constexpr double kPi = 3.14159265358979323846;
constexpr double kThirdPi = 1.0471975511965976;
constexpr double kThreeOverPi = 0.954929658551372;
constexpr float kHalfSqrt3 = 0.8660254f;

const ProcessingEngine::RGBColourSpace& spaceOrDefault(const ProcessingEngine::RGBColourSpace* space)
{
    if (space)
        return *space;
    return *ProcessingEngine::RGBColourSpace::getColourSpace(nullptr);
}

/// Segments of a circle of radius r whose chords stay within half a pixel.
double segmentAngle(double r)
{
    // The radius must be at least 0.25, or the argument falls below -1 and the result is not a
    // number. A radius of 100 gives about 0.1 radians, so a full circle gets 62 segments.
    return std::acos(1.0 - 0.5 / r);
}

/// Sizes `array` to `count` vertices of `stride` floats, allocating only when
/// the size changes. A failed allocation leaves the count 0 and throws.
void sizeArray(std::vector<float>& array, int& count, int vertices, int stride)
{
    if (count == vertices && array.size() == static_cast<size_t>(vertices) * stride)
        return;
    try {
        // Swapping in a new vector replaces the storage, so pointers into the old array are
        // invalid after a size change.
        std::vector<float>(static_cast<size_t>(vertices) * stride).swap(array);
        count = vertices;
    } catch (const std::bad_alloc&) {
        std::vector<float>().swap(array);
        count = 0;
        throw Exception(ET_OUT_OF_MEMORY, "Could not allocate a vertex array");
    }
}

void putVertex(float* at, float x, float y, const Eigen::Vector3f& colour)
{
    at[0] = x;
    at[1] = y;
    at[2] = colour.x();
    at[3] = colour.y();
    at[4] = colour.z();
}

/// The point at angle `angle` (from up, counter-clockwise) and radius `r`.
void putPolar(float* at, double angle, double r, const Eigen::Vector3f& colour)
{
    putVertex(at, static_cast<float>(-r * std::sin(angle)), static_cast<float>(r * std::cos(angle)), colour);
}

/// An arc of `k` vertices from `start` spanning `span`, at radius `r`.
float* putArc(float* at, int k, double start, double span, double r, const Eigen::Vector3f& colour)
{
    // Both ends of the arc are included, hence the division by k - 1, and k must be at least 2.
    // Three vertices from -0.1 spanning 0.2 lie at -0.1, 0 and 0.1; a negative span runs
    // clockwise.
    for (int j = 0; j < k; ++j, at += 5)
        putPolar(at, start + span * j / (k - 1), r, colour);
    return at;
}

float lengthSquared(const Eigen::Vector2f& v)
{
    return v.squaredNorm();
}

} // namespace

ColourWheelModel::ColourWheelModel()
    : colour(0.0f, 0.0f, 0.0f), rgb(0.0f, 0.0f, 0.0f), hue(0.0f), saturation(0.0f), value(0.0f),
      hueColour(1.0f, 0.0f, 0.0f), markerPosition(0.0f, 0.0f), windowWidth(0), windowHeight(0), innerRadius(0.0f),
      outerRadius(0.0f), triangleSize(0.0f), ringCount(0), hueMarkerCount(0), triangle{}, svMarkerCount(0),
      cornerDiscCount(0), cornerOffset(0.0f), dragMode(DRAG_NONE), rotateMode(false)
{}

// Gives the fully saturated colour at fraction f of hue sector k, each sector being 60 degrees.
// Neighbouring sectors meet without a step: sector 0 at f = 1 and sector 1 at f = 0 are both (1,
// 1, 0). A k outside 0 to 5 throws with `where` as the message.
Eigen::Vector3f ColourWheelModel::sectorColour(int k, float f, const char* where)
{
    switch (k) {
    case 0:
        return {1.0f, f, 0.0f};
    case 1:
        return {1.0f - f, 1.0f, 0.0f};
    case 2:
        return {0.0f, 1.0f, f};
    case 3:
        return {0.0f, 1.0f - f, 1.0f};
    case 4:
        return {f, 0.0f, 1.0f};
    case 5:
        return {1.0f, 0.0f, 1.0f - f};
    default:
        throw Exception(ET_UNKNOWN, where);
    }
}

bool ColourWheelModel::storeColour(const Eigen::Vector3f& xyz)
{
    // The comparison is exact on purpose: even a tiny change counts, while setting the same colour
    // again ends the setter without a redraw or a report.
    if (xyz.x() == colour.x() && xyz.y() == colour.y() && xyz.z() == colour.z())
        return false;
    colour = xyz;
    return true;
}

void ColourWheelModel::setColourRGB(float red, float green, float blue, bool final,
                                    const ProcessingEngine::RGBColourSpace* space)
{
    if (!storeColour(spaceOrDefault(space).rgbToXYZ(Eigen::Vector3f(red, green, blue))))
        return;
    // Runs before the report so that a listener reading the model finds hue, saturation and value
    // already derived from the new colour.
    updateGUI();
    if (onChanged)
        onChanged(final);
}

void ColourWheelModel::setColourXYZ(float x, float y, float z)
{
    if (!storeColour(Eigen::Vector3f(x, y, z)))
        return;
    updateGUI();
    // This setter has no interim form, so its change is reported as final.
    if (onChanged)
        onChanged(true);
}

void ColourWheelModel::setColourHSV(float newHue, float s, float v, bool final,
                                    const ProcessingEngine::RGBColourSpace* space)
{
    // A non-finite hue would never come into range; such a request changes nothing.
    if (!std::isfinite(newHue))
        return;
    // Far from the circle a float step is larger than a turn, so stepping by
    // turns would never end; the remainder gives the same angle.
    if (std::fabs(newHue) > 64.0f * kTwoPi)
        newHue = std::fmod(newHue, kTwoPi);
    // The order of the two loops matters. A tiny negative hue plus a turn can round to exactly
    // kTwoPi, which the second loop brings to 0; left there, it would give sector 6 and make
    // sectorColour throw.
    while (newHue < 0.0f)
        newHue += kTwoPi;
    while (newHue >= kTwoPi)
        newHue -= kTwoPi;
    const double scaled = newHue * kThreeOverPi;
    const int k = static_cast<int>(scaled);
    const float f = static_cast<float>(scaled - k);
    // c is the spread between the largest and smallest channel and m the smallest. With s = 0.5
    // and v = 0.8 both are 0.4, so hue 0 gives (0.8, 0.4, 0.4).
    const float c = s * v;
    const float m = v - c;
    Eigen::Vector3f colourRGB(m, m, m);
    if (std::fabs(c) >= kEpsilon) {
        const Eigen::Vector3f pure = sectorColour(k, f, "Internal error in GUI::ColourWheelCtrl::setColourHSV");
        colourRGB = pure * c + Eigen::Vector3f(m, m, m);
        for (int i = 0; i < 3; ++i)
            colourRGB[i] = std::min(colourRGB[i], 1.0f);
    }
    setColourRGB(colourRGB.x(), colourRGB.y(), colourRGB.z(), final, space);
    // A grey has no hue of its own, so updateGUI keeps the old one and the requested hue is stored
    // here. Without this the ring could not be turned at zero saturation, nor the triangle about
    // its black or white corner. For other colours updateGUI derives the hue again from the stored
    // colour.
    if (std::fabs(hue - newHue) > kEpsilon) {
        hue = newHue;
        updateGUI();
    }
}

Eigen::Vector3f ColourWheelModel::getColourRGB(const ProcessingEngine::RGBColourSpace* space) const
{
    return spaceOrDefault(space).xyzToRGB(colour);
}

void ColourWheelModel::updateGUI()
{
    rgb = getColourRGB(nullptr);
    const float mx = rgb.maxCoeff();
    const float mn = rgb.minCoeff();
    const float c = std::fabs(mx - mn);
    // Hue is left alone for a grey, so the triangle does not jump back to red when saturation
    // reaches zero.
    if (c < kEpsilon) {
        saturation = 0.0f;
    } else {
        double h;
        // maxCoeff returns one of the channels unchanged, so exact equality finds the largest. For
        // (0.8, 0.4, 0.6) the spread is 0.4 and red leads: -0.5 sectors is -0.524, which becomes
        // 5.76 radians after adding a turn, and saturation is 0.4 / 0.8 = 0.5.
        if (mx == rgb.x()) {
            h = (rgb.y() - rgb.z()) / c * kThirdPi;
            if (h < 0.0)
                h += 2.0 * kPi;
        } else if (mx == rgb.y()) {
            h = ((rgb.z() - rgb.x()) / c + 2.0) * kThirdPi;
        } else {
            h = ((rgb.x() - rgb.y()) / c + 4.0) * kThirdPi;
        }
        hue = static_cast<float>(h);
        // Rounding to float can land exactly on 2pi.
        if (hue >= kTwoPi)
            hue -= kTwoPi;
        saturation = c / mx;
    }
    // A colour outside the default space's range can exceed 1 here; the limits keep the marker
    // within the triangle's scale.
    value = std::min(mx, 1.0f);
    saturation = std::min(saturation, 1.0f);

    const double scaled = hue * kThreeOverPi;
    int k = static_cast<int>(scaled);
    const float f = static_cast<float>(scaled - k);
    // Folds a product that rounds up to 6 into the red sector instead of letting sectorColour
    // throw.
    k %= 6;
    hueColour = sectorColour(k, f, "Internal error in GUI::ColourWheelCtrl::updateGUI");
    updateMarkerPosition();
    if (onRedraw)
        onRedraw();
}

// Places the marker in the unturned triangle, with the origin at the wheel's centre and y upwards;
// triangleToSV is the inverse. Here a is the base width and h the height. Saturation and value
// both 1 give (0, innerRadius - 3), the hue corner; value 0 gives (-a/2, -r/2), the black corner,
// whatever the saturation.
void ColourWheelModel::updateMarkerPosition()
{
    const float r = triangleSize;
    const float a = std::sqrt(3.0f) * r;
    const float h = innerRadius - 3.0f + r / 2.0f;
    markerPosition =
        Eigen::Vector2f((1.0f - saturation / 2.0f) * value * a - a / 2.0f, value * saturation * h - r / 2.0f);
}

void ColourWheelModel::generateVertexArrays(int width, int height)
{
    windowWidth = width;
    windowHeight = height;
    const float ro = std::min(width, height) / 2.0f - 6.0f;
    const float ri = (1.0f - kRingFraction) * ro;
    const float gap = std::max(0.2f * (ro - ri), 3.0f);
    // The gap is at least 3, so once r reaches 1 the inner radius is at least 4. The smaller radii
    // used below therefore stay positive.
    const float r = ri - gap;
    outerRadius = ro;
    innerRadius = ri;
    triangleSize = r;
    // Too small to draw: the ring is emptied and the method returns before segmentAngle can be
    // given a radius it cannot handle.
    if (r < 1.0f) {
        std::vector<float>().swap(ringArray);
        ringCount = 0;
        return;
    }

    // Ring: red at the top, the hues following counter-clockwise.
    const int n = static_cast<int>(2.0 * kPi / segmentAngle(ro));
    // Each step adds an inner and an outer vertex, and the extra pair repeats angle 0 to close the
    // ring. With n = 62, i = 31 gives sector 3 at f = 0, which is cyan at the bottom, opposite
    // red.
    sizeArray(ringArray, ringCount, 2 * n + 2, 5);
    float* at = ringArray.data();
    for (int i = 0; i < n; ++i) {
        const double theta = 2.0 * kPi * i / n;
        const int k = static_cast<int>(6.0 * i / n);
        const float f = static_cast<float>(6.0 * i / n - k);
        const Eigen::Vector3f c = sectorColour(k, f, "Internal error in GUI::ColourWheelCtrl::generateVertexArrays");
        putPolar(at, theta, ri, c);
        putPolar(at + 5, theta, ro, c);
        at += 10;
    }
    putPolar(at, 0.0, ri, Eigen::Vector3f(1, 0, 0));
    putPolar(at + 5, 0.0, ro, Eigen::Vector3f(1, 0, 0));

    // Hue marker around angle 0: a white frame with a black edge each side.
    const double a = std::max(1.0 / ri, kPi / 128.0);
    const double b = a * ro / ri;
    // At least two vertices per arc, because putArc divides by the count less one.
    const int ni = static_cast<int>(std::max(a / segmentAngle(ri - 1.0), 2.0));
    const int no = static_cast<int>(std::max(b / segmentAngle(ro + 3.0), 2.0));
    // Three outlines, each with an inner arc, an outer arc and one closing vertex.
    sizeArray(hueMarkerArray, hueMarkerCount, 3 * (ni + no + 1), 5);
    at = hueMarkerArray.data();
    const Eigen::Vector3f black(0, 0, 0);
    const Eigen::Vector3f white(1, 1, 1);
    const struct
    {
        double d;
        const Eigen::Vector3f& colour;
    } outlines[] = {{1.0, black}, {3.0, black}, {2.0, white}};
    for (const auto& outline : outlines) {
        const double r1 = ri - outline.d;
        const double r2 = ro + outline.d;
        // Widens the frame by d pixels on each side, converted to an angle at this radius: d = 2
        // at radius 100 adds 0.04 radians, 4 pixels in all.
        const double w1 = a + 2.0 * outline.d / r1;
        const double w2 = b + 2.0 * outline.d / r2;
        float* first = at;
        at = putArc(at, ni, -w1 / 2.0, w1, r1, outline.colour);
        // Runs back the opposite way from the end of the inner arc, so the outline does not cross
        // itself; the copied first vertex then closes it.
        at = putArc(at, no, w2 / 2.0, -w2, r2, outline.colour);
        std::copy(first, first + 5, at);
        at += 5;
    }

    // Triangle: hue corner, black corner, white corner.
    putVertex(triangle, 0.0f, ri - 3.0f, hueColour);
    putVertex(triangle + 5, -kHalfSqrt3 * r, -0.5f * r, black);
    putVertex(triangle + 10, kHalfSqrt3 * r, -0.5f * r, white);

    // Saturation/value marker: three circles.
    const double rm = std::max(kMarkerFraction * ri, 2.0f);
    const int m = static_cast<int>(2.0 * kPi / segmentAngle(rm));
    // Each circle has m + 1 vertices. The last index wraps to 0 through j % m, so it repeats the
    // first point exactly.
    sizeArray(svMarkerArray, svMarkerCount, 3 * m + 3, 5);
    at = svMarkerArray.data();
    const struct
    {
        double r;
        const Eigen::Vector3f& colour;
    } circles[] = {{rm - 1.0, black}, {rm + 1.0, black}, {rm, white}};
    for (const auto& circle : circles) {
        for (int j = 0; j <= m; ++j, at += 5)
            putPolar(at, 2.0 * kPi * (j % m) / m, circle.r, circle.colour);
    }

    // Corner discs: one fan, drawn four times.
    const float cd = ro * 0.70710677f;
    const float d = (ro - cd) / 2.0f;
    cornerOffset = cd + d;
    const double rd = std::max(d - 3.0f, 2.0f);
    const int kd = std::max(static_cast<int>(2.0 * kPi / segmentAngle(rd)), 4);
    // Two floats per vertex, position only, unlike the five used by the other arrays. The points
    // lie on the rim, with no centre vertex.
    sizeArray(cornerDiscArray, cornerDiscCount, kd + 1, 2);
    for (int j = 0; j <= kd; ++j) {
        const double angle = 2.0 * kPi * (j % kd) / kd;
        cornerDiscArray[2 * j] = static_cast<float>(-rd * std::sin(angle));
        cornerDiscArray[2 * j + 1] = static_cast<float>(rd * std::cos(angle));
    }
}

int ColourWheelModel::findWheelArea(float x, float y, float& angle) const
{
    const float dx = x - windowWidth / 2.0f;
    const float dy = y - windowHeight / 2.0f;
    const float d2 = dx * dx + dy * dy;
    // Within a pixel of the centre the direction means nothing, so `angle` keeps what the caller
    // put in; the mouse methods start it at the current hue and so see no change.
    if (d2 > 1.0f) {
        // Window y runs downwards, so both signs are turned to measure from up, counter-clockwise.
        // A pointer 30 pixels left of the centre gives a quarter turn.
        angle = std::atan2(-dx, -dy);
        if (angle < 0.0f)
            angle += kTwoPi;
    }
    if (d2 > outerRadius * outerRadius)
        return AREA_OUTSIDE;
    if (d2 < innerRadius * innerRadius)
        return AREA_INNER;
    return AREA_RING;
}

// Turns the pointer back by the current hue, so that triangle tests can use fixed corners. At a
// hue of a quarter turn, a pointer 50 pixels left of the centre maps to (0, 50), towards the hue
// corner. The result holds only until the hue changes.
Eigen::Vector2f ColourWheelModel::windowToTriangle(float x, float y) const
{
    const float u = x - windowWidth / 2.0f;
    const float w = windowHeight / 2.0f - y;
    const float c = std::cos(hue);
    const float s = std::sin(hue);
    return {u * c + w * s, w * c - u * s};
}

bool ColourWheelModel::isInsideTriangle(const Eigen::Vector2f& point, float margin) const
{
    // The margin moves each corner away from the centre, or inwards when negative, so the base
    // moves by only half of it. A margin that shrinks the triangle past nothing gives false.
    const float r = triangleSize + margin;
    if (r < 0.0f || point.y() < -r / 2.0f)
        return false;
    const Eigen::Vector2f top(0.0f, innerRadius - 3.0f + margin);
    const Eigen::Vector2f left(-kHalfSqrt3 * r, -r / 2.0f);
    const Eigen::Vector2f right(kHalfSqrt3 * r, -r / 2.0f);
    // Barycentric coordinates along the two edges leaving the top corner.
    const Eigen::Vector2f e1 = left - top;
    const Eigen::Vector2f e2 = right - top;
    const Eigen::Vector2f q = point - top;
    const float det = e1.x() * e2.y() - e1.y() * e2.x();
    if (det == 0.0f)
        return false;
    const float u = (q.x() * e2.y() - q.y() * e2.x()) / det;
    const float v = (e1.x() * q.y() - e1.y() * q.x()) / det;
    return u > 0.0f && v > 0.0f && u + v < 1.0f;
}

void ColourWheelModel::triangleToSV(const Eigen::Vector2f& point, float& v, float& s) const
{
    const float r = triangleSize;
    const float a = std::sqrt(3.0f) * r;
    const float h = innerRadius - 3.0f + r / 2.0f;
    // Undoes updateMarkerPosition: the height term gives v * s / 2 and the width term v * (1 - s /
    // 2), which add up to v. Halfway up the black-to-hue edge both are 0.25, so v is 0.5 and s is
    // 1.
    const float vr = (point.y() + r / 2.0f) / (2.0f * h) + (point.x() + a / 2.0f) / a;
    v = std::clamp(vr, 0.0f, 1.0f);
    // Divides by the unclamped value, and treats a point at the black corner as saturation 0,
    // since the quotient has no meaning there.
    s = vr < kEpsilon ? 0.0f : std::clamp((point.y() + r / 2.0f) / (h * vr), 0.0f, 1.0f);
}

bool ColourWheelModel::leftDown(float x, float y)
{
    float angle = hue;
    const int area = findWheelArea(x, y, angle);
    if (area == AREA_RING) {
        // Set before the colour changes, so a press exactly on the current hue still starts a
        // drag.
        dragMode = DRAG_RING;
        if (angle != hue)
            setColourHSV(angle, saturation, value, false);
        return true;
    }
    if (area == AREA_INNER && isInsideTriangle(windowToTriangle(x, y), 0.0f)) {
        rotateMode = false;
        dragMode = DRAG_TRIANGLE;
        editTriangle(area, x, y, false);
        return true;
    }
    return false;
}

bool ColourWheelModel::motion(float x, float y, bool leftHeld)
{
    // Returns false only when this call ends a drag whose release was missed; movement without a
    // drag changes nothing.
    if (dragMode == DRAG_NONE)
        return true;
    if (!leftHeld) {
        // The release was missed: the drag ends here, with its final report.
        dragMode = DRAG_NONE;
        if (onChanged)
            onChanged(true);
        return false;
    }
    float angle = hue;
    const int area = findWheelArea(x, y, angle);
    if (dragMode == DRAG_RING) {
        if (angle != hue)
            setColourHSV(angle, saturation, value, false);
    } else {
        editTriangle(area, x, y, false);
    }
    return true;
}

bool ColourWheelModel::leftUp(float x, float y)
{
    if (dragMode == DRAG_NONE)
        return false;
    float angle = hue;
    const int area = findWheelArea(x, y, angle);
    // Kept to tell afterwards whether the last step changed the colour and so already sent the
    // final report.
    const Eigen::Vector3f before = colour;
    if (dragMode == DRAG_RING) {
        if (angle != hue)
            setColourHSV(angle, saturation, value, true);
    } else {
        editTriangle(area, x, y, true);
    }
    dragMode = DRAG_NONE;
    // The release ends the drag with exactly one final report, also when its
    // own step changed nothing (the step reported it when it did).
    if (colour == before && onChanged)
        onChanged(true);
    return true;
}

// No position comes with a lost capture, so the drag ends at the last colour reached and reports
// that as final.
void ColourWheelModel::captureLost()
{
    if (dragMode == DRAG_NONE)
        return;
    dragMode = DRAG_NONE;
    if (onChanged)
        onChanged(true);
}

void ColourWheelModel::editTriangle(int area, float x, float y, bool final)
{
    const Eigen::Vector2f p = windowToTriangle(x, y);
    if (area == AREA_INNER && isInsideTriangle(p, 0.0f)) {
        if (rotateMode) {
            // Turning starts only beyond kRotateThreshold outside the triangle and stops only once
            // the pointer is t inside it. The distance between the two limits keeps the mode from
            // flickering at an edge. A triangle smaller than t could never meet the second test,
            // so it leaves the mode at once.
            const float t = std::max(kRotateThreshold / 3.0f, 2.0f);
            if (t > triangleSize || isInsideTriangle(p, -t))
                rotateMode = false;
        }
        float v = 0.0f;
        float s = 0.0f;
        triangleToSV(p, v, s);
        setColourHSV(hue, s, v, final);
        return;
    }
    if (!rotateMode && !isInsideTriangle(p, kRotateThreshold))
        rotateMode = true;
    slideOrTurn(p, final);
}

// Handles a pointer outside the triangle. Without rotateMode the marker slides along the nearest
// edge at a fixed hue; with it the triangle turns so that a corner, or a point on an edge, follows
// the pointer. Distances are compared as squares.
void ColourWheelModel::slideOrTurn(const Eigen::Vector2f& p, bool final)
{
    const float r = triangleSize;
    const Eigen::Vector2f vh(0.0f, innerRadius - 3.0f);
    const Eigen::Vector2f vk(-kHalfSqrt3 * r, -r / 2.0f);
    const Eigen::Vector2f vw(kHalfSqrt3 * r, -r / 2.0f);
    const float dh = lengthSquared(p - vh);
    const float dk = lengthSquared(p - vk);
    const float dw = lengthSquared(p - vw);

    Eigen::Vector2f corner;
    Eigen::Vector2f far;
    float cornerS = 0.0f;
    float cornerV = 0.0f;
    bool side = false;
    if (dh < dk - 1.0f && dh < dw - 1.0f) {
        corner = vh;
        cornerS = 1.0f;
        cornerV = 1.0f;
        // `side` is true when the pointer lies counter-clockwise of the chosen corner. Left of the
        // hue corner the black corner is the nearer of the other two, so it is true and the hue
        // grows.
        side = dk < dw;
        far = side ? vk : vw;
    } else if (dh > dk + 1.0f && dk < dw - 1.0f) {
        corner = vk;
        side = dh > dw;
        far = side ? vw : vh;
    } else if (dh > dw + 1.0f && dk > dw + 1.0f) {
        corner = vw;
        cornerV = 1.0f;
        side = dh < dk;
        far = side ? vh : vk;
    } else {
        // No corner is nearest by more than the tolerance. Turning waits for a clear choice, while
        // sliding needs only an edge.
        if (rotateMode)
            return;
        if (dh < dk) {
            corner = vh;
            far = dk >= dw ? vw : vk;
        } else {
            corner = vk;
            far = dh < dw ? vh : vw;
        }
    }

    const Eigen::Vector2f line = far - corner;
    const float l2 = lengthSquared(line);
    if (!rotateMode) {
        if (l2 < kEpsilon)
            return;
        // Projects the pointer onto the edge; limiting t to 0 to 1 stops the marker at the
        // corners.
        const float t = std::clamp((p - corner).dot(line) / l2, 0.0f, 1.0f);
        float v = 0.0f;
        float s = 0.0f;
        triangleToSV(corner + t * line, v, s);
        setColourHSV(hue, s, v, final);
        return;
    }

    const float r2 = lengthSquared(p);
    Eigen::Vector2f target = corner;
    float s = cornerS;
    float v = cornerV;
    // The corner is farther out than the pointer, so no turn can bring it there. The point to
    // follow is then the one on the edge at the pointer's own distance from the centre.
    if (lengthSquared(corner) > r2) {
        if (l2 < kEpsilon)
            return;
        const float k = corner.x() * far.y() - corner.y() * far.x();
        const float radicand = l2 * r2 - k * k;
        // The pointer is nearer the centre than the edge's line: no point of
        // the line lies at its distance, so there is nothing to turn towards.
        if (radicand < 0.0f)
            return;
        const float root = std::sqrt(radicand);
        // Of the two crossings of line and circle, the minus sign takes the one nearer `corner`.
        // With corner (-4, 3), far (4, 3) and distance 4, k is -24, root about 21.2 and the target
        // about (-2.65, 3).
        target = Eigen::Vector2f((line.y() * k - line.x() * root) / l2, (-line.x() * k - line.y() * root) / l2);
        triangleToSV(target, v, s);
    }
    const float denominator = std::sqrt(lengthSquared(target) * r2);
    // Written as a negated comparison so that a value that is not a number also returns, as does a
    // pointer at the centre.
    if (!(denominator > 0.0f))
        return;
    // Rounding can take the cosine a little past 1.
    const float alpha = std::acos(std::clamp(p.dot(target) / denominator, -1.0f, 1.0f));
    if (std::fabs(s - saturation) < kEpsilon && std::fabs(v - value) < kEpsilon && alpha < kEpsilon)
        return;
    // alpha has no sign, so `side` supplies the direction. The sum may leave the range of one
    // turn; setColourHSV brings it back.
    setColourHSV(side ? hue + alpha : hue - alpha, s, v, final);
}

} // namespace GUI
