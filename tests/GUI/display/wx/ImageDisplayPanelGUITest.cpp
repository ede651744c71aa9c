// The image display panel in a real frame under Xvfb: what it shows after
// zoom, rotation and a crop rectangle (read back from its canvas), its
// shared OpenGL context, its scrolling through real scroll events, and its
// renderer, control panels and listeners.

#include "GUI/display/wx/IDPBasicRenderer.h"
#include "GUI/display/wx/IDPBasicRendererCP.h"
#include "GUI/display/wx/IDPCoordinateConverter.h"
#include "GUI/display/wx/IDPRendererSuperControlPanel.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "foundation/Exception.h"
#include "foundation/GLSupport.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageGPU.h"
#include "support/CodedImages.h"
#include "support/FakeImage.h"
#include "support/GUITestHarness.h"

#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace GUI;
using CodedImages::Pixel;
using ProcessingEngine::Image;

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kWindowCentre = std::numeric_limits<double>::max();
constexpr unsigned kPictureWidth = 64;
constexpr unsigned kPictureHeight = 48;

/// Quadrants (engine rows, y up): lower left red, lower right green, upper
/// left blue, upper right yellow.
Pixel quadrantAt(unsigned x, unsigned y)
{
    const bool right = x >= kPictureWidth / 2;
    const bool top = y >= kPictureHeight / 2;
    if (!right && !top)
        return {200, 40, 40, 255};
    if (right && !top)
        return {40, 200, 40, 255};
    if (!right && top)
        return {40, 40, 200, 255};
    return {200, 200, 40, 255};
}

/// A second picture of one colour, to tell the layers apart.
Pixel greyAt(unsigned, unsigned)
{
    return {120, 120, 120, 255};
}

/// The pixels of a panel's canvas as its last draw left them in the back
/// buffer, addressed in window coordinates (origin bottom left).
class Drawing
{
public:
    static Drawing readBack(ImageDisplayPanel* panel)
    {
        Drawing d;
        panel->getCanvas()->SetCurrent(*panel->getGLContext());
        d.width = panel->getClientWidth();
        d.height = panel->getClientHeight();
        d.pixels.resize(static_cast<std::size_t>(d.width) * d.height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, d.width, d.height, GL_RGBA, GL_UNSIGNED_BYTE, d.pixels.data());
        return d;
    }
    bool IsOk() const { return width > 0 && height > 0; }
    Pixel at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return {-1, -1, -1, -1};
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], 255};
    }

private:
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

/// Records the view and size notifications of a panel.
class CountingListener : public IDPUpdateListener
{
public:
    void imageSizeChanged(ImageDisplayPanel*, int width, int height, double scale) override
    {
        sizes.push_back({static_cast<double>(width), static_cast<double>(height), scale});
    }
    void viewChanged(ImageDisplayPanel*, double, double, double, double, double) override { ++views; }
    void rotationChanged(ImageDisplayPanel*, double, int) override { ++rotations; }
    void cropRectChanged(ImageDisplayPanel*, double, double, double width, double, bool) override
    {
        cropWidths.push_back(width);
    }
    std::vector<std::vector<double>> sizes;
    std::vector<double> cropWidths;
    int views = 0;
    int rotations = 0;
};

/// One of the panel's scrollbars as the screen shows it: its strip beside the
/// canvas and the thumb found in it (the run of pixels along the strip's
/// middle that are darker than the trough), in screen coordinates.
struct ScrollbarOnScreen
{
    bool horizontal = true;
    wxRect strip;
    /// Along the axis; -1 when no thumb shows.
    int thumbStart = -1;
    int thumbEnd = -1;
    /// The brightness (red + green + blue) of each pixel along the strip's
    /// middle line.
    std::vector<int> light;

    bool hasThumb() const { return thumbStart >= 0 && thumbEnd > thumbStart; }
    int stripStart() const { return horizontal ? strip.x : strip.y; }
    int stripEnd() const { return horizontal ? strip.GetRight() + 1 : strip.GetBottom() + 1; }
    /// The point of the strip's middle line at `along` on the axis.
    wxPoint at(int along) const
    {
        return horizontal ? wxPoint(along, strip.y + strip.height / 2) : wxPoint(strip.x + strip.width / 2, along);
    }
    wxPoint thumbCentre() const { return at((thumbStart + thumbEnd) / 2); }
};

ScrollbarOnScreen findScrollbar(ImageDisplayPanel* panel, bool horizontal)
{
    ScrollbarOnScreen bar;
    bar.horizontal = horizontal;
    const wxRect outer = panel->GetScreenRect();
    const wxRect canvas = panel->getCanvas()->GetScreenRect();
    // The scrollbars stand right of and below the canvas.
    bar.strip = horizontal
                    ? wxRect(wxPoint(outer.x, canvas.GetBottom() + 1), wxPoint(canvas.GetRight(), outer.GetBottom()))
                    : wxRect(wxPoint(canvas.GetRight() + 1, outer.y), wxPoint(outer.GetRight(), canvas.GetBottom()));
    const wxImage shot = GUITest::screenshot(panel);
    if (!shot.IsOk() || bar.strip.IsEmpty())
        return bar;
    std::vector<int>& light = bar.light;
    for (int along = bar.stripStart(); along < bar.stripEnd(); ++along) {
        const wxColour c = GUITest::pixelAt(shot, bar.at(along) - outer.GetTopLeft());
        light.push_back(c.Red() + c.Green() + c.Blue());
    }
    const int trough = *std::max_element(light.begin(), light.end());
    int runStart = -1;
    for (std::size_t i = 0; i <= light.size(); ++i) {
        const bool dark = i < light.size() && light[i] < trough - 3 * 30;
        if (dark && runStart < 0)
            runStart = static_cast<int>(i);
        if (!dark && runStart >= 0) {
            if (static_cast<int>(i) - runStart > bar.thumbEnd - bar.thumbStart) {
                bar.thumbStart = bar.stripStart() + runStart;
                bar.thumbEnd = bar.stripStart() + static_cast<int>(i);
            }
            runStart = -1;
        }
    }
    return bar;
}

/// How many pixels along a scrollbar's strip are darker than a trough as
/// bright as `trough`: a thumb's length, whether or not it fills the trough.
int darkerThanTrough(const ScrollbarOnScreen& bar, int trough)
{
    return static_cast<int>(
        std::count_if(bar.light.begin(), bar.light.end(), [trough](int light) { return light < trough - 3 * 30; }));
}

/// A left-button drag through the system's pointer between screen points.
void drag(wxPoint from, wxPoint to)
{
    GUITest::dragWithPointer(from, to);
}

/// A frame of 360 x 300 holding one display panel with a basic renderer,
/// shown and with the panel's context current.
class DisplayPanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Display", wxPoint(20, 20), wxSize(360, 300));
        panel = new ImageDisplayPanel(frame, nullptr, "imageDisplayPanel");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        ASSERT_TRUE(GUITest::showAndWait(frame));
        renderer = std::make_shared<IDPBasicRenderer>();
        panel->setRenderer(renderer);
        makeCurrent();
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        GUITest::pumpEvents();
    }

    void makeCurrent()
    {
        ASSERT_TRUE(panel->getCanvas()->SetCurrent(*panel->getGLContext()));
        ProcessingEngine::GlewInit();
    }

    /// The picture as the application keeps it: tiled and mip-mapped on the
    /// graphics card.
    std::shared_ptr<Image> uploadMipMapped(Pixel (*at)(unsigned, unsigned))
    {
        makeCurrent();
        auto cpu = CodedImages::makePicture(kPictureWidth, kPictureHeight, at);
        auto tiled = std::make_shared<ProcessingEngine::TiledImageGPU>(*cpu);
        return std::make_shared<ProcessingEngine::MipMappedImage>(tiled);
    }

    void showPicture()
    {
        picture = uploadMipMapped(quadrantAt);
        panel->setLayer(0, picture);
        panel->setLayer(1, picture);
    }

    /// What `target` draws now, read from its canvas's own buffer rather
    /// than the screen, so that other windows (tests running in parallel on
    /// the same X server) cannot cover it.
    static Drawing draw(ImageDisplayPanel* target)
    {
        GUITest::pumpEvents();
        target->render();
        return Drawing::readBack(target);
    }
    Drawing shot() { return draw(panel); }

    static Pixel windowPixel(const Drawing& image, int x, int y) { return image.at(x, y); }

    /// Expects the pixel at window point (x, y) to show the picture pixel
    /// that the converter names for that pixel's centre. Points whose image
    /// point lies within a pixel of a quadrant edge are not telling (the
    /// texture is filtered there) and are left out; returns whether it was
    /// checked.
    bool expectShowsPicture(const Drawing& image, int x, int y)
    {
        double ix = x + 0.5;
        double iy = y + 0.5;
        EXPECT_TRUE(panel->getCoordinateConverter()->screenToVirtual(&ix, &iy, false, 0));
        if (ix < 1 || iy < 1 || ix >= kPictureWidth - 1 || iy >= kPictureHeight - 1)
            return false;
        if (std::fabs(ix - kPictureWidth / 2.0) < 1.5 || std::fabs(iy - kPictureHeight / 2.0) < 1.5)
            return false;
        const Pixel want = quadrantAt(static_cast<unsigned>(ix), static_cast<unsigned>(iy));
        EXPECT_LE(CodedImages::difference(windowPixel(image, x, y), want), 2)
            << "window point (" << x << ", " << y << ") image point (" << ix << ", " << iy << ")";
        return true;
    }

    /// Checks a grid of window points around the centre.
    void expectGridShowsPicture(const Drawing& image)
    {
        const int cw = panel->getClientWidth();
        const int ch = panel->getClientHeight();
        int checked = 0;
        for (int dy = -60; dy <= 60; dy += 30)
            for (int dx = -80; dx <= 80; dx += 40)
                checked += expectShowsPicture(image, cw / 2 + dx, ch / 2 + dy) ? 1 : 0;
        EXPECT_GE(checked, 15) << "too few points landed inside a quadrant";
    }

    /// Where the picture's quadrants meet, in window pixels: the first pixel
    /// past red that is as green as red, along a row a quarter of the window
    /// up, for the x axis; the first as blue as red, along a column a quarter
    /// of the window in, for the y axis. -1 when the drawing shows no such
    /// meeting.
    int quadrantEdge(const Drawing& image, bool xAxis) const
    {
        const int cw = panel->getClientWidth();
        const int ch = panel->getClientHeight();
        bool red = false;
        for (int i = 0; i < (xAxis ? cw : ch); ++i) {
            const Pixel p = xAxis ? image.at(i, ch / 4) : image.at(cw / 4, i);
            const int other = xAxis ? p[1] : p[2];
            if (red && other >= p[0])
                return i;
            red = red || (p[0] > 150 && other < 100);
        }
        return -1;
    }

    /// The first pixel of the picture along a row a quarter of the window up
    /// (the window around it is black); -1 for none.
    int pictureLeftEdge(const Drawing& image) const
    {
        for (int x = 0; x < panel->getClientWidth(); ++x) {
            const Pixel p = image.at(x, panel->getClientHeight() / 4);
            if (std::max({p[0], p[1], p[2]}) > 100)
                return x;
        }
        return -1;
    }

    wxFrame* frame = nullptr;
    ImageDisplayPanel* panel = nullptr;
    std::shared_ptr<IDPBasicRenderer> renderer;
    std::shared_ptr<Image> picture;
};
} // namespace

TEST_F(DisplayPanelFixture, ImageDisplayPanel_ShowsThePictureAfterZoom)
{
    showPicture();
    panel->setZoom(-1, -1, 4.0);
    panel->centreView();
    // Off the quadrants' common corner, so the centre itself tells.
    panel->setScrollPosition(panel->getScrollX() + 37, panel->getScrollY() + 23);
    const Drawing image = shot();
    ASSERT_TRUE(image.IsOk());
    EXPECT_TRUE(expectShowsPicture(image, panel->getClientWidth() / 2, panel->getClientHeight() / 2));
    expectGridShowsPicture(image);
}

TEST_F(DisplayPanelFixture, ImageDisplayPanel_ShowsThePictureAfterAQuarterTurn)
{
    showPicture();
    panel->setZoom(-1, -1, 4.0);
    panel->centreView();
    panel->setScrollPosition(panel->getScrollX() + 37, panel->getScrollY() + 23);
    // The turn keeps the image point under the window centre exactly.
    double beforeX = panel->getClientWidth() * 0.5;
    double beforeY = panel->getClientHeight() * 0.5;
    panel->getCoordinateConverter()->screenToVirtual(&beforeX, &beforeY, false, 0);

    panel->setRotation(1, kPi / 2, kWindowCentre, kWindowCentre);

    const Drawing image = shot();
    ASSERT_TRUE(image.IsOk());
    EXPECT_TRUE(expectShowsPicture(image, panel->getClientWidth() / 2, panel->getClientHeight() / 2));
    expectGridShowsPicture(image);
    // A quarter turn to the left: what lay right of the centre now lies above.
    double x = panel->getClientWidth() * 0.5;
    double y = panel->getClientHeight() * 0.5 + 40.0;
    panel->getCoordinateConverter()->screenToVirtual(&x, &y, false, 0);
    EXPECT_NEAR(x, beforeX + 10.0, 1e-6);
    EXPECT_NEAR(y, beforeY, 1e-6);
}

TEST_F(DisplayPanelFixture, ImageDisplayPanel_DimsOutsideTheCropRectangle)
{
    showPicture();
    panel->setZoom(-1, -1, 4.0);
    panel->centreView();
    // Rotated-image pixels (no rotation: the picture's own): a rectangle
    // inside the lower-left quadrant.
    panel->setScrollPosition(std::floor(panel->getScrollX()), std::floor(panel->getScrollY()));
    panel->setCropRect(1, 6.0, 5.0, 14.0, 12.0);
    double left = 6.0, bottom = 5.0;
    panel->getCoordinateConverter()->virtualToScreen(&left, &bottom, 1);
    const int x0 = static_cast<int>(std::floor(left));
    const int y0 = static_cast<int>(std::floor(bottom));
    const int x1 = x0 + 14 * 4 - 1; // last column inside
    const int midY = y0 + 6 * 4;
    const Drawing image = shot();
    ASSERT_TRUE(image.IsOk());

    const Pixel red = quadrantAt(0, 0);
    const Pixel quarterRed = {50, 10, 10, 255};
    const Pixel white = {255, 255, 255, 255};
    struct Probe
    {
        const char* name;
        int x, y;
        Pixel want;
    };
    const Probe probes[] = {
        {"inside", x0 + 10, midY, red},
        {"inside, last column", x1, midY, red},
        {"left ring", x0 - 1, midY, white},
        {"right ring", x1 + 1, midY, white},
        {"lower ring", x0 + 10, y0 - 1, white},
        {"left of the ring", x0 - 6, midY, quarterRed},
        {"right of the ring", x1 + 6, midY, quarterRed},
        {"below the ring", x0 + 10, y0 - 6, quarterRed},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_LE(CodedImages::difference(windowPixel(image, p.x, p.y), p.want), 2);
    }

    panel->clearCropRect();
    const Drawing cleared = shot();
    EXPECT_LE(CodedImages::difference(windowPixel(cleared, x0 - 6, midY), red), 2) << "dimming stays after clearing";
}

TEST_F(DisplayPanelFixture, ImageDisplayPanel_SecondPanelDrawsATextureOfTheFirst)
{
    auto* second = new ImageDisplayPanel(frame, nullptr, "secondPanel");
    frame->GetSizer()->Add(second, 1, wxEXPAND);
    frame->Layout();
    GUITest::pumpFor(100);
    ASSERT_TRUE(second->IsShownOnScreen());

    // The program's first panel made the shared context, which outlives it;
    // every later panel shares with it.
    ASSERT_NE(getSharedGLContext(), nullptr);
    EXPECT_NE(second->getGLContext(), panel->getGLContext());

    // Uploaded while only the first panel's context is current.
    makeCurrent();
    auto cpu = CodedImages::makePicture(kPictureWidth, kPictureHeight, quadrantAt);
    auto texture = std::make_shared<ProcessingEngine::ImageGPU>(*cpu);

    second->setRenderer(std::make_shared<IDPBasicRenderer>());
    second->setLayer(0, texture);
    second->centreView();
    const Drawing image = draw(second);
    ASSERT_TRUE(image.IsOk());
    // The picture's middle is at the second panel's centre: 10 pixels into
    // each of the lower-left and upper-right quadrants.
    const int cx = second->getClientWidth() / 2;
    const int cy = second->getClientHeight() / 2;
    EXPECT_LE(CodedImages::difference(windowPixel(image, cx - 10, cy - 10), quadrantAt(0, 0)), 2);
    EXPECT_LE(CodedImages::difference(windowPixel(image, cx + 10, cy + 10), quadrantAt(63, 47)), 2);
}

TEST_F(DisplayPanelFixture, ImageDisplayPanel_RealScrollEventMovesTheOffsetOnce)
{
    showPicture();
    panel->setZoom(-1, -1, 8.0);
    panel->centreView();
    // A scrollbar position stands for whole pixels; centring in a client area
    // of odd size leaves half a one.
    panel->setScrollPosition(std::floor(panel->getScrollX()), std::floor(panel->getScrollY()));
    CountingListener listener;
    panel->addUpdateListener(&listener, IDPU_ROTATION_AND_VIEW);
    const double before = panel->getScrollY();
    const int positionBefore = panel->GetScrollPos(wxVERTICAL);
    // One line is a twentieth of the scrollable length: the picture's height
    // less one client height = 8 * 48 - h.
    const int h = panel->getClientHeight();
    const int line = static_cast<int>((8.0 * kPictureHeight - h) / 20.0);
    ASSERT_GT(line, 0);

    wxScrollWinEvent event(wxEVT_SCROLLWIN_LINEDOWN, positionBefore, wxVERTICAL);
    event.SetEventObject(panel);
    panel->ProcessWindowEvent(event);

    EXPECT_EQ(panel->GetScrollPos(wxVERTICAL), positionBefore + line);
    EXPECT_DOUBLE_EQ(panel->getScrollY(), before - line);
    EXPECT_EQ(listener.views, 1);
}

TEST_F(DisplayPanelFixture, ImageDisplayPanel_ScrollZeroGoesToTheScrollbarsStart)
{
    showPicture();
    panel->setZoom(-1, -1, 8.0);
    panel->centreView();
    panel->Scroll(0, 0);
    EXPECT_EQ(panel->GetScrollPos(wxHORIZONTAL), 0);
    EXPECT_EQ(panel->GetScrollPos(wxVERTICAL), 0);
    // The start of the scrollbars is the picture's top-left corner.
    EXPECT_EQ(panel->getScrollX(), 0.0);
    EXPECT_DOUBLE_EQ(panel->getScrollY(), 8.0 * kPictureHeight - panel->getClientHeight());
}

// The scrollbars beside the canvas move the view as a person drags them:
// dragging a thumb towards the end of its trough brings that end of the
// picture into view, so the picture moves the other way, by as much as the
// view moved.
TEST_F(DisplayPanelFixture, ImageDisplayPanel_DraggingAThumbPansThePicture)
{
    showPicture();
    constexpr int kThumbMove = 15;
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        panel->setZoom(-1, -1, 8.0);
        panel->centreView();
        const double x0 = panel->getScrollX();
        const double y0 = panel->getScrollY();
        const int edge0 = quadrantEdge(shot(), horizontal);
        ASSERT_GT(edge0, 0);
        ScrollbarOnScreen bar;
        ASSERT_TRUE(GUITest::waitFor([&] {
            bar = findScrollbar(panel, horizontal);
            return bar.hasThumb();
        })) << "no thumb on the scrollbar";

        bool released = false;
        auto onRelease = [&](wxScrollWinEvent& event) {
            released = true;
            event.Skip();
        };
        panel->Bind(wxEVT_SCROLLWIN_THUMBRELEASE, onRelease);
        const wxPoint step = horizontal ? wxPoint(kThumbMove, 0) : wxPoint(0, kThumbMove);
        drag(bar.thumbCentre(), bar.thumbCentre() + step);
        const bool done = GUITest::waitFor([&] { return released; });
        panel->Unbind(wxEVT_SCROLLWIN_THUMBRELEASE, onRelease);
        ASSERT_TRUE(done) << "the drag did not end on the scrollbar";

        // Right for the horizontal thumb, down (y falls: window y grows
        // upwards) for the vertical one; more than the thumb moved, as the
        // scroll area is longer than the trough.
        const double moved = horizontal ? panel->getScrollX() - x0 : y0 - panel->getScrollY();
        EXPECT_GT(moved, kThumbMove);
        const int edge1 = quadrantEdge(shot(), horizontal);
        EXPECT_NEAR(edge1, horizontal ? edge0 - moved : edge0 + moved, 1.0);
        // The thumb is drawn where the pointer left it (at the toolkit's next
        // frame).
        ScrollbarOnScreen after;
        EXPECT_TRUE(GUITest::waitFor([&] {
            after = findScrollbar(panel, horizontal);
            return std::abs(after.thumbStart - (bar.thumbStart + kThumbMove)) <= 2;
        })) << "the thumb went from "
            << bar.thumbStart << " to " << after.thumbStart;
    }
}

// A click in a trough past the thumb moves the view that way as GTK moves
// the thumb: by default a plain click takes the thumb to the pointer and a
// Shift+click pages (the desktop's gtk-primary-button-warps-slider setting
// can swap the two); a page is the canvas's width.
TEST_F(DisplayPanelFixture, ImageDisplayPanel_AClickInATroughMovesTheViewAsTheThumbGoes)
{
    showPicture();
    panel->setZoom(-1, -1, 8.0);
    const int halfPicture = kPictureWidth / 2 * 8;
    const struct
    {
        const char* name;
        bool shift;
    } rows[] = {{"click: the thumb goes to the pointer", false}, {"Shift+click: one page", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The picture's left edge 300 pixels into the window: the thumb is
        // near the start of its trough.
        panel->centreView();
        panel->setScrollPosition(-300.0, std::floor(panel->getScrollY()));
        const double x0 = panel->getScrollX();
        ASSERT_EQ(x0, -300.0);
        const int leftEdge = pictureLeftEdge(shot());
        ASSERT_NEAR(leftEdge, 300, 1);
        ScrollbarOnScreen bar;
        ASSERT_TRUE(GUITest::waitFor([&] {
            bar = findScrollbar(panel, true);
            return bar.hasThumb() && bar.thumbEnd < bar.stripStart() + bar.strip.width / 2;
        })) << "the thumb did not come to the start of its trough";

        const wxPoint click = bar.at(bar.thumbEnd + 30);
        wxUIActionSimulator input;
        input.MouseMove(click);
        GUITest::pumpFor(80);
        if (row.shift)
            input.KeyDown(WXK_SHIFT);
        input.MouseClick();
        if (row.shift)
            input.KeyUp(WXK_SHIFT);
        // GTK slides the thumb there in a few steps.
        if (row.shift) {
            EXPECT_TRUE(GUITest::waitFor([&] { return panel->getScrollX() - x0 == panel->getClientWidth(); }))
                << "the view moved by " << panel->getScrollX() - x0 << " pixels";
        } else {
            ScrollbarOnScreen after;
            EXPECT_TRUE(GUITest::waitFor([&] {
                after = findScrollbar(panel, true);
                return after.hasThumb() && std::abs((after.thumbStart + after.thumbEnd) / 2 - click.x) <= 2;
            })) << "the thumb is at "
                << after.thumbStart << ".." << after.thumbEnd << ", the click at " << click.x;
        }
        // The middle of the picture, half its width right of its left edge,
        // moved left as far as the view moved right. GTK's slide may still
        // take its last step once the thumb is near the pointer: what is on
        // screen is compared once the slide has come to rest there.
        double moved = 0.0;
        int edge = 0;
        EXPECT_TRUE(GUITest::waitFor([&] {
            moved = panel->getScrollX() - x0;
            edge = quadrantEdge(shot(), true);
            return std::abs(edge - (leftEdge + halfPicture - moved)) <= 1.0;
        })) << "the picture's middle is at "
            << edge << " after the view moved by " << moved << " pixels from a left edge at " << leftEdge;
    }
}

// A Shift+click slides the thumb a page in a few steps; the panel's window
// closing meanwhile ends the slide with one more change of the scrollbar,
// which must not reach the panel being taken down (it did, and painted on
// its canvas, already gone).
TEST_F(DisplayPanelFixture, ImageDisplayPanel_GoesSafelyWhileAThumbSlides)
{
    showPicture();
    panel->setZoom(-1, -1, 8.0);
    panel->centreView();
    const double x0 = panel->getScrollX();
    ScrollbarOnScreen bar;
    ASSERT_TRUE(GUITest::waitFor([&] {
        bar = findScrollbar(panel, true);
        return bar.hasThumb();
    }));
    wxUIActionSimulator input;
    input.MouseMove(bar.at(bar.thumbEnd + 10));
    GUITest::pumpFor(80);
    input.KeyDown(WXK_SHIFT);
    input.MouseClick();
    input.KeyUp(WXK_SHIFT);
    ASSERT_TRUE(GUITest::waitFor([&] { return panel->getScrollX() != x0; }));
    frame->Destroy();
    frame = nullptr;
    GUITest::pumpEvents();
    EXPECT_TRUE(wxTopLevelWindows.IsEmpty());
}

// The thumbs show where the view is, however it got there (the arrow keys
// and the region editor move it this way).
TEST_F(DisplayPanelFixture, ImageDisplayPanel_TheThumbsFollowTheView)
{
    showPicture();
    panel->setZoom(-1, -1, 8.0);
    const double far = 1e6;
    const struct
    {
        const char* name;
        double x, y;
        bool horizontal;
        bool atStart;
    } rows[] = {
        {"left end", -far, 0.0, true, true},
        {"right end", far, 0.0, true, false},
        {"top end", 0.0, far, false, true},
        {"bottom end", 0.0, -far, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        panel->centreView();
        panel->setScrollPosition(row.horizontal ? row.x : panel->getScrollX(),
                                 row.horizontal ? panel->getScrollY() : row.y);
        ScrollbarOnScreen bar;
        EXPECT_TRUE(GUITest::waitFor([&] {
            bar = findScrollbar(panel, row.horizontal);
            return bar.hasThumb() &&
                   (row.atStart ? bar.thumbStart - bar.stripStart() : bar.stripEnd() - bar.thumbEnd) <= 4;
        })) << "the thumb is at "
            << bar.thumbStart << ".." << bar.thumbEnd << " of " << bar.stripStart() << ".." << bar.stripEnd();
    }
}

// A scrollbar's thumb shows how much of the picture is in view: at Fit to
// window (the zoom that shows the picture whole) and below, both thumbs fill
// their troughs, as there is nothing more to see; a picture wider than the
// view but not taller gives a shorter thumb across and a full one up and
// down.
TEST_F(DisplayPanelFixture, ImageDisplayPanel_ThumbsShowHowMuchOfThePictureIsInView)
{
    // Taller than wide, so that a picture as tall as the view is wider.
    frame->SetSize(wxSize(300, 420));
    ASSERT_TRUE(GUITest::waitFor([this] { return panel->GetClientSize().y > panel->GetClientSize().x + 60; }));
    showPicture();
    // The troughs' own brightness, beside a thumb shorter than them.
    panel->setZoom(-1, -1, 32.0);
    panel->centreView();
    int trough[2] = {0, 0};
    for (const bool horizontal : {true, false}) {
        ScrollbarOnScreen bar;
        ASSERT_TRUE(GUITest::waitFor([&] {
            bar = findScrollbar(panel, horizontal);
            return bar.hasThumb() && bar.thumbEnd - bar.thumbStart < static_cast<int>(bar.light.size()) / 2;
        })) << "no short thumb at 3200%";
        trough[horizontal ? 0 : 1] = *std::max_element(bar.light.begin(), bar.light.end());
    }

    const double fit =
        std::min(panel->getClientWidth() / double(kPictureWidth), panel->getClientHeight() / double(kPictureHeight));
    const double tall = (panel->getClientHeight() - 4) / double(kPictureHeight);
    const struct
    {
        const char* name;
        double zoom;
        bool fullAcross, fullUpAndDown;
    } rows[] = {
        {"fitted to the window", fit, true, true},
        {"smaller than the window", fit / 2, true, true},
        {"as tall as the window, wider than it", tall, false, true},
    };
    ASSERT_GT(tall * kPictureWidth, panel->getClientWidth() + 40.0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        panel->setZoom(-1, -1, row.zoom);
        panel->centreView();
        for (const bool horizontal : {true, false}) {
            SCOPED_TRACE(horizontal ? "across" : "up and down");
            const bool full = horizontal ? row.fullAcross : row.fullUpAndDown;
            ScrollbarOnScreen bar;
            int thumb = 0;
            // A full thumb leaves at most its rounded ends' few pixels of
            // trough; a short one at least a quarter of the trough.
            EXPECT_TRUE(GUITest::waitFor([&] {
                bar = findScrollbar(panel, horizontal);
                thumb = darkerThanTrough(bar, trough[horizontal ? 0 : 1]);
                const int length = static_cast<int>(bar.light.size());
                return length > 0 && (full ? thumb >= length - 8 : thumb > 8 && thumb < length * 3 / 4);
            })) << "the thumb covers "
                << thumb << " of " << bar.light.size() << " pixels";
        }
    }
}

// The scrollbars stand beside the canvas with or without a picture (without
// one greyed, with no thumb), so the canvas (what the picture is drawn on and
// fitted to) keeps its size when one comes and goes.
TEST_F(DisplayPanelFixture, ImageDisplayPanel_TheCanvasKeepsItsSizeWhenAPictureComesAndGoes)
{
    const auto noThumbs = [this] {
        return !findScrollbar(panel, true).hasThumb() && !findScrollbar(panel, false).hasThumb();
    };
    EXPECT_TRUE(GUITest::waitFor(noThumbs)) << "a scrollbar without a picture shows a thumb";
    wxGLCanvas* canvas = panel->getCanvas();
    const wxSize empty = GUITest::nativeCanvasSize(canvas);
    EXPECT_LT(empty.x, panel->GetSize().x) << "no room for a vertical scrollbar";
    EXPECT_LT(empty.y, panel->GetSize().y) << "no room for a horizontal scrollbar";
    std::vector<wxSize> seen;
    auto look = [&] {
        GUITest::pumpFor(100);
        seen.push_back(GUITest::nativeCanvasSize(canvas));
    };
    showPicture();
    look();
    panel->setZoom(-1, -1, 8.0);
    look();
    panel->setLayer(0, nullptr);
    panel->setLayer(1, nullptr);
    look();
    for (const wxSize& size : seen)
        EXPECT_EQ(size, empty);
    EXPECT_TRUE(GUITest::waitFor(noThumbs)) << "the scrollbars kept a thumb after the picture went";
}

TEST_F(DisplayPanelFixture, ImageDisplayPanel_LayerSizeIsToldOnlyWhenItChanges)
{
    CountingListener listener;
    panel->addUpdateListener(&listener, IDPU_IMAGE_SIZE);
    auto big = std::make_shared<FakeImage>(ProcessingEngine::IL_GPU, 800, 600);
    auto other = std::make_shared<FakeImage>(ProcessingEngine::IL_GPU, 300, 200);
    panel->setRenderer(nullptr);

    panel->setLayer(0, big);
    panel->setLayer(1, other);
    panel->setLayer(1, nullptr); // layer 0 still holds an image: size stays
    panel->setLayer(0, nullptr); // both empty: 0 x 0
    const std::vector<std::vector<double>> want = {{800, 600, -1}, {300, 200, -1}, {0, 0, -1}};
    EXPECT_EQ(listener.sizes, want);

    try {
        panel->setLayer(2, big);
        FAIL() << "layer 2 was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getTitle(), "Internal Error");
        EXPECT_EQ(e.getDetails(), "Illegal parameters were passed to GUI::ImageDisplayPanel::setLayer");
        EXPECT_EQ(e.getKind(), ET_UNKNOWN);
    }
    EXPECT_EQ(panel->getLayer(0), nullptr);
}

TEST_F(DisplayPanelFixture, ImageDisplayPanel_CropAndRotationNotifications)
{
    showPicture();
    CountingListener listener;
    panel->addUpdateListener(&listener, IDPU_CROP_RECT_AND_RESIZE | IDPU_ROTATION_AND_VIEW);
    panel->setCropRect(0, 1, 2, 3, 4);
    panel->setCropRect(0, 1, 2, 3, 4); // unchanged, not final: nothing
    panel->setCropRect(1, 1, 2, 3, 4); // unchanged but final: told
    panel->clearCropRect();
    panel->clearCropRect();
    EXPECT_EQ(listener.cropWidths, (std::vector<double>{3, 3, -1}));

    panel->setRotation(1, 0.0, kWindowCentre, kWindowCentre);
    EXPECT_EQ(listener.rotations, 0) << "the current angle does nothing";
    panel->setRotation(1, 0.5, kWindowCentre, kWindowCentre);
    EXPECT_EQ(listener.rotations, 1);

    panel->centreView();
    listener.views = 0;
    panel->setZoom(-1, -1, 2.0);
    EXPECT_EQ(listener.views, 1);
    panel->setZoom(-1, -1, 2.0);
    panel->setZoom(-1, -1, std::nan(""));
    EXPECT_EQ(listener.views, 1) << "an unchanged or refused zoom is not told";
}

TEST_F(DisplayPanelFixture, IDPCoordinateConverter_ReadsThePanelAndRefusesUnknownSystems)
{
    showPicture();
    panel->setZoom(-1, -1, 2.0);
    const std::shared_ptr<IDPCoordinateConverter> converter = panel->getCoordinateConverter();
    EXPECT_EQ(converter->getScale(), 2.0);
    int w = 0, h = 0;
    converter->getWindowSize(&w, &h);
    EXPECT_EQ(w, panel->GetClientSize().x);
    EXPECT_EQ(h, panel->GetClientSize().y);
    EXPECT_EQ(converter->getWindowWidth(), w);
    double x = 1.0, y = 1.0;
    for (int pass = 0; pass < 2; ++pass) {
        try {
            if (pass == 0)
                converter->screenToVirtual(&x, &y, false, 2);
            else
                converter->virtualToScreen(&x, &y, 2);
            ADD_FAILURE() << "system 2 was accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
            EXPECT_EQ(e.getDetails(), std::string("An unrecognised coordinate system was passed to ") +
                                          (pass == 0 ? "GUI::IDPCoordinateConverter::screenToVirtual"
                                                     : "GUI::IDPCoordinateConverter::virtualToScreen"));
        }
    }
    EXPECT_EQ(x, 1.0);
}

TEST_F(DisplayPanelFixture, ImageDisplayPanel_PaintFailureIsReportedOnceAfterThePaint)
{
    class FailingRenderer : public IDPBasicRenderer
    {
    public:
        void draw(double, double, const double*, double, int, int, const Layers&) override
        {
            ++draws;
            throw Exception("Renderer broke", "GUI::FailingRenderer::draw");
        }
        int draws = 0;
    };
    auto failing = std::make_shared<FailingRenderer>();
    GUITest::LogCapture log;
    panel->setRenderer(failing);
    for (int i = 0; i < 3; ++i) {
        panel->repaint();
        panel->getCanvas()->Update();
        GUITest::pumpEvents();
    }
    GUITest::pumpFor(50);
    EXPECT_GE(failing->draws, 3);
    int titles = 0;
    for (const std::string& m : log.messages())
        titles += m.find("Renderer broke") != std::string::npos ? 1 : 0;
    EXPECT_EQ(titles, 1);
    panel->setRenderer(renderer);
}

TEST_F(DisplayPanelFixture, SuperControlPanel_SelectsAndFollowsTheDisplayPanelsRenderer)
{
    auto* tools = new wxFrame(nullptr, wxID_ANY, "Tools", wxPoint(420, 20), wxSize(220, 200));
    auto* super = new IDPRendererSuperControlPanel(tools, wxID_ANY, "ViewControlPanel");
    tools->Show();
    super->connectToDisplayPanel(panel);

    auto first = std::make_shared<IDPBasicRenderer>();
    first->setDisplayMode(1);
    super->addRenderer(first);
    EXPECT_EQ(panel->getRenderer(), first) << "the first renderer added is used at once";
    auto second = std::make_shared<IDPBasicRenderer>();
    super->addRenderer(second);
    EXPECT_EQ(panel->getRenderer(), first) << "a second one waits until selected";

    // The control panel shows the renderer's own mode: 1 is item 0.
    auto* controls = dynamic_cast<IDPBasicRendererCP*>(super->getControlPanel(0));
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->getRadioBox()->GetSelection(), 0);

    panel->setRenderer(second);
    EXPECT_EQ(super->getCurrentIndex(), 1) << "a renderer set on the display panel is selected here";

    super->selectRenderer(0);
    EXPECT_EQ(panel->getRenderer(), first);

    tools->Destroy();
    GUITest::pumpEvents();
    // The display panel keeps its renderer; the super panel has let go.
    EXPECT_EQ(panel->getRenderer(), first);
    panel->setRenderer(second);
}

TEST_F(DisplayPanelFixture, SuperControlPanel_OutlivesItsDisplayPanel)
{
    auto* tools = new wxFrame(nullptr, wxID_ANY, "Tools", wxPoint(420, 20), wxSize(220, 200));
    auto* super = new IDPRendererSuperControlPanel(tools, wxID_ANY, "ViewControlPanel");
    tools->Show();
    super->connectToDisplayPanel(panel);
    auto first = std::make_shared<IDPBasicRenderer>();
    auto second = std::make_shared<IDPBasicRenderer>();
    super->addRenderer(first);
    super->addRenderer(second);
    ASSERT_EQ(first->getListenerCount(), 2u) << "the display panel and the control panel";

    frame->Destroy();
    frame = nullptr;
    GUITest::pumpEvents();
    EXPECT_EQ(first->getListenerCount(), 1u) << "the dead display panel is no listener any more";
    EXPECT_EQ(super->getListenerCount(), 0u);
    EXPECT_TRUE(super->selectRenderer(1)); // must not reach the dead panel
    first->setDisplayMode(1);
    tools->Destroy();
    GUITest::pumpEvents();
}

TEST_F(DisplayPanelFixture, BasicRendererCP_ChoosingALayerRepaintsAtIdleTime)
{
    panel->setLayer(0, uploadMipMapped(quadrantAt));
    panel->setLayer(1, uploadMipMapped(greyAt));
    panel->centreView();
    auto* tools = new wxFrame(nullptr, wxID_ANY, "Tools", wxPoint(420, 20), wxSize(220, 200));
    auto* controls = new IDPBasicRendererCP(renderer.get(), tools);
    tools->Show();
    EXPECT_EQ(controls->getRadioBox()->GetSelection(), 1) << "mode 0 is the processed image, item 1";

    const int cx = panel->getClientWidth() / 2;
    const int cy = panel->getClientHeight() / 2;
    EXPECT_LE(CodedImages::difference(windowPixel(shot(), cx - 10, cy - 10), quadrantAt(0, 0)), 2);

    // "&Original Image" as a person picks it.
    controls->getRadioBox()->SetSelection(0);
    wxCommandEvent pick(wxEVT_RADIOBOX, controls->getRadioBox()->GetId());
    pick.SetInt(0);
    pick.SetEventObject(controls->getRadioBox());
    controls->getRadioBox()->ProcessWindowEvent(pick);
    EXPECT_EQ(renderer->getDisplayMode(), 1);

    // Nothing else asks for a repaint: the idle handler must, and its paint
    // draws the chosen layer.
    int paints = 0;
    panel->getCanvas()->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    ASSERT_TRUE(GUITest::waitFor([&paints] { return paints > 0; }));
    const Drawing image = Drawing::readBack(panel);
    EXPECT_LE(CodedImages::difference(windowPixel(image, cx - 10, cy - 10), greyAt(0, 0)), 2);

    // The renderer goes first: the control panel must not reach it.
    panel->setRenderer(nullptr);
    renderer.reset();
    tools->Destroy();
    GUITest::pumpEvents();
}
