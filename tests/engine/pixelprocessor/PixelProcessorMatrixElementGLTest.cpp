#include "engine/pixelprocessor/PixelProcessorGLSLGenerator.h"

#include "engine/pixelprocessor/DTDImage.h"
#include "engine/pixelprocessor/PPAssignmentOperation.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPInputAccessor.h"
#include "engine/pixelprocessor/PPMatrixConstant.h"
#include "engine/pixelprocessor/PPOutputAccessor.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPUniformMatrixReadAccessor.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPUniformParameterGPU.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "foundation/GLException.h"
#include "foundation/GLShaderProgram.h"
#include "support/GLStateProbe.h"
#include "support/GLTestEnvironment.h"
#include "support/RenderCanvas.h"

#include <GL/glew.h>

#include <memory>
#include <string>

namespace
{
using namespace ProcessingEngine;

/// Programs that read single elements of matrices, compiled and rendered:
/// only a real shader shows whether a row and a column index land where the
/// program means them (GLSL indexes a matrix column first).
using PixelProcessorMatrixElementRender = GLContextFixture;

TEST_F(PixelProcessorMatrixElementRender, SingleElementsOfAUniformAndAConstantMatrixReachTheirPixel)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    PixelProcessor* p = program.get();
    auto image = std::make_shared<DTDImage>();
    auto input = std::make_shared<PPDataTypeDescriptor>("input", p, image);
    program->setSocketType(input, PPST_INPUT, 0);
    auto output = std::make_shared<PPDataTypeDescriptor>("output", p, image);
    program->setSocketType(output, PPST_OUTPUT, 0);
    auto m = std::make_shared<PPUniformParameter>(1, "m", PPDT_MATRIX, 9, PPET_FLOAT, p);
    program->addUniformParameter(m);

    // A 2 x 2 constant, column by column: row 0 is (0.1, 0.6), row 1 is
    // (0.9, 0.3).
    const float constant[4] = {0.1f, 0.9f, 0.6f, 0.3f};
    auto assign = [&](int component, std::shared_ptr<PPDataReadAccessor> value) {
        program->addOperation(std::make_shared<PPAssignmentOperation>(
            p, std::make_shared<PPOutputAccessor>(PPSwizzle(component), p, output), value));
    };
    // Keep the input in use (its alpha), as every filter does.
    program->addOperation(
        std::make_shared<PPAssignmentOperation>(p, std::make_shared<PPOutputAccessor>(PPSwizzle(3), p, output),
                                                std::make_shared<PPInputAccessor>(PPSwizzle(3), p, input)));
    assign(0, std::make_shared<PPUniformMatrixReadAccessor>(0, 1, p, m, nullptr));   // row 0, column 1
    assign(1, std::make_shared<PPUniformMatrixReadAccessor>(2, 0, p, m, nullptr));   // row 2, column 0
    assign(2, std::make_shared<PPMatrixConstant>(PPET_FLOAT, constant, 2, 0, 1, p)); // row 0, column 1

    PixelProcessorGLSLGenerator generator(false);
    const std::string source = generator.generateShaderText(*program, {}, {});
    std::unique_ptr<GLShaderProgram> shader;
    try {
        shader = std::make_unique<GLShaderProgram>(source.c_str());
    } catch (const GLException& e) {
        FAIL() << e.getTitle() << "\n" << e.getDetails() << "\nsource:\n" << source;
    }
    auto uniform = PPUniformParameterGPU::create(*m, *shader, nullptr);
    ASSERT_GE(uniform->getLocation(), 0) << source;

    // The uniform, column by column: element (row r, column c) is
    // (r + 1) / 10 + c * 0.3, so (0, 1) = 0.4 and (2, 0) = 0.3, while the
    // swapped readings would be (1, 0) = 0.2 and (0, 2) = 0.7.
    float values[9];
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            values[c * 3 + r] = (r + 1) / 10.0f + c * 0.3f;
        }
    }

    GLuint texture = 0;
    const GLubyte texel[4] = {0, 0, 0, 255};
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    shader->beginUse();
    uniform->setAllAndUpload(values);
    drawViewportQuad();
    shader->endUse();
    const auto pixel = GLStateProbe::readPixel(10, 10);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);

    EXPECT_NEAR(pixel[0], 102, 1) << source; // 0.4 of 255
    EXPECT_NEAR(pixel[1], 77, 1) << source;  // 0.3
    EXPECT_NEAR(pixel[2], 153, 1) << source; // 0.6
    EXPECT_EQ(pixel[3], 255);
}
} // namespace
