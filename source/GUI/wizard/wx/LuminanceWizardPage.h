#pragma once

#include "GUI/wizard/LuminancePageModel.h"
#include "GUI/wizard/WizardContext.h"
#include "GUI/wizard/wx/WizardTextWrap.h"
#include "engine/operators/SlowTaskListener.h"

#include <wx/wizard.h>

#include <memory>

class CustomSpinCtrlDouble;
class LWPGrabDialog;
class wxBitmapButton;
class wxButton;
class wxScrollEvent;
class wxSlider;
class wxStaticText;
class wxToggleButton;

namespace ProcessingEngine
{
class BasicImageProbe;
class ImageProbeSTask;
} // namespace ProcessingEngine

namespace GUI
{
class GrabLayerHost;
class ImageProject;

/// The image wizard's exposure page ("Exposure (Levels) Adjust"): a black
/// and a white level (input luminances, 0..1, that are to become black and
/// white), set by slider, spin field or by grabbing a region of the image in
/// the main window, and applied as the brightness, contrast and exposure of
/// the main window's colour-adjust panel, so every change is an ordinary
/// adjustment with its undo entry. It follows the colour-adjust controller
/// to show levels changed elsewhere (the main window's sliders, undo).
///
/// A grab opens an `LWPGrabDialog` and measures the grabbed rectangle of
/// the source image with one probe task of the program-wide slow-task
/// scheduler, reused for every grab; the measured luminance becomes the
/// level the region was grabbed for. A child of the wizard; the context's
/// panels belong to the main window and outlive it. GUI thread only.
class LuminanceWizardPage : public wxWizardPageSimple,
                            public ProcessingEngine::SlowTaskListener,
                            private LuminancePageView
{
public:
    enum Mode
    {
        MODE_TOO_DARK = LuminancePageModel::MODE_TOO_DARK,
        MODE_TOO_BRIGHT = LuminancePageModel::MODE_TOO_BRIGHT,
        MODE_FADED = LuminancePageModel::MODE_FADED
    };

    explicit LuminanceWizardPage(wxWizard* parent);
    ~LuminanceWizardPage() override;

    /// Keeps the project and the display; the levels follow the new
    /// colour-adjust model (and leave the previous one).
    void setWizardContext(const WizardContext& context);

    /// Measures the rectangle (source-image pixels) in idle time; a
    /// measurement still running is abandoned. Nothing without an image.
    virtual void regionGrabbed(double x, double y, double width, double height);

    void setMode(int mode);
    void setBlackLevel(double level, bool final) { model.setBlackLevel(level, final); }
    void setWhiteLevel(double level, bool final) { model.setWhiteLevel(level, final); }
    /// Opens the grab window for the black (or white) level; nothing
    /// without a display panel.
    void startGrab(bool white);
    /// Closes the grab window as if the user had closed it.
    void closeGrabDialog();
    /// The grab window is going: the page forgets it.
    void forgetGrabDialog(LWPGrabDialog* dialog);

    int getMode() const { return model.getMode(); }
    double getBlackLevel() const { return model.getBlackLevel(); }
    double getWhiteLevel() const { return model.getWhiteLevel(); }
    const LuminancePageModel& getModel() const { return model; }
    LWPGrabDialog* getGrabDialog() const { return grabDialog; }
    wxSlider* getSlider(bool white) const { return white ? whiteSlider : blackSlider; }
    CustomSpinCtrlDouble* getSpinCtrl(bool white) const { return white ? whiteSpin : blackSpin; }
    wxButton* getGrabButton(bool white) const { return white ? whiteGrab : blackGrab; }
    wxButton* getResetButton() const { return resetButton; }
    wxToggleButton* getModeButton(int theMode) const { return modeButtons[theMode - 1]; }
    const std::shared_ptr<ProcessingEngine::ImageProbeSTask>& getProbeTask() const { return probeTask; }

    // SlowTaskListener
    void slowTaskFinished(ProcessingEngine::SlowTask* task) override;

private:
    // LuminancePageView
    void showLevel(bool white, double level) override;
    void onSlider(bool white, wxScrollEvent& event);
    void onPageChanged(wxWizardEvent& event);
    void onWizardEnded(wxWizardEvent& event);

    wxWizard* wizard;
    LuminancePageModel model;
    /// The mode the controls show; 0 until the constructor selects one.
    int shownMode = 0;

    /// The main window's.
    std::weak_ptr<ImageProject> project;
    std::shared_ptr<GrabLayerHost> grabLayers;

    std::shared_ptr<ProcessingEngine::ImageProbeSTask> probeTask;
    std::shared_ptr<ProcessingEngine::BasicImageProbe> probe;
    LWPGrabDialog* grabDialog = nullptr;

    wxString titleText;
    wxString promptText;
    wxString modeTexts[3];
    const wxString* currentInstruction = nullptr;
    WizardTextWrap textWrap{this};

    wxStaticText* title = nullptr;
    wxBitmapButton* helpButton = nullptr;
    wxStaticText* prompt = nullptr;
    wxStaticText* instruction = nullptr;
    wxToggleButton* modeButtons[3] = {};
    wxStaticText* blackLabel = nullptr;
    wxStaticText* whiteLabel = nullptr;
    wxSlider* blackSlider = nullptr;
    wxSlider* whiteSlider = nullptr;
    CustomSpinCtrlDouble* blackSpin = nullptr;
    CustomSpinCtrlDouble* whiteSpin = nullptr;
    wxButton* blackGrab = nullptr;
    wxButton* whiteGrab = nullptr;
    wxButton* resetButton = nullptr;
};

} // namespace GUI
