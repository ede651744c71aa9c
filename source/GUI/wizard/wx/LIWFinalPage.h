#pragma once

#include <wx/wizard.h>

class wxBitmapButton;
class wxStaticText;

/// The image wizard's last page: how to keep or discard the results, and a
/// help button with suggestions for what to do next. A child of the wizard.
class LIWFinalPage : public wxWizardPageSimple
{
public:
    explicit LIWFinalPage(wxWizard* parent);

    wxBitmapButton* getHelpButton() const { return helpButton; }

private:
    void onTextSize(wxSizeEvent& event);

    wxString text;
    wxStaticText* textCtrl = nullptr;
    wxBitmapButton* helpButton = nullptr;
};
