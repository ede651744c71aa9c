/*
 * Connects one wxWidgets window to the gesture engine. Three adapters bind to the window's mouse,
 * keyboard, scroll and size events, convert positions, buttons and keys to the engine's form and
 * emit them; the returned status decides whether the toolkit sees the event too. The engine is
 * built on these adapters and then hands itself to them as their clock, so they report time 0
 * until that has happened. Pointers run the other way: the platform object makes cursors and the
 * GUI engine sets the winning one on the window. Each object that keeps the window pointer clears
 * it when the window is destroyed, because either may go first.
 */
#include "GUI/gestures/wx/GestureGUIEngineWxWidgets.h"

#include "GUI/gestures/GECoordinateConverter.h"
#include "GUI/gestures/GEInputEventDispatchers.h"
#include "GUI/gestures/GEKeyMap.h"
#include "foundation/Exception.h"
#include "foundation/FileLoadException.h"

#include <wx/filename.h>
#include <wx/imagbmp.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace GUI
{

// The map reads the toolkit's key codes in wxWidgets 3.2 numbering.
static_assert(int(WXK_START) == int(GETK_START) && int(WXK_CLEAR) == int(GETK_CLEAR), "toolkit key codes moved");
static_assert(int(WXK_PAUSE) == int(GETK_PAUSE) && int(WXK_NUMPAD_DIVIDE) == int(GETK_NUMPAD_DIVIDE),
              "toolkit key codes moved");
static_assert(int(WXK_SPECIAL1) == int(GETK_SPECIAL1) && int(WXK_SPECIAL20) == int(GETK_SPECIAL20),
              "toolkit special keys moved");
static_assert(WXK_LEFT == 314 && WXK_DOWN == 317, "toolkit arrow codes moved");

namespace
{

// ---- Mouse pointers

wxStockCursor stockCursorOf(int type)
{
    // By name: on wxGTK the enum holds an extra entry, so numbers differ.
    static const wxStockCursor kCursors[28] = {
        wxCURSOR_ARROW,        wxCURSOR_RIGHT_ARROW,   wxCURSOR_BULLSEYE,    wxCURSOR_CHAR,
        wxCURSOR_CROSS,        wxCURSOR_HAND,          wxCURSOR_IBEAM,       wxCURSOR_LEFT_BUTTON,
        wxCURSOR_MAGNIFIER,    wxCURSOR_MIDDLE_BUTTON, wxCURSOR_NO_ENTRY,    wxCURSOR_PAINT_BRUSH,
        wxCURSOR_PENCIL,       wxCURSOR_POINT_LEFT,    wxCURSOR_POINT_RIGHT, wxCURSOR_QUESTION_ARROW,
        wxCURSOR_RIGHT_BUTTON, wxCURSOR_SIZENESW,      wxCURSOR_SIZENS,      wxCURSOR_SIZENWSE,
        wxCURSOR_SIZEWE,       wxCURSOR_SIZING,        wxCURSOR_SPRAYCAN,    wxCURSOR_WAIT,
        wxCURSOR_WATCH,        wxCURSOR_BLANK,         wxCURSOR_ARROWWAIT,
        wxCURSOR_SIZING, // type 28 has no stock cursor of its own
    };
    // Types count from 1, so type 1 reads entry 0. The index is not checked here: callers must
    // pass 1 to 28.
    return kCursors[type - 1];
}

// The instance is built on the first call and lives until the program ends, so the plain pointer
// given to GEMousePointer stays valid.
GEMousePointerPlatformWxWidgets& platformInstance()
{
    static GEMousePointerPlatformWxWidgets platform;
    return platform;
}

// wxCursor takes the hot spot from the image's options, so it is written into a copy before the
// cursor is made. The unchanged image and the hot spot are kept beside the cursor, which is what
// lets rotate work on the result again.
std::unique_ptr<GEMousePointerPD> cursorFromImage(const wxImage& image, wxPoint hotSpot)
{
    wxImage withHotSpot = image;
    withHotSpot.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hotSpot.x);
    withHotSpot.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hotSpot.y);
    auto cursor = std::make_shared<wxCursor>(withHotSpot);
    return std::make_unique<GEMousePointerPDWxWidgets>(cursor, image, hotSpot);
}

} // namespace

std::unique_ptr<GEMousePointerPD> GEMousePointerPlatformWxWidgets::makeStock(int type)
{
    return std::make_unique<GEMousePointerPDWxWidgets>(std::make_shared<wxCursor>(stockCursorOf(type)));
}

std::unique_ptr<GEMousePointerPD> GEMousePointerPlatformWxWidgets::loadFile(const std::string& path)
{
    // The cursor format is registered only when missing, as a second handler of the same type
    // would be refused. wxImage owns the handler from here on.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_CUR))
        wxImage::AddHandler(new wxCURHandler);
    const wxString name = wxString::FromUTF8(path.c_str());
    // Checked before loading, so that a missing or unreadable file is told apart from one whose
    // content is not an image.
    if (!wxFileName::IsFileReadable(name))
        throw FileLoadException(FileLoadException::NOT_FOUND, path);
    wxImage image;
    {
        wxLogNull quiet; // the failure is reported by the exception
        if (!image.LoadFile(name, wxBITMAP_TYPE_ANY) || !image.IsOk())
            throw FileLoadException(FileLoadException::NOT_RECOGNIZED, path);
    }
    // Formats that carry no hot spot leave it at the top left corner.
    wxPoint hotSpot(0, 0);
    if (image.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_X))
        hotSpot.x = image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X);
    if (image.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y))
        hotSpot.y = image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y);
    return cursorFromImage(image, hotSpot);
}

// Turns the kept image about its hot spot by an angle in radians, then cuts the result back to the
// size of the source, so that repeated turns do not make the cursor grow. The hot spot is carried
// through both steps, and the result can be turned again.
std::unique_ptr<GEMousePointerPD> GEMousePointerPlatformWxWidgets::rotate(const GEMousePointerPD& pointer, double angle)
{
    auto* part = dynamic_cast<const GEMousePointerPDWxWidgets*>(&pointer);
    // Only pointers read from files keep their image and hot spot; the hot
    // spot of a stock cursor cannot be told, which gives no rotated pointer.
    if (!part || !part->getImage().IsOk() || part->getHotSpot() == wxDefaultPosition) {
        wxLogDebug("GEMousePointer::createRotatedPointer: the pointer's hot spot is unknown");
        return nullptr;
    }
    const wxImage& source = part->getImage();
    const int w0 = source.GetWidth();
    const int h0 = source.GetHeight();
    const wxPoint hot = part->getHotSpot();
    wxPoint offset;
    // The turned image is usually larger than the source, and offset tells where its corner lies
    // relative to the old one. Subtracting it gives the hot spot in the turned image: 16 with an
    // offset of -7 becomes 23.
    wxImage turned = source.Rotate(angle, hot, true, &offset);
    const int hx = hot.x - offset.x;
    const int hy = hot.y - offset.y;
    // The cut is centred on the hot spot but pushed back inside the turned image. With a source 32
    // wide, a turned width of 46 and hx 23, left is min(23 - 16, 46 - 32) = 7 and the new hot spot
    // is 16. With hx 5 the first term is -11, so left becomes 0 and the hot spot stays at 5.
    const int left = std::max(0, std::min(hx - w0 / 2, turned.GetWidth() - w0));
    const int top = std::max(0, std::min(hy - h0 / 2, turned.GetHeight() - h0));
    // The turned image can be smaller than the source on one side, as when a 32 by 16 image is
    // turned by a quarter, and the rectangle must not reach beyond it.
    wxImage cut =
        turned.GetSubImage(wxRect(left, top, std::min(w0, turned.GetWidth()), std::min(h0, turned.GetHeight())));
    return cursorFromImage(cut, wxPoint(hx - left, hy - top));
}

void installMousePointerPlatform()
{
    // A platform set earlier is kept, so one installed beforehand is not replaced when an engine
    // is constructed.
    if (!GEMousePointer::getPlatform())
        GEMousePointer::setPlatform(&platformInstance());
}

// Compares the current system pointer position, not that of an event, with the client area. The
// right and bottom edges are outside: in a width of 100, x may be 0 to 99. A null window counts as
// outside.
bool cursorIsInsideWindow(wxWindow* window)
{
    if (!window)
        return false;
    const wxPoint position = window->ScreenToClient(wxGetMousePosition());
    const wxSize size = window->GetClientSize();
    return position.x >= 0 && position.y >= 0 && position.x < size.x && position.y < size.y;
}

// ---- Mouse

GEMouseWxWidgets::GEMouseWxWidgets(wxWindow* window, std::shared_ptr<GECoordinateConverter> converter)
    : GEMouse(std::move(converter)), window(window), insideProbe(cursorIsInsideWindow)
{
    // This list must match the one in the destructor: a type bound here but not unbound there
    // would leave the window calling a destroyed adapter.
    for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                             wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN,
                             wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK, wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK,
                             wxEVT_MOTION, wxEVT_MOUSEWHEEL, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
        window->Bind(type, &GEMouseWxWidgets::onMouse, this);
    // wxWidgets expects a window that captures the mouse to handle this event and asserts if
    // nobody does.
    window->Bind(wxEVT_MOUSE_CAPTURE_LOST, &GEMouseWxWidgets::onCaptureLost, this);
    window->Bind(wxEVT_DESTROY, &GEMouseWxWidgets::onWindowDestroy, this);
}

GEMouseWxWidgets::~GEMouseWxWidgets()
{
    // Once the window is destroyed its bindings are gone with it, and the pointer must not be
    // used.
    if (!window)
        return;
    // Releasing a capture the window does not have is an error in wxWidgets, so both the adapter's
    // own flag and the window's state are asked.
    if (captured && window->HasCapture())
        window->ReleaseMouse();
    for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                             wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN,
                             wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK, wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK,
                             wxEVT_MOTION, wxEVT_MOUSEWHEEL, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
        window->Unbind(type, &GEMouseWxWidgets::onMouse, this);
    window->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &GEMouseWxWidgets::onCaptureLost, this);
    window->Unbind(wxEVT_DESTROY, &GEMouseWxWidgets::onWindowDestroy, this);
}

void GEMouseWxWidgets::onWindowDestroy(wxWindowDestroyEvent& event)
{
    // Destroy events also travel up from child windows, so only the event of this very window may
    // clear the pointer. Skipping lets the other objects bound to the same event clear theirs.
    if (event.GetEventObject() == window)
        window = nullptr;
    event.Skip();
}

int GEMouseWxWidgets::time() const
{
    return engine ? engine->getTime() : 0;
}

void GEMouseWxWidgets::addCaptureHandler(const std::shared_ptr<GEMouseEventHandler>& handler)
{
    // Only the first handler takes the toolkit's capture; later ones just join the stack. If the
    // window already has the capture through other code, captured stays false and that capture is
    // never released by removeCaptureHandler.
    if (captureStack.isEmpty() && window && !window->HasCapture()) {
        window->CaptureMouse();
        captured = true;
    }
    captureStack.addHandler(handler, false);
}

void GEMouseWxWidgets::removeCaptureHandler(const std::shared_ptr<GEMouseEventHandler>& handler)
{
    captureStack.removeHandler(handler);
    // The capture ends with the last handler. After a capture loss captured is already false, so
    // nothing is released a second time.
    if (captureStack.isEmpty() && captured) {
        captured = false;
        if (window && window->HasCapture())
            window->ReleaseMouse();
    }
}

// Button events carry a kind: 0 for a press, 1 for a release, 2 for a double click. The held
// buttons are those at the time of the call, even for a press that was held back.
int GEMouseWxWidgets::emitPress(int windowId, int button, int x, int y, int when)
{
    return emitButton(windowId, 0, button, heldButtons, x, y, when);
}

int GEMouseWxWidgets::flushHeldPress()
{
    if (!heldPress.pending)
        return 0;
    // Cleared before emitting, so that a handler which causes another mouse event cannot send the
    // same press twice.
    heldPress.pending = false;
    return emitPress(heldPress.windowId, heldPress.button, heldPress.x, heldPress.y, heldPress.time);
}

namespace
{

/// The engine's button (0 left .. 4 second extra) of a toolkit button event,
/// or -1.
int engineButton(const wxMouseEvent& event)
{
    // The toolkit numbers its buttons from 1, so right, 3, becomes 2. An event without a button
    // gives -1.
    const int button = event.GetButton() - wxMOUSE_BTN_LEFT;
    return button >= 0 && button <= 4 ? button : -1;
}

} // namespace

// The height against which y is flipped. The converter's value comes first; without one, the
// client height is scaled to device pixels; without a window it is 0.
int GEMouseWxWidgets::windowHeight() const
{
    if (getCoordinateConverter())
        return getCoordinateConverter()->getWindowHeight();
    return window ? window->GetClientSize().y * pixelRatio() : 0;
}

int GEMouseWxWidgets::pixelRatio() const
{
    // Rounded to a whole factor of at least 1, so that integer positions stay integers: a scale of
    // 1.25 counts as 1 and 1.5 as 2.
    return window ? std::max(1, static_cast<int>(std::lround(window->GetContentScaleFactor()))) : 1;
}

bool GEMouseWxWidgets::opensDoubleClick(int button, const wxMouseEvent& event)
{
#ifdef __WXGTK__
    // Synthetic events carry no time stamp; they never open a double click.
    const long stamp = event.GetTimestamp();
    if (stamp == 0)
        return false;
    const wxPoint point = event.GetPosition();
    const long interval = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    // At least one pixel of drift is allowed, even where the system reports no usable distance.
    const int distanceX = std::max(1, wxSystemSettings::GetMetric(wxSYS_DCLICK_X));
    const int distanceY = std::max(1, wxSystemSettings::GetMetric(wxSYS_DCLICK_Y));
    // The press must follow the last one of the same button soon enough and close enough. With an
    // interval of 400, presses at 1000 and 1300 make a pair; a third at 1500 finds hasLastPress
    // false and counts as a first press.
    const bool second = hasLastPress[button] && stamp - lastPressTime[button] <= interval &&
                        std::abs(point.x - lastPressPoint[button].x) <= distanceX &&
                        std::abs(point.y - lastPressPoint[button].y) <= distanceY;
    // A third press starts counting anew, as the toolkit does.
    hasLastPress[button] = !second;
    lastPressTime[button] = stamp;
    lastPressPoint[button] = point;
    return second;
#else
    (void)button;
    (void)event;
    // On other platforms no press is held back, so heldPress never becomes pending.
    return false;
#endif
}

// Every branch that emits an event first settles a press that was held back: it is sent ahead of
// the new event, or dropped if the new event is its double click. This keeps the order in which
// handlers hear presses, moves and releases.
void GEMouseWxWidgets::onMouse(wxMouseEvent& event)
{
    const int when = time();
    const int ratio = pixelRatio();
    const int x = event.GetX() * ratio;
    // The toolkit measures y downwards from the top, the engine upwards from the bottom: with a
    // height of 600 and a ratio of 2, a toolkit y of 10 becomes 600 - 20 = 580.
    const int y = windowHeight() - event.GetY() * ratio;
    const bool inside = insideProbe ? insideProbe(window) : true;
    // While the mouse is captured, events also arrive from outside the window; they carry the id
    // -1. Enter and leave events below keep the window's id regardless of the probe.
    const int id = inside ? event.GetId() : -1;
    const wxEventType type = event.GetEventType();
    int status = 0;

    if (event.ButtonDown() || event.ButtonUp() || event.ButtonDClick()) {
        const int button = engineButton(event);
        if (button < 0) {
            event.Skip();
            return;
        }
        const int bit = 1 << button;
        if (event.ButtonDown()) {
            status = flushHeldPress();
            // Set before emitting, so a press reports its own button as held. Left is bit 1,
            // middle 2, right 4 and the extra buttons 8 and 16.
            heldButtons |= bit;
            if (opensDoubleClick(button, event)) {
                // wxGTK: a double-click event follows at once; decide then.
                heldPress = HeldPress{true, id, button, x, y, when};
                event.Skip();
                return;
            }
            status = emitPress(id, button, x, y, when);
        } else if (event.ButtonUp()) {
            // A held press that turns out to be an ordinary one must go out before its release,
            // and before its bit is cleared.
            flushHeldPress();
            heldButtons &= ~bit;
            status = emitButton(id, 1, button, heldButtons, x, y, when);
        } else {
            // Dropping the press here leaves the engine with press, release, double click,
            // release.
            if (heldPress.pending && heldPress.button == button)
                heldPress.pending = false; // the press was the double click's own
            else
                flushHeldPress();
            // The press before the double click has set this bit. Clearing it makes the double
            // click, and the moves up to the release, report the button as not held.
            heldButtons &= ~bit;
            status = emitButton(id, 2, button, heldButtons, x, y, when);
        }
    } else if (type == wxEVT_MOTION) {
        flushHeldPress();
        status = emitMove(id, x, y, heldButtons, when);
    } else if (type == wxEVT_MOUSEWHEEL) {
        flushHeldPress();
        // The rotation is given in notches: 120 with a delta of 120 gives 1, and -60 gives half a
        // notch backwards. A delta of 0 gives no rotation instead of a division by zero.
        const int delta = event.GetWheelDelta();
        const float rotation =
            delta != 0 ? static_cast<float>(event.GetWheelRotation()) / static_cast<float>(delta) : 0.0f;
        const int axis = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL ? 1 : 0;
        status = emitWheel(id, axis, rotation, x, y, heldButtons, when);
    } else if (type == wxEVT_ENTER_WINDOW) {
        flushHeldPress();
        // Buttons may have been pressed or released while the pointer was elsewhere, so the bits
        // are read afresh from the event: left and right down give 1 + 4 = 5.
        heldButtons = (event.LeftIsDown() ? 1 : 0) | (event.MiddleIsDown() ? 2 : 0) | (event.RightIsDown() ? 4 : 0) |
                      (event.Aux1IsDown() ? 8 : 0) | (event.Aux2IsDown() ? 16 : 0);
        // The keys follow the pointer onto the picture only within the
        // window that has them: taken in a window that is not the active one,
        // the focus would pull that window in front of the one the person
        // works in (the welcome window at start, the mapping editor).
        if (window) {
            auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
            if (top && top->IsActive())
                window->SetFocus();
        }
        status = emitBoundary(event.GetId(), true, x, y, heldButtons, when);
    } else if (type == wxEVT_LEAVE_WINDOW) {
        flushHeldPress();
        status = emitBoundary(event.GetId(), false, x, y, heldButtons, when);
    }
    // Event types that no branch handles keep status 0 and so go on to the toolkit.
    if (status <= 1)
        event.Skip();
}

void GEMouseWxWidgets::onCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is gone already: drop the state without releasing it.
    captured = false;
    emitCaptureLost(time());
}

// ---- Keyboard

GEKeyboardWxWidgets::GEKeyboardWxWidgets(wxWindow* window) : window(window)
{
    // A char-hook event comes before the key-down event of the same key. Consuming it stops the
    // key-down; skipping it lets the key-down follow, so an unconsumed key can arrive twice as a
    // press, and handlers must bear that.
    window->Bind(wxEVT_CHAR_HOOK, &GEKeyboardWxWidgets::onKey, this);
    window->Bind(wxEVT_KEY_DOWN, &GEKeyboardWxWidgets::onKey, this);
    window->Bind(wxEVT_KEY_UP, &GEKeyboardWxWidgets::onKey, this);
    window->Bind(wxEVT_DESTROY, &GEKeyboardWxWidgets::onWindowDestroy, this);
}

GEKeyboardWxWidgets::~GEKeyboardWxWidgets()
{
    if (!window)
        return;
    window->Unbind(wxEVT_CHAR_HOOK, &GEKeyboardWxWidgets::onKey, this);
    window->Unbind(wxEVT_KEY_DOWN, &GEKeyboardWxWidgets::onKey, this);
    window->Unbind(wxEVT_KEY_UP, &GEKeyboardWxWidgets::onKey, this);
    window->Unbind(wxEVT_DESTROY, &GEKeyboardWxWidgets::onWindowDestroy, this);
}

void GEKeyboardWxWidgets::onWindowDestroy(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == window)
        window = nullptr;
    event.Skip();
}

void GEKeyboardWxWidgets::onKey(wxKeyEvent& event)
{
#ifdef __WXGTK__
    const GEKeyPlatform platform = GEKP_GTK;
#else
    const GEKeyPlatform platform = GEKP_WINDOWS;
#endif
    // Char-hook and key-down events both count as down.
    const bool down = event.GetEventType() != wxEVT_KEY_UP;
    const int toolkitModifiers = (event.ShiftDown() ? GETM_SHIFT : 0) | (event.RawControlDown() ? GETM_CTRL : 0) |
                                 (event.AltDown() ? GETM_ALT : 0) | (event.MetaDown() ? GETM_META : 0);
    const int unicode = event.GetUnicodeKey() == WXK_NONE ? 0 : static_cast<int>(event.GetUnicodeKey());
    const int rawCode = static_cast<int>(event.GetRawKeyCode());
    const int rawFlags = static_cast<int>(event.GetRawKeyFlags());
    // The translation takes the modifier bits left by the previous event and returns the new ones,
    // so every key event must pass through here for them to stay right.
    const GEKeyTranslation translation =
        translateKey(platform, event.GetKeyCode(), unicode, rawCode, rawFlags, toolkitModifiers, modifiers, down);
    // Stored before dispatching, so that handlers and getModifiers agree on the bits after this
    // event.
    modifiers = translation.modifiers;
    const int when = engine ? engine->getTime() : 0;
    int status = 0;
    // A key goes out either as a character or as a special key with an engine code. A translation
    // of neither kind is not dispatched and stays with the toolkit.
    if (translation.kind == GEKeyTranslation::CHARACTER) {
        GEKeyboardKeyEventDispatcher dispatcher(event.GetId(), translation.character, modifiers, rawCode, rawFlags,
                                                down, when);
        status = handlerStack.dispatch(dispatcher);
    } else if (translation.kind == GEKeyTranslation::SPECIAL) {
        GEKeyboardSpecialEventDispatcher dispatcher(event.GetId(), translation.keyCode, modifiers, rawCode, rawFlags,
                                                    down, when);
        status = handlerStack.dispatch(dispatcher);
    }
    if (status <= 1)
        event.Skip();
}

// ---- Window

GEWindowEventEmitterWxWidgets::GEWindowEventEmitterWxWidgets(wxWindow* window,
                                                             std::shared_ptr<GECoordinateConverter> converter)
    : GEWindowEventEmitter(std::move(converter)), window(window)
{
    // As with the mouse, the destructor must unbind the same list.
    for (const auto& type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        window->Bind(type, &GEWindowEventEmitterWxWidgets::onScroll, this);
    window->Bind(wxEVT_SIZE, &GEWindowEventEmitterWxWidgets::onSize, this);
    window->Bind(wxEVT_DESTROY, &GEWindowEventEmitterWxWidgets::onWindowDestroy, this);
}

GEWindowEventEmitterWxWidgets::~GEWindowEventEmitterWxWidgets()
{
    if (!window)
        return;
    for (const auto& type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        window->Unbind(type, &GEWindowEventEmitterWxWidgets::onScroll, this);
    window->Unbind(wxEVT_SIZE, &GEWindowEventEmitterWxWidgets::onSize, this);
    window->Unbind(wxEVT_DESTROY, &GEWindowEventEmitterWxWidgets::onWindowDestroy, this);
}

void GEWindowEventEmitterWxWidgets::onWindowDestroy(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == window)
        window = nullptr;
    event.Skip();
}

void GEWindowEventEmitterWxWidgets::onScroll(wxScrollWinEvent& event)
{
    // A scroll event tells the position of one axis only, so the other is remembered and both are
    // emitted: vertical 40 and then horizontal 10 give (0, 40) and (10, 40).
    if (event.GetOrientation() == wxHORIZONTAL)
        scrollX = event.GetPosition();
    else
        scrollY = event.GetPosition();
    if (emitScroll(event.GetId(), scrollX, scrollY, engine ? engine->getTime() : 0) <= 1)
        event.Skip();
}

void GEWindowEventEmitterWxWidgets::onSize(wxSizeEvent& event)
{
    // In device pixels, as every window position the engine hears.
    const double ratio = window ? std::max(1.0, std::round(window->GetContentScaleFactor())) : 1.0;
    const wxSize size = event.GetSize() * ratio;
    if (emitResize(event.GetId(), size.x, size.y, engine ? engine->getTime() : 0) <= 1)
        event.Skip();
}

// ---- Engines

struct GestureEngineWxWidgets::Adapters
{
    std::shared_ptr<GEKeyboardWxWidgets> keyboard;
    std::shared_ptr<GEMouseWxWidgets> mouse;
    std::shared_ptr<GEWindowEventEmitterWxWidgets> window;
};

// The adapters must exist before the base class is constructed from them, and are needed
// afterwards in their own types for setEngine. This constructor therefore builds them as a bundle
// and delegates to the private one. The window must not be null, as the adapters bind to it at
// once.
GestureEngineWxWidgets::GestureEngineWxWidgets(wxWindow* window, std::shared_ptr<GECoordinateConverter> converter,
                                               std::shared_ptr<DisplayOverlay> overlay)
    : GestureEngineWxWidgets(Adapters{std::make_shared<GEKeyboardWxWidgets>(window),
                                      std::make_shared<GEMouseWxWidgets>(window, converter),
                                      std::make_shared<GEWindowEventEmitterWxWidgets>(window, converter)},
                             converter, std::move(overlay))
{}

GestureEngineWxWidgets::GestureEngineWxWidgets(Adapters adapters, std::shared_ptr<GECoordinateConverter> converter,
                                               std::shared_ptr<DisplayOverlay> overlay)
    : GestureEngine(std::move(converter), std::move(overlay), adapters.window, adapters.mouse, adapters.keyboard)
{
    // The adapters keep a plain pointer back to the engine, as a shared one would form a cycle and
    // neither side would ever be freed.
    adapters.keyboard->setEngine(this);
    adapters.mouse->setEngine(this);
    adapters.window->setEngine(this);
    installMousePointerPlatform();
    // Time 0 is the end of construction.
    stopwatch.Start();
}

int GestureEngineWxWidgets::getTime()
{
    // An int holds about 24.8 days of milliseconds, so code that compares times must allow for
    // wrapping.
    return static_cast<int>(stopwatch.Time());
}

GEMouseWxWidgets* GestureEngineWxWidgets::getMouseAdapter() const
{
    // The cast holds because both constructors hand the base class a GEMouseWxWidgets.
    return static_cast<GEMouseWxWidgets*>(getMouse().get());
}

DisplayOverlayWxWidgets::DisplayOverlayWxWidgets(wxWindow* window) : window(window)
{
    // Checked before the binding below, which would use the null pointer.
    if (!window)
        throw Exception(ET_NULL_POINTER, "");
    window->Bind(wxEVT_DESTROY, &DisplayOverlayWxWidgets::onWindowDestroy, this);
}

DisplayOverlayWxWidgets::~DisplayOverlayWxWidgets()
{
    if (window)
        window->Unbind(wxEVT_DESTROY, &DisplayOverlayWxWidgets::onWindowDestroy, this);
}

void DisplayOverlayWxWidgets::onWindowDestroy(wxWindowDestroyEvent& event)
{
    // Whoever still holds the overlay after its window is gone repaints
    // nothing.
    if (event.GetEventObject() == window)
        window = nullptr;
    event.Skip();
}

void DisplayOverlayWxWidgets::refresh(bool now)
{
    if (!window)
        return;
    // Refresh only marks the window for repainting by a later paint event, so several calls can
    // share one paint. Update carries out the pending paint before returning.
    window->Refresh(true);
    if (now)
        window->Update();
}

// The inner gesture engine gets no overlay; the one made here goes to the GUI engine's base class.
GestureGUIEngineWxWidgets::GestureGUIEngineWxWidgets(wxWindow* window, std::shared_ptr<GECoordinateConverter> converter)
    : GestureGUIEngine(std::make_shared<GestureEngineWxWidgets>(window, converter, nullptr),
                       std::make_shared<DisplayOverlayWxWidgets>(window)),
      window(window)
{
    window->Bind(wxEVT_DESTROY, &GestureGUIEngineWxWidgets::onWindowDestroy, this);
}

GestureGUIEngineWxWidgets::~GestureGUIEngineWxWidgets()
{
    if (window)
        window->Unbind(wxEVT_DESTROY, &GestureGUIEngineWxWidgets::onWindowDestroy, this);
}

void GestureGUIEngineWxWidgets::onWindowDestroy(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == window)
        window = nullptr;
    event.Skip();
}

void GestureGUIEngineWxWidgets::applyMousePointer(const std::shared_ptr<GEMousePointer>& pointer)
{
    // Pointers are compared by identity. Holding lastApplied as a shared pointer keeps the old
    // object alive, so a new pointer cannot appear at its address and be mistaken for it. It
    // starts empty, so an empty pointer at first sets nothing.
    if (pointer == lastApplied)
        return;
    // Returns before lastApplied changes, as nothing was applied.
    if (!window)
        return;
    // An empty pointer and one whose platform part is of another type both give null here, and so
    // the default cursor.
    const auto* part = pointer ? dynamic_cast<GEMousePointerPDWxWidgets*>(pointer->getPlatformPart()) : nullptr;
    window->SetCursor(part && part->getCursor() ? *part->getCursor() : wxNullCursor);
    ++cursorChanges;
    lastApplied = pointer;
}

} // namespace GUI
