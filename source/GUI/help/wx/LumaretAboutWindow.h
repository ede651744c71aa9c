#pragma once

#include <wx/frame.h>

/// The about window of the Help menu: the logo, the version, the product's
/// page on the maker's site, a short description and the maker. Created by
/// the main window when none exists and destroyed when the user closes it.
/// GUI thread only.
class LumaretAboutWindow : public wxFrame
{
public:
    LumaretAboutWindow() = default;
    /// False when the toolkit cannot create the frame (no controls then).
    bool Create(wxWindow* parent);
    void createControls();

private:
    wxDECLARE_DYNAMIC_CLASS(LumaretAboutWindow);
};
