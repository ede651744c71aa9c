// The main window on a HiDPI screen (GTK scaling every window by 2; CTest
// runs the ...HiDPI suites with GDK_SCALE=2): the display draws, fits,
// scrolls and follows the pointer in its canvas's device pixels, so a
// picture looks as on any other screen, read back from the screen itself.

#include "app/LumaretWindow.h"

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/display/wx/ZoomToolBar.h"
#include "GUI/display/ZoomToolBarModel.h"
#include "GUI/geometry/wx/ImageToolBar.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageProjectPrompt.h"
#include "support/GUITestHarness.h"
#include "support/MainWindowFixture.h"
#include "support/PixelForPixel.h"

#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/glcanvas.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{

/// The picture: four quadrants of their own colours (top left, top right,
/// bottom left, bottom right, as stored), larger than the window.
constexpr int kWidth = 2400;
constexpr int kHeight = 1600;
const unsigned char kQuadrants[4][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}};

bool near(const wxColour& colour, const unsigned char* want, int tolerance = 12)
{
    return std::abs(colour.Red() - want[0]) <= tolerance && std::abs(colour.Green() - want[1]) <= tolerance &&
           std::abs(colour.Blue() - want[2]) <= tolerance;
}

std::string text(const wxColour& colour)
{
    return colour.GetAsString(wxC2S_CSS_SYNTAX).utf8_string();
}

class MainWindowHiDPI : public ::testing::Test, public TestSupport::MainWindowHarness
{
protected:
    void SetUp() override
    {
        setUp();
        wxImage picture(kWidth, kHeight);
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            const wxRect part((quadrant % 2) * kWidth / 2, (quadrant / 2) * kHeight / 2, kWidth / 2, kHeight / 2);
            picture.SetRGB(part, kQuadrants[quadrant][0], kQuadrants[quadrant][1], kQuadrants[quadrant][2]);
        }
        const wxString path = wxFileName::CreateTempFileName("lumaret-hidpi") + ".png";
        ASSERT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
        openWindowWithPhoto(path);
        dismissWizard();
        display = window->getDisplayPanel();
        canvas = display->getCanvas();
        ASSERT_EQ(canvas->GetContentScaleFactor(), 2.0) << "not on a screen GTK scales by 2 (GDK_SCALE=2)";
    }
    void TearDown() override { tearDown(); }

    /// What the screen shows of the canvas now, in its device pixels (the
    /// canvas's own window read back from the X server).
    wxImage canvasOnScreen() const
    {
        GUITest::pumpEvents();
        Display* x = wxGetX11Display();
        XSync(x, False);
        const auto xwindow = static_cast<Window>(canvas->GetXWindow());
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(x, xwindow, &attributes))
            return wxImage();
        XImage* shot = XGetImage(x, xwindow, 0, 0, static_cast<unsigned>(attributes.width),
                                 static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (!shot)
            return wxImage();
        wxImage image(attributes.width, attributes.height);
        for (int row = 0; row < attributes.height; ++row)
            for (int column = 0; column < attributes.width; ++column) {
                const unsigned long pixel = XGetPixel(shot, column, row);
                image.SetRGB(column, row, (pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
            }
        XDestroyImage(shot);
        return image;
    }

    /// The canvas's device pixel, as a person points at it (row from the
    /// top), at which image point (x, y) of the stored picture is drawn.
    wxPoint drawnAt(double x, double y) const
    {
        const GUI::IDPViewState& view = display->getViewState();
        // The view's image rows grow upwards; the stored picture's downwards.
        double wx = x;
        double wy = kHeight - y;
        view.virtualToScreen(&wx, &wy, 0);
        return wxPoint(static_cast<int>(std::lround(wx)), view.getClientHeight() - static_cast<int>(std::lround(wy)));
    }

    /// Puts the system's pointer (real input) on the canvas's device pixel
    /// `at`, and waits until the program has heard it there.
    void pointAt(const wxPoint& at)
    {
        Display* x = wxGetX11Display();
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(x, static_cast<Window>(canvas->GetXWindow()), DefaultRootWindow(x), at.x, at.y, &rootX,
                              &rootY, &child);
        XTestFakeMotionEvent(x, -1, rootX, rootY, CurrentTime);
        XFlush(x);
        // The toolkit's pointer position is the device one halved, rounded.
        ASSERT_TRUE(GUITest::waitFor([&] {
            const wxPoint heard = canvas->ScreenToClient(wxGetMousePosition()) * 2;
            return std::abs(heard.x - at.x) <= 2 && std::abs(heard.y - at.y) <= 2;
        }));
        GUITest::pumpFor(100);
    }

    GUI::ImageDisplayPanel* display = nullptr;
    wxGLCanvas* canvas = nullptr;
};

} // namespace

// The picture, larger than the window, opens fitted to the canvas's device
// pixels: the zoom field names the zoom that fits them, and the screen shows
// the whole picture in the middle of the canvas, filling it one way.
TEST_F(MainWindowHiDPI, ALargePictureOpensFittedToTheWholeCanvas)
{
    const GUI::IDPViewState& view = display->getViewState();
    const wxSize logical = display->GetClientSize();
    EXPECT_EQ(view.getClientWidth(), logical.x * 2);
    EXPECT_EQ(view.getClientHeight(), logical.y * 2);
    const double fit = std::min(double(view.getClientWidth()) / kWidth, double(view.getClientHeight()) / kHeight);
    wxComboBox* combo = window->getZoomToolBar()->getComboBox();
    EXPECT_EQ(combo->GetSelection(), 2);
    EXPECT_EQ(combo->GetValue().utf8_string(),
              "Fit to window (" + GUI::ZoomToolBarModel::formatPercent(fit * 100.0) + ")");

    const wxImage shot = canvasOnScreen();
    ASSERT_TRUE(shot.IsOk());
    ASSERT_EQ(shot.GetWidth(), view.getClientWidth());
    ASSERT_EQ(shot.GetHeight(), view.getClientHeight());
    // Each quadrant's middle shows its colour where the picture is drawn.
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const wxPoint at = drawnAt((quadrant % 2 ? 0.75 : 0.25) * kWidth, (quadrant / 2 ? 0.75 : 0.25) * kHeight);
        SCOPED_TRACE(::testing::Message() << "quadrant " << quadrant << " at " << at.x << ", " << at.y);
        ASSERT_TRUE(wxRect(shot.GetSize()).Contains(at));
        const wxColour seen(shot.GetRed(at.x, at.y), shot.GetGreen(at.x, at.y), shot.GetBlue(at.x, at.y));
        EXPECT_TRUE(near(seen, kQuadrants[quadrant])) << text(seen);
    }
    // The picture's corners lie on the canvas, in its middle, and the
    // picture spans it one way.
    const wxPoint topLeft = drawnAt(0, 0);
    const wxPoint bottomRight = drawnAt(kWidth, kHeight);
    EXPECT_GE(topLeft.x, -1);
    EXPECT_GE(topLeft.y, -1);
    EXPECT_LE(bottomRight.x, shot.GetWidth() + 1);
    EXPECT_LE(bottomRight.y, shot.GetHeight() + 1);
    EXPECT_NEAR(topLeft.x + bottomRight.x, shot.GetWidth(), 3);
    EXPECT_NEAR(topLeft.y + bottomRight.y, shot.GetHeight(), 3);
    EXPECT_GE(std::max(double(bottomRight.x - topLeft.x) / shot.GetWidth(),
                       double(bottomRight.y - topLeft.y) / shot.GetHeight()),
              0.99);
}

// The see-through window shows the uncorrected picture in a circle of 100 of
// the toolkit's pixels around the pointer, wherever the pointer is: the
// pointer's place reaches the display in device pixels.
TEST_F(MainWindowHiDPI, TheSeeThroughWindowSitsAroundThePointer)
{
    window->getColourAdjustPanel()->setBrightness(true, 0.4f, true);
    const wxPoint at = drawnAt(0.25 * kWidth, 0.25 * kHeight) + wxPoint(40, 40);
    pointAt(at);
    const wxImage shot = canvasOnScreen();
    ASSERT_TRUE(shot.IsOk());
    auto seen = [&](const wxPoint& point) {
        return wxColour(shot.GetRed(point.x, point.y), shot.GetGreen(point.x, point.y), shot.GetBlue(point.x, point.y));
    };
    // Under the pointer and 80 of the toolkit's pixels (160 device pixels)
    // from it: the picture as it is; 130 away, the corrected one.
    for (const wxPoint& inside : {at, at + wxPoint(160, 0), at + wxPoint(0, 160)}) {
        SCOPED_TRACE(::testing::Message() << "inside at " << inside.x << ", " << inside.y);
        EXPECT_TRUE(near(seen(inside), kQuadrants[0])) << text(seen(inside));
    }
    for (const wxPoint& outside : {at + wxPoint(260, 0), at + wxPoint(0, 260)}) {
        SCOPED_TRACE(::testing::Message() << "outside at " << outside.x << ", " << outside.y);
        EXPECT_FALSE(near(seen(outside), kQuadrants[0], 30)) << text(seen(outside));
    }
}

// A drag of the crop tool across the picture crops what it went over: the
// drag's ends reach the tool in device pixels.
TEST_F(MainWindowHiDPI, ACropDragCropsWhatItWentOver)
{
    GUI::ImageToolBar* tools = window->getImageToolBar();
    GUITest::clickTool(tools, tools->getCropToolId());
    ASSERT_TRUE(tools->isCropActive());
    const wxPoint from = drawnAt(0.2 * kWidth, 0.3 * kHeight);
    const wxPoint to = drawnAt(0.6 * kWidth, 0.7 * kHeight);
    pointAt(from);
    Display* x = wxGetX11Display();
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XFlush(x);
    GUITest::pumpFor(100);
    for (int step = 1; step <= 4; ++step)
        pointAt(from + (to - from) * step / 4);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
    double cx = 0, cy = 0, cw = 0, ch = 0;
    ASSERT_TRUE(GUITest::waitFor([&] { return window->getProject()->getCropRegion(&cx, &cy, &cw, &ch); }));
    GUITest::pumpFor(100);
    window->getProject()->getCropRegion(&cx, &cy, &cw, &ch);
    // 40% of the picture each way, from 20% of its width: the pointer's
    // place reaches the program in whole toolkit pixels (two device pixels),
    // so within two of them at each end.
    const double pixel = 2.0 / display->getScale();
    EXPECT_NEAR(cw, 0.4 * kWidth, 4 * pixel + 1);
    EXPECT_NEAR(ch, 0.4 * kHeight, 4 * pixel + 1);
    EXPECT_NEAR(cx, 0.2 * kWidth, 2 * pixel + 1);
}

// 100 % puts one pixel of the picture on each of the screen's own pixels: a
// noise picture, opened at 100 % and centred half a device pixel off a
// whole one, shows pixel for pixel, and so it does at 200 %.
TEST_F(MainWindowHiDPI, AtOneHundredPercentEachPicturePixelIsOneDevicePixel)
{
    const wxImage noise = GUITest::noisePicture(701, 501);
    const wxString path = wxFileName::CreateTempFileName("lumaret-hidpi-noise") + ".png";
    ASSERT_TRUE(noise.SaveFile(path, wxBITMAP_TYPE_PNG));
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
    const bool opened = TestSupport::openFromFileMenu(*window, *prompt, path.utf8_string());
    wxRemoveFile(path);
    ASSERT_TRUE(opened);
    dismissWizard();
    const GUI::IDPViewState& view = display->getViewState();
    ASSERT_EQ(view.getZoom(), 1.0);
    ASSERT_GT(view.getClientWidth(), 701) << "the picture fits the canvas's device pixels";
    // The pointer off the canvas: the see-through window is drawn elsewhere.
    pointAt(wxPoint(-10, -10));
    // The zoom toolbar's "100%" and "200%".
    for (const auto& [item, zoom] : {std::pair<int, double>{7, 1.0}, {10, 2.0}}) {
        SCOPED_TRACE(::testing::Message() << "zoom " << zoom);
        TestSupport::chooseZoomItem(*window, item);
        ASSERT_EQ(view.getZoom(), zoom);
        const wxImage shot = canvasOnScreen();
        ASSERT_TRUE(shot.IsOk());
        // The picture's top-left corner where the view puts it.
        double x = 0.0;
        double y = noise.GetHeight();
        view.virtualToScreen(&x, &y, 0);
        const wxPoint corner(static_cast<int>(std::lround(x)),
                             view.getClientHeight() - static_cast<int>(std::lround(y)));
        EXPECT_EQ(GUITest::pixelForPixel(shot, noise, static_cast<int>(zoom), corner), "");
    }
}
