// The display's canvas through an open as a person sees it: the picture is
// drawn at the size the canvas's window has, and that size holds from the
// first look until the open is done and the wizard is up, so nothing of the
// picture moves; and what the screen shows there is the canvas's own drawing,
// nothing of the toolkit's painted over it.
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageProjectListener.h"
#include "GUI/wizard/wx/LumaretImageWizard.h"
#include "app/LumaretWindow.h"
#include "support/GUITestHarness.h"
#include "support/MainWindowFixture.h"
#include "support/WindowManager.h"

#include <wx/filename.h>
#include <wx/glcanvas.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{

std::string text(const wxSize& size)
{
    std::ostringstream out;
    out << size.x << " x " << size.y;
    return out.str();
}

/// Samples the canvas's window on the X server whenever the event loop
/// hands over, from the first look until the end of the open.
class CanvasWatcher : public GUI::ImageProjectListener
{
public:
    explicit CanvasWatcher(LumaretWindow* window) : window(window) {}

    void imageFirstLook(GUI::ImageProject*, std::shared_ptr<ProcessingEngine::Image>, unsigned, unsigned) override
    {
        // The main window has drawn the first look already.
        wxGLCanvas* canvas = window->getDisplayPanel()->getCanvas();
        firstLookWindow = GUITest::nativeCanvasSize(canvas);
        firstLookDrawnFor = window->getDisplayPanel()->GetClientSize();
        sample();
    }
    void imageOpened(GUI::ImageProject*) override { sample(); }

    void sample()
    {
        if (firstLookWindow == wxSize())
            return;
        const wxSize now = GUITest::nativeCanvasSize(window->getDisplayPanel()->getCanvas());
        if (seen.empty() || seen.back() != now)
            seen.push_back(now);
    }

    std::string sizesSeen() const
    {
        std::string all;
        for (const wxSize& size : seen)
            all += (all.empty() ? "" : ", ") + text(size);
        return all;
    }

    LumaretWindow* window;
    wxSize firstLookWindow;
    wxSize firstLookDrawnFor;
    std::vector<wxSize> seen;
};

/// Looks at the canvas on screen whenever the event loop hands over, from the
/// first look on: every pixel not under another window (the wizard) must be
/// the display's black or the picture's one colour.
class ForeignPixelWatcher : public GUI::ImageProjectListener
{
public:
    ForeignPixelWatcher(LumaretWindow* window, wxColour pictureColour) : window(window), colour(pictureColour) {}

    void imageFirstLook(GUI::ImageProject*, std::shared_ptr<ProcessingEngine::Image>, unsigned, unsigned) override
    {
        firstLookShown = true;
        look();
    }
    void imageOpened(GUI::ImageProject*) override { look(); }

    void look()
    {
        if (!firstLookShown)
            return;
        wxGLCanvas* canvas = window->getDisplayPanel()->getCanvas();
        const wxImage shot = GUITest::screenshotAsIs(canvas);
        if (!shot.IsOk())
            return;
        const wxPoint origin = canvas->GetScreenPosition();
        std::vector<wxRect> above;
        for (wxWindow* top : wxTopLevelWindows)
            if (top != window && top->IsShownOnScreen())
                above.push_back(top->GetScreenRect());
        ++looks;
        int foreign = 0;
        wxRect where;
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x) {
                const wxPoint onScreen = origin + wxPoint(x, y);
                bool covered = false;
                for (const wxRect& r : above)
                    covered = covered || r.Contains(onScreen);
                const int r = shot.GetRed(x, y);
                const int g = shot.GetGreen(x, y);
                const int b = shot.GetBlue(x, y);
                const bool black = r + g + b <= 3 * 8;
                const bool picture = std::abs(r - colour.Red()) <= 24 && std::abs(g - colour.Green()) <= 24 &&
                                     std::abs(b - colour.Blue()) <= 24;
                if (covered || black || picture)
                    continue;
                where = foreign == 0 ? wxRect(x, y, 1, 1) : where.Union(wxRect(x, y, 1, 1));
                ++foreign;
            }
        if (foreign > worst) {
            worst = foreign;
            std::ostringstream out;
            out << foreign << " pixels in " << where.x << "," << where.y << " " << text(where.GetSize())
                << " of the canvas's " << text(shot.GetSize()) << ", e.g. colour " << int(shot.GetRed(where.x, where.y))
                << "," << int(shot.GetGreen(where.x, where.y)) << "," << int(shot.GetBlue(where.x, where.y));
            worstText = out.str();
        }
    }

    LumaretWindow* window;
    wxColour colour;
    bool firstLookShown = false;
    int looks = 0;
    int worst = 0;
    std::string worstText;
};

class LumaretWindowCanvas : public TestSupport::MainWindowFixture
{};

TEST_F(LumaretWindowCanvas, KeepsItsSizeFromTheFirstLookToTheEndOfTheOpen)
{
    // A JPEG large enough for a reduced first look and an open that takes a
    // while.
    wxImage picture(3000, 2000);
    for (int y = 0; y < 2000; ++y)
        for (int x = 0; x < 3000; ++x)
            picture.SetRGB(x, y, static_cast<unsigned char>(60 + x / 20), static_cast<unsigned char>(70 + y / 20),
                           static_cast<unsigned char>(((x / 150 + y / 150) % 2) ? 180 : 100));
    photo = wxFileName::CreateTempFileName("lumaret-canvas") + ".jpg";
    picture.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    ASSERT_TRUE(picture.SaveFile(photo, wxBITMAP_TYPE_JPEG));

    window = makeWindow(wxSize(900, 700));
    CanvasWatcher watcher(window);
    window->getProject()->addListener(&watcher);
    window->openImageAfterFirstPaint(photo.utf8_string());
    ASSERT_TRUE(GUITest::showAndWait(window));
    const bool wizardUp = GUITest::waitFor(
        [&] {
            watcher.sample();
            return window->getImageWizard() && window->getImageWizard()->IsShown();
        },
        20000);
    window->getProject()->removeListener(&watcher);
    ASSERT_TRUE(wizardUp);
    GUITest::pumpEvents();
    watcher.sample();

    ASSERT_NE(watcher.firstLookWindow, wxSize()) << "no first look was shown";
    EXPECT_EQ(text(watcher.firstLookDrawnFor), text(watcher.firstLookWindow))
        << "the first look was drawn for another size than its window's";
    EXPECT_EQ(watcher.sizesSeen(), text(watcher.firstLookWindow)) << "the canvas's window changed size during the open";
    EXPECT_EQ(text(window->getDisplayPanel()->getCanvas()->GetClientSize()), text(watcher.firstLookWindow));
}

// The window is made larger after its first show (as a window manager's
// maximise does) and the picture then opened: from the first look until well
// after the wizard is up, the canvas shows the picture on black and nothing
// else, in particular no scrollbar or part of one from the panel's first
// size.
TEST_F(LumaretWindowCanvas, ShowsNothingButItsOwnDrawingThroughAnOpenAfterAResize)
{
    const wxColour colour(40, 90, 150);
    wxImage picture(3000, 2000);
    picture.SetRGB(wxRect(0, 0, 3000, 2000), colour.Red(), colour.Green(), colour.Blue());
    photo = wxFileName::CreateTempFileName("lumaret-canvas") + ".jpg";
    picture.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    ASSERT_TRUE(picture.SaveFile(photo, wxBITMAP_TYPE_JPEG));

    window = makeWindow(wxSize(800, 600));
    ASSERT_TRUE(GUITest::showAndWait(window));
    wxGLCanvas* canvas = window->getDisplayPanel()->getCanvas();
    const wxSize small = GUITest::nativeCanvasSize(canvas);
    window->SetSize(wxSize(1200, 950));
    // 400 pixels wider: the side column, which follows the window, takes
    // its share of them.
    ASSERT_TRUE(GUITest::waitFor([&] {
        const wxSize now = GUITest::nativeCanvasSize(canvas);
        return now.x > small.x + 200 && now.y > small.y + 200;
    })) << "the canvas did not grow with the window";

    ForeignPixelWatcher watcher(window, colour);
    window->getProject()->addListener(&watcher);
    window->openImageAfterFirstPaint(photo.utf8_string());
    const bool wizardUp = GUITest::waitFor(
        [&] {
            watcher.look();
            return window->getImageWizard() && window->getImageWizard()->IsShown();
        },
        20000);
    window->getProject()->removeListener(&watcher);
    ASSERT_TRUE(wizardUp);
    GUITest::pumpEvents();
    watcher.look();

    ASSERT_TRUE(watcher.firstLookShown);
    EXPECT_EQ(watcher.worst, 0) << "the canvas showed what it did not draw: " << watcher.worstText << " (in "
                                << watcher.looks << " looks)";
}

} // namespace

namespace
{

/// What the screen shows where the canvas's window is on the X server now
/// (its real place and size, which the toolkit may know ahead of the
/// server), read off the root window; an empty image while the canvas has no
/// window on screen.
wxImage screenOverCanvas(wxGLCanvas* canvas, wxPoint* origin)
{
    Display* display = wxGetX11Display();
    const auto xwindow = static_cast<Window>(canvas->GetXWindow());
    if (!display || !xwindow)
        return wxImage();
    XGrabServer(display);
    XWindowAttributes attributes;
    int x = 0;
    int y = 0;
    Window child = 0;
    wxImage shot;
    if (XGetWindowAttributes(display, xwindow, &attributes) && attributes.map_state == IsViewable &&
        XTranslateCoordinates(display, xwindow, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
        const int screen = DefaultScreen(display);
        const wxRect area = wxRect(x, y, attributes.width, attributes.height)
                                .Intersect(wxRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)));
        if (!area.IsEmpty()) {
            if (XImage* image =
                    XGetImage(display, DefaultRootWindow(display), area.x, area.y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap)) {
                shot.Create(area.width, area.height);
                for (int row = 0; row < area.height; ++row)
                    for (int column = 0; column < area.width; ++column) {
                        const unsigned long pixel = XGetPixel(image, column, row);
                        shot.SetRGB(column, row, (pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
                    }
                XDestroyImage(image);
                *origin = area.GetTopLeft();
            }
        }
    }
    XUngrabServer(display);
    XFlush(display);
    return shot;
}

/// The main window as the program starts it (made at its first size,
/// maximised at its first show by the window manager), and what the screen
/// shows where its canvas is.
class LumaretWindowStartScreen : public ::testing::Test, public TestSupport::MainWindowHarness
{
protected:
    void SetUp() override
    {
        setUp();
        ASSERT_EQ(manager.start(), "");
    }
    void TearDown() override
    {
        tearDown();
        manager.stop();
    }

    /// Writes a picture of one colour to `photo`.
    void makePhoto()
    {
        wxImage picture(1600, 1200);
        picture.SetRGB(wxRect(0, 0, 1600, 1200), colour.Red(), colour.Green(), colour.Blue());
        photo = wxFileName::CreateTempFileName("lumaret-start") + ".png";
        ASSERT_TRUE(picture.SaveFile(photo, wxBITMAP_TYPE_PNG));
    }

    /// Looks at the screen where the canvas's window is whenever the window
    /// takes a new size (the toolkit lays it out for a size in several
    /// steps, and a busy window, as at the start, need not hand over to the
    /// event loop between them), besides whenever a test looks.
    void watchSizes()
    {
        window->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            event.Skip();
            look();
        });
    }

    /// Notes every pixel of the canvas's place on screen, not under another
    /// window of the program, that is neither black (the empty display) nor
    /// the picture's colour. Nothing once the wizard is made: it comes over
    /// the canvas.
    void look()
    {
        if (window->getImageWizard())
            return;
        wxPoint origin;
        const wxImage shot = screenOverCanvas(window->getDisplayPanel()->getCanvas(), &origin);
        if (!shot.IsOk())
            return;
        std::vector<wxRect> above;
        for (wxWindow* top : wxTopLevelWindows)
            if (top != window && top->IsShown())
                above.push_back(top->GetScreenRect());
        ++looks;
        int foreign = 0;
        wxRect where;
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x) {
                const wxPoint onScreen = origin + wxPoint(x, y);
                bool covered = false;
                for (const wxRect& r : above)
                    covered = covered || r.Contains(onScreen);
                const int r = shot.GetRed(x, y);
                const int g = shot.GetGreen(x, y);
                const int b = shot.GetBlue(x, y);
                const bool black = r + g + b <= 3 * 8;
                const bool inPicture = std::abs(r - colour.Red()) <= 24 && std::abs(g - colour.Green()) <= 24 &&
                                       std::abs(b - colour.Blue()) <= 24;
                if (covered || black || inPicture)
                    continue;
                where = foreign == 0 ? wxRect(x, y, 1, 1) : where.Union(wxRect(x, y, 1, 1));
                ++foreign;
            }
        if (foreign > worst) {
            worst = foreign;
            std::ostringstream out;
            out << foreign << " pixels in " << where.x << "," << where.y << " " << text(where.GetSize())
                << " of the canvas's " << text(shot.GetSize()) << ", e.g. colour " << int(shot.GetRed(where.x, where.y))
                << "," << int(shot.GetGreen(where.x, where.y)) << "," << int(shot.GetBlue(where.x, where.y));
            worstText = out.str();
        }
    }

    std::string seen() const { return worstText + " (in " + std::to_string(looks) + " looks)"; }

    GUITest::WindowManager manager;
    const wxColour colour{40, 90, 150};
    int looks = 0;
    int worst = 0;
    std::string worstText;
};

// From the window's first show until the picture is in, the screen shows the
// canvas black, or the picture, and nothing else: in particular no part of
// the status bar of the window's first, smaller layout, which used to stand
// across the grown canvas until the toolkit next laid the window out.
TEST_F(LumaretWindowStartScreen, TheCanvasShowsOnlyBlackOrThePictureFromTheFirstShow)
{
    makePhoto();
    window = makeWindow(wxSize(800, 600));
    watchSizes();
    // As the program starts: shown, painted once, then the open.
    window->Show();
    window->Update();
    window->openImageAfterFirstPaint(photo.utf8_string());
    ASSERT_TRUE(GUITest::waitFor(
        [&] {
            look();
            return window->getImageWizard() && window->getImageWizard()->IsShown();
        },
        20000));
    ASSERT_TRUE(window->IsMaximized()) << "the window manager did not maximise the window";
    EXPECT_EQ(worst, 0) << "the canvas showed what it did not draw: " << seen();
}

// The same when a person maximises the window later: the status bar at the
// bottom of the smaller window is on screen then for sure.
TEST_F(LumaretWindowStartScreen, AMaximisedWindowsCanvasShowsOnlyBlack)
{
    window = makeWindow(wxSize(800, 600));
    window->Maximize(false);
    ASSERT_TRUE(GUITest::showAndWait(window));
    ASSERT_TRUE(GUITest::waitFor([&] { return !window->IsMaximized(); }));
    GUITest::pumpFor(200);
    watchSizes();
    window->Maximize(true);
    ASSERT_TRUE(GUITest::waitFor([&] {
        look();
        return window->IsMaximized() && window->getDisplayPanel()->GetClientSize().y > 700;
    }));
    EXPECT_EQ(worst, 0) << "the canvas showed what it did not draw: " << seen();
}

} // namespace
