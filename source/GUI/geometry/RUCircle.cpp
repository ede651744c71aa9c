/*
 * Draws one stored unit circle at three scales, so a single vertex array serves outline and
 * shadows.
 */
#include "GUI/geometry/RUCircle.h"

#include "GUI/geometry/RURing.h"

#include <GL/glew.h>

namespace GUI
{

RUCircle::RUCircle(double radius) : radius(radius)
{
    makeUnitCircle(calcCircleSegmentCount(radius, 0.5), 1.0, unitCircle);
}

RUCircle::~RUCircle() = default;

void RUCircle::draw(const float* outline, const float* shadow) const
{
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    // `drawScaledLoop` scales whichever matrix stack is current.
    glMatrixMode(GL_MODELVIEW);
    // Shadows go first so the outline covers them where they meet.
    drawScaledLoop(unitCircle, radius + 1.0, shadow);
    drawScaledLoop(unitCircle, radius - 1.0, shadow);
    drawScaledLoop(unitCircle, radius, outline);
    glPopClientAttrib();
}

} // namespace GUI
