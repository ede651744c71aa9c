/*
 * Builds the geometry window's controls, turns their events into calls on a
 * `ScaleCropRotateController`, and writes back into the controls what that controller asks to be
 * shown. An edit travels from a control's event through `guarded` to a controller method; the
 * answer comes back through the `show...` overrides, which the controller reaches as a
 * `ScaleCropRotateView`. The order in the constructor matters: the overrides use the control
 * pointers without a null check, so the controls exist and are bound before the controller starts.
 * Rotation takes one more path, straight from the controller through `rotateDisplay` to the image
 * display panel.
 */
#include "GUI/geometry/wx/ScaleCropRotateDialog.h"

#include "GUI/common/wx/CustomSpinCtrl.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/common/wx/IconLoader.h"
#include "GUI/common/wx/NumberHelpers.h"
#include "GUI/common/wx/WindowHelpers.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/geometry/RotateGGUIELayer.h"
#include "GUI/common/ErrorMessage.h"
#include "GUI/project/ImageProject.h"
#include "GUI/geometry/ScaleCropRotateController.h"
#include "foundation/Exception.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <cstdio>
#include <limits>

namespace GUI
{

namespace
{
// One spacing in pixels for borders, grid gaps and spacers, so that the sections line up.
constexpr int kGap = 5;

/// A bold section heading.
wxStaticText* makeHeading(wxWindow* parent, const wxString& text)
{
    auto* heading = new wxStaticText(parent, wxID_ANY, text);
    // Starts from the parent's font, so a heading keeps its face and size and differs in weight
    // alone.
    wxFont font = parent->GetFont();
    font.MakeBold();
    heading->SetFont(font);
    return heading;
}

/// A label that precedes a control in a grid: right-aligned, vertically
/// centred.
void addLabel(wxSizer* sizer, wxWindow* parent, const wxString& text)
{
    sizer->Add(new wxStaticText(parent, wxID_ANY, text), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
}

/// Sets an integer spin without touching a field that already shows the
/// value, so that an echo of the user's own edit leaves the caret alone.
void showInt(CustomSpinCtrl* spin, int value)
{
    if (spin->GetValue() != value)
        spin->SetValue(value);
}

// The same rule as `showInt` for a decimal spin. The comparison is exact: a value that differs
// from the spin's own in the last bit is written again.
void showDouble(CustomSpinCtrlDouble* spin, double value)
{
    if (spin->GetValue() != value)
        spin->SetValue(value);
}

// Gives the tooltip and the context help the same text, so the two cannot drift apart.
void setTip(wxWindow* window, const wxString& tip)
{
    window->SetToolTip(tip);
    window->SetHelpText(tip);
}
} // namespace

// Each of the two bitmaps is loaded at the first request for it and shared from then on. The
// returned reference is to a function static, so it outlives the dialogs. If a load leaves the
// bitmap not OK, the next request tries the file again.
const wxBitmap& ScaleCropRotateDialog::getLockBitmap(bool locked)
{
    static wxBitmap lockedBitmap;
    static wxBitmap unlockedBitmap;
    wxBitmap& bitmap = locked ? lockedBitmap : unlockedBitmap;
    if (!bitmap.IsOk())
        bitmap = loadDataBitmap(locked ? "icons/16x16/lock.png" : "icons/16x16/unlocked.png");
    return bitmap;
}

ScaleCropRotateDialog::ScaleCropRotateDialog(wxWindow* parent, ImageDisplayPanel* displayPanel_,
                                             const std::shared_ptr<ImageProject>& project,
                                             std::shared_ptr<RotateGGUIELayer> rotateTool_)
    : rotateTool(std::move(rotateTool_)), displayPanel(displayPanel_)
{
    // Tested before `Create`, so a null project throws while there is still no native window to
    // take down.
    if (!project)
        throw Exception(ET_NULL_POINTER, "");
    Create(parent, wxID_ANY, _("Scale, Crop, and Rotate"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW,
           "frame");
    // The view is a private base, so the conversion has to happen here, inside the class;
    // `make_unique` could not convert the dialog to the view by itself.
    ScaleCropRotateView& view = *this;
    controller = std::make_unique<ScaleCropRotateController>(project, view);
    copyRootWindowAcceleratorTable(this);
    buildControls();
    bindEvents();
    // Last, because the view methods write to controls that `buildControls` makes.
    controller->start();
}

ScaleCropRotateDialog::~ScaleCropRotateDialog()
{
    // The controller leaves the project's listeners before the controls go.
    controller.reset();
    rotateTool.reset();
}

// Lays out one vertical column of sections (output size, scale, crop, rotate) inside a panel that
// fills the frame. Controls are added to the grids row by row, so the order of the `Add` calls
// decides the cell each one lands in; adding or removing one shifts all that follow in that grid.
void ScaleCropRotateDialog::buildControls()
{
    // A throwaway spin button tells how wide the platform draws its arrows; it is destroyed at
    // once and takes no part in the layout. The width goes into `spinSize` below.
    int spinButtonWidth = 0;
    {
        auto* probe =
            new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
        spinButtonWidth = probe->GetSize().GetWidth();
        probe->Destroy();
    }
    // Loads both pictures up front, so that a later lock change does not wait for the disk.
    getLockBitmap(true);
    getLockBitmap(false);

    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    // The panel gives the controls Tab key traversal, which a bare frame does not provide.
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    frameSizer->Add(panel, 1, wxEXPAND | wxALL, kGap);
    // The border around the panel shows the frame itself, so the frame takes the panel's colour to
    // hide the seam.
    SetBackgroundColour(panel->GetBackgroundColour());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(sizer);

    const int charWidth = panel->GetCharWidth();
    // Room for about ten average characters plus some padding; -1 leaves the height to the
    // control. With characters 8 pixels wide and no display scaling this is 10 * 8 + 10 = 90
    // pixels.
    const wxSize textSize(10 * charWidth + panel->FromDIP(10), -1);
    // The same ten characters plus the measured arrows: with 8-pixel characters and 16-pixel
    // arrows, 16 + 80 + 10 = 106 pixels.
    const wxSize spinSize(spinButtonWidth + 10 * charWidth + 10, -1);
    const int sideBorder = wxLEFT | wxRIGHT;

    // Output size.
    sizer->Add(makeHeading(panel, _("Output Size:")), 0, sideBorder, kGap);
    // Five columns: label, field, separator, field, lock. Resolution fills the first row and
    // aspect ratio the second, so their fields and locks stand under each other.
    auto* sizeGrid = new wxFlexGridSizer(5, kGap, kGap);
    auto* resolutionLabel = new wxStaticText(panel, wxID_ANY, _("Resolution:"));
    setTip(resolutionLabel, _("The image's width and height in pixels"));
    sizeGrid->Add(resolutionLabel, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    // Without `wxTE_PROCESS_ENTER` the field would not send the `wxEVT_TEXT_ENTER` that
    // `bindEvents` listens for. The other three text fields have the style for the same reason.
    outputWidthText = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, textSize, wxTE_PROCESS_ENTER);
    setTip(outputWidthText, _("The final output image's width"));
    sizeGrid->Add(outputWidthText, 0, wxALIGN_CENTER_VERTICAL);
    // The sign is spelled as UTF-8 bytes, so it does not depend on the encoding the compiler
    // assumes for the source.
    sizeGrid->Add(new wxStaticText(panel, wxID_ANY, wxString::FromUTF8("\xC3\x97")), 0, wxALIGN_CENTER);
    outputHeightText = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, textSize, wxTE_PROCESS_ENTER);
    setTip(outputHeightText, _("The final output image's height"));
    sizeGrid->Add(outputHeightText, 0, wxALIGN_CENTER_VERTICAL);
    sizeLockToggle = new wxToggleButton(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    // A starting picture; `showSizeLock` replaces it when the controller reports the lock.
    sizeLockToggle->SetBitmap(getLockBitmap(false), wxLEFT);
    setTip(sizeLockToggle, _("Locks the resolution. Both cropping and scaling will be adjusted to fit."));
    sizeGrid->Add(sizeLockToggle, 0, wxALIGN_CENTER_VERTICAL);

    auto* aspectLabel = new wxStaticText(panel, wxID_ANY, _("Aspect Ratio:"));
    setTip(aspectLabel, _("Relates the image's width and height (e.g., a ratio of 4:3 means that for every 4 pixels "
                          "horizontally, there are 3 pixels vertically)"));
    sizeGrid->Add(aspectLabel, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    aspectNumeratorText = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, textSize, wxTE_PROCESS_ENTER);
    setTip(aspectNumeratorText, _("The aspect ratio's horizontal component"));
    sizeGrid->Add(aspectNumeratorText, 0, wxALIGN_CENTER_VERTICAL);
    sizeGrid->Add(new wxStaticText(panel, wxID_ANY, _(":")), 0, wxALIGN_CENTER);
    aspectDenominatorText = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, textSize, wxTE_PROCESS_ENTER);
    setTip(aspectDenominatorText, _("The aspect ratio's vertical component"));
    sizeGrid->Add(aspectDenominatorText, 0, wxALIGN_CENTER_VERTICAL);
    aspectLockToggle = new wxToggleButton(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    aspectLockToggle->SetBitmap(getLockBitmap(true), wxLEFT);
    setTip(aspectLockToggle,
           _("Locks the aspect ratio; cropping will be adjusted to fit (or, hold down Ctrl to lock)."));
    sizeGrid->Add(aspectLockToggle, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(sizeGrid, 0, sideBorder, kGap);
    sizer->AddSpacer(kGap);

    // Scale.
    sizer->Add(makeHeading(panel, _("Scale:")), 0, sideBorder, kGap);
    auto* presetRow = new wxBoxSizer(wxHORIZONTAL);
    presetRow->Add(new wxStaticText(panel, wxID_ANY, _("Common Scales:")), 0, wxALIGN_CENTER_VERTICAL);
    presetRow->AddSpacer(kGap);
    // The position in this array is the index passed to `presetSelected` and received by
    // `showPreset`, so reordering the entries changes what a choice means to the controller. The
    // count 6 in the combo box's constructor must match the array.
    const wxString presets[] = {_("Original Size"),
                                _("Email"),
                                _("Social Sharing (Facebook, etc.)"),
                                _("Fit inside HD Screen (1080p)"),
                                _("Fill HD Screen (1080p)"),
                                _("Custom")};
    // The box is not read-only, so it can open with a prompt that is not one of its entries.
    presetCombo = new wxComboBox(panel, wxID_ANY, _("Choose Preset Scale"), wxDefaultPosition, wxDefaultSize, 6,
                                 presets, wxCB_DROPDOWN);
    setTip(presetCombo, _("Choose a preset scale for common applications (e.g., email, social-media)"));
    presetRow->Add(presetCombo, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(presetRow, 0, wxEXPAND | sideBorder, kGap);
    sizer->AddSpacer(kGap);
    preventEnlargementCheck = new wxCheckBox(panel, wxID_ANY, _("Prevent enlargement"));
    setTip(preventEnlargementCheck, _("Limits scaling so that the image won't be enlarged"));
    sizer->Add(preventEnlargementCheck, 0, sideBorder, kGap);
    sizer->AddSpacer(kGap);

    // Six columns: label, spin, percent sign, spacer, label, spin. Factor and width fill the first
    // row.
    auto* scaleGrid = new wxFlexGridSizer(6, kGap, kGap);
    addLabel(scaleGrid, panel, _("Scale Factor:"));
    // These limits hold until the first `showScale`, which sets the range the controller works
    // out.
    scaleSpin = new CustomSpinCtrlDouble(panel, "", wxSP_ARROW_KEYS | wxALIGN_RIGHT, "CustomSpinCtrlDouble", 0.1,
                                         1000.0, 100.0, 0.1);
    scaleSpin->SetDigits(2);
    scaleSpin->SetIncrement(0.1);
    scaleSpin->SetInitialSize(spinSize);
    // The minimum keeps the sizer from squeezing the field below the width computed for ten
    // characters.
    scaleSpin->SetMinSize(spinSize);
    setTip(scaleSpin, _("Set the output image's scale as a Percentage"));
    scaleGrid->Add(scaleSpin, 0, wxALIGN_CENTER_VERTICAL);
    scaleGrid->Add(new wxStaticText(panel, wxID_ANY, _("%")), 0, wxALIGN_CENTER_VERTICAL);
    scaleGrid->AddSpacer(kGap);
    addLabel(scaleGrid, panel, _("Width:"));
    scaledWidthSpin = new CustomSpinCtrl(panel, "", "CustomSpinCtrl");
    scaledWidthSpin->SetInitialSize(spinSize);
    scaledWidthSpin->SetMinSize(spinSize);
    setTip(scaledWidthSpin, _("Set the output image's width"));
    scaleGrid->Add(scaledWidthSpin, 0, wxALIGN_CENTER_VERTICAL);
    // Four empty cells skip columns 0 to 3 of the second row, so the height label and spin land in
    // columns 4 and 5, right under those of the width.
    for (int i = 0; i < 4; ++i)
        scaleGrid->AddSpacer(kGap);
    addLabel(scaleGrid, panel, _("Height:"));
    scaledHeightSpin = new CustomSpinCtrl(panel, "", "CustomSpinCtrl");
    scaledHeightSpin->SetInitialSize(spinSize);
    scaledHeightSpin->SetMinSize(spinSize);
    setTip(scaledHeightSpin, _("Set the output image's height"));
    scaleGrid->Add(scaledHeightSpin, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(scaleGrid, 0, sideBorder, kGap);
    sizer->AddSpacer(kGap);

    // Crop.
    sizer->Add(makeHeading(panel, _("Crop:")), 0, sideBorder, kGap);
    // Four columns, two label and spin pairs per row: X with width, then Y with height. Columns 1
    // and 3 hold the spins and share the extra space when the window is widened.
    auto* cropGrid = new wxFlexGridSizer(4, kGap, kGap);
    cropGrid->AddGrowableCol(1);
    cropGrid->AddGrowableCol(3);
    // Fills the next two cells of the grid with a label and its spin. The spin starts without a
    // range of its own; `showCrop` sets it. The captures are by reference, which holds because the
    // lambda is used within this function alone.
    auto addCropSpin = [&](const wxString& label, const wxString& tip) {
        addLabel(cropGrid, panel, label);
        auto* spin = new CustomSpinCtrl(panel, "", "CustomSpinCtrl");
        spin->SetInitialSize(spinSize);
        spin->SetMinSize(spinSize);
        setTip(spin, tip);
        cropGrid->Add(spin, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        return spin;
    };
    cropXSpin = addCropSpin(_("X"), _("The crop region's left edge coordinate in pixels"));
    cropWidthSpin = addCropSpin(_("Width"), _("The crop region's width in pixels"));
    cropYSpin =
        addCropSpin(_("Y"), _("The crop region's bottom edge coordinate in pixels (from the bottom of the image)"));
    cropHeightSpin = addCropSpin(_("Height"), _("The crop region's height in pixels"));
    sizer->Add(cropGrid, 0, wxEXPAND | sideBorder, kGap);
    sizer->AddSpacer(kGap);

    // Rotate.
    sizer->Add(makeHeading(panel, _("Rotate:")), 0, sideBorder, kGap);
    // Eight columns: label, spin, degree sign, spacer, +90 button, spacer, -90 button, spacer. The
    // three spacer columns take up extra width in the ratio 2:1:1, so 40 spare pixels become 20,
    // 10 and 10 and the buttons keep their size.
    auto* rotateGrid = new wxFlexGridSizer(8, kGap, kGap);
    rotateGrid->AddGrowableCol(3, 2);
    rotateGrid->AddGrowableCol(5, 1);
    rotateGrid->AddGrowableCol(7, 1);
    addLabel(rotateGrid, panel, _("Angle:"));
    angleSpin = new CustomSpinCtrlDouble(panel, "", wxSP_ARROW_KEYS | wxALIGN_RIGHT, "CustomSpinCtrlDouble", -360.0,
                                         360.0, 0.0, 0.1);
    angleSpin->SetDigits(2);
    angleSpin->SetIncrement(0.1);
    angleSpin->SetInitialSize(spinSize);
    angleSpin->SetMinSize(spinSize);
    setTip(angleSpin, _("Set the output image's angle in degrees"));
    rotateGrid->Add(angleSpin, 0, wxALIGN_CENTER_VERTICAL);
    auto* degreeLabel = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8("\xC2\xB0"));
    wxFont degreeFont = panel->GetFont();
    // The degree sign is small, so it is drawn a fifth larger: a 10-point font gives 12 points.
    degreeFont.SetFractionalPointSize(degreeFont.GetFractionalPointSize() * 1.2);
    degreeLabel->SetFont(degreeFont);
    rotateGrid->Add(degreeLabel, 0, wxALIGN_CENTER_VERTICAL);
    rotateGrid->AddSpacer(kGap);
    plus90Button = new wxButton(panel, wxID_ANY, wxString::FromUTF8("+90\xC2\xB0"), wxDefaultPosition, wxDefaultSize,
                                wxBU_EXACTFIT);
    setTip(plus90Button, _("Rotate anti-clockwise by 90 degrees"));
    rotateGrid->Add(plus90Button, 0, wxALIGN_CENTER_VERTICAL);
    rotateGrid->AddSpacer(kGap);
    minus90Button = new wxButton(panel, wxID_ANY, wxString::FromUTF8("-90\xC2\xB0"), wxDefaultPosition, wxDefaultSize,
                                 wxBU_EXACTFIT);
    setTip(minus90Button, _("Rotate clockwise by 90 degrees"));
    rotateGrid->Add(minus90Button, 0, wxALIGN_CENTER_VERTICAL);
    rotateGrid->AddSpacer(kGap);
    sizer->Add(rotateGrid, 0, wxEXPAND | sideBorder, kGap);

    SetSizer(frameSizer);
    // Has to follow the last `Add`: it makes the layout's minimum size the smallest size the user
    // can drag the window to.
    frameSizer->SetSizeHints(this);
    Fit();
    // Centring uses the window's size, so it comes after the fit.
    CentreOnParent(wxBOTH);
}

// The event handlers that call the controller do so through here, so they may dereference it
// without a test of their own. The work runs before this returns, which lets the callers' inner
// lambdas capture locals by reference. When the controller or the project is gone the work is
// dropped silently. Exceptions of other types pass through to the toolkit.
void ScaleCropRotateDialog::guarded(const std::function<void()>& work)
{
    // While the window is being destroyed its focused field still reports
    // losing the focus (GTK), after the controller is gone; and the window
    // may outlive the project its owner closed.
    if (!controller || !controller->getProject())
        return;
    try {
        work();
    } catch (const Exception&) {
        // The message is passed as an argument, not as the format, so a percent sign in it is
        // printed as it is. `current_exception` refers to the caught error only inside this
        // handler.
        wxLogError("%s", wxString::FromUTF8(ErrorMessage::of(std::current_exception()).message));
    }
}

// Connects the controls to the controller. The outer handlers capture the dialog, the control and
// the member pointer by value, because they run long after this function and its locals are gone.
void ScaleCropRotateDialog::bindEvents()
{
    Bind(wxEVT_CLOSE_WINDOW, &ScaleCropRotateDialog::onClose, this);
    // Escape closes the window as it does a dialog (a frame has no such key
    // of its own).
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // The hook sees a key before the focused control does, so all but a plain Escape must be
        // skipped on, or typing in the fields would stop working. Ctrl+Escape, for example, is
        // passed on.
        if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers()) {
            event.Skip();
            return;
        }
        // Goes through `onClose`, so Escape hides the window just as the close box does.
        Close();
    });

    // Commits a field's text on Enter and again on losing the focus, so pressing Enter and then
    // Tab hands the same text over twice. Partly typed text is not sent while the user is still in
    // the field.
    auto bindText = [this](wxTextCtrl* text, void (ScaleCropRotateController::*commit)(const std::string&)) {
        text->Bind(wxEVT_TEXT_ENTER, [this, text, commit](wxCommandEvent&) {
            guarded([&] { ((*controller).*commit)(text->GetValue().ToStdString()); });
        });
        text->Bind(wxEVT_KILL_FOCUS, [this, text, commit](wxFocusEvent& event) {
            // Comes first, so the toolkit's own focus handling still takes place when `guarded`
            // drops the work; native text fields depend on it.
            event.Skip();
            guarded([&] { ((*controller).*commit)(text->GetValue().ToStdString()); });
        });
    };
    bindText(outputWidthText, &ScaleCropRotateController::commitOutputWidth);
    bindText(outputHeightText, &ScaleCropRotateController::commitOutputHeight);
    bindText(aspectNumeratorText, &ScaleCropRotateController::commitAspectNumerator);
    bindText(aspectDenominatorText, &ScaleCropRotateController::commitAspectDenominator);

    // `IsChecked` is the state after the click, so the controller is told what the user now wants.
    sizeLockToggle->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& event) {
        guarded([&] { controller->sizeLockClicked(event.IsChecked()); });
    });
    aspectLockToggle->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& event) {
        guarded([&] { controller->aspectLockClicked(event.IsChecked()); });
    });
    presetCombo->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
        guarded([&] { controller->presetSelected(presetCombo->GetSelection()); });
    });
    preventEnlargementCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        guarded([&] { controller->preventChanged(preventEnlargementCheck->GetValue()); });
    });

    // Passes each change of a decimal spin on together with a flag: false for an `UPDATING` event,
    // while the edit is under way, and true for the plain event that ends it. One handler serves
    // both and tells them apart by event type. The value is read from the spin itself, not from
    // the event.
    auto bindDouble = [this](CustomSpinCtrlDouble* spin, void (ScaleCropRotateController::*edited)(double, bool)) {
        auto handler = [this, spin, edited](wxSpinDoubleEvent& event) {
            const bool final = event.GetEventType() == wxEVT_SPINCTRLDOUBLE;
            guarded([&] { ((*controller).*edited)(spin->GetValue(), final); });
        };
        spin->Bind(wxEVT_SPINCTRLDOUBLE, handler);
        spin->Bind(wxEVT_SPINCTRLDOUBLE_UPDATING, handler);
    };
    bindDouble(scaleSpin, &ScaleCropRotateController::scaleEdited);
    bindDouble(angleSpin, &ScaleCropRotateController::angleEdited);

    // The integer counterpart of `bindDouble`, with the same meaning of the flag.
    auto bindInt = [this](CustomSpinCtrl* spin, void (ScaleCropRotateController::*edited)(int, bool)) {
        auto handler = [this, spin, edited](wxSpinEvent& event) {
            const bool final = event.GetEventType() == wxEVT_SPINCTRL;
            guarded([&] { ((*controller).*edited)(spin->GetValue(), final); });
        };
        spin->Bind(wxEVT_SPINCTRL, handler);
        spin->Bind(wxEVT_SPINCTRL_UPDATING, handler);
    };
    bindInt(scaledWidthSpin, &ScaleCropRotateController::scaledWidthEdited);
    bindInt(scaledHeightSpin, &ScaleCropRotateController::scaledHeightEdited);
    bindInt(cropXSpin, &ScaleCropRotateController::cropXEdited);
    bindInt(cropYSpin, &ScaleCropRotateController::cropYEdited);
    bindInt(cropWidthSpin, &ScaleCropRotateController::cropWidthEdited);
    bindInt(cropHeightSpin, &ScaleCropRotateController::cropHeightEdited);

    // True is the anti-clockwise turn and false the clockwise one, matching the buttons' tips.
    plus90Button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { guarded([&] { controller->quarterTurn(true); }); });
    minus90Button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { guarded([&] { controller->quarterTurn(false); }); });
}

// The controller is told first, while the window is still up. A close that can be vetoed, such as
// the close box or Escape, then hides the window and vetoes the event to keep it alive; a forced
// close destroys it. This also works once the project is gone: `guarded` skips the controller and
// the window still hides.
void ScaleCropRotateDialog::onClose(wxCloseEvent& event)
{
    guarded([&] { controller->closeRequested(); });
    if (event.CanVeto()) {
        Hide();
        event.Veto();
    } else {
        Destroy();
    }
}

// ---- What the controller shows ---------------------------------------------------

void ScaleCropRotateDialog::showOutputSize(unsigned width, unsigned height)
{
    outputWidthText->ChangeValue(wxString::Format("%u", width));
    outputHeightText->ChangeValue(wxString::Format("%u", height));
}

// Rounds to three decimals before trimming: 1.77777 is shown as 1.778. A later commit reads the
// field's text, so it works with the rounded number.
void ScaleCropRotateDialog::showAspectRatio(double numerator, double denominator)
{
    wxString n = wxString::Format("%.3f", numerator);
    wxString d = wxString::Format("%.3f", denominator);
    trimTrailingZeros(n);
    trimTrailingZeros(d);
    aspectNumeratorText->ChangeValue(n);
    aspectDenominatorText->ChangeValue(d);
}

// Ranges go in before values, so that each value is set against the limits it belongs to and not
// those of the previous state. Setting a range may itself move a spin's value; the comparison in
// `showDouble` and `showInt` then sees the moved value and corrects it.
void ScaleCropRotateDialog::showScale(const ScaleDisplay& display)
{
    scaleSpin->SetRange(display.minPercent, display.maxPercent);
    scaledWidthSpin->SetRange(display.minWidth, display.maxWidth);
    scaledHeightSpin->SetRange(display.minHeight, display.maxHeight);
    showDouble(scaleSpin, display.percent);
    showInt(scaledWidthSpin, display.width);
    showInt(scaledHeightSpin, display.height);
}

// Selecting from code sends no `wxEVT_COMBOBOX`, so this does not come back as `presetSelected`.
// The index counts from 0 in the order of the preset list; -1 leaves no entry selected.
void ScaleCropRotateDialog::showPreset(int index)
{
    presetCombo->SetSelection(index);
}

void ScaleCropRotateDialog::showPreventEnlargement(bool prevent)
{
    preventEnlargementCheck->SetValue(prevent);
}

// Asks the check box itself; the dialog keeps no copy of this state that could fall out of step.
bool ScaleCropRotateDialog::isPreventEnlargementShown() const
{
    return preventEnlargementCheck->GetValue();
}

// Ranges before values, as in `showScale`. Width and height have a lower limit of 1, so the spins
// do not offer an empty crop region; X and Y take both limits from the controller.
void ScaleCropRotateDialog::showCrop(const CropDisplay& display)
{
    cropXSpin->SetRange(display.minX, display.maxX);
    cropYSpin->SetRange(display.minY, display.maxY);
    cropWidthSpin->SetRange(1, display.maxWidth);
    cropHeightSpin->SetRange(1, display.maxHeight);
    showInt(cropXSpin, display.x);
    showInt(cropYSpin, display.y);
    showInt(cropWidthSpin, display.width);
    showInt(cropHeightSpin, display.height);
}

// Updates this one field and leaves the ranges and the other crop fields as they are.
void ScaleCropRotateDialog::showCropWidth(int width)
{
    showInt(cropWidthSpin, width);
}

void ScaleCropRotateDialog::showCropHeight(int height)
{
    showInt(cropHeightSpin, height);
}

// The angle spin keeps the range of -360 to 360 it was built with, unlike the scale and crop
// spins, whose ranges move with the image.
void ScaleCropRotateDialog::showAngleDegrees(double degrees)
{
    showDouble(angleSpin, degrees);
}

// Changes the picture alone; the toggle's pressed state is left as it is.
void ScaleCropRotateDialog::showSizeLock(bool locked)
{
    sizeLockToggle->SetBitmap(getLockBitmap(locked), wxLEFT);
}

// The two arguments are independent: `locked` picks the picture, while `enabled` switches both
// ratio fields and the toggle together, so a disabled toggle can still show a closed lock.
void ScaleCropRotateDialog::showAspectLock(bool locked, bool enabled)
{
    aspectLockToggle->SetBitmap(getLockBitmap(locked), wxLEFT);
    aspectNumeratorText->Enable(enabled);
    aspectDenominatorText->Enable(enabled);
    aspectLockToggle->Enable(enabled);
}

// Switches the whole scale section as one; the output size, crop and rotation controls are not
// touched.
void ScaleCropRotateDialog::enableScaleControls(bool enabled)
{
    presetCombo->Enable(enabled);
    preventEnlargementCheck->Enable(enabled);
    scaleSpin->Enable(enabled);
    scaledWidthSpin->Enable(enabled);
    scaledHeightSpin->Enable(enabled);
}

void ScaleCropRotateDialog::repaintWindow()
{
    Refresh();
}

void ScaleCropRotateDialog::hideWindow()
{
    Hide();
}

// Turns the picture on the display panel; without a panel it does nothing. The largest double in
// both coordinates stands for "no pivot given", and the two are replaced together, so the panel
// never gets half a pivot. `final` is passed on as 1 and an angle still being edited as 0.
void ScaleCropRotateDialog::rotateDisplay(bool final, double angle)
{
    if (!displayPanel)
        return;
    // About the rotate tool's pivot while the tool is on the image (enabled
    // and installed), else about the window centre.
    double centreX = std::numeric_limits<double>::max();
    double centreY = std::numeric_limits<double>::max();
    // A tool that exists but is switched off still has a pivot, so being non-null is not enough:
    // it must also be enabled and attached to a GUI engine before its pivot counts.
    if (rotateTool && rotateTool->isEnabled() && rotateTool->getGestureGUIEngine()) {
        double pivot[2] = {0.0, 0.0};
        rotateTool->getPivotPosition(pivot);
        centreX = pivot[0];
        centreY = pivot[1];
    }
    displayPanel->setRotation(final ? 1 : 0, angle, centreX, centreY);
}

} // namespace GUI
