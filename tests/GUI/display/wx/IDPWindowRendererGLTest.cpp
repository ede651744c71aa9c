// The see-through renderer drawing into an off-screen canvas: the inside
// layer within the circle, the outside layer beyond it, the soft rim, the
// hard-edged square without programs, the black disc of a missing inside
// layer, the crop rectangle, mip-mapped layers, and its change codes.

#include "GUI/display/wx/IDPRendererUpdateListener.h"
#include "GUI/display/wx/IDPWindowRenderer.h"
#include "foundation/Exception.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageGPU.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"
#include "support/RenderCanvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using CodedImages::Pixel;
using GUI::IDPWindowRenderer;

namespace
{
constexpr int kWindowWidth = 400;
constexpr int kWindowHeight = 300;
const Pixel kOutside = {200, 120, 40, 255};
const Pixel kInside = {40, 80, 200, 255};
const double kWindowIdentity[4] = {1.0, 0.0, 0.0, 1.0};

class WindowRendererFixture : public GLContextFixture
{
protected:
    void SetUp() override
    {
        GLContextFixture::SetUp();
        IDPWindowRenderer::setShadersUsable(true);
        layer0 = std::make_shared<ProcessingEngine::ImageGPU>(
            *CodedImages::makeFilled(kWindowWidth, kWindowHeight, kOutside));
        layer1 = std::make_shared<ProcessingEngine::ImageGPU>(
            *CodedImages::makeFilled(kWindowWidth, kWindowHeight, kInside));
        layers = {layer0, layer1};
        renderer = std::make_shared<IDPWindowRenderer>();
    }
    void TearDown() override
    {
        renderer.reset();
        IDPWindowRenderer::setShadersUsable(true);
        GLContextFixture::TearDown();
    }

    std::shared_ptr<ProcessingEngine::ImageCPU> drawWindow(double scale = 1.0)
    {
        RenderCanvas canvas(kWindowWidth, kWindowHeight);
        canvas.draw([&] { renderer->draw(0.0, 0.0, kWindowIdentity, scale, kWindowWidth, kWindowHeight, layers); });
        return canvas.readBack();
    }

    std::shared_ptr<ProcessingEngine::Image> layer0;
    std::shared_ptr<ProcessingEngine::Image> layer1;
    IDPWindowRenderer::Layers layers;
    std::shared_ptr<IDPWindowRenderer> renderer;
};

struct WindowProbe
{
    int x, y;
    Pixel want;
};

void expectWindowProbes(const ProcessingEngine::ImageCPU& drawn, const std::vector<WindowProbe>& probes,
                        int tolerance = 1)
{
    for (const WindowProbe& p : probes) {
        EXPECT_LE(CodedImages::difference(CodedImages::pixelAt(drawn, p.x, p.y), p.want), tolerance)
            << "at (" << p.x << ", " << p.y << ")";
    }
}

/// weight x outside + (1 - weight) x inside, alpha 255.
Pixel mix(double weight)
{
    Pixel p;
    for (int i = 0; i < 3; ++i)
        p[i] = static_cast<int>(weight * kOutside[i] + (1.0 - weight) * kInside[i] + 0.5);
    p[3] = 255;
    return p;
}

class RecordingListener : public GUI::IDPRendererUpdateListener
{
public:
    void rendererUpdated(GUI::ImageDisplayPanelRenderer* renderer, int value, void* data) override
    {
        codes.push_back(value);
        EXPECT_EQ(data, static_cast<void*>(renderer));
    }
    std::vector<int> codes;
};
} // namespace

TEST_F(WindowRendererFixture, IDPWindowRenderer_ShowsLayerOneInsideTheCircleWithASoftRim)
{
    renderer->setWindowCentre(200, 150);
    const auto drawn = drawWindow();
    EXPECT_TRUE(renderer->hasCrossFadeProgram());
    EXPECT_TRUE(renderer->hasFadeProgram());
    // Fragment centres are at half pixels: pixel (x, 150) lies x - 199.5
    // pixels right of the centre (and half a pixel above it). Inside 95 only
    // layer 1, beyond 105 only layer 0; pixel 299 is 99.5 away: weight 0.45.
    expectWindowProbes(*drawn,
                       {
                           {200, 150, kInside},
                           {290, 150, kInside},
                           {200, 60, kInside},
                           {110, 150, kInside},
                           {310, 150, kOutside},
                           {200, 40, kOutside},
                           {0, 0, kOutside},
                           {399, 299, kOutside},
                           {100, 50, kOutside},
                           {299, 150, mix(0.45)},
                           {301, 150, mix(0.65)},
                       },
                       2);
}

TEST_F(WindowRendererFixture, IDPWindowRenderer_WithoutProgramsTheWindowIsAHardSquare)
{
    IDPWindowRenderer::setShadersUsable(false);
    renderer->setWindowCentre(200, 150);
    const auto drawn = drawWindow();
    EXPECT_FALSE(renderer->hasCrossFadeProgram());
    // Columns 100..300 and rows 50..250 show layer 1, corners included.
    expectWindowProbes(*drawn, {{200, 150, kInside},
                                {100, 50, kInside},
                                {300, 250, kInside},
                                {105, 245, kInside},
                                {99, 150, kOutside},
                                {301, 150, kOutside},
                                {200, 49, kOutside},
                                {200, 251, kOutside}});
}

TEST_F(WindowRendererFixture, IDPWindowRenderer_OffTheCanvasShowsTheDisplayModeOnly)
{
    // The starting centre is off the canvas; no program is needed for it.
    expectWindowProbes(*drawWindow(), {{200, 150, kOutside}, {0, 0, kOutside}, {399, 299, kOutside}});
    EXPECT_FALSE(renderer->hasCrossFadeProgram());
    renderer->setDisplayMode(1);
    expectWindowProbes(*drawWindow(), {{200, 150, kInside}});
}

TEST_F(WindowRendererFixture, IDPWindowRenderer_SwappedModesSwapInsideAndOutside)
{
    renderer->setWindowCentre(200, 150);
    renderer->setDisplayMode(1);
    EXPECT_EQ(renderer->getPreviousMode(), 0);
    expectWindowProbes(*drawWindow(), {{200, 150, kOutside}, {10, 10, kInside}}, 2);
}

TEST_F(WindowRendererFixture, IDPWindowRenderer_MissingInsideLayerIsABlackDisc)
{
    layers = {layer0, nullptr};
    renderer->setWindowCentre(200, 150);
    const auto drawn = drawWindow();
    expectWindowProbes(*drawn, {{200, 150, {0, 0, 0, 255}}, {310, 150, kOutside}, {10, 10, kOutside}}, 2);
    // Half way into the rim: half of the outside layer.
    const Pixel rim = CodedImages::pixelAt(*drawn, 299, 150);
    EXPECT_NEAR(rim[0], 0.45 * kOutside[0], 2);
}

// Transparent parts show the checkerboard through the see-through window as
// everywhere else (checks of 8 pixels from the window's corner, light where
// column and row add up to an even number): inside the circle, mixed into
// the rim, and in the hard-edged square without programs.
TEST_F(WindowRendererFixture, IDPWindowRenderer_ShowsTransparencyOverACheckerboard)
{
    layers = {layer0, std::make_shared<ProcessingEngine::ImageGPU>(
                          *CodedImages::makeFilled(kWindowWidth, kWindowHeight, Pixel{255, 0, 0, 0}))};
    const Pixel dark = {102, 102, 102, 255};
    const Pixel light = {153, 153, 153, 255};
    // Pixel 299 is 99.5 from the centre (weight 0.45) on a dark check.
    Pixel rim;
    for (int i = 0; i < 3; ++i)
        rim[i] = static_cast<int>(0.45 * kOutside[i] + 0.55 * 102 + 0.5);
    rim[3] = 255;
    renderer->setWindowCentre(200, 150);
    expectWindowProbes(*drawWindow(), {{200, 150, dark}, {208, 150, light}, {299, 150, rim}, {310, 150, kOutside}}, 2);

    IDPWindowRenderer::setShadersUsable(false);
    auto hardEdged = std::make_shared<IDPWindowRenderer>();
    hardEdged->setWindowCentre(200, 150);
    RenderCanvas canvas(kWindowWidth, kWindowHeight);
    canvas.draw([&] { hardEdged->draw(0.0, 0.0, kWindowIdentity, 1.0, kWindowWidth, kWindowHeight, layers); });
    expectWindowProbes(*canvas.readBack(),
                       {{200, 150, dark}, {208, 150, light}, {300, 250, light}, {301, 150, kOutside}});
}

TEST_F(WindowRendererFixture, IDPWindowRenderer_RadiusZeroNeverShowsTheInsideAlone)
{
    renderer->setWindowCentre(200, 150);
    renderer->setRadius(0);
    const auto drawn = drawWindow();
    // The nearest fragment is 0.7 pixels away: weight 0.57.
    const Pixel centre = CodedImages::pixelAt(*drawn, 200, 150);
    EXPECT_GT(CodedImages::difference(centre, kInside), 50);
    expectWindowProbes(*drawn, {{200, 150, mix(0.5707)}, {207, 150, kOutside}}, 2);
}

TEST_F(WindowRendererFixture, IDPWindowRenderer_CropRectangleAwayFromTheWindow)
{
    renderer->setCropRect(10, 20, 100, 50);
    renderer->setWindowCentre(350, 250);
    renderer->setRadius(20);
    // Layer 0 inside the crop rectangle, layer 1 dimmed to a quarter around
    // it; the window does not show.
    const Pixel quarterInside = {10, 20, 50, 255};
    expectWindowProbes(*drawWindow(), {{50, 40, kOutside}, {350, 250, quarterInside}, {300, 200, quarterInside}});
}

TEST_F(WindowRendererFixture, IDPWindowRenderer_MipMappedLayersAtQuarterScale)
{
    auto mipmapped = [](const Pixel& colour) {
        auto tiled = std::make_shared<ProcessingEngine::TiledImageGPU>(
            *CodedImages::makeFilled(kWindowWidth * 4, kWindowHeight * 4, colour));
        return std::make_shared<ProcessingEngine::MipMappedImage>(tiled);
    };
    layers = {mipmapped(kOutside), mipmapped(kInside)};
    renderer->setWindowCentre(200, 150);
    expectWindowProbes(*drawWindow(0.25), {{200, 150, kInside}, {320, 150, kOutside}, {5, 5, kOutside}}, 2);
}

TEST_F(WindowRendererFixture, IDPWindowRenderer_TellsItsChangeCodes)
{
    RecordingListener listener;
    renderer->addListener(&listener);
    renderer->setDisplayMode(0); // unchanged: nothing
    renderer->setDisplayMode(1);
    renderer->setWindowCentre(3, 4);
    renderer->setRadius(-5);
    EXPECT_EQ(renderer->getRadius(), 0.0);
    renderer->setRadius(0); // unchanged, told anyway
    const std::vector<int> want = {0, 1, 2, 2};
    EXPECT_EQ(listener.codes, want);
    renderer->removeListener(&listener);
}

TEST_F(WindowRendererFixture, IDPWindowRenderer_RefusesBadPanels)
{
    try {
        renderer->attachToPanel(nullptr);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
    }
    try {
        renderer->detachFromPanel(nullptr);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
    }
    EXPECT_EQ(renderer->getPanel(), nullptr);
}
