// The gesture engine on a real image display panel: wheel zoom and arrow-key
// panning through the pan and zoom layer, and a rectangle dragged with the
// system's own pointer through GTK, drawn as an overlay and reported once.

#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/gestures/GECoordinateConverter.h"
#include "GUI/gestures/GEGesture.h"
#include "GUI/gestures/GGUIESelectRectGIListener.h"
#include "GUI/gestures/GGUIESelectRectGestureInterpreter.h"
#include "GUI/gestures/GestureGUIEngineLayer.h"
#include "GUI/gestures/wx/GestureGUIEngineWxWidgets.h"
#include "support/FakeImage.h"
#include "support/GUITestHarness.h"

#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace GUI;

namespace
{

class RecordingListener : public GGUIESelectRectGIListener
{
public:
    int rectSelected(double x, double y, double width, double height) override
    {
        rects.push_back({x, y, width, height});
        return 2;
    }
    std::vector<std::array<double, 4>> rects;
};

/// A frame holding one display panel with a 2000 x 1500 image (no renderer:
/// the canvas is cleared and only overlays are drawn).
class PanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Panel", wxPoint(20, 20), wxSize(420, 340));
        panel = new ImageDisplayPanel(frame, nullptr, "panel");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        ASSERT_TRUE(GUITest::showAndWait(frame));
        panel->setLayer(0, FakeImage::gpu(2000, 1500));
        GUITest::pumpFor(100);
        engine = panel->getGestureGUIEngine();
        ASSERT_NE(engine, nullptr);
        converter = engine->getCoordinateConverter();
    }

    void TearDown() override
    {
        converter.reset();
        engine.reset();
        frame->Destroy();
        GUITest::pumpEvents();
    }

    GEMouseWxWidgets* mouseAdapter()
    {
        return static_cast<GEMouseWxWidgets*>(engine->getGestureEngine()->getMouse().get());
    }

    /// The image point (system 0) under a window point (origin bottom-left).
    std::array<double, 2> imagePointAt(double x, double y)
    {
        converter->screenToVirtual(&x, &y, false, 0);
        return {x, y};
    }

    wxFrame* frame = nullptr;
    ImageDisplayPanel* panel = nullptr;
    std::shared_ptr<GestureGUIEngine> engine;
    std::shared_ptr<GECoordinateConverter> converter;
};

/// A key event as wxGTK makes it, with the GDK key value as raw code.
void sendRawGestureKey(wxWindow* target, wxEventType type, int keyCode, int rawCode, int modifiers)
{
    wxKeyEvent event(type);
    event.SetEventObject(target);
    event.SetId(target->GetId());
    event.m_keyCode = keyCode;
    event.m_rawCode = static_cast<wxUint32>(rawCode);
    event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
    target->GetEventHandler()->ProcessEvent(event);
}

} // namespace

TEST_F(PanelFixture, WheelNotch_ZoomsAboutThePointer)
{
    mouseAdapter()->setInsideProbe([](wxWindow*) { return true; });
    panel->setZoom(-1, -1, 1.0);
    wxGLCanvas* canvas = panel->getCanvas();
    const wxPoint toolkitPoint(120, 90);
    const int windowY = panel->getClientHeight() - toolkitPoint.y;
    const auto before = imagePointAt(toolkitPoint.x, windowY);

    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetEventObject(canvas);
    wheel.SetId(canvas->GetId());
    wheel.SetPosition(toolkitPoint);
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    canvas->GetEventHandler()->ProcessEvent(wheel);

    EXPECT_NEAR(panel->getZoom(), 1.075, 1e-9);
    const auto after = imagePointAt(toolkitPoint.x, windowY);
    EXPECT_NEAR(after[0], before[0], 0.5);
    EXPECT_NEAR(after[1], before[1], 0.5);
}

TEST_F(PanelFixture, ArrowTap_ScrollsOneStep)
{
    panel->setZoom(-1, -1, 1.0);
    panel->setScrollPosition(300, 300);
    const double startX = panel->getScrollX();
    const double startY = panel->getScrollY();
    wxGLCanvas* canvas = panel->getCanvas();
    GUITest::sendKey(canvas, wxEVT_KEY_DOWN, WXK_RIGHT);
    GUITest::sendKey(canvas, wxEVT_KEY_UP, WXK_RIGHT);
    EXPECT_DOUBLE_EQ(panel->getScrollX(), startX + 125.0);
    EXPECT_DOUBLE_EQ(panel->getScrollY(), startY);

    GUITest::sendKey(canvas, wxEVT_KEY_DOWN, WXK_UP);
    GUITest::sendKey(canvas, wxEVT_KEY_UP, WXK_UP);
    EXPECT_DOUBLE_EQ(panel->getScrollY(), startY + 125.0);

    // With Shift held the arrow is left to others. The adapter knows Shift
    // from its key event (GDK key value Shift_L).
    sendRawGestureKey(canvas, wxEVT_KEY_DOWN, WXK_SHIFT, 0xffe1, wxMOD_NONE);
    sendRawGestureKey(canvas, wxEVT_KEY_DOWN, WXK_LEFT, 0xff51, wxMOD_SHIFT);
    sendRawGestureKey(canvas, wxEVT_KEY_UP, WXK_LEFT, 0xff51, wxMOD_SHIFT);
    sendRawGestureKey(canvas, wxEVT_KEY_UP, WXK_SHIFT, 0xffe1, wxMOD_SHIFT);
    EXPECT_DOUBLE_EQ(panel->getScrollX(), startX + 125.0);
}

TEST_F(PanelFixture, DragThroughTheToolkit_DrawsAndReportsOneRectangle)
{
    RecordingListener listener;
    auto layer = std::make_shared<GestureGUIEngineLayer>(
        nullptr, std::make_shared<GGUIESelectRectGestureInterpreter>(&listener));
    panel->addGestureGUILayer(layer, true);
    wxGLCanvas* canvas = panel->getCanvas();
    canvas->SetFocus();

    wxUIActionSimulator input;
    const wxPoint from = canvas->ClientToScreen(wxPoint(60, 50));
    const wxPoint to = canvas->ClientToScreen(wxPoint(200, 160));
    input.MouseMove(from);
    GUITest::pumpFor(100);
    input.MouseDown();
    GUITest::pumpFor(100);
    input.MouseMove(wxPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
    GUITest::pumpFor(50);
    input.MouseMove(to);
    ASSERT_TRUE(GUITest::waitFor([&] {
        auto gesture = engine->findGesture("SelectRect_left_c_cssi");
        return gesture && gesture->getDisplayOverlay() &&
               gesture->getDisplayOverlay()->hasOverlay(gesture->getOverlayLayer());
    }));
    panel->repaint();
    canvas->Update();
    GUITest::pumpFor(200);

    // The outline: red on the left edge of the rectangle, black inside.
    const wxImage shot = GUITest::screenshot(canvas);
    ASSERT_TRUE(shot.IsOk());
    // The canvas covers exactly the view the engine converts for.
    EXPECT_EQ(canvas->GetClientSize(), wxSize(panel->getClientWidth(), panel->getClientHeight()));
    // The line may fall on either side of the pixel boundary it runs along.
    auto reddestNear = [&](wxPoint centre) {
        wxColour best(0, 0, 0);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const wxColour c = GUITest::pixelAt(shot, centre + wxPoint(dx, dy));
                if (c.Red() > best.Red())
                    best = c;
            }
        return best;
    };
    for (const wxPoint& onEdge : {wxPoint(60, 100), wxPoint(200, 100), wxPoint(130, 50), wxPoint(130, 160)}) {
        const wxColour edge = reddestNear(onEdge);
        EXPECT_GT(edge.Red(), 200) << onEdge.x << "," << onEdge.y;
        EXPECT_LT(edge.Green(), 60) << onEdge.x << "," << onEdge.y;
    }
    EXPECT_LT(reddestNear(wxPoint(130, 100)).Red(), 60);

    input.MouseUp();
    ASSERT_TRUE(GUITest::waitFor([&] { return !listener.rects.empty(); }));
    GUITest::pumpFor(100);
    ASSERT_EQ(listener.rects.size(), 1u);
    // 140 x 110 window pixels at zoom 1 (the panel may fit a smaller zoom).
    const double scale = converter->getScale();
    EXPECT_NEAR(listener.rects[0][2], 140.0 / scale, 1.0 / scale + 1e-9);
    EXPECT_NEAR(listener.rects[0][3], 110.0 / scale, 1.0 / scale + 1e-9);
}

TEST_F(PanelFixture, DoubleClickThroughTheToolkit_ReportsNoSecondRectangle)
{
    RecordingListener listener;
    auto layer = std::make_shared<GestureGUIEngineLayer>(
        nullptr, std::make_shared<GGUIESelectRectGestureInterpreter>(&listener));
    panel->addGestureGUILayer(layer, true);
    wxGLCanvas* canvas = panel->getCanvas();

    wxUIActionSimulator input;
    input.MouseMove(canvas->ClientToScreen(wxPoint(100, 100)));
    GUITest::pumpFor(100);
    input.MouseDblClick();
    GUITest::pumpFor(500);
    EXPECT_EQ(listener.rects.size(), 1u);
    EXPECT_EQ(mouseAdapter()->getHeldButtons(), 0);
}
