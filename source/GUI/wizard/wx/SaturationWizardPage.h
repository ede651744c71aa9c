#pragma once

#include "engine/colour/ColourAdjustControllerListener.h"

#include <wx/wizard.h>

#include <memory>

class CustomSpinCtrlDouble;
class wxBitmapButton;
class wxScrollEvent;
class wxSlider;
class wxStaticText;

namespace GUI
{
class BasicColourAdjustPanel;
class ColourMappingPanel;
class ImageDisplayPanel;
class ImageProject;

/// The image wizard's page for dull or garish colours ("Saturation
/// Adjust"): the saturation of the main window's colour-adjust panel and,
/// for convenience, its brightness and contrast, each as a slider and a spin
/// field. Every change goes through the panel's setters, so it is an
/// ordinary adjustment with its undo entry; the page follows the controller
/// to show values changed elsewhere. A child of the wizard; the panel
/// belongs to the main window and outlives it. GUI thread only.
class SaturationWizardPage : public wxWizardPageSimple, public ProcessingEngine::ColourAdjustControllerListener
{
public:
    enum Value
    {
        VALUE_SATURATION = 0,
        VALUE_BRIGHTNESS = 1,
        VALUE_CONTRAST = 2
    };

    explicit SaturationWizardPage(wxWizard* parent);
    ~SaturationWizardPage() override;

    /// Leaves the previous panel's controller, keeps the four, and listens
    /// to the new panel's controller when it has one.
    void setWizardContext(std::shared_ptr<ImageProject> project, BasicColourAdjustPanel* colourAdjustPanel,
                          ColourMappingPanel* colourMappingPanel, ImageDisplayPanel* displayPanel);

    wxSlider* getSlider(Value value) const { return sliders[value]; }
    CustomSpinCtrlDouble* getSpinCtrl(Value value) const { return spinCtrls[value]; }
    float getValue(Value value) const { return values[value]; }

    // ColourAdjustControllerListener
    void brightnessChanged(ProcessingEngine::ColourAdjustController* controller, float value) override;
    void contrastChanged(ProcessingEngine::ColourAdjustController* controller, float value) override;
    void saturationChanged(ProcessingEngine::ColourAdjustController* controller, float value) override;

private:
    void onSlider(Value value, wxScrollEvent& event);
    void onSpin(Value value, bool final);
    void send(Value value, bool final);
    void show(Value value, float x);
    void heard(Value value, float x);
    int sliderPosition(Value value, float x) const;
    void onTextSize(wxSizeEvent& event);

    /// Saturation, brightness, contrast: last sent to the panel or heard
    /// from the controller.
    float values[3] = {1.0f, 0.0f, 1.0f};
    std::shared_ptr<ImageProject> project;
    BasicColourAdjustPanel* colourAdjustPanel = nullptr;
    ColourMappingPanel* colourMappingPanel = nullptr;
    ImageDisplayPanel* displayPanel = nullptr;

    wxString titleText;
    wxString saturationText;
    wxString convenienceText;
    int wrapWidth = 0;
    bool rewrapping = false;
    wxStaticText* title = nullptr;
    wxBitmapButton* helpButton = nullptr;
    wxStaticText* saturationCtrl = nullptr;
    wxStaticText* convenienceCtrl = nullptr;
    wxSlider* sliders[3] = {};
    CustomSpinCtrlDouble* spinCtrls[3] = {};
};

} // namespace GUI
