/*
 * Lets the user draw, hover over, move and resize the rectangular regions of colour mappings on an
 * image. The rows come from a list or from one single mapping, and setting a non-null one drops
 * the other. CMGGUIEMouseEventHandler turns window events into image positions and drives
 * beginRegionDrag, dragRegionTo and endRegionDrag, which find a region through hitTest and write
 * the new rectangle to its mapping. When the selected mapping has no image on the shown side,
 * updateSelectionMode attaches the select gesture, whose result arrives in rectSelected. The list
 * and mapping callbacks keep regionRows and the row indices in step.
 */
#include "GUI/colourmapping/ColourMappingGGUIELayer.h"

#include "GUI/colourmapping/CMGGUIEOverlayLayer.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingListModelNode.h"
#include "GUI/colourmapping/ColourMappingRowList.h"
#include "GUI/gestures/GECoordinateConverter.h"
#include "GUI/gestures/GEGesture.h"
#include "GUI/gestures/GEMousePointer.h"
#include "GUI/gestures/GGUIESelectRectGestureInterpreter.h"
#include "GUI/gestures/GestureGUIEngine.h"
#include "GUI/project/ImageRect.h"
#include "foundation/Exception.h"
#include "foundation/Image.h"

#include <algorithm>
#include <cmath>

namespace GUI
{

namespace
{

constexpr double kPi = 3.14159265358979323846;

/// Stock pointer types by hit type: none, move, then the edges and corners
/// counter-clockwise from the top.
constexpr int kStockPointerTypes[10] = {0, 28, 19, 20, 21, 18, 19, 20, 21, 18};

// A corner answers true to two of these four tests, one per axis, which is how dragRegionTo
// resizes both directions from a single hit type.
bool hasLeft(int type)
{
    return type == CMHT_LEFT || type == CMHT_TOP_LEFT || type == CMHT_BOTTOM_LEFT;
}
bool hasRight(int type)
{
    return type == CMHT_RIGHT || type == CMHT_TOP_RIGHT || type == CMHT_BOTTOM_RIGHT;
}
bool hasBottom(int type)
{
    return type == CMHT_BOTTOM || type == CMHT_BOTTOM_LEFT || type == CMHT_BOTTOM_RIGHT;
}
bool hasTop(int type)
{
    return type == CMHT_TOP || type == CMHT_TOP_LEFT || type == CMHT_TOP_RIGHT;
}

} // namespace

// ---- CMGGUIEMouseEventHandler

bool CMGGUIEMouseEventHandler::toImage(int x, int y, double* imageX, double* imageY)
{
    // Without a converter there is no image position, so a press starts no drag and a move leaves
    // the region as it is.
    if (!coordinateConverter)
        return false;
    *imageX = x;
    *imageY = y;
    return coordinateConverter->screenToVirtual(imageX, imageY, true, 0);
}

void CMGGUIEMouseEventHandler::releaseCapture()
{
    if (captured) {
        releaseMouse();
        captured = false;
    }
}

void CMGGUIEMouseEventHandler::finishDrag(int x, int y)
{
    // The final step must come before endRegionDrag, which resets the dragged mapping; after that
    // dragRegionTo would return without doing anything. The dragging flag is cleared before the
    // capture is released, so a capture-lost event caused by the release would find no drag to
    // end.
    double imageX = 0.0;
    double imageY = 0.0;
    if (toImage(x, y, &imageX, &imageY))
        layer->dragRegionTo(true, imageX, imageY);
    layer->endRegionDrag();
    dragging = false;
    // A release heard through the capture (outside the window) ends the drag
    // too; the capture must not outlive it.
    releaseCapture();
}

int CMGGUIEMouseEventHandler::onButton(int, int action, int pressedButton, int heldButtons, int x, int y, int)
{
    if (!layer || pressedButton != button)
        return 0;
    if (action == 0) {
        // A repeated press during a drag is swallowed, so the grab offset taken at the first press
        // stays in force.
        if (dragging)
            return 2;
        double imageX = 0.0;
        double imageY = 0.0;
        if (!toImage(x, y, &imageX, &imageY))
            return 0;
        if (!layer->beginRegionDrag(imageX, imageY))
            return 0;
        dragging = true;
        // Remembered in image coordinates for onCaptureLost, which gets no position. Set here as
        // well as in onMove, so a loss before the first move ends the drag at the press point.
        lastX = imageX;
        lastY = imageY;
        return 2;
    }
    if (dragging) {
        finishDrag(x, y);
        return 2;
    }
    // The end of a rectangle drawn by the select gesture is nobody else's.
    if (selectMode && action == 1 && heldButtons == 0)
        return 2;
    return 0;
}

int CMGGUIEMouseEventHandler::onMove(int windowId, int x, int y, int, int)
{
    if (!layer)
        return 0;
    // Without a drag a move only updates the hover state and pointer, and the return value differs
    // from the 2 given while dragging.
    if (!dragging) {
        layer->hoverAt(windowId, x, y);
        return 1;
    }
    double imageX = 0.0;
    double imageY = 0.0;
    if (toImage(x, y, &imageX, &imageY)) {
        layer->dragRegionTo(false, imageX, imageY);
        lastX = imageX;
        lastY = imageY;
    }
    return 2;
}

int CMGGUIEMouseEventHandler::onBoundary(int, bool entering, int x, int y, int heldButtons, int)
{
    if (!layer || !dragging)
        return 0;
    // Leaving the window during a drag takes the mouse capture, so moves and the release outside
    // are still heard. The captured flag keeps a second leave from capturing again.
    if (!entering) {
        if (!captured) {
            captureMouse();
            captured = true;
        }
        return 0;
    }
    releaseCapture();
    // heldButtons is a bit mask: for button 0 the drag goes on when the mask is 1, for button 2
    // when it is 4.
    if (heldButtons == (1 << button))
        return 0;
    // The button went up outside the window: the drag ends where the pointer
    // came back.
    finishDrag(x, y);
    return 2;
}

int CMGGUIEMouseEventHandler::onCaptureLost(int)
{
    if (!layer || !dragging)
        return 0;
    // The capture is already gone, so only the flag is cleared; releaseCapture would release a
    // mouse that is no longer held.
    captured = false;
    // No position comes with the loss: the drag ends where its last step
    // took the region, with the final step a release there would send, so
    // the region is measured whole and the whole picture follows.
    layer->dragRegionTo(true, lastX, lastY);
    layer->endRegionDrag();
    dragging = false;
    return 2;
}

// ---- ColourMappingGGUIELayer

ColourMappingGGUIELayer::ColourMappingGGUIELayer()
    : GestureGUIEngineLayer(std::make_shared<CMGGUIEOverlayLayer>(this, 0.5f), nullptr)
{
    // A plain pointer to the overlay that the base layer owns, kept to avoid a cast on each call.
    // It must be set before setTargetSide below, which uses it.
    overlay = static_cast<CMGGUIEOverlayLayer*>(getOverlayLayer().get());
    mouseHandler = std::make_shared<CMGGUIEMouseEventHandler>(this);
    interpreter = std::make_shared<GGUIESelectRectGestureInterpreter>(this, 0, true, 0);
    interpreter->setClickSize(5);
    addGesture(interpreter);
    setTargetSide(false);
    updateSelectionMode();
    // Type 0 is skipped, so the entry for no hit stays as constructed. The eight edge and corner
    // entries repeat after four, because opposite sides share the same double-ended direction.
    for (int type = 1; type < 10; ++type)
        stockPointers[type] = GEMousePointer::getStockPointer(kStockPointerTypes[type]);
}

ColourMappingGGUIELayer::~ColourMappingGGUIELayer()
{
    if (listCtrl)
        listCtrl->removeUpdateListener(this);
    // The interpreter is shared with the select gesture and can outlive this layer, so it must
    // stop reporting to it.
    interpreter->setListener(nullptr);
}

std::shared_ptr<CMGGUIEOverlayLayer> ColourMappingGGUIELayer::getColourMappingOverlay() const
{
    return std::static_pointer_cast<CMGGUIEOverlayLayer>(getOverlayLayer());
}

void ColourMappingGGUIELayer::setColourMappingListCtrl(ColourMappingRowList* list)
{
    if (listCtrl)
        listCtrl->removeUpdateListener(this);
    listCtrl = list;
    image.reset();
    if (list) {
        // List and single mapping exclude each other: were the single mapping kept,
        // selectedMapping would return it instead of the list's row. A null list leaves the single
        // mapping in place.
        if (singleMapping) {
            singleMapping->removeListener(this);
            singleMapping.reset();
        }
        image = list->getImage();
        imageFileName.clear();
        selectedRow = -1;
        list->addUpdateListener(this);
    }
    rebuildRegionRows();
    updateSelectionMode();
    overlay->setColourMappingListCtrl(list);
    refreshDisplay(false);
}

void ColourMappingGGUIELayer::setColourMapping(const std::string* fileName,
                                               const std::shared_ptr<ColourMapping>& mapping,
                                               const std::shared_ptr<ProcessingEngine::Image>& newImage)
{
    image = newImage;
    imageFileName = fileName ? *fileName : std::string();
    // The list has to go before rebuildRegionRows, which prefers it over the single mapping. Row 0
    // is then the only row and counts as selected, so updateSelectionMode can offer drawing when
    // the mapping has no region. A null mapping leaves the list and the selection alone.
    if (mapping) {
        if (listCtrl) {
            listCtrl->removeUpdateListener(this);
            listCtrl = nullptr;
        }
        selectedRowObject.reset();
        selectedRow = 0;
    }
    if (singleMapping)
        singleMapping->removeListener(this);
    singleMapping = mapping;
    if (singleMapping)
        singleMapping->addListener(this, 0);
    rebuildRegionRows();
    updateSelectionMode();
    overlay->setColourMapping(singleMapping, image);
    refreshDisplay(false);
}

void ColourMappingGGUIELayer::setTargetSide(bool target)
{
    targetSide = target;
    // Only a single mapping brings its own image and file name for each side. With a list, the
    // image taken from the list stays.
    if (singleMapping) {
        image = sideImage(*singleMapping);
        const ColourMapping::FileName& name =
            target ? singleMapping->getTargetFileName() : singleMapping->getSourceFileName();
        imageFileName = name ? *name : std::string();
        overlay->setColourMapping(singleMapping, image);
    }
    // The rows point at the rectangles of the side shown.
    for (CMRegionRow& row : regionRows)
        row = makeRow(row.mapping);
    // The selected mapping may have an image on one side and none on the other, so switching sides
    // can turn drawing on or off.
    updateSelectionMode();
    overlay->setTargetSide(target);
}

void ColourMappingGGUIELayer::setGestureGUIEngine(GestureGUIEngine* engine, bool newOnTop)
{
    // Stored first, because attachInterpreter passes it on when it puts the interpreter back into
    // the gesture.
    onTop = newOnTop;
    GestureGUIEngineLayer::setGestureGUIEngine(engine, newOnTop);
    if (engine) {
        converter = engine->getCoordinateConverter();
        selectGesture = engine->findGesture(interpreter->getGestureName());
        if (!interpreterAttached) {
            // The engine's addLayer has just installed the interpreter.
            interpreterAttached = true;
            mouseHandler->setSelectMode(true);
            // Detaches the interpreter again at once unless the selected mapping still needs a
            // region drawn.
            updateSelectionMode();
        }
    } else {
        selectGesture.reset();
        converter.reset();
    }
}

// The limit is inclusive. An insertion passes the row count, so appending at the end is allowed;
// the other callers pass the count minus one, which for an empty list is -1 and rejects every
// index. The count is cast to int before the subtraction, since an unsigned zero minus one would
// wrap to a huge value.
void ColourMappingGGUIELayer::checkIndex(int index, int limit) const
{
    if (index < 0 || index > limit)
        throw Exception(ET_INVALID_PARAMETERS, "Invalid index.");
}

void ColourMappingGGUIELayer::colourMappingAdded(ColourMappingRowList*, const std::shared_ptr<ColourMapping>& mapping,
                                                 int index)
{
    checkIndex(index, static_cast<int>(regionRows.size()));
    regionRows.insert(regionRows.begin() + index, makeRow(mapping));
    // Rows at or after the insertion point move up by one: with row 2 selected, inserting at 1
    // makes it 3, while inserting at 3 leaves it at 2. The value -1 for no row is below any
    // accepted index and so never shifts.
    for (int* row : {&selectedRow, &hoveredRow, &dragRow})
        if (*row >= index)
            ++*row;
    updateSelectionMode();
    refreshDisplay(false);
}

void ColourMappingGGUIELayer::colourMappingRemoved(ColourMappingRowList*, int index)
{
    checkIndex(index, static_cast<int>(regionRows.size()) - 1);
    regionRows.erase(regionRows.begin() + index);
    // An index on the removed row becomes -1 and later ones move down: removing row 1 turns 3 into
    // 2.
    for (int* row : {&selectedRow, &hoveredRow}) {
        if (*row == index)
            *row = -1;
        else if (*row > index)
            --*row;
    }
    // Removing the row being dragged also drops its mapping, so further moves of the same drag
    // return early in dragRegionTo instead of changing a mapping that has left the list.
    if (dragRow == index) {
        dragRow = -1;
        dragHitType = CMHT_NONE;
        draggedMapping.reset();
    } else if (dragRow > index)
        --dragRow;
    updateSelectionMode();
    refreshDisplay(false);
}

void ColourMappingGGUIELayer::colourMappingModified(ColourMappingRowList*,
                                                    const std::shared_ptr<ColourMapping>& mapping, int index)
{
    checkIndex(index, static_cast<int>(regionRows.size()) - 1);
    // The row is made again rather than patched, because its valid flag depends on the mapping's
    // published record, side state and image, all of which may have changed.
    regionRows[index] = makeRow(mapping);
    updateSelectionMode();
    refreshDisplay(false);
}

void ColourMappingGGUIELayer::colourMappingsCleared(ColourMappingRowList*)
{
    regionRows.clear();
    selectedRow = -1;
    hoveredRow = -1;
    updateSelectionMode();
    refreshDisplay(false);
}

void ColourMappingGGUIELayer::selectionChanged(ColourMappingRowList*, int row)
{
    if (row == selectedRow)
        return;
    selectedRow = row;
    updateSelectionMode();
    refreshDisplay(false);
}

void ColourMappingGGUIELayer::listModelChanged(ColourMappingRowList* control)
{
    // A notice from a list other than the current one is ignored, so it cannot replace the rows
    // shown.
    if (!control || control != listCtrl)
        return;
    image = control->getImage();
    rebuildRegionRows();
    updateSelectionMode();
    overlay->setColourMappingListCtrl(control);
    refreshDisplay(false);
}

void ColourMappingGGUIELayer::colourMappingChanged(ColourMapping* mapping, bool sourceChanged, bool targetChanged, int)
{
    if (!singleMapping || mapping != singleMapping.get())
        return;
    // Only a change on the side shown matters here; the other side's rectangle is not in
    // regionRows.
    if (!(targetSide ? targetChanged : sourceChanged))
        return;
    // Without a list nobody reports the change as a modified row: the row's
    // valid flag is made again here, or a region measured after it was
    // drawn could never be dragged.
    rebuildRegionRows();
    updateSelectionMode();
    refreshDisplay(false);
}

int ColourMappingGGUIELayer::rectSelected(double x, double y, double width, double height)
{
    if (!image)
        return 0;
    // With nothing selected there is no mapping to receive the rectangle, but the gesture is still
    // answered with 2, as after a successful selection.
    if (selectedRow == -1 && !singleMapping)
        return 2;
    // The corner is cut to whole pixels and the size rounded to the nearest: x 10.7 with width 4.5
    // gives 10 and 5. A width of 0.4 becomes 0 and is rejected, so a region is at least one pixel
    // each way.
    const double left = std::trunc(x);
    const double bottom = std::trunc(y);
    const double w = std::trunc(width + 0.5);
    const double h = std::trunc(height + 0.5);
    if (w < 1.0 || h < 1.0)
        return 0;
    std::shared_ptr<ColourMapping> mapping = singleMapping;
    if (!mapping) {
        // selectedRowObject was filled by the last selectedMapping call. A row without a mapping
        // gets a new one here, stored in the row itself so that the list's node holds it too.
        if (!selectedRowObject)
            return 0;
        if (!selectedRowObject->mapping)
            selectedRowObject->mapping = std::make_shared<ColourMapping>();
        mapping = selectedRowObject->mapping;
    }
    ColourMapping::FileName fileName;
    if (!imageFileName.empty())
        fileName = std::make_shared<const std::string>(imageFileName);
    const ImageRect rect(left, bottom, w, h);
    if (targetSide)
        mapping->setTargetRegion(rect, fileName, true, true, image);
    else
        mapping->setSourceRegion(rect, fileName, true, true, image);
    // Once the mapping has an image on this side, this detaches the select gesture, and the new
    // region can be hovered and dragged.
    updateSelectionMode();
    return 2;
}

int ColourMappingGGUIELayer::hitTest(double x, double y, unsigned int tolerance,
                                     std::shared_ptr<ColourMapping>* mapping, int* row)
{
    // The band around each edge is given in window pixels; 2r is its width
    // in image pixels at the current zoom.
    double r = tolerance;
    if (converter) {
        // Two window points one tolerance apart are converted and the distances averaged over both
        // axes. At a zoom where a window pixel covers half an image pixel, a tolerance of 4 gives
        // r = 2. If the conversion fails, the tolerance is used unscaled.
        double x0 = 0.0;
        double y0 = 0.0;
        double x1 = tolerance;
        double y1 = tolerance;
        if (converter->screenToVirtual(&x0, &y0, false, 0) && converter->screenToVirtual(&x1, &y1, false, 0))
            r = (std::fabs(x1 - x0) + std::fabs(y1 - y0)) / 2.0;
    }
    int found = CMHT_NONE;
    int foundRow = -1;
    for (std::size_t i = 0; i < regionRows.size(); ++i) {
        const CMRegionRow& regionRow = regionRows[i];
        if (!regionRow.valid || !regionRow.rect)
            continue;
        const ImageRect& rect = *regionRow.rect;
        // u and v are measured from the rectangle grown by r on every side. With x 100, width 50
        // and r 4, u is x - 96: positions above 96 and below 154 count, the left band ends at 104
        // and the right band starts at 146.
        const double u = x - (rect.x - r);
        const double v = y - (rect.y - r);
        if (!(u > 0.0 && u < rect.width + 2.0 * r && v > 0.0 && v < rect.height + 2.0 * r))
            continue;
        bool left = u < 2.0 * r;
        bool right = u >= rect.width;
        bool bottom = v < 2.0 * r;
        bool top = v >= rect.height;
        // A region narrower than 2r has overlapping bands, so the middle decides. With width 6 and
        // r 4 both hold for u from 6 to below 8, and the split at u = 7 is the rectangle's centre.
        // Both edges thus stay reachable on tiny regions.
        if (left && right) {
            right = u >= rect.width / 2.0 + r;
            left = !right;
        }
        if (bottom && top) {
            top = v >= rect.height / 2.0 + r;
            bottom = !top;
        }
        int type = CMHT_INSIDE;
        if (top)
            type = left ? CMHT_TOP_LEFT : (right ? CMHT_TOP_RIGHT : CMHT_TOP);
        else if (bottom)
            type = right ? CMHT_BOTTOM_RIGHT : (left ? CMHT_BOTTOM_LEFT : CMHT_BOTTOM);
        else if (right)
            type = CMHT_RIGHT;
        else if (left)
            type = CMHT_LEFT;
        // An edge or corner ends the search, while an inside hit is only remembered and the search
        // goes on. The edge of a later row therefore beats the interior of an earlier one, which
        // keeps a small region inside a large one resizable. Among inside hits the first row wins.
        if (type != CMHT_INSIDE) {
            found = type;
            foundRow = static_cast<int>(i);
            break;
        }
        if (found == CMHT_NONE) {
            found = CMHT_INSIDE;
            foundRow = static_cast<int>(i);
        }
    }
    if (mapping)
        *mapping = foundRow >= 0 ? regionRows[foundRow].mapping : nullptr;
    if (row)
        *row = foundRow;
    return found;
}

std::shared_ptr<GEMousePointer> ColourMappingGGUIELayer::getHitMousePointer(int type, double angle)
{
    if (type < 0 || type > 9)
        throw Exception(ET_INVALID_PARAMETERS, "Invalid hit type");
    // Brings the angle into the range above -pi up to pi, so that the step count below stays small
    // enough for a single wrap by 8.
    while (angle > kPi)
        angle -= 2.0 * kPi;
    while (angle <= -kPi)
        angle += 2.0 * kPi;
    if (type == CMHT_NONE || type == CMHT_INSIDE || angle == 0.0)
        return stockPointers[type];
    // The cache holds pointers for one angle only; a new display rotation empties it, and each
    // type is then created on first use.
    if (angle != pointerAngle) {
        rotatedPointers.fill(nullptr);
        pointerAngle = angle;
    }
    if (!rotatedPointers[type]) {
        // The screen direction of the edge moves one type per 45 degrees;
        // the stock pointer nearest to it is turned by what is left.
        const int d = static_cast<int>((angle + kPi / 8.0) / (kPi / 4.0));
        // Types 2 to 9 form a ring of eight. At 50 degrees d is 1 and 5 degrees remain: type 3
        // uses stock pointer 4, and type 9 gives 10, which wraps to 2. A negative d first gets 8
        // added, so type 2 with d = -1 gives 9.
        int i = type + d;
        if (d < 0)
            i += 8;
        if (i > 9)
            i -= 8;
        rotatedPointers[type] = GEMousePointer::createRotatedPointer(stockPointers[i], angle - d * kPi / 4.0);
    }
    return rotatedPointers[type];
}

void ColourMappingGGUIELayer::hoverAt(int windowId, int x, int y)
{
    if (windowId == -1) {
        setPointer(nullptr, 1);
        return;
    }
    // While a rectangle is to be drawn, or a drag is running, the pointer and the hovered row
    // belong to that action and must not change.
    if (interpreterAttached || dragHitType != CMHT_NONE)
        return;
    double imageX = x;
    double imageY = y;
    if (converter && !converter->screenToVirtual(&imageX, &imageY, true, 0))
        return;
    int row = -1;
    const int type = hitTest(imageX, imageY, hitTolerance, nullptr, &row);
    hoveredRow = row;
    if (type != CMHT_NONE)
        setPointer(getHitMousePointer(type, displayRotation()), 2);
    else {
        hoveredRow = -1;
        setPointer(nullptr, 1);
    }
    refreshDisplay(false);
}

bool ColourMappingGGUIELayer::beginRegionDrag(double x, double y)
{
    int row = -1;
    std::shared_ptr<ColourMapping> mapping;
    const int type = hitTest(x, y, hitTolerance, &mapping, &row);
    // Stored even without a hit, so a failed press also clears what an earlier drag left: the
    // mapping is then null and dragRegionTo does nothing.
    dragHitType = type;
    dragRow = row;
    draggedMapping = mapping;
    if (type == CMHT_NONE) {
        hoveredRow = -1;
        return false;
    }
    hoveredRow = row;
    // A hit guarantees a row index of at least 0 and a set rectangle, because hitTest skips rows
    // that have none.
    const ImageRect& rect = *regionRows[row].rect;
    // The offset of the grab point from the region's corner keeps the region from jumping under
    // the pointer. Grabbed at 110 with x at 100, the offset is 10, and moving to 130 puts the
    // region at 120.
    grabX = x - rect.x;
    grabY = y - rect.y;
    setPointer(getHitMousePointer(type, displayRotation()), 2);
    return true;
}

void ColourMappingGGUIELayer::dragRegionTo(bool final, double x, double y)
{
    if (!draggedMapping)
        return;
    const std::shared_ptr<ProcessingEngine::Image>& sideImg = sideImage(*draggedMapping);
    if (!sideImg)
        return;
    const double width = sideImg->getWidth();
    const double height = sideImg->getHeight();
    // The pointer may be outside the image while the mouse is captured, so it is held to the
    // pixels 0 to width - 1 and 0 to height - 1.
    x = std::min(std::max(x, 0.0), width - 1.0);
    y = std::min(std::max(y, 0.0), height - 1.0);
    ImageRect rect = sideRect(*draggedMapping);
    // Moving keeps the size: the region stops at the image border instead of being cut.
    if (dragHitType == CMHT_INSIDE) {
        rect.x = std::max(x - grabX, 0.0);
        if (rect.x + rect.width > width)
            rect.x = width - rect.width;
        rect.y = std::max(y - grabY, 0.0);
        if (rect.y + rect.height > height)
            rect.y = height - rect.height;
    }
    if (hasLeft(dragHitType)) {
        // The opposite edge stays put, and the limit leaves one pixel of width. With x 10 and
        // width 5, dragging the left edge to 20 gives d = 4, hence x 14 and width 1.
        const double d = std::min(x - rect.x, rect.width - 1.0);
        rect.x += d;
        rect.width -= d;
    }
    // The region's last column follows the pointer: with x 10 and width 5 it is 14, so dragging to
    // 17 adds 3 and gives width 8. The lower limit again leaves one pixel.
    if (hasRight(dragHitType))
        rect.width += std::max(x - (rect.x + rect.width - 1.0), -(rect.width - 1.0));
    if (hasBottom(dragHitType)) {
        const double d = std::min(y - rect.y, rect.height - 1.0);
        rect.y += d;
        rect.height -= d;
    }
    // The top edge lies at y plus height, since image y grows upwards here, so it changes only the
    // height while the bottom edge also moves y.
    if (hasTop(dragHitType))
        rect.height += std::max(y - (rect.y + rect.height - 1.0), -(rect.height - 1.0));
    if (targetSide)
        draggedMapping->adjustTargetRegion(rect, final);
    else
        draggedMapping->adjustSourceRegion(rect, final);
    setPointer(getHitMousePointer(dragHitType, displayRotation()), 2);
    refreshDisplay(true);
}

void ColourMappingGGUIELayer::endRegionDrag()
{
    dragHitType = CMHT_NONE;
    dragRow = -1;
    setPointer(nullptr, 1);
    draggedMapping.reset();
}

void ColourMappingGGUIELayer::setLayerEnabled(bool enabled)
{
    setEnabled(enabled);
    // Enabling the layer restores the pointer that fits the present state, including a resize
    // pointer when a drag is still running.
    if (enabled)
        setPointer(getHitMousePointer(dragHitType, displayRotation()), dragHitType != CMHT_NONE ? 2 : 1);
    else
        setPointer(nullptr, 1);
}

CMRegionRow ColourMappingGGUIELayer::makeRow(const std::shared_ptr<ColourMapping>& mapping) const
{
    CMRegionRow row;
    row.mapping = mapping;
    if (mapping) {
        // Points into the mapping instead of copying, so hit tests see rectangle changes at once.
        // The row's own shared pointer keeps the mapping, and with it the rectangle, alive.
        row.rect = &sideRect(*mapping);
        // A side whose colour was set directly is valid but has no region
        // (its rectangle is all zero): it must not be hit or dragged.
        row.valid = mapping->getPublishedCACColourMapping() &&
                    (targetSide ? mapping->isTargetValid() : mapping->isSourceValid()) && sideImage(*mapping);
    }
    return row;
}

void ColourMappingGGUIELayer::rebuildRegionRows()
{
    regionRows.clear();
    // A rebuilt list may order its rows differently, so the old selection and hover indices are
    // dropped. The single-mapping branch leaves selectedRow alone, which setColourMapping has set
    // to 0.
    if (listCtrl) {
        const int count = listCtrl->getRowCount();
        for (int row = 0; row < count; ++row) {
            std::shared_ptr<ColourMappingListModelNode> node = listCtrl->getColourMapping(row);
            regionRows.push_back(makeRow(node ? node->mapping : nullptr));
        }
        selectedRow = -1;
        hoveredRow = -1;
        updateSelectionMode();
    } else if (singleMapping)
        regionRows.push_back(makeRow(singleMapping));
}

// Besides returning the mapping, this refreshes selectedRowObject, which rectSelected relies on
// later. A row index beyond the list's current count yields null instead of being looked up.
std::shared_ptr<ColourMapping> ColourMappingGGUIELayer::selectedMapping()
{
    if (singleMapping)
        return singleMapping;
    selectedRowObject.reset();
    if (!listCtrl || selectedRow < 0 || selectedRow >= listCtrl->getRowCount())
        return nullptr;
    selectedRowObject = listCtrl->getColourMapping(selectedRow);
    return selectedRowObject ? selectedRowObject->mapping : nullptr;
}

// Must run after any change to the selection, the rows or the side shown. Drawing is offered only
// while the selected mapping has no image on this side; otherwise the interpreter is detached so
// hovering works.
void ColourMappingGGUIELayer::updateSelectionMode()
{
    if (selectedRow != -1) {
        std::shared_ptr<ColourMapping> mapping = selectedMapping();
        if (mapping && !sideImage(*mapping)) {
            attachInterpreter();
            return;
        }
    } else
        selectedRowObject.reset();
    detachInterpreter();
}

void ColourMappingGGUIELayer::attachInterpreter()
{
    // The flag makes repeated calls harmless, so the interpreter is not added twice. Without an
    // engine's gesture nothing happens and the flag keeps its value.
    if (interpreterAttached || !selectGesture)
        return;
    selectGesture->addGestureInterpreter(interpreter, onTop);
    mouseHandler->setSelectMode(true);
    interpreterAttached = true;
}

void ColourMappingGGUIELayer::detachInterpreter()
{
    if (!interpreterAttached || !selectGesture)
        return;
    selectGesture->removeGestureInterpreter(interpreter);
    mouseHandler->setSelectMode(false);
    interpreterAttached = false;
}

// This and sideRect turn targetSide into the matching half of a mapping, so hit testing and
// dragging need no side logic of their own. The reference is only good while the mapping lives.
const std::shared_ptr<ProcessingEngine::Image>& ColourMappingGGUIELayer::sideImage(const ColourMapping& mapping) const
{
    return targetSide ? mapping.getTargetImage() : mapping.getSourceImage();
}

const ImageRect& ColourMappingGGUIELayer::sideRect(const ColourMapping& mapping) const
{
    return targetSide ? mapping.getTargetRect() : mapping.getSourceRect();
}

void ColourMappingGGUIELayer::setPointer(const std::shared_ptr<GEMousePointer>& pointer, int priority)
{
    if (GestureGUIEngine* engine = getGestureGUIEngine())
        engine->setMousePointer(pointer, priority);
}

// In radians, as getHitMousePointer expects. Without a converter the 0 selects the unrotated stock
// pointers.
double ColourMappingGGUIELayer::displayRotation() const
{
    return converter ? converter->getRotation() : 0.0;
}

} // namespace GUI
