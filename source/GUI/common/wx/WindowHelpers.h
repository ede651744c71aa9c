#pragma once

#include <wx/gdicmn.h>

#include <exception>

class wxWindow;

// Helpers over the window tree. Each takes a window pointer and throws
// `Exception` of kind ET_NULL_POINTER, details "NULL pointer passed to
// GUI::<name>", when it is null. GUI thread only.
namespace GUI
{

/// The window itself when it is a top-level window, else its nearest
/// top-level ancestor, else its outermost ancestor; null for a window that is
/// not top-level and has no parent.
wxWindow* getBaseWindow(wxWindow* window);

/// The outermost ancestor (the window itself when it has no parent).
wxWindow* getRootWindow(wxWindow* window);

/// Gives `window` a copy of its root window's accelerator table, so that a
/// child frame answers Ctrl+Z and Ctrl+Y like the main frame.
void copyRootWindowAcceleratorTable(wxWindow* window);

/// Logs the message of `error` (not null), as `GUI::ErrorMessage` words it,
/// as one error once the window's current event has been handled: a window
/// that fails while painting must not open a message window from inside its
/// paint handler, which would make it paint, and fail, again underneath.
void logErrorAfterEvent(wxWindow* window, std::exception_ptr error);

/// Makes Esc close `window` (a top-level window), as it closes a dialog: the
/// close request a click on its close box makes. Esc with a modifier is left
/// to the window.
void closeOnEscape(wxWindow* window);

/// The content of `window`'s top-level window (`getBaseWindow`) on the
/// screen: its client area (below its menu bar, above its status bar) less
/// the toolbars its dock manager has docked along the edges.
wxRect contentOnScreen(wxWindow* window);

/// The usable area of the screen that shows `window` (the first screen when
/// the window is on none).
wxRect screenAreaOf(wxWindow* window);

/// How a window is placed over its parent's content (`WindowPlacement`).
enum ContentPlacement
{
    CP_CENTRED,
    CP_CORNER
};

/// The top-left corner for a top-level window of `size` that opens over the
/// content of `parent`'s top-level window: centred on it or at its top-left
/// corner, never over the parent's menus, wholly on the screen.
wxPoint placeOverContent(wxWindow* parent, const wxSize& size, ContentPlacement how);

/// Moves the top-level `window` to `target` (screen pixels) now, before it
/// is shown, and once more when it is next mapped on the screen: a window
/// manager may place a newly shown window by a rule of its own whatever
/// position the program asked for (openbox does), but it moves a window on
/// the screen where the program asks.
void moveWhenShown(wxWindow* window, const wxPoint& target);

/// `rect`'s top-left corner moved as little as needed to lie over the
/// content of `parent`'s top-level window and on the screen: where a window
/// the user has moved opens again.
wxPoint keepOverContent(wxWindow* parent, const wxRect& rect);

} // namespace GUI
