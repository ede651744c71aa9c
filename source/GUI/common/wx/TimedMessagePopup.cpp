/*
 * A popup window that is reused for every message. Showing one fills the label, refits and centres
 * the window and starts a one-shot timer; the timer's event stops the animation and sends a close
 * request, which the close handler turns into a hide.
 */
#include "GUI/common/wx/TimedMessagePopup.h"

#include "GUI/common/wx/IconLoader.h"

#include <wx/animate.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace GUI
{

namespace
{
/// The throbber shared by every popup of the program; empty until a popup
/// has loaded it.
wxAnimation& sharedThrobber()
{
    static wxAnimation animation;
    return animation;
}
} // namespace

TimedMessagePopup::TimedMessagePopup(wxWindow* parent)
    : wxMiniFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                  wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT, "frame"),
      timer(this)
{
    // A reference, so the assignment below fills the shared animation and later popups skip the
    // load; after a failed load the next popup tries again.
    wxAnimation& animation = sharedThrobber();
    // A missing file leaves the throbber empty; the message still shows.
    if (!animation.IsOk())
        animation = loadDataAnimation("animations/throbber-105x106.gif");

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND, 0);

    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    message = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    panelSizer->Add(message, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    throbber = new wxAnimationCtrl(panel, wxID_ANY, animation, wxDefaultPosition, wxDefaultSize, wxAC_DEFAULT_STYLE,
                                   "animationctrl");
    panelSizer->Add(throbber, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    panel->SetSizer(panelSizer);
    SetSizer(frameSizer);
    Fit();
    CentreOnParent(wxBOTH);

    Bind(wxEVT_TIMER, &TimedMessagePopup::onTimer, this, timer.GetId());
    Bind(wxEVT_CLOSE_WINDOW, &TimedMessagePopup::onClose, this);
}

TimedMessagePopup::~TimedMessagePopup()
{
    timer.Stop();
}

void TimedMessagePopup::showMessage(const wxString& text)
{
    message->SetLabel(text);
    throbber->Show();
    if (throbber->GetAnimation().IsOk())
        throbber->Play();
    // The new text changes the size needed, so layout and fitting come before centring, which
    // depends on the final size.
    Layout();
    Fit();
    CentreOnParent(wxBOTH);
    // A message that arrives 3000 ms after the previous one keeps the popup up until 7000 ms, not
    // 4000.
    timer.Stop();
    timer.StartOnce(kShowMilliseconds);
    Show();
}

void TimedMessagePopup::onTimer(wxTimerEvent&)
{
    throbber->Stop();
    // Not forced, so the request can be vetoed and onClose keeps the window alive.
    Close(false);
}

void TimedMessagePopup::onClose(wxCloseEvent& event)
{
    // Kept for the next message: a close only hides; the parent destroys it.
    Hide();
    // Veto is allowed only when CanVeto says so; a forced close is hidden as well but not refused.
    if (event.CanVeto())
        event.Veto();
}

} // namespace GUI
