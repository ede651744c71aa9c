/*
 * Finds windows in the parent chain, works out where a new window may lie, and attaches small
 * behaviours to windows. The placement functions build on each other: the base window gives the
 * client area, docked toolbars are cut from it, and that rectangle and the display's usable area
 * go to the WindowPlacement rules. A position obtained this way can be given to moveWhenShown,
 * which applies it at once and again through a GTK signal.
 */
#include "GUI/common/wx/WindowHelpers.h"

#include "GUI/common/ErrorMessage.h"
#include "GUI/common/WindowPlacement.h"
#include "foundation/Exception.h"

#include <wx/accel.h>
#include <wx/aui/framemanager.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/window.h>

#include <glib-object.h>
#include <gtk/gtk.h>

#include <algorithm>

namespace GUI
{

wxWindow* getBaseWindow(wxWindow* window)
{
    if (!window)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::getBaseWindow");
    if (window->IsTopLevel())
        return window;
    // Trails the walk by one step, so a chain without a top-level window still yields its last
    // ancestor; without any parent it stays null.
    wxWindow* outermost = nullptr;
    for (wxWindow* ancestor = window->GetParent(); ancestor; ancestor = ancestor->GetParent()) {
        if (ancestor->IsTopLevel())
            return ancestor;
        outermost = ancestor;
    }
    return outermost;
}

wxWindow* getRootWindow(wxWindow* window)
{
    if (!window)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::getRootWindow");
    // Unlike getBaseWindow, this does not stop at a top-level window: for a dialog owned by a
    // frame it goes on to the frame.
    while (window->GetParent())
        window = window->GetParent();
    return window;
}

void copyRootWindowAcceleratorTable(wxWindow* window)
{
    if (!window)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::copyRootWindowAcceleratorTable");
    const wxAcceleratorTable* table = getRootWindow(window)->GetAcceleratorTable();
    // A root without a table clears the window's own table instead of leaving the old one in
    // place.
    window->SetAcceleratorTable(table ? *table : wxNullAcceleratorTable);
}

void logErrorAfterEvent(wxWindow* window, std::exception_ptr error)
{
    if (!window)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::logErrorAfterEvent");
    // The text is made now and captured by value, so the queued call needs neither the exception
    // nor this stack frame. If the window is destroyed first, its pending call is dropped with it.
    const std::string message =
        ErrorMessage::of(error, [](const char* text) { return wxGetTranslation(text).utf8_string(); }).message;
    window->CallAfter([message]() { wxLogError("%s", wxString::FromUTF8(message)); });
}

namespace
{
WindowPlacement::Rect toPlacement(const wxRect& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}

/// Where a window goes once it is mapped; freed with the signal connection.
struct MapTarget
{
    int x = 0;
    int y = 0;
};

/// GTK's "map-event" of a toplevel, after the window manager has placed and
/// mapped it: asks for the program's position again, once.
gboolean moveOnMap(GObject* widget, void*, gpointer data)
{
    const auto* target = static_cast<const MapTarget*>(data);
    // The toolkit has no call for it.
    gtk_window_move(GTK_WINDOW(widget), target->x, target->y);
    // Matches function and data, so only this connection goes. Its destroy function frees the
    // target, which is why the move reads it first and nothing uses it afterwards.
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(moveOnMap), data);
    return FALSE;
}
} // namespace

void closeOnEscape(wxWindow* window)
{
    if (!window)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::closeOnEscape");
    // A frame, unlike a dialog, has no key of its own for this.
    window->Bind(wxEVT_CHAR_HOOK, [window](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers()) {
            // Without Skip the hook would swallow the key, and no control in the window would
            // receive it.
            event.Skip();
            return;
        }
        window->Close();
    });
}

wxRect contentOnScreen(wxWindow* window)
{
    if (!window)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::contentOnScreen");
    wxWindow* top = getBaseWindow(window);
    if (!top)
        top = window;
    const wxPoint origin = top->ClientToScreen(wxPoint(0, 0));
    const wxSize client = top->GetClientSize();
    // The four edges are in client coordinates, like the pane rectangles, and each docked toolbar
    // can only push its own edge inwards.
    int left = 0;
    int right = client.x;
    int upper = 0;
    int lower = client.y;
    // The toolbars docked along the edges are the window's controls, not its
    // content: a window opened over them would hide the tools.
    if (wxAuiManager* manager = wxAuiManager::GetManager(top)) {
        const wxAuiPaneInfoArray& panes = manager->GetAllPanes();
        for (size_t i = 0; i < panes.GetCount(); ++i) {
            const wxAuiPaneInfo& pane = panes.Item(i);
            // Hidden, floating or empty toolbars cover nothing along the edges.
            if (!pane.IsToolbar() || !pane.IsShown() || !pane.IsDocked() || pane.rect.IsEmpty())
                continue;
            switch (pane.dock_direction) {
            case wxAUI_DOCK_TOP:
                // GetBottom is the last row inside the pane, hence the + 1: a toolbar at y 0 with
                // height 30 gives 29 + 1 = 30, the first free row. A second one below it, also 30
                // high, raises that to 60.
                upper = std::max(upper, pane.rect.GetBottom() + 1);
                break;
            case wxAUI_DOCK_BOTTOM:
                lower = std::min(lower, pane.rect.y);
                break;
            case wxAUI_DOCK_LEFT:
                left = std::max(left, pane.rect.GetRight() + 1);
                break;
            case wxAUI_DOCK_RIGHT:
                right = std::min(right, pane.rect.x);
                break;
            default:
                break;
            }
        }
    }
    // When the toolbars leave no room, the whole client area is returned, so callers do not get an
    // empty or negative size from them.
    if (right <= left || lower <= upper)
        return wxRect(origin, client);
    return wxRect(origin.x + left, origin.y + upper, right - left, lower - upper);
}

wxRect screenAreaOf(wxWindow* window)
{
    if (!window)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::screenAreaOf");
    // The index is negative when no display is found, so it is replaced before the cast to
    // unsigned.
    const int index = wxDisplay::GetFromWindow(window);
    return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

wxPoint placeOverContent(wxWindow* parent, const wxSize& size, ContentPlacement how)
{
    if (!parent)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::placeOverContent");
    // Both rectangles are in screen coordinates, so they can be compared and the result used as a
    // window position.
    const WindowPlacement::Rect content = toPlacement(contentOnScreen(parent));
    const WindowPlacement::Rect screen = toPlacement(screenAreaOf(parent));
    const WindowPlacement::Point at =
        how == CP_CENTRED ? WindowPlacement::centredOver(content, screen, size.GetWidth(), size.GetHeight())
                          : WindowPlacement::atCornerOf(content, screen, size.GetWidth(), size.GetHeight());
    return wxPoint(at.x, at.y);
}

void moveWhenShown(wxWindow* window, const wxPoint& target)
{
    if (!window)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::moveWhenShown");
    window->Move(target);
    // Without a native handle there is nothing to connect to, and a window already shown has been
    // placed, so the single move is enough.
    if (!window->GetHandle() || window->IsShown())
        return;
    // The connection owns this target and deletes it when it ends, either after the move or with a
    // widget that was never mapped.
    auto* data = new MapTarget{target.x, target.y};
    g_signal_connect_data(
        G_OBJECT(window->GetHandle()), "map-event", G_CALLBACK(moveOnMap), data,
        [](gpointer freed, GClosure*) { delete static_cast<MapTarget*>(freed); }, static_cast<GConnectFlags>(0));
}

wxPoint keepOverContent(wxWindow* parent, const wxRect& rect)
{
    if (!parent)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::keepOverContent");
    // Only the position is adjusted; the width and height serve to test the fit and are not
    // returned.
    const WindowPlacement::Point at =
        WindowPlacement::within(toPlacement(contentOnScreen(parent)), toPlacement(screenAreaOf(parent)),
                                WindowPlacement::Point{rect.x, rect.y}, rect.width, rect.height);
    return wxPoint(at.x, at.y);
}

} // namespace GUI
