#include "foundation/TiledImage.h"

#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/TiledImageCPU.h"
#include "foundation/TiledImageGPU.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"
#include "support/RenderCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

// Drawing tiled images: the same picture drawn tiled and untiled must look
// the same (within one level per channel) wherever the untiled drawing covers
// a pixel fully. A seam, a gap or a half-pixel shift shows as a difference:
// the picture is a steep gradient (4 levels per pixel), so half a pixel is two
// levels.

namespace
{
using namespace ProcessingEngine;
using CodedImages::Pixel;

constexpr double kTiledPi = 3.14159265358979323846;

std::shared_ptr<ImageCPU> steepGradient(unsigned width, unsigned height)
{
    return CodedImages::makePicture(width, height, [](unsigned x, unsigned y) {
        return Pixel{int(x * 4 % 256), int(y * 4 % 256), int((x + y) * 2 % 256), 255};
    });
}

struct Grid
{
    const char* name;
    unsigned tile;
    unsigned overlap;
};

// 60 x 50 pixels: with tiles of 16 the grid has 4 to 5 columns and rows.
constexpr unsigned kTiledWidth = 60;
constexpr unsigned kTiledHeight = 50;

class TiledImageGLTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        GLContextFixture::SetUp();
        picture = steepGradient(kTiledWidth, kTiledHeight);
        plain = std::make_shared<ImageGPU>(*picture);
    }

    std::shared_ptr<TiledImageGPU> tiled(const Grid& grid)
    {
        auto image = std::make_shared<TiledImageGPU>(kTiledWidth, kTiledHeight, PF_RGBA, PET_UINT8, grid.tile,
                                                     grid.tile, grid.overlap, false, nullptr, nullptr);
        image->copy(*picture);
        return image;
    }

    /// Draws with `drawing` once with the tiled image and once with the plain
    /// one and compares.
    void compare(Image& tiledImage, const std::function<void(Image&)>& drawing, unsigned canvasW, unsigned canvasH,
                 int tolerance = 1, int minimumCompared = 100)
    {
        RenderCanvas tiledCanvas(canvasW, canvasH);
        RenderCanvas plainCanvas(canvasW, canvasH);
        tiledCanvas.draw([&] { drawing(tiledImage); });
        plainCanvas.draw([&] { drawing(*plain); });
        const int compared = expectSameDrawing(*tiledCanvas.readBack(), *plainCanvas.readBack(), tolerance);
        EXPECT_GE(compared, minimumCompared) << "the reference drawing covers too little to compare";
    }

    /// The same for an axis-aligned region draw whose source rectangle may
    /// reach past the picture: the plain texture repeats its edge there, the
    /// tiled image draws only the picture. Pixels whose centre samples past
    /// the picture are blanked in both drawings before comparing.
    void compareRegion(Image& tiledImage, double srcX, double srcY, double dstW, double dstH, double dstX, double dstY,
                       double scaleX, double scaleY, unsigned canvasW, unsigned canvasH)
    {
        RenderCanvas tiledCanvas(canvasW, canvasH);
        RenderCanvas plainCanvas(canvasW, canvasH);
        tiledCanvas.draw([&] { tiledImage.drawGL(srcX, srcY, dstW, dstH, dstX, dstY, scaleX, scaleY); });
        plainCanvas.draw([&] { plain->drawGL(srcX, srcY, dstW, dstH, dstX, dstY, scaleX, scaleY); });
        auto drawn = tiledCanvas.readBack();
        auto reference = plainCanvas.readBack();
        for (unsigned y = 0; y < canvasH; ++y) {
            for (unsigned x = 0; x < canvasW; ++x) {
                const double sx = srcX + (x + 0.5 - dstX) / scaleX;
                const double sy = srcY + (y + 0.5 - dstY) / scaleY;
                if (sx < 0.0 || sy < 0.0 || sx > kTiledWidth || sy > kTiledHeight) {
                    CodedImages::setPixel(*drawn, x, y, {0, 0, 0, 0});
                    CodedImages::setPixel(*reference, x, y, {0, 0, 0, 0});
                }
            }
        }
        const int compared = expectSameDrawing(*drawn, *reference, 1);
        EXPECT_GT(compared, 100) << "the reference drawing covers too little to compare";
    }

    std::shared_ptr<ImageCPU> picture;
    std::shared_ptr<ImageGPU> plain;
};

const Grid kGrids[] = {{"tiles 16, overlap 2", 16, 2}, {"tiles 16, overlap 1", 16, 1}, {"tiles 9, overlap 2", 9, 2}};

TEST_F(TiledImageGLTest, WholeImageDrawMatchesTheUntiledDrawAtEveryScale)
{
    for (const Grid& grid : kGrids) {
        const auto image = tiled(grid);
        for (const double scale : {1.0, 0.37, 2.5}) {
            SCOPED_TRACE(std::string(grid.name) + ", scale " + std::to_string(scale));
            compare(
                *image, [&](Image& i) { i.drawGL(3.0, 2.6, scale); }, 160, 130);
        }
    }
}

TEST_F(TiledImageGLTest, RegionDrawMatchesTheUntiledDraw)
{
    struct Row
    {
        const char* name;
        double srcX, srcY, dstW, dstH, dstX, dstY, scaleX, scaleY;
    };
    const Row rows[] = {
        // Starts on the first column of tile 1 (step 14), drawn from tile 0's
        // border.
        {"from a tile's first column", 14.0, 14.0, 30.0, 25.0, 5.0, 5.0, 1.0, 1.0},
        {"fractional start, scale 2.5", 7.3, 11.6, 100.0, 90.0, 2.0, 1.0, 2.5, 2.5},
        {"scale 0.37, larger than the picture", -5.0, -3.0, 40.0, 30.0, 10.0, 10.0, 0.37, 0.37},
        {"two scales", 20.0, 5.0, 70.0, 40.0, 0.0, 3.0, 1.8, 0.9},
        {"cut by the viewport", 0.0, 0.0, 200.0, 200.0, -12.5, -20.0, 1.5, 1.5},
    };
    for (const Grid& grid : kGrids) {
        const auto image = tiled(grid);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(grid.name) + ", " + row.name);
            compareRegion(*image, row.srcX, row.srcY, row.dstW, row.dstH, row.dstX, row.dstY, row.scaleX, row.scaleY,
                          120, 100);
        }
    }
}

TEST_F(TiledImageGLTest, DrawWithoutOverlapMatchesAtUnitScale)
{
    // Without borders the seam pixels clamp at the tile edges when the samples
    // fall between pixels; at scale 1 on whole pixels they do not.
    const auto image = tiled({"tiles 16, overlap 0", 16, 0});
    compare(
        *image, [](Image& i) { i.drawGL(2.0, 3.0, 1.0); }, 70, 60, 0);
    compare(
        *image, [](Image& i) { i.drawGL(5.0, 6.0, 40.0, 30.0, 1.0, 2.0, 1.0, 1.0); }, 70, 60, 0);
}

TEST_F(TiledImageGLTest, RotatedDrawsMatchTheUntiledDraw)
{
    double matrix[4];
    Image::genRotationMatrix2x2(30.0 * kTiledPi / 180.0, matrix);
    for (const Grid& grid : kGrids) {
        const auto image = tiled(grid);
        for (const double scale : {1.0, 1.6}) {
            SCOPED_TRACE(std::string(grid.name) + ", scale " + std::to_string(scale));
            // Without clipping: the source rectangle through the matrix.
            compare(
                *image,
                [&](Image& i) {
                    i.drawGLMatrix2x2(4.5, 3.0, 50.0 * scale, 40.0 * scale, 60.0, 8.0, matrix, scale, false);
                },
                150, 140);
            // Clipped to the destination rectangle, anchored inside the picture.
            compare(
                *image, [&](Image& i) { i.drawGLMatrix2x2(30.0, 25.0, 70.0, 60.0, 20.0, 15.0, matrix, scale, true); },
                110, 90);
        }
    }
}

TEST_F(TiledImageGLTest, ClippedRotatedDrawInsideOneTileUsesThatTileAlone)
{
    // The destination maps into image pixels 19 to 27 of a 16/2 grid: the
    // own part of tile (1, 1) (pixels 14 to 27), drawn by that tile alone,
    // clipped to the destination.
    double matrix[4];
    Image::genRotationMatrix2x2(0.2, matrix);
    const auto image = tiled(kGrids[0]);
    compare(
        *image, [&](Image& i) { i.drawGLMatrix2x2(20.0, 20.0, 12.0, 12.0, 30.0, 30.0, matrix, 2.0, true); }, 60, 60, 1,
        80);
}

TEST_F(TiledImageGLTest, CPUTilesDrawThePictureAsThePlainCPUImageDoes)
{
    TiledImageCPU image(kTiledWidth, kTiledHeight, PF_RGBA, PET_UINT8, 16, 16, 2, nullptr, nullptr);
    image.copy(*picture);
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        RenderCanvas tiledCanvas(130, 110), plainCanvas(130, 110);
        tiledCanvas.draw([&] { image.drawGL(5.0, 4.0, scale); });
        plainCanvas.draw([&] { picture->drawGL(5.0, 4.0, scale); });
        EXPECT_GT(expectSameDrawing(*tiledCanvas.readBack(), *plainCanvas.readBack(), 0), 2000);
    }
}

TEST_F(TiledImageGLTest, DegenerateDrawsDrawNothing)
{
    const auto image = tiled(kGrids[0]);
    double matrix[4];
    Image::genRotationMatrix2x2(0.5, matrix);
    const std::function<void()> draws[] = {
        [&] { image->drawGL(0.0, 0.0, 20.0, 20.0, -20.0, 0.0, 1.0, 1.0); },
        [&] { image->drawGL(0.0, 0.0, 20.0, 20.0, 0.0, 0.0, 1e-14, 1.0); },
        [&] { image->drawGL(0.0, 0.0, 1e-14); },
        [&] { image->drawGL(kTiledWidth + 1.0, 0.0, 20.0, 20.0, 0.0, 0.0, 1.0, 1.0); },
        [&] { image->drawGLMatrix2x2(0.0, 0.0, 20.0, 20.0, 5.0, 5.0, matrix, 1e-14, false); },
        [&] { image->drawGLMatrix2x2(0.0, 0.0, 0.0, 20.0, 5.0, 5.0, matrix, 1.0, true); },
    };
    for (const auto& draw : draws) {
        RenderCanvas canvas(40, 40);
        canvas.draw(draw);
        const auto pixels = canvas.readBack();
        for (unsigned y = 0; y < 40; ++y)
            for (unsigned x = 0; x < 40; ++x)
                ASSERT_EQ(CodedImages::pixelAt(*pixels, x, y), (Pixel{0, 0, 0, 0})) << x << ", " << y;
    }
}

TEST_F(TiledImageGLTest, DrawRefreshesStaleBordersFirst)
{
    // Write a square into tile (1, 1)'s own part through a region copy: tile
    // (0, 1), (1, 0) and (0, 0) repeat parts of it in their borders. A draw
    // must show the square without a seam.
    const auto image = tiled(kGrids[0]);
    auto square = CodedImages::makeFilled(10, 10, {250, 10, 120, 255});
    image->copyRegion(*square, 0, 0, 10, 10, 10, 10);
    auto expectedPicture = steepGradient(kTiledWidth, kTiledHeight);
    expectedPicture->copyRegion(*square, 0, 0, 10, 10, 10, 10);
    plain = std::make_shared<ImageGPU>(*expectedPicture);
    compare(
        *image, [](Image& i) { i.drawGL(0.0, 0.0, 2.0); }, 130, 110);
}
} // namespace
