#pragma once

#include <wx/panel.h>

class wxStaticText;

/// The colour-correction page's first step: asks for the reference area on
/// the main window's picture. GUI thread only.
class CCWPage1 : public wxPanel
{
public:
    explicit CCWPage1(wxWindow* parent);

private:
    void onTextSize(wxSizeEvent& event);

    wxString text;
    wxStaticText* textCtrl = nullptr;
    int wrapWidth = 0;
    int leastWrapWidth = 300;
    bool rewrapping = false;
};
