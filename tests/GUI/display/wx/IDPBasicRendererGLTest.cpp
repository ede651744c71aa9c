// The basic renderer drawing into an off-screen canvas: the chosen layer,
// and the crop rectangle's dimmed surround and white ring, pixel by pixel.

#include "GUI/display/wx/IDPBasicRenderer.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"
#include "support/RenderCanvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using CodedImages::Pixel;
using GUI::IDPBasicRenderer;

namespace
{
constexpr int kWidth = 400;
constexpr int kHeight = 300;
const Pixel kColour = {200, 120, 40, 255};
const Pixel kQuarter = {50, 30, 10, 255};
const Pixel kWhite = {255, 255, 255, 255};
const Pixel kClear = {0, 0, 0, 0};
const double kIdentity[4] = {1.0, 0.0, 0.0, 1.0};

class BasicRendererFixture : public GLContextFixture
{
protected:
    void SetUp() override
    {
        GLContextFixture::SetUp();
        picture = std::make_shared<ProcessingEngine::ImageGPU>(*CodedImages::makeFilled(kWidth, kHeight, kColour));
        layers = {picture, picture};
    }

    /// Draws the window at scale 1 with the picture's (0, 0) at the window's
    /// lower-left corner.
    std::shared_ptr<ProcessingEngine::ImageCPU> drawWindow()
    {
        RenderCanvas canvas(kWidth, kHeight);
        canvas.draw([&] { renderer.draw(0.0, 0.0, kIdentity, 1.0, kWidth, kHeight, layers); });
        return canvas.readBack();
    }

    IDPBasicRenderer renderer;
    std::shared_ptr<ProcessingEngine::Image> picture;
    IDPBasicRenderer::Layers layers;
};

struct Probe
{
    int x, y;
    Pixel want;
};

void expectProbes(const ProcessingEngine::ImageCPU& drawn, const std::vector<Probe>& probes)
{
    for (const Probe& p : probes) {
        EXPECT_LE(CodedImages::difference(CodedImages::pixelAt(drawn, p.x, p.y), p.want), 1)
            << "at (" << p.x << ", " << p.y << ")";
    }
}
} // namespace

TEST_F(BasicRendererFixture, IDPBasicRenderer_DimsAroundTheCropRectangleAndRingsIt)
{
    renderer.setCropRect(10, 20, 100, 50);
    const auto drawn = drawWindow();
    // Bands (0, 0, 400, 19), (0, 19, 9, 52), (111, 19, 289, 52) and
    // (0, 71, 400, 230); the ring runs through columns 9 and 110 and rows 19
    // and 70; the rectangle itself is columns 10..109, rows 20..69.
    expectProbes(*drawn, {
                             {10, 20, kColour},
                             {109, 69, kColour},
                             {60, 45, kColour},
                             {9, 45, kWhite},
                             {110, 45, kWhite},
                             {60, 19, kWhite},
                             {60, 70, kWhite},
                             {8, 45, kQuarter},
                             {111, 45, kQuarter},
                             {60, 18, kQuarter},
                             {60, 71, kQuarter},
                             {0, 0, kQuarter},
                             {399, 299, kQuarter},
                             {300, 45, kQuarter},
                             {5, 150, kQuarter},
                         });
}

TEST_F(BasicRendererFixture, IDPBasicRenderer_CropRectangleCases)
{
    struct Row
    {
        const char* name;
        double x, y, width, height;
        std::vector<Probe> probes;
    };
    const Row rows[] = {
        {"no rectangle", 0, 0, -1, -1, {{0, 0, kColour}, {200, 150, kColour}, {399, 299, kColour}}},
        {"covers the window", -10, -10, 500, 400, {{0, 0, kColour}, {200, 150, kColour}, {399, 299, kColour}}},
        {"right of the window", 450, 20, 10, 10, {{0, 0, kQuarter}, {200, 150, kQuarter}, {399, 299, kQuarter}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        renderer.setCropRect(row.x, row.y, row.width, row.height);
        expectProbes(*drawWindow(), row.probes);
    }
}

TEST_F(BasicRendererFixture, IDPBasicRenderer_ShowsTheChosenLayerOrClears)
{
    auto other = std::make_shared<ProcessingEngine::ImageGPU>(*CodedImages::makeFilled(kWidth, kHeight, kWhite));
    layers = {picture, other};
    renderer.setDisplayMode(1);
    expectProbes(*drawWindow(), {{200, 150, kWhite}});
    renderer.setDisplayMode(0);
    expectProbes(*drawWindow(), {{200, 150, kColour}});

    // Mode 1 with layer 1 empty, and a mode naming no layer: cleared.
    layers = {picture, nullptr};
    renderer.setDisplayMode(1);
    expectProbes(*drawWindow(), {{200, 150, kClear}});
    renderer.setDisplayMode(5);
    expectProbes(*drawWindow(), {{200, 150, kClear}});
}

TEST_F(BasicRendererFixture, IDPBasicRenderer_LeavesTheColourAsItFoundIt)
{
    // Two draws in one frame, the first with a crop rectangle: its dimming
    // colour must not stay behind for the second (Mesa keeps a pending
    // glColor past nested attribute pops).
    RenderCanvas canvas(kWidth, kHeight);
    canvas.draw([&] {
        renderer.setCropRect(10, 20, 100, 50);
        renderer.draw(0.0, 0.0, kIdentity, 1.0, kWidth, kHeight, layers);
        renderer.setCropRect(0, 0, -1, -1);
        renderer.draw(0.0, 0.0, kIdentity, 1.0, kWidth, kHeight, layers);
    });
    expectProbes(*canvas.readBack(), {{200, 150, kColour}, {5, 5, kColour}});
}
