/*
 * Lays out the closing text above a row with a help button, and wraps the text afresh whenever its
 * control is resized.
 */
#include "GUI/wizard/wx/LIWFinalPage.h"

#include "GUI/wizard/wx/WizardPageStyle.h"

#include <wx/bmpbuttn.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

LIWFinalPage::LIWFinalPage(wxWizard* parent) : wxWizardPageSimple(parent)
{
    text = _("All done!\nClick \"Finish\" to accept the results, or \"Cancel\" to discard them. You can edit the "
             "image further in the main window");
    const wxFont font = GUI::wizardFont(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    textCtrl = GUI::makeWizardText(this, text, font);
    sizer->Add(textCtrl, 1, wxEXPAND | wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* unsure = GUI::makeLabel(this, _("Unsure what to do next? Click here:"), font);
    row->Add(unsure, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    helpButton = GUI::makeWizardHelpButton(this, _("Get help/suggestions on what to do next"), "WizardExtraHelp.html");
    row->Add(helpButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    sizer->Add(row, 0, wxEXPAND);
    SetSizer(sizer);

    textCtrl->Bind(wxEVT_SIZE, &LIWFinalPage::onTextSize, this);
}

void LIWFinalPage::onTextSize(wxSizeEvent& event)
{
    // Holds painting back until the new line breaks are in place; the Thaw() below must match it.
    Freeze();
    // Wraps from the stored text, not from the label, which may already hold breaks made for an
    // earlier width.
    GUI::rewrapWizardText(textCtrl, text, textCtrl->GetSize().GetWidth());
    Thaw();
    // Lets the default size handling run as well.
    event.Skip();
}
