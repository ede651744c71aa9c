/*
 * Builds a page of three slider and spin field pairs and connects them to a shared page model.
 * User input goes from a control's event handler into the model with a flag telling whether the
 * edit is final, and values come back through the two show methods. The controls sit in arrays
 * indexed by `Value`, which both directions rely on. The constructor has to fill those arrays
 * before it registers the page as the model's view. The adjust model is attached later through the
 * wizard context and detached again in the destructor.
 */
#include "GUI/wizard/wx/SaturationWizardPage.h"

#include "GUI/common/wx/IconLoader.h"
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
const wxEventTypeTag<wxScrollEvent> kSaturationScrollEvents[] = {
    wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,       wxEVT_SCROLL_LINEUP,
    wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,       wxEVT_SCROLL_PAGEDOWN,
    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};

} // namespace

SaturationWizardPage::SaturationWizardPage(wxWizard* parent)
    : wxWizardPageSimple(parent, nullptr, nullptr, loadDataBitmap("images/SaturationWizardPage.png"))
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

    // A temporary spin button is created only to learn how wide the arrows are, then destroyed
    // before the layout sees it. With 16 pixel arrows and 8 pixel characters the field width
    // becomes 16 + 48 + 10 = 74.
    auto* probe = new wxSpinButton(this);
    const int spinWidth = probe->GetBestSize().GetWidth() + 6 * GetCharWidth() + 10;
    probe->Destroy();

    struct Row
    {
        // `wxTRANSLATE` only marks the string for extraction; the lookup happens in the loop
        // through `wxGetTranslation`.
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
    for (int i = 0; i < 3; ++i) {
        // The loop index doubles as the `Value`, so the table rows must keep the order of the
        // enum.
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

        const auto modelValue = static_cast<SaturationPageModel::Value>(value);
        for (const auto& type : kSaturationScrollEvents)
            slider->Bind(type, [this, modelValue, slider](wxScrollEvent& event) {
                // Dragging sends a run of thumb-track events passed on as not final; the closing
                // changed event passes true.
                model.sliderMoved(modelValue, slider->GetValue(), event.GetEventType() == wxEVT_SCROLL_CHANGED);
            });
        spin->Bind(wxEVT_SPINCTRLDOUBLE, [this, modelValue, spin](wxSpinDoubleEvent&) {
            model.fieldChanged(modelValue, spin->GetValue(), true);
        });
        // The updating event reports the field's value as an unfinished edit, where the handler
        // above reports a finished one.
        spin->Bind(wxEVT_SPINCTRLDOUBLE_UPDATING, [this, modelValue, spin](wxSpinDoubleEvent&) {
            model.fieldChanged(modelValue, spin->GetValue(), false);
        });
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

    // The wrap width is the widest of the saturation text, the title beside
    // the help button and the convenience text.
    textWrap.add(
        title, [this] { return titleText; }, helpButton);
    textWrap.add(saturationCtrl, [this] { return saturationText; });
    textWrap.add(convenienceCtrl, [this] { return convenienceText; });
    // One watched text is enough: its size event re-wraps all three added texts.
    textWrap.watch(saturationCtrl);
    // Registered last, because the show methods index `sliders` and `spinCtrls`, which are null
    // until the loop has run.
    model.setView(this);
}

SaturationWizardPage::~SaturationWizardPage()
{
    // The adjust model outlives the page, so it is left first, while the view and its controls
    // still exist.
    model.setAdjustModel(nullptr);
    model.setView(nullptr);
}

void SaturationWizardPage::setWizardContext(const WizardContext& context)
{
    model.setAdjustModel(context.colourAdjust);
}

void SaturationWizardPage::showSliderPosition(int value, int position)
{
    // Setting a `wxSlider` from code sends no scroll event, so showing a value does not come back
    // as a user edit.
    sliders[value]->SetValue(position);
}

void SaturationWizardPage::showFieldValue(int value, float x)
{
    spinCtrls[value]->SetValue(x);
}

} // namespace GUI
