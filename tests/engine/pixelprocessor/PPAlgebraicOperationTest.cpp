/*
 * These tests build algebraic operation nodes from operands of many shapes and check what each
 * constructor accepts, which result type it derives, and what the finished node emits. The fixture
 * owns one pixel processor, and its helpers make fresh vector, matrix and scalar reads inside it,
 * so a test only has to state shapes. Accepted combinations are checked through the result
 * getters, while refused ones are checked by error kind and message. Later tests cover increments,
 * which turn the operand they read into a write target as well, and code generation, which is
 * recorded as a list of strings.
 */
#include "engine/pixelprocessor/PPAlgebraicOperation.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPScalarVariable.h"
#include "engine/pixelprocessor/PPScalarWriteAccessor.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"
#include "engine/pixelprocessor/PPVectorVariableWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"

#include "RecordingGenerator.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;

/// Operands of every shape the checks distinguish, all of one program.
class PPAlgebraicOperationTest : public ::testing::Test
{
protected:
    // The helpers hand out the raw pointer from p(), so this shared pointer is what keeps the
    // processor alive for the length of a test.
    std::shared_ptr<PixelProcessor> program = std::make_shared<PixelProcessor>(1, 1);
    PixelProcessor* p() { return program.get(); }

    // Only the read accessor is returned, and the variable behind it has no other holder in the
    // test. That suits operands whose shape is all that matters; a test that compares variables
    // keeps its own pointer.
    std::shared_ptr<PPDataReadAccessor> vec(int length, int elementType)
    {
        return std::make_shared<PPVectorVariable>(p(), length, elementType)->createReadAccessor();
    }
    // The argument is the total number of components, not the side length: 4 stands for mat2, 9
    // for mat3 and 16 for mat4.
    std::shared_ptr<PPDataReadAccessor> matrix(int components)
    {
        return std::make_shared<PPUniformParameter>(1, "m", PPDT_MATRIX, components, PPET_FLOAT, p())
            ->createReadAccessor();
    }
    // The literal picks the constructor: 2 makes an int constant here, and 2.0f makes a float one
    // below. Dropping the f would change the element type that the widening and division rows rely
    // on.
    std::shared_ptr<PPDataReadAccessor> intScalar() { return std::make_shared<PPScalarConstant>(2, p()); }
    std::shared_ptr<PPDataReadAccessor> floatScalar() { return std::make_shared<PPScalarConstant>(2.0f, p()); }
};

TEST_F(PPAlgebraicOperationTest, BinaryOperandPairsAndResultTypes)
{
    struct Row
    {
        const char* name;
        int type;
        std::shared_ptr<PPDataReadAccessor> a, b;
        // A zero dataType sends the row to the refusal branch, so this works only while the PPDT
        // values used for accepted rows are themselves non-zero.
        int dataType, numElements, elementType; // 0: refused
    };
    // Order matters for some operators. A vector may be divided by a scalar but not a scalar by a
    // vector, yet modulus takes the scalar first. For a matrix product the vector length must
    // equal the matrix side: 4 against 16 components passes, 3 against 16 does not. Two vectors
    // need equal length and equal element type, whereas an int scalar beside a float vector or
    // matrix gives a float result.
    const Row rows[] = {
        {"vec4 + int scalar widens to float", PPOP_ADD, vec(4, PPET_FLOAT), intScalar(), PPDT_VECTOR, 4, PPET_FLOAT},
        {"int scalar + vec4 takes the vector's shape", PPOP_ADD, intScalar(), vec(4, PPET_FLOAT), PPDT_VECTOR, 4,
         PPET_FLOAT},
        {"equal vectors", PPOP_SUBTRACT, vec(3, PPET_INT), vec(3, PPET_INT), PPDT_VECTOR, 3, PPET_INT},
        {"vec3 - vec4", PPOP_SUBTRACT, vec(3, PPET_FLOAT), vec(4, PPET_FLOAT), 0, 0, 0},
        {"int vec3 * float vec3 of unequal element types", PPOP_MULTIPLY, vec(3, PPET_INT), vec(3, PPET_FLOAT), 0, 0,
         0},
        {"vector / scalar", PPOP_DIVIDE, vec(2, PPET_FLOAT), floatScalar(), PPDT_VECTOR, 2, PPET_FLOAT},
        {"scalar / vector", PPOP_DIVIDE, floatScalar(), vec(2, PPET_FLOAT), 0, 0, 0},
        {"scalar % vector", PPOP_MODULUS, intScalar(), vec(2, PPET_INT), PPDT_VECTOR, 2, PPET_INT},
        {"mat4 * vec4", PPOP_MATRIX_MULTIPLY, matrix(16), vec(4, PPET_FLOAT), PPDT_VECTOR, 4, PPET_FLOAT},
        {"vec4 * mat4", PPOP_MATRIX_MULTIPLY, vec(4, PPET_FLOAT), matrix(16), PPDT_VECTOR, 4, PPET_FLOAT},
        {"vec3 * mat4", PPOP_MATRIX_MULTIPLY, vec(3, PPET_FLOAT), matrix(16), 0, 0, 0},
        {"mat3 * mat3", PPOP_MATRIX_MULTIPLY, matrix(9), matrix(9), PPDT_MATRIX, 9, PPET_FLOAT},
        {"int scalar * mat2", PPOP_MATRIX_MULTIPLY, intScalar(), matrix(4), PPDT_MATRIX, 4, PPET_FLOAT},
        {"mat2 * int scalar", PPOP_MATRIX_MULTIPLY, matrix(4), intScalar(), PPDT_MATRIX, 4, PPET_FLOAT},
        {"comparison of vectors is a bool", PPOP_LESS, vec(3, PPET_FLOAT), vec(3, PPET_FLOAT), PPDT_SCALAR, 1,
         PPET_BOOL},
        {"comparison with a scalar is refused", PPOP_LESS, vec(3, PPET_FLOAT), floatScalar(), 0, 0, 0},
        {"and of scalars", PPOP_AND, intScalar(), intScalar(), PPDT_SCALAR, 1, PPET_BOOL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.dataType == 0) {
            // The refusal happens in the constructor, so the object is built inside the lambda.
            // The operation name comes from the same lookup the class exposes, which lets one
            // expected text serve each refused row.
            expectPPError([&] { PPAlgebraicOperation(row.type, p(), row.a, row.b); }, PPE_COMPILATION_FAILED,
                          std::string("Invalid operands for a(n) ") + PPAlgebraicOperation::getOperationName(row.type) +
                              " operation");
            continue;
        }
        PPAlgebraicOperation operation(row.type, p(), row.a, row.b);
        EXPECT_EQ(operation.getDataType(), row.dataType);
        EXPECT_EQ(operation.getNumElements(), row.numElements);
        EXPECT_EQ(operation.getElementType(), row.elementType);
    }
}

TEST_F(PPAlgebraicOperationTest, OperandCountAndTypeMessages)
{
    // The operand count is checked against the operation: a second operand for a unary one and a
    // null second operand for a binary one each have their own message.
    expectPPError([&] { PPAlgebraicOperation(PPOP_NEGATE, p(), floatScalar(), floatScalar()); }, PPE_COMPILATION_FAILED,
                  "Two operands given for negate which is an unary operation.");
    expectPPError([&] { PPAlgebraicOperation(PPOP_ADD, p(), floatScalar(), nullptr); }, PPE_COMPILATION_FAILED,
                  "Only one operand given for a(n) add operation whereas it requires two.");
    // With both operands null the missing operand is reported before the unknown type. Giving one
    // operand, as in the next case, gets past that check and fails later, when the return type is
    // worked out.
    expectPPError([&] { PPAlgebraicOperation(PPOP_UNKNOWN, p(), nullptr, nullptr); }, PPE_COMPILATION_FAILED,
                  "No operand provided for  a(n) unknown");
    expectPPError([&] { PPAlgebraicOperation(PPOP_UNKNOWN, p(), floatScalar(), nullptr); }, PPE_COMPILATION_FAILED,
                  "Unrecognized operation type in ProcessingEngine::PPAlgebraicOperation::setReturnType");
    // Unlike PPOP_UNKNOWN, the number 21 is reported as PPE_UNKNOWN_ERROR rather than as a
    // compilation failure.
    expectPPError([&] { PPAlgebraicOperation(21, p(), floatScalar(), floatScalar()); }, PPE_UNKNOWN_ERROR,
                  "An invalid algebraic operation was passed to a PPAlgebraicOperation constructor");
    // Only the second operand belongs to this processor, so the case shows that checking the first
    // operand alone would not be enough.
    auto other = std::make_shared<PixelProcessor>(1, 1);
    expectPPError(
        [&] {
            PPAlgebraicOperation(PPOP_ADD, p(), floatScalar(), std::make_shared<PPScalarConstant>(1.0f, other.get()));
        },
        PPE_OBJECT_ERROR,
        "An operand of another pixel processor was passed to "
        "ProcessingEngine::PPAlgebraicOperation::PPAlgebraicOperation");
}

TEST_F(PPAlgebraicOperationTest, IncrementsWriteTheirOperandBack)
{
    auto counter = std::make_shared<PPScalarVariable>("i", p());
    auto read = counter->createReadAccessor();
    // This constructor takes no operation type and produces a pre-increment.
    PPAlgebraicOperation increment(p(), read);
    EXPECT_EQ(increment.getOperationType(), PPOP_PRE_INCREMENT);
    // One operand goes in but two are stored: operand 0 is a write accessor made for the same
    // variable, and operand 1 is the very read accessor that was passed.
    ASSERT_EQ(increment.getNumOperands(), 2);
    auto target = std::dynamic_pointer_cast<PPScalarWriteAccessor>(increment.getOperand(0));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getVariable(), counter);
    EXPECT_EQ(increment.getOperand(1), read);
    EXPECT_EQ(increment.getDataType(), PPDT_SCALAR);
    EXPECT_EQ(increment.getElementType(), PPET_INT);

    auto vector = std::make_shared<PPVectorVariable>(p());
    // The derived write target must keep the swizzle of the read. If it were dropped, a decrement
    // of components 1 and 2 would write to the whole vector.
    PPAlgebraicOperation decrement(PPOP_POST_DECREMENT, p(), vector->createSwizzleAccessor(PPSwizzle(1, 2)), nullptr);
    auto vectorTarget = std::dynamic_pointer_cast<PPVectorVariableWriteAccessor>(decrement.getOperand(0));
    ASSERT_NE(vectorTarget, nullptr);
    EXPECT_EQ(vectorTarget->getSwizzle(), PPSwizzle(1, 2));

    // An increment needs an operand that can be turned into a write target, so constants and
    // uniform reads are refused, each with its own message.
    expectPPError([&] { PPAlgebraicOperation(p(), intScalar()); }, PPE_COMPILATION_FAILED,
                  "Cannot write to a constant");
    expectPPError([&] { PPAlgebraicOperation(PPOP_PRE_DECREMENT, p(), matrix(16), nullptr); }, PPE_COMPILATION_FAILED,
                  "Cannot write to a read accessor");
}

TEST_F(PPAlgebraicOperationTest, CommutativityAndOperationTypeIdentity)
{
    struct Row
    {
        int type;
        bool commutative;
    };
    // PPOP_NOT_EQUAL is expected to report false even though PPOP_EQUAL reports true, so the two
    // can't be treated alike by code that reorders operands.
    const Row rows[] = {{PPOP_ADD, true},     {PPOP_SUBTRACT, false},  {PPOP_MULTIPLY, true},
                        {PPOP_DIVIDE, false}, {PPOP_AND, true},        {PPOP_OR, true},
                        {PPOP_EQUAL, true},   {PPOP_NOT_EQUAL, false}, {PPOP_LESS, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(PPAlgebraicOperation::getOperationName(row.type));
        EXPECT_EQ(PPAlgebraicOperation(row.type, p(), intScalar(), intScalar()).isCommutative(), row.commutative);
    }
    // The comparison looks at the operation and not at the operands: an int add and a float add
    // count as the same type, while an int add and an int subtract do not.
    PPAlgebraicOperation add(PPOP_ADD, p(), intScalar(), intScalar());
    PPAlgebraicOperation otherAdd(PPOP_ADD, p(), floatScalar(), floatScalar());
    PPAlgebraicOperation subtract(PPOP_SUBTRACT, p(), intScalar(), intScalar());
    EXPECT_TRUE(add.isSameOperationType(otherAdd));
    EXPECT_FALSE(add.isSameOperationType(subtract));
}

TEST_F(PPAlgebraicOperationTest, EmitsItsTypeAndReadOperands)
{
    // Names are numbered in order of creation, so adding or moving a node here shifts the numbers
    // expected below.
    auto counter = std::make_shared<PPScalarVariable>("i", p());                 // o2
    auto read = counter->createReadAccessor();                                   // o3
    auto one = std::make_shared<PPScalarConstant>(1, p());                       // o4
    auto sum = std::make_shared<PPAlgebraicOperation>(PPOP_ADD, p(), read, one); // o5
    // The operation is recorded first and its operands follow from left to right. A variable read
    // shows the name of the variable, o2, and not that of the accessor, o3.
    EXPECT_EQ(LumaretTest::recordGeneration(*sum),
              (std::vector<std::string>{"algebraic 7", "variableRead o2", "constant o4"}));
    // The write target of an increment is not emitted: the operand is.
    auto increment = std::make_shared<PPAlgebraicOperation>(p(), counter->createReadAccessor());
    EXPECT_EQ(LumaretTest::recordGeneration(*increment), (std::vector<std::string>{"algebraic 5", "variableRead o2"}));
}
} // namespace
