#pragma once

#include "GUI/wizard/wx/WizardTextWrap.h"

#include <wx/panel.h>

class wxStaticText;

/// The colour-correction page's first step: asks for the reference area on
/// the main window's picture. GUI thread only.
class CCWPage1 : public wxPanel
{
public:
    explicit CCWPage1(wxWindow* parent);

private:
    wxString text;
    wxStaticText* textCtrl = nullptr;
    GUI::WizardTextWrap textWrap{this, 300};
};
