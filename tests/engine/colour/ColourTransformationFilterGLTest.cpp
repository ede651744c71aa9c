/*
 * Runs colour matrices through the filter's GPU operator and compares the read-back with the input
 * itself or with the same product computed on the CPU. The operator comes from makeFilterOperator,
 * and run feeds it one input and one output. Float targets reveal exact copies and small
 * arithmetic errors, while 8-bit targets are compared in whole levels. Plain and tiled images take
 * the same call, and the last test starts from a PNG in a temporary directory that its fixture
 * creates and removes.
 */
#include "engine/colour/ColourTransformationFilter.h"

#include "engine/operators/ImageOperator.h"
#include "engine/operators/UniformParameter.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/TiledImageGPU.h"
#include "support/CodedImages.h"
#include "support/FloatPictures.h"
#include "support/GLTestEnvironment.h"
#include "support/RenderCanvas.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The colour transformation filter's operators on the graphics card: what
// they do to pixels, on plain and tiled images, and from an image file to
// the read-back result.

namespace
{
using namespace ProcessingEngine;
namespace fs = std::filesystem;

using ColourTransformationFilterTest = GLContextFixture;

// Column by column: no two columns alike and a translation column, so a
// transposed matrix or a lost translation shows.
const float kWarmAndBright[16] = {0.9f,   0.05f,  0.0f,  0.0f, //
                                  0.12f,  0.8f,   0.04f, 0.0f, //
                                  -0.03f, 0.1f,   0.7f,  0.0f, //
                                  0.06f,  -0.02f, 0.1f,  1.0f};

// The filter is local, so the returned operator is used after the filter has been destroyed. A
// null transform leaves the uniform at its default, which FreshFilterCopiesItsInputExactly expects
// to be the identity; otherwise sixteen floats are set, column by column.
std::shared_ptr<ImageOperator> makeFilterOperator(const float* transform)
{
    ColourTransformationFilter filter(nullptr, nullptr, nullptr, nullptr);
    auto op = filter.generatePixelProcessorGPU();
    if (transform) {
        op->getUniformParameter("transform")->setAll(transform);
    }
    return op;
}

void run(ImageOperator& op, Image& input, Image& output)
{
    Image* inputs[] = {&input};
    Image* outputs[] = {&output};
    op.processChecked(inputs, outputs);
}

// The 8-bit level the transform gives a component: the product in double,
// clamped to 0..1 and rounded, as a unit-normalised target stores it.
CodedImages::Pixel expectedLevels(const float* matrix, const CodedImages::Pixel& pixel)
{
    const FloatPictures::Pixel in = {pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f, pixel[3] / 255.0f};
    const std::array<double, 4> out = FloatPictures::transformed(matrix, in);
    CodedImages::Pixel levels;
    for (int c = 0; c < 4; ++c) {
        // Opaque white through kWarmAndBright: red is 0.9 + 0.12 - 0.03 + 0.06 = 1.05, clamped to
        // 1 and stored as 255; green is 0.93 * 255 = 237.15, stored as 237. Without the clamp red
        // would give 268, a level no 8-bit target holds.
        levels[c] = static_cast<int>(std::lround(std::clamp(out[c], 0.0, 1.0) * 255.0));
    }
    return levels;
}

TEST_F(ColourTransformationFilterTest, FreshFilterCopiesItsInputExactly)
{
    const auto op = makeFilterOperator(nullptr);
    const auto picture = FloatPictures::makeVaried(13, 11);
    ImageGPU input(*picture);
    ImageGPU output(13, 11, PF_RGBA, PET_FLOAT, false, nullptr);
    run(*op, input, output);

    const auto result = FloatPictures::readBack(output);
    for (unsigned y = 0; y < 11; ++y) {
        for (unsigned x = 0; x < 13; ++x) {
            EXPECT_EQ(FloatPictures::pixelAt(*result, x, y), FloatPictures::pixelAt(*picture, x, y))
                << "(" << x << ", " << y << ")";
        }
    }
}

TEST_F(ColourTransformationFilterTest, MultipliesEveryPixelAndKeepsAlpha)
{
    // The fourth row of a transform has no influence on the colour.
    float otherFourthRow[16];
    std::copy(kWarmAndBright, kWarmAndBright + 16, otherFourthRow);
    // With columns stored one after another, element 4 * c + 3 is the fourth row's entry in column
    // c, so 3, 7, 11 and 15 alter that row and nothing else.
    otherFourthRow[3] = 0.3f;
    otherFourthRow[7] = -2.0f;
    otherFourthRow[11] = 5.0f;
    otherFourthRow[15] = 7.0f;

    const auto picture = FloatPictures::makeVaried(16, 9);
    ImageGPU input(*picture);
    // The cast gives both list elements the type const float*; without it the list would mix const
    // float* and float* and its type could not be deduced.
    for (const float* transform : {kWarmAndBright, static_cast<const float*>(otherFourthRow)}) {
        SCOPED_TRACE(transform == kWarmAndBright ? "fourth row 0, 0, 0, 1" : "another fourth row");
        const auto op = makeFilterOperator(transform);
        ImageGPU output(16, 9, PF_RGBA, PET_FLOAT, false, nullptr);
        run(*op, input, output);
        const auto result = FloatPictures::readBack(output);
        for (unsigned y = 0; y < 9; ++y) {
            for (unsigned x = 0; x < 16; ++x) {
                const auto in = FloatPictures::pixelAt(*picture, x, y);
                const auto out = FloatPictures::pixelAt(*result, x, y);
                // Taken from kWarmAndBright in both rounds, so the second round passes only if the
                // altered fourth row leaves the colour alone.
                const auto expected = FloatPictures::transformed(kWarmAndBright, in);
                for (int c = 0; c < 3; ++c) {
                    EXPECT_NEAR(out[c], expected[c], 1e-5) << "(" << x << ", " << y << ") component " << c;
                }
                // Exact, because alpha is to be copied rather than computed; the product with
                // otherFourthRow would generally change it.
                EXPECT_EQ(out[3], in[3]) << "alpha at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(ColourTransformationFilterTest, TiledPictureGetsTheSamePixelsAsThePlainOne)
{
    // 2500 x 1500 in 1024-pixel tiles: 3 x 2 tiles, windows meeting at the
    // tile cells.
    const unsigned width = 2500;
    const unsigned height = 1500;
    const auto picture = CodedImages::makeCoded(width, height);
    const auto op = makeFilterOperator(kWarmAndBright);

    ImageGPU plainInput(*picture);
    ImageGPU plainOutput(width, height, PF_RGBA, PET_UINT8, false, nullptr);
    run(*op, plainInput, plainOutput);

    TiledImageGPU tiledInput(*picture);
    TiledImageGPU tiledOutput(width, height, PF_RGBA, PET_UINT8, false, nullptr, nullptr);
    ASSERT_EQ(tiledInput.getTileCount(), 6u);
    run(*op, tiledInput, tiledOutput);

    const auto plain = readBackRGBA(plainOutput);
    const auto tiled = readBackRGBA(tiledOutput);
    int differing = 0;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            // The right side of && runs only for a differing pixel, so differing counts each
            // mismatch while no more than five are reported one by one.
            if (CodedImages::pixelAt(*tiled, x, y) != CodedImages::pixelAt(*plain, x, y) && ++differing <= 5) {
                ADD_FAILURE() << "tiled and plain differ at (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(differing, 0);

    // And both are the transformed picture, at the cells' edges too.
    for (const unsigned x : {0u, 1023u, 1024u, 1025u, 2047u, 2048u, 2499u}) {
        for (const unsigned y : {0u, 1023u, 1024u, 1499u}) {
            const auto expected = expectedLevels(kWarmAndBright, CodedImages::pixelAt(*picture, x, y));
            // One level of slack, since float arithmetic on the card may round a value near a half
            // to the neighbouring level.
            EXPECT_LE(CodedImages::difference(CodedImages::pixelAt(*tiled, x, y), expected), 1)
                << "(" << x << ", " << y << ")";
        }
    }
}

/// A fresh directory under the system's temporary folder, removed after the
/// test.
class ColourTransformationFilterFileTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last. mkdtemp writes the final name over
        // the XXXXXX in place, hence the modifiable string, and dir is assigned only once the
        // directory exists.
        GLContextFixture::SetUp();
        std::string pattern = (fs::temp_directory_path() / "lumaret-filter-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code error;
        // The error_code overload reports a failed removal instead of throwing, so the base class
        // TearDown below still runs.
        fs::remove_all(dir, error);
        GLContextFixture::TearDown();
    }

    fs::path dir;
};

// The colour the test file holds at (x, y), rows counted from the bottom.
CodedImages::Pixel fileColourAt(unsigned x, unsigned y)
{
    // Pixel (40, 10) gives red 310 % 256 = 54, green 230 and blue 660 % 256 = 148. Alpha is fixed
    // at 255 because the 24-bit file stores none.
    return {static_cast<int>((x * 7 + y * 3) % 256), static_cast<int>((x * 2 + y * 11 + 40) % 256),
            static_cast<int>((x * 13 + y * 5 + 90) % 256), 255};
}

TEST_F(ColourTransformationFilterFileTest, FileThroughTiledImageToReadBackMatchesTheCPU)
{
    const unsigned width = 300;
    const unsigned height = 200;
    const std::string path = (dir / "varied.png").string();
    {
        FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
        ASSERT_NE(bitmap, nullptr);
        for (unsigned y = 0; y < height; ++y) {
            // FreeImage's scanline 0 is the bottom row, which is why fileColourAt counts rows from
            // the bottom; the read-back is later compared at the same y.
            BYTE* row = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
            for (unsigned x = 0; x < width; ++x) {
                const auto colour = fileColourAt(x, y);
                row[3 * x + FI_RGBA_RED] = static_cast<BYTE>(colour[0]);
                row[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>(colour[1]);
                row[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>(colour[2]);
            }
        }
        const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0);
        // Freed before the assertion, which returns from the test on failure and would otherwise
        // leak the bitmap.
        FreeImage_Unload(bitmap);
        ASSERT_TRUE(saved);
    }

    ImageCPU loaded(path);
    TiledImageGPU input(loaded);
    TiledImageGPU output(width, height, PF_RGBA, PET_UINT8, false, nullptr, nullptr);
    const auto op = makeFilterOperator(kWarmAndBright);
    run(*op, input, output);

    const auto result = readBackRGBA(output);
    int worst = 0;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const auto expected = expectedLevels(kWarmAndBright, fileColourAt(x, y));
            const int difference = CodedImages::difference(CodedImages::pixelAt(*result, x, y), expected);
            worst = std::max(worst, difference);
            if (difference > 1) {
                ADD_FAILURE() << "(" << x << ", " << y << ") differs by " << difference;
                return;
            }
        }
    }
    EXPECT_LE(worst, 1);
}
} // namespace
