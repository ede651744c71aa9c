/*
 * Checks the filter's generated shader text, its single uniform and its input window without a
 * graphics context. The text is compared with stored sources for both texture kinds, and the
 * window is read into a struct that was filled with other values beforehand.
 */
#include "engine/colour/ColourTransformationFilter.h"

#include "engine/operators/ImOpTIDFixedInputWindow.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorGLSLGenerator.h"
#include "foundation/Exception.h"

#include "engine/pixelprocessor/ColourFilterProgram.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The colour transformation filter without OpenGL: the program it builds and
// the window its operators are driven with.

namespace
{
using namespace ProcessingEngine;

// rectangleTextures selects the kind of texture the shader samples, so one program yields two
// texts; the program is passed as const and can be generated from repeatedly.
std::string generate(const PixelProcessor& program, bool rectangleTextures)
{
    PixelProcessorGLSLGenerator generator(rectangleTextures);
    return generator.generateShaderText(program, {}, {});
}

TEST(ColourTransformationFilter, BuildsTheColourTransformProgram)
{
    ColourTransformationFilter filter(nullptr, nullptr, nullptr, nullptr);
    const auto program = filter.getPixelProcessor();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(generate(*program, false), LumaretTest::kColourFilterSource2D);
    EXPECT_EQ(generate(*program, true), LumaretTest::kColourFilterSourceRect);

    // "transform" is the first and only uniform, the identity until written.
    ASSERT_EQ(program->getNumUniformParameters(), 1);
    const auto transform = program->getUniformParameter(0);
    EXPECT_EQ(transform->getParameterName(), "transform");
    // getData returns untyped storage; the sixteen floats go into vectors so that they are
    // compared by value and a mismatch prints the elements.
    const auto* values = static_cast<const float*>(transform->getData());
    EXPECT_EQ(std::vector<float>(values, values + 16),
              std::vector<float>(LumaretTest::kIdentity4x4, LumaretTest::kIdentity4x4 + 16));

    // Each request builds a program of its own.
    const auto another = filter.generatePixelProcessor();
    // The pointers must differ while the shader text stays equal.
    EXPECT_NE(another, program);
    EXPECT_EQ(generate(*another, false), LumaretTest::kColourFilterSource2D);
}

TEST(ColourTransformationFilter, DrivesItsOperatorsWithAnIdentityWindow)
{
    ColourTransformationFilter filter(nullptr, nullptr, nullptr, nullptr);
    const auto window = filter.getInputWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getNumInputs(), 1u);
    EXPECT_EQ(window->getNumOutputs(), 1u);
    ImOpTIDInputWindow read;
    // Filled with values an identity window never has, so a field that getFixedInputWindow leaves
    // unwritten fails its check below.
    read.left = read.right = read.top = read.bottom = 99;
    read.xScale = read.yScale = 7.0;
    ASSERT_TRUE(window->getFixedInputWindow(0, &read));
    EXPECT_EQ(read.left, 0);
    EXPECT_EQ(read.right, 0);
    EXPECT_EQ(read.top, 0);
    EXPECT_EQ(read.bottom, 0);
    EXPECT_EQ(read.xScale, 1.0);
    EXPECT_EQ(read.yScale, 1.0);
}
} // namespace
