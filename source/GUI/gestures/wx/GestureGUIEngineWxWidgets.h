#pragma once

// The wxWidgets forms of the gesture engine: the mouse, keyboard and window
// adapters that turn one window's toolkit events into engine events, the
// engine and GUI engine built on them, the overlay that repaints the window,
// and the toolkit part of mouse pointers.

#include "GUI/gestures/DisplayOverlay.h"
#include "GUI/gestures/GEKeyboard.h"
#include "GUI/gestures/GEMouse.h"
#include "GUI/gestures/GEMousePointer.h"
#include "GUI/gestures/GEWindowEventEmitter.h"
#include "GUI/gestures/GestureEngine.h"
#include "GUI/gestures/GestureGUIEngine.h"

#include <wx/cursor.h>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/stopwatch.h>

#include <functional>
#include <memory>

class wxWindow;
class wxWindowDestroyEvent;

namespace GUI
{

class GestureEngine;

/// The toolkit cursor of a `GEMousePointer`. Pointers read from files keep
/// their image and hot spot, so that rotated copies can be made of them.
class GEMousePointerPDWxWidgets : public GEMousePointerPD
{
public:
    explicit GEMousePointerPDWxWidgets(std::shared_ptr<wxCursor> cursor) : cursor(std::move(cursor)) {}
    GEMousePointerPDWxWidgets(std::shared_ptr<wxCursor> cursor, const wxImage& image, wxPoint hotSpot)
        : cursor(std::move(cursor)), image(image), hotSpot(hotSpot)
    {}

    const std::shared_ptr<wxCursor>& getCursor() const { return cursor; }
    /// The image the cursor was made from; invalid for stock cursors.
    const wxImage& getImage() const { return image; }
    wxPoint getHotSpot() const { return hotSpot; }

private:
    std::shared_ptr<wxCursor> cursor;
    wxImage image;
    wxPoint hotSpot = wxDefaultPosition;
};

/// Makes stock cursors (by name: the toolkit's enum numbering differs per
/// port), reads cursor files with their hot spot and turns their images.
/// Installed by `installMousePointerPlatform`.
class GEMousePointerPlatformWxWidgets : public GEMousePointerPlatform
{
public:
    std::unique_ptr<GEMousePointerPD> makeStock(int type) override;
    std::unique_ptr<GEMousePointerPD> loadFile(const std::string& path) override;
    std::unique_ptr<GEMousePointerPD> rotate(const GEMousePointerPD& pointer, double angle) override;
};

/// Installs the wxWidgets pointer platform once (GUI thread; later calls do
/// nothing).
void installMousePointerPlatform();

/// Decides whether the pointer is inside the adapter's window. The default
/// asks the system for the cursor position; tests replace it.
using GEInsideProbe = std::function<bool(wxWindow* window)>;
bool cursorIsInsideWindow(wxWindow* window);

/// The mouse adapter of one window: keeps the held-button bits, the capture
/// stack and the toolkit's mouse capture. Positions go to the engine in the
/// window's device pixels (the toolkit's times its scale factor, 2 on a
/// screen GTK scales by 2), in which the display panel draws and converts. Events are skipped (left to the
/// toolkit) when the engine's status is 1 or less; a capture loss never is.
///
/// GTK delivers the second press of a double click both as a press and as a
/// double-click event; the adapter holds such a press back until it sees
/// whether the double click follows, so that it emits what Windows sends
/// (press, release, double-click, release) and no second drag starts.
class GEMouseWxWidgets : public GEMouse
{
public:
    GEMouseWxWidgets(wxWindow* window, std::shared_ptr<GECoordinateConverter> converter);
    ~GEMouseWxWidgets() override;

    void addCaptureHandler(const std::shared_ptr<GEMouseEventHandler>& handler) override;
    void removeCaptureHandler(const std::shared_ptr<GEMouseEventHandler>& handler) override;

    /// The engine that supplies the time (not owned; it owns this adapter).
    void setEngine(GestureEngine* owner) { engine = owner; }
    void setInsideProbe(GEInsideProbe probe) { insideProbe = std::move(probe); }
    int getHeldButtons() const { return heldButtons; }
    bool isCaptured() const { return captured; }

private:
    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onWindowDestroy(wxWindowDestroyEvent& event);
    int emitPress(int windowId, int button, int x, int y, int time);
    int flushHeldPress();
    /// wxGTK: whether this press is the second one of a double click.
    bool opensDoubleClick(int button, const wxMouseEvent& event);
    int windowHeight() const;
    /// The window's device pixels per toolkit pixel.
    int pixelRatio() const;
    int time() const;

    wxWindow* window;
    GestureEngine* engine = nullptr;
    GEInsideProbe insideProbe;
    int heldButtons = 0;
    bool captured = false;
    // The last press per button, in toolkit time, for the double-click check.
    long lastPressTime[5] = {0, 0, 0, 0, 0};
    wxPoint lastPressPoint[5];
    bool hasLastPress[5] = {false, false, false, false, false};
    // A press held back because it may open a double click.
    struct HeldPress
    {
        bool pending = false;
        int windowId = 0, button = 0, x = 0, y = 0, time = 0;
    } heldPress;
};

/// The keyboard adapter of one window: char-hook and key-down events are
/// presses, key-up events releases; keeps the modifier bits (see
/// `translateKey`).
class GEKeyboardWxWidgets : public GEKeyboard
{
public:
    explicit GEKeyboardWxWidgets(wxWindow* window);
    ~GEKeyboardWxWidgets() override;

    void setEngine(GestureEngine* owner) { engine = owner; }
    int getModifiers() const { return modifiers; }

private:
    void onKey(wxKeyEvent& event);
    void onWindowDestroy(wxWindowDestroyEvent& event);

    wxWindow* window;
    GestureEngine* engine = nullptr;
    int modifiers = 0;
};

/// The resize and scroll adapter of one window.
class GEWindowEventEmitterWxWidgets : public GEWindowEventEmitter
{
public:
    GEWindowEventEmitterWxWidgets(wxWindow* window, std::shared_ptr<GECoordinateConverter> converter);
    ~GEWindowEventEmitterWxWidgets() override;

    void setEngine(GestureEngine* owner) { engine = owner; }

private:
    void onScroll(wxScrollWinEvent& event);
    void onSize(wxSizeEvent& event);
    void onWindowDestroy(wxWindowDestroyEvent& event);

    wxWindow* window;
    GestureEngine* engine = nullptr;
    int scrollX = 0;
    int scrollY = 0;
};

/// The gesture engine of one window, built on the three adapters; its time is
/// a stopwatch started at construction.
class GestureEngineWxWidgets : public GestureEngine
{
public:
    GestureEngineWxWidgets(wxWindow* window, std::shared_ptr<GECoordinateConverter> converter,
                           std::shared_ptr<DisplayOverlay> overlay);
    int getTime() override;

    GEMouseWxWidgets* getMouseAdapter() const;

private:
    struct Adapters;
    GestureEngineWxWidgets(Adapters adapters, std::shared_ptr<GECoordinateConverter> converter,
                           std::shared_ptr<DisplayOverlay> overlay);
    wxStopWatch stopwatch;
};

/// Repaints its window when asked.
class DisplayOverlayWxWidgets : public DisplayOverlay
{
public:
    /// Throws `Exception` ET_NULL_POINTER (empty details) without a window.
    explicit DisplayOverlayWxWidgets(wxWindow* window);
    ~DisplayOverlayWxWidgets() override;
    /// Refresh with erasing; with now, also Update. Nothing once the window
    /// is destroyed.
    void refresh(bool now) override;

private:
    void onWindowDestroy(wxWindowDestroyEvent& event);

    wxWindow* window;
};

/// The gesture GUI engine of a display panel's canvas: its own display
/// overlay and gesture engine on the window; puts the winning pointer on the
/// window.
class GestureGUIEngineWxWidgets : public GestureGUIEngine
{
public:
    GestureGUIEngineWxWidgets(wxWindow* window, std::shared_ptr<GECoordinateConverter> converter);
    ~GestureGUIEngineWxWidgets() override;

    /// Nothing when it is the pointer last applied; otherwise the window's
    /// cursor becomes the pointer's, or the default for an empty pointer.
    void applyMousePointer(const std::shared_ptr<GEMousePointer>& pointer) override;

    /// How often the window's cursor was set (for tests).
    int countCursorChanges() const { return cursorChanges; }

private:
    void onWindowDestroy(wxWindowDestroyEvent& event);

    wxWindow* window;
    std::shared_ptr<GEMousePointer> lastApplied;
    int cursorChanges = 0;
};

} // namespace GUI
