/*
 * Keeps two lists of overlay layers and paints them with fixed-function OpenGL. Each frame makes
 * two passes: one walks from the top of the stack down and stores an opacity in each entry, the
 * other walks back up and draws from those stored values, so the order of the passes matters.
 * Adding and removing keep the lists and the layers' back pointers in step.
 */
#include "GUI/gestures/DisplayOverlay.h"

#include "GUI/gestures/DisplayOverlayLayer.h"
#include "foundation/GLException.h"

#include <GL/glew.h>

#include <algorithm>

namespace GUI
{

DisplayOverlay::~DisplayOverlay()
{
    // Layers outlive their overlay when someone else holds them; they must not
    // keep pointing here.
    for (Entry& entry : normalList)
        if (entry.layer->getDisplayOverlay() == this)
            entry.layer->setDisplayOverlay(nullptr);
    for (Entry& entry : onTopList)
        if (entry.layer->getDisplayOverlay() == this)
            entry.layer->setDisplayOverlay(nullptr);
}

void DisplayOverlay::addOverlay(const std::shared_ptr<DisplayOverlayLayer>& layer, bool onTop)
{
    if (!layer)
        return;
    // Detaching first makes a repeated add move the layer to the front, or to the other list,
    // instead of duplicating it. The new entry starts at opacity 0, so it shows only after the
    // next computeDrawOpacities.
    if (layer->getDisplayOverlay() == this)
        removeOverlay(layer);
    else if (DisplayOverlay* other = layer->getDisplayOverlay())
        other->removeOverlay(layer);
    (onTop ? onTopList : normalList).push_front(Entry{layer, 0.0});
    layer->setDisplayOverlay(this);
}

bool DisplayOverlay::removeFrom(List& list, const std::shared_ptr<DisplayOverlayLayer>& layer)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const Entry& entry) { return entry.layer == layer; });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

bool DisplayOverlay::removeOverlay(const std::shared_ptr<DisplayOverlayLayer>& layer)
{
    if (!layer)
        return false;
    if (!removeFrom(normalList, layer) && !removeFrom(onTopList, layer))
        return false;
    // The back pointer is cleared only if it still names this overlay, so a link to another one
    // survives.
    if (layer->getDisplayOverlay() == this)
        layer->setDisplayOverlay(nullptr);
    return true;
}

void DisplayOverlay::setOverlaysEnabled(bool enabled)
{
    // A layer must not remove itself from this overlay during the call: that would erase the list
    // node the loop stands on.
    for (Entry& entry : normalList)
        entry.layer->setOverlaysEnabled(enabled);
    for (Entry& entry : onTopList)
        entry.layer->setOverlaysEnabled(enabled);
}

void DisplayOverlay::makeVirtualToScreenMatrix(double scrollX, double scrollY, double scale, double centreX,
                                               double centreY, double* matrix, const double* rotation)
{
    const double r00 = rotation[0], r01 = rotation[1], r10 = rotation[2], r11 = rotation[3];
    // The last column moves the centre to the negated scroll offset. With scale 2, no rotation,
    // centreX 10 and scrollX 5 it holds -25, so image x 10 lands at 20 - 25 = -5.
    const double values[16] = {scale * r00,
                               scale * r10,
                               0.0,
                               0.0,
                               scale * r01,
                               scale * r11,
                               0.0,
                               0.0,
                               0.0,
                               0.0,
                               0.0,
                               0.0,
                               -(scale * (r00 * centreX + r01 * centreY)) - scrollX,
                               -(scale * (r10 * centreX + r11 * centreY)) - scrollY,
                               0.0,
                               1.0};
    std::copy(values, values + 16, matrix);
}

void DisplayOverlay::computeDrawOpacities()
{
    // With every transparency at 0.5 the layers get 1, 0.5, 0.25 and so on; after the sixth,
    // 0.015625 remains, which is below kInvisible (about 0.0196), so the seventh gets 0.
    double remaining = 1.0;
    bool hidden = false;
    for (List* list : {&onTopList, &normalList}) {
        for (Entry& entry : *list) {
            // The walk goes on after the cut-off to overwrite opacities left from an earlier
            // frame. A disabled layer skips the hand-down, so it takes nothing from the layers
            // beneath.
            if (hidden || !entry.layer->isEnabled()) {
                entry.opacity = 0.0;
                continue;
            }
            entry.opacity = remaining;
            remaining = entry.layer->remainingOpacity(remaining);
            if (remaining <= kInvisible)
                hidden = true;
        }
    }
}

void DisplayOverlay::drawLayers(int windowWidth, int windowHeight, double scrollX, double scrollY, double scale,
                                double viewWidth, double viewHeight, const double* rotation, double centreX,
                                double centreY)
{
    for (List* list : {&normalList, &onTopList}) {
        // Reverse order paints the front entry last, over the others.
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            if (it->opacity >= kInvisible)
                it->layer->draw(it->opacity, windowWidth, windowHeight, scrollX, scrollY, scale, viewWidth, viewHeight,
                                rotation, centreX, centreY);
        }
    }
}

void DisplayOverlay::draw(int windowWidth, int windowHeight, double scrollX, double scrollY, double scale,
                          double viewWidth, double viewHeight, const double* rotation, double centreX, double centreY)
{
    // Without a current context glGetError keeps answering an error: give up
    // before touching any state.
    int reads = 0;
    // Draining the queue also discards errors left by earlier GL calls.
    while (glGetError() != GL_NO_ERROR) {
        if (++reads > 10000)
            throw ProcessingEngine::GLException("No valid OpenGL context", "GUI::DisplayOverlay::draw", 6);
    }

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] < 1 || viewport[3] < 1)
        return;

    // These bits cover the blend function and the enable flags but not the matrices, which are
    // pushed separately below.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, viewport[2], 0.0, viewport[3], -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    computeDrawOpacities();
    try {
        drawLayers(windowWidth, windowHeight, scrollX, scrollY, scale, viewWidth, viewHeight, rotation, centreX,
                   centreY);
    } catch (...) {
        // The mode is set before each pop because a layer may have changed it, and a pop acts on
        // the current mode's stack.
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glPopAttrib();
        throw;
    }

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

double DisplayOverlay::getDrawOpacity(const std::shared_ptr<DisplayOverlayLayer>& layer) const
{
    for (const List* list : {&normalList, &onTopList})
        for (const Entry& entry : *list)
            if (entry.layer == layer)
                return entry.opacity;
    // Negative, so that hasOverlay can tell a missing layer from one present with opacity 0.
    return -1.0;
}

bool DisplayOverlay::hasOverlay(const std::shared_ptr<DisplayOverlayLayer>& layer) const
{
    return getDrawOpacity(layer) >= 0.0;
}

int DisplayOverlay::countOverlays(bool onTopOnly) const
{
    return static_cast<int>(onTopList.size() + (onTopOnly ? 0 : normalList.size()));
}

} // namespace GUI
