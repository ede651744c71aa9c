// What the display shows of a picture, read back from the screen. At a
// whole zoom every pixel of the picture lands on whole pixels of the screen,
// whatever the picture's size and however the view got there (the open, the
// zoom toolbar's 1:1 and 100 %, the arrow keys, the wheel, inside the
// see-through window; the scroll bars, where the picture is larger than the
// canvas); a noise picture shows any resampling. And
// the transparent parts of a picture show a checkerboard, which neither the
// colour correction nor a save touches.

#include "app/LumaretWindow.h"

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"
#include "GUI/display/IDPViewState.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/display/wx/ZoomToolBar.h"
#include "support/GUITestHarness.h"
#include "support/MainWindowFixture.h"
#include "support/PixelForPixel.h"

#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/glcanvas.h>
#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{

wxString savedPicture(const wxImage& picture, const char* name)
{
    const wxString path = wxFileName::CreateTempFileName(name) + ".png";
    EXPECT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG));
    return path;
}

/// Puts the system's pointer (real input) on `at` of `window` (its client
/// pixels) and waits until the toolkit has it there.
void pointAt(wxWindow* window, wxPoint at)
{
    const wxPoint onScreen = window->ClientToScreen(at);
    Display* x = wxGetX11Display();
    XTestFakeMotionEvent(x, -1, onScreen.x, onScreen.y, CurrentTime);
    XFlush(x);
    ASSERT_TRUE(GUITest::waitFor([&] { return wxGetMousePosition() == onScreen; }));
    GUITest::pumpFor(50);
}

/// One notch of the real wheel (button 4 up, 5 down) where the pointer is.
void wheelNotch(bool up)
{
    Display* x = wxGetX11Display();
    XTestFakeButtonEvent(x, up ? 4 : 5, True, CurrentTime);
    XTestFakeButtonEvent(x, up ? 4 : 5, False, CurrentTime);
    XFlush(x);
}

class DisplayPixels : public TestSupport::MainWindowFixture
{
protected:
    GUI::ImageDisplayPanel* display() const { return window->getDisplayPanel(); }
    const GUI::IDPViewState& view() const { return display()->getViewState(); }

    /// The screen pixel of the canvas (row from the top) at which the view
    /// puts the top-left corner of a picture `height` pixels high.
    wxPoint viewedCorner(int height) const
    {
        // The view's image rows grow upwards, the stored picture's downwards.
        double x = 0.0;
        double y = height;
        view().virtualToScreen(&x, &y, 0);
        return wxPoint(static_cast<int>(std::lround(x)), view().getClientHeight() - static_cast<int>(std::lround(y)));
    }

    /// What the screen shows of the canvas compared with `picture` at the
    /// display's zoom, which must be whole.
    std::string shownPixelForPixel(const wxImage& picture)
    {
        GUITest::pumpFor(50);
        const wxImage shot = GUITest::screenshot(display()->getCanvas());
        if (!shot.IsOk())
            return "the canvas is not on screen";
        const int scale = static_cast<int>(std::lround(display()->getScale()));
        if (std::abs(display()->getScale() - scale) > 1e-6)
            return "the zoom is not whole";
        return GUITest::pixelForPixel(shot, picture, scale, viewedCorner(picture.GetHeight()));
    }

    void chooseZoomItem(int item)
    {
        TestSupport::chooseZoomItem(*window, item);
        GUITest::pumpEvents();
    }
};

/// The same for each parity of the picture's width and height: which of
/// them the open's centring puts half a pixel off depends on the canvas.
class DisplayPixelsOfEachSize : public DisplayPixels, public ::testing::WithParamInterface<wxSize>
{};

} // namespace

TEST_P(DisplayPixelsOfEachSize, AtWholeZoomsEveryPixelLandsOnWholeScreenPixels)
{
    const wxImage picture = GUITest::noisePicture(GetParam().x, GetParam().y);
    openWindowWithPhoto(savedPicture(picture, "lumaret-noise"));
    dismissWizard();
    ASSERT_EQ(display()->getZoom(), 1.0) << "a picture smaller than the canvas opens at 100 %";
    wxGLCanvas* canvas = display()->getCanvas();
    const wxSize client = canvas->GetClientSize();
    // Off the canvas, so that the see-through window is not in the way yet.
    pointAt(canvas, wxPoint(-5, -5));
    {
        SCOPED_TRACE("opened");
        EXPECT_EQ(shownPixelForPixel(picture), "");
    }
    {
        SCOPED_TRACE("the zoom toolbar's 100 %");
        chooseZoomItem(7);
        EXPECT_EQ(shownPixelForPixel(picture), "");
    }
    {
        SCOPED_TRACE("the zoom toolbar's 1:1");
        GUITest::clickTool(window->getZoomToolBar(), wxID_ZOOM_100);
        EXPECT_EQ(shownPixelForPixel(picture), "");
    }
    {
        SCOPED_TRACE("the right arrow key held");
        window->Raise();
        canvas->SetFocus();
        ASSERT_TRUE(GUITest::waitFor([&] { return wxWindow::FindFocus() == canvas; }));
        const double before = display()->getScrollX();
        wxUIActionSimulator input;
        input.KeyDown(WXK_RIGHT);
        // The view moves once the key has been held for 200 ms.
        const bool moved = GUITest::waitFor([&] { return display()->getScrollX() > before + 10.0; });
        input.KeyUp(WXK_RIGHT);
        ASSERT_TRUE(moved);
        GUITest::pumpFor(100);
        EXPECT_EQ(shownPixelForPixel(picture), "");
    }
    {
        SCOPED_TRACE("a wheel notch out and one in about two points, in the see-through window");
        // Each notch keeps the picture point under the pointer: out about
        // one point and in about another 7 pixels right and 5 down of it
        // moves the view by 0.075 x (7, 5) pixels, fractions of a pixel.
        const wxPoint corner = viewedCorner(picture.GetHeight());
        const wxPoint first(std::max(20, std::min(client.x - 30, corner.x + picture.GetWidth() / 3)),
                            std::max(20, std::min(client.y - 30, corner.y + picture.GetHeight() / 3)));
        const double startX = display()->getScrollX();
        const double startY = display()->getScrollY();
        pointAt(canvas, first);
        wheelNotch(false);
        ASSERT_TRUE(GUITest::waitFor([&] { return display()->getZoom() < 0.99; }));
        pointAt(canvas, first + wxPoint(7, 5));
        wheelNotch(true);
        ASSERT_TRUE(GUITest::waitFor([&] { return std::abs(display()->getZoom() - 1.0) < 1e-9; }));
        EXPECT_NEAR(display()->getScrollX(), startX + 0.525, 1e-6);
        EXPECT_NEAR(display()->getScrollY(), startY - 0.375, 1e-6);
        EXPECT_EQ(shownPixelForPixel(picture), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Parities, DisplayPixelsOfEachSize,
                         ::testing::Values(wxSize(600, 500), wxSize(601, 501), wxSize(600, 501), wxSize(601, 500)),
                         [](const ::testing::TestParamInfo<wxSize>& info) {
                             return std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
                         });

// A picture larger than the canvas opens fitted to it; the zoom toolbar's
// 1:1, a click in either scroll bar's trough, its 100 % after Fit to window
// and its 200 % show it pixel for pixel, across the seams of its tiles too.
TEST_F(DisplayPixels, TheOneToOneOfAFittedPictureIsPixelForPixel)
{
    const wxImage picture = GUITest::noisePicture(2100, 1500);
    openWindowWithPhoto(savedPicture(picture, "lumaret-noise"));
    dismissWizard();
    ASSERT_LT(display()->getZoom(), 1.0) << "opened fitted";
    pointAt(display()->getCanvas(), wxPoint(-5, -5));
    {
        SCOPED_TRACE("1:1");
        GUITest::clickTool(window->getZoomToolBar(), wxID_ZOOM_100);
        ASSERT_EQ(display()->getZoom(), 1.0);
        EXPECT_EQ(shownPixelForPixel(picture), "");
    }
    for (const int orientation : {wxVERTICAL, wxHORIZONTAL}) {
        SCOPED_TRACE(orientation == wxVERTICAL ? "a click in the vertical scroll bar's trough"
                                               : "a click in the horizontal scroll bar's trough");
        const double beforeX = display()->getScrollX();
        const double beforeY = display()->getScrollY();
        const wxSize outer = display()->GetSize();
        const wxSize inner = display()->GetClientSize();
        ASSERT_GT(outer.x, inner.x) << "no vertical scroll bar";
        ASSERT_GT(outer.y, inner.y) << "no horizontal scroll bar";
        // A third of the way along the trough, away from the thumb in the
        // middle.
        const wxPoint inTrough = orientation == wxVERTICAL ? wxPoint((outer.x + inner.x) / 2, inner.y / 6)
                                                           : wxPoint(inner.x / 6, (outer.y + inner.y) / 2);
        wxUIActionSimulator input;
        input.MouseMove(display()->ClientToScreen(inTrough));
        GUITest::pumpFor(50);
        input.MouseClick();
        ASSERT_TRUE(
            GUITest::waitFor([&] { return display()->getScrollX() != beforeX || display()->getScrollY() != beforeY; }));
        GUITest::pumpFor(100);
        EXPECT_EQ(shownPixelForPixel(picture), "");
    }
    {
        SCOPED_TRACE("Fit to window, then 100 %");
        GUITest::clickTool(window->getZoomToolBar(), wxID_ZOOM_FIT);
        ASSERT_LT(display()->getZoom(), 1.0);
        chooseZoomItem(7);
        ASSERT_EQ(display()->getZoom(), 1.0);
        EXPECT_EQ(shownPixelForPixel(picture), "");
    }
    {
        SCOPED_TRACE("200 %");
        chooseZoomItem(10);
        ASSERT_EQ(display()->getZoom(), 2.0);
        EXPECT_EQ(shownPixelForPixel(picture), "");
    }
}

namespace
{
/// The greys of the checkerboard's checks.
constexpr int kDarkCheck = 102;
constexpr int kLightCheck = 153;

/// Of a screenshot's pixels in `area`: how many are a check's grey (within
/// one level), how many of those light, and how many anything else.
struct CheckCount
{
    long dark = 0;
    long light = 0;
    long other = 0;
};

CheckCount countChecks(const wxImage& shot, const wxRect& area)
{
    CheckCount count;
    for (int y = area.y; y < area.GetBottom(); ++y)
        for (int x = area.x; x < area.GetRight(); ++x) {
            const int r = shot.GetRed(x, y);
            const bool grey = std::abs(r - shot.GetGreen(x, y)) <= 1 && std::abs(r - shot.GetBlue(x, y)) <= 1;
            if (grey && std::abs(r - kDarkCheck) <= 1)
                ++count.dark;
            else if (grey && std::abs(r - kLightCheck) <= 1)
                ++count.light;
            else
                ++count.other;
        }
    return count;
}

std::string text(const CheckCount& count)
{
    std::ostringstream out;
    out << count.dark << " dark, " << count.light << " light, " << count.other << " other";
    return out.str();
}
} // namespace

// The transparent parts of a picture show a checkerboard of two neutral
// greys, not the colour stored under them; half-transparent parts are half
// the checks. The colour correction changes the picture, not the checks;
// the see-through window shows them too; a save keeps the transparency.
TEST_F(DisplayPixels, TransparentPartsShowACheckerboard)
{
    // Thirds from left to right: opaque, transparent over a stored red,
    // half-transparent white.
    constexpr int kWidth = 240;
    constexpr int kHeight = 160;
    const wxColour opaque(40, 90, 150);
    wxImage picture(kWidth, kHeight);
    picture.SetAlpha();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int third = x * 3 / kWidth;
            const wxColour c = third == 0 ? opaque : third == 1 ? wxColour(255, 0, 0) : wxColour(255, 255, 255);
            picture.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
            picture.SetAlpha(x, y, third == 0 ? 255 : third == 1 ? 0 : 128);
        }
    openWindowWithPhoto(savedPicture(picture, "lumaret-transparent"));
    dismissWizard();
    wxGLCanvas* canvas = display()->getCanvas();
    pointAt(canvas, wxPoint(-5, -5));

    const wxPoint corner = viewedCorner(kHeight);
    // Each third, a pixel in from its edges.
    const wxRect thirds[3] = {wxRect(corner.x + 1, corner.y + 1, kWidth / 3 - 2, kHeight - 2),
                              wxRect(corner.x + kWidth / 3 + 1, corner.y + 1, kWidth / 3 - 2, kHeight - 2),
                              wxRect(corner.x + 2 * kWidth / 3 + 1, corner.y + 1, kWidth / 3 - 2, kHeight - 2)};
    const wxPoint middle(thirds[1].x + thirds[1].width / 2, thirds[1].y + thirds[1].height / 2);
    {
        SCOPED_TRACE("as opened");
        const wxImage shot = GUITest::screenshot(canvas);
        ASSERT_TRUE(shot.IsOk());
        ASSERT_TRUE(wxRect(shot.GetSize()).Contains(thirds[0].Union(thirds[2])));
        EXPECT_EQ(GUITest::pixelAt(shot, thirds[0].GetPosition() + wxPoint(10, 10)), opaque);
        const CheckCount transparent = countChecks(shot, thirds[1]);
        EXPECT_EQ(transparent.other, 0) << text(transparent);
        // Checks of eight pixels: light and dark alike.
        EXPECT_GT(transparent.dark, thirds[1].width * thirds[1].height / 3) << text(transparent);
        EXPECT_GT(transparent.light, thirds[1].width * thirds[1].height / 3) << text(transparent);
        int changes = 0;
        for (int x = thirds[1].x; x < thirds[1].GetRight() - 1; ++x)
            changes += GUITest::pixelAt(shot, wxPoint(x, middle.y)) != GUITest::pixelAt(shot, wxPoint(x + 1, middle.y));
        EXPECT_NEAR(changes, thirds[1].width / 8, 1);
        // Half white over the checks: (255 + 102) / 2 and (255 + 153) / 2.
        int halfDark = 0;
        int halfLight = 0;
        int halfOther = 0;
        for (int x = thirds[2].x; x < thirds[2].GetRight(); ++x) {
            const int level = GUITest::pixelAt(shot, wxPoint(x, middle.y)).Red();
            (std::abs(level - 178) <= 2 ? halfDark : std::abs(level - 204) <= 2 ? halfLight : halfOther) += 1;
        }
        EXPECT_EQ(halfOther, 0);
        EXPECT_GT(halfDark, 0);
        EXPECT_GT(halfLight, 0);
    }
    {
        SCOPED_TRACE("brightened");
        window->getColourAdjustPanel()->setBrightness(true, 0.4f, true);
        ASSERT_TRUE(GUITest::waitFor([&] {
            const wxImage shot = GUITest::screenshot(canvas);
            return shot.IsOk() &&
                   GUITest::pixelAt(shot, thirds[0].GetPosition() + wxPoint(10, 10)).Blue() > opaque.Blue() + 20;
        }));
        const CheckCount transparent = countChecks(GUITest::screenshot(canvas), thirds[1]);
        EXPECT_EQ(transparent.other, 0) << text(transparent);
    }
    {
        SCOPED_TRACE("in the see-through window");
        pointAt(canvas, middle);
        const wxImage shot = GUITest::screenshot(canvas);
        // The original picture around the pointer: the transparent third's
        // checks, and the opaque third as it was.
        const CheckCount transparent = countChecks(shot, wxRect(middle - wxPoint(30, 30), wxSize(60, 60)));
        EXPECT_EQ(transparent.other, 0) << text(transparent);
        EXPECT_EQ(GUITest::pixelAt(shot, wxPoint(thirds[0].GetRight() - 10, middle.y)), opaque);
    }
    {
        SCOPED_TRACE("saved");
        const wxString saved = wxFileName::CreateTempFileName("lumaret-transparent-saved") + ".png";
        prompt->savePath = saved.utf8_string();
        wxCommandEvent saveAs(wxEVT_MENU, wxID_SAVEAS);
        window->ProcessWindowEvent(saveAs);
        wxImage read(saved, wxBITMAP_TYPE_PNG);
        wxRemoveFile(saved);
        ASSERT_TRUE(read.IsOk());
        ASSERT_TRUE(read.HasAlpha());
        EXPECT_EQ(read.GetAlpha(10, 10), 255);
        EXPECT_EQ(read.GetAlpha(kWidth / 2, 10), 0);
        EXPECT_NEAR(read.GetAlpha(kWidth - 10, 10), 128, 1);
    }
}
