#pragma once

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

} // namespace GUI
