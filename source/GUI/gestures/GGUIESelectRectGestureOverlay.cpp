/*
 * Draws the outline of the gesture's rectangle over the image with OpenGL. The corners are read
 * from the gesture at each draw, so a drag step needs only a refresh to show.
 */
#include "GUI/gestures/GGUIESelectRectGestureOverlay.h"

#include "GUI/gestures/DisplayOverlay.h"
#include "GUI/gestures/GGUIESelectRectGesture.h"
#include "foundation/Exception.h"

#include <GL/glew.h>

namespace GUI
{

GGUIESelectRectGestureOverlay::GGUIESelectRectGestureOverlay(GGUIESelectRectGesture* gesture) : gesture(gesture)
{
    if (!gesture)
        throw Exception(ET_NULL_POINTER, "");
}

void GGUIESelectRectGestureOverlay::draw(double opacity, int, int, double scrollX, double scrollY, double scale, double,
                                         double, const double* rotation, double centreX, double centreY)
{
    double sx = gesture->getStartX(), sy = gesture->getStartY();
    double cx = gesture->getCurrentX(), cy = gesture->getCurrentY();

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (gesture->getCoordinateSystem() == 0) {
        double matrix[16];
        DisplayOverlay::makeVirtualToScreenMatrix(scrollX, scrollY, scale, centreX, centreY, matrix, rotation);
        glMultMatrixd(matrix);
    } else {
        // Points of the rotated image need no rotation, only scale and scroll: at scale 2 and
        // scroll 30, x 100 lands on 170.
        sx = scale * sx - scrollX;
        sy = scale * sy - scrollY;
        cx = scale * cx - scrollX;
        cy = scale * cy - scrollY;
    }

    glPushAttrib(GL_CURRENT_BIT);
    // The vertex array state has to be restored, because the pointer set below refers to a local
    // array that is gone after the return.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glColor4f(colour[0], colour[1], colour[2], static_cast<float>(colour[3] * opacity));
    // The corners go round the rectangle in order; swapping two neighbours would make the loop
    // cross itself.
    const double vertices[8] = {sx, sy, sx, cy, cx, cy, cx, sy};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_DOUBLE, 0, vertices);
    glDrawArrays(GL_LINE_LOOP, 0, 4);
    glPopClientAttrib();
    glPopAttrib();

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace GUI
