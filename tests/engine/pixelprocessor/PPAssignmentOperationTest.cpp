/*
 * These tests check which sources an assignment node accepts for a given write target, and how it
 * stores the two. The fixture supplies one processor with vectors of different length and element
 * type and a scalar, from which each test takes read and write accessors. Compatibility is tested
 * at construction and again at code generation, because an operand can be replaced in between.
 */
#include "engine/pixelprocessor/PPAssignmentOperation.h"

#include "engine/pixelprocessor/DTDImage.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPGPUCompilerState.h"
#include "engine/pixelprocessor/PPOutputAccessor.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPScalarVariable.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"
#include "engine/pixelprocessor/PPVectorVariableWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorGLSLGenerator.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;

class PPAssignmentOperationTest : public ::testing::Test
{
protected:
    // This must stay the first data member: members are initialised in declaration order, and the
    // variables below call p() in their initialisers.
    std::shared_ptr<PixelProcessor> program = std::make_shared<PixelProcessor>(1, 1);
    PixelProcessor* p() { return program.get(); }
    std::shared_ptr<PPVectorVariable> vec4 = std::make_shared<PPVectorVariable>(p());
    std::shared_ptr<PPVectorVariable> intVec4 = std::make_shared<PPVectorVariable>(p(), 4, PPET_INT);
    std::shared_ptr<PPVectorVariable> vec3 = std::make_shared<PPVectorVariable>(p(), 3, PPET_FLOAT);
    std::shared_ptr<PPScalarVariable> counter = std::make_shared<PPScalarVariable>("i", p());
};

TEST_F(PPAssignmentOperationTest, TargetMustAcceptTheSource)
{
    struct Row
    {
        const char* name;
        std::shared_ptr<PPDataWriteAccessor> target;
        std::shared_ptr<PPDataReadAccessor> source;
        bool accepted;
    };
    // Element counts decide the outcome. A source of one element fits a target of any size tried
    // here, so 1 into 4 and 1 into 1 pass; otherwise the counts must match, so 3 into 4, 2 into 1
    // and 3 into 1 fail. Element types are not compared, which is why a float vector may go into
    // an int one.
    const Row rows[] = {
        {"vec3 to vec4", vec4->createWriteAccessor(), vec3->createReadAccessor(), false},
        {"scalar to vec4", vec4->createWriteAccessor(), std::make_shared<PPScalarConstant>(1.0f, p()), true},
        {"float vec4 to int vec4", intVec4->createWriteAccessor(), vec4->createReadAccessor(), true},
        {"two elements to a scalar", counter->createWriteAccessor(), vec4->createSwizzleAccessor(PPSwizzle(0, 1)),
         false},
        {"one-element swizzle to a scalar", counter->createWriteAccessor(), vec4->createSwizzleAccessor(PPSwizzle(2)),
         true},
        {"vector to a one-element target",
         std::make_shared<PPVectorVariableWriteAccessor>(PPSwizzle(3), p(), vec4, nullptr), vec3->createReadAccessor(),
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.accepted) {
            EXPECT_NO_THROW(PPAssignmentOperation(p(), row.target, row.source));
        } else {
            expectPPError([&] { PPAssignmentOperation(p(), row.target, row.source); }, PPE_OBJECT_ERROR,
                          "Attempted to perform an assignment operation on incompatible types");
        }
    }
}

TEST_F(PPAssignmentOperationTest, TargetIsOperandZeroAndSourceOperandOne)
{
    auto target = vec4->createWriteAccessor();
    auto source = vec4->createReadAccessor();
    // Code that walks the operands depends on this layout: the write accessor sits in slot 0 and
    // the read accessor in slot 1, both stored as the same objects that were passed in.
    PPAssignmentOperation assignment(p(), target, source);
    ASSERT_EQ(assignment.getNumOperands(), 2);
    EXPECT_EQ(assignment.getOperand(0), target);
    EXPECT_EQ(assignment.getOperand(1), source);
    EXPECT_EQ(assignment.getSource(), source);
    // Slot 0 must stay a write accessor, so putting a read accessor there is refused even though
    // it reads the same variable.
    expectPPError([&] { assignment.setOperand(0, source); }, PPE_UNKNOWN_ERROR,
                  "Illegal replacement of a write accessor with a different operation type");
}

TEST_F(PPAssignmentOperationTest, RefusesOperandsOfAnotherProgram)
{
    auto other = std::make_shared<PixelProcessor>(1, 1);
    // The foreign variable has the same shape as the target, so ownership is the only possible
    // reason for the refusal.
    auto foreign = std::make_shared<PPVectorVariable>(other.get());
    expectPPError([&] { PPAssignmentOperation(p(), vec4->createWriteAccessor(), foreign->createReadAccessor()); },
                  PPE_OBJECT_ERROR,
                  "An operand of another pixel processor was passed to "
                  "ProcessingEngine::PPAssignmentOperation::PPAssignmentOperation");
}

TEST_F(PPAssignmentOperationTest, GeneratorRechecksOperandsReplacedAfterConstruction)
{
    auto output = std::make_shared<PPDataTypeDescriptor>("output", p(), std::make_shared<DTDImage>());
    program->setSocketType(output, PPST_OUTPUT, 0);
    // The target selects three components and the source has three elements, so construction
    // succeeds.
    PPAssignmentOperation assignment(p(), std::make_shared<PPOutputAccessor>(PPSwizzle(0, 1, 2), p(), output),
                                     vec3->createReadAccessor());
    // Replacing the source with a four-element read raises no error at this point, although 4 no
    // longer matches the 3 selected by the target. The mismatch surfaces only when code is
    // generated.
    assignment.setOperand(1, vec4->createReadAccessor());
    PixelProcessorGLSLGenerator generator;
    PPGPUCompilerState state;
    expectPPError([&] { assignment.generateCode(generator, state); }, PPE_OBJECT_ERROR,
                  "Attempted to perform an assignment operation on incompatible types");
}
} // namespace
