#pragma once

#include "GUI/colourmapping/CMLCUpdateListener.h"
#include "GUI/colourmapping/ColourMappingListener.h"
#include "GUI/gestures/GEMouseEventHandler.h"
#include "GUI/gestures/GGUIESelectRectGIListener.h"
#include "GUI/gestures/GestureGUIEngineLayer.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace ProcessingEngine
{
class Image;
}

namespace GUI
{

class CMGGUIEOverlayLayer;
class ColourMappingGGUIELayer;
class ColourMappingListModelNode;
class GECoordinateConverter;
class GEGesture;
class GEMousePointer;
class GGUIESelectRectGestureInterpreter;
struct ImageRect;

/// The part of a region under a point. Image y grows upward on the screen, so
/// the top edge is the one at y + height. The edge and corner types run
/// counter-clockwise, so turning the display by 45 degrees moves a type one
/// step along them.
enum CMHitType
{
    CMHT_NONE = 0,
    CMHT_INSIDE = 1,
    CMHT_TOP = 2,
    CMHT_TOP_LEFT = 3,
    CMHT_LEFT = 4,
    CMHT_BOTTOM_LEFT = 5,
    CMHT_BOTTOM = 6,
    CMHT_BOTTOM_RIGHT = 7,
    CMHT_RIGHT = 8,
    CMHT_TOP_RIGHT = 9
};

/// One mapping shown by the layer: the mapping, its measured rectangle of the
/// edited side (storage inside the mapping, which the row keeps alive) and
/// whether that region can be hit: the mapping has its published record and
/// the edited side is valid and lies in an image.
struct CMRegionRow
{
    std::shared_ptr<ColourMapping> mapping;
    const ImageRect* rect = nullptr;
    bool valid = false;
};

/// Turns the left button's presses, drags and releases over the display into
/// the layer's hover and drag steps. Positions arrive as window pixels (y up)
/// and reach the layer as image pixels held inside the image. When the
/// pointer leaves the window during a drag the handler captures the mouse, so
/// the release outside is still heard. However a drag ends (a release, the
/// pointer back without the button, the mouse capture lost), its last step is
/// a final one, so the region is measured whole afterwards.
class CMGGUIEMouseEventHandler : public GEMouseEventHandler
{
public:
    /// The layer owns this handler and outlives it.
    explicit CMGGUIEMouseEventHandler(ColourMappingGGUIELayer* layer) : layer(layer) {}

    int onButton(int windowId, int action, int button, int heldButtons, int x, int y, int time) override;
    int onMove(int windowId, int x, int y, int heldButtons, int time) override;
    int onBoundary(int windowId, bool entering, int x, int y, int heldButtons, int time) override;
    int onCaptureLost(int time) override;

    /// Set while the layer's select-rectangle interpreter is attached.
    void setSelectMode(bool selectMode) { this->selectMode = selectMode; }
    bool isSelectMode() const { return selectMode; }
    bool isDragging() const { return dragging; }
    bool isCaptured() const { return captured; }

private:
    /// Window to image pixels, clamped to the image; false without a
    /// converter.
    bool toImage(int x, int y, double* imageX, double* imageY);
    /// The final step of a drag at window (x, y), then its end.
    void finishDrag(int x, int y);
    void releaseCapture();

    ColourMappingGGUIELayer* layer;
    bool selectMode = false;
    bool dragging = false;
    bool captured = false;
    int button = 0;
    /// Where the drag's last step (or its press) put the pointer, in image
    /// pixels.
    double lastX = 0.0;
    double lastY = 0.0;
};

/// The region picking tool: draws, moves and resizes the image regions of
/// colour mappings on a display panel. In list mode (`setColourMappingListCtrl`)
/// it shows the edited-side regions of every mapping of the list, follows the
/// list's rows and selected row and edits the selected mapping; in
/// single-mapping mode (`setColourMapping`) it shows and edits one mapping
/// lying in a given image. While the edited mapping's side has no region, a
/// rectangle drawn with the left button becomes its region; once it has one,
/// every shown region can be moved and resized by its inside, edges and
/// corners. The layer only computes rectangles (image pixels, y up) and calls
/// the mapping's region setters, which measure, notify and record undo
/// entries.
///
/// Held by shared pointer; owns its overlay, its mouse handler and its
/// select-rectangle interpreter. The list is a plain pointer: the list owns
/// the layer (list mode) and takes it off its observers when either dies.
/// GUI thread only.
class ColourMappingGGUIELayer : public GestureGUIEngineLayer,
                                public CMLCUpdateListener,
                                public ColourMappingListener,
                                public GGUIESelectRectGIListener
{
public:
    /// Overlay opacity 0.5; left-button, constrained select-rectangle
    /// interpreter in source-image pixels with click size 5; no list, no
    /// mapping, source side, hit tolerance 3 window pixels.
    ColourMappingGGUIELayer();
    /// Leaves the list's observers; mappings forget it through the listener
    /// base.
    ~ColourMappingGGUIELayer() override;

    ColourMappingGGUIELayer(const ColourMappingGGUIELayer&) = delete;
    ColourMappingGGUIELayer& operator=(const ColourMappingGGUIELayer&) = delete;

    /// List mode: follows `list` (or nothing for null), taking its image.
    void setColourMappingListCtrl(ColourMappingRowList* list);
    /// Single-mapping mode: shows and edits `mapping`'s edited side in
    /// `image`; regions drawn carry `fileName` (none or empty: the opened
    /// image). A null mapping leaves the layer without a mapping.
    void setColourMapping(const std::string* fileName, const std::shared_ptr<ColourMapping>& mapping,
                          const std::shared_ptr<ProcessingEngine::Image>& image);
    /// Which side is shown and edited (false: source). In single-mapping mode
    /// the image and file name become the side's own.
    void setTargetSide(bool target);

    void setGestureGUIEngine(GestureGUIEngine* engine, bool onTop) override;
    std::shared_ptr<GEWindowEventHandler> getWindowEventHandler() override { return nullptr; }
    std::shared_ptr<GEMouseEventHandler> getMouseEventHandler() override { return mouseHandler; }

    void colourMappingAdded(ColourMappingRowList* control, const std::shared_ptr<ColourMapping>& mapping,
                            int index) override;
    void colourMappingRemoved(ColourMappingRowList* control, int index) override;
    void colourMappingModified(ColourMappingRowList* control, const std::shared_ptr<ColourMapping>& mapping,
                               int index) override;
    void colourMappingsCleared(ColourMappingRowList* control) override;
    void selectionChanged(ColourMappingRowList* control, int row) override;
    void listModelChanged(ColourMappingRowList* control) override;

    void colourMappingChanged(ColourMapping* mapping, bool sourceChanged, bool targetChanged, int userValue) override;

    /// A rectangle drawn on the image (source-image pixels): becomes the
    /// edited mapping's region. Returns a `GEEventStatus`.
    int rectSelected(double x, double y, double width, double height) override;

    // ---- The tool's steps, called by the mouse handler and the overlay.

    /// The region under image point (x, y) with a band of `tolerance` window
    /// pixels around each edge: an edge or corner of any row beats an inside,
    /// and of two insides the first row wins. Returns the hit type; `mapping`
    /// and `row` (either may be null) get the hit row, or empty and -1.
    int hitTest(double x, double y, unsigned int tolerance, std::shared_ptr<ColourMapping>* mapping, int* row);
    /// The pointer of a hit type on a display turned by `angle` radians:
    /// the stock pointer of the type nearest to the screen direction, turned
    /// by the rest. Throws `Exception` `ET_INVALID_PARAMETERS` "Invalid hit
    /// type" for a type outside 0..9.
    std::shared_ptr<GEMousePointer> getHitMousePointer(int type, double angle);
    /// Hover at window (x, y); window id -1 means the pointer left the window.
    void hoverAt(int windowId, int x, int y);
    /// A press at image (x, y): starts a drag when it hits a region.
    bool beginRegionDrag(double x, double y);
    /// One drag step to image (x, y); `final` ends the edit.
    void dragRegionTo(bool final, double x, double y);
    void endRegionDrag();
    /// The display showed or hid its overlays.
    void setLayerEnabled(bool enabled);

    // ---- State, for the overlay and for inspection.

    ColourMappingRowList* getColourMappingListCtrl() const { return listCtrl; }
    const std::shared_ptr<ColourMapping>& getColourMapping() const { return singleMapping; }
    const std::shared_ptr<ProcessingEngine::Image>& getImage() const { return image; }
    const std::string& getImageFileName() const { return imageFileName; }
    bool isTargetSide() const { return targetSide; }
    int getSelectedRow() const { return selectedRow; }
    int getHoveredRow() const { return hoveredRow; }
    int getDragRow() const { return dragRow; }
    int getDragHitType() const { return dragHitType; }
    bool isInterpreterAttached() const { return interpreterAttached; }
    const std::vector<CMRegionRow>& getRegionRows() const { return regionRows; }
    const std::shared_ptr<GGUIESelectRectGestureInterpreter>& getInterpreter() const { return interpreter; }
    std::shared_ptr<CMGGUIEOverlayLayer> getColourMappingOverlay() const;
    unsigned int getHitTolerance() const { return hitTolerance; }

private:
    CMRegionRow makeRow(const std::shared_ptr<ColourMapping>& mapping) const;
    void rebuildRegionRows();
    void updateSelectionMode();
    void attachInterpreter();
    void detachInterpreter();
    /// The edited mapping: the single one, or the selected row's (fetched
    /// again); empty when there is none.
    std::shared_ptr<ColourMapping> selectedMapping();
    const std::shared_ptr<ProcessingEngine::Image>& sideImage(const ColourMapping& mapping) const;
    const ImageRect& sideRect(const ColourMapping& mapping) const;
    void setPointer(const std::shared_ptr<GEMousePointer>& pointer, int priority);
    double displayRotation() const;
    void checkIndex(int index, int limit) const;

    std::shared_ptr<CMGGUIEMouseEventHandler> mouseHandler;
    std::shared_ptr<GGUIESelectRectGestureInterpreter> interpreter;
    CMGGUIEOverlayLayer* overlay; // owned by the base through its shared pointer
    ColourMappingRowList* listCtrl = nullptr;
    std::shared_ptr<ProcessingEngine::Image> image;
    std::string imageFileName;
    std::shared_ptr<ColourMapping> singleMapping;
    bool targetSide = false;
    std::shared_ptr<ColourMappingListModelNode> selectedRowObject;
    int selectedRow = -1;
    int hoveredRow = -1;
    bool interpreterAttached = false;
    std::shared_ptr<GEGesture> selectGesture;
    int dragHitType = CMHT_NONE;
    std::shared_ptr<ColourMapping> draggedMapping;
    int dragRow = -1;
    double grabX = 0.0;
    double grabY = 0.0;
    bool onTop = false;
    std::array<std::shared_ptr<GEMousePointer>, 10> stockPointers;
    std::array<std::shared_ptr<GEMousePointer>, 10> rotatedPointers;
    double pointerAngle = 0.0;
    std::shared_ptr<GECoordinateConverter> converter;
    std::vector<CMRegionRow> regionRows;
    unsigned int hitTolerance = 3;
};

} // namespace GUI
