/*
 * Computes circle and ring vertices and draws them with client-side vertex arrays. A ring builds
 * its geometry once on construction; each draw only scales the shared unit circle to the radius
 * wanted, while the strip already holds real radii. The segment count follows from the radius, so
 * larger circles get more segments.
 */
#include "GUI/geometry/RURing.h"

#include "foundation/Exception.h"

#include <GL/glew.h>

#include <cmath>
#include <new>

namespace GUI
{

namespace
{

constexpr double kPi = 3.14159265358979323846;
constexpr double kTolerance = 0.5;

void resizeOrThrow(std::vector<double>& vertices, std::size_t pairs)
{
    try {
        vertices.resize(pairs * 2);
    } catch (const std::bad_alloc&) {
        throw Exception(ET_OUT_OF_MEMORY, "");
    }
}

} // namespace

void drawScaledLoop(const std::vector<double>& unitCircle, double radius, const float* colour)
{
    glColor4fv(colour);
    glPushMatrix();
    // The scale is undone by the pop below, so successive loops do not add up.
    glScaled(radius, radius, 1.0);
    glVertexPointer(2, GL_DOUBLE, 0, unitCircle.data());
    glDrawArrays(GL_LINE_LOOP, 0, static_cast<GLsizei>(unitCircle.size() / 2));
    glPopMatrix();
}

unsigned int calcCircleSegmentCount(double radius, double tolerance)
{
    // The largest step whose chord stays within the tolerance of the arc is
    // 2 acos(1 - t), written here as acos(2 (1 - t)^2 - 1).
    const double t = tolerance / radius;
    // Radius 100 and tolerance 0.5 give a step of about 0.2 radians and, rounded up, 32 segments.
    // Radius 0.5 gives a step of pi, hence 2, which is raised to 3.
    const double step = std::acos(2.0 * (1.0 - t) * (1.0 - t) - 1.0);
    const auto count = static_cast<unsigned int>(std::ceil(2.0 * kPi / step));
    return count < 3u ? 3u : count;
}

void makeUnitCircle(unsigned int count, double radius, std::vector<double>& output)
{
    resizeOrThrow(output, count);
    for (unsigned int i = 0; i < count; ++i) {
        // Four points lie at 0, 90, 180 and 270 degrees; the start is not repeated because
        // GL_LINE_LOOP closes the circle.
        const double angle = 2.0 * kPi * i / count;
        output[2 * i] = radius * std::cos(angle);
        output[2 * i + 1] = radius * std::sin(angle);
    }
}

void makeRingStrip(unsigned int vertexCount, double inner, double outer, std::vector<double>& output)
{
    const unsigned int pairs = vertexCount / 2;
    // One step fewer than pairs makes the last pair land on the full turn: 8 vertices are 4 pairs
    // at 0, 120, 240 and 360 degrees. Fewer than 4 vertices would leave no step to divide by.
    const unsigned int steps = pairs - 1;
    resizeOrThrow(output, pairs * 2);
    for (unsigned int i = 0; i < pairs; ++i) {
        const double angle = 2.0 * kPi * i / steps;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        output[4 * i] = inner * c;
        output[4 * i + 1] = inner * s;
        output[4 * i + 2] = outer * c;
        output[4 * i + 3] = outer * s;
    }
}

RURing::RURing(double inner, double outer) : outerRadius(outer), innerRadius(inner)
{
    makeUnitCircle(calcCircleSegmentCount(outer, kTolerance), 1.0, unitCircle);
    if (outer - inner >= 1.0) {
        const unsigned int m = calcCircleSegmentCount(outer, kTolerance);
        // 2m + 2 vertices make m steps, so the fill's outer points share their angles with the
        // outline's.
        makeRingStrip(2 * m + 2, inner, outer, strip);
    }
}

RURing::~RURing() = default;

void RURing::draw(const float* outline, const float* fill, const float* shadow) const
{
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glMatrixMode(GL_MODELVIEW);
    // An empty strip marks a ring too thin to fill. Fill, shadows and outlines follow in that
    // order, so the outlines end on top.
    if (!strip.empty()) {
        glColor4fv(fill);
        glVertexPointer(2, GL_DOUBLE, 0, strip.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.size() / 2));
    }
    drawScaledLoop(unitCircle, outerRadius + 1.0, shadow);
    drawScaledLoop(unitCircle, innerRadius - 1.0, shadow);
    drawScaledLoop(unitCircle, outerRadius, outline);
    drawScaledLoop(unitCircle, innerRadius, outline);
    glPopClientAttrib();
}

} // namespace GUI
