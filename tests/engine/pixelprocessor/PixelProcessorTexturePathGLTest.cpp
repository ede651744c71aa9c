#include "engine/pixelprocessor/PixelProcessorGPU.h"

#include "foundation/ImageGPU.h"
#include "support/FloatPictures.h"
#include "support/GLTestEnvironment.h"

#include "ColourFilterProgram.h"
#include "LoopPrograms.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

// Which texture target the operator samples, and that it agrees with the one
// images are made with. The test run under MESA_EXTENSION_OVERRIDE (see the
// tests' CMakeLists.txt) hides every name of the rectangle-texture extension,
// so that the same renders go through 2D textures and the per-input offset
// uniforms.

namespace
{
using namespace ProcessingEngine;

using PixelProcessorTexturePathTest = GLContextFixture;

bool rectangleTexturesHidden()
{
    const char* override = std::getenv("MESA_EXTENSION_OVERRIDE");
    return override && std::string(override).find("-GL_ARB_texture_rectangle") != std::string::npos;
}

TEST_F(PixelProcessorTexturePathTest, OperatorSamplesTheTargetImagesAreMadeWith)
{
    const auto op = std::make_shared<PixelProcessorGPU>(LumaretTest::buildColourFilterWithHandles(), nullptr, nullptr,
                                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const auto picture = FloatPictures::makeVaried(3, 2);
    ImageGPU image(*picture);
    EXPECT_EQ(op->usesRectangleTextures(), image.getTarget() != GL_TEXTURE_2D);
    if (rectangleTexturesHidden()) {
        // Any one of the three names would make the engine pick rectangles.
        EXPECT_FALSE(GLEW_ARB_texture_rectangle);
        EXPECT_FALSE(GLEW_EXT_texture_rectangle);
        EXPECT_FALSE(GLEW_NV_texture_rectangle);
        EXPECT_FALSE(op->usesRectangleTextures());
        EXPECT_EQ(image.getTarget(), static_cast<GLenum>(GL_TEXTURE_2D));
    }
}

TEST_F(PixelProcessorTexturePathTest, PicturesOfChangingSizesGetTheTransformedPixels)
{
    // Odd sizes: a 2D texture's coordinates are fractions of its size and the
    // offset uniforms hold the reciprocal size; one operator renders pictures
    // of several sizes in turn, so samplers and offsets must follow each.
    const float shuffle[16] = {0, 1, 0, 0, 0, 0, 2, 0, 0.5f, 0, 0, 0, 0.1f, 0, -0.25f, 1};
    const auto op = std::make_shared<PixelProcessorGPU>(LumaretTest::buildColourFilterWithHandles(shuffle), nullptr,
                                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const std::pair<unsigned, unsigned> sizes[] = {{37, 23}, {64, 9}, {37, 23}, {5, 41}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const auto picture = FloatPictures::makeVaried(width, height);
        ImageGPU input(*picture);
        ImageGPU output(width, height, PF_RGBA, PET_FLOAT, false, nullptr);
        output.clear();
        ImageGPU* inputs[] = {&input};
        ImageGPU* outputs[] = {&output};
        op->processWindowGPU(0, 0, static_cast<int>(width), static_cast<int>(height), 0, 0, inputs, outputs);
        const auto result = FloatPictures::readBack(output);
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                const auto expected = FloatPictures::transformed(shuffle, FloatPictures::pixelAt(*picture, x, y));
                const auto actual = FloatPictures::pixelAt(*result, x, y);
                for (int c = 0; c < 4; ++c) {
                    ASSERT_NEAR(actual[c], expected[c], 1e-5) << "(" << x << ", " << y << ") component " << c;
                }
            }
        }
    }
}

TEST_F(PixelProcessorTexturePathTest, ReadsAtPixelOffsetsLandOnThoseNeighbours)
{
    // output = input read 2 pixels right and 1 up: with 2D textures the pixel
    // offset goes through the input's offset uniform (its reciprocal size).
    LumaretTest::LoopProgramBuilder builder;
    builder.program->addOperation(std::make_shared<PPAssignmentOperation>(
        builder.p, std::make_shared<PPOutputAccessor>(builder.p, builder.output),
        std::make_shared<PPInputAccessor>(PPSwizzle(), builder.p, 2, 1, false, builder.input)));
    const auto op = std::make_shared<PixelProcessorGPU>(builder.program, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr);
    for (const auto& [width, height] : {std::make_pair(11u, 7u), std::make_pair(6u, 13u)}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const auto picture = FloatPictures::makeVaried(width, height);
        ImageGPU input(*picture);
        ImageGPU output(width, height, PF_RGBA, PET_FLOAT, false, nullptr);
        output.clear();
        ImageGPU* inputs[] = {&input};
        ImageGPU* outputs[] = {&output};
        op->processWindowGPU(0, 0, static_cast<int>(width), static_cast<int>(height), 0, 0, inputs, outputs);
        const auto result = FloatPictures::readBack(output);
        // Inside the picture (the edges repeat or wrap, as the texture says).
        for (unsigned y = 0; y + 1 < height; ++y) {
            for (unsigned x = 0; x + 2 < width; ++x) {
                EXPECT_EQ(FloatPictures::pixelAt(*result, x, y), FloatPictures::pixelAt(*picture, x + 2, y + 1))
                    << "(" << x << ", " << y << ")";
            }
        }
    }
}
} // namespace
