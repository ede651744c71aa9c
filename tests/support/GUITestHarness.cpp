#include "support/GUITestHarness.h"

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/glcanvas.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stopwatch.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <thread>

// Last: Xlib defines macros (None, Status, Bool) that clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace GUITest
{

void pumpEvents()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop) {
        ADD_FAILURE() << "no active event loop: is the program linked with lumaret_guitest_main?";
        return;
    }
    // Yield dispatches what the toolkit has queued (GTK main-context sources:
    // X events, timers) and pending wx events; idle handlers run separately.
    loop->YieldFor(wxEVT_CATEGORY_ALL);
    if (wxTheApp) {
        wxTheApp->ProcessPendingEvents();
        // As the toolkit's own loop does: idle handlers that want more run
        // again only while no event of the window system waits.
        while (wxTheApp->ProcessIdle() && !loop->Pending()) {
        }
    }
}

int loadTolerantMs(int timeoutMs)
{
    // What a quiet machine needs, stretched for one at load 30 (on two cores
    // about fifteen times slower); a wait that succeeds ends at once anyway.
    return std::max(timeoutMs * 15, 30000);
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const long limit = loadTolerantMs(timeoutMs);
    const wxStopWatch watch;
    for (;;) {
        pumpEvents();
        if (condition())
            return true;
        if (watch.Time() >= limit)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void pumpFor(int ms)
{
    const wxStopWatch watch;
    while (watch.Time() < ms) {
        pumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pumpEvents();
}

bool showAndWait(wxTopLevelWindow* window, int timeoutMs)
{
    if (!window)
        return false;
    window->Show();
    window->Raise();
    if (!waitFor(
            [window] {
                return window->IsShownOnScreen() && window->GetClientSize().x > 0 && window->GetClientSize().y > 0;
            },
            timeoutMs))
        return false;
    // GTK applies sizes in rounds of size-allocate; the window is ready when
    // its client size has stayed the same for a few rounds.
    wxSize last = window->GetClientSize();
    int stableRounds = 0;
    const wxStopWatch watch;
    while (stableRounds < 5 && watch.Time() < loadTolerantMs(timeoutMs)) {
        pumpFor(10);
        const wxSize now = window->GetClientSize();
        stableRounds = now == last ? stableRounds + 1 : 0;
        last = now;
    }
    window->Update();
    pumpEvents();
    return stableRounds >= 5;
}

bool waitForCanvasSize(wxGLCanvas* canvas, wxSize size, int timeoutMs)
{
    return waitFor(
        [&] {
            if (canvas->GetClientSize() != size || !canvas->IsShownOnScreen())
                return false;
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(wxGetX11Display(), static_cast<Window>(canvas->GetXWindow()), &attributes))
                return false;
            return attributes.map_state == IsViewable && attributes.width == size.x && attributes.height == size.y;
        },
        timeoutMs);
}

wxSize nativeCanvasSize(wxGLCanvas* canvas)
{
    // A round trip on the toolkit's own connection: the server answers after
    // it has carried out everything the toolkit sent before.
    XWindowAttributes attributes;
    if (!canvas->GetXWindow() ||
        !XGetWindowAttributes(wxGetX11Display(), static_cast<Window>(canvas->GetXWindow()), &attributes))
        return wxSize(0, 0);
    return wxSize(attributes.width, attributes.height);
}

namespace
{
void fillModifiers(wxKeyboardState& state, int modifiers)
{
    state.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
    state.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
    state.SetAltDown((modifiers & wxMOD_ALT) != 0);
    state.SetMetaDown((modifiers & wxMOD_META) != 0);
}
} // namespace

bool sendMouse(wxWindow* target, wxEventType type, wxPoint position, int modifiers)
{
    if (!target) {
        ADD_FAILURE() << "sendMouse: no target window";
        return false;
    }
    wxMouseEvent event(type);
    event.SetEventObject(target);
    event.SetId(target->GetId());
    event.SetPosition(position);
    fillModifiers(event, modifiers);
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK)
        event.SetLeftDown(true);
    else if (type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_DCLICK)
        event.SetRightDown(true);
    else if (type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_DCLICK)
        event.SetMiddleDown(true);
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP || type == wxEVT_LEFT_DCLICK)
        event.m_clickCount = type == wxEVT_LEFT_DCLICK ? 2 : 1;
    return target->HandleWindowEvent(event);
}

bool sendKey(wxWindow* target, wxEventType type, int keyCode, int modifiers)
{
    if (!target) {
        ADD_FAILURE() << "sendKey: no target window";
        return false;
    }
    wxKeyEvent event(type);
    event.SetEventObject(target);
    event.SetId(target->GetId());
    event.m_keyCode = keyCode;
    event.m_uniChar = keyCode < WXK_START ? static_cast<wxChar>(keyCode) : static_cast<wxChar>(WXK_NONE);
    fillModifiers(event, modifiers);
    return target->HandleWindowEvent(event);
}

void dragWithPointer(wxPoint from, wxPoint to)
{
    wxUIActionSimulator input;
    input.MouseMove(from);
    pumpFor(80);
    input.MouseDown();
    pumpFor(80);
    for (int step = 1; step <= 4; ++step) {
        input.MouseMove(from + (to - from) * step / 4);
        pumpFor(60);
    }
    input.MouseUp();
    pumpFor(150);
}

void clickTool(wxAuiToolBar* toolbar, int toolId)
{
    const wxRect rect = toolbar->GetToolRect(toolId);
    ASSERT_FALSE(rect.IsEmpty()) << "no tool " << toolId;
    const wxPoint middle(rect.x + rect.width / 2, rect.y + rect.height / 2);
    sendMouse(toolbar, wxEVT_LEFT_DOWN, middle);
    sendMouse(toolbar, wxEVT_LEFT_UP, middle);
    pumpEvents();
}

void pressKey(wxWindow* target, int keyCode, int modifiers)
{
    sendKey(target, wxEVT_KEY_DOWN, keyCode, modifiers);
    sendKey(target, wxEVT_KEY_UP, keyCode, modifiers);
}

bool sendFocus(wxWindow* target, wxEventType type, wxWindow* other)
{
    if (!target) {
        ADD_FAILURE() << "sendFocus: no target window";
        return false;
    }
    wxFocusEvent event(type, target->GetId());
    event.SetEventObject(target);
    event.SetWindow(other);
    return target->HandleWindowEvent(event);
}

wxImage screenshot(wxWindow* window)
{
    if (!window || !window->IsShownOnScreen())
        return wxImage();
    window->Update();
    pumpEvents();
    return screenshotAsIs(window);
}

wxImage screenshotAsIs(wxWindow* window)
{
    if (!window || !window->IsShownOnScreen())
        return wxImage();

    // The pixels come from the X server itself, through the toolkit's own
    // connection (so everything GTK and GL sent before is drawn when the
    // request is served), read off the root window: under Xvfb nothing else
    // covers our windows, and child windows and GL canvases are included.
    Display* display = wxGetX11Display();
    if (!display)
        return wxImage();
    XSync(display, False);
    const int screen = DefaultScreen(display);
    const wxRect screenRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
    // The X server counts device pixels; on a screen the toolkit scales
    // (GDK_SCALE) each of the window's pixels is `scale` of them each way,
    // and the window's top-left device pixel of each stands for it.
    const int scale = std::max(1, static_cast<int>(std::lround(window->GetContentScaleFactor())));
    const wxRect logical = window->GetScreenRect();
    const wxRect area = wxRect(logical.x * scale, logical.y * scale, logical.width * scale, logical.height * scale)
                            .Intersect(screenRect);
    if (area.IsEmpty())
        return wxImage();
    XImage* ximage = XGetImage(display, RootWindow(display, screen), area.x, area.y, static_cast<unsigned>(area.width),
                               static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (!ximage)
        return wxImage();

    auto shiftOf = [](unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    auto widthOf = [](unsigned long mask, int shift) {
        mask >>= shift;
        int bits = 0;
        while (mask & 1) {
            mask >>= 1;
            ++bits;
        }
        return bits;
    };
    const int rs = shiftOf(ximage->red_mask), gs = shiftOf(ximage->green_mask), bs = shiftOf(ximage->blue_mask);
    const int rw = widthOf(ximage->red_mask, rs), gw = widthOf(ximage->green_mask, gs),
              bw = widthOf(ximage->blue_mask, bs);
    auto channel = [](unsigned long pixel, unsigned long mask, int shift, int bits) {
        const unsigned long value = (pixel & mask) >> shift;
        const unsigned long maximum = (1ul << bits) - 1;
        return static_cast<unsigned char>(maximum ? value * 255 / maximum : 0);
    };

    wxImage image(area.width / scale, area.height / scale, false);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const unsigned long pixel = XGetPixel(ximage, x * scale, y * scale);
            image.SetRGB(x, y, channel(pixel, ximage->red_mask, rs, rw), channel(pixel, ximage->green_mask, gs, gw),
                         channel(pixel, ximage->blue_mask, bs, bw));
        }
    XDestroyImage(ximage);
    return image;
}

wxColour pixelAt(const wxImage& image, wxPoint position)
{
    if (!image.IsOk() || position.x < 0 || position.y < 0 || position.x >= image.GetWidth() ||
        position.y >= image.GetHeight()) {
        ADD_FAILURE() << "pixelAt(" << position.x << ", " << position.y << ") is outside the screenshot";
        return wxColour();
    }
    return wxColour(image.GetRed(position.x, position.y), image.GetGreen(position.x, position.y),
                    image.GetBlue(position.x, position.y));
}

wxString saveScreenshot(const wxImage& image, const wxString& name)
{
    wxString folder;
    if (!wxGetEnv("LUMARET_TEST_SCREENSHOTS", &folder) || folder.empty())
        folder = wxFileName::GetTempDir();
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const wxString path = wxFileName(folder, name + ".png").GetFullPath();
    if (!image.IsOk() || !image.SaveFile(path, wxBITMAP_TYPE_PNG))
        return wxString();
    return path;
}

class LogCapture::Target : public wxLog
{
public:
    std::vector<std::string> messages;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override
    {
        messages.push_back(text.ToStdString(wxConvUTF8));
    }
};

LogCapture::LogCapture() : target_(std::make_unique<Target>())
{
    previous_ = wxLog::SetActiveTarget(target_.get());
}

LogCapture::~LogCapture()
{
    wxLog::SetActiveTarget(previous_);
}

const std::vector<std::string>& LogCapture::messages() const
{
    return target_->messages;
}

bool LogCapture::contains(const std::string& fragment) const
{
    return std::any_of(target_->messages.begin(), target_->messages.end(),
                       [&fragment](const std::string& m) { return m.find(fragment) != std::string::npos; });
}

} // namespace GUITest
