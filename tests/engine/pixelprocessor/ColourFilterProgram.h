/*
 * Supplies the colour filter program in two forms, one from the engine's own builder and one
 * assembled from individual nodes, along with the shader text expected for 2D and rectangle
 * textures. Both builders take sixteen matrix values, the identity by default. The node version
 * sets up sockets, uniform and variables first, then adds four assignments whose order matches the
 * statements in the expected text.
 */
#pragma once

#include "engine/colour/ColourTransformationFilter.h"
#include "engine/pixelprocessor/DTDImage.h"
#include "engine/pixelprocessor/PPAlgebraicOperation.h"
#include "engine/pixelprocessor/PPAssignmentOperation.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPInputAccessor.h"
#include "engine/pixelprocessor/PPOutputAccessor.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPVectorCastOperation.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"

#include <memory>

namespace LumaretTest
{
// The identity is symmetric, so it reads the same by rows or by columns; a test that has to detect
// a transposed matrix needs other values.
inline const float kIdentity4x4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

/// The colour transformation filter's program, P = input; Q = transform *
/// vec4(P.r, P.g, P.b, 1.0); output.rgb = Q.rgb; output.a = P.a, as the filter
/// builds it through the typed handles.
inline std::shared_ptr<ProcessingEngine::PixelProcessor>
buildColourFilterWithHandles(const float* transformValues = kIdentity4x4)
{
    // Delegates to the engine, so its result follows any change made there, while the node by node
    // version below stays as written.
    return ProcessingEngine::ColourTransformationFilter::buildProgram(transformValues);
}

/// The same program made node by node, object by object in the same order of
/// sockets, uniform and variables.
inline std::shared_ptr<ProcessingEngine::PixelProcessor>
buildColourFilterNodeByNode(const float* transformValues = kIdentity4x4)
{
    using namespace ProcessingEngine;
    auto program = std::make_shared<PixelProcessor>(1, 1);
    // Nodes receive this plain pointer, which does not own the program; within this function
    // `program` is what keeps it alive.
    PixelProcessor* p = program.get();
    // One image descriptor serves both the input and the output socket.
    auto image = std::make_shared<DTDImage>();
    auto input = std::make_shared<PPDataTypeDescriptor>("input", p, image);
    program->setSocketType(input, PPST_INPUT, 0);
    auto output = std::make_shared<PPDataTypeDescriptor>("output", p, image);
    program->setSocketType(output, PPST_OUTPUT, 0);
    auto transform = std::make_shared<PPUniformParameter>(1, "transform", PPDT_MATRIX, 16, PPET_FLOAT, p);
    // The pointer must lead to at least 16 floats, since the uniform is a single 16-component
    // matrix.
    transform->setAll(transformValues);
    program->addUniformParameter(transform);
    // Keep this variable ahead of `colour`: the expected sources declare o5, the input pixel,
    // before o6, the transformed colour.
    auto pixel = std::make_shared<PPVectorVariable>(p);
    program->addVariable(pixel);
    auto colour = std::make_shared<PPVectorVariable>(p);
    program->addVariable(colour);

    // Stores the input in a variable because it is needed twice, for the product and again for the
    // output alpha.
    program->addOperation(std::make_shared<PPAssignmentOperation>(p, pixel->createWriteAccessor(),
                                                                  std::make_shared<PPInputAccessor>(p, input)));
    // The fourth component is the constant 1 instead of the pixel's alpha, so alpha cannot
    // influence the colour and the matrix can add an offset. A pixel (0.2, 0.4, 0.6, 0.5) enters
    // the product as (0.2, 0.4, 0.6, 1).
    auto cast = std::make_shared<PPVectorCastOperation>(
        PPET_FLOAT, p, pixel->createSwizzleAccessor(PPSwizzle(0)), pixel->createSwizzleAccessor(PPSwizzle(1)),
        pixel->createSwizzleAccessor(PPSwizzle(2)), std::make_shared<PPScalarConstant>(1.0f, p));
    // Operand order matters: the matrix stands on the left, giving o4 * vec4(...) in the shader.
    // Swapping the two would multiply by the transpose.
    auto product =
        std::make_shared<PPAlgebraicOperation>(PPOP_MATRIX_MULTIPLY, p, transform->createReadAccessor(), cast);
    // Has to come after the assignment to `pixel`, which the product reads.
    program->addOperation(std::make_shared<PPAssignmentOperation>(p, colour->createWriteAccessor(), product));
    // Only components 0 to 2 are written, so the fourth component of the product is dropped.
    program->addOperation(
        std::make_shared<PPAssignmentOperation>(p, std::make_shared<PPOutputAccessor>(PPSwizzle(0, 1, 2), p, output),
                                                colour->createSwizzleAccessor(PPSwizzle(0, 1, 2))));
    // Alpha comes from `pixel`, not `colour`, and so passes through unchanged whatever the matrix
    // holds. Together with the previous write it covers all four output channels.
    program->addOperation(std::make_shared<PPAssignmentOperation>(
        p, std::make_shared<PPOutputAccessor>(PPSwizzle(3), p, output), pixel->createSwizzleAccessor(PPSwizzle(3))));
    return program;
}

/// The source the generator must make of the colour filter with 2D textures.
inline const char* const kColourFilterSource2D = "uniform sampler2D o2;\n"
                                                 "uniform vec2 input0offset;\n"
                                                 "uniform mat4  o4;\n"
                                                 "void main();\n"
                                                 "void main()\n"
                                                 "{\n"
                                                 "vec4 o5;\n"
                                                 "vec4 o6;\n"
                                                 " o5  = texture2D(o2, gl_TexCoord[0].st);\n"
                                                 " o6  = ( o4  * vec4( o5.r,  o5.g,  o5.b,  float(1)));\n"
                                                 "gl_FragColor.rgb =  o6.rgb;\n"
                                                 "gl_FragColor.a =  o5.a;\n"
                                                 "\n"
                                                 "}\n";

/// The same with rectangle textures.
inline const char* const kColourFilterSourceRect = "uniform sampler2DRect o2;\n"
                                                   "uniform mat4  o4;\n"
                                                   "void main();\n"
                                                   "void main()\n"
                                                   "{\n"
                                                   "vec4 o5;\n"
                                                   "vec4 o6;\n"
                                                   " o5  = texture2DRect(o2, gl_TexCoord[0].st);\n"
                                                   " o6  = ( o4  * vec4( o5.r,  o5.g,  o5.b,  float(1)));\n"
                                                   "gl_FragColor.rgb =  o6.rgb;\n"
                                                   "gl_FragColor.a =  o5.a;\n"
                                                   "\n"
                                                   "}\n";
} // namespace LumaretTest
