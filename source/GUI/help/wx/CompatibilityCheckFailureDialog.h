#pragma once

#include <wx/dialog.h>

class wxButton;
class wxCommandEvent;
class wxPanel;

/// The modal dialog that explains why Lumaret cannot run on this computer
/// (the graphics driver failed the start-up check), with the error text
/// behind a "Show error(s)" button, a link to the maker's newsletter and
/// "Quit". The caller shows it modally and then destroys it. Child windows
/// are owned by the dialog. GUI thread only.
class CompatibilityCheckFailureDialog : public wxDialog
{
public:
    CompatibilityCheckFailureDialog(const wxString& errorText, wxWindow* parent);

    wxPanel* getErrorPanel() const { return errorPanel; }
    wxButton* getToggleButton() const { return toggleButton; }

    void onNotifyMe(wxCommandEvent& event);
    void onToggleErrors(wxCommandEvent& event);

private:
    wxPanel* errorPanel = nullptr;
    wxButton* toggleButton = nullptr;
};
