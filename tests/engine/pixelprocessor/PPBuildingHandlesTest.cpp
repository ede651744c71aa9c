/*
 * These tests cover the handle classes through which a pixel program is written as ordinary
 * expressions and assignments. Assigning to a handle appends an assignment node to the program's
 * function 0, so the tests write expressions and then inspect the resulting nodes, their operands
 * and their names. The first test walks a complete colour filter statement by statement; the
 * others look at component reads, size checks, mixing of two programs, creation order, and cast
 * and product handles. Handles compare equal to the nodes they wrap, which is how identity is
 * checked throughout.
 */
#include "engine/pixelprocessor/PPAlgebraicOperation4Ptr.h"

#include "engine/pixelprocessor/DTDImage.h"
#include "engine/pixelprocessor/PPAssignmentOperation.h"
#include "engine/pixelprocessor/PPDataTypeDescriptorPtr.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPFunction.h"
#include "engine/pixelprocessor/PPInputAccessor.h"
#include "engine/pixelprocessor/PPOutputAccessor.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPScalarConstantPtr.h"
#include "engine/pixelprocessor/PPUniformMatrixReadAccessor.h"
#include "engine/pixelprocessor/PPUniformParameter4x4FloatPtr.h"
#include "engine/pixelprocessor/PPVectorCastOperation.h"
#include "engine/pixelprocessor/PPVectorReadAccessorPtr.h"
#include "engine/pixelprocessor/PPVectorVariable4Ptr.h"
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"
#include "engine/pixelprocessor/PPVectorVariableWriteAccessor.h"
#include "engine/pixelprocessor/PPVectorWriteAccessorPtr.h"
#include "engine/pixelprocessor/PixelProcessor.h"

#include "ColourFilterProgram.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;

// An index past the last statement throws from at(), whereas a statement of another class gives a
// null pointer. Callers therefore assert on the result before using it.
template <class T>
std::shared_ptr<T> statement(const PixelProcessor& program, int index)
{
    return std::dynamic_pointer_cast<T>(program.getFunction(0)->getOperations().at(index));
}

TEST(PPBuildingHandles, ColourFilterProgramHasTwoVariablesAndFourAssignmentsInOrder)
{
    auto program = LumaretTest::buildColourFilterWithHandles();
    auto main = program->getFunction(0);
    // These are fatal assertions because the variables are indexed without a bounds check just
    // below.
    ASSERT_EQ(main->getVariables().size(), 2u);
    ASSERT_EQ(main->getOperations().size(), 4u);
    // Variables are listed in the order they were created: the one that receives the input comes
    // first, the one that receives the product second.
    auto pixel = std::dynamic_pointer_cast<PPVectorVariable>(main->getVariables()[0]);
    auto colour = std::dynamic_pointer_cast<PPVectorVariable>(main->getVariables()[1]);
    ASSERT_TRUE(pixel && colour);

    // P = input
    auto first = statement<PPAssignmentOperation>(*program, 0);
    ASSERT_NE(first, nullptr);
    // The target is an accessor, so the check goes through getDataObject() to reach the variable
    // it writes to.
    EXPECT_EQ(first->getTarget()->getDataObject(), pixel);
    auto input = std::dynamic_pointer_cast<PPInputAccessor>(first->getSource());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->getDescriptor(), program->getInputDescriptor(0));

    // Q = transform * vec4(P.r, P.g, P.b, 1.0)
    auto second = statement<PPAssignmentOperation>(*program, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getTarget()->getDataObject(), colour);
    auto product = std::dynamic_pointer_cast<PPAlgebraicOperation>(second->getSource());
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->getOperationType(), PPOP_MATRIX_MULTIPLY);
    // Operand order is significant in a matrix product: the uniform matrix is on the left and the
    // four-component cast on the right.
    auto transform = std::dynamic_pointer_cast<PPUniformMatrixReadAccessor>(product->getOperand(0));
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->getUniformParameter(), program->getUniformParameter(0));
    auto cast = std::dynamic_pointer_cast<PPVectorCastOperation>(product->getOperand(1));
    ASSERT_NE(cast, nullptr);
    // Each of the first three cast operands reads one component of the pixel variable. For i = 1
    // the expected swizzle is PPSwizzle(1), the green component.
    for (int i = 0; i < 3; ++i) {
        auto component = std::dynamic_pointer_cast<PPVectorVariableReadAccessor>(cast->getOperand(i));
        ASSERT_NE(component, nullptr) << i;
        EXPECT_EQ(component->getVariable(), pixel);
        EXPECT_EQ(component->getSwizzle(), PPSwizzle(static_cast<int8_t>(i)));
    }
    auto one = std::dynamic_pointer_cast<PPScalarConstant>(cast->getOperand(3));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getElementType(), PPET_FLOAT);
    float value = 0.0f;
    // The constant exposes its value as raw storage, so the bytes are copied into a float instead
    // of being read through a cast pointer. The element type is checked first, since the bytes
    // would mean something else for an int.
    std::memcpy(&value, one->getData(), sizeof value);
    EXPECT_EQ(value, 1.0f);

    // output.rgb = Q.rgb; output.a = P.a
    const PPSwizzle expectedTargets[2] = {PPSwizzle(0, 1, 2), PPSwizzle(3)};
    const std::shared_ptr<PPVectorVariable> expectedSources[2] = {colour, pixel};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto assignment = statement<PPAssignmentOperation>(*program, 2 + i);
        ASSERT_NE(assignment, nullptr);
        auto target = std::dynamic_pointer_cast<PPOutputAccessor>(assignment->getTarget());
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->getSwizzle(), expectedTargets[i]);
        auto source = std::dynamic_pointer_cast<PPVectorVariableReadAccessor>(assignment->getSource());
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->getVariable(), expectedSources[i]);
        EXPECT_EQ(source->getSwizzle(), expectedTargets[i]);
    }
}

TEST(PPBuildingHandles, VariableReadsOfOneAndThreeComponents)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    PPVectorVariable4FloatPtr variable(program);
    auto alpha = variable.a();
    // Length and swizzle are checked separately: a one-element read could still select the wrong
    // component.
    EXPECT_EQ(alpha->getNumElements(), 1);
    EXPECT_EQ(alpha.getElementType(), PPET_FLOAT);
    EXPECT_EQ(alpha->getSwizzle(), PPSwizzle(3));
    auto rgb = variable.rgb();
    EXPECT_EQ(rgb.getLength(), 3);
    EXPECT_EQ(rgb.getElementType(), PPET_FLOAT);
    EXPECT_EQ(rgb->getSwizzle(), PPSwizzle(0, 1, 2));
    // A conversion to the general read handle shares the node.
    PPVectorReadAccessor1Ptr general = alpha;
    EXPECT_EQ(general, alpha);
}

TEST(PPBuildingHandles, ComponentCountIsCheckedWhenAnAccessorIsWrapped)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    auto variable = std::make_shared<PPVectorVariable>(program.get());
    // Two-component accessors are valid nodes in themselves, but two matches none of the handle
    // sizes tried below, which are one, three and four. A single read and a single write accessor
    // can thus serve all the cases.
    auto two = std::make_shared<PPVectorVariableReadAccessor>(PPSwizzle(0, 1), program.get(), variable, nullptr);
    auto twoWrite = std::make_shared<PPVectorVariableWriteAccessor>(PPSwizzle(0, 1), program.get(), variable, nullptr);
    // The message names the constructor that refused the accessor, so each handle class must do
    // its own check and report its own name.
    auto wrongSize = [](const char* constructor) {
        return std::string("Invalid swizzle indices in ") + constructor + ", end up with a vector of the wrong size.";
    };
    expectPPError([&] { PPVectorReadAccessor1Ptr handle(two); }, PPE_UNKNOWN_ERROR,
                  wrongSize("ProcessingEngine::PPVectorReadAccessor1Ptr::PPVectorReadAccessor1Ptr"));
    expectPPError([&] { PPVectorReadAccessor3Ptr handle(two); }, PPE_UNKNOWN_ERROR,
                  wrongSize("ProcessingEngine::PPVectorReadAccessor3Ptr::PPVectorReadAccessor3Ptr"));
    expectPPError([&] { PPVectorReadAccessor4Ptr handle(two); }, PPE_UNKNOWN_ERROR,
                  wrongSize("ProcessingEngine::PPVectorReadAccessor4Ptr::PPVectorReadAccessor4Ptr"));
    expectPPError([&] { PPVectorVariableReadAccessor1Ptr handle(two); }, PPE_UNKNOWN_ERROR,
                  wrongSize("ProcessingEngine::PPVectorVariableReadAccessor1Ptr::PPVectorVariableReadAccessor1Ptr"));
    expectPPError([&] { PPVectorVariableReadAccessor3Ptr handle(two); }, PPE_UNKNOWN_ERROR,
                  wrongSize("ProcessingEngine::PPVectorVariableReadAccessor3Ptr::PPVectorVariableReadAccessor3Ptr"));
    expectPPError([&] { PPVectorWriteAccessor1Ptr handle(twoWrite); }, PPE_UNKNOWN_ERROR,
                  wrongSize("ProcessingEngine::PPVectorWriteAccessor1Ptr::PPVectorWriteAccessor1Ptr"));
    expectPPError([&] { PPVectorWriteAccessor3Ptr handle(twoWrite); }, PPE_UNKNOWN_ERROR,
                  wrongSize("ProcessingEngine::PPVectorWriteAccessor3Ptr::PPVectorWriteAccessor3Ptr"));
}

TEST(PPBuildingHandles, CrossProgramAssignmentThrowsAndAddsNothing)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    auto other = std::make_shared<PixelProcessor>(1, 1);
    // The same image object backs descriptors in both programs, so what makes an assignment
    // foreign is the program a handle belongs to and not the image.
    auto image = std::make_shared<DTDImage>();
    PPOutputDataTypeDescriptorPtr output(image, program);
    PPVectorVariable4FloatPtr here(program);
    PPVectorVariable4FloatPtr there(other);
    PPInputDataTypeDescriptorPtr foreignInput(image, other);

    // Swizzled output writes have their own error text, different from the one used below when a
    // whole variable is assigned.
    expectPPError([&] { output.rgb() = there.rgb(); }, PPE_OBJECT_ERROR,
                  "Cannot copy data from the data objects that belong to different pixel processors.");
    expectPPError([&] { output.a() = there.a(); }, PPE_OBJECT_ERROR,
                  "Cannot copy data from the data objects that belong to different pixel processors.");
    // A whole variable can be assigned from an input descriptor or from another variable, and both
    // routes must refuse a foreign source.
    expectPPError([&] { here = foreignInput; }, PPE_OBJECT_ERROR,
                  "Cannot copy data between variables from different pixel processors");
    expectPPError([&] { here = there; }, PPE_OBJECT_ERROR,
                  "Cannot copy data between variables from different pixel processors");
    // The ownership check has to come before the statement is appended. Both programs are
    // inspected, since a half-finished assignment could leave a statement in either.
    EXPECT_TRUE(program->getFunction(0)->getOperations().empty());
    EXPECT_TRUE(other->getFunction(0)->getOperations().empty());
}

TEST(PPBuildingHandles, VariableAssignmentReadsTheSourceBeforeMakingTheTarget)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    PPVectorVariable4FloatPtr pixel(program);  // o2
    PPVectorVariable4FloatPtr colour(program); // o3
    // This adds a statement instead of making the handle point to another variable. The source
    // accessor is created first and becomes o4, then the target accessor becomes o5; creating them
    // the other way round would change the names in the program.
    colour = pixel;
    auto assignment = statement<PPAssignmentOperation>(*program, 0);
    ASSERT_NE(assignment, nullptr);
    EXPECT_EQ(assignment->getSource()->getName(), "o4");
    EXPECT_EQ(assignment->getTarget()->getName(), "o5");
    EXPECT_EQ(assignment->getTarget()->getDataObject(), colour);
    // The handle still names its own variable.
    EXPECT_NE(static_cast<std::shared_ptr<PPVectorVariable>>(colour),
              static_cast<std::shared_ptr<PPVectorVariable>>(pixel));
}

TEST(PPBuildingHandles, CastAndProductHandles)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    PPVectorVariable4FloatPtr pixel(program);
    PPScalarConstantIntPtr count(3, program);
    // A cast may mix component reads, an existing constant handle and a plain number. The handle's
    // node is used directly as operand 1 and stays an int constant, while 0.5f is wrapped in a new
    // float constant as operand 3.
    PPVectorCastOperation4FloatPtr cast(pixel.r(), count, pixel.b(), 0.5f);
    EXPECT_EQ(cast.getLength(), 4);
    EXPECT_EQ(cast->getOperand(1), count);
    auto w = std::dynamic_pointer_cast<PPScalarConstant>(cast->getOperand(3));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getElementType(), PPET_FLOAT);

    PPUniformParameter4x4FloatPtr transform("transform", LumaretTest::kIdentity4x4, program);
    // Multiplying the handles builds the product node without assigning it to anything. Its right
    // operand is the cast node itself and not a copy.
    PPAlgebraicOperation4Ptr product = transform * cast;
    EXPECT_EQ(product.getLength(), 4);
    EXPECT_EQ(product.getElementType(), PPET_FLOAT);
    EXPECT_EQ(product->getOperand(1), cast);
    // A product is not a variable, so its components can't be picked directly. As the filter above
    // does, the result can be assigned to a variable and the swizzle taken from that.
    expectPPError([&] { product.createSwizzleAccessor(PPSwizzle(0)); }, PPE_COMPILATION_FAILED,
                  "Swizzling algebraic operation results directly is not allowed.");
    expectPPError([&] { count.createWriteAccessor(); }, PPE_COMPILATION_FAILED, "Cannot write to a constant");
}
} // namespace
