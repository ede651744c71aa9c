/*
 * Draws the rotate tool with OpenGL line arrays and prebuilt ring and circle shapes. The
 * constructor only derives the colours; buildGeometry must run before draw shows anything. On each
 * draw the zone picks the colours, the origin is moved to the pivot, and the snap circles, arm,
 * pivot and knob follow in that order. The knob therefore lies on top where it overlaps the pivot,
 * matching the layer's choice of zone there.
 */
#include "GUI/geometry/RotateGGUIEOverlayLayer.h"

#include "GUI/geometry/RUCircle.h"
#include "GUI/geometry/RURing.h"
#include "GUI/geometry/RotateGGUIELayer.h"
#include "GUI/gestures/GestureGUIEngine.h"
#include "foundation/Exception.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace GUI
{

namespace
{

constexpr double kRotateOverlayPi = 3.14159265358979323846;

// Scales only the alpha and leaves the colour itself alone. With a factor of 0.5, a line alpha of
// 0.8 gives 0.4 for the half form and 0.2 for the quarter form.
RotateGGUIEOverlayLayer::Colour colourOf(const float* rgba, float alphaFactor)
{
    if (!rgba)
        throw Exception(ET_NULL_POINTER, "");
    return {rgba[0], rgba[1], rgba[2], rgba[3] * alphaFactor};
}

/// A cross of four segments from 1 to a pixels out along each axis.
std::vector<double> makeCross(double a)
{
    return {1, 0, a, 0, 0, 1, 0, a, -1, 0, -a, 0, 0, -1, 0, -a};
}

/// The cross's shadow: a segment one pixel to each side of every arm.
std::vector<double> makeCrossShadow(double a)
{
    // Covers the right and upper arms, two segments each; negating every coordinate mirrors them
    // onto the left and lower arms, giving eight segments in all.
    std::vector<double> half = {2, 1, a, 1, 2, -1, a, -1, 1, 2, 1, a, -1, 2, -1, a};
    std::vector<double> result = half;
    for (double v : half)
        result.push_back(-v);
    return result;
}

// Needs GL_VERTEX_ARRAY enabled and no array buffer bound, since the pointer is to client memory.
// glDrawArrays reads the vertices before it returns, so a temporary vector will do. Two numbers
// make a vertex and two vertices a segment.
void drawLines(const std::vector<double>& vertices, const RotateGGUIEOverlayLayer::Colour& colour)
{
    glColor4fv(colour.data());
    glVertexPointer(2, GL_DOUBLE, 0, vertices.data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices.size() / 2));
}

} // namespace

RotateGGUIEOverlayLayer::RotateGGUIEOverlayLayer(const float* lineColour, const float* highlightColour,
                                                 const float* shadowColour, RotateGGUIELayer* layer, double dimFactor)
    : layer(layer)
{
    const float f = static_cast<float>(dimFactor);
    line = colourOf(lineColour, 1.0f);
    lineHalf = colourOf(lineColour, f);
    lineQuarter = colourOf(lineColour, f * f);
    highlight = colourOf(highlightColour, 1.0f);
    highlightHalf = colourOf(highlightColour, f);
    shadow = colourOf(shadowColour, 1.0f);
    shadowHalf = colourOf(shadowColour, f);
}

// Defined here because the header only declares RURing and RUCircle, and std::unique_ptr needs the
// complete types to delete them.
RotateGGUIEOverlayLayer::~RotateGGUIEOverlayLayer() = default;

void RotateGGUIEOverlayLayer::buildGeometry()
{
    const double r = RotateGGUIELayer::kPivotRadius;
    const double ri = RotateGGUIELayer::kKnobInnerRadius;
    const double ro = RotateGGUIELayer::kKnobOuterRadius;
    // The pivot ring is one pixel wide, from 24.5 to 25.5, and its cross reaches beyond it to 1.75
    // * 25 = 43.75. The knob's cross ends at 19.8125, half a pixel inside the inner radius.
    pivotRing = std::make_unique<RURing>(r - 0.5, r + 0.5);
    pivotCross = makeCross(1.75 * r);
    pivotCrossShadow = makeCrossShadow(1.75 * r);
    snapCircle = std::make_unique<RUCircle>(RotateGGUIELayer::kSnapCircleRadius);
    knobRing = std::make_unique<RURing>(ri, ro);
    knobCross = makeCross(ri - 0.5);
    knobCrossShadow = makeCrossShadow(ri - 0.5);
}

double RotateGGUIEOverlayLayer::remainingOpacity(double remaining)
{
    return remaining;
}

void RotateGGUIEOverlayLayer::setOverlaysEnabled(bool enabled)
{
    if (!layer)
        return;
    layer->setEnabled(enabled);
    // The zone is still stored in the layer, so its pointer can be asked for again without waiting
    // for a mouse move.
    if (enabled)
        layer->updateMousePointer();
    else if (GestureGUIEngine* engine = layer->getGestureGUIEngine())
        engine->setMousePointer(nullptr, 1);
}

void RotateGGUIEOverlayLayer::draw(double, int, int, double, double, double, double, double, const double*, double,
                                   double)
{
    if (!layer || !pivotRing || !knobRing || !snapCircle)
        return;

    // Colour roles by the part under the pointer or being dragged.
    const Colour* pivotLines = &line;
    const Colour* pivotShadow = &shadowHalf;
    const Colour* knobLines = &line;
    const Colour* knobFill = &lineQuarter;
    const Colour* knobShadow = &shadowHalf;
    // The knob's fill is highlighted only for rotating; moving the handle changes just its lines
    // and shadow, which tells the two apart.
    switch (layer->getZone()) {
    case RotateGGUIELayer::RZ_ROTATE:
        knobLines = &highlight;
        knobFill = &highlightHalf;
        knobShadow = &shadow;
        break;
    case RotateGGUIELayer::RZ_MOVE_HANDLE:
        knobLines = &highlight;
        knobShadow = &shadow;
        break;
    case RotateGGUIELayer::RZ_MOVE_PIVOT:
        pivotLines = &highlight;
        pivotShadow = &shadow;
        break;
    default:
        break;
    }

    double pivot[2] = {0.0, 0.0};
    layer->getPivotPosition(pivot);

    // Saves the current colour, the blend state and the vertex array state for the caller. The
    // matrix is not part of these stacks and has its own push and pop, so every push here needs
    // its matching pop.
    glPushAttrib(GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(pivot[0], pivot[1], 0.0);

    // One circle shape serves all eight points by shifting the matrix. The angles must match the
    // layer's snapAngles, or the flag from isNear would light the wrong circle; i = 2 lies at (0,
    // 150) from the pivot.
    for (int i = 0; i < 8; ++i) {
        const double angle = i * kRotateOverlayPi / 4.0;
        glPushMatrix();
        glTranslated(RotateGGUIELayer::kSnapRingRadius * std::cos(angle),
                     RotateGGUIELayer::kSnapRingRadius * std::sin(angle), 0.0);
        if (layer->isNear(i))
            snapCircle->draw(highlight.data(), shadow.data());
        else
            snapCircle->draw(lineHalf.data(), shadowHalf.data());
        glPopMatrix();
    }

    const double ux = layer->getDirectionX();
    const double uy = layer->getDirectionY();
    // The arm's direction turned by 90 degrees; as it has unit length, it shifts the shadow by
    // exactly one pixel. For an arm of 200 to the right, the shadows run from (2, 1) to (198, 1)
    // and from (2, -1) to (198, -1), and the line from (1, 0) to (199, 0).
    const double px = -uy;
    const double py = ux;
    const double d = layer->getArmLength();
    const std::vector<double> armShadow = {2 * ux + px, 2 * uy + py, (d - 2) * ux + px, (d - 2) * uy + py,
                                           2 * ux - px, 2 * uy - py, (d - 2) * ux - px, (d - 2) * uy - py};
    drawLines(armShadow, shadowHalf);
    drawLines({ux, uy, (d - 1) * ux, (d - 1) * uy}, line);

    drawLines(pivotCrossShadow, *pivotShadow);
    drawLines(pivotCross, *pivotLines);
    pivotRing->draw(pivotLines->data(), pivotLines->data(), pivotShadow->data());

    glPushMatrix();
    // Still relative to the pivot, so this lands on the knob centre, the same point pointerMoved
    // measures from.
    glTranslated(d * ux, d * uy, 0.0);
    knobRing->draw(knobLines->data(), knobFill->data(), knobShadow->data());
    drawLines(knobCrossShadow, *knobShadow);
    drawLines(knobCross, *knobLines);
    glPopMatrix();

    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}

} // namespace GUI
