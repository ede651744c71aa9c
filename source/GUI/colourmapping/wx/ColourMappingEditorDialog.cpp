/*
 * Connects the mapping editor's controls to a ColourMappingEditorModel, which holds the mapping,
 * the visit's state and the undo sub-stack. User input goes from a control into the model, and the
 * preview is then repainted; refresh() carries state the other way, from the model into the
 * controls. A visit starts in editColourMapping(), and its buttons end it through Close(), so
 * onClose() is the one place that settles whether the changes are kept. The discard flag in the
 * model carries that decision from the OK button to onClose().
 */
#include "GUI/colourmapping/wx/ColourMappingEditorDialog.h"

#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/wx/CMColourEditorPanel.h"
#include "GUI/colourmapping/wx/ColourMappingDisplayCtrl.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/common/wx/WindowHelpers.h"
#include "GUI/undo/BaseUndoStack.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

namespace GUI
{

// The frame is created in two steps; should Create() fail, no controls are built and the control
// pointers stay null.
ColourMappingEditorDialog::ColourMappingEditorDialog(wxWindow* parent) : model(globalUndoStack)
{
    if (!Create(parent, wxID_ANY, _("Colour Mapping Editor"), wxDefaultPosition, wxDefaultSize,
                wxCAPTION | wxCLOSE_BOX | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW, "frame"))
        return;
    copyRootWindowAcceleratorTable(this);
    buildControls();
    Bind(wxEVT_CLOSE_WINDOW, &ColourMappingEditorDialog::onClose, this);
    // Esc is Cancel, as in a dialog.
    closeOnEscape(this);
}

ColourMappingEditorDialog::~ColourMappingEditorDialog()
{
    closeHandler = nullptr;
}

void ColourMappingEditorDialog::buildControls()
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    auto* top = new wxBoxSizer(wxVERTICAL);
    mappingDisplay = new ColourMappingDisplayCtrl(panel);
    top->Add(mappingDisplay, 0, wxEXPAND | wxALL, 5);

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(panel, wxID_ANY, _("Source Colour")), 0, wxALL, 5);
    sourcePanel = new CMColourEditorPanel(panel, 0, "panel");
    left->Add(sourcePanel, 1, wxEXPAND | wxALL, 5);
    columns->Add(left, 1, wxEXPAND);

    settingsSizer = new wxBoxSizer(wxVERTICAL);
    auto* weightRow = new wxBoxSizer(wxHORIZONTAL);
    const wxString weightHelp = _("Set this colour mapping's weight");
    const wxString weightLongHelp = _("Set this colour mapping's weight. Colour mappings with a higher weight have a "
                                      "greater affect than those with lower weights");
    auto* weightLabel = new wxStaticText(panel, wxID_ANY, _("Weight:"));
    weightLabel->SetToolTip(weightHelp);
    weightLabel->SetHelpText(weightLongHelp);
    weightRow->Add(weightLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    weightControl =
        new CustomSpinCtrlDouble(panel, "1.0", wxSP_ARROW_KEYS, "CustomSpinCtrlDouble", 0.0, 1.0, 1.0, 0.02);
    // Room for the arrows and four characters; GTK's entry padding needs
    // more, and a value cut off is no use, so never less than the field asks.
    auto* measure = new wxSpinButton(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    // The throwaway spin button exists only to measure how wide the arrows are on this platform,
    // and is destroyed before any sizer sees it.
    const int arrowsWidth = measure->GetSize().x;
    measure->Destroy();
    // With arrows 30 wide and characters 8 wide the estimate is 30 + 32 + 6 = 68; a field whose
    // best size is 90 gets 90 instead.
    const int width = std::max(arrowsWidth + 4 * weightControl->GetCharWidth() + 6, weightControl->GetBestSize().x);
    weightControl->SetMinSize(wxSize(width, -1));
    weightControl->SetToolTip(weightHelp);
    weightControl->SetHelpText(weightLongHelp);
    weightRow->Add(weightControl, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    settingsSizer->Add(weightRow, 0, wxALL, 5);

    const wxString ignoreHelp = _("Selects whether or not to ignore brightness differences between the source and "
                                  "target colours");
    ignoreBrightnessBox = new wxCheckBox(panel, wxID_ANY, _("Ignore brightness"), wxDefaultPosition, wxDefaultSize, 0,
                                         wxDefaultValidator, "check");
    ignoreBrightnessBox->SetToolTip(ignoreHelp);
    ignoreBrightnessBox->SetHelpText(ignoreHelp);
    settingsSizer->Add(ignoreBrightnessBox, 0, wxALL, 5);

    settingsSizer->AddStretchSpacer();
    firstNote = new wxStaticText(panel, wxID_ANY, _("NOTE: You can select the source region in the main window."));
    secondNote = new wxStaticText(panel, wxID_ANY, _("NOTE: The source region can be edited in the main window."));
    // Read before the notes are added, so the weight row and the check box set the column's width
    // and the long note texts wrap to it instead of widening it. A column narrower than 120
    // device-independent pixels still wraps at 120.
    const int noteWidth = std::max(settingsSizer->GetMinSize().x, FromDIP(120));
    for (wxStaticText* note : {firstNote, secondNote}) {
        note->SetFont(note->GetFont().Bold());
        note->Wrap(noteWidth);
        settingsSizer->Add(note, 0, wxALL, 5);
    }
    // Hidden before the frame is fitted below, so the initial size has room for one note, not two.
    secondNote->Hide();
    settingsSizer->AddStretchSpacer();
    columns->Add(settingsSizer, 0, wxEXPAND);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(panel, wxID_ANY, _("Target Colour")), 0, wxALL, 5);
    targetPanel = new CMColourEditorPanel(panel, 1, "panel");
    right->Add(targetPanel, 1, wxEXPAND | wxALL, 5);
    columns->Add(right, 1, wxEXPAND);
    top->Add(columns, 1, wxEXPAND);

    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(panel, wxID_OK);
    auto* cancel = new wxButton(panel, wxID_CANCEL);
    buttons->AddButton(ok);
    buttons->AddButton(cancel);
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 5);
    panel->SetSizer(top);

    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);

    sourcePanel->addListener(this);
    targetPanel->addListener(this);
    for (const auto& type : {wxEVT_SPINCTRLDOUBLE, wxEVT_SPINCTRLDOUBLE_UPDATING})
        weightControl->Bind(type, [this](wxSpinDoubleEvent& event) {
            // Both events share this handler; the second argument is true for wxEVT_SPINCTRLDOUBLE
            // and false for the updating event, which lets the model tell them apart.
            model.setWeight(weightControl->GetValue(), event.GetEventType() == wxEVT_SPINCTRLDOUBLE);
            mappingDisplay->Refresh();
        });
    ignoreBrightnessBox->Bind(wxEVT_CHECKBOX,
                              [this](wxCommandEvent&) { model.setIgnoreBrightness(ignoreBrightnessBox->GetValue()); });
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Has to precede Close(), which runs onClose() before it returns, and onClose() reads this
        // flag.
        model.setDiscardOnClose(false);
        Close();
    });
    // Leaves the discard flag as it stands; onClose() puts it back to true after each visit, so a
    // plain close discards.
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
}

void ColourMappingEditorDialog::editColourMapping(const std::shared_ptr<ColourMapping>& mapping, int row, bool isNew,
                                                  const std::shared_ptr<ProcessingEngine::Image>& image)
{
    // The model must hold the new mapping first, since refresh() reads everything from it. When
    // the window is already visible, the visit switches to the new mapping and the window keeps
    // its place.
    model.beginEdit(mapping, row, isNew, image);
    refresh();
    if (!IsShown() && GetParent()) {
        // The first time at the top-left corner of the main window's
        // content, out of the middle of the picture, where regions are drawn;
        // later where the user left it, as long as that is still over the
        // content (never over the menus) and on the screen.
        moveWhenShown(this, placedBefore ? keepOverContent(GetParent(), GetRect())
                                         : placeOverContent(GetParent(), GetSize(), CP_CORNER));
        placedBefore = true;
    }
    Show();
    Raise();
}

// Copies the model's state into the controls. Without a mapping the preview and both colour panels
// are given an empty pointer, the check box is cleared and both notes are hidden.
void ColourMappingEditorDialog::refresh()
{
    const std::shared_ptr<ColourMapping>& mapping = model.getColourMapping();
    mappingDisplay->setColourMapping(mapping);
    sourcePanel->setColourMapping(mapping);
    targetPanel->setColourMapping(mapping);
    // A field already showing the weight keeps its text: it may be the one
    // being typed into.
    const double weight = model.getShownWeight();
    // The tolerance absorbs rounding: 0.50 against 0.52 rewrites the field, while a difference of
    // 0.0000001 leaves the text and the cursor alone.
    if (std::fabs(weightControl->GetValue() - weight) > 1e-6)
        weightControl->SetValue(weight);
    ignoreBrightnessBox->SetValue(mapping && mapping->isIgnoreBrightness());
    const ColourMappingEditorModel::Note note = model.getNote();
    firstNote->Show(mapping && note == ColourMappingEditorModel::NOTE_SELECT_IN_MAIN_WINDOW);
    secondNote->Show(mapping && note == ColourMappingEditorModel::NOTE_EDIT_IN_MAIN_WINDOW);
    // Showing or hiding a note changes what the column contains, so its items are placed again;
    // the frame itself is not refitted.
    settingsSizer->Layout();
}

// Empties the preview and the colour panels so that they no longer refer to the mapping. The
// window's visibility, the weight field, the check box and the notes are left alone, and onClose()
// does not call this itself.
void ColourMappingEditorDialog::endEdit()
{
    model.endEdit();
    mappingDisplay->setColourMapping(nullptr);
    sourcePanel->setColourMapping(nullptr);
    targetPanel->setColourMapping(nullptr);
}

// Handles each report alike, whichever panel sent it and whether or not the colour is final. The
// preview needs only a repaint, as it already holds the mapping being edited.
void ColourMappingEditorDialog::colourApplied(CMColourEditorPanel*, int, bool)
{
    model.colourApplied();
    mappingDisplay->Refresh();
    // Refresh() merely queues the repaint; Update() carries it out at once, so the preview keeps
    // pace while further input is arriving.
    mappingDisplay->Update();
}

void ColourMappingEditorDialog::onClose(wxCloseEvent& event)
{
    // A close that cannot be refused goes on to the default handling, which destroys the frame.
    if (!event.CanVeto()) {
        event.Skip();
        return;
    }
    // The argument means "keep", the opposite of the flag: OK has set discard to false, so true is
    // passed; Cancel leaves it true, so false is passed.
    model.closeEditSubStack(!model.isDiscardOnClose());
    // Called while the discard flag still holds this visit's outcome, so the owner can ask
    // isDiscardOnClose(); resetting the flag any earlier would make an OK look like a cancel.
    if (closeHandler)
        closeHandler();
    // Refusing the close, with no Skip(), keeps the frame alive for the next visit.
    event.Veto();
    Hide();
    // The next visit starts as a cancel again, whoever closed this one.
    model.setDiscardOnClose(true);
}

} // namespace GUI
