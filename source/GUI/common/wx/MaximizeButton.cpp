/*
 * A button that switches its top-level window between maximized and normal size. It keeps no state
 * flag of its own: picture and tooltip are worked out from the window each time, after a click and
 * whenever the window reports being maximized or shown. Create must succeed first, as it finds the
 * window, loads the pictures and binds the handlers.
 */
#include "GUI/common/wx/MaximizeButton.h"

#include "GUI/common/wx/IconLoader.h"
#include "GUI/common/wx/WindowHelpers.h"
#include "foundation/Exception.h"

#include <wx/image.h>
#include <wx/intl.h>
#include <wx/toplevel.h>

namespace GUI
{

// The window's handlers point at this button, so they must go before it does. The arguments must
// match those of the Bind calls in Create.
MaximizeButton::~MaximizeButton()
{
    if (topLevel) {
        topLevel->Unbind(wxEVT_MAXIMIZE, &MaximizeButton::onWindowStateChanged, this);
        topLevel->Unbind(wxEVT_SHOW, &MaximizeButton::onWindowStateChanged, this);
    }
}

bool MaximizeButton::Create(wxWindow* parent, const wxString& label, const wxString& name)
{
    if (!wxButton::Create(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT | wxBU_NOTEXT,
                          wxDefaultValidator, name))
        return false;
    wxWindow* base = getBaseWindow(this);
    auto* window = base && base->IsTopLevel() ? dynamic_cast<wxTopLevelWindow*>(base) : nullptr;
    // Unlike a failed wxButton::Create, which returns false, a parent outside any top-level window
    // raises an exception.
    if (!window)
        throw Exception(ET_NULL_POINTER, "No base window for button");
    topLevel = window;

    maximizeBitmap = loadDataBitmap("icons/22x22/view_fullscreen.png");
    restoreBitmap = loadDataBitmap("icons/22x22/view_nofullscreen.png");
    // Needs both the window and the bitmaps set above.
    updateState();

    Bind(wxEVT_BUTTON, &MaximizeButton::onClick, this);
    topLevel->Bind(wxEVT_MAXIMIZE, &MaximizeButton::onWindowStateChanged, this);
    topLevel->Bind(wxEVT_SHOW, &MaximizeButton::onWindowStateChanged, this);
    return true;
}

void MaximizeButton::updateState()
{
    // The button shows what the next click will do, not the present state.
    if (isWindowMaximized()) {
        SetBitmap(restoreBitmap, wxLEFT);
        SetToolTip(_("Click to make this window smaller"));
    } else {
        SetBitmap(maximizeBitmap, wxLEFT);
        SetToolTip(_("Click to maximize the size of this window"));
    }
}

bool MaximizeButton::isWindowMaximized() const
{
    return topLevel && topLevel->IsMaximized();
}

void MaximizeButton::setWindowMaximized(bool maximized)
{
    if (topLevel)
        topLevel->Maximize(maximized);
}

void MaximizeButton::onClick(wxCommandEvent&)
{
    setWindowMaximized(!isWindowMaximized());
    // Refreshed at once, since wxEVT_MAXIMIZE announces maximizing and not the way back.
    updateState();
}

void MaximizeButton::onWindowStateChanged(wxEvent& event)
{
    updateState();
    // Other handlers of the window (bound earlier, so called later) see the
    // event too.
    event.Skip();
}

} // namespace GUI
