/*
 * Compares the GLSL text written by the generator, character by character, with expected strings.
 * Small tests generate one node on its own through textOf, larger ones a complete shader through
 * shaderOf, and the last ones call the generator's hooks directly. A complete shader consists of
 * extra text, uniform or constant declarations, function prototypes and then the definitions.
 * Names such as o2 come from the order in which nodes are constructed in a program, so reordering
 * the set-up changes the expected text. Spaces and blank lines are part of what is checked.
 */
#include "engine/pixelprocessor/PixelProcessorGLSLGenerator.h"

#include "engine/pixelprocessor/DTDImage.h"
#include "engine/pixelprocessor/PPAlgebraicOperation.h"
#include "engine/pixelprocessor/PPAssignmentOperation.h"
#include "engine/pixelprocessor/PPCodeBlock.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPExtraUniformParameterGPU.h"
#include "engine/pixelprocessor/PPFunction.h"
#include "engine/pixelprocessor/PPGPUCompilerState.h"
#include "engine/pixelprocessor/PPInputAccessor.h"
#include "engine/pixelprocessor/PPMatrixConstant.h"
#include "engine/pixelprocessor/PPOperandTypeSpec.h"
#include "engine/pixelprocessor/PPOutputAccessor.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPScalarReadAccessor.h"
#include "engine/pixelprocessor/PPScalarVariable.h"
#include "engine/pixelprocessor/PPUniformFreezeInfo.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPUniformVectorReadAccessor.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "foundation/Exception.h"

#include "ColourFilterProgram.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;

using FreezeRecords = std::vector<std::shared_ptr<PPUniformFreezeInfo>>;
using ExtraUniforms = std::vector<std::shared_ptr<PPExtraUniformParameterGPU>>;

/// The text one node generates, alone.
std::string textOf(PPOperation& node, bool rectangleTextures = false)
{
    // The state owns the output stream, so a new one for each call keeps the texts apart. The node
    // need not be added to its program, and the variables it reads need not be declared.
    PixelProcessorGLSLGenerator generator(rectangleTextures);
    PPGPUCompilerState state;
    node.generateCode(generator, state);
    return state.stream.str();
}

std::string shaderOf(const PixelProcessor& program, bool rectangleTextures = false, const FreezeRecords& records = {},
                     const ExtraUniforms& extras = {})
{
    PixelProcessorGLSLGenerator generator(rectangleTextures);
    return generator.generateShaderText(program, records, extras);
}

class NeverChanges : public PPExtraUniformParameterGPUUpdater
{
public:
    // Reports that nothing changed and leaves the parameter alone. The tests set the values of the
    // extra uniforms themselves, but the constructor still takes an updater.
    bool update(PPExtraUniformParameterGPU&, bool) override { return false; }
};

TEST(PixelProcessorGLSLGenerator, ColourFilterWorkedExampleComesOutExactly)
{
    // The program is built again for the second call, so nothing from the first generation can
    // affect the rectangle texture source.
    EXPECT_EQ(shaderOf(*LumaretTest::buildColourFilterWithHandles()), LumaretTest::kColourFilterSource2D);
    EXPECT_EQ(shaderOf(*LumaretTest::buildColourFilterWithHandles(), true), LumaretTest::kColourFilterSourceRect);
}

TEST(PixelProcessorGLSLGenerator, NodeByNodeColourFilterGivesTheSameSource)
{
    // Building the filter through handles or node by node has to give the same identifiers as well
    // as the same structure, since both are compared with one text.
    EXPECT_EQ(shaderOf(*LumaretTest::buildColourFilterNodeByNode()), LumaretTest::kColourFilterSource2D);
}

TEST(PixelProcessorGLSLGenerator, WritesNumbersInTheCLocaleWhateverTheGlobalLocale)
{
    // A locale with a decimal comma and digit grouping every digit.
    struct CommaPunct : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\1"; }
    };
    // The locale takes ownership of the facet, so there is no matching delete. A new stream copies
    // the global locale, which is how these settings could reach the generator.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    auto program = std::make_shared<PixelProcessor>(0, 1);
    // The array length of 1234 is chosen for its four digits, since grouping cannot show in a
    // single-digit number.
    program->addUniformParameter(
        std::make_shared<PPUniformParameter>(1234, "big", PPDT_SCALAR, 1, PPET_FLOAT, program.get()));
    auto half = std::make_shared<PPScalarConstant>(0.5f, program.get());
    const std::string shader = shaderOf(*program);
    const std::string literal = textOf(*half);
    // The global locale is restored before the expectations, so that failure messages and later
    // tests use the usual number format.
    std::locale::global(previous);
    EXPECT_NE(shader.find("uniform float  o2[1234];\n"), std::string::npos) << shader;
    EXPECT_EQ(literal, " float(0.5)");
}

TEST(PixelProcessorGLSLGenerator, ConstantLiterals)
{
    auto program = std::make_shared<PixelProcessor>(0, 1);
    PixelProcessor* p = program.get();
    const float halves[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const float red[4] = {1, 0, 0, 1};
    const int ints[3] = {1, -2, 3};
    const bool flags[2] = {true, false};
    const double doubles[2] = {0.25, 0.25};
    // Both values need more than the six significant digits a stream prints by default: 16777216
    // would otherwise appear as 1.67772e+07.
    const float precise[2] = {0.1f, 16777216.0f};
    // Stored column by column, so the matrix has rows (1, 2) and (3, 4).
    const float columns[4] = {1, 3, 2, 4};
    struct Row
    {
        const char* name;
        std::shared_ptr<PPOperation> constant;
        const char* text;
    };
    // A float whose value is whole prints without a decimal point and relies on the surrounding
    // float( ) for its type. The value 3.0e9 is larger than the greatest 32-bit int, 2147483647,
    // so it cannot pass through an int. Equal components collapse to one argument, which GLSL
    // spreads over the vector. The matrix element is asked for as row 1, column 0, and written as
    // [0][1], because GLSL indexes the column first; it is 3.
    const Row rows[] = {
        {"float 2.0", std::make_shared<PPScalarConstant>(2.0f, p), " float(2)"},
        {"float 0.1 keeps its digits", std::make_shared<PPScalarConstant>(0.1f, p), " float(0.1)"},
        {"float with seven digits", std::make_shared<PPScalarConstant>(1.2345678f, p), " float(1.2345678)"},
        {"float beyond the int range", std::make_shared<PPScalarConstant>(3.0e9f, p), " float(3e+09)"},
        {"negative float", std::make_shared<PPScalarConstant>(-0.75f, p), " float(-0.75)"},
        {"int 7", std::make_shared<PPScalarConstant>(7, p), "7"},
        {"bool true", std::make_shared<PPScalarConstant>(true, p), " true "},
        {"bool false", std::make_shared<PPScalarConstant>(false, p), " false "},
        {"double", std::make_shared<PPScalarConstant>(0.1, p), " double(0.1)"},
        {"equal components once", std::make_shared<PPVectorConstant>(halves, 4, p), "vec4(0.5)"},
        {"differing components", std::make_shared<PPVectorConstant>(red, 4, p), "vec4(1,0,0,1)"},
        {"int vector", std::make_shared<PPVectorConstant>(ints, 3, p), "ivec3(1,-2,3)"},
        {"bool vector", std::make_shared<PPVectorConstant>(flags, 2, p), "bvec2( true , false )"},
        {"double vector", std::make_shared<PPVectorConstant>(doubles, 2, p), "dvec2(0.25)"},
        {"precise float vector", std::make_shared<PPVectorConstant>(precise, 2, p), "vec2(0.1,16777216)"},
        {"swizzled vector prints all then selects",
         std::make_shared<PPVectorConstant>(PPET_FLOAT, red, 4, PPSwizzle(2, 1, 0), p), "vec4(1,0,0,1).bgr"},
        {"one-element vector is a scalar literal", std::make_shared<PPVectorConstant>(red, 1, p), " float(1)"},
        {"matrix column by column", std::make_shared<PPMatrixConstant>(columns, 2, p), "mat2(1, 3, 2, 4)"},
        {"matrix element read column first", std::make_shared<PPMatrixConstant>(PPET_FLOAT, columns, 2, 1, 0, p),
         "mat2(1, 3, 2, 4)[0][1]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(textOf(*row.constant), row.text);
    }
}

TEST(PixelProcessorGLSLGenerator, InputReads)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    PixelProcessor* p = program.get();
    auto input = std::make_shared<PPDataTypeDescriptor>("input", p, std::make_shared<DTDImage>());
    program->setSocketType(input, PPST_INPUT, 0);
    auto place = std::make_shared<PPVectorVariable>(p); // o3
    // Coordinates are two-element vectors, so a vec4 variable has to be narrowed before it can be
    // used as a position.
    auto coordinate = place->createSwizzleAccessor(PPSwizzle(0, 1));
    struct Row
    {
        const char* name;
        std::shared_ptr<PPInputAccessor> read;
        // The two texts differ in more than the function name. texture2D takes coordinates from 0
        // to 1, so pixel offsets are multiplied by input0offset; texture2DRect takes pixel units
        // and needs no factor.
        const char* text2D;
        const char* textRect;
    };
    // The flag before the input means absolute. When false, the position is added to
    // gl_TexCoord[0].st; when true, it stands alone. A zero position is short-cut: relative (0, 0)
    // is the current pixel, and absolute (0, 0) is vec2(0.0) without a factor. A swizzle follows
    // the whole call, as in .a or .rgb.
    const Row rows[] = {
        {"current pixel", std::make_shared<PPInputAccessor>(p, input), "texture2D(o2, gl_TexCoord[0].st)",
         "texture2DRect(o2, gl_TexCoord[0].st)"},
        {"offset", std::make_shared<PPInputAccessor>(PPSwizzle(), p, 1, -1, false, input),
         "texture2D(o2, gl_TexCoord[0].st + vec2(1.0, -1.0)  * input0offset)",
         "texture2DRect(o2, gl_TexCoord[0].st + vec2(1.0, -1.0) )"},
        {"absolute origin", std::make_shared<PPInputAccessor>(PPSwizzle(), p, 0, 0, true, input),
         "texture2D(o2, vec2(0.0))", "texture2DRect(o2, vec2(0.0))"},
        {"absolute position, alpha", std::make_shared<PPInputAccessor>(PPSwizzle(3), p, 4, 5, true, input),
         "texture2D(o2, vec2(4.0, 5.0)  * input0offset).a", "texture2DRect(o2, vec2(4.0, 5.0) ).a"},
        {"relative coordinate", std::make_shared<PPInputAccessor>(PPSwizzle(0, 1, 2), p, false, input, coordinate),
         "texture2D(o2, gl_TexCoord[0].st +  o3.rg * input0offset).rgb",
         "texture2DRect(o2, gl_TexCoord[0].st +  o3.rg).rgb"},
        {"absolute coordinate", std::make_shared<PPInputAccessor>(PPSwizzle(), p, true, input, coordinate),
         "texture2D(o2,  o3.rg * input0offset)", "texture2DRect(o2,  o3.rg)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(textOf(*row.read), row.text2D);
        EXPECT_EQ(textOf(*row.read, true), row.textRect);
    }
    // The accessor accepts a four-element coordinate when it is constructed. The length is checked
    // during generation, so only that step is inside the expectation.
    auto badCoordinate = std::make_shared<PPInputAccessor>(PPSwizzle(), p, true, input, place->createReadAccessor());
    expectPPError([&] { textOf(*badCoordinate); }, PPE_OBJECT_ERROR,
                  "Invalid parameters passed to ProcessingEngine::PixelProcessorGPU::generateInputRead coordinates "
                  "must be a two element vector");
}

TEST(PixelProcessorGLSLGenerator, OneOutputWritesFragColorSeveralWriteFragData)
{
    // The count decides the form of the output name: a single output uses gl_FragColor, while two
    // use gl_FragData with the socket index.
    for (int outputs : {1, 2}) {
        SCOPED_TRACE(outputs);
        auto program = std::make_shared<PixelProcessor>(0, outputs);
        PixelProcessor* p = program.get();
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        for (int i = 0; i < outputs; ++i) {
            // A descriptor becomes an output of the program through its socket index i, which is
            // also the index that appears in gl_FragData[i].
            auto output = std::make_shared<PPDataTypeDescriptor>("output", p, std::make_shared<DTDImage>());
            program->setSocketType(output, PPST_OUTPUT, i);
            program->addOperation(std::make_shared<PPAssignmentOperation>(
                p, std::make_shared<PPOutputAccessor>(p, output), std::make_shared<PPVectorConstant>(grey, 4, p)));
        }
        const std::string body = outputs == 1 ? "gl_FragColor = vec4(0.5,0.5,0.5,1);\n"
                                              : "gl_FragData[0] = vec4(0.5,0.5,0.5,1);\n"
                                                "gl_FragData[1] = vec4(0.5,0.5,0.5,1);\n";
        // The prototype of main comes first even when it is the only function. The body is
        // followed by an empty line before the closing brace.
        EXPECT_EQ(shaderOf(*program), "void main();\nvoid main()\n{\n" + body + "\n}\n");
    }
}

TEST(PixelProcessorGLSLGenerator, SwizzleLetters)
{
    PixelProcessorGLSLGenerator generator;
    struct Row
    {
        PPSwizzle swizzle;
        const char* text;
    };
    // Indices 0 to 3 become r, g, b and a. A negative index ends the swizzle: (-1, 2) writes
    // nothing at all, and (0, -1, 9) stops after .r, so the 9 is not looked at.
    const Row rows[] = {{PPSwizzle(2, 1, 0), ".bgr"},
                        {PPSwizzle(3, 3, 3, 3), ".aaaa"},
                        {PPSwizzle(), ""},
                        {PPSwizzle(-1, 2), ""},
                        {PPSwizzle(0, -1, 9), ".r"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        PPGPUCompilerState state;
        generator.generateSwizzle(row.swizzle, state);
        EXPECT_EQ(state.stream.str(), row.text);
    }
    PPGPUCompilerState state;
    // Index 4 follows a valid one and is not behind a negative index, so it is reached and
    // refused.
    expectPPError([&] { generator.generateSwizzle(PPSwizzle(0, 4), state); }, PPE_COMPILATION_FAILED,
                  "invalid indices in swizzle operation");
}

TEST(PixelProcessorGLSLGenerator, UniformDeclarationsFrozenValuesAndExtraUniforms)
{
    auto program = std::make_shared<PixelProcessor>(0, 1);
    PixelProcessor* p = program.get();
    auto plain = std::make_shared<PPUniformParameter>(1, "gain", PPDT_SCALAR, 1, PPET_FLOAT, p);         // o2
    // Three vec2 elements. The array length goes after the name in the declaration, and the
    // element count goes into the type.
    auto array = std::make_shared<PPUniformParameter>(3, "weights", PPDT_VECTOR, 2, PPET_FLOAT, p);      // o3
    auto frozenScalar = std::make_shared<PPUniformParameter>(1, "scale", PPDT_SCALAR, 1, PPET_FLOAT, p); // o4
    auto frozenArray = std::make_shared<PPUniformParameter>(3, "steps", PPDT_SCALAR, 1, PPET_INT, p);    // o5
    auto frozenMatrix = std::make_shared<PPUniformParameter>(1, "m", PPDT_MATRIX, 4, PPET_FLOAT, p);     // o6
    auto frozenFlags = std::make_shared<PPUniformParameter>(1, "f", PPDT_VECTOR, 2, PPET_BOOL, p);       // o7
    // The order of this list decides both the order of the declarations and which freeze record
    // belongs to which uniform.
    for (const auto& u : {plain, array, frozenScalar, frozenArray, frozenMatrix, frozenFlags})
        program->addUniformParameter(u);
    const float one = 1.0f;
    frozenScalar->setAll(&one);
    const int steps[3] = {4, 5, -6};
    frozenArray->setAll(steps);
    const float matrix[4] = {1, 0.5f, 0, 2};
    frozenMatrix->setAll(matrix);
    // A bool vector is filled from ints. Any nonzero value counts as true, so 7 and 0 come out as
    // 1 and 0 in the literal.
    const int flags[2] = {7, 0};
    frozenFlags->setAll(flags);

    // Makes a separate record each time, because the generator writes the position of the literal
    // into it and the checks below read those positions one by one.
    auto frozen = [] {
        auto record = std::make_shared<PPUniformFreezeInfo>();
        record->frozen = true;
        return record;
    };
    // A null record and a record that is not marked frozen have the same effect: o2 and o3 remain
    // uniforms. The other four become constants.
    FreezeRecords records = {nullptr, std::make_shared<PPUniformFreezeInfo>(), frozen(), frozen(), frozen(), frozen()};
    PPUniformFreezeInfo extraFreeze;
    extraFreeze.frozen = true;
    // Extra uniforms draw their identifiers from the same program, so they follow its own six. The
    // text argument is written at the very top of the shader, ahead of the program's declarations.
    auto extraPairs = std::make_shared<PPExtraUniformParameterGPU>(60, p, PPDT_VECTOR, 2, PPET_INT, "// pairs\n",
                                                                   nullptr, std::make_shared<NeverChanges>()); // o8
    // No text this time, but a freeze record, so the parameter is written as a constant even
    // though it is an extra uniform.
    auto extraCount = std::make_shared<PPExtraUniformParameterGPU>(
        1, p, PPDT_SCALAR, 1, PPET_INT, nullptr, &extraFreeze, std::make_shared<NeverChanges>()); // o9
    const int count = 25;
    // The value is set after construction and still appears in the source, so the literal is taken
    // when the shader is generated.
    extraCount->setAll(&count);

    // Program uniforms come first and extra uniforms after them, each group in list order. Scalars
    // and vectors use constructor-like literals, while the constant array is written as a list in
    // braces.
    const std::string source = shaderOf(*program, false, records, {extraPairs, extraCount});
    const std::string expected = "// pairs\n"
                                 "uniform float  o2;\n"
                                 "uniform vec2  o3[3];\n"
                                 "const float  o4 = float(1);\n"
                                 "const int  o5[3] = {4,5,-6};\n"
                                 "const mat2  o6 = mat2(1, 0.5, 0, 2);\n"
                                 "const bvec2  o7 = bvec2(1, 0);\n"
                                 "uniform ivec2  o8[60];\n"
                                 "const int  o9 = 25;\n"
                                 "void main();\n"
                                 "void main()\n"
                                 "{\n"
                                 "\n"
                                 "}\n";
    EXPECT_EQ(source, expected);
    // Each frozen record holds the position of its literal in the source.
    EXPECT_EQ(source.substr(records[2]->literalStart, records[2]->literalEnd - records[2]->literalStart), "float(1)");
    EXPECT_EQ(source.substr(records[3]->literalStart, records[3]->literalEnd - records[3]->literalStart), "{4,5,-6}");
    // The positions are read from the parameter's own freeze information, not from extraFreeze,
    // which served as input to the constructor.
    const PPUniformFreezeInfo& countInfo = extraCount->getFreezeInfo();
    EXPECT_EQ(source.substr(countInfo.literalStart, countInfo.literalEnd - countInfo.literalStart), "25");
}

TEST(PixelProcessorGLSLGenerator, EveryFunctionIsDeclaredBeforeTheFirstDefinition)
{
    auto program = std::make_shared<PixelProcessor>(0, 1);
    auto helper = std::make_shared<PPFunction>(program.get(), 0, nullptr, nullptr); // o2
    program->addFunction(helper);
    // With the prototypes in front, a function can call another one that is defined further down.
    // Prototypes and definitions follow the same order, main first.
    EXPECT_EQ(shaderOf(*program), "void main();\n"
                                  "void o2();\n"
                                  "void main()\n{\n\n}\n"
                                  "void o2()\n{\n\n}\n");
    // The second argument is the number of parameters. One parameter is enough to make the
    // declaration step raise a plain engine error, so the whole shader is refused.
    auto withParameter = std::make_shared<PPFunction>(program.get(), 1, nullptr, nullptr);
    program->addFunction(withParameter);
    LumaretTest::expectPlainError(
        [&] { shaderOf(*program); }, ET_UNKNOWN,
        "not implemented yet in ProcessingEngine::PixelProcessorGPU::generateFunctionDeclaration");
}

TEST(PixelProcessorGLSLGenerator, StatementsEndWithTheTerminatorOnlyAtTheOutermostLevel)
{
    auto program = std::make_shared<PixelProcessor>(0, 1);
    PixelProcessor* p = program.get();
    auto counter = std::make_shared<PPScalarVariable>("i", p); // o2
    auto total = std::make_shared<PPScalarVariable>("t", p);   // o3
    // Only counter is added to the program, so main declares o2 and no line for o3 appears,
    // although statements use it.
    program->addVariable(counter);
    // A post-increment standing alone ends with ";" and no newline.
    program->addOperation(
        std::make_shared<PPAlgebraicOperation>(PPOP_POST_INCREMENT, p, counter->createReadAccessor(), nullptr));
    // Inside an assignment it writes no terminator of its own.
    program->addOperation(std::make_shared<PPAssignmentOperation>(
        p, total->createWriteAccessor(),
        std::make_shared<PPAlgebraicOperation>(PPOP_PRE_DECREMENT, p, counter->createReadAccessor(), nullptr)));
    // A loop header: none of its three parts is terminated.
    auto loop =
        std::make_shared<PPForLoop>(p,
                                    std::make_shared<PPAssignmentOperation>(p, counter->createWriteAccessor(),
                                                                            std::make_shared<PPScalarConstant>(0, p)),
                                    std::make_shared<PPAlgebraicOperation>(PPOP_LESS, p, counter->createReadAccessor(),
                                                                           std::make_shared<PPScalarConstant>(10, p)),
                                    std::make_shared<PPAlgebraicOperation>(p, counter->createReadAccessor()));
    // Inside the loop body the assignment is a statement again and ends with a semicolon and a
    // newline, unlike the assignment in the header.
    loop->addOperation(std::make_shared<PPAssignmentOperation>(
        p, total->createWriteAccessor(),
        std::make_shared<PPAlgebraicOperation>(PPOP_ADD, p, total->createReadAccessor(),
                                               counter->createReadAccessor())));
    program->addOperation(loop);
    // A block declares its own variables after its opening brace, so the ivec3 appears there and
    // not among the variables of main.
    auto block = std::make_shared<PPCodeBlock>(p);
    block->addVariable(std::make_shared<PPVectorVariable>(p, 3, PPET_INT));
    program->addOperation(block);
    // Asked for instead of written out, because the many nodes created before it each take an
    // identifier and the number would change with any edit above.
    const std::string blockVariable = block->getVariables()[0]->getName();

    // The increment and the next assignment share a line, since only the assignment ends with a
    // newline. The header parts are joined by the loop itself: o2 = 0, o2 < 10 and ++ o2.
    EXPECT_EQ(shaderOf(*program), "void main();\n"
                                  "void main()\n"
                                  "{\n"
                                  "int o2;\n"
                                  "( o2 ++);"
                                  " o3  = (-- o2 );\n"
                                  "for( o2  = 0; ( o2  < 10); (++ o2 ))\n"
                                  "{\n"
                                  " o3  = ( o3  +  o2 );\n"
                                  "\n}\n"
                                  "\n{\n"
                                  "ivec3 " +
                                      blockVariable +
                                      ";\n"
                                      "\n}\n"
                                      "\n}\n");
}
TEST(PixelProcessorGLSLGenerator, HooksThatNoNodeUsesYet)
{
    auto program = std::make_shared<PixelProcessor>(0, 1);
    PixelProcessor* p = program.get();
    auto flag = std::make_shared<PPScalarVariable>("b", p, PPET_BOOL); // o2
    auto value = std::make_shared<PPVectorVariable>(p, 3, PPET_FLOAT); // o3
    PixelProcessorGLSLGenerator generator;
    PPGPUCompilerState state;
    // An if with an else-if and an else: one opening and one closing each; a
    // condition writes no statement terminator.
    auto negated = std::make_shared<PPAlgebraicOperation>(PPOP_NOT, p, flag->createReadAccessor(), nullptr);
    generator.generateIfBegin(negated, state);
    // A condition makes this an else-if, and null makes it the final else. Either way the call
    // closes the branch before it, so a single generateIfEnd closes the entire chain.
    generator.generateElse(flag->createReadAccessor(), state);
    generator.generateElse(nullptr, state);
    generator.generateIfEnd(state);
    EXPECT_EQ(state.stream.str(), "if((! o2 ))\n{\n"
                                  "\n}\nelse if( o2 )\n{\n"
                                  "\n}\nelse \n{\n"
                                  "\n}\n");

    // A state of its own, so the text of the if chain above does not mix with this one.
    PPGPUCompilerState varying;
    // Input 0 is gl_FragCoord, and the swizzle follows in letters as for any vector. Input 1 is
    // refused below.
    generator.generateSwizzledVaryingInputVectorRead(0, PPSwizzle(0, 1), varying);
    EXPECT_EQ(varying.stream.str(), "gl_FragCoord.rg");
    expectPPError([&] { generator.generateVaryingInputVectorRead(1, varying); }, PPE_UNKNOWN_ERROR,
                  "Corrupt data in ProcessingEngine::PixelProcessorGPU::generateVaryingInputVectorRead");

    PPGPUCompilerState call;
    // The function is chosen by number, and 20 is written as max. The operands are generated in
    // order and separated by a comma; the float scalar is accepted next to a vec3.
    generator.generateBuiltInFunctionCall(
        20, {value->createReadAccessor(), std::make_shared<PPScalarConstant>(0.5f, p)}, call);
    EXPECT_EQ(call.stream.str(), "max( o3 ,  float(0.5))");
    PPGPUCompilerState badCall;
    // The number is looked up before the operands matter, so an empty list still leads to the
    // error about the function ID.
    expectPPError([&] { generator.generateBuiltInFunctionCall(45, {}, badCall); }, PPE_UNKNOWN_ERROR,
                  "An unknown function ID was passed to ProcessingEngine::PPBuiltInFunctionCall::getFunctionName");
    // This function needs a bool vector. The expected type in the message takes its length from
    // the operand that was passed: a vec3 gives bvec3.
    expectPPError([&] { generator.generateBuiltInFunctionCall(36, {value->createReadAccessor()}, badCall); },
                  PPE_COMPILATION_FAILED,
                  "Incorrect type for operand 0 in a call toall. Operand should have been of type bvec3 but was of "
                  "type vec3 instead.");
    // Both refusals happen before anything is written, so a failed call leaves no half-finished
    // text in the stream.
    EXPECT_EQ(badCall.stream.str(), "");
}

TEST(PixelProcessorGLSLGenerator, TypeNamesAndTheirRefusals)
{
    PixelProcessorGLSLGenerator generator;
    struct Row
    {
        // The count is the number of elements, not the dimension, so a matrix with 9 elements is
        // named mat3.
        int dataType, elementType, count;
        const char* text; // null: refused
        int kind;
        const char* refusal;
    };
    // Accepted names end with a space, ready for the identifier. A double is accepted as a scalar
    // but refused in vectors and matrices. The last two rows use a data type and an element type
    // that do not exist, and each has its own message.
    const Row rows[] = {
        {PPDT_SCALAR, PPET_BOOL, 1, "bool ", 0, nullptr},
        {PPDT_SCALAR, PPET_DOUBLE, 1, "double ", 0, nullptr},
        {PPDT_VECTOR, PPET_INT, 3, "ivec3 ", 0, nullptr},
        {PPDT_VECTOR, PPET_BOOL, 2, "bvec2 ", 0, nullptr},
        {PPDT_MATRIX, PPET_FLOAT, 9, "mat3 ", 0, nullptr},
        {PPDT_VECTOR, PPET_DOUBLE, 3, nullptr, PPE_OBJECT_ERROR, "Double-precision floats notsupported by GLSL"},
        {PPDT_MATRIX, PPET_DOUBLE, 16, nullptr, PPE_OBJECT_ERROR, "Double-precision floats notsupported by GLSL"},
        {PPDT_MATRIX, PPET_BOOL, 4, nullptr, PPE_OBJECT_ERROR, "Matrices of booleans is supported by GLSL"},
        {PPDT_MATRIX, PPET_INT, 4, nullptr, PPE_OBJECT_ERROR, "Matrices of integers is supported by GLSL"},
        {PPDT_STRUCTURE, PPET_FLOAT, 4, nullptr, PPE_UNKNOWN_ERROR,
         "Structures are not supported by PixelProcessorGPU at this time"},
        {0, PPET_FLOAT, 1, nullptr, PPE_UNKNOWN_ERROR,
         "Invalid variable datatype passed to ProcessingEngine::PixelProcessorGPU::emitDataType"},
        {PPDT_SCALAR, 5, 1, nullptr, PPE_UNKNOWN_ERROR,
         "Invalid variable sub-element type passed to ProcessingEngine::PixelProcessorGPU::emitDataType"},
    };
    for (const Row& row : rows) {
        // The label is built from the numbers because the text is null for refused rows. Some rows
        // also share the same refusal.
        SCOPED_TRACE(std::to_string(row.dataType) + "/" + std::to_string(row.elementType));
        std::ostringstream out;
        if (row.text) {
            generator.emitDataType(row.dataType, row.elementType, row.count, out);
            EXPECT_EQ(out.str(), row.text);
        } else {
            // The error kind differs by cause: known types that GLSL cannot express give
            // PPE_OBJECT_ERROR, while structures and invalid codes give PPE_UNKNOWN_ERROR.
            expectPPError([&] { generator.emitDataType(row.dataType, row.elementType, row.count, out); }, row.kind,
                          row.refusal);
        }
    }
}

TEST(PixelProcessorGLSLGenerator, FrozenValueRefusals)
{
    PixelProcessorGLSLGenerator generator;
    // Sixteen floats match the largest matrix, 4 by 4. The values play no part, since each row is
    // refused because of its type or size.
    const float data[16] = {};
    struct Row
    {
        int dataType, elementType, count;
        const char* refusal;
    };
    // An invalid element type is refused even for a scalar, and an invalid data type even with a
    // valid element type. In the last row the type is fine but 6 elements do not form a square
    // matrix; the usable counts are 4, 9 and 16.
    const Row rows[] = {
        {PPDT_SCALAR, 0, 1, "Corrupt data. Invalid sub-element type."},
        {7, PPET_FLOAT, 1, "Corrupt data. Invalid data-type."},
        {PPDT_STRUCTURE, PPET_FLOAT, 1, "Corrupt data. Structures not supported."},
        {PPDT_MATRIX, PPET_BOOL, 4, "Matrices of booleans is unsupported."},
        {PPDT_MATRIX, PPET_INT, 4, "Matrices of integers is unsupported."},
        {PPDT_MATRIX, PPET_DOUBLE, 4, "Matrices of double precision floating point numbers is unsupported."},
        {PPDT_MATRIX, PPET_FLOAT, 6, "Unsupported matrix size."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.refusal);
        std::ostringstream out;
        // The argument after the count is the array length, 1 here, so each row asks for a single
        // value and not for a list in braces.
        expectPPError(
            [&] { generator.generateUniformConstantValue(out, row.dataType, row.elementType, row.count, 1, data); },
            PPE_UNKNOWN_ERROR, row.refusal);
    }
}
} // namespace
