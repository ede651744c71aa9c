#include "GUI/geometry/CropGGUIEOverlayLayer.h"

#include "GUI/geometry/CropGGUIELayer.h"
#include "GUI/geometry/GeometryTestSupport.h"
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

const float kHandleColour[4] = {0.1f, 0.1f, 0.1f, 1.0f};
const double kIdentity[4] = {1.0, 0.0, 0.0, 1.0};
constexpr unsigned kWidth = 420;
constexpr unsigned kHeight = 330;

/// The crop tool installed on a test engine over a 400 x 300 image; draws
/// the engine's overlays into an off-screen canvas.
class CropOverlayGLTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        GLContextFixture::SetUp();
        installPathPointerPlatform();
        rig.converter->imageWidth = 400;
        rig.converter->imageHeight = 300;
        rig.converter->windowWidth = kWidth;
        rig.converter->windowHeight = kHeight;
        project = ProjectTest::SizedProject::make(400, 300);
        layer = std::make_shared<CropGGUIELayer>(kHandleColour, 0, project, dataFolder());
        rig.gui->addLayer(layer, true);
    }

    void TearDown() override
    {
        rig.gui->removeLayer(layer);
        layer.reset();
        ProjectTest::clearGlobalHistory();
        GLContextFixture::TearDown();
    }

    std::shared_ptr<ProcessingEngine::ImageCPU> render(double scale = 1.0, double scrollX = 0.0, double scrollY = 0.0)
    {
        rig.converter->scale = scale;
        rig.converter->scrollX = scrollX;
        rig.converter->scrollY = scrollY;
        RenderCanvas canvas(kWidth, kHeight);
        canvas.draw(
            [&] { rig.gui->drawOverlays(kWidth, kHeight, scrollX, scrollY, scale, kWidth, kHeight, kIdentity, 0, 0); });
        return canvas.readBack();
    }

    GestureTest::EngineRig rig;
    std::shared_ptr<ProjectTest::SizedProject> project;
    std::shared_ptr<CropGGUIELayer> layer;
};

/// The handle colour, opaque.
bool isHandle(const Pixel& p)
{
    return p[0] >= 20 && p[0] <= 32 && p[1] >= 20 && p[1] <= 32 && p[3] == 255;
}

bool isEmpty(const Pixel& p)
{
    return p[3] == 0;
}

/// The whitest of the pixels next to (x, y) (a line along a pixel boundary
/// may land on either side).
int whitestNear(const ProcessingEngine::ImageCPU& image, unsigned x, unsigned y)
{
    int best = 0;
    for (unsigned dx = 0; dx < 3; ++dx)
        for (unsigned dy = 0; dy < 3; ++dy) {
            const Pixel p = pixelAt(image, x + dx - 1, y + dy - 1);
            best = std::max(best, std::min({p[0], p[1], p[2]}));
        }
    return best;
}

} // namespace

TEST_F(CropOverlayGLTest, Draw_BarsAndCornersAroundTheRegion)
{
    // Region (100, 50, 200, 120) at scale 1: the window rectangle runs from
    // (100, 50) to (300, 170); handles are 32 pixels long.
    project->fitCropRegion(false, true, 100, 50, 200, 120);
    auto image = render();
    EXPECT_TRUE(isHandle(pixelAt(*image, 200, 170))); // top bar, x 182.5..217.5, y 168.5..171.5
    EXPECT_TRUE(isHandle(pixelAt(*image, 200, 50)));  // bottom bar
    EXPECT_TRUE(isHandle(pixelAt(*image, 100, 110))); // left bar
    EXPECT_TRUE(isHandle(pixelAt(*image, 299, 110))); // right bar
    EXPECT_TRUE(isHandle(pixelAt(*image, 100, 140))); // top-left corner, down its vertical arm
    EXPECT_TRUE(isHandle(pixelAt(*image, 130, 170))); // ... and along its horizontal arm
    EXPECT_TRUE(isHandle(pixelAt(*image, 290, 50)));  // bottom-right corner
    // White outlines half a pixel outside the fills: the top bar's ends at
    // x 182 and 218, the corner's outer edge at x 98.
    EXPECT_GT(whitestNear(*image, 182, 170), 200);
    EXPECT_GT(whitestNear(*image, 218, 170), 200);
    EXPECT_GT(whitestNear(*image, 98, 150), 200);
    // Between the handles and inside the region nothing is drawn.
    EXPECT_TRUE(isEmpty(pixelAt(*image, 160, 170)));
    EXPECT_TRUE(isEmpty(pixelAt(*image, 200, 110)));
    EXPECT_TRUE(isEmpty(pixelAt(*image, 100, 131))); // between the left bar (to 127.5) and the corner (from 136.5)
    EXPECT_TRUE(isEmpty(pixelAt(*image, 200, 175)));
}

TEST_F(CropOverlayGLTest, Draw_FollowsScaleAndScroll)
{
    project->fitCropRegion(false, true, 100, 50, 200, 120);
    // At scale 2 with scroll (10, 20) the top bar lies between x 372.5 and
    // 407.5 and y 318.5 and 321.5.
    auto image = render(2.0, 10.0, 20.0);
    EXPECT_TRUE(isHandle(pixelAt(*image, 390, 320)));
    EXPECT_TRUE(isHandle(pixelAt(*image, 373, 319)));
    EXPECT_TRUE(isHandle(pixelAt(*image, 406, 320)));
    EXPECT_TRUE(isEmpty(pixelAt(*image, 390, 325)));
    EXPECT_TRUE(isEmpty(pixelAt(*image, 368, 320)));
}

TEST_F(CropOverlayGLTest, Draw_LockedShowsDarkRedCornersOnly)
{
    project->fitCropRegion(false, true, 100, 50, 200, 120);
    project->setAspectRatio(true, false, true, 5, 3); // the region's own shape
    auto image = render();
    EXPECT_TRUE(isEmpty(pixelAt(*image, 200, 170)));
    EXPECT_TRUE(isEmpty(pixelAt(*image, 100, 110)));
    const Pixel corner = pixelAt(*image, 100, 140);
    EXPECT_NEAR(corner[0], 128, 2);
    EXPECT_NEAR(corner[1], 26, 2);
    EXPECT_NEAR(corner[2], 26, 2);
}

TEST_F(CropOverlayGLTest, Draw_HighlightsTheHandleUnderThePointer)
{
    project->fitCropRegion(false, true, 100, 50, 200, 120);
    layer->pointerMoved(1, 200, 169);
    ASSERT_EQ(layer->getZone(), CropGGUIELayer::CZ_TOP);
    auto image = render();
    const Pixel top = pixelAt(*image, 200, 170);
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[1], 255);
    EXPECT_NEAR(top[2], 26, 2);
    EXPECT_TRUE(isHandle(pixelAt(*image, 200, 50)));
}

TEST_F(CropOverlayGLTest, Draw_NothingWithoutARegion)
{
    auto image = render();
    for (unsigned y = 0; y < kHeight; y += 7)
        for (unsigned x = 0; x < kWidth; x += 7)
            ASSERT_TRUE(isEmpty(pixelAt(*image, x, y))) << x << "," << y;
}

TEST_F(CropOverlayGLTest, Draw_ARegionOfWidthZeroStillShowsItsHandles)
{
    // Told directly: the project itself never keeps a region this thin.
    layer->getCropOverlay()->cropRegionChanged(project.get(), 100, 50, 0, 120, false);
    auto image = render();
    // The left and right bars coincide at x 100, the corners run to the right.
    EXPECT_TRUE(isHandle(pixelAt(*image, 100, 110)));
    EXPECT_TRUE(isHandle(pixelAt(*image, 100, 140)));
}
