#include "GUI/colourchooser/wx/ColourWheelCtrl.h"

#include "GUI/colourchooser/wx/ColourWheelCtrlListener.h"
#include "support/GUITestHarness.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// The colour wheel in a real frame: what it draws, read back from the
// screen, and a drag on its ring with the mouse.

namespace
{

using GUI::ColourWheelCtrl;

struct Report
{
    ColourWheelCtrl* wheel;
    bool final;
};

class RecordingWheelListener : public GUI::ColourWheelCtrlListener
{
public:
    void colourWheelChanged(ColourWheelCtrl* wheel, bool final) override { reports.push_back({wheel, final}); }
    std::vector<Report> reports;
};

/// A frame holding a 200 x 200 wheel (ring radii 79.9 and 94, triangle size
/// 76.9, corner discs 80 pixels from the centre along both axes).
class WheelFrameFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Wheel", wxPoint(20, 20), wxSize(320, 320));
        wheel = new ColourWheelCtrl(frame, nullptr, wxDefaultPosition, wxSize(200, 200), 0, "GLCanvas", nullptr);
        EXPECT_EQ(wheel->GetMinSize(), wxSize(100, 100));
        wheel->SetMinSize(wxSize(200, 200));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(wheel, 0, wxALL, 10);
        frame->SetSizer(sizer);
        ASSERT_TRUE(GUITest::showAndWait(frame));
        ASSERT_TRUE(GUITest::waitFor([&] { return wheel->GetClientSize() == wxSize(200, 200); }))
            << wheel->GetClientSize().x << " x " << wheel->GetClientSize().y;
        wheel->addListener(&listener);
    }
    void TearDown() override
    {
        frame->Destroy();
        GUITest::pumpEvents();
    }

    void expectColourAt(const wxImage& shot, wxPoint at, int r, int g, int b)
    {
        const wxColour c = GUITest::pixelAt(shot, at);
        SCOPED_TRACE(testing::Message() << "at " << at.x << ", " << at.y << ": " << int(c.Red()) << " "
                                        << int(c.Green()) << " " << int(c.Blue()));
        EXPECT_LE(std::abs(c.Red() - r), 10);
        EXPECT_LE(std::abs(c.Green() - g), 10);
        EXPECT_LE(std::abs(c.Blue() - b), 10);
    }

    /// The red wheel's ring, triangle and corner discs where a 200 x 200
    /// wheel draws them.
    void expectWheelDrawn(const wxImage& shot);

    /// A mouse event with the left button held or not, as the toolkit sends
    /// it during a drag.
    void sendWithButton(wxEventType type, wxPoint at, bool leftHeld)
    {
        wxMouseEvent event(type);
        event.SetEventObject(wheel);
        event.SetPosition(at);
        event.SetLeftDown(leftHeld);
        wheel->HandleWindowEvent(event);
    }

    wxFrame* frame = nullptr;
    ColourWheelCtrl* wheel = nullptr;
    RecordingWheelListener listener;
};

} // namespace

TEST_F(WheelFrameFixture, ColourWheelCtrl_DrawsRingTriangleAndCornerDiscs)
{
    const wxImage shot = GUITest::screenshot(wheel);
    ASSERT_TRUE(shot.IsOk());
    GUITest::saveScreenshot(shot, "colour-wheel-red");
    expectWheelDrawn(shot);
}

/// The wheel on a screen the toolkit scales by 2 (CTest runs this suite
/// with GDK_SCALE=2).
class WheelFrameHiDPI : public WheelFrameFixture
{};

// The wheel fills its canvas there as on any other screen (its canvas has
// twice the pixels each way; the screenshot reads one of each two).
TEST_F(WheelFrameHiDPI, ColourWheelCtrl_DrawsTheWholeWheelOnAScaledScreen)
{
    ASSERT_EQ(wheel->GetContentScaleFactor(), 2.0) << "not on a screen GTK scales by 2 (GDK_SCALE=2)";
    const wxImage shot = GUITest::screenshot(wheel);
    ASSERT_TRUE(shot.IsOk());
    expectWheelDrawn(shot);
}

void WheelFrameFixture::expectWheelDrawn(const wxImage& shot)
{
    expectColourAt(shot, {100, 15}, 255, 0, 0);    // ring, top: red
    expectColourAt(shot, {14, 100}, 128, 255, 0);  // ring, left: a quarter turn on, yellow-green
    expectColourAt(shot, {100, 186}, 0, 255, 255); // ring, bottom: cyan
    // The triangle's centre mixes red, black and white equally.
    expectColourAt(shot, {100, 100}, 170, 85, 85);
    // Every corner disc shows the colour; outside the ring the canvas is clear.
    for (const wxPoint at : {wxPoint(180, 20), wxPoint(20, 20), wxPoint(180, 180), wxPoint(20, 180)})
        expectColourAt(shot, at, 255, 0, 0);
    expectColourAt(shot, {2, 100}, 0, 0, 0);
}

TEST_F(WheelFrameFixture, ColourWheelCtrl_RingDragTurnsTheTriangleAndEndsWithOneFinalReport)
{
    // Press on the right of the ring (hue 3pi/2, violet), drag to the
    // bottom (cyan), release where the last motion left the pointer.
    sendWithButton(wxEVT_LEFT_DOWN, {187, 100}, true);
    EXPECT_TRUE(wheel->HasCapture());
    sendWithButton(wxEVT_MOTION, {100, 187}, true);
    sendWithButton(wxEVT_LEFT_UP, {100, 187}, false);
    EXPECT_FALSE(wheel->HasCapture());
    // The two steps, then the release that changed nothing ends the drag.
    ASSERT_EQ(listener.reports.size(), 3u);
    for (const Report& report : listener.reports)
        EXPECT_EQ(report.wheel, wheel);
    EXPECT_FALSE(listener.reports[0].final);
    EXPECT_FALSE(listener.reports[1].final);
    EXPECT_TRUE(listener.reports[2].final);
    const Eigen::Vector3f rgb = wheel->getColourRGB();
    EXPECT_NEAR(rgb.x(), 0.0f, 1e-4f);
    EXPECT_NEAR(rgb.y(), 1.0f, 1e-4f);
    EXPECT_NEAR(rgb.z(), 1.0f, 1e-4f);

    GUITest::pumpEvents();
    const wxImage shot = GUITest::screenshot(wheel);
    ASSERT_TRUE(shot.IsOk());
    GUITest::saveScreenshot(shot, "colour-wheel-cyan");
    expectColourAt(shot, {180, 20}, 0, 255, 255);
    // The triangle now points down. 70 pixels below the centre the hue
    // corner (76.9 down, base 38.45 up) weighs (70 + 38.45) / 115.35 = 0.94
    // and black and white 0.03 each; above the base the canvas is clear.
    expectColourAt(shot, {100, 170}, 8, 247, 247);
    expectColourAt(shot, {100, 45}, 0, 0, 0);
}

TEST_F(WheelFrameFixture, ColourWheelCtrl_SharesAGivenContextOrMakesItsOwn)
{
    auto* second =
        new ColourWheelCtrl(frame, nullptr, wxDefaultPosition, wxSize(100, 100), 0, "GLCanvas", wheel->getGLContext());
    EXPECT_EQ(second->getGLContext(), wheel->getGLContext());
    ASSERT_TRUE(wheel->getGLContext());
    // Both start at pure red; a new colour goes only to the wheel's listeners.
    EXPECT_EQ(second->getColourXYZ(), wheel->getColourXYZ());
    second->setColourXYZ(0.2f, 0.3f, 0.4f);
    EXPECT_TRUE(listener.reports.empty());
}
