#pragma once

#include "GUI/gestures/GELastPointerPosition.h"
#include "GUI/gestures/GEKeyboardEventHandler.h"
#include "GUI/gestures/GEMouseEventHandler.h"
#include "GUI/gestures/GEWindowEventHandler.h"
#include "GUI/gestures/GestureGUIEngineLayer.h"
#include "GUI/project/ImageProjectListener.h"

#include <array>
#include <memory>
#include <string>

namespace GUI
{

class CropGGUIELayer;
class CropGGUIEOverlayLayer;
class GECoordinateConverter;
class GEMousePointer;
class ImageProject;

/// Turns presses, drags and releases of the tool's mouse button into the
/// crop layer's drag steps. A press on a handle starts a drag at once; a
/// press that would draw a new region or move the region asks to be called
/// again and starts only when no other handler took the press. Remembers the
/// last window position it saw, for the scroll handler.
class CropGGUIEMouseEventHandler : public GEMouseEventHandler
{
public:
    /// The layer owns this handler and outlives it.
    CropGGUIEMouseEventHandler(CropGGUIELayer* layer, int button) : layer(layer), button(button) {}

    int onButton(int windowId, int action, int button, int heldButtons, int x, int y, int time) override;
    int onMove(int windowId, int x, int y, int heldButtons, int time) override;
    int onBoundary(int windowId, bool entering, int x, int y, int heldButtons, int time) override;
    int onCaptureLost(int time) override;

    bool isDragging() const { return dragging; }
    bool isCaptured() const { return captured; }
    /// The window position of the last mouse event; false when none was seen.
    bool getLastPosition(int* windowId, int* x, int* y) const { return lastPosition.get(windowId, x, y); }

private:
    /// (x, y) in rotated-image pixels, held inside the image; false without a
    /// converter.
    bool toImage(int x, int y, double* imageX, double* imageY);
    void remember(int windowId, int x, int y) { lastPosition.remember(windowId, x, y); }

    CropGGUIELayer* layer;
    int button;
    bool captured = false;
    bool dragging = false;
    GELastPointerPosition lastPosition;
};

/// Left and right Ctrl switch the aspect-ratio lock on while held.
class CropGGUIEKeyboardEventHandler : public GEKeyboardEventHandler
{
public:
    /// The layer owns this handler and outlives it.
    explicit CropGGUIEKeyboardEventHandler(CropGGUIELayer* layer) : layer(layer) {}
    int onSpecialKey(int windowId, int keyCode, int modifiers, int rawKeyCode, int rawKeyFlags, bool down,
                     int time) override;

private:
    CropGGUIELayer* layer;
};

/// After the view scrolled under the pointer: the hover zone, or a running
/// drag, follows it (the pointer's window position is the last one the mouse
/// handler saw).
class CropGGUIEWindowEventHandler : public GEWindowEventHandler
{
public:
    /// The layer owns this handler and outlives it.
    explicit CropGGUIEWindowEventHandler(CropGGUIELayer* layer) : layer(layer) {}
    int onScroll(int windowId, int scrollX, int scrollY, int time) override;

private:
    CropGGUIELayer* layer;
};

/// The crop tool: draws a new crop region, moves it and drags its edges and
/// corners on the display panel. It works in rotated-image pixels (y up from
/// the rotated image's bottom edge), reads region, bounds and locks from the
/// `ImageProject` and hands every drag step to `ImageProject::fitCropRegion`
/// with make-undo, the last one final, so a drag is one undo entry. It never
/// changes the region itself.
///
/// While the output size or the aspect ratio is locked (or Ctrl is held,
/// which locks the aspect ratio), edge handles are inactive, the corner and
/// new-region pointers take their locked forms and each rectangle is fitted
/// to the locked shape.
///
/// Held by shared pointer (`create`); owns its handlers and its overlay. The
/// layer and the overlay are listeners of the project from `setProject` on
/// and leave its list when destroyed. The project is followed by weak
/// pointer (its owner decides its life); once it is gone the tool does
/// nothing. GUI thread only.
class CropGGUIELayer : public GestureGUIEngineLayer, public ImageProjectListener
{
public:
    /// Crop zones: what a point of the image is for. They index the pointer
    /// tables.
    enum CropZone
    {
        CZ_NONE = 0,
        CZ_NEW = 1,
        CZ_MOVE = 2,
        CZ_LEFT = 3,
        CZ_RIGHT = 4,
        CZ_TOP = 5,
        CZ_BOTTOM = 6,
        CZ_TOP_LEFT = 7,
        CZ_TOP_RIGHT = 8,
        CZ_BOTTOM_LEFT = 9,
        CZ_BOTTOM_RIGHT = 10,
        CZ_COUNT = 11
    };

    /// `overlayColour` (four floats, RGBA, not null) fills the handles;
    /// `button` is the mouse button the tool answers (0 left); `project` may be
    /// null. The fourteen pointer files are read from "images/cursors" below
    /// `dataFolder` (the current directory when empty); a missing or unreadable
    /// one throws the `FileLoadException` of `GEMousePointer`. Hold the layer
    /// by shared pointer.
    CropGGUIELayer(const float* overlayColour, int button, std::shared_ptr<ImageProject> project,
                   const std::string& dataFolder);
    ~CropGGUIELayer() override;

    CropGGUIELayer(const CropGGUIELayer&) = delete;
    CropGGUIELayer& operator=(const CropGGUIELayer&) = delete;

    /// Leaves the old project's listener list (overlay, then layer), takes the
    /// new project's locks and joins its list (overlay, then layer).
    void setProject(std::shared_ptr<ImageProject> project);
    std::shared_ptr<ImageProject> getProject() const { return project.lock(); }

    void setGestureGUIEngine(GestureGUIEngine* engine, bool onTop) override;
    std::shared_ptr<GEWindowEventHandler> getWindowEventHandler() override { return windowHandler; }
    std::shared_ptr<GEMouseEventHandler> getMouseEventHandler() override { return mouseHandler; }
    std::shared_ptr<GEKeyboardEventHandler> getKeyboardEventHandler() override { return keyboardHandler; }

    void outputSizeChanged(ImageProject* project, unsigned width, unsigned height, bool locked, bool flag) override;
    void aspectRatioChanged(ImageProject* project, double numerator, double denominator, bool locked,
                            bool flag) override;

    // The steps of the tool, called by its handlers. Positions are rotated-
    // image pixels except in `pointerMoved`, which takes window pixels.

    /// The zone of (x, y), which also becomes the last point.
    int hitTest(double x, double y);
    /// Hover: the zone under the pointer and its pointer; window id -1 (the
    /// pointer left the window) asks for the default pointer.
    void pointerMoved(int windowId, double x, double y);
    /// Ctrl went down or up: locks the aspect ratio at its current value, or
    /// unlocks a lock that Ctrl made.
    void setCtrlDown(bool down);
    /// A press at (x, y): starts a drag unless the zone is refused (allowNew
    /// false refuses `CZ_NONE` and `CZ_NEW`, allowMove false `CZ_MOVE`).
    bool beginDrag(bool allowNew, bool allowMove, double x, double y);
    /// One drag step to (x, y); `final` ends the edit.
    void dragTo(bool final, double x, double y);
    /// Ends a running drag with a final step at (x, y).
    void endDrag(double x, double y);
    /// Ends a running drag without a step (the mouse capture was lost); the
    /// edit recorded so far is settled as one undo entry.
    void abandonDrag();
    /// The lock changed during a drag: an edge drag turns into a corner drag
    /// and the rectangle is fitted again.
    void lockChanged();
    /// Asks the GUI engine for the pointer of the current zone.
    void updateMousePointer();

    bool isDragging() const { return dragging; }
    int getZone() const { return zone; }
    int getHoverZone() const { return hoverZone; }
    bool isLocked() const { return locked; }
    bool isCtrlLock() const { return ctrlLock; }
    double getAspect() const { return aspect; }
    const std::shared_ptr<GECoordinateConverter>& getCoordinateConverter() const { return converter; }
    /// The pointer shown for a zone, from the locked table when `lockedTable`.
    std::shared_ptr<GEMousePointer> getPointer(int zone, bool lockedTable) const;
    int getPriority(int zone) const;
    std::shared_ptr<CropGGUIEOverlayLayer> getCropOverlay() const;

private:
    /// Clamps a point to two pixels less than the rotated image's size.
    static void clampToImage(const ImageProject& project, double* x, double* y);

    std::shared_ptr<CropGGUIEKeyboardEventHandler> keyboardHandler;
    std::shared_ptr<CropGGUIEMouseEventHandler> mouseHandler;
    std::shared_ptr<CropGGUIEWindowEventHandler> windowHandler;
    CropGGUIEOverlayLayer* overlay; // owned by the base through its shared pointer
    bool dragging = false;
    /// Steps of the running drag reached the project.
    bool stepsSent = false;
    int zone = CZ_NONE;
    double lastX = 0.0;
    double lastY = 0.0;
    int hoverZone = CZ_NONE;
    bool ctrlLock = false;
    double dragStartX = 0.0;
    double dragStartY = 0.0;
    double dragX = 0.0;
    double dragY = 0.0;
    double startX = 0.0;
    double startY = 0.0;
    double startWidth = -1.0;
    double startHeight = -1.0;
    bool aspectLocked = false;
    bool sizeLocked = false;
    double aspect = 1.0;
    bool locked = false;
    std::array<std::shared_ptr<GEMousePointer>, CZ_COUNT> normalPointers;
    std::array<std::shared_ptr<GEMousePointer>, CZ_COUNT> lockedPointers;
    std::array<int, CZ_COUNT> priorities{};
    std::shared_ptr<GECoordinateConverter> converter;
    std::weak_ptr<ImageProject> project;
};

} // namespace GUI
