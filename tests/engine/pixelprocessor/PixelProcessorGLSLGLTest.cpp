/*
 * Compiles generated GLSL with a real OpenGL driver, where other tests only compare text. The link
 * tests build a program, generate its source for 2D and rectangle textures, and expect a shader
 * object back. The render tests go further: they draw a one-texel texture through the colour
 * filter and read a pixel, once with the matrix as a live uniform and once with it frozen into the
 * source. The fixture supplies the GL context, so shaders and textures may be created only while a
 * test is running.
 */
#include "engine/pixelprocessor/PixelProcessorGLSLGenerator.h"

#include "engine/pixelprocessor/DTDImage.h"
#include "engine/pixelprocessor/PPAlgebraicOperation.h"
#include "engine/pixelprocessor/PPAssignmentOperation.h"
#include "engine/pixelprocessor/PPCodeBlock.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPInputAccessor.h"
#include "engine/pixelprocessor/PPMatrixConstant.h"
#include "engine/pixelprocessor/PPOutputAccessor.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPScalarVariable.h"
#include "engine/pixelprocessor/PPUniformFreezeInfo.h"
#include "engine/pixelprocessor/PPUniformMatrixReadAccessor.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPUniformParameterGPU.h"
#include "engine/pixelprocessor/PPUniformVectorReadAccessor.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"
#include "engine/pixelprocessor/PPVectorVariableWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "foundation/GLException.h"
#include "foundation/GLShaderProgram.h"
#include "support/GLStateProbe.h"
#include "support/GLTestEnvironment.h"
#include "support/RenderCanvas.h"

#include "ColourFilterProgram.h"

#include <GL/glew.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace ProcessingEngine;

using FreezeRecords = std::vector<std::shared_ptr<PPUniformFreezeInfo>>;

/// Generated shaders compiled and linked with the default vertex shader on
/// the test context (also run with Mesa limited to OpenGL 2.0 / GLSL 1.10).
using PixelProcessorGLSLShader = GLContextFixture;

// The records are matched to the program's uniform parameters by position. With an empty list, all
// of them stay uniforms.
std::string generate(const PixelProcessor& program, bool rectangleTextures, const FreezeRecords& records = {})
{
    PixelProcessorGLSLGenerator generator(rectangleTextures);
    return generator.generateShaderText(program, records, {});
}

// Links `source`; a failure is reported with the log and the source.
std::unique_ptr<GLShaderProgram> link(const std::string& source)
{
    try {
        // The constructor compiles and links, and throws on failure. The catch turns that into a
        // test failure with the log and a null result, so callers compare with null before using
        // the shader.
        return std::make_unique<GLShaderProgram>(source.c_str());
    } catch (const GLException& e) {
        ADD_FAILURE() << e.getTitle() << "\n" << e.getDetails() << "\nsource:\n" << source;
        return nullptr;
    }
}

/// A program that touches most of what the generator writes: reads at an
/// offset and at a computed coordinate, a uniform array element, a uniform
/// matrix element, swizzled writes, a loop with a counter, a standalone
/// post-increment, a nested block, a matrix constant element and two outputs.
std::shared_ptr<PixelProcessor> buildFeatureProgram()
{
    // One input and two outputs. Having more than one output makes the generator write to
    // gl_FragData instead of gl_FragColor.
    auto program = std::make_shared<PixelProcessor>(1, 2);
    PixelProcessor* p = program.get();
    auto image = std::make_shared<DTDImage>();
    auto input = std::make_shared<PPDataTypeDescriptor>("input", p, image);
    program->setSocketType(input, PPST_INPUT, 0);
    auto out0 = std::make_shared<PPDataTypeDescriptor>("output", p, image);
    program->setSocketType(out0, PPST_OUTPUT, 0);
    auto out1 = std::make_shared<PPDataTypeDescriptor>("output", p, image);
    program->setSocketType(out1, PPST_OUTPUT, 1);
    // The order in which the three uniforms are added below, gain, colours, mix, is also the order
    // of the freeze records used by the link test.
    auto gain = std::make_shared<PPUniformParameter>(1, "gain", PPDT_SCALAR, 1, PPET_FLOAT, p);
    auto colours = std::make_shared<PPUniformParameter>(3, "colours", PPDT_VECTOR, 3, PPET_FLOAT, p);
    auto mix = std::make_shared<PPUniformParameter>(1, "mix", PPDT_MATRIX, 9, PPET_FLOAT, p);
    for (const auto& u : {gain, colours, mix})
        program->addUniformParameter(u);
    auto v = std::make_shared<PPVectorVariable>(p);
    auto counter = std::make_shared<PPScalarVariable>("i", p);
    // Variables have to be added to the program to be declared in main. The block further down
    // declares its own variable in the same way.
    program->addVariable(v);
    program->addVariable(counter);
    auto assign = [&](std::shared_ptr<PPDataWriteAccessor> target, std::shared_ptr<PPDataReadAccessor> source) {
        return std::make_shared<PPAssignmentOperation>(p, target, source);
    };
    // Two writers for one variable: the first replaces only the colour part and the second only
    // alpha, so each assignment leaves the other components as they were.
    auto rgbWrite = std::make_shared<PPVectorVariableWriteAccessor>(PPSwizzle(0, 1, 2), p, v, nullptr);
    auto alphaWrite = std::make_shared<PPVectorVariableWriteAccessor>(PPSwizzle(3), p, v, nullptr);

    // Reads the input one pixel to the right and one down in coordinate terms (1, -1), relative to
    // the current pixel, and fills all four components before the partial writes below.
    program->addOperation(
        assign(v->createWriteAccessor(), std::make_shared<PPInputAccessor>(PPSwizzle(), p, 1, -1, false, input)));
    auto scaled = std::make_shared<PPAlgebraicOperation>(PPOP_MULTIPLY, p, v->createSwizzleAccessor(PPSwizzle(0, 1, 2)),
                                                         gain->createReadAccessor());
    // The index is a constant expression, 2, which is the last of the three elements of colours.
    auto lastColour =
        std::make_shared<PPUniformVectorReadAccessor>(colours, p, std::make_shared<PPScalarConstant>(2, p));
    program->addOperation(assign(rgbWrite, std::make_shared<PPAlgebraicOperation>(PPOP_ADD, p, scaled, lastColour)));

    // The header runs the counter through 0, 1 and 2. The two-argument PPAlgebraicOperation at the
    // end is a pre-increment.
    auto loop =
        std::make_shared<PPForLoop>(p, assign(counter->createWriteAccessor(), std::make_shared<PPScalarConstant>(0, p)),
                                    std::make_shared<PPAlgebraicOperation>(PPOP_LESS, p, counter->createReadAccessor(),
                                                                           std::make_shared<PPScalarConstant>(3, p)),
                                    std::make_shared<PPAlgebraicOperation>(p, counter->createReadAccessor()));
    auto element = std::make_shared<PPUniformMatrixReadAccessor>(1, 2, p, mix, nullptr);
    auto half =
        std::make_shared<PPAlgebraicOperation>(PPOP_MULTIPLY, p, element, std::make_shared<PPScalarConstant>(0.5f, p));
    loop->addOperation(assign(
        alphaWrite, std::make_shared<PPAlgebraicOperation>(PPOP_ADD, p, v->createSwizzleAccessor(PPSwizzle(3)), half)));
    program->addOperation(loop);
    // An increment used as a whole statement has to receive its own terminator, unlike the one in
    // the loop header.
    program->addOperation(
        std::make_shared<PPAlgebraicOperation>(PPOP_POST_INCREMENT, p, counter->createReadAccessor(), nullptr));
    auto block = std::make_shared<PPCodeBlock>(p);
    // The nested block opens its own scope, and inner is declared there rather than in main.
    auto inner = std::make_shared<PPVectorVariable>(p, 2, PPET_FLOAT);
    block->addVariable(inner);
    const float pair[2] = {0.25f, 0.75f};
    block->addOperation(assign(inner->createWriteAccessor(), std::make_shared<PPVectorConstant>(pair, 2, p)));
    program->addOperation(block);

    program->addOperation(assign(std::make_shared<PPOutputAccessor>(p, out0), v->createReadAccessor()));
    // The flag true makes the computed coordinate absolute, so the first two components of v are
    // the position itself and not a shift from the current pixel.
    auto sample = std::make_shared<PPInputAccessor>(PPSwizzle(0, 1, 2), p, true, input,
                                                    v->createSwizzleAccessor(PPSwizzle(0, 1)));
    program->addOperation(assign(std::make_shared<PPOutputAccessor>(PPSwizzle(0, 1, 2), p, out1), sample));
    // Column by column, so the first column is (1, 3). Row 1 of column 0 is selected, which gives
    // 3 as the alpha of the second output; its colour part was written by the statement before.
    const float columns[4] = {1, 3, 2, 4};
    program->addOperation(assign(std::make_shared<PPOutputAccessor>(PPSwizzle(3), p, out1),
                                 std::make_shared<PPMatrixConstant>(PPET_FLOAT, columns, 2, 1, 0, p)));
    return program;
}

TEST_F(PixelProcessorGLSLShader, ColourFilterLinksWithBothTextureKinds)
{
    auto program = LumaretTest::buildColourFilterWithHandles();
    EXPECT_NE(link(generate(*program, false)), nullptr);
    EXPECT_NE(link(generate(*program, true)), nullptr);
}

TEST_F(PixelProcessorGLSLShader, FeatureProgramLinksPlainAndWithFrozenUniforms)
{
    auto program = buildFeatureProgram();
    // One record is shared by two uniforms. That is enough here, because the test only links the
    // source and does not look at the literal positions stored in the record.
    auto frozen = std::make_shared<PPUniformFreezeInfo>();
    frozen->frozen = true;
    // Both texture kinds are linked because they use different sampling functions and coordinate
    // units.
    for (bool rectangleTextures : {false, true}) {
        SCOPED_TRACE(rectangleTextures ? "rectangle textures" : "2D textures");
        EXPECT_NE(link(generate(*program, rectangleTextures)), nullptr);
        // Frozen scalar and matrix uniforms become constants.
        EXPECT_NE(link(generate(*program, rectangleTextures, {frozen, nullptr, frozen})), nullptr);
    }
}

/// A one-texel 2D texture of the colour (51, 102, 153, 255), bound on unit 0
/// while the fixture lives.
class ColourFilterRenderTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first, because the GL calls below need a current context. TearDown
        // runs in the opposite order for the same reason.
        GLContextFixture::SetUp();
        const GLubyte texel[4] = {51, 102, 153, 255};
        glGenTextures(1, &texture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        // With nearest filtering and a single texel, the sampled colour does not depend on where
        // in the quad the pixel lies.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    }

    void TearDown() override
    {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &texture);
        GLContextFixture::TearDown();
    }

    std::array<int, 4> render(GLShaderProgram& shader, PPUniformParameterGPU& transform, const float* values)
    {
        // Clearing to black first means that a draw with no effect reads back as zeros and not as
        // the colour left by an earlier draw.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The shader has to be in use before the matrix is uploaded, because glUniform calls act
        // on the current program. No sampler is set here; a GLSL uniform starts at zero, and unit
        // 0 is where the texture is bound.
        shader.beginUse();
        transform.setAllAndUpload(values);
        drawViewportQuad();
        shader.endUse();
        // The quad covers the viewport and the texture has one colour, so one pixel inside it
        // represents the whole result.
        return GLStateProbe::readPixel(40, 70);
    }

    GLuint texture = 0;
};

// out.r = in.b, out.g = in.g / 2, out.b = in.r, column by column.
const float kSwapAndHalve[16] = {0, 0, 1, 0, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};

TEST_F(ColourFilterRenderTest, TransformUniformReachesTheShader)
{
    auto program = LumaretTest::buildColourFilterWithHandles();
    auto shader = link(generate(*program, false));
    ASSERT_NE(shader, nullptr);
    // Looks up the uniform by its generated name in the linked shader. A location of -1 would mean
    // that the shader has no such active uniform.
    auto transform = PPUniformParameterGPU::create(*program->getUniformParameter(0), *shader, nullptr);
    EXPECT_GE(transform->getLocation(), 0);
    EXPECT_EQ(transform->getName(), program->getUniformParameter(0)->getName());

    const auto swapped = render(*shader, *transform, kSwapAndHalve);
    // Uploading clears the changed flag. The texel (51, 102, 153) then gives red 153 from blue,
    // green 102 / 2 = 51, and blue 51 from red, with a tolerance of 1 for rounding to bytes.
    EXPECT_FALSE(transform->hasChanged());
    EXPECT_NEAR(swapped[0], 153, 1);
    EXPECT_NEAR(swapped[1], 51, 1);
    EXPECT_NEAR(swapped[2], 51, 1);

    // The same shader with a different matrix returns the texel unchanged, so the values really
    // come from the uniform and are not part of the source.
    const auto identity = render(*shader, *transform, LumaretTest::kIdentity4x4);
    EXPECT_NEAR(identity[0], 51, 1);
    EXPECT_NEAR(identity[1], 102, 1);
    EXPECT_NEAR(identity[2], 153, 1);
}

TEST_F(ColourFilterRenderTest, FrozenTransformIsAConstantWithoutALocation)
{
    // The program's transform holds the swap when the shader is generated.
    auto program = LumaretTest::buildColourFilterWithHandles(kSwapAndHalve);
    auto frozen = std::make_shared<PPUniformFreezeInfo>();
    frozen->frozen = true;
    // The list has one record, matching uniform parameter 0. The current value of the parameter is
    // written into the source as a constant, column by column.
    const std::string source = generate(*program, false, {frozen});
    EXPECT_NE(source.find("const mat4  o4 = mat4(0, 0, 1, 0, 0, 0.5, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1);\n"),
              std::string::npos)
        << source;
    auto shader = link(source);
    ASSERT_NE(shader, nullptr);
    auto transform = PPUniformParameterGPU::create(*program->getUniformParameter(0), *shader, frozen.get());
    // A constant is not a uniform, so the linker reports no location for it. The parameter object
    // still exists and carries the frozen flag.
    EXPECT_EQ(transform->getLocation(), -1);
    EXPECT_TRUE(transform->getFreezeInfo().frozen);

    // Writing the parameter changes nothing in the shader.
    const auto pixel = render(*shader, *transform, LumaretTest::kIdentity4x4);
    // Had the identity matrix reached the shader, red would be 51. It stays 153 because OpenGL
    // ignores uploads to location -1 and the swap is fixed in the source.
    EXPECT_NEAR(pixel[0], 153, 1);
    EXPECT_NEAR(pixel[1], 51, 1);
    EXPECT_NEAR(pixel[2], 51, 1);
}
} // namespace
