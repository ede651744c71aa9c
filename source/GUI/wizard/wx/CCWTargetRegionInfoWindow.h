#pragma once

#include "GUI/wizard/wx/WizardTextWrap.h"

#include <wx/minifram.h>
#include <wx/timer.h>

class wxButton;
class wxStaticText;

/// A small floating note shown after a target picture was loaded on the
/// colour-correction page: it tells the user to pick the target region and
/// closes itself after ten seconds unless its countdown is stopped. It
/// destroys itself; GUI thread only.
class CCWTargetRegionInfoWindow : public wxMiniFrame
{
public:
    explicit CCWTargetRegionInfoWindow(wxWindow* parent);

    /// Starts the one-second countdown timer along with showing.
    bool Show(bool show = true) override;

    int getRemainingSeconds() const { return remainingSeconds; }
    wxStaticText* getCountdownCtrl() const { return countdownCtrl; }
    wxButton* getStopButton() const { return stopButton; }
    wxButton* getCloseButton() const { return closeButton; }
    wxTimer& getTimer() { return timer; }

private:
    void onTimer(wxTimerEvent& event);
    void onStop();
    void close();
    wxString countdownText() const;

    int remainingSeconds = 10;
    wxTimer timer;
    wxString infoText;
    wxString prefix;
    wxString suffix;
    wxStaticText* infoCtrl = nullptr;
    wxStaticText* countdownCtrl = nullptr;
    wxButton* stopButton = nullptr;
    wxButton* closeButton = nullptr;
    GUI::WizardTextWrap textWrap{this};
};
