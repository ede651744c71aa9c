#include "GUI/colourmapping/wx/CMPopupFrame.h"

#include "GUI/common/wx/WindowHelpers.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace GUI
{

CMPopupFrame::CMPopupFrame(wxWindow* theTopLevel) : topLevel(theTopLevel)
{
    Create(topLevel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
           wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT, "frame");
    copyRootWindowAcceleratorTable(this);
    Bind(wxEVT_CLOSE_WINDOW, &CMPopupFrame::onClose, this);
    // Esc closes the pop-up as its Close button does, and only the pop-up:
    // unhandled, the key would go on to the window it floats on and close
    // that too.
    closeOnEscape(this);
    Bind(wxEVT_MOVE, &CMPopupFrame::onMove, this);
    if (topLevel) {
        topLevel->Bind(wxEVT_MOVE, &CMPopupFrame::onTopLevelMove, this);
        topLevel->Bind(wxEVT_SHOW, &CMPopupFrame::onTopLevelShow, this);
    }
}

CMPopupFrame::~CMPopupFrame()
{
    if (topLevel) {
        topLevel->Unbind(wxEVT_MOVE, &CMPopupFrame::onTopLevelMove, this);
        topLevel->Unbind(wxEVT_SHOW, &CMPopupFrame::onTopLevelShow, this);
    }
}

wxWindow* CMPopupFrame::makeCloseRow(wxWindow* parent)
{
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    auto* close = new wxButton(panel, wxID_CLOSE, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "button");
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { hidePopup(); });
    row->Add(close, 0, wxALL, 5);
    row->AddStretchSpacer();
    panel->SetSizer(row);
    return panel;
}

void CMPopupFrame::popUpBelow(wxWindow* list, const wxRect& itemRect)
{
    const wxPoint listOrigin = list->ClientToScreen(wxPoint(0, 0));
    const wxRect top = topLevel ? topLevel->GetScreenRect() : wxRect(listOrigin, list->GetSize());
    const int centre = top.x + top.width / 2;
    const bool listOnTheLeft = list->GetScreenPosition().x < centre;
    const wxSize size = GetSize();
    // Under the row, from the window's middle outwards.
    wxRect place(wxPoint(listOnTheLeft ? centre - size.x : centre, listOrigin.y + itemRect.GetBottom() + 1), size);
    // There it covers the window's lower part, its OK and Cancel among it:
    // below the window, else beside it on the list's side, else on the other,
    // wherever the screen has room.
    if (topLevel && place.Intersects(top)) {
        const int at = wxDisplay::GetFromWindow(topLevel);
        const wxRect screen = wxDisplay(at == wxNOT_FOUND ? 0 : static_cast<unsigned>(at)).GetClientArea();
        const wxRect below(wxPoint(place.x, top.GetBottom() + 1), size);
        const wxRect left(wxPoint(top.x - size.x, place.y), size);
        const wxRect right(wxPoint(top.GetRight() + 1, place.y), size);
        for (const wxRect& candidate : {below, listOnTheLeft ? left : right, listOnTheLeft ? right : left})
            if (screen.Contains(candidate)) {
                place = candidate;
                break;
            }
    }
    Move(place.GetPosition());
    if (topLevel)
        offset = GetPosition() - topLevel->GetScreenPosition();
    Show();
    Raise();
    Refresh();
}

void CMPopupFrame::hidePopup()
{
    if (!IsShown())
        return;
    const bool hadFocus = IsActive();
    Hide();
    // The window manager would hand the focus to whichever window had it
    // before (often the main window); the keys belong to the window the
    // pop-up came from.
    if (hadFocus && topLevel && topLevel->IsShown())
        topLevel->Raise();
}

void CMPopupFrame::onClose(wxCloseEvent& event)
{
    if (!event.CanVeto()) {
        event.Skip();
        return;
    }
    event.Veto();
    hidePopup();
}

void CMPopupFrame::onMove(wxMoveEvent& event)
{
    event.Skip();
    if (topLevel && !following)
        offset = GetScreenPosition() - topLevel->GetScreenPosition();
}

void CMPopupFrame::onTopLevelMove(wxMoveEvent& event)
{
    event.Skip();
    if (!IsShown())
        return;
    following = true;
    Move(topLevel->GetScreenPosition() + offset);
    following = false;
}

void CMPopupFrame::onTopLevelShow(wxShowEvent& event)
{
    event.Skip();
    if (!event.IsShown())
        hidePopup();
}

} // namespace GUI
