#pragma once

// Helpers of the gui tests: real wxWidgets windows, driven as a person would
// drive them.
//
// A program linked with lumaret_guitest_main has, before its first test runs:
// an X server of its own (a private Xvfb, so that tests running in parallel do
// not cover each other's windows or take each other's focus;
// LUMARET_GUI_TEST_DISPLAY=shared uses $DISPLAY instead), one wxApp
// (application name "Lumaret", all image handlers), an active event loop (so
// wxYield and the helpers below process events), wx asserts and the toolkit's
// (GTK's) critical messages turned into gtest failures, wx log messages sent
// to stderr instead of message boxes, and a modal-dialog guard that fails the
// test and cancels any modal dialog a test did not announce with
// wxTEST_DIALOG (see <wx/testing.h>). Nothing can therefore wait for a person.
//
// Every helper runs on the main thread, the GUI thread of the program.

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxAuiToolBar;
class wxGLCanvas;
class wxLog;
class wxWindow;
class wxTopLevelWindow;

namespace GUITest
{

/// While it lives, modal dialogs open for real, each with its own loop, and
/// the guard does not cancel them: for a test of what ends modal loops. Such
/// a dialog waits until the code under test ends it (a test that fails hangs
/// until CTest's limit ends it). One at a time.
class RealModalDialogs
{
public:
    RealModalDialogs();
    ~RealModalDialogs();
    RealModalDialogs(const RealModalDialogs&) = delete;
    RealModalDialogs& operator=(const RealModalDialogs&) = delete;
};

/// Processes every pending event (and idle handlers) once, without waiting.
void pumpEvents();

/// The time a wait of `timeoutMs` (what a quiet machine needs) is given
/// before it fails: fifteen times as much, at least 30 s, so that a test
/// passes on a machine at load 30 too. Every wait of the harness uses it.
int loadTolerantMs(int timeoutMs);

/// Pumps events, sleeping a few milliseconds between rounds, until
/// `condition` holds or `loadTolerantMs(timeoutMs)` has passed. Returns the
/// last value of the condition, so callers write ASSERT_TRUE(waitFor(...));
/// it is for waiting for what must happen, never for showing that something
/// does not.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

/// Pumps events for about `ms` milliseconds (for timers and for the X server
/// to settle); use waitFor when there is something to wait for.
void pumpFor(int ms);

/// Shows `window` and waits until it is on screen with a non-empty client
/// area whose size has stopped changing. False after `loadTolerantMs(timeoutMs)`.
bool showAndWait(wxTopLevelWindow* window, int timeoutMs = 5000);

/// Waits until the OpenGL canvas is on screen with a client area of `size`,
/// both as the toolkit sees it and as the X server has the canvas's window,
/// which is what OpenGL draws into. The toolkit knows a new size first; a
/// picture drawn before the server has it goes into a buffer of the old size,
/// which the next OpenGL call may replace by an empty one of the new size.
/// False after `loadTolerantMs(timeoutMs)`.
bool waitForCanvasSize(wxGLCanvas* canvas, wxSize size, int timeoutMs = 5000);

/// The size the X server has the OpenGL canvas's window at now (what OpenGL
/// draws into and a person sees), after every request the toolkit made
/// before; 0 x 0 when the canvas has no window.
wxSize nativeCanvasSize(wxGLCanvas* canvas);

/// Sends a synthetic mouse event of `type` (wxEVT_LEFT_DOWN, wxEVT_MOTION,
/// ...) at `position` (client coordinates of `target`) straight to the
/// target's handlers, as the toolkit would deliver it. Button state and
/// modifiers follow the event type and `modifiers` (wxMOD_* bits). Returns
/// whether a handler processed it without skipping.
bool sendMouse(wxWindow* target, wxEventType type, wxPoint position = wxPoint(0, 0), int modifiers = wxMOD_NONE);

/// Sends a synthetic key event (wxEVT_KEY_DOWN, wxEVT_KEY_UP or wxEVT_CHAR)
/// with `keyCode` (a WXK_ code or a character) to `target`'s handlers.
bool sendKey(wxWindow* target, wxEventType type, int keyCode, int modifiers = wxMOD_NONE);

/// A left-button drag through the system's pointer (real input, XTest) from
/// one screen point to another, in four steps, with the events of each step
/// processed.
void dragWithPointer(wxPoint from, wxPoint to);

/// Presses and releases the left button over the middle of a tool of a
/// toolbar, then processes what that set going.
void clickTool(wxAuiToolBar* toolbar, int toolId);

/// Key down then key up of `keyCode` on `target`.
void pressKey(wxWindow* target, int keyCode, int modifiers = wxMOD_NONE);

/// Sends wxEVT_SET_FOCUS or wxEVT_KILL_FOCUS to `target` (`other` is the
/// window that gets or loses the focus in exchange; may be null).
bool sendFocus(wxWindow* target, wxEventType type, wxWindow* other = nullptr);

/// What `window` shows on screen now: its whole area (client and
/// decorations) read back from the X server after pending drawing was done.
/// OpenGL canvases are included. In the window's own (toolkit) pixels, on a
/// screen the toolkit scales too. An empty image when the window is not on
/// screen.
wxImage screenshot(wxWindow* window);
/// The same without drawing anything first and without running the event
/// loop: what is on screen at this very moment (for a check made from
/// inside an event handler, where running the loop would change the answer).
wxImage screenshotAsIs(wxWindow* window);

/// The colour of the pixel at `position` (window coordinates) of a screenshot.
wxColour pixelAt(const wxImage& image, wxPoint position);

/// Saves `image` as PNG under $LUMARET_TEST_SCREENSHOTS (default: the system
/// temporary folder) as `<name>.png`, for looking at a window by eye. Returns
/// the file path, or an empty text when saving failed.
wxString saveScreenshot(const wxImage& image, const wxString& name);

/// Collects wx log messages (wxLogError, wxLogWarning, ...) while it lives,
/// instead of printing them, so a test can check what the toolkit or the
/// program reported.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& messages() const;
    /// True when some collected message contains `fragment`.
    bool contains(const std::string& fragment) const;

private:
    class Target;
    std::unique_ptr<Target> target_; // active wx log target while this lives; deleted by the destructor
    wxLog* previous_;                // the target active before, made active again by the destructor
};

} // namespace GUITest
