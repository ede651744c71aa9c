/*
 * Builds small programs out of nodes by hand and runs them through the interpreter on the CPU,
 * then checks the constant returned, the values left in the variable table, or the error raised.
 * Nodes only describe work: nothing is stored until evaluate() is called on them. Values persist
 * in an interpreter from one call to the next, so the tests assign a variable before evaluating
 * what reads it, and take a fresh interpreter where old values would disturb the result. The two
 * flags of evaluate() are, in order, substituteDefaults and freezeUniforms, as the trace entries
 * show.
 */
#include "engine/pixelprocessor/PixelProcessorInterpreter.h"

#include "engine/pixelprocessor/PPAlgebraicOperation.h"
#include "engine/pixelprocessor/PPAssignmentOperation.h"
#include "engine/pixelprocessor/PPCodeBlock.h"
#include "engine/pixelprocessor/PPConstant.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPMatrixConstant.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPScalarVariable.h"
#include "engine/pixelprocessor/PPUniformMatrixReadAccessor.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPUniformVectorReadAccessor.h"
#include "engine/pixelprocessor/PPVectorCastOperation.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"
#include "engine/pixelprocessor/PPVectorWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

// The constant interpreter: its value table and trace, and what nodes
// evaluate to in it.

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;

// Holds the processor that the nodes of a test belong to. The nodes are handed the raw pointer p,
// which keeps nothing alive, so a Program has to live as long as the nodes are used.
struct Program
{
    Program() : program(std::make_shared<PixelProcessor>(0, 0)), p(program.get()) {}

    // Each call makes another int variable, constructed with the same name "v". The loop test uses
    // two of them side by side and needs their values kept apart.
    std::shared_ptr<PPScalarVariable> scalar()
    {
        auto variable = std::make_shared<PPScalarVariable>("v", p, PPET_INT);
        program->addVariable(variable);
        return variable;
    }
    // Only builds the assignment; v changes when an interpreter evaluates the node.
    std::shared_ptr<PPAssignmentOperation> assign(const std::shared_ptr<PPScalarVariable>& v, int value)
    {
        return std::make_shared<PPAssignmentOperation>(p, v->createWriteAccessor(),
                                                       std::make_shared<PPScalarConstant>(value, p));
    }
    std::shared_ptr<PPDataReadAccessor> i(int value) { return std::make_shared<PPScalarConstant>(value, p); }
    // Unary operators, such as the increments, are built with a null b.
    std::shared_ptr<PPDataReadAccessor> op(int type, std::shared_ptr<PPDataReadAccessor> a,
                                           std::shared_ptr<PPDataReadAccessor> b)
    {
        return std::make_shared<PPAlgebraicOperation>(type, p, a, b);
    }

    // Declared before p because members are initialized in declaration order and p is taken from
    // it.
    std::shared_ptr<PixelProcessor> program;
    PixelProcessor* p;
};

// Widens the elements to double so that int, bool and float constants can be compared with one
// kind of list. The comparison is exact, so expected values have to be representable, as 0.125 is.
// A null constant is caught by the first half of the condition, before it would be dereferenced.
std::vector<double> values(const std::shared_ptr<PPConstant>& constant)
{
    PPConstantValue value;
    EXPECT_TRUE(constant && readConstantValue(*constant, value));
    std::vector<double> result;
    for (int k = 0; k < value.numElements; ++k)
        result.push_back(value.asDouble(k));
    return result;
}

TEST(PixelProcessorInterpreter, ValuesOfVariables)
{
    Program g;
    auto v = g.scalar();
    PixelProcessorInterpreter interpreter(false);
    // This has to come before the lookup that asks for a default, since that one fills the table
    // and a plain lookup would no longer give null.
    EXPECT_EQ(interpreter.getValue(*v, 0, false), nullptr);
    const auto zero = interpreter.getValue(*v, 0, true);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(values(zero), std::vector<double>{0});
    // Compares pointers: the second lookup must give the same object, not merely another zero.
    EXPECT_EQ(interpreter.getValue(*v, 0, false), zero) << "the default value is stored";

    auto assignment = g.assign(v, 7);
    interpreter.evaluate(*assignment, false, false);
    // Again pointer identity, from the assignment's source through the table to the read accessor.
    EXPECT_EQ(interpreter.evaluate(*v->createReadAccessor(), false, false), assignment->getSource())
        << "the very constant assigned";
    // A scalar has index 0 alone, so 1 and -1 lie just outside on either side. Reading and writing
    // both refuse a bad index with an error, unlike a missing value, which reads as null.
    expectPPError([&] { interpreter.getValue(*v, 1, false); }, PPE_COMPILATION_FAILED, "Array index is out of bounds");
    expectPPError([&] { interpreter.setValue(*v, -1, nullptr); }, PPE_COMPILATION_FAILED,
                  "Array index is out of bounds");
}

TEST(PixelProcessorInterpreter, TraceRecordsWhatItIsHandedAndReplays)
{
    Program g;
    auto v = g.scalar();
    PixelProcessorInterpreter tracing(true);
    EXPECT_EQ(tracing.replay({}), nullptr);
    tracing.evaluate(*g.assign(v, 3), false, true);
    ASSERT_EQ(tracing.getTrace().size(), 1u) << "one entry, none for the operands";
    EXPECT_FALSE(tracing.getTrace()[0].substituteDefaults);
    EXPECT_TRUE(tracing.getTrace()[0].freezeUniforms);
    tracing.evaluate(*g.assign(v, 5), false, true);
    // A copy on purpose: the reset below empties the interpreter's own trace, and the entries are
    // still needed for the replay.
    const auto trace = tracing.getTrace();

    tracing.reset();
    EXPECT_TRUE(tracing.getTrace().empty());
    EXPECT_EQ(tracing.getValue(*v, 0, false), nullptr);

    // Starts with an empty table, so the 5 can only come from the replay. The trace assigns 3 and
    // then 5: the replay answers with the value of the last entry, and the table keeps it too.
    PixelProcessorInterpreter fresh(false);
    EXPECT_EQ(values(fresh.replay(trace)), std::vector<double>{5});
    EXPECT_EQ(values(fresh.getValue(*v, 0, false)), std::vector<double>{5});
}

TEST(PixelProcessorInterpreter, LoopsRunWhileTheirConditionHolds)
{
    struct Row
    {
        const char* name;
        int end;
        int expectedSum;
    };
    // The first row adds 0 to 4 onto 0 and gives 10. In the second the sum starts at 100, so an
    // unchanged 100 shows that the body did not run even once.
    const Row rows[] = {{"five runs", 5, 0 + 1 + 2 + 3 + 4}, {"condition false at once", 0, 100}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Program g;
        auto i = g.scalar();
        auto sum = g.scalar();
        // The parts are, in order, the start assignment, the condition and the step: for (i = 0; i
        // < end; ++i).
        auto loop =
            std::make_shared<PPForLoop>(g.p, g.assign(i, 0), g.op(PPOP_LESS, i->createReadAccessor(), g.i(row.end)),
                                        g.op(PPOP_PRE_INCREMENT, i->createReadAccessor(), nullptr));
        loop->addOperation(std::make_shared<PPAssignmentOperation>(
            g.p, sum->createWriteAccessor(), g.op(PPOP_ADD, sum->createReadAccessor(), i->createReadAccessor())));
        PixelProcessorInterpreter interpreter(false);
        // The body reads sum before writing it, and defaults are not substituted here, so sum
        // needs a value before the loop starts.
        interpreter.evaluate(*g.assign(sum, row.end == 0 ? 100 : 0), false, false);
        // A loop has no value of its own; its effect is found in the variables.
        EXPECT_EQ(interpreter.evaluate(*loop, false, false), nullptr);
        EXPECT_EQ(values(interpreter.getValue(*sum, 0, false)), std::vector<double>{double(row.expectedSum)});
        // The loop variable stops at the first value that fails the condition: 5 after five runs,
        // and 0 where only the start assignment ran.
        EXPECT_EQ(values(interpreter.getValue(*i, 0, false)), std::vector<double>{double(row.end)});
    }
}

// Separates two outcomes: operations that give null, so that the caller simply has no constant,
// and operand shapes that raise an error.
TEST(PixelProcessorInterpreter, FoldingWithoutAValueOrRefused)
{
    Program g;
    const float three[3] = {1, 2, 3};
    auto vector3 = [&] { return std::make_shared<PPVectorConstant>(three, 3, g.p); };
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    PixelProcessorInterpreter interpreter(false);
    // Never folded, and no value rather than a crash.
    EXPECT_EQ(interpreter.evaluate(*g.op(PPOP_MODULUS, g.i(7), g.i(2)), false, false), nullptr);
    EXPECT_EQ(interpreter.evaluate(*g.op(PPOP_DIVIDE, g.i(7), g.i(0)), false, false), nullptr);
    // The quotient would be 2147483648, one more than an int can hold, and the division is
    // undefined in C++, so it has to be caught like a division by zero.
    EXPECT_EQ(interpreter.evaluate(*g.op(PPOP_DIVIDE, g.i(std::numeric_limits<int>::min()), g.i(-1)), false, false),
              nullptr);
    EXPECT_EQ(values(interpreter.evaluate(*g.op(PPOP_ADD, g.i(std::numeric_limits<int>::max()), g.i(1)), false, false)),
              std::vector<double>{double(std::numeric_limits<int>::min())})
        << "ints wrap as 32-bit";
    // Comparisons work on scalars; operands of three components are refused instead of being
    // compared element by element.
    expectPPError([&] { interpreter.evaluate(*g.op(PPOP_LESS, vector3(), vector3()), false, false); },
                  PPE_UNKNOWN_ERROR, "numSubElements exceedsSCALAR_NUMSUBELEMENTS for a scalar operation.");
    expectPPError(
        [&] {
            interpreter.evaluate(*g.op(PPOP_MATRIX_MULTIPLY, std::make_shared<PPMatrixConstant>(m, 4, g.p),
                                       std::make_shared<PPMatrixConstant>(m, 4, g.p)),
                                 false, false);
        },
        PPE_UNKNOWN_ERROR, "Invalid matrix dimensions (must be 2-4)");
}

TEST(PixelProcessorInterpreter, IncrementsStoreTheirStep)
{
    // answer is what the expression evaluates to, stored is what the variable holds afterwards.
    struct Row
    {
        int type;
        double answer;
        double stored;
    };
    // All rows start from 4. The post forms answer with the old 4 while storing 5 or 3; the pre
    // forms answer with what they store.
    const Row rows[] = {{PPOP_PRE_INCREMENT, 5, 5},
                        {PPOP_POST_INCREMENT, 4, 5},
                        {PPOP_PRE_DECREMENT, 3, 3},
                        {PPOP_POST_DECREMENT, 4, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(PPAlgebraicOperation::getOperationName(row.type));
        Program g;
        auto v = g.scalar();
        PixelProcessorInterpreter interpreter(false);
        interpreter.evaluate(*g.assign(v, 4), false, false);
        EXPECT_EQ(values(interpreter.evaluate(*g.op(row.type, v->createReadAccessor(), nullptr), false, false)),
                  std::vector<double>{row.answer});
        EXPECT_EQ(values(interpreter.getValue(*v, 0, false)), std::vector<double>{row.stored});
    }
}

TEST(PixelProcessorInterpreter, SwizzlesSelectWhatIsReadAndWritten)
{
    Program g;
    auto colour = std::make_shared<PPVectorVariable>(g.p, 4, PPET_FLOAT);
    g.program->addVariable(colour);
    const float initial[4] = {1, 2, 3, 4};
    PixelProcessorInterpreter interpreter(false);
    // All four components are set first, because the partial write further down has to keep the
    // ones it does not select.
    interpreter.evaluate(*std::make_shared<PPAssignmentOperation>(g.p, colour->createWriteAccessor(),
                                                                  std::make_shared<PPVectorConstant>(initial, 4, g.p)),
                         false, false);
    // colour.b is the third component, not the whole colour.
    EXPECT_EQ(values(interpreter.evaluate(*colour->createSwizzleAccessor(PPSwizzle(2)), false, false)),
              std::vector<double>{3});
    // colour.ga = 9 changes those two only.
    auto target = std::dynamic_pointer_cast<PPVectorWriteAccessor>(colour->createWriteAccessor())
                      ->createSwizzleAccessor(PPSwizzle(1, 3));
    // The single 9 goes into both selected components, 1 and 3, while 0 and 2 keep their 1 and 3:
    // the result is (1, 9, 3, 9).
    interpreter.evaluate(
        *std::make_shared<PPAssignmentOperation>(g.p, target, std::make_shared<PPScalarConstant>(9.0f, g.p)), false,
        false);
    EXPECT_EQ(values(interpreter.getValue(*colour, 0, false)), (std::vector<double>{1, 9, 3, 9}));
}

TEST(PixelProcessorInterpreter, UniformReadsHaveValuesOnlyWhenAsked)
{
    Program g;
    auto transform = std::make_shared<PPUniformParameter>(1, "transform", PPDT_MATRIX, 16, PPET_FLOAT, g.p);
    std::vector<float> matrix(16);
    // Quarters are exact in float, so the comparison in double below needs no tolerance, and 16
    // different values would reveal a wrong element order.
    for (int k = 0; k < 16; ++k)
        matrix[static_cast<size_t>(k)] = static_cast<float>(k) / 4;
    transform->setAll(matrix.data());
    auto whole = std::make_shared<PPUniformMatrixReadAccessor>(transform, g.p, nullptr);
    auto tint = std::make_shared<PPUniformParameter>(1, "tint", PPDT_VECTOR, 4, PPET_FLOAT, g.p);
    const float colour[4] = {0.5f, 0.25f, 0.125f, 1};
    tint->setAll(colour);
    auto blue = std::make_shared<PPUniformVectorReadAccessor>(PPSwizzle(2), g.p, tint, nullptr);

    // One interpreter serves all the evaluations below, so a result wrongly kept from an earlier
    // call would show up in a later one.
    PixelProcessorInterpreter interpreter(false);
    // With neither flag a uniform has no constant value. Substituting defaults gives zeros in the
    // uniform's full size, whatever was set; freezing gives the values set at that moment.
    EXPECT_EQ(interpreter.evaluate(*whole, false, false), nullptr);
    EXPECT_EQ(values(interpreter.evaluate(*whole, true, false)), std::vector<double>(16, 0.0));
    std::vector<double> current(matrix.begin(), matrix.end());
    EXPECT_EQ(values(interpreter.evaluate(*whole, false, true)), current);
    EXPECT_EQ(values(interpreter.evaluate(*blue, true, false)), std::vector<double>{0});
    EXPECT_EQ(values(interpreter.evaluate(*blue, false, true)), std::vector<double>{0.125});
    // A later value is what the next frozen evaluation sees.
    const float other[4] = {0, 0, 0.75f, 0};
    tint->setAll(other);
    EXPECT_EQ(values(interpreter.evaluate(*blue, false, true)), std::vector<double>{0.75});
}

TEST(PixelProcessorInterpreter, CastsConvertEachElement)
{
    Program g;
    auto f = [&](float v) { return std::make_shared<PPScalarConstant>(v, g.p); };
    auto d = [&](double v) { return std::make_shared<PPScalarConstant>(v, g.p); };
    PixelProcessorInterpreter interpreter(false);
    // The operands have four different types, and each is converted on its own: int 1, true,
    // double 2.5 and float 1 become (1, 1, 2.5, 1).
    EXPECT_EQ(values(interpreter.evaluate(
                  *std::make_shared<PPVectorCastOperation>(
                      PPET_FLOAT, g.p, g.i(1), std::make_shared<PPScalarConstant>(true, g.p), d(2.5), f(1.0f)),
                  false, false)),
              (std::vector<double>{1, 1, 2.5, 1}));
    // Fractions are cut off towards zero, not rounded or floored: -1.7 gives -1, 1.7 gives 1 and
    // 0.5 gives 0.
    EXPECT_EQ(values(interpreter.evaluate(
                  *std::make_shared<PPVectorCastOperation>(PPET_INT, g.p, f(-1.7f), f(1.7f), f(0.5f), f(2.0f)), false,
                  false)),
              (std::vector<double>{-1, 1, 0, 2}));
    // Anything that differs from zero is true. Negative zero equals zero and so is false, while
    // NaN equals nothing and so is true.
    EXPECT_EQ(values(interpreter.evaluate(
                  *std::make_shared<PPVectorCastOperation>(PPET_BOOL, g.p, f(0.0f), f(-0.0f), g.i(3), f(std::nanf(""))),
                  false, false)),
              (std::vector<double>{0, 0, 1, 1}));
}
} // namespace
