/*
 * Draws region outlines in image coordinates, letting the display's transform place them on
 * screen. The mappings come either from a list or from one single mapping; setting one source
 * drops the other, and with neither nothing is drawn. On each draw the owner layer supplies the
 * hovered and selected rows, which decide colour and opacity.
 */
#include "GUI/colourmapping/CMGGUIEOverlayLayer.h"

#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingGGUIELayer.h"
#include "GUI/colourmapping/ColourMappingListModelNode.h"
#include "GUI/colourmapping/ColourMappingRowList.h"
#include "GUI/gestures/DisplayOverlay.h"

#include <GL/glew.h>

namespace GUI
{

CMGGUIEOverlayLayer::CMGGUIEOverlayLayer(ColourMappingGGUIELayer* owner, float opacity) : opacity(opacity), owner(owner)
{}

double CMGGUIEOverlayLayer::remainingOpacity(double remaining)
{
    // With an opacity of 0.5, a remaining 0.8 becomes 0.2.
    return remaining * opacity * opacity;
}

void CMGGUIEOverlayLayer::setOverlaysEnabled(bool enabled)
{
    if (owner)
        owner->setLayerEnabled(enabled);
}

void CMGGUIEOverlayLayer::setColourMappingListCtrl(ColourMappingRowList* list)
{
    // A null list leaves the single mapping and the image untouched.
    listCtrl = list;
    if (list) {
        singleMapping.reset();
        image = list->getImage();
    }
}

void CMGGUIEOverlayLayer::setColourMapping(const std::shared_ptr<ColourMapping>& mapping,
                                           const std::shared_ptr<ProcessingEngine::Image>& newImage)
{
    // The image is replaced even when the mapping is null, whereas the list is dropped only for a
    // real mapping.
    singleMapping = mapping;
    image = newImage;
    if (mapping)
        listCtrl = nullptr;
}

void CMGGUIEOverlayLayer::draw(double drawOpacity, int, int, double scrollX, double scrollY, double scale, double,
                               double, const double* rotation, double centreX, double centreY)
{
    if (!owner || (!listCtrl && !singleMapping))
        return;
    double matrix[16];
    DisplayOverlay::makeVirtualToScreenMatrix(scrollX, scrollY, scale, centreX, centreY, matrix, rotation);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixd(matrix);
    // Saves the current colour and the vertex array state; the pops at the end must mirror these
    // pushes in reverse order.
    glPushAttrib(GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);

    // With drawOpacity 0.8 and opacity 0.5, the selected row gets 0.8 and the others 0.4.
    auto drawRow = [&](const ColourMapping& mapping, int row) {
        const std::array<float, 4>& colour = row == owner->getHoveredRow() ? kHoveredColour : kNormalColour;
        drawRegion(mapping, colour, row == owner->getSelectedRow() ? drawOpacity : drawOpacity * opacity);
    };
    // A single mapping counts as row 0 when compared with the hovered and selected rows.
    if (singleMapping)
        drawRow(*singleMapping, 0);
    else {
        const int count = listCtrl->getRowCount();
        for (int row = 0; row < count; ++row) {
            std::shared_ptr<ColourMappingListModelNode> node = listCtrl->getColourMapping(row);
            if (node && node->mapping)
                drawRow(*node->mapping, row);
        }
    }

    glPopClientAttrib();
    glPopAttrib();
    glPopMatrix();
}

void CMGGUIEOverlayLayer::drawRegion(const ColourMapping& mapping, const std::array<float, 4>& colour,
                                     double rowOpacity)
{
    const std::shared_ptr<ProcessingEngine::Image>& sideImage =
        targetSide ? mapping.getTargetImage() : mapping.getSourceImage();
    if (!sideImage || !mapping.getPublishedCACColourMapping())
        return;
    // Without an image of its own the layer skips this test and draws regions of any image.
    if (image && sideImage != image)
        return;
    const ImageRect& rect = targetSide ? mapping.getTargetRequestedRect() : mapping.getSourceRequestedRect();
    const float x = static_cast<float>(rect.x);
    const float y = static_cast<float>(rect.y);
    const float w = static_cast<float>(rect.width);
    const float h = static_cast<float>(rect.height);
    // Corners in loop order: x 10, y 20, w 30, h 40 gives (10,20), (10,60), (40,60), (40,20), and
    // GL_LINE_LOOP closes the last edge.
    const float corners[8] = {x, y, x, y + h, x + w, y + h, x + w, y};
    glColor4f(colour[0], colour[1], colour[2], static_cast<float>(colour[3] * rowOpacity));
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glDrawArrays(GL_LINE_LOOP, 0, 4);
}

} // namespace GUI
