/*
 * Keeps a copy of the crop region and the lock states as the project reports them, and turns that
 * copy into OpenGL handle geometry at each draw. The change callbacks compare with the stored
 * values first and ask for a redraw only on a real difference. Drawing reads the stored state,
 * asks the crop layer for the zone to highlight, takes the handle sizes from `calcCropHandleSizes`
 * and builds its vertices afresh in local arrays. No geometry is kept between draws, so a state
 * change needs nothing but a refresh.
 */
#include "GUI/geometry/CropGGUIEOverlayLayer.h"

#include "GUI/geometry/CropGGUIELayer.h"
#include "GUI/geometry/CropHandleSizes.h"
#include "GUI/gestures/DisplayOverlay.h"
#include "GUI/gestures/GestureGUIEngine.h"
#include "foundation/Exception.h"

#include <GL/glew.h>

#include <algorithm>

namespace GUI
{

namespace
{

/// A fill vertex: position and colour.
struct FillVertex
{
    float x, y;
    float r, g, b, a;
};

/// A point of an outline.
struct LineVertex
{
    float x, y;
};

/// The four corners of an axis-aligned box, counter-clockwise from the
/// bottom-left.
template <class Emit>
void emitBox(float left, float bottom, float right, float top, Emit emit)
{
    emit(left, bottom);
    emit(right, bottom);
    emit(right, top);
    emit(left, top);
}

/// The six corners of an L-shaped handle at corner (cx, cy) whose arms run
/// along +/-x (signX) and +/-y (signY) for lengthX and lengthY, `half` the
/// half thickness across the edge lines: first the outer corner, then round
/// the shape.
template <class Emit>
void emitCorner(float cx, float cy, float signX, float signY, float lengthX, float lengthY, float half, Emit emit)
{
    // With corner (130, 80), both signs -1, lengths 32 and half 2, the first two points are (132,
    // 82) and (96, 82): the arms run back into the region while the outer corner sticks out by
    // `half`. The outer corner must stay first, because the triangle fan built in `draw` starts
    // there and the whole L can be seen from it. Corners whose two signs differ come out mirrored,
    // so their winding is reversed.
    emit(cx - signX * half, cy - signY * half);
    emit(cx + signX * (lengthX + half), cy - signY * half);
    emit(cx + signX * (lengthX + half), cy + signY * half);
    emit(cx + signX * half, cy + signY * half);
    emit(cx + signX * half, cy + signY * (lengthY + half));
    emit(cx - signX * half, cy + signY * (lengthY + half));
}

} // namespace

CropGGUIEOverlayLayer::CropGGUIEOverlayLayer(const float* colour, CropGGUIELayer* layer) : layer(layer)
{
    // Must precede the copy, which reads four floats through the pointer. The colour is copied, so
    // the caller's array need not outlive the constructor.
    if (!colour)
        throw Exception(ET_NULL_POINTER, "");
    std::copy(colour, colour + 4, handleColour.begin());
}

double CropGGUIEOverlayLayer::remainingOpacity(double remaining)
{
    return remaining;
}

void CropGGUIEOverlayLayer::setOverlaysEnabled(bool enabled)
{
    if (!layer)
        return;
    // The layer's state is switched before a pointer is chosen. Enabling goes through the layer,
    // which knows its current zone; disabling asks the engine directly, and a layer without an
    // engine has no pointer to reset.
    layer->setEnabled(enabled);
    if (enabled)
        layer->updateMousePointer();
    else if (GestureGUIEngine* engine = layer->getGestureGUIEngine())
        engine->setMousePointer(layer->getPointer(CropGGUIELayer::CZ_NONE, false), 1);
}

void CropGGUIEOverlayLayer::refreshOverlay()
{
    if (DisplayOverlay* displayOverlay = getDisplayOverlay())
        displayOverlay->refresh(false);
}

void CropGGUIEOverlayLayer::cropRegionChanged(ImageProject*, double x, double y, double width, double height, bool)
{
    // The exact comparison is intended: a report that repeats the stored region, such as a final
    // drag step that moved nothing, causes no redraw.
    if (x == regionX && y == regionY && width == regionWidth && height == regionHeight)
        return;
    regionX = x;
    regionY = y;
    regionWidth = width;
    regionHeight = height;
    refreshOverlay();
}

void CropGGUIEOverlayLayer::outputSizeChanged(ImageProject*, unsigned, unsigned, bool newLocked, bool)
{
    if (newLocked == sizeLocked)
        return;
    sizeLocked = newLocked;
    // The two locks are kept apart so that releasing one does not hide the other: with both on,
    // unlocking the size leaves `locked` true through `aspectLocked`.
    locked = aspectLocked || sizeLocked;
    refreshOverlay();
}

void CropGGUIEOverlayLayer::aspectRatioChanged(ImageProject*, double, double, bool newLocked, bool)
{
    if (newLocked == aspectLocked)
        return;
    aspectLocked = newLocked;
    locked = aspectLocked || sizeLocked;
    refreshOverlay();
}

void CropGGUIEOverlayLayer::draw(double opacity, int, int, double scrollX, double scrollY, double scale, double, double,
                                 const double*, double, double)
{
    // The size starts at -1, so nothing is drawn until the project has reported a region. A region
    // of zero size passes and gets handles of the minimum length.
    if (!layer || regionWidth < 0.0 || regionHeight < 0.0)
        return;
    double margin = 0.0;
    double lengthX = 0.0;
    double lengthY = 0.0;
    if (!calcCropHandleSizes(true, regionWidth, regionHeight, scale, &margin, &lengthX, &lengthY))
        return;

    // From image to window pixels: at scale 0.5 and scroll 20, a region at x 100 with width 200
    // gives x0 = 30, x1 = 130 and midX = 80. Its horizontal handle length is 100 / 3 - 4, about
    // 29.3.
    const float x0 = static_cast<float>(regionX * scale - scrollX);
    const float y0 = static_cast<float>(regionY * scale - scrollY);
    const float x1 = static_cast<float>(x0 + regionWidth * scale);
    const float y1 = static_cast<float>(y0 + regionHeight * scale);
    const float midX = (x0 + x1) / 2.0f;
    const float midY = (y0 + y1) / 2.0f;
    const float m = static_cast<float>(margin);
    const float o = m - 0.5f; // half thickness of a fill; the outline runs half a pixel further out
    const float hx = static_cast<float>(lengthX);
    const float hy = static_cast<float>(lengthY);
    const float alpha = static_cast<float>(opacity);
    const int zone = layer->getZone();

    // The highlight wins over the lock colour, so the current zone's corner stands out even while
    // locked. The lambda returns a copy, which the const references in the loops below keep alive.
    auto colourOf = [&](int handleZone) {
        const std::array<float, 4>& c = zone == handleZone ? kHighlightColour : (locked ? kLockedColour : handleColour);
        return c;
    };

    // Bars: top, left, right, bottom.
    const int barZones[4] = {CropGGUIELayer::CZ_TOP, CropGGUIELayer::CZ_LEFT, CropGGUIELayer::CZ_RIGHT,
                             CropGGUIELayer::CZ_BOTTOM};
    // `half` widens the bar at its ends as well as across the edge, so a pass with `m` surrounds a
    // pass with `o` by half a pixel on all sides.
    auto emitBar = [&](int bar, float half, auto emit) {
        switch (bar) {
        case 0:
            emitBox(midX - hx / 2 - half, y1 - half, midX + hx / 2 + half, y1 + half, emit);
            break;
        case 1:
            emitBox(x0 - half, midY - hy / 2 - half, x0 + half, midY + hy / 2 + half, emit);
            break;
        case 2:
            emitBox(x1 - half, midY - hy / 2 - half, x1 + half, midY + hy / 2 + half, emit);
            break;
        default:
            emitBox(midX - hx / 2 - half, y0 - half, midX + hx / 2 + half, y0 + half, emit);
            break;
        }
    };
    // Corners: top-left, top-right, bottom-left, bottom-right.
    const int cornerZones[4] = {CropGGUIELayer::CZ_TOP_LEFT, CropGGUIELayer::CZ_TOP_RIGHT,
                                CropGGUIELayer::CZ_BOTTOM_LEFT, CropGGUIELayer::CZ_BOTTOM_RIGHT};
    const float cornerX[4] = {x0, x1, x0, x1};
    const float cornerY[4] = {y1, y1, y0, y0};
    const float signX[4] = {1.0f, -1.0f, 1.0f, -1.0f};
    const float signY[4] = {-1.0f, -1.0f, 1.0f, 1.0f};

    FillVertex barFill[16];
    LineVertex barLine[16];
    GLubyte barFillIndices[24];
    GLubyte barLineIndices[32];
    for (int bar = 0; bar < 4; ++bar) {
        const std::array<float, 4>& c = colourOf(barZones[bar]);
        // `n` counts the corners within one bar. The emitter is passed on by value but holds `n`
        // by reference, so the count survives the copies; it must be reset before the outline
        // pass.
        int n = 0;
        emitBar(bar, o, [&](float x, float y) { barFill[bar * 4 + n++] = {x, y, c[0], c[1], c[2], alpha}; });
        n = 0;
        emitBar(bar, m, [&](float x, float y) { barLine[bar * 4 + n++] = {x, y}; });
        const GLubyte b = static_cast<GLubyte>(bar * 4);
        const GLubyte quad[6] = {b, GLubyte(b + 1), GLubyte(b + 2), b, GLubyte(b + 2), GLubyte(b + 3)};
        std::copy(quad, quad + 6, barFillIndices + bar * 6);
        for (int s = 0; s < 4; ++s) {
            // Each side is its own index pair, and the modulo closes the box: bar 1 yields 4-5,
            // 5-6, 6-7, 7-4. Separate segments let one GL_LINES call draw all the outlines without
            // joining neighbouring bars.
            barLineIndices[bar * 8 + s * 2] = static_cast<GLubyte>(b + s);
            barLineIndices[bar * 8 + s * 2 + 1] = static_cast<GLubyte>(b + (s + 1) % 4);
        }
    }

    FillVertex cornerFill[24];
    LineVertex cornerLine[24];
    GLubyte cornerFillIndices[48];
    GLubyte cornerLineIndices[48];
    for (int k = 0; k < 4; ++k) {
        const std::array<float, 4>& c = colourOf(cornerZones[k]);
        int n = 0;
        emitCorner(cornerX[k], cornerY[k], signX[k], signY[k], hx, hy, o,
                   [&](float x, float y) { cornerFill[k * 6 + n++] = {x, y, c[0], c[1], c[2], alpha}; });
        n = 0;
        emitCorner(cornerX[k], cornerY[k], signX[k], signY[k], hx, hy, m, [&](float x, float y) {
            cornerLine[k * 6 + n++] = {x, y};
        });
        const GLubyte b = static_cast<GLubyte>(k * 6);
        // Four triangles fanning out from the outer corner.
        for (int t = 0; t < 4; ++t) {
            cornerFillIndices[k * 12 + t * 3] = b;
            cornerFillIndices[k * 12 + t * 3 + 1] = static_cast<GLubyte>(b + t + 1);
            cornerFillIndices[k * 12 + t * 3 + 2] = static_cast<GLubyte>(b + t + 2);
        }
        for (int s = 0; s < 6; ++s) {
            cornerLineIndices[k * 12 + s * 2] = static_cast<GLubyte>(b + s);
            cornerLineIndices[k * 12 + s * 2 + 1] = static_cast<GLubyte>(b + (s + 1) % 6);
        }
    }

    // Saves the current colour and the client array state, both of which are changed below. The
    // array pointers refer to local arrays, so they must not stay set after this method returns.
    glPushAttrib(GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    const GLsizei fillStride = sizeof(FillVertex);
    if (!locked) {
        glVertexPointer(2, GL_FLOAT, fillStride, &barFill[0].x);
        glColorPointer(4, GL_FLOAT, fillStride, &barFill[0].r);
        glDrawElements(GL_TRIANGLES, 24, GL_UNSIGNED_BYTE, barFillIndices);
        // Outline vertices carry no colour. The colour array has to be off for `glColor4f` to
        // apply; left on, it would still read from the fill vertices. It is switched on again for
        // the corner fill.
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(1.0f, 1.0f, 1.0f, alpha);
        glVertexPointer(2, GL_FLOAT, sizeof(LineVertex), &barLine[0].x);
        glDrawElements(GL_LINES, 32, GL_UNSIGNED_BYTE, barLineIndices);
        glEnableClientState(GL_COLOR_ARRAY);
    }
    // Corners are drawn after the bars, so they lie on top where the handles of a small region
    // overlap.
    glVertexPointer(2, GL_FLOAT, fillStride, &cornerFill[0].x);
    glColorPointer(4, GL_FLOAT, fillStride, &cornerFill[0].r);
    glDrawElements(GL_TRIANGLES, 48, GL_UNSIGNED_BYTE, cornerFillIndices);
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glVertexPointer(2, GL_FLOAT, sizeof(LineVertex), &cornerLine[0].x);
    glDrawElements(GL_LINES, 48, GL_UNSIGNED_BYTE, cornerLineIndices);
    glPopClientAttrib();
    glPopAttrib();
}

} // namespace GUI
