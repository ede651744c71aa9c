#pragma once

#include "GUI/geometry/ScaleCropRotateView.h"

#include <wx/bitmap.h>
#include <wx/frame.h>

#include <functional>
#include <memory>

class wxButton;
class wxCheckBox;
class wxCloseEvent;
class wxComboBox;
class wxTextCtrl;
class wxToggleButton;
class CustomSpinCtrl;
class CustomSpinCtrlDouble;

namespace GUI
{

class ImageDisplayPanel;
class ImageProject;
class RotateGGUIELayer;
class ScaleCropRotateController;

/// The floating window "Scale, Crop, and Rotate", in which the user edits the
/// open image's geometry as numbers: output size and aspect ratio with their
/// locks, the scale (preset, percentage, scaled width and height, "Prevent
/// enlargement"), the crop rectangle and the rotation angle.
///
/// A thin view: it builds and lays out its controls, binds their events and
/// hands every edit to its `ScaleCropRotateController`, which holds the copy
/// of the project's geometry, calls the project's setters and, following the
/// project's notifications, tells this window what to show.
///
/// A top-level window whose parent's window tree destroys it; closing it with
/// its close box only hides it (a crop covering the whole image is cleared
/// then), so the same dialog is shown again. The project is never null at
/// the start, and is followed by weak pointer (its owner decides its life;
/// once it is gone the controls change nothing); the display panel (not
/// owned) and the rotate tool may be null; the panel must outlive the
/// dialog. An error of the project inside an event handler is reported
/// through the toolkit's log. GUI thread only.
class ScaleCropRotateDialog : public wxFrame, private ScaleCropRotateView
{
public:
    /// Throws `Exception` ET_NULL_POINTER (empty details) for a null project.
    /// The dialog is made hidden.
    ScaleCropRotateDialog(wxWindow* parent, ImageDisplayPanel* displayPanel,
                          const std::shared_ptr<ImageProject>& project, std::shared_ptr<RotateGGUIELayer> rotateTool);
    ~ScaleCropRotateDialog() override;

    /// The lock toggles' bitmaps, "icons/16x16/lock.png" and
    /// "icons/16x16/unlocked.png" of the data folder, loaded once for all
    /// dialogs (an empty bitmap when the file cannot be read).
    static const wxBitmap& getLockBitmap(bool locked);

    ScaleCropRotateController& getController() { return *controller; }

    // The controls, for tests and for the window's own layout.
    wxTextCtrl* getOutputWidthText() const { return outputWidthText; }
    wxTextCtrl* getOutputHeightText() const { return outputHeightText; }
    wxToggleButton* getSizeLockToggle() const { return sizeLockToggle; }
    wxTextCtrl* getAspectNumeratorText() const { return aspectNumeratorText; }
    wxTextCtrl* getAspectDenominatorText() const { return aspectDenominatorText; }
    wxToggleButton* getAspectLockToggle() const { return aspectLockToggle; }
    wxComboBox* getPresetCombo() const { return presetCombo; }
    wxCheckBox* getPreventEnlargementCheck() const { return preventEnlargementCheck; }
    CustomSpinCtrlDouble* getScaleSpin() const { return scaleSpin; }
    CustomSpinCtrl* getScaledWidthSpin() const { return scaledWidthSpin; }
    CustomSpinCtrl* getScaledHeightSpin() const { return scaledHeightSpin; }
    CustomSpinCtrl* getCropXSpin() const { return cropXSpin; }
    CustomSpinCtrl* getCropYSpin() const { return cropYSpin; }
    CustomSpinCtrl* getCropWidthSpin() const { return cropWidthSpin; }
    CustomSpinCtrl* getCropHeightSpin() const { return cropHeightSpin; }
    CustomSpinCtrlDouble* getAngleSpin() const { return angleSpin; }
    wxButton* getPlus90Button() const { return plus90Button; }
    wxButton* getMinus90Button() const { return minus90Button; }

private:
    void buildControls();
    void bindEvents();
    /// Runs a handler's work; an `Exception` is reported through the log.
    void guarded(const std::function<void()>& work);
    void onClose(wxCloseEvent& event);

    // ScaleCropRotateView
    void showOutputSize(unsigned width, unsigned height) override;
    void showAspectRatio(double numerator, double denominator) override;
    void showScale(const ScaleDisplay& display) override;
    void showPreset(int index) override;
    void showPreventEnlargement(bool prevent) override;
    bool isPreventEnlargementShown() const override;
    void showCrop(const CropDisplay& display) override;
    void showCropWidth(int width) override;
    void showCropHeight(int height) override;
    void showAngleDegrees(double degrees) override;
    void showSizeLock(bool locked) override;
    void showAspectLock(bool locked, bool enabled) override;
    void enableScaleControls(bool enabled) override;
    void repaintWindow() override;
    void hideWindow() override;
    void rotateDisplay(bool final, double angle) override;

    std::shared_ptr<RotateGGUIELayer> rotateTool;
    ImageDisplayPanel* displayPanel; // not owned; outlives the dialog (see class comment)
    std::unique_ptr<ScaleCropRotateController> controller;

    // Children of this window, owned by the toolkit.
    wxTextCtrl* outputWidthText = nullptr;
    wxTextCtrl* outputHeightText = nullptr;
    wxToggleButton* sizeLockToggle = nullptr;
    wxTextCtrl* aspectNumeratorText = nullptr;
    wxTextCtrl* aspectDenominatorText = nullptr;
    wxToggleButton* aspectLockToggle = nullptr;
    wxComboBox* presetCombo = nullptr;
    wxCheckBox* preventEnlargementCheck = nullptr;
    CustomSpinCtrlDouble* scaleSpin = nullptr;
    CustomSpinCtrl* scaledWidthSpin = nullptr;
    CustomSpinCtrl* scaledHeightSpin = nullptr;
    CustomSpinCtrl* cropXSpin = nullptr;
    CustomSpinCtrl* cropYSpin = nullptr;
    CustomSpinCtrl* cropWidthSpin = nullptr;
    CustomSpinCtrl* cropHeightSpin = nullptr;
    CustomSpinCtrlDouble* angleSpin = nullptr;
    wxButton* plus90Button = nullptr;
    wxButton* minus90Button = nullptr;
};

} // namespace GUI
