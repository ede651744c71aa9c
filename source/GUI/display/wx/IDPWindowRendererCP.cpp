/*
 * Offers the see-through renderer's settings as two buttons that act while held down and a spin
 * control for the radius. User input goes to the renderer's setters; the renderer then announces a
 * change code, and rendererUpdated brings the widgets in line, so changes made elsewhere show up
 * here too. Widgets are written only when they differ or from the renderer's own state, which
 * keeps the two directions from chasing each other. The renderer is held by plain pointer and set
 * to null when it unlinks, so each use tests it first.
 */
#include "GUI/display/wx/IDPWindowRendererCP.h"

#include "GUI/common/wx/CustomSpinCtrl.h"
#include "GUI/common/wx/CustomSpinCtrlBase.h"
#include "GUI/display/wx/IDPWindowRenderer.h"
#include "GUI/display/wx/ImageDisplayPanel.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace GUI
{

// A null renderer is accepted: the panel is then built with a radius of 0 and its handlers change
// nothing.
IDPWindowRendererCP::IDPWindowRendererCP(IDPWindowRenderer* renderer, wxWindow* parent)
    : IDPRendererControlPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel"),
      renderer(renderer)
{
    if (renderer)
        renderer->addListener(this);

    // The spin control's arrows take a toolkit spin button's width.
    auto* probe = new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS | wxSP_VERTICAL,
                                   "wxSpinButton");
    // The probe exists just to be measured and is destroyed before the sizer is made, so it takes
    // no part in the layout.
    const int spinButtonWidth = probe->GetBestSize().x;
    probe->Destroy();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);

    showSourceButton = new wxToggleButton(this, wxID_ANY, _("Show Original Image"), wxDefaultPosition, wxDefaultSize, 0,
                                          wxDefaultValidator, "check");
    showSourceButton->SetToolTip(_("Hold down to show the original image, or hold down the SPACE bar"));
    sizer->Add(showSourceButton, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, _("Window Radius:"), wxDefaultPosition, wxDefaultSize, 0, "staticText"),
             0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    radiusSpin = new CustomSpinCtrl(this, wxEmptyString, "CustomSpinCtrl");
    radiusSpin->SetRange(0, 100000);
    radiusSpin->SetValue(renderer ? static_cast<int>(renderer->getRadius()) : 0);
    // Room for the arrows, five average characters and 10 pixels of margin: arrows 16 wide and
    // characters 7 wide give 16 + 35 + 10 = 61.
    const int width = spinButtonWidth + 5 * GetCharWidth() + 10;
    radiusSpin->SetMinSize(wxSize(width, radiusSpin->GetMinSize().y));
    radiusSpin->SetSize(wxSize(width, radiusSpin->GetSize().y));
    radiusSpin->SetToolTip(_("Adjust the \"see-through\" radius around the mouse pointer"));
    row->Add(radiusSpin, 1, wxEXPAND | wxALL, 5);
    sizer->Add(row, 0, wxEXPAND | wxALL, 0);

    hideOverlayButton = new wxToggleButton(this, wxID_ANY, _("Hide Overlay"), wxDefaultPosition, wxDefaultSize, 0,
                                           wxDefaultValidator, "check");
    hideOverlayButton->SetToolTip(_("Hold down to see just the image, or hold down the H key"));
    hideOverlayButton->SetHelpText(
        _("Hold down to see just the image (without the overlay on top), or hold down the H key"));
    sizer->Add(hideOverlayButton, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    // The toggle event alone comes at the end of a click, too late for a button that acts while
    // held. The mouse events do the work, and the toggle handler puts the button back up.
    showSourceButton->Bind(wxEVT_TOGGLEBUTTON, &IDPWindowRendererCP::onShowSourceClicked, this);
    showSourceButton->Bind(wxEVT_LEFT_DOWN, &IDPWindowRendererCP::onShowSourceDown, this);
    showSourceButton->Bind(wxEVT_LEFT_UP, &IDPWindowRendererCP::onShowSourceUp, this);
    showSourceButton->Bind(wxEVT_ENTER_WINDOW, &IDPWindowRendererCP::onShowSourceEnter, this);
    showSourceButton->Bind(wxEVT_LEAVE_WINDOW, &IDPWindowRendererCP::onShowSourceLeave, this);
    hideOverlayButton->Bind(wxEVT_TOGGLEBUTTON, &IDPWindowRendererCP::onHideOverlayClicked, this);
    hideOverlayButton->Bind(wxEVT_LEFT_DOWN, &IDPWindowRendererCP::onHideOverlayDown, this);
    hideOverlayButton->Bind(wxEVT_LEFT_UP, &IDPWindowRendererCP::onHideOverlayUp, this);
    hideOverlayButton->Bind(wxEVT_ENTER_WINDOW, &IDPWindowRendererCP::onHideOverlayEnter, this);
    hideOverlayButton->Bind(wxEVT_LEAVE_WINDOW, &IDPWindowRendererCP::onHideOverlayLeave, this);
    // The updating events too, so that the window follows the typing.
    radiusSpin->Bind(wxEVT_SPINCTRL, &IDPWindowRendererCP::onRadius, this);
    radiusSpin->Bind(wxEVT_SPINCTRL_UPDATING, &IDPWindowRendererCP::onRadius, this);
    Centre();
}

// Unlinks from a renderer that is still there, so that it does not call a destroyed panel. If the
// renderer went first, removeEmitter has already cleared the pointer.
IDPWindowRendererCP::~IDPWindowRendererCP()
{
    if (renderer)
        renderer->removeListener(static_cast<IDPRendererUpdateListener*>(this));
}

bool IDPWindowRendererCP::removeEmitter(Emitter* emitter)
{
    // The renderer is going (or dropped us): forget it.
    if (renderer && emitter == static_cast<Emitter*>(renderer))
        renderer = nullptr;
    // The base class still has to do its own unlinking, whichever emitter it is; the override adds
    // nothing but forgetting the pointer.
    return IDPRendererUpdateListener::removeEmitter(emitter);
}

void IDPWindowRendererCP::rendererUpdated(ImageDisplayPanelRenderer* updated, int value, void* /*data*/)
{
    // Codes from any other renderer are ignored, and so is WRC_WINDOW_MOVED, since no widget here
    // shows the centre.
    if (!renderer || updated != renderer)
        return;
    switch (value) {
    case IDPWindowRenderer::WRC_DISPLAY_MODE: {
        // The button looks pressed while layer 1 fills the window, whoever switched it. Any other
        // mode, 2 for instance, shows it released.
        const bool pressed = renderer->getDisplayMode() == 1;
        if (showSourceButton->GetValue() != pressed)
            showSourceButton->SetValue(pressed);
        break;
    }
    case IDPWindowRenderer::WRC_RADIUS: {
        const int radius = static_cast<int>(renderer->getRadius());
        // Ends the round trip of an edit: typing 150 calls setRadius(150), which announces
        // WRC_RADIUS, and the control already holds 150, so it is not rewritten under the user's
        // hands.
        if (radiusSpin->GetValue() != radius)
            radiusSpin->SetValue(radius);
        break;
    }
    case IDPWindowRenderer::WRC_OVERLAYS:
        // The button is the inverse of the panel's state: pressed means overlays off. With no
        // panel attached there is no state to show and the button stays as it is.
        if (renderer->getPanel())
            hideOverlayButton->SetValue(!renderer->getPanel()->getOverlaysEnabled());
        break;
    default:
        break;
    }
}

void IDPWindowRendererCP::showSource(bool show)
{
    // Showing sets mode 1 and makes mode 0 the previous one, so the circle shows layer 0
    // meanwhile; releasing restores 0 and 1. Repeated calls are harmless because setDisplayMode
    // ignores the current mode.
    if (renderer)
        renderer->setDisplayMode(show ? 1 : 0);
}

void IDPWindowRendererCP::hideOverlay(bool hide)
{
    if (!renderer)
        return;
    if (hide)
        renderer->hideOverlays();
    else
        renderer->showOverlays();
}

// The buttons act while the left button is held on them; each mouse handler
// passes the event on, so the button keeps its toolkit behaviour.

void IDPWindowRendererCP::onShowSourceClicked(wxCommandEvent&)
{
    // The toolkit has just toggled the button, which would leave it latched. SetValue sends no
    // toggle event, so this does not call itself again.
    showSourceHeld = false;
    showSourceButton->SetValue(false);
}

void IDPWindowRendererCP::onShowSourceDown(wxMouseEvent& event)
{
    // The flag records that the press began on this button, which onShowSourceEnter needs to tell
    // a returning hold from a drag that started elsewhere.
    showSourceHeld = true;
    showSource(true);
    event.Skip();
}

void IDPWindowRendererCP::onShowSourceEnter(wxMouseEvent& event)
{
    // Entering with the button up means it was released outside, where no up event may have
    // arrived here, so the hold is dropped. A drag begun elsewhere finds the flag false and
    // changes nothing.
    if (showSourceHeld && event.LeftIsDown())
        showSource(true);
    else
        showSourceHeld = false;
    event.Skip();
}

void IDPWindowRendererCP::onShowSourceUp(wxMouseEvent& event)
{
    // Ends the hold, so that a later entry does not show the source again.
    showSourceHeld = false;
    showSource(false);
    event.Skip();
}

void IDPWindowRendererCP::onShowSourceLeave(wxMouseEvent& event)
{
    // The hold is kept: coming back with the button still down shows the
    // source again.
    showSource(false);
    event.Skip();
}

void IDPWindowRendererCP::onHideOverlayClicked(wxCommandEvent&)
{
    // Same as for the source button: the click must not leave it latched, while the overlays
    // themselves were handled by the mouse events.
    hideOverlayHeld = false;
    hideOverlayButton->SetValue(false);
}

void IDPWindowRendererCP::onHideOverlayDown(wxMouseEvent& event)
{
    hideOverlayHeld = true;
    hideOverlay(true);
    event.Skip();
}

void IDPWindowRendererCP::onHideOverlayEnter(wxMouseEvent& event)
{
    // Resumes the hiding only for a press that began on this button and is still down; otherwise
    // the hold is forgotten.
    if (hideOverlayHeld && event.LeftIsDown())
        hideOverlay(true);
    else
        hideOverlayHeld = false;
    event.Skip();
}

void IDPWindowRendererCP::onHideOverlayUp(wxMouseEvent& event)
{
    hideOverlayHeld = false;
    hideOverlay(false);
    event.Skip();
}

void IDPWindowRendererCP::onHideOverlayLeave(wxMouseEvent& event)
{
    // Brings the overlays back but leaves hideOverlayHeld set, so that onHideOverlayEnter can
    // resume the hold.
    hideOverlay(false);
    event.Skip();
}

void IDPWindowRendererCP::onRadius(wxSpinEvent&)
{
    // The value is read from the control, not from the event, so one handler serves both the
    // updating and the final event.
    if (renderer)
        renderer->setRadius(radiusSpin->GetValue());
}

} // namespace GUI
