#pragma once

#include "GUI/wizard/WindowSlide.h"

#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/wizard.h>

class wxStaticText;

/// The image wizard's first page: a greeting. Leaving it with Next slides
/// the wizard to the top-left corner of the main window's content, out of
/// the picture's way and clear of the main window's menus (after 100 ms,
/// over 250 ms). A child of the wizard. GUI thread only.
class LIWWelcomePage : public wxWizardPageSimple
{
public:
    explicit LIWWelcomePage(wxWizard* parent);
    ~LIWWelcomePage() override;

    /// Starts the slide of the page's top-level window to `target` (screen
    /// pixels), replacing a slide going on; nothing without a window.
    void startSlide(const wxPoint& target);
    bool isSliding() const { return slide.isActive(); }

private:
    void onPageChanging(wxWizardEvent& event);
    void onTimer(wxTimerEvent& event);
    void onTextSize(wxSizeEvent& event);

    wxString text;
    wxStaticText* textCtrl = nullptr;
    wxTimer timer;
    wxStopWatch stopWatch;
    GUI::WindowSlide slide;
    wxWindow* slidingWindow = nullptr;
    wxWizard* wizard = nullptr;
};
