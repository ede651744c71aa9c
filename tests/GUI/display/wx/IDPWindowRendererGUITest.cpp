// The see-through renderer on a real display panel: the pointer moves the
// circle, SPACE swaps the layers and H hides the overlays through the
// panel's gesture engine, and its control panel's press-and-hold buttons and
// radius field act on it and follow the keyboard.

#include "GUI/common/wx/CustomSpinCtrl.h"
#include "GUI/display/wx/IDPCoordinateConverter.h"
#include "GUI/display/wx/IDPWindowRenderer.h"
#include "GUI/display/wx/IDPWindowRendererCP.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/gestures/wx/GestureGUIEngineWxWidgets.h"
#include "foundation/Exception.h"
#include "foundation/GLSupport.h"
#include "foundation/ImageGPU.h"
#include "support/CodedImages.h"
#include "support/GUITestHarness.h"

#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <memory>
#include <vector>

using namespace GUI;
using CodedImages::Pixel;

namespace
{
const Pixel kProcessed = {200, 120, 40, 255};
const Pixel kSource = {40, 80, 200, 255};

/// A key event as wxGTK makes it, with the GDK key value as raw code.
void sendRawKey(wxWindow* target, wxEventType type, int keyCode, int rawCode, bool control)
{
    wxKeyEvent event(type);
    event.SetEventObject(target);
    event.SetId(target->GetId());
    event.m_keyCode = keyCode;
    event.m_uniChar = keyCode == WXK_SPACE ? static_cast<wxChar>(' ') : static_cast<wxChar>(WXK_NONE);
    event.m_rawCode = static_cast<wxUint32>(rawCode);
    event.SetRawControlDown(control);
    target->GetEventHandler()->ProcessEvent(event);
}

/// A frame with a display panel drawing two one-colour layers of 400 x 300
/// through a see-through renderer at zoom 1, and the renderer's control
/// panel beside it.
class WindowRendererFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "See-through", wxPoint(20, 20), wxSize(800, 400));
        panel = new ImageDisplayPanel(frame, nullptr, "imageDisplayPanel");
        renderer = std::make_shared<IDPWindowRenderer>();
        controlPanel = static_cast<IDPWindowRendererCP*>(renderer->createControlPanel(frame));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(panel, 1, wxEXPAND);
        sizer->Add(controlPanel, 0, wxEXPAND);
        frame->SetSizer(sizer);
        ASSERT_TRUE(GUITest::showAndWait(frame));
        ASSERT_TRUE(panel->getCanvas()->SetCurrent(*panel->getGLContext()));
        ProcessingEngine::GlewInit();
        panel->setLayer(0,
                        std::make_shared<ProcessingEngine::ImageGPU>(*CodedImages::makeFilled(400, 300, kProcessed)));
        panel->setLayer(1, std::make_shared<ProcessingEngine::ImageGPU>(*CodedImages::makeFilled(400, 300, kSource)));
        panel->setRenderer(renderer);
        panel->centreView();
        GUITest::pumpEvents();
        mouse()->setInsideProbe([](wxWindow*) { return true; });
    }
    void TearDown() override
    {
        frame->Destroy();
        GUITest::pumpEvents();
    }

    GEMouseWxWidgets* mouse()
    {
        return static_cast<GEMouseWxWidgets*>(panel->getGestureGUIEngine()->getGestureEngine()->getMouse().get());
    }

    /// The pointer moves to window point (x, y) (origin bottom left).
    void movePointer(int x, int y)
    {
        GUITest::sendMouse(panel->getCanvas(), wxEVT_MOTION, wxPoint(x, panel->getCanvas()->GetClientSize().y - y));
    }

    /// The pixel at window point (x, y) after a fresh draw.
    Pixel drawnAt(int x, int y)
    {
        GUITest::pumpEvents();
        panel->render();
        panel->getCanvas()->SetCurrent(*panel->getGLContext());
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadBuffer(GL_BACK);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], 255};
    }

    /// The image's window point of image pixel (ix, iy).
    wxPoint windowPointOf(double ix, double iy)
    {
        double x = ix;
        double y = iy;
        panel->getCoordinateConverter()->virtualToScreen(&x, &y, 0);
        return wxPoint(static_cast<int>(x), static_cast<int>(y));
    }

    static wxMouseEvent buttonEvent(wxWindow* target, wxEventType type, bool leftDown)
    {
        wxMouseEvent event(type);
        event.SetEventObject(target);
        event.SetId(target->GetId());
        event.SetLeftDown(leftDown);
        return event;
    }
    static void send(wxWindow* target, wxEventType type, bool leftDown)
    {
        wxMouseEvent event = buttonEvent(target, type, leftDown);
        target->HandleWindowEvent(event);
    }

    wxFrame* frame = nullptr;
    ImageDisplayPanel* panel = nullptr;
    std::shared_ptr<IDPWindowRenderer> renderer;
    IDPWindowRendererCP* controlPanel = nullptr;
};
} // namespace

TEST_F(WindowRendererFixture, IDPWindowRenderer_CircleFollowsThePointer)
{
    const wxPoint middle = windowPointOf(200, 150);
    movePointer(middle.x, middle.y);
    EXPECT_EQ(renderer->getWindowCentreX(), middle.x);
    EXPECT_EQ(renderer->getWindowCentreY(), middle.y);
    EXPECT_LE(CodedImages::difference(drawnAt(middle.x, middle.y), kSource), 2);
    EXPECT_LE(CodedImages::difference(drawnAt(middle.x + 90, middle.y), kSource), 2);
    const wxPoint corner = windowPointOf(5, 5);
    EXPECT_LE(CodedImages::difference(drawnAt(corner.x, corner.y), kProcessed), 2)
        << corner.x << "," << corner.y << " client " << panel->getClientWidth() << "x" << panel->getClientHeight();

    // Leaving the canvas takes the circle off it.
    GUITest::sendMouse(panel->getCanvas(), wxEVT_LEAVE_WINDOW, wxPoint(-5, -5));
    EXPECT_LE(CodedImages::difference(drawnAt(middle.x, middle.y), kProcessed), 2);
}

TEST_F(WindowRendererFixture, IDPWindowRenderer_SpaceSwapsAndTheControlPanelFollows)
{
    wxGLCanvas* canvas = panel->getCanvas();
    GUITest::sendKey(canvas, wxEVT_KEY_DOWN, WXK_SPACE);
    EXPECT_EQ(renderer->getDisplayMode(), 1);
    EXPECT_EQ(renderer->getPreviousMode(), 0);
    EXPECT_TRUE(controlPanel->getShowSourceButton()->GetValue());
    const wxPoint corner = windowPointOf(5, 5);
    EXPECT_LE(CodedImages::difference(drawnAt(corner.x, corner.y), kSource), 2);

    GUITest::sendKey(canvas, wxEVT_KEY_UP, WXK_SPACE);
    EXPECT_EQ(renderer->getDisplayMode(), 0);
    EXPECT_FALSE(controlPanel->getShowSourceButton()->GetValue());

    // With Ctrl held SPACE is left alone. The adapter knows Ctrl from its
    // own key event (GDK key value Control_L).
    sendRawKey(canvas, wxEVT_KEY_DOWN, WXK_CONTROL, 0xffe3, false);
    sendRawKey(canvas, wxEVT_KEY_DOWN, WXK_SPACE, 0x20, true);
    EXPECT_EQ(renderer->getDisplayMode(), 0);
    sendRawKey(canvas, wxEVT_KEY_UP, WXK_SPACE, 0x20, true);
    sendRawKey(canvas, wxEVT_KEY_UP, WXK_CONTROL, 0xffe3, true);
}

TEST_F(WindowRendererFixture, IDPWindowRenderer_HHidesTheOverlaysWhileHeld)
{
    wxGLCanvas* canvas = panel->getCanvas();
    GUITest::sendKey(canvas, wxEVT_KEY_DOWN, 'H');
    EXPECT_FALSE(panel->getOverlaysEnabled());
    EXPECT_TRUE(controlPanel->getHideOverlayButton()->GetValue());
    GUITest::sendKey(canvas, wxEVT_KEY_UP, 'H');
    EXPECT_TRUE(panel->getOverlaysEnabled());
    EXPECT_FALSE(controlPanel->getHideOverlayButton()->GetValue());
}

TEST_F(WindowRendererFixture, IDPWindowRendererCP_ShowOriginalActsWhileHeld)
{
    wxToggleButton* button = controlPanel->getShowSourceButton();
    send(button, wxEVT_LEFT_DOWN, true);
    EXPECT_EQ(renderer->getDisplayMode(), 1);
    EXPECT_TRUE(button->GetValue());

    // Off the button with the mouse button held, and back.
    send(button, wxEVT_LEAVE_WINDOW, true);
    EXPECT_EQ(renderer->getDisplayMode(), 0);
    EXPECT_FALSE(button->GetValue());
    send(button, wxEVT_ENTER_WINDOW, true);
    EXPECT_EQ(renderer->getDisplayMode(), 1);

    send(button, wxEVT_LEFT_UP, false);
    EXPECT_EQ(renderer->getDisplayMode(), 0);
    EXPECT_FALSE(button->GetValue());
    // The toolkit's click after the release leaves it released.
    wxCommandEvent click(wxEVT_TOGGLEBUTTON, button->GetId());
    click.SetEventObject(button);
    button->SetValue(true);
    button->HandleWindowEvent(click);
    EXPECT_FALSE(button->GetValue());
    EXPECT_EQ(renderer->getDisplayMode(), 0);

    // Released elsewhere: coming back does nothing and forgets the hold.
    send(button, wxEVT_LEFT_DOWN, true);
    send(button, wxEVT_LEAVE_WINDOW, true);
    send(button, wxEVT_ENTER_WINDOW, false);
    EXPECT_EQ(renderer->getDisplayMode(), 0);
    EXPECT_FALSE(controlPanel->isShowSourceHeld());
}

TEST_F(WindowRendererFixture, IDPWindowRendererCP_HideOverlayActsWhileHeld)
{
    wxToggleButton* button = controlPanel->getHideOverlayButton();
    send(button, wxEVT_LEFT_DOWN, true);
    EXPECT_FALSE(panel->getOverlaysEnabled());
    EXPECT_TRUE(button->GetValue());
    send(button, wxEVT_LEFT_UP, false);
    EXPECT_TRUE(panel->getOverlaysEnabled());
    EXPECT_FALSE(button->GetValue());
}

TEST_F(WindowRendererFixture, IDPWindowRendererCP_RadiusFieldAndRendererFollowEachOther)
{
    CustomSpinCtrl* spin = controlPanel->getRadiusSpin();
    EXPECT_EQ(spin->GetValue(), 100);
    wxTextCtrl* text = spin->GetTextCtrl();
    text->SetValue("250");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, text->GetId());
    enter.SetEventObject(text);
    enter.SetString("250");
    text->HandleWindowEvent(enter);
    EXPECT_EQ(renderer->getRadius(), 250.0);

    renderer->setRadius(-5);
    EXPECT_EQ(spin->GetValue(), 0);
}

TEST_F(WindowRendererFixture, IDPWindowRenderer_DrawsForOnePanelAtATime)
{
    try {
        renderer->attachToPanel(panel);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_UNKNOWN);
        EXPECT_EQ(e.getDetails(), "IDPWindowRenderer can only be used by one display panel at a time.");
    }

    // A second panel cannot take it either, and keeps its own renderer.
    auto* second = new ImageDisplayPanel(frame, nullptr, "second");
    EXPECT_THROW(second->setRenderer(renderer), Exception);
    EXPECT_EQ(second->getRenderer(), nullptr);
    EXPECT_EQ(renderer->getPanel(), panel);

    // Handed over properly, it moves its layer and listening along.
    panel->setRenderer(nullptr);
    EXPECT_EQ(renderer->getPanel(), nullptr);
    second->setRenderer(renderer);
    EXPECT_EQ(renderer->getPanel(), second);
    GUITest::sendKey(second->getCanvas(), wxEVT_KEY_DOWN, 'H');
    EXPECT_FALSE(second->getOverlaysEnabled());
    GUITest::sendKey(panel->getCanvas(), wxEVT_KEY_DOWN, WXK_SPACE);
    EXPECT_EQ(renderer->getDisplayMode(), 0);
    second->setRenderer(nullptr);
}

TEST_F(WindowRendererFixture, IDPWindowRendererCP_HideOverlayWithoutAPanelChangesNothing)
{
    panel->setRenderer(nullptr);
    wxToggleButton* button = controlPanel->getHideOverlayButton();
    send(button, wxEVT_LEFT_DOWN, true);
    EXPECT_TRUE(panel->getOverlaysEnabled());
    EXPECT_FALSE(button->GetValue());
    send(button, wxEVT_LEFT_UP, false);
    EXPECT_TRUE(panel->getOverlaysEnabled());
}
