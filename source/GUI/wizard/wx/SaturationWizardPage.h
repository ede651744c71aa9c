#pragma once

#include "GUI/wizard/SaturationPageModel.h"
#include "GUI/wizard/WizardContext.h"
#include "GUI/wizard/wx/WizardTextWrap.h"

#include <wx/wizard.h>

#include <memory>

class CustomSpinCtrlDouble;
class wxBitmapButton;
class wxSlider;
class wxStaticText;

namespace GUI
{

/// The image wizard's page for dull or garish colours ("Saturation
/// Adjust"): the saturation of the main window's colour-adjust panel and,
/// for convenience, its brightness and contrast, each as a slider and a spin
/// field. Every change goes through the panel's setters, so it is an
/// ordinary adjustment with its undo entry; the page follows the controller
/// to show values changed elsewhere. A child of the wizard; the panel
/// belongs to the main window and outlives it. GUI thread only.
class SaturationWizardPage : public wxWizardPageSimple, private SaturationPageView
{
public:
    enum Value
    {
        VALUE_SATURATION = SaturationPageModel::VALUE_SATURATION,
        VALUE_BRIGHTNESS = SaturationPageModel::VALUE_BRIGHTNESS,
        VALUE_CONTRAST = SaturationPageModel::VALUE_CONTRAST
    };

    explicit SaturationWizardPage(wxWizard* parent);
    ~SaturationWizardPage() override;

    /// The values follow the context's colour-adjust model (and leave the
    /// previous one).
    void setWizardContext(const WizardContext& context);

    wxSlider* getSlider(Value value) const { return sliders[value]; }
    CustomSpinCtrlDouble* getSpinCtrl(Value value) const { return spinCtrls[value]; }
    float getValue(Value value) const { return model.getValue(static_cast<SaturationPageModel::Value>(value)); }

private:
    // SaturationPageView
    void showSliderPosition(int value, int position) override;
    void showFieldValue(int value, float x) override;

    SaturationPageModel model;

    wxString titleText;
    wxString saturationText;
    wxString convenienceText;
    WizardTextWrap textWrap{this};
    wxStaticText* title = nullptr;
    wxBitmapButton* helpButton = nullptr;
    wxStaticText* saturationCtrl = nullptr;
    wxStaticText* convenienceCtrl = nullptr;
    wxSlider* sliders[3] = {};
    CustomSpinCtrlDouble* spinCtrls[3] = {};
};

} // namespace GUI
