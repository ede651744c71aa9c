/*
 * Checks the node that builds a vector from several operands or converts one operand to another
 * element type. Casts are made from integer constants, inspected through their getters, and then
 * turned into GLSL text by the real generator or into recorded calls. The central rule is that a
 * swizzled cast keeps its complete operand list and applies the selection afterwards, so its
 * element count and its component count can differ.
 */
#include "engine/pixelprocessor/PPVectorCastOperation.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorGLSLGenerator.h"
#include "engine/pixelprocessor/PPGPUCompilerState.h"
#include "foundation/Exception.h"

#include "RecordingGenerator.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;

class PPVectorCastOperationTest : public ::testing::Test
{
protected:
    std::shared_ptr<PixelProcessor> program = std::make_shared<PixelProcessor>(1, 1);
    PixelProcessor* p() { return program.get(); }
    std::shared_ptr<PPDataReadAccessor> number(int value) { return std::make_shared<PPScalarConstant>(value, p()); }

    // The operands are integers although the cast produces floats. The literals stay 1, 2, 3, 4 in
    // the text and the vec4 constructor does the conversion.
    std::shared_ptr<PPVectorCastOperation> fourInts()
    {
        return std::make_shared<PPVectorCastOperation>(PPET_FLOAT, p(), number(1), number(2), number(3), number(4));
    }

    static std::string glsl(PPOperation& node)
    {
        // A new generator and state for each call, so the returned string holds the text of this
        // node alone.
        PixelProcessorGLSLGenerator generator;
        PPGPUCompilerState state;
        node.generateCode(generator, state);
        return state.stream.str();
    }
};

TEST_F(PPVectorCastOperationTest, FourOperandFormNeedsOneElementEach)
{
    auto cast = fourInts();
    EXPECT_EQ(cast->getDataType(), PPDT_VECTOR);
    EXPECT_EQ(cast->getNumElements(), 4);
    EXPECT_EQ(cast->getElementType(), PPET_FLOAT);
    EXPECT_EQ(cast->getNumOperands(), 4);
    // A vec3 among the four operands would bring the total to six components, so this constructor
    // accepts single elements only.
    auto wide = std::make_shared<PPVectorVariable>(p(), 3, PPET_FLOAT)->createReadAccessor();
    expectPPError([&] { PPVectorCastOperation(PPET_FLOAT, p(), number(1), number(2), wide, number(4)); },
                  PPE_UNKNOWN_ERROR,
                  "Invalid parameters passed to ProcessingEngine::PPVectorCastOperation::PPVectorCastOperation");
    expectPPError([&] { cast->createWriteAccessor(); }, PPE_COMPILATION_FAILED, "Cannot write to a read accessor");
}

TEST_F(PPVectorCastOperationTest, SwizzledCastKeepsItsFullComponentCount)
{
    auto cast = fourInts();
    auto picked = std::dynamic_pointer_cast<PPVectorCastOperation>(cast->createSwizzleAccessor(PPSwizzle(2, 0)));
    ASSERT_NE(picked, nullptr);
    // Two components are visible, yet four are still stored. Dropping the unused operands would
    // shift the indices that the swizzle refers to.
    EXPECT_EQ(picked->getNumElements(), 2);
    EXPECT_EQ(picked->getNumComponents(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(picked->getOperand(i), cast->getOperand(i)) << i;
    // Components beyond the visible count stay selectable.
    auto tail = cast->createSwizzleAccessor(PPSwizzle(2, 3));
    // Indices 2 and 3 become the letters b and a, written after the complete vec4. The picked cast
    // uses indices 2 and 0 and so ends in .br.
    EXPECT_EQ(glsl(*tail), "vec4(1, 2, 3, 4).ba");
    EXPECT_EQ(glsl(*picked), "vec4(1, 2, 3, 4).br");
    EXPECT_EQ(LumaretTest::recordGeneration(*picked).front(), "swizzledVectorCast 4 3 .20");
    // The valid range is 0 to 3, set by the four components.
    expectPPError([&] { cast->createSwizzleAccessor(PPSwizzle(4)); }, PPE_COMPILATION_FAILED,
                  "Swizzle indices exceed the vector length");
}

TEST_F(PPVectorCastOperationTest, CastsOfOtherElementTypesAndOneOperand)
{
    auto intVector = std::make_shared<PPVectorVariable>(p(), 3, PPET_INT); // o2
    // One operand may supply all the components: the int vector has three elements and fills the
    // vec3 by itself.
    PPVectorCastOperation toFloat(3, PPET_FLOAT, PPSwizzle(), p(), {intVector->createReadAccessor()});
    EXPECT_EQ(glsl(toFloat), "vec3( o2 )");
    PPVectorCastOperation toBool(2, PPET_BOOL, PPSwizzle(), p(), {number(0), number(3)});
    EXPECT_EQ(glsl(toBool), "bvec2(0, 3)");
    // An element type that does not exist passes the constructor and is noticed only when code is
    // generated, which is why the error is expected around glsl().
    PPVectorCastOperation corrupt(2, 9, PPSwizzle(), p(), {number(0), number(3)});
    expectPPError([&] { glsl(corrupt); }, PPE_UNKNOWN_ERROR,
                  "Corrupt data in ProcessingEngine::PixelProcessorGPU::generateVectorCast");
}

class DerivedCast : public PPVectorCastOperation
{
public:
    // PPDataReadAccessor is a virtual base, so the most derived class has to initialise it. The
    // initialiser inside PPVectorCastOperation is skipped for this class.
    DerivedCast(PixelProcessor* owner, std::vector<std::shared_ptr<PPDataReadAccessor>> operands)
        : PPDataReadAccessor(owner, nullptr), PPVectorCastOperation(2, PPET_FLOAT, PPSwizzle(), owner, operands)
    {}
    // The refusal tested below ends with this string, which shows that the message takes the name
    // from here and not from the C++ type.
    const char* getClassName() const override { return "LumaretTest::DerivedCast"; }
};

TEST_F(PPVectorCastOperationTest, SwizzleOfADerivedCastIsRefusedByName)
{
    DerivedCast derived(p(), {number(1), number(2)});
    LumaretTest::expectPlainError([&] { derived.createSwizzleAccessor(PPSwizzle(0)); }, ET_UNKNOWN,
                                  "Method ProcessingEngine::PPVectorCastOperation::createSwizzleAccessor was not "
                                  "overridden by child classLumaretTest::DerivedCast");
}
} // namespace
