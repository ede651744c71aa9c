// The basic renderer drawing into an off-screen canvas: the chosen layer,
// and the crop rectangle's dimmed surround and white ring, pixel by pixel.

#include "GUI/display/wx/IDPBasicRenderer.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"
#include "support/RenderCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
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

namespace
{
/// The grey of the checkerboard at window pixel (x, y) for checks of 8
/// pixels from the window's corner: light where the check's column and row
/// add up to an even number.
int checkAt(int x, int y)
{
    return ((x / 8 + y / 8) % 2 == 0) ? 153 : 102;
}

/// Component `value` with coverage `alpha` (0..255) over grey `check`.
int over(int value, int alpha, int check)
{
    return static_cast<int>(std::lround(check + (value - check) * alpha / 255.0));
}
} // namespace

// Where the picture is transparent the checkerboard shows through it, not
// the colour stored under its pixels; half-transparent pixels mix with it,
// and the crop rectangle's surround dims the checkerboard with the picture.
TEST_F(BasicRendererFixture, IDPBasicRenderer_ShowsTransparencyOverACheckerboard)
{
    // Columns 0-99 opaque, 100-199 transparent over a stored red, 200-299
    // half-transparent blue, the rest opaque.
    const Pixel storedRed = {255, 0, 0, 0};
    const Pixel halfBlue = {0, 0, 255, 128};
    picture = std::make_shared<ProcessingEngine::ImageGPU>(
        *CodedImages::makePicture(kWidth, kHeight, [&](unsigned x, unsigned) {
            return x < 100 || x >= 300 ? kColour : x < 200 ? storedRed : halfBlue;
        }));
    layers = {picture, picture};

    auto checked = [](int x, int y) { return Pixel{checkAt(x, y), checkAt(x, y), checkAt(x, y), 255}; };
    auto half = [&](int x, int y) {
        const int c = checkAt(x, y);
        return Pixel{over(0, 128, c), over(0, 128, c), over(255, 128, c), 255};
    };
    expectProbes(*drawWindow(), {
                                    {50, 50, kColour},
                                    {100, 0, checked(100, 0)},
                                    {104, 0, checked(104, 0)},
                                    {104, 8, checked(104, 8)},
                                    {150, 150, checked(150, 150)},
                                    {199, 299, checked(199, 299)},
                                    {200, 0, half(200, 0)},
                                    {208, 0, half(208, 0)},
                                    {350, 50, kColour},
                                });

    // Outside the crop rectangle a quarter of all that.
    renderer.setCropRect(300, 0, 100, 300);
    auto quarter = [](const Pixel& p) {
        return Pixel{static_cast<int>(p[0] * 0.25 + 0.5), static_cast<int>(p[1] * 0.25 + 0.5),
                     static_cast<int>(p[2] * 0.25 + 0.5), 255};
    };
    expectProbes(*drawWindow(), {
                                    {50, 50, quarter(kColour)},
                                    {150, 150, quarter(checked(150, 150))},
                                    {158, 150, quarter(checked(158, 150))},
                                    {208, 0, quarter(half(208, 0))},
                                    {350, 50, kColour},
                                });
}

// The checks sit where the picture style puts them and have its size.
TEST_F(BasicRendererFixture, IDPBasicRenderer_PutsTheChecksWhereTheStyleSays)
{
    picture = std::make_shared<ProcessingEngine::ImageGPU>(
        *CodedImages::makeFilled(kWidth, kHeight, Pixel{255, 255, 255, 0}));
    layers = {picture, picture};
    GUI::IDPPictureStyle style;
    style.checkerOriginX = 3.0;
    style.checkerOriginY = -5.0;
    style.checkSize = 16.0;
    renderer.setPictureStyle(style);
    // The light check from (3, -5) to (19, 11), its dark neighbours beyond.
    const Pixel light = {153, 153, 153, 255};
    const Pixel dark = {102, 102, 102, 255};
    expectProbes(*drawWindow(), {
                                    {3, 0, light},
                                    {18, 10, light},
                                    {2, 0, dark},
                                    {19, 0, dark},
                                    {3, 11, dark},
                                    {19, 11, light},
                                });
}

// At a whole scale with whole pixels each picture pixel fills a square of
// window pixels with its own colour, however the origin falls; nothing of
// its neighbours mixes in.
TEST_F(BasicRendererFixture, IDPBasicRenderer_WholePixelsAreSquaresOfTheirOwnColour)
{
    // A 4 x 4 picture of far-apart colours.
    auto colourOf = [](int x, int y) { return Pixel{x * 80, y * 80, (x + y) % 2 ? 255 : 0, 255}; };
    picture = std::make_shared<ProcessingEngine::ImageGPU>(
        *CodedImages::makePicture(4, 4, [&](unsigned x, unsigned y) { return colourOf(int(x), int(y)); }));
    layers = {picture, picture};
    GUI::IDPPictureStyle style;
    style.wholePixels = true;
    renderer.setPictureStyle(style);

    struct Row
    {
        const char* name;
        double scale;
        // The source point under the window's corner, in picture pixels.
        double origin;
    };
    const Row rows[] = {
        {"100 %", 1.0, 0.0},
        {"200 %", 2.0, 0.0},
        {"200 %, picture pixels split by the window's edge", 2.0, 0.5},
        {"400 %", 4.0, 0.0},
        {"400 %, a quarter in", 4.0, 0.25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RenderCanvas canvas(16, 16);
        canvas.draw([&] { renderer.draw(row.origin, row.origin, kIdentity, row.scale, 16, 16, layers); });
        const auto drawn = canvas.readBack();
        const int shown = static_cast<int>((4 - row.origin) * row.scale);
        for (int y = 0; y < shown; ++y)
            for (int x = 0; x < shown; ++x) {
                // Window pixel x covers [x, x + 1): picture pixel
                // floor(origin + (x + 0.5) / scale).
                const int px = static_cast<int>(std::floor(row.origin + (x + 0.5) / row.scale));
                const int py = static_cast<int>(std::floor(row.origin + (y + 0.5) / row.scale));
                ASSERT_EQ(CodedImages::pixelAt(*drawn, x, y), colourOf(px, py)) << "at (" << x << ", " << y << ")";
            }
    }
}
