/*
 * Renders programs in a real OpenGL context and compares the float pixels read back. The loop
 * tests build two operators from one program, one plain and one constructed while driver limits
 * are forced, change uniforms on them between renders and expect equal pixels each time. The
 * forced limits are process-wide and last only while an operator is constructed; rendering happens
 * after the previous ones are back. The last test evaluates an expression with the interpreter and
 * lets the card compute the same nodes, then compares the four components.
 */
#include "engine/pixelprocessor/PixelProcessorRework.h"

#include "engine/operators/UniformParameter.h"
#include "engine/pixelprocessor/PPAlgebraicOperation.h"
#include "engine/pixelprocessor/PPConstant.h"
#include "engine/pixelprocessor/PPExtraUniformParameterGPU.h"
#include "engine/pixelprocessor/PPUniformFreezeInfo.h"
#include "engine/pixelprocessor/PPMatrixConstant.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPVectorCastOperation.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PixelProcessorGPU.h"
#include "engine/pixelprocessor/PixelProcessorGPUWorkarounds.h"
#include "engine/pixelprocessor/PixelProcessorInterpreter.h"
#include "foundation/Exception.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "support/FloatPictures.h"
#include "support/GLTestEnvironment.h"

#include "LoopPrograms.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Programs with loops rendered as written (Mesa runs every loop) and as the
// driver workarounds rework them for drivers that cannot loop over uniforms
// or nest loops: the pixels must be the same. And constant folding on the
// CPU against the card.

namespace
{
using namespace ProcessingEngine;
using LumaretTest::LoopBound;
using LumaretTest::LoopHeader;
using LumaretTest::LoopProgramBuilder;

using PixelProcessorReworkGLTest = GLContextFixture;

/// The process-wide workarounds replaced for one scope.
class ForcedWorkarounds
{
public:
    // replaceInstance() hands back the instance it displaces, which is kept here until the scope
    // ends.
    ForcedWorkarounds(bool uniformLoops, bool nestedLoops)
        : previous(PixelProcessorGPUWorkarounds::replaceInstance(
              std::make_shared<PixelProcessorGPUWorkarounds>(uniformLoops, nestedLoops)))
    {}
    // Running in the destructor, the restore also happens when constructing an operator throws, so
    // one failing case does not leave its limits on for later tests.
    ~ForcedWorkarounds() { PixelProcessorGPUWorkarounds::replaceInstance(previous); }
    // A copy would put the previous instance back a second time, possibly in the middle of another
    // forced scope.
    ForcedWorkarounds(const ForcedWorkarounds&) = delete;
    ForcedWorkarounds& operator=(const ForcedWorkarounds&) = delete;

private:
    std::shared_ptr<PixelProcessorGPUWorkarounds> previous;
};

// Builds an operator as it would be on a driver with the given limits; false for both gives the
// plain one.
std::shared_ptr<PixelProcessorGPU> makeReworkOperator(const std::shared_ptr<PixelProcessor>& program, bool uniformLoops,
                                                      bool nestedLoops)
{
    // Has to be a named local: it lives until the operator in the return statement is constructed,
    // and then restores the previous workarounds before the caller goes on.
    ForcedWorkarounds workarounds(uniformLoops, nestedLoops);
    return std::make_shared<PixelProcessorGPU>(program, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                               nullptr);
}

// Draws the whole picture through the operator and returns the result row by row, four floats to a
// pixel. Images are created anew for each call, so nothing but the operator itself carries over
// between renders.
std::vector<float> render(PixelProcessorGPU& op, ImageCPU& picture)
{
    auto input = std::make_shared<ImageGPU>(picture);
    // A float target keeps the shader's results from being rounded to 8 bits, which could hide
    // small differences between two shaders.
    auto output =
        std::make_shared<ImageGPU>(picture.getWidth(), picture.getHeight(), PF_RGBA, PET_FLOAT, false, nullptr);
    output->clear();
    // The arrays hold raw pointers; input and output above own the images and stay in scope until
    // the pixels are read back.
    ImageGPU* inputs[] = {input.get()};
    ImageGPU* outputs[] = {output.get()};
    op.processWindowGPU(0, 0, static_cast<int>(picture.getWidth()), static_cast<int>(picture.getHeight()), 0, 0, inputs,
                        outputs);
    std::vector<float> pixels;
    const auto result = FloatPictures::readBack(*output);
    for (unsigned y = 0; y < picture.getHeight(); ++y) {
        for (unsigned x = 0; x < picture.getWidth(); ++x) {
            const auto pixel = FloatPictures::pixelAt(*result, x, y);
            pixels.insert(pixels.end(), pixel.begin(), pixel.end());
        }
    }
    return pixels;
}

// Compares without any tolerance, as both shaders should do the same arithmetic. It stops at the
// first difference to avoid a flood of messages; the assertion leaves only this helper, so the
// calling test goes on. Index 13, for instance, is reported as pixel 3, component 1.
void expectSamePixels(const std::vector<float>& plain, const std::vector<float>& reworked)
{
    ASSERT_EQ(plain.size(), reworked.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(plain[i], reworked[i]) << "pixel " << i / 4 << " component " << i % 4;
    }
}

// reworked is what isReworked() must answer for the program that build returns.
struct LoopCase
{
    const char* name;
    std::function<std::shared_ptr<PixelProcessor>(LoopProgramBuilder&)> build;
    bool reworked;
};

// Whether a driver with both limits gets a reworked program at all (so that
// the comparison compares two different shaders).
bool isReworked(const std::shared_ptr<PixelProcessor>& program)
{
    // A local object asked directly, so the process-wide instance is not touched. The records and
    // extras it fills are dropped: only whether a new program comes back matters, null meaning
    // that the program stays as it is.
    PixelProcessorGPUWorkarounds limited(true, true);
    std::vector<std::shared_ptr<PPUniformFreezeInfo>> records;
    std::vector<std::shared_ptr<PPExtraUniformParameterGPU>> extras;
    bool keepSource = false;
    return limited.reworkPixelProcessor(program, records, extras, keepSource) != nullptr;
}

TEST_F(PixelProcessorReworkGLTest, ReworkedLoopsGiveThePixelsOfThePlainShader)
{
    // A loop header gives the start, the comparison, the end and the step; a bound with a name
    // takes its value from that uniform.
    const LoopCase cases[] = {
        {"start from a uniform",
         [](LoopProgramBuilder& b) {
             // The loop runs for 2 to 6, five times.
             b.uniform("first", 2);
             return b.single({{0, "first"}, PPOP_LESS, {7}, 1});
         },
         true},
        {"5 x 5 nest",
         [](LoopProgramBuilder& b) {
             return b.nest({{0}, PPOP_LESS, {5}, 1}, {{0}, PPOP_LESS, {5}, 1}, 5);
         },
         true},
        {"3 x 4 nest",
         [](LoopProgramBuilder& b) {
             return b.nest({{0}, PPOP_LESS, {3}, 1}, {{0}, PPOP_LESS, {4}, 1}, 4);
         },
         true},
        {"inclusive bounds, stepping by 2",
         [](LoopProgramBuilder& b) {
             // The outer loop takes 1, 2, 3 and the inner one 0, 2, 4, 6, so 12 runs in all.
             // Treating <= as < would lose the last value of both loops.
             return b.nest({{1}, PPOP_LESS_EQUAL, {3}, 1}, {{0}, PPOP_LESS_EQUAL, {6}, 2}, 3);
         },
         true},
        {"7 x 9 nest, too long to merge",
         [](LoopProgramBuilder& b) {
             // 7 times 9 are 63 runs. The rework declines this nest and returns no program, yet
             // the operator built under both limits must still render the same pixels.
             return b.nest({{0}, PPOP_LESS, {7}, 1}, {{0}, PPOP_LESS, {9}, 1}, 9);
         },
         false},
    };
    const auto picture = FloatPictures::makeVaried(6, 5);
    for (const LoopCase& row : cases) {
        SCOPED_TRACE(row.name);
        LoopProgramBuilder builder;
        const auto program = row.build(builder);
        EXPECT_EQ(isReworked(program), row.reworked);
        const auto plain = makeReworkOperator(program, false, false);
        const auto reworked = makeReworkOperator(program, true, true);
        expectSamePixels(render(*plain, *picture), render(*reworked, *picture));
    }
}

// Each operator is rendered once with the first bound, then given a second one and rendered again,
// so the change has to reach a shader that is already in use.
TEST_F(PixelProcessorReworkGLTest, ChangingABoundingUniformReachesTheReworkedShader)
{
    struct Row
    {
        const char* name;
        std::function<std::shared_ptr<PixelProcessor>(LoopProgramBuilder&)> build;
        int firstValue;
        int secondValue;
    };
    const Row rows[] = {
        {"uniform start",
         [](LoopProgramBuilder& b) {
             // From 2 the loop runs five times, for 2 to 6; from 5 it runs twice, for 5 and 6.
             b.uniform("bound", 2);
             return b.single({{0, "bound"}, PPOP_LESS, {7}, 1});
         },
         2, 5},
        {"uniform end of a merged nest",
         [](LoopProgramBuilder& b) {
             // Raising the outer end from 3 to 4 takes the nest from 15 to 20 runs, so a merged
             // loop needs a new count as well as new pairs.
             b.uniform("bound", 3);
             return b.nest({{0}, PPOP_LESS, {0, "bound"}, 1}, {{0}, PPOP_LESS, {5}, 1}, 5);
         },
         3, 4},
        {"uniform inner start of a merged nest",
         [](LoopProgramBuilder& b) {
             // With an inclusive end of 6, an inner start of 1 gives 6 inner runs and a start of 3
             // gives 4: 24 runs in all become 16.
             b.uniform("bound", 1);
             return b.nest({{0}, PPOP_LESS, {4}, 1}, {{0, "bound"}, PPOP_LESS_EQUAL, {6}, 1}, 6);
         },
         1, 3},
    };
    const auto picture = FloatPictures::makeVaried(5, 4);
    for (const Row& row : rows) {
        // Both limits (bounds frozen into the source, which is rewritten and
        // linked again), and nested loops alone (bounds stay uniforms; the
        // pair table and count follow them).
        for (const bool uniformLoops : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (uniformLoops ? ", both limits" : ", nested loops only"));
            LoopProgramBuilder builder;
            const auto program = row.build(builder);
            const auto plain = makeReworkOperator(program, false, false);
            const auto reworked = makeReworkOperator(program, uniformLoops, true);
            const auto before = render(*plain, *picture);
            expectSamePixels(before, render(*reworked, *picture));

            // Each operator has its own uniform parameters, so the new value is set on both; index
            // 0 is the one uniform these programs add.
            for (const auto& op : {plain, reworked}) {
                op->getUniformParameter(0u)->setAll(&row.secondValue);
            }
            const auto after = render(*plain, *picture);
            // Guards the comparison below: if the bound had no effect on the picture, a reworked
            // shader stuck at the old bound would pass unnoticed.
            EXPECT_NE(before, after) << "the new bound must change the picture";
            expectSamePixels(after, render(*reworked, *picture));
        }
    }
}

TEST_F(PixelProcessorReworkGLTest, OtherUniformsReachTheProgramLinkedForANewBound)
{
    // Under the uniform-loop limit a new bound is written into the source,
    // which is compiled and linked again: the uniform that bounds no loop
    // must keep its value in the new program and reach it when it changes.
    LoopProgramBuilder builder;
    // The order of these two calls gives the indices used below: 0 for the bound, 1 for the gain.
    builder.uniform("bound", 2);
    builder.scaleOutputBy("gain", 1.0f);
    const auto program = builder.single({{0, "bound"}, PPOP_LESS, {7}, 1});
    const auto picture = FloatPictures::makeVaried(5, 4);
    const auto plain = makeReworkOperator(program, false, false);
    // Only the limit on uniform loops is forced; the program has a single loop, so there is no
    // nest to merge.
    const auto reworked = makeReworkOperator(program, true, false);
    const int bound = 5;
    const float gains[] = {0.5f, 2.0f};
    // The value is passed on as an untyped pointer, so it must point to the uniform's own type: an
    // int for index 0, a float for index 1.
    auto setBoth = [&](unsigned index, const void* value) {
        for (const auto& op : {plain, reworked}) {
            op->getUniformParameter(index)->setAll(value);
        }
    };

    // The gain is changed from its initial 1 before the bound is touched. If the newly linked
    // program got only the initial value, the render after the new bound would show it.
    setBoth(1u, &gains[0]);
    const auto halved = render(*plain, *picture);
    expectSamePixels(halved, render(*reworked, *picture));

    setBoth(0u, &bound); // the reworked operator links a new program
    const auto newBound = render(*plain, *picture);
    EXPECT_NE(newBound, halved);
    expectSamePixels(newBound, render(*reworked, *picture));

    // Changes the gain once more, now that the new program is in use. Uniform locations belong to
    // one linked program in OpenGL, so one looked up in the old program cannot be relied on here.
    setBoth(1u, &gains[1]);
    const auto doubled = render(*plain, *picture);
    EXPECT_NE(doubled, newBound);
    expectSamePixels(doubled, render(*reworked, *picture));
}

// Takes one operator from a bound that fits, through one that does not, to another that fits, to
// show that a failed render leaves it usable.
TEST_F(PixelProcessorReworkGLTest, BoundTooLargeForTheTableFailsThatRenderOnly)
{
    LoopProgramBuilder builder;
    builder.uniform("rows", 3);
    const auto program = builder.nest({{0}, PPOP_LESS, {0, "rows"}, 1}, {{0}, PPOP_LESS, {6}, 1}, 6);
    const auto plain = makeReworkOperator(program, false, false);
    const auto reworked = makeReworkOperator(program, true, true);
    const auto picture = FloatPictures::makeVaried(4, 3);
    // Rendered with 3 rows of 6, which are 18 runs; kept to show later that the final picture is
    // not this one again.
    const auto before = render(*reworked, *picture);

    // 11 rows of 6 are 66 runs, more than the table holds: that render fails
    // with one clear error and changes nothing.
    const int tooMany = 11;
    reworked->getUniformParameter(0u)->setAll(&tooMany);
    // Setting the value is accepted; the error comes from the render, where the bound is put to
    // use.
    LumaretTest::expectPPError([&] { render(*reworked, *picture); }, PPE_UNKNOWN_ERROR,
                               "Number of loops exceeded, optimization impossible");
    // Back within the table, the operator renders as the plain shader does.
    const int fits = 9;
    // 9 rows of 6 are 54 runs, which fit. The plain operator never saw the 11 and still has 3, so
    // both need the new value before they are compared.
    for (const auto& op : {plain, reworked}) {
        op->getUniformParameter(0u)->setAll(&fits);
    }
    const auto after = render(*plain, *picture);
    EXPECT_NE(after, before);
    expectSamePixels(after, render(*reworked, *picture));
}

// Expressions folded on the CPU and computed by the card: output = E +
// input over a zero input, E a float vector of 4.
struct FoldCase
{
    const char* name;
    std::function<std::shared_ptr<PPDataReadAccessor>(PixelProcessor*)> expression;
};

std::shared_ptr<PPDataReadAccessor> i(int v, PixelProcessor* p)
{
    return std::make_shared<PPScalarConstant>(v, p);
}
std::shared_ptr<PPDataReadAccessor> f(float v, PixelProcessor* p)
{
    return std::make_shared<PPScalarConstant>(v, p);
}
// Takes the processor from a, so a must not be null; b is null for the unary operators.
std::shared_ptr<PPDataReadAccessor> op(int type, const std::shared_ptr<PPDataReadAccessor>& a,
                                       const std::shared_ptr<PPDataReadAccessor>& b)
{
    return std::make_shared<PPAlgebraicOperation>(type, a->getPixelProcessor(), a, b);
}
// vec4(s, 0.25, -0.5, 1.0) of a scalar.
std::shared_ptr<PPDataReadAccessor> spread(const std::shared_ptr<PPDataReadAccessor>& s)
{
    // The cast turns an int or a bool into a float, so a true comparison arrives as 1.0. The three
    // fixed values fill up the vector of four elements that the test requires.
    PixelProcessor* p = s->getPixelProcessor();
    return std::make_shared<PPVectorCastOperation>(PPET_FLOAT, p, s, f(0.25f, p), f(-0.5f, p), f(1.0f, p));
}
std::shared_ptr<PPDataReadAccessor> vec4(float x, float y, float z, float w, PixelProcessor* p)
{
    const float values[4] = {x, y, z, w};
    return std::make_shared<PPVectorConstant>(values, 4, p);
}

TEST_F(PixelProcessorReworkGLTest, FoldedConstantsEqualWhatTheCardComputes)
{
    // The operands are picked so that likely mistakes show: 7 / 2 is 3 when truncated and 3.5 as a
    // float, and -7 / 2 is -3 when truncated but -4 when floored.
    const FoldCase cases[] = {
        {"int add", [](PixelProcessor* p) { return spread(op(PPOP_ADD, i(7, p), i(-12, p))); }},
        {"int subtract", [](PixelProcessor* p) { return spread(op(PPOP_SUBTRACT, i(7, p), i(12, p))); }},
        {"int multiply", [](PixelProcessor* p) { return spread(op(PPOP_MULTIPLY, i(6, p), i(-7, p))); }},
        {"int divide truncates", [](PixelProcessor* p) { return spread(op(PPOP_DIVIDE, i(7, p), i(2, p))); }},
        {"negative int divide", [](PixelProcessor* p) { return spread(op(PPOP_DIVIDE, i(-7, p), i(2, p))); }},
        {"int negate", [](PixelProcessor* p) { return spread(op(PPOP_NEGATE, i(5, p), nullptr)); }},
        {"float multiply", [](PixelProcessor* p) { return spread(op(PPOP_MULTIPLY, f(2.5f, p), f(-4.0f, p))); }},
        {"float divide", [](PixelProcessor* p) { return spread(op(PPOP_DIVIDE, f(1.0f, p), f(8.0f, p))); }},
        {"float subtract", [](PixelProcessor* p) { return spread(op(PPOP_SUBTRACT, f(0.75f, p), f(2.0f, p))); }},
        {"float less", [](PixelProcessor* p) { return spread(op(PPOP_LESS, f(2.0f, p), f(3.0f, p))); }},
        {"int greater or equal", [](PixelProcessor* p) { return spread(op(PPOP_GREATER_EQUAL, i(3, p), i(4, p))); }},
        {"int less or equal", [](PixelProcessor* p) { return spread(op(PPOP_LESS_EQUAL, i(4, p), i(4, p))); }},
        {"float equal", [](PixelProcessor* p) { return spread(op(PPOP_EQUAL, f(0.5f, p), f(0.5f, p))); }},
        {"int not equal", [](PixelProcessor* p) { return spread(op(PPOP_NOT_EQUAL, i(2, p), i(2, p))); }},
        {"int greater", [](PixelProcessor* p) { return spread(op(PPOP_GREATER, i(-1, p), i(-2, p))); }},
        {"and of comparisons",
         [](PixelProcessor* p) {
             // One comparison is true and the other false, so "and" gives 0 where "or", on the
             // same operands in the next case, gives 1.
             return spread(op(PPOP_AND, op(PPOP_LESS, i(1, p), i(2, p)), op(PPOP_LESS, i(3, p), i(2, p))));
         }},
        {"or of comparisons",
         [](PixelProcessor* p) {
             return spread(op(PPOP_OR, op(PPOP_LESS, i(1, p), i(2, p)), op(PPOP_LESS, i(3, p), i(2, p))));
         }},
        {"not of a comparison",
         [](PixelProcessor* p) { return spread(op(PPOP_NOT, op(PPOP_LESS, i(2, p), i(1, p)), nullptr)); }},
        {"vector times scalar",
         [](PixelProcessor* p) { return op(PPOP_MULTIPLY, vec4(1, -2, 3.5f, 4, p), f(0.5f, p)); }},
        {"scalar times vector",
         [](PixelProcessor* p) { return op(PPOP_MULTIPLY, f(0.25f, p), vec4(1, -2, 3.5f, 4, p)); }},
        {"vector plus vector",
         [](PixelProcessor* p) { return op(PPOP_ADD, vec4(1, -2, 3.5f, 4, p), vec4(0.5f, 0.25f, -1, 2, p)); }},
        {"vector divided by scalar",
         [](PixelProcessor* p) { return op(PPOP_DIVIDE, vec4(1, -2, 3.5f, 4, p), f(4.0f, p)); }},
        {"vector times vector",
         [](PixelProcessor* p) { return op(PPOP_MULTIPLY, vec4(1, -2, 3.5f, 4, p), vec4(0.5f, 0.25f, -1, 2, p)); }},
        {"matrix times vector",
         [](PixelProcessor* p) {
             // The matrix is not symmetric, so a transposed reading changes the result. Taken
             // column by column, the product with (1, -2, 3, 4) is (2.5, 0, 9, 10).
             const float m[16] = {1, 2, 3, 4, 0, 1, 0, -1, 0.5f, 0, 2, 0, 0, 0, 0, 1};
             return op(PPOP_MATRIX_MULTIPLY, std::make_shared<PPMatrixConstant>(m, 4, p), vec4(1, -2, 3, 4, p));
         }},
        {"vector times matrix",
         [](PixelProcessor* p) {
             // The same matrix and vector with the operands swapped: the vector now meets each
             // column in turn, which gives (22, -6, 6.5, 4).
             const float m[16] = {1, 2, 3, 4, 0, 1, 0, -1, 0.5f, 0, 2, 0, 0, 0, 0, 1};
             return op(PPOP_MATRIX_MULTIPLY, vec4(1, -2, 3, 4, p), std::make_shared<PPMatrixConstant>(m, 4, p));
         }},
        {"cast of int, bool, float and int",
         [](PixelProcessor* p) {
             // Gives (-3, 1, 2.5, 1), with one conversion from each operand type.
             return std::make_shared<PPVectorCastOperation>(
                 PPET_FLOAT, p, i(-3, p), std::make_shared<PPScalarConstant>(true, p), f(2.5f, p), i(1, p));
         }},
        {"float cast of an int cast of fractions",
         [](PixelProcessor* p) {
             // The inner cast drops the fractions and leaves (-1, 1, 0, 2).
             auto ints =
                 std::make_shared<PPVectorCastOperation>(PPET_INT, p, f(-1.7f, p), f(1.7f, p), f(0.5f, p), f(2.0f, p));
             // This form takes the element count and a list of operands, so that a single vector
             // operand can supply all four elements. Converting back to float must not bring the
             // fractions back.
             return std::make_shared<PPVectorCastOperation>(4, PPET_FLOAT, PPSwizzle(), p,
                                                            std::vector<std::shared_ptr<PPDataReadAccessor>>{ints});
         }},
        {"swizzled cast",
         [](PixelProcessor* p) {
             // The swizzle picks components 3, 1, 0, 2 of (1, 2, 3, 4), which gives (4, 2, 1, 3).
             auto cast = std::make_shared<PPVectorCastOperation>(PPET_FLOAT, p, f(1, p), f(2, p), f(3, p), f(4, p));
             return cast->createSwizzleAccessor(PPSwizzle(3, 1, 0, 2));
         }},
    };
    // The program must read its input (else the driver drops the sampler): a
    // black input adds nothing.
    auto picture = std::make_shared<ImageCPU>(1, 1, PF_RGBA, PET_FLOAT, nullptr);
    // All bytes zero are 0.0f in each of the four floats of the single pixel.
    std::memset(picture->getPixels(), 0, 4 * sizeof(float));
    for (const FoldCase& row : cases) {
        SCOPED_TRACE(row.name);
        LoopProgramBuilder builder;
        std::shared_ptr<PPDataReadAccessor> expression;
        // The exception is caught to report its details under the name of the case; FAIL then
        // leaves the whole test, so the remaining cases are not run.
        try {
            expression = row.expression(builder.p);
        } catch (const Exception& e) {
            FAIL() << "building: " << e.getDetails();
        }
        PixelProcessorInterpreter interpreter(false);
        std::shared_ptr<PPConstant> folded;
        try {
            folded = interpreter.evaluate(*expression, false, false);
        } catch (const Exception& e) {
            FAIL() << e.getDetails();
        }
        // Null would mean that the interpreter did not fold the expression; each case here is
        // expected to fold, and reading the null would crash.
        ASSERT_NE(folded, nullptr);
        PPConstantValue value;
        ASSERT_TRUE(readConstantValue(*folded, value));
        ASSERT_EQ(value.numElements, 4);

        // Uses the very nodes that were folded above, so both results come from one expression.
        // They may be added here because they were built for builder.p.
        builder.program->addOperation(std::make_shared<PPAssignmentOperation>(
            builder.p, std::make_shared<PPOutputAccessor>(builder.p, builder.output),
            op(PPOP_ADD, expression, std::make_shared<PPInputAccessor>(builder.p, builder.input))));
        // Both limits are off, so the program is rendered without the loop workarounds. The
        // picture has one pixel, so the result holds just its four components.
        const auto card = render(*makeReworkOperator(builder.program, false, false), *picture);
        for (int c = 0; c < 4; ++c) {
            // The folded value is narrowed to float, the type read back from the card. Unlike the
            // loop tests, this allows a few units in the last place, since CPU and card may round
            // differently.
            EXPECT_FLOAT_EQ(static_cast<float>(value.asDouble(c)), card[static_cast<size_t>(c)]) << "component " << c;
        }
    }
}
} // namespace
