/*
 * Builds a floating note with a hint, a picture and a countdown, and closes it when the countdown
 * runs out or the Close button is pressed. Showing the window starts a one-second timer; each tick
 * lowers the remaining seconds, rewrites the label and takes the close path at zero. Stopping the
 * countdown hides its controls, and that hidden state also keeps later showings from starting it
 * again.
 */
#include "GUI/wizard/wx/CCWTargetRegionInfoWindow.h"

#include "GUI/common/wx/IconLoader.h"
#include "GUI/wizard/wx/WizardPageStyle.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

CCWTargetRegionInfoWindow::CCWTargetRegionInfoWindow(wxWindow* parent)
    : wxMiniFrame(parent, wxID_ANY, _("Colour Adjust Wizard Information"), wxDefaultPosition, wxDefaultSize,
                  wxCAPTION | wxCLOSE_BOX | wxFRAME_TOOL_WINDOW | (parent ? wxFRAME_FLOAT_ON_PARENT : 0), "frame"),
      timer(this)
{
    infoText = _("Select a region inside the opened image that matches the desired colour for the source region "
                 "that you selected in the main window. Close the image region editor once you're done.");
    prefix = _("This window will close in ");
    suffix = _(" seconds.");

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    infoCtrl = GUI::makeWizardText(panel, infoText, GUI::wizardFont(panel));
    infoCtrl->SetSize(wxSize(300, -1));
    GUI::rewrapWizardText(infoCtrl, infoText, 300);
    sizer->Add(infoCtrl, 0, wxEXPAND | wxALL, 5);
    const wxBitmap picture = GUI::loadDataBitmap("images/CCWPSelectRegion.png");
    // A picture that failed to load counts as width 0, since only a valid bitmap may be asked for
    // its size.
    textWrap.setLeastWidth(picture.IsOk() ? picture.GetWidth() : 0);
    sizer->Add(new wxStaticBitmap(panel, wxID_ANY, picture), 1, wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The first text carries one more blank than the ones the ticks write.
    countdownCtrl = new wxStaticText(panel, wxID_ANY, countdownText() + " ");
    row->Add(countdownCtrl, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    stopButton = new wxButton(panel, wxID_ANY, _("Stop timer"));
    stopButton->SetToolTip(_("Stops the window close countdown"));
    row->Add(stopButton, 0, wxALL, 5);
    sizer->Add(row, 0);
    closeButton = new wxButton(panel, wxID_ANY, _("Close"));
    sizer->Add(closeButton, 0, wxALL, 5);
    panel->SetSizer(sizer);

    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizer(frameSizer);
    SetSize(GetBestSize());

    Bind(wxEVT_TIMER, &CCWTargetRegionInfoWindow::onTimer, this);
    stopButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onStop(); });
    closeButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { close(); });
    textWrap.add(infoCtrl, [this] { return infoText; });
    textWrap.watch(infoCtrl);
}

bool CCWTargetRegionInfoWindow::Show(bool show)
{
    const bool changed = wxMiniFrame::Show(show);
    // Showing a window that is already counting must not restart the running interval, and a
    // hidden Stop button means the user ended the countdown. Hide() also arrives here, with false,
    // and so starts nothing.
    if (show && !timer.IsRunning() && remainingSeconds > 0 && stopButton->IsShown())
        timer.Start(1000);
    return changed;
}

wxString CCWTargetRegionInfoWindow::countdownText() const
{
    return prefix + wxString::Format("%d", remainingSeconds) + suffix;
}

void CCWTargetRegionInfoWindow::onTimer(wxTimerEvent&)
{
    // Starting from 10, the label reads 9 after the first tick; the tenth tick reaches 0 and
    // closes the window.
    --remainingSeconds;
    countdownCtrl->SetLabel(countdownText());
    if (remainingSeconds <= 0)
        close();
}

void CCWTargetRegionInfoWindow::onStop()
{
    timer.Stop();
    countdownCtrl->Hide();
    stopButton->Hide();
    Layout();
}

void CCWTargetRegionInfoWindow::close()
{
    // Destroy() defers the deletion of a top-level window, so the timer is stopped first to keep
    // further ticks from arriving meanwhile.
    timer.Stop();
    Hide();
    Destroy();
}
