#pragma once

#include "GUI/gestures/GELastPointerPosition.h"
#include "GUI/gestures/GEMouseEventHandler.h"
#include "GUI/gestures/GEWindowEventHandler.h"
#include "GUI/gestures/GestureGUIEngineLayer.h"
#include "GUI/project/ImageProjectListener.h"

#include <array>
#include <memory>
#include <string>

namespace GUI
{

class GECoordinateConverter;
class GEMousePointer;
class ImageProject;
class RotateGGUIELayer;
class RotateGGUIEOverlayLayer;
class RotationViewTarget;

/// Turns presses, drags and releases of the tool's mouse button into the
/// rotate layer's steps, in window positions. Only presses on the knob or
/// the pivot are taken. Remembers the last window position it saw, for the
/// scroll handler.
class RotateGGUIEMouseEventHandler : public GEMouseEventHandler
{
public:
    /// The layer owns this handler and outlives it.
    RotateGGUIEMouseEventHandler(RotateGGUIELayer* layer, int button) : layer(layer), button(button) {}

    int onButton(int windowId, int action, int button, int heldButtons, int x, int y, int time) override;
    int onMove(int windowId, int x, int y, int heldButtons, int time) override;
    int onBoundary(int windowId, bool entering, int x, int y, int heldButtons, int time) override;
    int onCaptureLost(int time) override;

    bool isDragging() const { return dragging; }
    bool isCaptured() const { return captured; }
    /// The window position of the last mouse event; false when none was seen.
    bool getLastPosition(int* windowId, int* x, int* y) const { return lastPosition.get(windowId, x, y); }

private:
    void remember(int windowId, int x, int y) { lastPosition.remember(windowId, x, y); }

    RotateGGUIELayer* layer;
    int button;
    bool captured = false;
    bool dragging = false;
    GELastPointerPosition lastPosition;
};

/// After the view scrolled: the hover zone, or a running drag, follows it
/// (at the last window position the mouse handler saw).
class RotateGGUIEWindowEventHandler : public GEWindowEventHandler
{
public:
    /// The layer owns this handler and outlives it.
    explicit RotateGGUIEWindowEventHandler(RotateGGUIELayer* layer) : layer(layer) {}
    int onScroll(int windowId, int scrollX, int scrollY, int time) override;

private:
    RotateGGUIELayer* layer;
};

/// The rotate tool: a pivot (a small ring with a cross) kept on a spot of the
/// photograph (source-image pixels) and, at the end of an arm measured in
/// window pixels, a knob. Dragging the knob's inner disc turns the image by
/// the angle the knob turns about the pivot; dragging its outer ring moves
/// the knob without turning; dragging the pivot moves the pivot. Near one of
/// the eight snap points (every 45 degrees, 150 window pixels from the pivot)
/// the knob snaps onto it.
///
/// Every rotation step turns the view about the pivot (`RotationViewTarget`,
/// may be empty) and goes to `ImageProject::setRotation` with make-undo, the
/// last one final, so a drag is one undo entry. Rotations made elsewhere (the
/// dialog, undo) turn the knob along while the tool is installed.
///
/// Held by shared pointer; owns its handlers and its overlay; a listener of
/// the project from `setProject` on, leaving its list when destroyed. The
/// project is followed by weak pointer (its owner decides its life); once it
/// is gone the tool does nothing. GUI thread only.
class RotateGGUIELayer : public GestureGUIEngineLayer, public ImageProjectListener
{
public:
    /// Rotate zones: the part of the tool under the pointer.
    enum RotateZone
    {
        RZ_NONE = 0,
        RZ_ROTATE = 1,
        RZ_MOVE_HANDLE = 2,
        RZ_MOVE_PIVOT = 3
    };

    static constexpr double kPivotRadius = 25.0;
    static constexpr double kKnobOuterRadius = 31.25;
    static constexpr double kKnobInnerRadius = 20.3125;
    static constexpr double kSnapCircleRadius = 10.15625;
    static constexpr double kSnapRingRadius = 150.0;
    /// A snap point is shown as near within 62.5 window pixels of the knob
    /// centre, and catches the knob within 30.46875.
    static constexpr double kNearDistanceSquared = 3906.25;
    static constexpr double kSnapDistanceSquared = 30.46875 * 30.46875;
    static constexpr double kDefaultArmLength = 200.0;

    /// Colours are four floats (RGBA), not null, handed to the overlay with the
    /// dim factor; `view` (may be empty) is turned with every rotation step;
    /// `button` is the mouse button the tool answers (0 left); `project` may be
    /// null. "images/cursors/rotate.cur" is read below `dataFolder` (the
    /// current directory when empty); a missing or unreadable file throws the
    /// `FileLoadException` of `GEMousePointer`. Hold the layer by shared
    /// pointer.
    RotateGGUIELayer(const float* highlightColour, const float* shadowColour, std::shared_ptr<RotationViewTarget> view,
                     int button, const float* lineColour, double dimFactor, std::shared_ptr<ImageProject> project,
                     const std::string& dataFolder);
    ~RotateGGUIELayer() override;

    RotateGGUIELayer(const RotateGGUIELayer&) = delete;
    RotateGGUIELayer& operator=(const RotateGGUIELayer&) = delete;

    /// Leaves the old project's listener list, joins the new one's and takes
    /// its angle as the last known one.
    void setProject(std::shared_ptr<ImageProject> project);
    std::shared_ptr<ImageProject> getProject() const { return project.lock(); }
    void setView(std::shared_ptr<RotationViewTarget> newView) { view = std::move(newView); }

    /// The base step, then the engine's converter is taken. The first
    /// installation of a layer whose handle was never reset resets it.
    void setGestureGUIEngine(GestureGUIEngine* engine, bool onTop) override;
    std::shared_ptr<GEWindowEventHandler> getWindowEventHandler() override { return windowHandler; }
    std::shared_ptr<GEMouseEventHandler> getMouseEventHandler() override { return mouseHandler; }

    void rotationChanged(ImageProject* project, double angle, double x, double y, double width, double height,
                         bool changed, bool final) override;

    /// The pivot to the window centre, the arm pointing right, 200 pixels long.
    /// Nothing without a converter.
    void resetHandle();
    /// Writes the pivot's window position into position[0] and position[1]
    /// (the stored source-image point when there is no converter). A null
    /// position throws `Exception` ET_NULL_POINTER.
    void getPivotPosition(double* position) const;

    // The steps of the tool, called by its handlers; positions are window
    // pixels, y up.

    /// Hover: finds the zone under (x, y) and asks for its pointer; window id
    /// -1 asks for the default pointer.
    void pointerMoved(int windowId, double x, double y);
    bool beginDrag(int windowId, double x, double y);
    void dragTo(double x, double y, bool final);
    void updateMousePointer();
    /// Marks the snap points near the knob; with `snap` the knob jumps onto a
    /// point it is close enough to.
    void updateSnapPoints(bool snap);
    /// Turns the view about the pivot and sets the project's angle to the last
    /// project angle.
    void applyRotation(bool final);
    /// Ends a drag without a final step (the mouse capture was lost): the
    /// current angle is committed.
    void abandonDrag();

    bool isDragging() const { return dragging; }
    void setDragging(bool value) { dragging = value; }
    int getZone() const { return zone; }
    double getPivotX() const { return pivotX; }
    double getPivotY() const { return pivotY; }
    void setPivot(double x, double y)
    {
        pivotX = x;
        pivotY = y;
    }
    double getDirectionX() const { return directionX; }
    double getDirectionY() const { return directionY; }
    double getArmLength() const { return armLength; }
    double getHandleAngle() const { return handleAngle; }
    double getLastProjectAngle() const { return lastProjectAngle; }
    int getSnapIndex() const { return snapIndex; }
    bool isNear(int index) const { return index >= 0 && index < 8 && nearFlags[index]; }
    const std::shared_ptr<GECoordinateConverter>& getCoordinateConverter() const { return converter; }
    const std::shared_ptr<GEMousePointer>& getRotatePointer() const { return rotatePointer; }
    const std::shared_ptr<GEMousePointer>& getMovePointer() const { return movePointer; }
    std::shared_ptr<RotateGGUIEOverlayLayer> getRotateOverlay() const;

private:
    /// The pivot in window pixels.
    void pivotOnScreen(double* x, double* y) const;

    std::shared_ptr<RotateGGUIEMouseEventHandler> mouseHandler;
    std::shared_ptr<RotateGGUIEWindowEventHandler> windowHandler;
    RotateGGUIEOverlayLayer* overlay; // owned by the base through its shared pointer
    std::shared_ptr<GECoordinateConverter> converter;
    std::weak_ptr<ImageProject> project;
    std::shared_ptr<RotationViewTarget> view;
    std::shared_ptr<GEMousePointer> rotatePointer;
    std::shared_ptr<GEMousePointer> movePointer;
    double pivotX = 0.0;
    double pivotY = 0.0;
    std::array<double, 8> snapAngles{};
    std::array<double, 8> snapDirectionX{};
    std::array<double, 8> snapDirectionY{};
    std::array<bool, 8> nearFlags{};
    int snapIndex = 8;
    double directionX = 1.0;
    double directionY = 0.0;
    double armLength = kDefaultArmLength;
    double handleAngle = 0.0;
    double lastProjectAngle = 0.0;
    double startAngle = 0.0;
    double startProjectAngle = 0.0;
    int zone = RZ_NONE;
    int grabOffsetX = 0;
    int grabOffsetY = 0;
    bool dragging = false;
    bool handleWasReset = false;
};

} // namespace GUI
