/*
 * Builds the step where the user gives the target colour, either in the embedded editor or by
 * loading another picture. The button leads to `onSelectImage`, which runs the file dialog, hands
 * the chosen path to the editor and, if that succeeds, opens an information window. Both texts are
 * kept as members because the wrapping helper asks for them again after construction.
 */
#include "GUI/wizard/wx/CCWPage2.h"

#include "GUI/common/wx/FileDialogs.h"
#include "GUI/common/wx/WindowHelpers.h"
#include "GUI/wizard/wx/CCWTargetRegionInfoWindow.h"
#include "GUI/wizard/wx/WizardPageStyle.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

CCWPage2::CCWPage2(wxWindow* parent, const GUI::CCWTargetColourEditorFactory& editors)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    text1 = _("Now either,\nSelect the colour that the selected region should be:");
    text2 = _("Or, \nChoose a region from another image that contains the colour that the selected region should "
              "be:");
    const wxFont font = GUI::wizardFont(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The unwrapped string stays in `text1`, and the control gets a version broken for 300 pixels,
    // the same width `textWrap` starts from. The -1 leaves the minimum height open.
    text1Ctrl = GUI::makeWizardText(this, text1, font);
    text1Ctrl->SetMinSize(wxSize(300, -1));
    GUI::rewrapWizardText(text1Ctrl, text1, 300);
    sizer->Add(text1Ctrl, 0, wxEXPAND | wxALL, 5);
    // Side 1: the mapping's target.
    if (editors)
        editor = editors(this);
    // Without a factory, or when it returns null, the page holds just the texts and the button.
    // The editor is the one item with a proportion of 1, so spare height goes to it.
    if (editor)
        sizer->Add(editor->getWindow(), 1, wxEXPAND | wxALL, 5);
    text2Ctrl = GUI::makeWizardText(this, text2, font);
    text2Ctrl->SetMinSize(wxSize(300, -1));
    GUI::rewrapWizardText(text2Ctrl, text2, 300);
    sizer->Add(text2Ctrl, 0, wxEXPAND | wxALL, 5);
    selectImageButton = new wxButton(this, wxID_ANY, _("Select image"), wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, "button");
    selectImageButton->SetToolTip(_("Opens an image file from which a target colour can be selected"));
    sizer->Add(selectImageButton, 0, wxALL, 5);
    SetSizer(sizer);

    selectImageButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onSelectImage(); });
    // The callbacks read the members through `this` when called, so the page must not be moved or
    // copied away from them.
    textWrap.add(text1Ctrl, [this] { return text1; });
    textWrap.add(text2Ctrl, [this] { return text2; });
    textWrap.watch(text1Ctrl);
    textWrap.watch(text2Ctrl);
}

void CCWPage2::onSelectImage()
{
    // Made at the first press: a file chooser takes tens of milliseconds to
    // make, which the wizard's building between events would pay at every
    // open.
    if (!fileDialog)
        fileDialog = GUI::createOpenImageFileDialog(GUI::getBaseWindow(this));
    // Cancelling the dialog leaves the editor and the last information window as they were. The
    // dialog itself is kept for the next press.
    if (!fileDialog || fileDialog->ShowModal() != wxID_OK)
        return;
    const std::string path = fileDialog->GetPath().utf8_string();
    // The information window appears only after the editor has accepted the picture.
    if (!editor || !editor->openImageRegion(path))
        return;
    // Each successful load makes a new window; the pointer merely records the latest and does not
    // own it.
    lastInfoWindow = new CCWTargetRegionInfoWindow(this);
    lastInfoWindow->Show();
}
