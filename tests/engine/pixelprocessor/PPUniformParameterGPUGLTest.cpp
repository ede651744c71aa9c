/*
 * Uploads uniform parameters of several shapes to a shader through OpenGL and reads them back, to
 * check that the setter, element count and memory layout agree with the GLSL declaration.
 * Parameters are named by their PixelProcessor, PPUniformParameterGPU::create pairs one with its
 * location in a shader, and setAllAndUpload sends the values. The shader has to be in use during
 * an upload, and the tests need a current OpenGL context.
 */
#include "engine/pixelprocessor/PPUniformParameterGPU.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "foundation/GLShaderProgram.h"
#include "support/GLTestEnvironment.h"

#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace ProcessingEngine;

using PPUniformParameterGPUTest = GLContextFixture;

TEST_F(PPUniformParameterGPUTest, EachTypeIsUploadedWithItsSetterAndCount)
{
    auto program = std::make_shared<PixelProcessor>(0, 1);
    PixelProcessor* p = program.get();
    struct Row
    {
        const char* name;
        std::shared_ptr<PPUniformParameter> parameter;
        std::vector<float> values; // stored as floats or converted to ints
        const char* readBack;      // the uniform element read back
        int firstReadValue;        // index of the first value of that element
        int readCount;
    };
    // Construction order is a contract with the shader below: names are handed out as objects are
    // created, and a braced list is evaluated from first to last, so the float becomes o2 and the
    // mat4 o8. Inserting or reordering rows requires the same change in the source. In the array
    // row, element 4 starts at value 4 * 3 = 12, so the read back must give 13, 14 and 15.
    std::vector<Row> rows = {
        {"float", std::make_shared<PPUniformParameter>(1, "f", PPDT_SCALAR, 1, PPET_FLOAT, p), {0.75f}, "", 0, 1},
        {"int vec3 array of 5",
         std::make_shared<PPUniformParameter>(5, "i", PPDT_VECTOR, 3, PPET_INT, p),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         "[4]",
         12,
         3},
        {"bool", std::make_shared<PPUniformParameter>(1, "b", PPDT_SCALAR, 1, PPET_BOOL, p), {1}, "", 0, 1},
        {"vec2", std::make_shared<PPUniformParameter>(1, "v", PPDT_VECTOR, 2, PPET_FLOAT, p), {0.5f, -2.0f}, "", 0, 2},
        {"mat2", std::make_shared<PPUniformParameter>(1, "m2", PPDT_MATRIX, 4, PPET_FLOAT, p), {1, 2, 3, 4}, "", 0, 4},
        {"mat3",
         std::make_shared<PPUniformParameter>(1, "m3", PPDT_MATRIX, 9, PPET_FLOAT, p),
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         "",
         0,
         9},
        {"mat4",
         std::make_shared<PPUniformParameter>(1, "m4", PPDT_MATRIX, 16, PPET_FLOAT, p),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         "",
         0,
         16},
    };
    // Names o2 .. o8, all read so that the compiler keeps them.
    const std::string source = "uniform float o2;\n"
                               "uniform ivec3 o3[5];\n"
                               "uniform bool o4;\n"
                               "uniform vec2 o5;\n"
                               "uniform mat2 o6;\n"
                               "uniform mat3 o7;\n"
                               "uniform mat4 o8;\n"
                               "void main(void){\n"
                               "  float s = o2 + float(o3[4].z + o3[0].x) + (o4 ? 1.0 : 0.0) + o5.y + o6[1][0]\n"
                               "          + o7[2][1] + o8[3][2];\n"
                               "  gl_FragColor = vec4(s);\n"
                               "}\n";
    GLShaderProgram shader(source.c_str());
    // glUniform calls act on the program in use, so this has to precede the uploads.
    shader.beginUse();
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto gpu = PPUniformParameterGPU::create(*row.parameter, shader, nullptr);
        // A location of -1 would mean that the uniform is not active, and the upload would be
        // ignored.
        ASSERT_GE(gpu->getLocation(), 0);
        // Bools go through the int setters too, so they need int data.
        const bool integral = row.parameter->getElementType() != PPET_FLOAT;
        std::vector<int> ints(row.values.begin(), row.values.end());
        // The pointer is untyped, so the data behind it must already match the element type; float
        // bits passed for an int uniform would arrive as wrong numbers.
        gpu->setAllAndUpload(integral ? static_cast<const void*>(ints.data())
                                      : static_cast<const void*>(row.values.data()));
        EXPECT_FALSE(gpu->hasChanged());

        // An OpenGL query returns a single array element, so the array is read through the
        // location of its last one, o3[4]. A setter called with too small a count would leave that
        // element unwritten.
        const std::string element = gpu->getName() + row.readBack;
        const GLint location = glGetUniformLocationARB(shader.getHandle(), element.c_str());
        ASSERT_GE(location, 0);
        if (integral) {
            // Sixteen slots hold the largest case, a mat4. The filler -1 is not among the expected
            // ints, so a slot that was not written shows up.
            std::vector<GLint> read(16, -1);
            glGetUniformivARB(shader.getHandle(), location, read.data());
            for (int i = 0; i < row.readCount; ++i)
                EXPECT_EQ(read[i], ints[row.firstReadValue + i]) << i;
        } else {
            // Matrices read back column by column exactly as stored: the
            // setter does not transpose.
            std::vector<GLfloat> read(16, -1.0f);
            glGetUniformfvARB(shader.getHandle(), location, read.data());
            // Exact comparison works because the chosen values are exactly representable as
            // floats.
            for (int i = 0; i < row.readCount; ++i)
                EXPECT_EQ(read[i], row.values[row.firstReadValue + i]) << i;
        }
    }
    shader.endUse();
}

TEST_F(PPUniformParameterGPUTest, UnusedOrMissingUniformHasNoLocation)
{
    auto program = std::make_shared<PixelProcessor>(0, 1);
    // The shader does not declare this uniform, so the lookup finds nothing; create must still
    // return a usable object.
    auto gain = std::make_shared<PPUniformParameter>(1, "gain", PPDT_SCALAR, 1, PPET_FLOAT, program.get());
    GLShaderProgram shader("void main(void){ gl_FragColor = vec4(1.0); }\n");
    auto gpu = PPUniformParameterGPU::create(*gain, shader, nullptr);
    EXPECT_EQ(gpu->getLocation(), -1);
    shader.beginUse();
    const float two = 2.0f;
    gpu->setAllAndUpload(&two); // OpenGL ignores location -1
    shader.endUse();
    // The flag is cleared even though no value reached the shader.
    EXPECT_FALSE(gpu->hasChanged());
}
} // namespace
