#include "GUI/colourmapping/CMGGUIEOverlayLayer.h"

#include "ColourMappingRowListDouble.h"
#include "ColourMappingTestSupport.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingGGUIELayer.h"
#include "GUI/gestures/GEMousePointer.h"
#include "GUI/gestures/GestureTestDoubles.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"
#include "support/RenderCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>

// The outlines of the region picking layer, drawn through a test engine's
// display overlay into an off-screen canvas cleared to transparent black.

namespace
{

using namespace ColourMappingTestSupport;
using namespace GUI;
using CodedImages::Pixel;
using CodedImages::pixelAt;

const double kIdentity[4] = {1.0, 0.0, 0.0, 1.0};
constexpr unsigned kWidth = 200;
constexpr unsigned kHeight = 150;

class RegionOverlayGLTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        GLContextFixture::SetUp();
        emptyGlobalHistory();
        rig.converter->imageWidth = 200;
        rig.converter->imageHeight = 150;
        rig.converter->windowWidth = kWidth;
        rig.converter->windowHeight = kHeight;
        list.image = picture;
        layer = std::make_shared<ColourMappingGGUIELayer>();
        layer->setColourMappingListCtrl(&list);
        rig.gui->addLayer(layer, false);
    }

    void TearDown() override
    {
        rig.gui->removeLayer(layer);
        layer.reset();
        emptyGlobalHistory();
        GLContextFixture::TearDown();
    }

    std::shared_ptr<ColourMapping> addRegion(const std::shared_ptr<ProcessingEngine::ImageCPU>& image, double x,
                                             double y, double w, double h)
    {
        auto mapping = std::make_shared<ColourMapping>();
        mapping->setSourceRegion(ImageRect(x, y, w, h), nullptr, false, true, image);
        runProbes();
        list.addColourMapping(mapping, false);
        return mapping;
    }

    std::shared_ptr<ProcessingEngine::ImageCPU> render(double scale = 1.0, double scrollX = 0.0, double scrollY = 0.0)
    {
        RenderCanvas canvas(kWidth, kHeight);
        canvas.draw(
            [&] { rig.gui->drawOverlays(kWidth, kHeight, scrollX, scrollY, scale, kWidth, kHeight, kIdentity, 0, 0); });
        return canvas.readBack();
    }

    GestureTest::EngineRig rig;
    std::shared_ptr<ProcessingEngine::ImageCPU> picture = CodedImages::makeFilled(200, 150, {90, 120, 150, 255});
    RowListDouble list;
    std::shared_ptr<ColourMappingGGUIELayer> layer;
};

/// The most opaque pixel of the 3 x 3 block around (x, y): a one-pixel line
/// on a pixel boundary may land on either side.
Pixel strongestNear(const ProcessingEngine::ImageCPU& image, unsigned x, unsigned y)
{
    Pixel best{0, 0, 0, 0};
    for (unsigned dx = 0; dx < 3; ++dx)
        for (unsigned dy = 0; dy < 3; ++dy) {
            const Pixel p = pixelAt(image, x + dx - 1, y + dy - 1);
            if (p[3] > best[3])
                best = p;
        }
    return best;
}

bool isOpaqueRed(const Pixel& p)
{
    return p[0] >= 245 && p[1] <= 35 && p[2] <= 35 && p[3] >= 245;
}

} // namespace

TEST_F(RegionOverlayGLTest, Draw_SelectedRegionOpaqueRedOthersFainterAndHoveredYellow)
{
    addRegion(picture, 20, 20, 60, 40);
    addRegion(picture, 110, 60, 50, 30);
    list.select(0);
    layer->hoverAt(1, 130, 75); // inside the second region
    ASSERT_EQ(layer->getHoveredRow(), 1);
    auto image = render();

    // The selected outline: opaque normal colour on all four edges.
    for (auto [x, y] : {std::pair{50u, 20u}, {50u, 60u}, {20u, 40u}, {80u, 40u}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_TRUE(isOpaqueRed(strongestNear(*image, x, y)));
    }
    // The hovered outline: yellow (red and green alike, little blue) and
    // drawn at half the opacity.
    const Pixel hovered = strongestNear(*image, 135, 90);
    EXPECT_GT(hovered[3], 0);
    EXPECT_LT(hovered[3], 200);
    EXPECT_NEAR(hovered[0], hovered[1], 3);
    EXPECT_LT(hovered[2], hovered[1] / 4);
    // Inside and between the regions nothing is drawn.
    EXPECT_EQ(pixelAt(*image, 50, 40)[3], 0);
    EXPECT_EQ(pixelAt(*image, 135, 75)[3], 0);
    EXPECT_EQ(pixelAt(*image, 95, 40)[3], 0);
}

TEST_F(RegionOverlayGLTest, Draw_FollowsScaleAndScrollAndSkipsOtherImages)
{
    addRegion(picture, 20, 20, 60, 40);
    addRegion(CodedImages::makeFilled(200, 150, {0, 0, 0, 255}), 100, 80, 40, 40); // lies in another image
    list.select(0);
    // Scale 2, scroll (10, 20): the selected region's left edge at window x
    // 30, bottom at y 20, top at y 100.
    auto image = render(2.0, 10.0, 20.0);
    EXPECT_TRUE(isOpaqueRed(strongestNear(*image, 30, 60)));
    EXPECT_TRUE(isOpaqueRed(strongestNear(*image, 60, 20)));
    EXPECT_TRUE(isOpaqueRed(strongestNear(*image, 60, 100)));
    EXPECT_EQ(pixelAt(*image, 20, 60)[3], 0);
    // The other image's region would run along window x 190.
    for (unsigned y = 145; y < 149; ++y)
        EXPECT_EQ(strongestNear(*image, 190, y)[3], 0);
}

TEST_F(RegionOverlayGLTest, Draw_NothingWhileOverlaysAreHidden)
{
    addRegion(picture, 20, 20, 60, 40);
    list.select(0);
    layer->getColourMappingOverlay()->setOverlaysEnabled(false);
    auto image = render();
    EXPECT_EQ(strongestNear(*image, 50, 20)[3], 0);
}
