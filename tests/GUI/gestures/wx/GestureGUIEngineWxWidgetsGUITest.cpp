// The wxWidgets forms of the gesture engine on a plain window: what the mouse
// and keyboard adapters emit for toolkit events (held buttons, modifier keys,
// GTK's double-click sequence), how pointers reach the window, and pointer
// files read with their hot spot.

#include "GUI/gestures/wx/GestureGUIEngineWxWidgets.h"

#include "GUI/common/wx/DataDirectory.h"
#include "GUI/gestures/GECoordinateConverter.h"
#include "GUI/gestures/GEKeyboardEventHandler.h"
#include "GUI/gestures/GEMouseEventHandler.h"
#include "foundation/FileLoadException.h"
#include "support/GUITestHarness.h"

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace GUI;

namespace
{

/// Window height from the window itself; conversions are not used here.
class WindowConverter : public GECoordinateConverter
{
public:
    // The window is borrowed; it belongs to its parent frame and must outlive the converter's use.
    explicit WindowConverter(wxWindow* window) : window(window) {}
    bool screenToVirtual(double*, double*, bool, int) override { return true; }
    bool virtualToScreen(double*, double*, int) override { return true; }
    double getScale() override { return 1.0; }
    double getRotation() override { return 0.0; }
    void getWindowSize(int* width, int* height) override
    {
        // Either pointer may be null when the caller wants one dimension.
        if (width)
            *width = window->GetClientSize().x;
        if (height)
            *height = window->GetClientSize().y;
    }
    int getWindowWidth() override { return window->GetClientSize().x; }
    int getWindowHeight() override { return window->GetClientSize().y; }

private:
    wxWindow* window;
};

/// Logs button events as "b<action>:<button>:<held>@<id>" and boundary and
/// key events likewise.
class LoggingHandler : public GEMouseEventHandler
{
public:
    int onButton(int windowId, int action, int button, int held, int, int, int) override
    {
        // The tests below show action 0 as a press, 1 as a release and 2 as a double click. The
        // suffix is "@out" for window id -1, which stands for a position outside the window, and
        // is left off for other ids.
        log.push_back("b" + std::to_string(action) + ":" + std::to_string(button) + ":" + std::to_string(held) +
                      (windowId == -1 ? "@out" : ""));
        // Returning 0 leaves the event to other handlers, so logging does not change what is
        // observed.
        return 0;
    }
    int onMove(int windowId, int, int, int, int) override
    {
        log.push_back(windowId == -1 ? "move@out" : "move");
        return 0;
    }
    int onBoundary(int, bool entering, int, int, int held, int) override
    {
        log.push_back((entering ? "enter:" : "leave:") + std::to_string(held));
        return 0;
    }
    std::vector<std::string> log;
};

// Logs "key<character>:<modifiers>" or "special<code>:<modifiers>", followed by d for down or u
// for up: "key65:1d" is a press of A with Shift held.
class KeyLogger : public GEKeyboardEventHandler
{
public:
    int onKey(int, int character, int modifiers, int, int, bool down, int) override
    {
        log.push_back("key" + std::to_string(character) + ":" + std::to_string(modifiers) + (down ? "d" : "u"));
        return 0;
    }
    int onSpecialKey(int, int code, int modifiers, int, int, bool down, int) override
    {
        log.push_back("special" + std::to_string(code) + ":" + std::to_string(modifiers) + (down ? "d" : "u"));
        return 0;
    }
    std::vector<std::string> log;
};

class AdapterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Adapters", wxPoint(30, 30), wxSize(300, 220));
        window = new wxPanel(frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(window, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // The frame has to be on screen before the adapters are attached. If it does not appear,
        // SetUp ends here and the test body is skipped, but TearDown still runs, with gui empty.
        ASSERT_TRUE(GUITest::showAndWait(frame));
        gui = std::make_unique<GestureGUIEngineWxWidgets>(window, std::make_shared<WindowConverter>(window));
        // The bare pointer is valid for as long as gui lives. The cast relies on the wxWidgets
        // engine having made its own kind of mouse.
        mouse = static_cast<GEMouseWxWidgets*>(gui->getGestureEngine()->getMouse().get());
        // Replaces the question whether the pointer is really over the window, so that the result
        // does not depend on the desktop. The flag is read at each call, so a test can change it
        // midway.
        mouse->setInsideProbe([this](wxWindow*) { return inside; });
        gui->getGestureEngine()->addMouseEventHandler(handler, false);
        gui->getGestureEngine()->addKeyboardEventHandler(keys, false);
    }

    void TearDown() override
    {
        // The engine goes first because it works on the window. Destroy() merely schedules the
        // frame for deletion, and pumping events lets that happen before the next test.
        gui.reset();
        frame->Destroy();
        GUITest::pumpEvents();
    }

    /// A mouse event as the toolkit delivers it; stamp 0 means "synthetic".
    void send(wxEventType type, wxPoint at, long stamp = 0, bool left = false, bool right = false)
    {
        // The event is handed straight to the window's handler chain and processed before
        // ProcessEvent() returns, so the log can be read right away. Button states are false
        // unless given, even for a press.
        wxMouseEvent event(type);
        event.SetEventObject(window);
        event.SetId(window->GetId());
        event.SetPosition(at);
        event.SetTimestamp(stamp);
        event.m_leftDown = left;
        event.m_rightDown = right;
        window->GetEventHandler()->ProcessEvent(event);
    }

    /// A key event as wxGTK makes it (the GDK key value as raw code).
    void key(wxEventType type, int keyCode, int rawCode, int modifiers, wxChar unicode = 0)
    {
        // Of the modifiers just Shift and Alt are carried over; other bits in the argument have no
        // effect.
        wxKeyEvent event(type);
        event.SetEventObject(window);
        event.SetId(window->GetId());
        event.m_keyCode = keyCode;
        event.m_uniChar = unicode;
        event.m_rawCode = static_cast<wxUint32>(rawCode);
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        event.SetAltDown((modifiers & wxMOD_ALT) != 0);
        window->GetEventHandler()->ProcessEvent(event);
    }

    // Neither pointer owns anything here: the frame is destroyed in TearDown and takes its child
    // window with it.
    wxFrame* frame = nullptr;
    wxPanel* window = nullptr;
    std::unique_ptr<GestureGUIEngineWxWidgets> gui;
    GEMouseWxWidgets* mouse = nullptr;
    std::shared_ptr<LoggingHandler> handler = std::make_shared<LoggingHandler>();
    std::shared_ptr<KeyLogger> keys = std::make_shared<KeyLogger>();
    bool inside = true;
};

} // namespace

TEST_F(AdapterFixture, Buttons_KeepTheHeldBits)
{
    // The event's own flag says the left button is up, so the held bit 1 in "b0:0:1" must come
    // from the press itself.
    send(wxEVT_LEFT_DOWN, wxPoint(10, 10));
    send(wxEVT_LEFT_DCLICK, wxPoint(10, 10));
    // Here the held state is taken from the event: left counts 1 and right 4, which makes 5.
    // Buttons pressed or released elsewhere are thus picked up when the pointer comes back.
    send(wxEVT_ENTER_WINDOW, wxPoint(5, 5), 0, true, true);
    EXPECT_EQ(handler->log, (std::vector<std::string>{"b0:0:1", "b2:0:0", "enter:5"}));
    EXPECT_EQ(mouse->getHeldButtons(), 5);
}

TEST_F(AdapterFixture, Outside_ReachesOnlyCaptureHandlers)
{
    inside = false;
    send(wxEVT_MOTION, wxPoint(400, 10));
    EXPECT_TRUE(handler->log.empty());
    // From here the handler is on the capture stack, which also receives events from outside the
    // window. Each capture needs its release, or the mouse stays grabbed.
    handler->captureMouse();
    EXPECT_TRUE(mouse->isCaptured());
    send(wxEVT_MOTION, wxPoint(400, 10));
    handler->releaseMouse();
    EXPECT_FALSE(mouse->isCaptured());
    // Two moves were sent and one is logged: the one before the capture was dropped, and the other
    // carries window id -1.
    EXPECT_EQ(handler->log, (std::vector<std::string>{"move@out"}));
}

TEST_F(AdapterFixture, GtkDoubleClickSequence_EmitsOnePressPerClick)
{
    // wxGTK may deliver the second press of a double click as a press followed
    // by a double-click event; the engine sees what Windows sends.
    send(wxEVT_LEFT_DOWN, wxPoint(20, 20), 1000);
    send(wxEVT_LEFT_UP, wxPoint(20, 20), 1060);
    // This press and the double click after it share the stamp 1120. Together they must give the
    // single entry b2, with no b0 for the press.
    send(wxEVT_LEFT_DOWN, wxPoint(21, 20), 1120);
    send(wxEVT_LEFT_DCLICK, wxPoint(21, 20), 1120);
    send(wxEVT_LEFT_UP, wxPoint(21, 20), 1180);
    EXPECT_EQ(handler->log, (std::vector<std::string>{"b0:0:1", "b1:0:0", "b2:0:0", "b1:0:0"}));

    // A quick second click that does not become a double click is a click.
    handler->log.clear();
    // Starts long after the last release at 1180, so this pair of clicks is not joined to the
    // earlier ones.
    send(wxEVT_LEFT_DOWN, wxPoint(60, 60), 5000);
    send(wxEVT_LEFT_UP, wxPoint(60, 60), 5050);
    send(wxEVT_LEFT_DOWN, wxPoint(60, 60), 5100);
    // No double click followed the press at 5100, so that press must appear as an ordinary b0, and
    // ahead of this release.
    send(wxEVT_LEFT_UP, wxPoint(60, 60), 5150);
    EXPECT_EQ(handler->log, (std::vector<std::string>{"b0:0:1", "b1:0:0", "b0:0:1", "b1:0:0"}));
}

TEST_F(AdapterFixture, ModifierKeys_AreEmittedWithTheirBits)
{
    // wxWidgets reports the modifiers without Shift here, yet bit 1 is expected: a modifier key's
    // own press already counts as held. At the release it is the other way round, with Shift still
    // reported but 0 expected.
    key(wxEVT_KEY_DOWN, WXK_SHIFT, 0xffe1, 0);
    key(wxEVT_KEY_DOWN, 'A', 'A', wxMOD_SHIFT, 'A');
    key(wxEVT_KEY_UP, WXK_SHIFT, 0xffe1, wxMOD_SHIFT);
    key(wxEVT_KEY_DOWN, WXK_ALT, 0xffe9, 0);
    key(wxEVT_KEY_DOWN, WXK_LEFT, 0xff51, wxMOD_ALT);
    key(wxEVT_KEY_UP, WXK_ALT, 0xffe9, wxMOD_ALT);
    // Six events give five entries. The Alt press has none of its own, but its bit 16 appears on
    // the arrow key that follows, and its release is logged with the bit gone.
    EXPECT_EQ(keys->log,
              (std::vector<std::string>{"special13:1d", "key65:1d", "special13:0u", "special25:16d", "special15:0u"}));
}

TEST_F(AdapterFixture, ApplyMousePointer_TouchesTheCursorOncePerChange)
{
    std::shared_ptr<GEMousePointer> cross = GEMousePointer::getStockPointer(5);
    gui->applyMousePointer(cross);
    // The same pointer again must not reach the window, since handlers may ask for it with each
    // mouse move. The count therefore stays at 1.
    gui->applyMousePointer(cross);
    EXPECT_EQ(gui->countCursorChanges(), 1);
    gui->applyMousePointer(nullptr);
    EXPECT_EQ(gui->countCursorChanges(), 2);
    // Null takes the cursor off the window, which leaves it without a valid one of its own.
    EXPECT_FALSE(window->GetCursor().IsOk()); // the default pointer
}

TEST_F(AdapterFixture, PointerFiles_LoadWithTheirHotSpotAndRotate)
{
    const std::string path = std::string(getDataFilePath("images/cursors/rotate.cur").utf8_str());
    auto pointer = std::make_shared<GEMousePointer>(path);
    auto* part = dynamic_cast<GEMousePointerPDWxWidgets*>(pointer->getPlatformPart());
    // Checked with an assertion because the part is dereferenced next; the cast gives null if the
    // platform part is of another kind.
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getHotSpot(), wxPoint(16, 16));
    EXPECT_EQ(part->getImage().GetSize(), wxSize(32, 32));

    // A quarter turn about the centre keeps the hot spot at the centre.
    std::shared_ptr<GEMousePointer> turned = GEMousePointer::createRotatedPointer(pointer, 3.141592653589793 / 2);
    ASSERT_NE(turned, nullptr);
    auto* turnedPart = dynamic_cast<GEMousePointerPDWxWidgets*>(turned->getPlatformPart());
    ASSERT_NE(turnedPart, nullptr);
    EXPECT_EQ(turnedPart->getImage().GetSize(), wxSize(32, 32));
    EXPECT_NEAR(turnedPart->getHotSpot().x, 16, 1);
    EXPECT_NEAR(turnedPart->getHotSpot().y, 16, 1);

    // A stock pointer's hot spot cannot be told.
    EXPECT_EQ(GEMousePointer::createRotatedPointer(GEMousePointer::getStockPointer(1), 1.0), nullptr);
}

TEST_F(AdapterFixture, PointerFiles_ReportWhatWentWrong)
{
    try {
        // The constructor itself reads the file, so a missing one shows up here and not at first
        // use. The details repeat the path as it was passed in.
        GEMousePointer missing(std::string("images/cursors/no-such-pointer.cur"));
        FAIL() << "no exception";
    } catch (const FileLoadException& e) {
        EXPECT_EQ(e.getCode(), 0);
        EXPECT_EQ(e.getTitle(), "File not found");
        EXPECT_EQ(e.getDetails(), "images/cursors/no-such-pointer.cur");
    }

    // Creates an empty file under a fresh name, which is then filled with text that no cursor
    // reader accepts.
    const wxString garbage = wxFileName::CreateTempFileName("lumaret-pointer");
    FILE* file = fopen(garbage.utf8_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs("this is not a cursor", file);
    // Closed before it is loaded, because the text may still sit in the stream's buffer until
    // then.
    fclose(file);
    try {
        GEMousePointer broken{std::string(garbage.utf8_str())};
        FAIL() << "no exception";
    } catch (const FileLoadException& e) {
        // Code 1 tells an unreadable format from a missing file, which gives 0.
        EXPECT_EQ(e.getCode(), 1);
        EXPECT_EQ(e.getTitle(), "File format not recognized");
    }
    // Placed after the catch block, so the file is deleted when the expected exception has been
    // handled.
    wxRemoveFile(garbage);
}

// Stands apart from the fixture because it needs no frame: the constructor has to refuse the null
// window at once, before anything tries to repaint it.
TEST(GestureGUIEngineWxWidgetsAlone, DisplayOverlay_RefusesAMissingWindow)
{
    try {
        DisplayOverlayWxWidgets overlay(nullptr);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
    }
}
