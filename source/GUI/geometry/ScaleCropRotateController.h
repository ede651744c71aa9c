#pragma once

#include "GUI/project/ImageProjectListener.h"

#include <memory>
#include <string>

namespace GUI
{

class ImageProject;
class ScaleCropRotateView;

/// The behaviour of the scale, crop and rotate dialog, free of the toolkit:
/// it keeps a copy of the project's geometry (output size and aspect ratio
/// with their locks, crop region, scale, preset, prevent enlargement, angle),
/// refreshes the view from it, turns each user edit into one call of a
/// project setter with its make-undo and final flags, and follows the
/// project's notifications as an `ImageProjectListener`.
///
/// Made by the dialog once its controls exist; `start` registers it with the
/// project, the destructor unregisters it. The project is never null at the
/// start and is followed by weak pointer (its owner decides its life): once
/// it is gone, a call that needs it throws the `Exception` of
/// `lockImageProject`. The view must outlive the controller (the dialog owns
/// both). Handlers that the dialog calls while `isUpdating` is true do
/// nothing (the scale controls are being written). Exceptions of the project's setters pass to
/// the caller; a lock that the project refuses (no image to lock) leaves the
/// copy and the controls unlocked first. GUI thread only.
class ScaleCropRotateController : public ImageProjectListener
{
public:
    /// Throws `Exception` ET_NULL_POINTER (empty details) for a null project.
    ScaleCropRotateController(const std::shared_ptr<ImageProject>& project, ScaleCropRotateView& view);
    ~ScaleCropRotateController() override;

    ScaleCropRotateController(const ScaleCropRotateController&) = delete;
    ScaleCropRotateController& operator=(const ScaleCropRotateController&) = delete;

    /// Sets the starting state (size unlocked, aspect locked, then
    /// `resetState`), registers with the project and shows what the project
    /// holds.
    void start();

    /// Null once the project is gone.
    std::shared_ptr<ImageProject> getProject() const { return project.lock(); }

    // User edits ------------------------------------------------------------

    /// Texts are taken only as whole unsigned decimal numbers above 0; any
    /// other text changes nothing.
    void commitOutputWidth(const std::string& text);
    void commitOutputHeight(const std::string& text);
    void commitAspectNumerator(const std::string& text);
    void commitAspectDenominator(const std::string& text);
    void sizeLockClicked(bool pressed);
    void aspectLockClicked(bool pressed);
    /// A negative index (no entry chosen) changes nothing.
    void presetSelected(int index);
    void preventChanged(bool prevent);
    void scaleEdited(double percent, bool final);
    void scaledWidthEdited(int width, bool final);
    void scaledHeightEdited(int height, bool final);
    void cropXEdited(int x, bool final);
    void cropYEdited(int y, bool final);
    void cropWidthEdited(int width, bool final);
    void cropHeightEdited(int height, bool final);
    void angleEdited(double degrees, bool final);
    /// `anticlockwise` true for "+90°".
    void quarterTurn(bool anticlockwise);
    /// The window's close box: a crop that covers the whole image is cleared.
    void closeRequested();

    // Refresh routines and lock changes ---------------------------------------

    void readProjectState();
    bool applyCropRegion(double x, double y, double width, double height);
    void updateSizeFields(bool size, bool aspect);
    void updateScaleControls();
    void updatePresetControls();
    void updateCropControls();
    void updateAngleControl();
    void updateAspectControls();
    void updateScaleEnabling();
    void resetState();
    void lockSize(bool makeUndo);
    void unlockSize(bool makeUndo);
    void lockAspect(bool makeUndo);
    void releaseAspectLock(bool makeUndo);

    // The copy ----------------------------------------------------------------

    bool isUpdating() const { return updating; }
    bool isSizeLocked() const { return sizeLocked; }
    bool isAspectLocked() const { return aspectLocked; }
    double getAngle() const { return angle; }
    double getScale() const { return scale; }
    int getPreset() const { return preset; }

    // ImageProjectListener --------------------------------------------------

    void imageOpened(ImageProject* project) override;
    void imageBuffersReady(ImageProject* project) override;
    void imageClosed(ImageProject* project) override;
    void cropRegionChanged(ImageProject* project, double x, double y, double width, double height, bool final) override;
    void scaleChanged(ImageProject* project, double scale, int preset, bool preventEnlargement, bool final) override;
    void outputSizeChanged(ImageProject* project, unsigned width, unsigned height, bool locked, bool flag) override;
    void aspectRatioChanged(ImageProject* project, double numerator, double denominator, bool locked,
                            bool flag) override;
    void rotationChanged(ImageProject* project, double angle, double x, double y, double width, double height,
                         bool changed, bool final) override;

private:
    /// A new scale from a scale spin: stored and given to the project.
    void applyScale(double s, bool final);
    void applyRotation(bool final);

    std::weak_ptr<ImageProject> project;
    ScaleCropRotateView& view;
    bool registered = false;

    unsigned outputWidth = 0;
    unsigned outputHeight = 0;
    bool sizeLocked = false;
    double aspectNumerator = 0.0;
    double aspectDenominator = 0.0;
    bool aspectLocked = true;
    double cropX = 0.0;
    double cropY = 0.0;
    double cropWidth = -1.0;
    double cropHeight = -1.0;
    bool hasCropRegion = false;
    double scale = 1.0;
    int preset = 0;
    bool preventEnlargement = false;
    double angle = 0.0;
    bool updating = false;
};

} // namespace GUI
