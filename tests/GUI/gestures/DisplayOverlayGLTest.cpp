/*
 * Draws the overlay stack into a small off-screen canvas and reads the pixels back. The fixture
 * drags out a selection rectangle through the mouse double, so every test starts with a gesture
 * layer that has something to show. The tests then check the outline's colour and place, its
 * dimming by a layer above, and that an empty viewport leaves both the layers and the GL state
 * untouched.
 */
#include "GUI/gestures/DisplayOverlay.h"

#include "GUI/gestures/GGUIESelectRectGIListener.h"
#include "GUI/gestures/GGUIESelectRectGesture.h"
#include "GUI/gestures/GGUIESelectRectGestureInterpreter.h"
#include "GUI/gestures/GestureGUIEngineLayer.h"
#include "GUI/gestures/GestureTestDoubles.h"
#include "support/CodedImages.h"
#include "support/GLStateProbe.h"
#include "support/GLTestEnvironment.h"
#include "support/RenderCanvas.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

using namespace GUI;
using namespace GestureTest;
using CodedImages::pixelAt;

namespace
{

class TakingListener : public GGUIESelectRectGIListener
{
public:
    int rectSelected(double, double, double, double) override { return 2; }
};

/// A sheet that covers what lies beneath by the given share and draws
/// nothing itself.
class Veil : public DisplayOverlayLayer
{
public:
    void draw(double, int, int, double, double, double, double, double, const double*, double, double) override
    {
        ++draws;
    }
    int draws = 0;
};

const double kIdentity[4] = {1.0, 0.0, 0.0, 1.0};

/// The reddest pixel of columns x-1..x on row y (a line along a pixel
/// boundary may land on either side).
int reddest(const ProcessingEngine::ImageCPU& image, unsigned x, unsigned y)
{
    // The column must be at least 1, since x is unsigned and x - 1 would wrap at 0.
    return std::max(pixelAt(image, x - 1, y)[0], pixelAt(image, x, y)[0]);
}

class DisplayOverlayGLTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, as it provides the GL context.
        GLContextFixture::SetUp();
        layer = std::make_shared<GestureGUIEngineLayer>(nullptr,
                                                        std::make_shared<GGUIESelectRectGestureInterpreter>(&listener));
        rig.gui->addLayer(layer, true);
        // A drag from window (4, 4) to (20, 12); the view is 1:1.
        rig.mouse->emitButton(1, 0, 0, 1, 4, 4, 0);
        rig.mouse->emitMove(1, 20, 12, 1, 1);
    }

    EngineRig rig;
    TakingListener listener;
    std::shared_ptr<GestureGUIEngineLayer> layer;
};

} // namespace

TEST_F(DisplayOverlayGLTest, Draw_OutlinesTheDraggedRectangleInRed)
{
    RenderCanvas canvas(32, 32);
    canvas.draw([&] { rig.gui->drawOverlays(32, 32, 0, 0, 1.0, 32, 32, kIdentity, 0, 0); });
    auto image = canvas.readBack();
    EXPECT_GT(reddest(*image, 4, 8), 240);   // left edge
    EXPECT_GT(reddest(*image, 20, 8), 240);  // right edge
    EXPECT_EQ(pixelAt(*image, 12, 8)[0], 0); // inside
    EXPECT_EQ(pixelAt(*image, 28, 8)[0], 0); // outside
    // Green summed over both candidate columns stays low, so the bright edge is really red and not
    // white.
    EXPECT_LT(pixelAt(*image, 4, 8)[1] + pixelAt(*image, 3, 8)[1], 60);
}

TEST_F(DisplayOverlayGLTest, Draw_BlendsALayerWithTheShareLeftAboveIt)
{
    auto veil = std::make_shared<Veil>();
    veil->setTransparency(0.5);
    // The veil paints nothing but passes on half, so full red 255 falls to about 128.
    rig.overlay->addOverlay(veil, true); // now the top of the stack
    RenderCanvas canvas(32, 32);
    canvas.draw([&] { rig.gui->drawOverlays(32, 32, 0, 0, 1.0, 32, 32, kIdentity, 0, 0); });
    auto image = canvas.readBack();
    EXPECT_EQ(veil->draws, 1);
    EXPECT_NEAR(reddest(*image, 4, 8), 128, 3);
}

TEST_F(DisplayOverlayGLTest, Draw_EmptyViewportDrawsNothingAndKeepsState)
{
    auto veil = std::make_shared<Veil>();
    rig.overlay->addOverlay(veil, false);
    RenderCanvas canvas(16, 16);
    canvas.draw([&] {
        glViewport(0, 0, 0, 16);
        // An unusual matrix mode is set beforehand, so that a call which resets it to a common one
        // is noticed.
        glMatrixMode(GL_TEXTURE);
        const GLint depth = GLStateProbe::attribStackDepth();
        rig.gui->drawOverlays(0, 16, 0, 0, 1.0, 16, 16, kIdentity, 0, 0);
        EXPECT_EQ(GLStateProbe::integer(GL_MATRIX_MODE), GL_TEXTURE);
        EXPECT_EQ(GLStateProbe::attribStackDepth(), depth);
        // Mode and viewport are put back for the canvas, which still has work to do after this
        // function.
        glMatrixMode(GL_MODELVIEW);
        glViewport(0, 0, 16, 16);
    });
    EXPECT_EQ(veil->draws, 0);
}
