#include "foundation/ImageCPU.h"

#include "foundation/Exception.h"
#include "foundation/ImageGPU.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageCPU.h"
#include "foundation/TiledImageGPU.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"
#include "support/RenderCanvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The copies of a plain CPU image that go through tiled images: from tiled
// GPU images, and the scaled and transformed copies done on the graphics card
// through a temporary tiled GPU image. Each is checked against the same copy
// made into a GPU image and read back.

namespace
{
using namespace ProcessingEngine;
using CodedImages::Pixel;

constexpr double kPi = 3.14159265358979323846;

using CodedImages::expectSamePixels;

class ImageCPUTiledCopyGLTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        GLContextFixture::SetUp();
        source = CodedImages::makeCoded(40, 30);
        sourceGPU = std::make_shared<ImageGPU>(*source);
        start = CodedImages::makeFilled(36, 28, {20, 40, 60, 255});
    }

    /// Runs `copy` on a CPU image and on a GPU image that both start as
    /// `start`, and compares the results.
    void compareWithGPU(const std::function<void(Image&)>& copy, int tolerance = 1)
    {
        auto cpu = CodedImages::makeFilled(36, 28, {20, 40, 60, 255});
        ImageGPU gpu(*start);
        copy(*cpu);
        copy(gpu);
        expectSamePixels(*cpu, *readBackRGBA(gpu), tolerance);
    }

    std::shared_ptr<ImageCPU> source;
    std::shared_ptr<ImageGPU> sourceGPU;
    std::shared_ptr<ImageCPU> start;
};

TEST_F(ImageCPUTiledCopyGLTest, CopiesFromTiledGPUImagesWholeAndByRegion)
{
    TiledImageGPU tiled(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
    tiled.copy(*source);

    auto whole = CodedImages::makeFilled(40, 30, {0, 0, 0, 0});
    whole->copy(tiled);
    expectSamePixels(*whole, *source, 0);

    auto region = CodedImages::makeFilled(20, 20, {7, 7, 7, 7});
    region->copyRegion(tiled, 12, 10, 15, 17, 3, 2);
    auto expected = CodedImages::makeFilled(20, 20, {7, 7, 7, 7});
    expected->copyRegion(*source, 12, 10, 15, 17, 3, 2);
    expectSamePixels(*region, *expected, 0);
}

TEST_F(ImageCPUTiledCopyGLTest, CopyFromAMipMappedImageTakesLevelZeroButARegionCopyIsRefused)
{
    auto level0 = std::make_shared<TiledImageGPU>(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
    level0->copy(*source);
    MipMappedImage mipMapped(level0);
    auto whole = CodedImages::makeFilled(40, 30, {0, 0, 0, 0});
    whole->copy(mipMapped);
    expectSamePixels(*whole, *source, 0);
    try {
        whole->copyRegion(mipMapped, 0, 0, 4, 4, 0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
        EXPECT_EQ(e.getDetails(), "Attempted to copy a TiledImage of unknown type to an ImageCPU");
    }
}

TEST_F(ImageCPUTiledCopyGLTest, ScaledCopiesMatchTheGPUImagesCopies)
{
    SCOPED_TRACE("copyScaled");
    compareWithGPU([&](Image& target) { target.copyScaled(*sourceGPU, 0.8, 0.9); });
    SCOPED_TRACE("copyRegionScaled");
    compareWithGPU([&](Image& target) { target.copyRegionScaled(*sourceGPU, 4.5, 3.0, 20.0, 15.0, 6, 5, 1.3, 1.1); });
}

TEST_F(ImageCPUTiledCopyGLTest, RegionScaledCopyKeepsThePixelsOutsideTheRectangle)
{
    auto target = CodedImages::makeFilled(36, 28, {20, 40, 60, 255});
    target->copyRegionScaled(*source, 0.0, 0.0, 10.0, 10.0, 5, 6, 1.0, 1.0);
    EXPECT_EQ(CodedImages::pixelAt(*target, 4, 6), (Pixel{20, 40, 60, 255}));
    EXPECT_EQ(CodedImages::pixelAt(*target, 15, 6), (Pixel{20, 40, 60, 255}));
    EXPECT_EQ(CodedImages::pixelAt(*target, 5, 6), CodedImages::codeAt(0, 0));
    EXPECT_EQ(CodedImages::pixelAt(*target, 14, 15), CodedImages::codeAt(9, 9));
}

TEST_F(ImageCPUTiledCopyGLTest, TransformedCopiesMatchTheGPUImagesCopies)
{
    double matrix[4];
    Image::genRotationMatrix2x2(30.0 * kPi / 180.0, matrix);
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "clear first" : "keep the rest");
        compareWithGPU([&](Image& target) {
            target.copyRegionTransformed(*sourceGPU, 15.0, 10.0, 18.0, 14.0, 9.0, 6.0, matrix, 1.2, clear);
        });
        // Anchored at the picture's corner, so that the GPU image's source
        // rectangle (the source's size) is the picture.
        compareWithGPU([&](Image& target) { target.copyTransformed(*sourceGPU, 0.0, 0.0, matrix, 0.7, clear); });
    }
}
} // namespace
