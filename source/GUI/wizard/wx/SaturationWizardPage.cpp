#include "GUI/wizard/wx/SaturationWizardPage.h"

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/wizard/wx/WizardPageStyle.h"
#include "engine/colour/ColourAdjustController.h"

#include <wx/bmpbuttn.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>

namespace GUI
{

namespace
{

// Only wxEVT_SCROLL_CHANGED ends an edit (see the exposure page).
const wxEventTypeTag<wxScrollEvent> kScrollEvents[] = {
    wxEVT_SCROLL_TOP,      wxEVT_SCROLL_BOTTOM,     wxEVT_SCROLL_LINEUP,        wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
    wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};

} // namespace

SaturationWizardPage::SaturationWizardPage(wxWizard* parent)
    : wxWizardPageSimple(parent, nullptr, nullptr, loadWizardPicture("images/SaturationWizardPage.png"))
{
    titleText = _("Saturation Adjust");
    saturationText = _("Adjust the saturation slider until the colour intensity is as desired:");
    convenienceText = _("Brightness and contrast controls are also provided for convenience:");

    const wxFont font = wizardFont(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    title = makeWizardText(this, titleText, wizardFont(this, 2, true));
    header->Add(title, 0, wxALL, 5);
    header->AddStretchSpacer(1);
    helpButton = makeWizardHelpButton(this, _("Show help for this wizard page"), "SaturationWizard.html");
    header->Add(helpButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    sizer->Add(header, 0, wxEXPAND);

    saturationCtrl = makeWizardText(this, saturationText, font);
    convenienceCtrl = makeWizardText(this, convenienceText, font);

    auto* probe = new wxSpinButton(this);
    const int spinWidth = probe->GetBestSize().GetWidth() + 6 * GetCharWidth() + 10;
    probe->Destroy();

    struct Row
    {
        const char* label;
        int sliderMin, sliderMax, sliderStart;
        const char* tooltip;
        double spinMin, spinMax, spinStart;
    };
    // The spin fields start with the value itself ("1.000", "0.000").
    const Row rows[] = {
        {wxTRANSLATE("Saturation:"), 0, 4000, 1000, wxTRANSLATE("Adjust the saturation"), 0.0, 40000.0, 1.0},
        {wxTRANSLATE("Brightness:"), -1000, 1000, 0, wxTRANSLATE("Adjust the brightness"), -1.0, 1.0, 0.0},
        {wxTRANSLATE("Contrast:"), 0, 4000, 1000, wxTRANSLATE("Adjust the contrast"), 0.0, 40000.0, 1.0},
    };
    wxBoxSizer* rowSizers[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        const Value value = static_cast<Value>(i);
        auto* label = makeLabel(this, wxGetTranslation(rows[i].label), font);
        auto* slider = new wxSlider(this, wxID_ANY, rows[i].sliderStart, rows[i].sliderMin, rows[i].sliderMax);
        slider->SetToolTip(wxGetTranslation(rows[i].tooltip));
        auto* spin = new CustomSpinCtrlDouble(this, wxString(), wxSP_ARROW_KEYS, "spinCtrl", rows[i].spinMin,
                                              rows[i].spinMax, rows[i].spinStart, 0.002);
        spin->SetDigits(3);
        // Never narrower than the field needs for its own text and arrows.
        const int width = std::max(spinWidth, spin->GetBestSize().GetWidth());
        spin->SetMinSize(wxSize(width, -1));
        spin->SetSize(wxSize(width, -1));
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(label, 0, wxALL, 5);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(slider, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        row->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        column->Add(row, 0, wxEXPAND);
        rowSizers[i] = column;

        for (const auto& type : kScrollEvents)
            slider->Bind(type, [this, value](wxScrollEvent& event) { onSlider(value, event); });
        spin->Bind(wxEVT_SPINCTRLDOUBLE, [this, value](wxSpinDoubleEvent&) { onSpin(value, true); });
        spin->Bind(wxEVT_SPINCTRLDOUBLE_UPDATING, [this, value](wxSpinDoubleEvent&) { onSpin(value, false); });
        sliders[i] = slider;
        spinCtrls[i] = spin;
    }

    sizer->Add(saturationCtrl, 0, wxEXPAND | wxALL, 5);
    sizer->Add(rowSizers[VALUE_SATURATION], 0, wxEXPAND);
    sizer->AddStretchSpacer(1);
    sizer->Add(convenienceCtrl, 0, wxEXPAND | wxALL, 5);
    sizer->Add(rowSizers[VALUE_BRIGHTNESS], 0, wxEXPAND);
    sizer->Add(rowSizers[VALUE_CONTRAST], 0, wxEXPAND);
    sizer->AddStretchSpacer(1);
    SetSizer(sizer);

    saturationCtrl->Bind(wxEVT_SIZE, &SaturationWizardPage::onTextSize, this);
}

SaturationWizardPage::~SaturationWizardPage()
{
    if (colourAdjustPanel && colourAdjustPanel->getColourAdjustController())
        colourAdjustPanel->getColourAdjustController()->removeListener(this);
}

void SaturationWizardPage::setWizardContext(std::shared_ptr<ImageProject> theProject,
                                            BasicColourAdjustPanel* theColourAdjustPanel,
                                            ColourMappingPanel* theColourMappingPanel,
                                            ImageDisplayPanel* theDisplayPanel)
{
    if (colourAdjustPanel && colourAdjustPanel->getColourAdjustController())
        colourAdjustPanel->getColourAdjustController()->removeListener(this);
    project = std::move(theProject);
    colourAdjustPanel = theColourAdjustPanel;
    colourMappingPanel = theColourMappingPanel;
    displayPanel = theDisplayPanel;
    if (colourAdjustPanel && colourAdjustPanel->getColourAdjustController())
        colourAdjustPanel->getColourAdjustController()->addListener(this);
}

int SaturationWizardPage::sliderPosition(Value value, float x) const
{
    const float shown = value == VALUE_BRIGHTNESS ? x : std::min(x, 4.0f);
    return static_cast<int>(1000.0f * shown);
}

void SaturationWizardPage::onSlider(Value value, wxScrollEvent& event)
{
    const float x = static_cast<float>(sliders[value]->GetValue()) / 1000.0f;
    const bool final = event.GetEventType() == wxEVT_SCROLL_CHANGED;
    if (x != values[value])
    {
        values[value] = x;
        spinCtrls[value]->SetValue(x);
    }
    else if (!final)
        return;
    send(value, final);
}

void SaturationWizardPage::onSpin(Value value, bool final)
{
    const float x = static_cast<float>(spinCtrls[value]->GetValue());
    if (x != values[value])
    {
        values[value] = x;
        sliders[value]->SetValue(sliderPosition(value, x));
    }
    else if (!final)
        return;
    send(value, final);
}

void SaturationWizardPage::send(Value value, bool final)
{
    if (!colourAdjustPanel)
        return;
    switch (value)
    {
    case VALUE_SATURATION:
        colourAdjustPanel->setSaturation(true, values[value], final);
        break;
    case VALUE_BRIGHTNESS:
        colourAdjustPanel->setBrightness(true, values[value], final);
        break;
    case VALUE_CONTRAST:
        colourAdjustPanel->setContrast(true, values[value], final);
        break;
    }
}

void SaturationWizardPage::heard(Value value, float x)
{
    if (x == values[value])
        return;
    values[value] = x;
    spinCtrls[value]->SetValue(x);
    sliders[value]->SetValue(sliderPosition(value, x));
}

void SaturationWizardPage::brightnessChanged(ProcessingEngine::ColourAdjustController*, float value)
{
    heard(VALUE_BRIGHTNESS, value);
}

void SaturationWizardPage::contrastChanged(ProcessingEngine::ColourAdjustController*, float value)
{
    heard(VALUE_CONTRAST, value);
}

void SaturationWizardPage::saturationChanged(ProcessingEngine::ColourAdjustController*, float value)
{
    heard(VALUE_SATURATION, value);
}

void SaturationWizardPage::onTextSize(wxSizeEvent& event)
{
    const int width = std::max({saturationCtrl->GetSize().GetWidth(),
                                title->GetSize().GetWidth() + helpButton->GetSize().GetWidth(),
                                convenienceCtrl->GetSize().GetWidth()});
    if (width == wrapWidth || rewrapping)
    {
        event.Skip();
        return;
    }
    // The layout below resizes the texts again, inside this call.
    rewrapping = true;
    Freeze();
    wrapWidth = width;
    bool changed = rewrapWizardText(title, titleText, width - helpButton->GetSize().GetWidth());
    changed = rewrapWizardText(saturationCtrl, saturationText, width) || changed;
    changed = rewrapWizardText(convenienceCtrl, convenienceText, width) || changed;
    if (changed)
        Layout();
    Thaw();
    rewrapping = false;
}

} // namespace GUI
