#include "GUI/geometry/RotateGGUIEOverlayLayer.h"

#include "GUI/geometry/GeometryTestSupport.h"
#include "GUI/geometry/RotateGGUIELayer.h"
#include "GUI/gestures/GestureTestDoubles.h"
#include "GUI/project/ProjectTestSupport.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"
#include "support/RenderCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace GUI;
using namespace GeometryTest;
using CodedImages::Pixel;
using CodedImages::pixelAt;

namespace
{

const float kYellow[4] = {1.0f, 1.0f, 0.1f, 1.0f};
const float kShadow[4] = {0.0f, 0.0f, 0.0f, 0.75f};
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const double kRotateIdentity[4] = {1.0, 0.0, 0.0, 1.0};
constexpr unsigned kRotateWidth = 420;
constexpr unsigned kRotateHeight = 330;

/// The rotate tool on a test engine whose window is 200 x 200, so that the
/// reset puts the pivot at (100, 100) and the knob at (300, 100); drawn into
/// a larger off-screen canvas.
class RotateOverlayGLTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        GLContextFixture::SetUp();
        installPathPointerPlatform();
        rig.converter->imageWidth = 400;
        rig.converter->imageHeight = 300;
        rig.converter->windowWidth = 200;
        rig.converter->windowHeight = 200;
        project = ProjectTest::SizedProject::make(400, 300);
        layer = std::make_shared<RotateGGUIELayer>(kYellow, kShadow, nullptr, 0, kWhite, 0.5, project, dataFolder());
        rig.gui->addLayer(layer, true);
    }

    void TearDown() override
    {
        rig.gui->removeLayer(layer);
        layer.reset();
        ProjectTest::clearGlobalHistory();
        GLContextFixture::TearDown();
    }

    std::shared_ptr<ProcessingEngine::ImageCPU> render()
    {
        RenderCanvas canvas(kRotateWidth, kRotateHeight);
        canvas.draw([&] {
            rig.gui->drawOverlays(kRotateWidth, kRotateHeight, 0, 0, 1.0, kRotateWidth, kRotateHeight, kRotateIdentity,
                                  0, 0);
        });
        return canvas.readBack();
    }

    GestureTest::EngineRig rig;
    std::shared_ptr<ProjectTest::SizedProject> project;
    std::shared_ptr<RotateGGUIELayer> layer;
};

/// The brightest pixel (by its smaller of red and green) next to (x, y).
Pixel brightestNear(const ProcessingEngine::ImageCPU& image, unsigned x, unsigned y)
{
    Pixel best{0, 0, 0, 0};
    for (unsigned dx = 0; dx < 3; ++dx)
        for (unsigned dy = 0; dy < 3; ++dy) {
            const Pixel p = pixelAt(image, x + dx - 1, y + dy - 1);
            if (std::min(p[0], p[1]) > std::min(best[0], best[1]))
                best = p;
        }
    return best;
}

bool isYellow(const Pixel& p)
{
    return p[0] > 200 && p[1] > 200 && p[2] < 100;
}

bool isWhite(const Pixel& p)
{
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}

} // namespace

TEST_F(RotateOverlayGLTest, Draw_PivotArmKnobAndSnapCircles)
{
    auto image = render();
    // The pivot ring (radius 25) at 45 degrees, the arm between pivot and knob.
    EXPECT_TRUE(isWhite(brightestNear(*image, 118, 118)));
    EXPECT_TRUE(isWhite(brightestNear(*image, 200, 100)));
    // The knob's fill (20.3 to 31.25 about (300, 100)): white at a quarter.
    const Pixel fill = pixelAt(*image, 300, 126);
    EXPECT_NEAR(fill[0], 64, 3);
    EXPECT_NEAR(fill[2], 64, 3);
    // The snap point at 0 degrees (250, 100) is near the knob: strong yellow;
    // the one at 90 degrees (100, 250) is faint white.
    EXPECT_TRUE(isYellow(brightestNear(*image, 250, 110)));
    const Pixel faint = brightestNear(*image, 100, 260);
    EXPECT_NEAR(faint[0], 128, 4);
    EXPECT_NEAR(faint[2], 128, 4);
    // Away from the tool nothing is drawn.
    EXPECT_EQ(pixelAt(*image, 200, 200)[3], 0);
    EXPECT_EQ(pixelAt(*image, 300, 140)[3], 0);
}

TEST_F(RotateOverlayGLTest, Draw_HighlightsThePartUnderThePointer)
{
    layer->pointerMoved(1, 300, 100);
    ASSERT_EQ(layer->getZone(), RotateGGUIELayer::RZ_ROTATE);
    auto image = render();
    const Pixel fill = pixelAt(*image, 300, 126);
    EXPECT_NEAR(fill[0], 128, 3);
    EXPECT_NEAR(fill[1], 128, 3);
    EXPECT_NEAR(fill[2], 13, 3);
    EXPECT_TRUE(isWhite(brightestNear(*image, 118, 118)));

    layer->pointerMoved(1, 110, 100);
    ASSERT_EQ(layer->getZone(), RotateGGUIELayer::RZ_MOVE_PIVOT);
    image = render();
    EXPECT_TRUE(isYellow(brightestNear(*image, 118, 118)));
    EXPECT_NEAR(pixelAt(*image, 300, 126)[0], 64, 3);
}
