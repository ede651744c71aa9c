#include "GUI/wizard/wx/LuminanceWizardPage.h"

#include "GUI/common/wx/IconLoader.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/project/ImageProject.h"
#include "GUI/wizard/GrabRectangle.h"
#include "GUI/wizard/LuminanceLevels.h"
#include "GUI/wizard/wx/LWPGrabDialog.h"
#include "GUI/wizard/wx/WizardPageStyle.h"
#include "engine/colour/ColourAdjustController.h"
#include "engine/operators/BasicImageProbe.h"
#include "engine/operators/ImageProbeSTask.h"
#include "foundation/Image.h"
#include "foundation/MipMappedImage.h"
#include "foundation/RGBColourSpace.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <cmath>

namespace GUI
{

namespace
{

// The nine scroll events a slider sends; only wxEVT_SCROLL_CHANGED ends an
// edit (under GTK a drag ends with THUMBRELEASE then CHANGED; keys, the
// wheel and clicks on the track send their own kind followed by CHANGED).
const wxEventTypeTag<wxScrollEvent> kScrollEvents[] = {
    wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,       wxEVT_SCROLL_LINEUP,
    wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,       wxEVT_SCROLL_PAGEDOWN,
    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};

int sliderPosition(double level)
{
    return std::clamp(static_cast<int>(level * 1000.0 + 0.5), 0, 1000);
}

/// The width of the platform's spin button, measured on one made and
/// destroyed at once.
int spinButtonWidth(wxWindow* parent)
{
    auto* probe = new wxSpinButton(parent);
    const int width = probe->GetBestSize().GetWidth();
    probe->Destroy();
    return width;
}

} // namespace

LuminanceWizardPage::LuminanceWizardPage(wxWizard* parent)
    : wxWizardPageSimple(parent, nullptr, nullptr, loadDataBitmap("images/LuminanceWizardPage.png")), wizard(parent)
{
    probeTask = std::make_shared<ProcessingEngine::ImageProbeSTask>(
        _("Calculate Luminance").utf8_string(), _("Calculates an image region's luminance").utf8_string());
    probeTask->addListener(this);
    probe = std::make_shared<ProcessingEngine::BasicImageProbe>();

    titleText = _("Exposure (Levels) Adjust");
    promptText = _("Select the option that applies to your photograph...");
    modeTexts[0] = _("Adjust the white level slider until the image is bright enough. Or, click on \"grab\" and "
                     "select the brightest part of the image in the main window. ");
    modeTexts[1] = _("Adjust the black level slider until the image is no longer washed out. Or, click on \"grab\" "
                     "and select the darkest part of the image in the main window. ");
    modeTexts[2] = _("Adjust the black and white level sliders until the image \"looks right.\" Or, click on their "
                     "respective \"grab\" buttons and select the darkest and brightest parts of the image");

    const wxFont font = wizardFont(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* header = new wxBoxSizer(wxHORIZONTAL);
    title = makeWizardText(this, titleText, wizardFont(this, 2, true));
    header->Add(title, 0, wxALL, 5);
    header->AddStretchSpacer(1);
    helpButton = makeWizardHelpButton(this, _("Show help for this wizard page"), "LuminanceWizard.html");
    header->Add(helpButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    sizer->Add(header, 0, wxEXPAND);

    prompt = makeWizardText(this, promptText, font);
    sizer->Add(prompt, 0, wxEXPAND | wxALL, 5);

    struct ModeButton
    {
        const char* label;
        const char* picture;
        const char* tooltip;
    };
    const ModeButton modes[] = {
        {wxTRANSLATE("Too Dark"), "too_dark_image.png",
         wxTRANSLATE("Select this if your image is too dark, making details hard to see.")},
        {wxTRANSLATE("Too Bright"), "too_bright_image.png",
         wxTRANSLATE("Select this if your image is too bright, making details washed out.")},
        {wxTRANSLATE("Faded"), "faded_image.png",
         wxTRANSLATE("Select this if your image is faded.. Faded images may be caused by things such as taking "
                     "photos of distant objects through hazy/misty air.")},
    };
    auto* modeRow = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 3; ++i) {
        auto* button = new wxToggleButton(this, wxID_ANY, wxGetTranslation(modes[i].label));
        const wxBitmap picture = loadDataBitmap(wxString("icons/64x48/") + modes[i].picture);
        if (picture.IsOk()) {
            button->SetBitmap(picture);
            button->SetBitmapPosition(wxTOP);
            button->SetBitmapMargins(2, 2);
        }
        button->SetToolTip(wxGetTranslation(modes[i].tooltip));
        button->Bind(wxEVT_TOGGLEBUTTON, [this, i](wxCommandEvent&) { setMode(i + 1); });
        modeButtons[i] = button;
        modeRow->Add(button, 0, wxALL, 5);
    }
    sizer->Add(modeRow, 0, wxALIGN_CENTER_HORIZONTAL);

    currentInstruction = &modeTexts[2];
    instruction = makeWizardText(this, *currentInstruction, font);
    sizer->Add(instruction, 0, wxEXPAND | wxALL, 5);

    auto* grid = new wxFlexGridSizer(4, 3, 3);
    grid->AddGrowableCol(1);
    const int spinWidth = spinButtonWidth(this) + 4 * GetCharWidth() + 10;
    struct LevelRow
    {
        const char* label;
        int start;
        const char* spinText;
        const char* sliderTip;
        const char* spinTip;
        const char* grabTip;
    };
    const LevelRow rows[] = {
        {wxTRANSLATE("Black:"), 0, "0.0",
         wxTRANSLATE("Use this slider to adjust the black level. This can improve images that are too bright or "
                     "faded."),
         wxTRANSLATE("Use this control to adjust the black level. This can improve images that are too bright or "
                     "faded."),
         wxTRANSLATE("Click this to adjust the black level by selecting the darkest part of the image in the main "
                     "window.")},
        {wxTRANSLATE("White:"), 1000, "1.0",
         wxTRANSLATE("Use this slider to adjust the white level. This can improve images that are too dark or "
                     "faded."),
         wxTRANSLATE("Use this control to adjust the white level. This can improve images that are too dark or "
                     "faded."),
         wxTRANSLATE("Click this to adjust the white level by selecting the brightest part of the image in the "
                     "main window.")},
    };
    for (int r = 0; r < 2; ++r) {
        const bool white = r == 1;
        auto* label = makeLabel(this, wxGetTranslation(rows[r].label), font);
        grid->Add(label, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        auto* slider = new wxSlider(this, wxID_ANY, rows[r].start, 0, 1000);
        slider->SetToolTip(wxGetTranslation(rows[r].sliderTip));
        grid->Add(slider, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        auto* spin = new CustomSpinCtrlDouble(this, rows[r].spinText, wxSP_ARROW_KEYS, "spinCtrl", 0.0, 1.0,
                                              white ? 1.0 : 0.0, 0.002);
        spin->SetDigits(3);
        spin->SetToolTip(wxGetTranslation(rows[r].spinTip));
        // Never narrower than the field needs for its own text and arrows.
        const int width = std::max(spinWidth, spin->GetBestSize().GetWidth());
        spin->SetMinSize(wxSize(width, -1));
        spin->SetSize(wxSize(width, -1));
        grid->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
        auto* grab = new wxButton(this, wxID_ANY, _("Grab"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        grab->SetToolTip(wxGetTranslation(rows[r].grabTip));
        grid->Add(grab, 0, wxALIGN_CENTER_VERTICAL);

        for (const auto& type : kScrollEvents)
            slider->Bind(type, [this, white](wxScrollEvent& event) { onSlider(white, event); });
        auto onSpin = [this, white, spin](wxSpinDoubleEvent& event) {
            const bool final = event.GetEventType() == wxEVT_SPINCTRLDOUBLE;
            // A number still being typed waits for its end before it may
            // push the other level.
            if (!final && spin->isTyping())
                model.typeLevel(white, spin->GetValue());
            else
                model.setLevel(white, spin->GetValue(), final);
        };
        spin->Bind(wxEVT_SPINCTRLDOUBLE, onSpin);
        spin->Bind(wxEVT_SPINCTRLDOUBLE_UPDATING, onSpin);
        grab->Bind(wxEVT_BUTTON, [this, white](wxCommandEvent&) { startGrab(white); });

        (white ? whiteLabel : blackLabel) = label;
        (white ? whiteSlider : blackSlider) = slider;
        (white ? whiteSpin : blackSpin) = spin;
        (white ? whiteGrab : blackGrab) = grab;
    }
    sizer->Add(grid, 1, wxEXPAND | wxALL, 5);

    resetButton = new wxButton(this, wxID_ANY, _("Reset"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    resetButton->SetToolTip(_("Resets back to the defaults"));
    resetButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { model.reset(); });
    sizer->Add(resetButton, 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizer(sizer);

    // The wrap width is the widest of the prompt, the title beside the help
    // button and the instruction; the prompt's size events drive it.
    textWrap.add(
        title, [this] { return titleText; }, helpButton);
    textWrap.add(prompt, [this] { return promptText; });
    textWrap.add(instruction, [this] { return *currentInstruction; });
    textWrap.watch(prompt);
    if (wizard) {
        wizard->Bind(wxEVT_WIZARD_PAGE_CHANGED, &LuminanceWizardPage::onPageChanged, this);
        wizard->Bind(wxEVT_WIZARD_CANCEL, &LuminanceWizardPage::onWizardEnded, this);
        wizard->Bind(wxEVT_WIZARD_FINISHED, &LuminanceWizardPage::onWizardEnded, this);
    }
    model.setView(this);
    setMode(MODE_FADED);
}

LuminanceWizardPage::~LuminanceWizardPage()
{
    if (wizard) {
        wizard->Unbind(wxEVT_WIZARD_PAGE_CHANGED, &LuminanceWizardPage::onPageChanged, this);
        wizard->Unbind(wxEVT_WIZARD_CANCEL, &LuminanceWizardPage::onWizardEnded, this);
        wizard->Unbind(wxEVT_WIZARD_FINISHED, &LuminanceWizardPage::onWizardEnded, this);
    }
    // A measurement still running must not report to a page that is gone.
    probeTask->removeListener(this);
    probeTask->endTask();
    // Grab windows (shown, or hidden and waiting for deletion) go with the
    // page's children; they must not call back into it meanwhile.
    for (wxWindow* child : GetChildren())
        if (auto* dialog = dynamic_cast<LWPGrabDialog*>(child))
            dialog->detachFromPage();
    grabDialog = nullptr;
    model.setAdjustModel(nullptr);
    model.setView(nullptr);
}

void LuminanceWizardPage::setWizardContext(const WizardContext& context)
{
    project = context.project;
    grabLayers = context.grabLayers;
    model.setAdjustModel(context.colourAdjust);
}

void LuminanceWizardPage::setMode(int newMode)
{
    if (!model.setMode(newMode) && shownMode != 0)
        return;
    const int theMode = model.getMode();
    shownMode = theMode;
    const bool blackOn = LuminancePageModel::isRowEnabled(theMode, false);
    const bool whiteOn = LuminancePageModel::isRowEnabled(theMode, true);
    const int pressed = theMode - 1;
    for (wxWindow* control : {static_cast<wxWindow*>(blackLabel), static_cast<wxWindow*>(blackSlider),
                              static_cast<wxWindow*>(blackSpin), static_cast<wxWindow*>(blackGrab)})
        control->Enable(blackOn);
    for (wxWindow* control : {static_cast<wxWindow*>(whiteLabel), static_cast<wxWindow*>(whiteSlider),
                              static_cast<wxWindow*>(whiteSpin), static_cast<wxWindow*>(whiteGrab)})
        control->Enable(whiteOn);
    for (int i = 0; i < 3; ++i)
        modeButtons[i]->SetValue(i == pressed);
    currentInstruction = &modeTexts[pressed];
    rewrapWizardText(instruction, *currentInstruction, textWrap.getWidth() > 0 ? textWrap.getWidth() : 200);
    Freeze();
    Layout();
    Thaw();
}

void LuminanceWizardPage::showLevel(bool white, double level)
{
    (white ? whiteSlider : blackSlider)->SetValue(sliderPosition(level));
    (white ? whiteSpin : blackSpin)->SetValue(level);
}

void LuminanceWizardPage::onSlider(bool white, wxScrollEvent& event)
{
    const double level = (white ? whiteSlider : blackSlider)->GetValue() / 1000.0;
    model.setLevel(white, level, event.GetEventType() == wxEVT_SCROLL_CHANGED);
}

void LuminanceWizardPage::startGrab(bool white)
{
    closeGrabDialog();
    if (!grabLayers)
        return;
    auto* dialog = new LWPGrabDialog(this, grabLayers);
    grabDialog = dialog;
    model.grabStarted(white);
    dialog->startGrab(white ? _("Click or drag a box over the brightest region in the image in the main window.\n\n"
                                "NOTE: The colour of this region does not matter.")
                            : _("Click or drag a box over the darkest region in the image in the main window.\n\n"
                                "NOTE: The colour of this region does not matter."));
}

void LuminanceWizardPage::closeGrabDialog()
{
    LWPGrabDialog* dialog = grabDialog;
    grabDialog = nullptr;
    if (dialog)
        dialog->Close(true);
}

void LuminanceWizardPage::forgetGrabDialog(LWPGrabDialog* dialog)
{
    if (grabDialog == dialog)
        grabDialog = nullptr;
}

void LuminanceWizardPage::regionGrabbed(double x, double y, double width, double height)
{
    grabDialog = nullptr;
    probeTask->cancel();
    std::shared_ptr<ProcessingEngine::Image> image;
    if (const auto held = project.lock())
        image = held->getSourceImage();
    if (!image)
        return;
    const GrabRectangle rect = GrabRectangle::fromSelection(x, y, width, height);
    // The result belongs to the level this region was grabbed for, even when
    // the other Grab is pressed while it is measured.
    model.measurementStarted();
    probeTask->startTask(probe, image, rect.x, rect.y, rect.width, rect.height, 0, nullptr);
}

void LuminanceWizardPage::slowTaskFinished(ProcessingEngine::SlowTask*)
{
    std::shared_ptr<ProcessingEngine::Image> image = probeTask->getImage();
    if (image) {
        if (probe->isDirty())
            probe->calcMeanAndCovariance();
        const ProcessingEngine::BasicImageProbe::Vector3 mean = probe->getMean();
        const Eigen::Vector4f xyz = image->getColourSpace()->rgbToXYZ(Eigen::Vector4f(mean[0], mean[1], mean[2], 1.0f));
        model.measured(xyz[1]);
    }
    probeTask->endTask();
}

void LuminanceWizardPage::onPageChanged(wxWizardEvent&)
{
    closeGrabDialog();
}

void LuminanceWizardPage::onWizardEnded(wxWizardEvent& event)
{
    closeGrabDialog();
    event.Skip();
}

} // namespace GUI
