/*
 * Reads rectangles back from a tiled image on the GPU and compares them with a picture whose
 * pixels encode their own position. Pixels travel from the coded picture into CPU tiles, on into
 * GPU tiles, and back into a plain CPU image. The route is a static switch of
 * TiledImageGPUReadBack, so it outlives a test and has to be put back to false afterwards.
 */
#include "foundation/TiledImageGPUReadBack.h"

#include "foundation/Exception.h"
#include "foundation/ImageCPU.h"
#include "foundation/TiledImageCPU.h"
#include "foundation/TiledImageGPU.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using namespace ProcessingEngine;

/// Runs each check over both read-back routes: texture parts straight into
/// place, and whole tiles through a scratch buffer.
class TiledImageGPUReadBackGLTest : public GLContextFixture
{
protected:
    template <class Check>
    static void onBothRoutes(Check check)
    {
        for (const bool whole : {false, true}) {
            SCOPED_TRACE(whole ? "whole tiles" : "texture parts");
            TiledImageGPUReadBack::setWholeTileReadsForced(whole);
            check();
        }
        // A failed ASSERT in check returns from the lambda alone, so the second route and this
        // reset still run. An exception skips both and leaves the reset to TearDown.
        TiledImageGPUReadBack::setWholeTileReadsForced(false);
    }

    void TearDown() override
    {
        TiledImageGPUReadBack::setWholeTileReadsForced(false);
        GLContextFixture::TearDown();
    }
};

TEST_F(TiledImageGPUReadBackGLTest, Copy_PutsTheRectangleWhereAsked)
{
    // Tiles of 16 with an overlap of 2: the rectangle crosses tile columns
    // and rows, and lands off the destination's corner.
    auto picture = CodedImages::makeCoded(40, 30);
    TiledImageCPU cpu(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, nullptr, nullptr);
    cpu.copy(*picture);
    TiledImageGPU gpu(cpu);
    onBothRoutes([&] {
        auto destination = CodedImages::makeFilled(30, 25, {1, 2, 3, 4});
        TiledImageGPUReadBack::copy(gpu, *destination, 5, 3, 27, 20, 2, 4);
        for (unsigned y = 0; y < 25; ++y)
            for (unsigned x = 0; x < 30; ++x) {
                // 27 columns from 2 end before 29, and 20 rows from 4 end before 24. Destination
                // (2, 4) must hold source (5, 3).
                const bool inside = x >= 2 && x < 29 && y >= 4 && y < 24;
                const CodedImages::Pixel expected =
                    inside ? CodedImages::codeAt(x - 2 + 5, y - 4 + 3) : CodedImages::Pixel{1, 2, 3, 4};
                ASSERT_EQ(CodedImages::pixelAt(*destination, x, y), expected) << x << ", " << y;
            }
    });
}

TEST_F(TiledImageGPUReadBackGLTest, Copy_FillsPaddedThreeByteRows)
{
    // Five BGR pixels make 15 bytes, padded to a pitch of 16 by FreeImage:
    // every row must start on its own pitch.
    auto picture = CodedImages::makeCoded(40, 30);
    TiledImageCPU cpu(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, nullptr, nullptr);
    cpu.copy(*picture);
    TiledImageGPU gpu(cpu);
    onBothRoutes([&] {
        ImageCPU destination(5, 20, PF_BGR, PET_UINT8, nullptr);
        ASSERT_EQ(destination.getPitch(), 16);
        TiledImageGPUReadBack::copy(gpu, destination, 12, 6, 5, 20, 0, 0);
        for (unsigned y = 0; y < 20; ++y)
            for (unsigned x = 0; x < 5; ++x) {
                const std::uint8_t* p = destination.getPixels() + y * 16 + x * 3;
                const CodedImages::Pixel expected = CodedImages::codeAt(x + 12, y + 6);
                // The bytes lie as B, G, R and are swapped back here. BGR has no alpha, so the
                // expected one is borrowed to keep it out of the comparison.
                ASSERT_EQ((CodedImages::Pixel{p[2], p[1], p[0], expected[3]}), expected) << x << ", " << y;
            }
    });
}

TEST_F(TiledImageGPUReadBackGLTest, Copy_RefusesARectanglePastEitherImage)
{
    TiledImageGPU gpu(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
    ImageCPU destination(20, 20, PF_RGBA, PET_UINT8, nullptr);
    // Each call breaks one bound by a single pixel: 30 + 11 = 41 of 40 source columns, a width of
    // 21 in a destination of 20, and 16 + 5 = 21 of 20 rows.
    EXPECT_THROW(TiledImageGPUReadBack::copy(gpu, destination, 30, 0, 11, 5, 0, 0), Exception);
    EXPECT_THROW(TiledImageGPUReadBack::copy(gpu, destination, 0, 0, 21, 5, 0, 0), Exception);
    EXPECT_THROW(TiledImageGPUReadBack::copy(gpu, destination, 0, 0, 5, 5, 0, 16), Exception);
}
} // namespace
