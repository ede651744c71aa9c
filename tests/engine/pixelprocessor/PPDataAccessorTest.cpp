/*
 * Checks the accessors through which operations read and write variables and inputs: operand
 * numbering with an array index, visible shape under a swizzle, assignability, and the change
 * between reading and writing. A swizzle sets the visible length, and that length decides whether
 * an accessor counts as a scalar and what may be assigned to it. Bounds are checked against the
 * underlying variable, not against what an earlier swizzle showed. Several tests are tables whose
 * rows each state one case of a rule.
 */
#include "engine/pixelprocessor/PPDataAccessor.h"

#include "engine/pixelprocessor/DTDImage.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPInputAccessor.h"
#include "engine/pixelprocessor/PPOutputAccessor.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPScalarVariable.h"
#include "engine/pixelprocessor/PPScalarWriteAccessor.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"
#include "engine/pixelprocessor/PPVectorVariableWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;

// Offers one vector of four and one of three elements on the same program, so that a swizzle index
// of 3 is valid for the first and out of range for the second.
class PPDataAccessorTest : public ::testing::Test
{
protected:
    std::shared_ptr<PixelProcessor> program = std::make_shared<PixelProcessor>(1, 1);
    std::shared_ptr<PPVectorVariable> vec4 = std::make_shared<PPVectorVariable>(program.get());
    std::shared_ptr<PPVectorVariable> vec3 = std::make_shared<PPVectorVariable>(program.get(), 3, PPET_FLOAT);

    // Calls the constructor directly so that the swizzle can be given. An empty PPSwizzle() shows
    // the whole vector, and an index beyond the variable throws here, before an accessor exists.
    std::shared_ptr<PPVectorVariableReadAccessor> read(const std::shared_ptr<PPVectorVariable>& v, PPSwizzle s)
    {
        return std::make_shared<PPVectorVariableReadAccessor>(s, program.get(), v, nullptr);
    }
    std::shared_ptr<PPVectorVariableWriteAccessor> write(const std::shared_ptr<PPVectorVariable>& v, PPSwizzle s)
    {
        return std::make_shared<PPVectorVariableWriteAccessor>(s, program.get(), v, nullptr);
    }
};

TEST_F(PPDataAccessorTest, ArrayIndexIsOperandZeroAndMustBeAScalarRead)
{
    auto index = std::make_shared<PPScalarConstant>(1, program.get());
    auto input = std::make_shared<PPDataTypeDescriptor>("input", program.get(), std::make_shared<DTDImage>());
    auto coordinate = read(vec4, PPSwizzle(0, 1));
    // Without an array index the coordinate is operand 0.
    auto sample = std::make_shared<PPInputAccessor>(PPSwizzle(), program.get(), false, input, coordinate);
    ASSERT_EQ(sample->getNumOperands(), 1);
    EXPECT_EQ(sample->getOperand(0), coordinate);

    // Setting the index puts it in front and moves the coordinate from operand 0 to operand 1.
    // Operand numbers taken before this call no longer fit.
    sample->setArrayIndex(index);
    ASSERT_EQ(sample->getNumOperands(), 2);
    EXPECT_EQ(sample->getOperand(0), index);
    EXPECT_EQ(sample->getOperand(1), coordinate);

    // Reading the whole vector shows four elements, so it is no scalar. The check after this one
    // makes sure that the refused call left the old index in place.
    expectPPError([&] { sample->setOperand(0, read(vec4, PPSwizzle())); }, PPE_UNKNOWN_ERROR,
                  "Attempted to use a non scalar as an array index");
    EXPECT_EQ(sample->getArrayIndex(), index);
    // One selected element reads as a scalar and may index an array.
    auto component = read(vec4, PPSwizzle(2));
    sample->setOperand(0, component);
    EXPECT_EQ(sample->getArrayIndex(), component);
    auto otherCoordinate = read(vec3, PPSwizzle(0, 1));
    // While an index is set, operand 1 is routed to the coordinate.
    sample->setOperand(1, otherCoordinate);
    EXPECT_EQ(sample->getCoordinate(), otherCoordinate);

    // Null removes the index, and the count falls back to the coordinate alone.
    sample->setArrayIndex(nullptr);
    EXPECT_EQ(sample->getNumOperands(), 1);
}

TEST_F(PPDataAccessorTest, CheckArrayIndexTable)
{
    struct Row
    {
        // A length of 1 stands for something that is no array, and an index of -1 means that no
        // element was specified. The two belong together, so {-1, 1} is accepted.
        int index, length;
        // Null marks a row that must be accepted.
        const char* refusal;
    };
    // For a length of 3 the indices 0 to 2 are valid, so 2 passes and 3 is refused. A length of 0
    // is not treated as a non-array: index 0 already lies outside it and gives the bounds message.
    const Row rows[] = {
        {0, 1, "Array element access attempt on a non-array"},
        {-1, 1, nullptr},
        {-1, 3, "Attempting to access an array without specifying the element to access"},
        {3, 3, "Array index is out of bounds"},
        {2, 3, nullptr},
        {0, 0, "Array index is out of bounds"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.index) + " of " + std::to_string(row.length));
        if (row.refusal) {
            expectPPError([&] { checkArrayIndex(row.index, row.length); }, PPE_COMPILATION_FAILED, row.refusal);
        } else {
            EXPECT_NO_THROW(checkArrayIndex(row.index, row.length));
        }
    }
}

TEST_F(PPDataAccessorTest, SwizzleSetsTheVisibleShape)
{
    struct Row
    {
        const char* name;
        std::shared_ptr<PPVectorVariable> variable;
        PPSwizzle swizzle;
        int dataType, numElements;
    };
    // The visible length is the number of entries before the first -1: {1, -1, 3, 0} leaves one
    // entry and so reads as a scalar. In the last row the 3s would exceed the vector of three, but
    // they stand behind the -1. Repeated entries count each time, so {3, 3, 3, 3} shows four
    // elements.
    const Row rows[] = {
        {"no swizzle shows the whole vector", vec4, PPSwizzle(), PPDT_VECTOR, 4},
        {"entries after the first -1 are ignored", vec4, PPSwizzle(1, -1, 3, 0), PPDT_SCALAR, 1},
        {"repeated entries", vec4, PPSwizzle(3, 3, 3, 3), PPDT_VECTOR, 4},
        {"two of three", vec3, PPSwizzle(2, 0), PPDT_VECTOR, 2},
        {"ignored entries are not checked", vec3, PPSwizzle(1, -1, 3, 3), PPDT_SCALAR, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto accessor = read(row.variable, row.swizzle);
        EXPECT_EQ(accessor->getDataType(), row.dataType);
        EXPECT_EQ(accessor->getNumElements(), row.numElements);
        EXPECT_EQ(accessor->getLength(), row.numElements);
        EXPECT_EQ(accessor->getElementType(), PPET_FLOAT);
    }
    // The same index 3 is refused once it stands in a used position, since a vector of three ends
    // at index 2.
    expectPPError([&] { read(vec3, PPSwizzle(3, 3, 3, 3)); }, PPE_COMPILATION_FAILED,
                  "Swizzle indices exceed the vector length");
    expectPPError([&] { write(vec3, PPSwizzle(0, 3)); }, PPE_COMPILATION_FAILED,
                  "Swizzle indices exceed the vector length");
}

TEST_F(PPDataAccessorTest, SwizzleOfASwizzleSelectsFromTheUnderlyingVector)
{
    auto shown = read(vec4, PPSwizzle(1, 0));
    // The new swizzle replaces the old one and is not applied on top of it. Index 2 means element
    // 2 of the variable, although {1, 0} shows just two elements.
    auto again = shown->createSwizzleAccessor(PPSwizzle(2));
    EXPECT_EQ(again->getSwizzle(), PPSwizzle(2));
    EXPECT_EQ(again->getNumElements(), 1);
    // Index 3 is beyond what {0,1,2} shows but within the variable.
    auto alpha = read(vec4, PPSwizzle(0, 1, 2))->createSwizzleAccessor(PPSwizzle(3));
    EXPECT_EQ(alpha->getSwizzle(), PPSwizzle(3));
    // The limit is the length of the variable: 3 is refused for a vector of three whatever the
    // first swizzle was.
    expectPPError([&] { read(vec3, PPSwizzle(0))->createSwizzleAccessor(PPSwizzle(3)); }, PPE_COMPILATION_FAILED,
                  "Swizzle indices exceed the vector length");
}

TEST_F(PPDataAccessorTest, CanAssignFromTable)
{
    auto intVariable = std::make_shared<PPVectorVariable>(program.get(), 4, PPET_INT);
    auto counter = std::make_shared<PPScalarVariable>("i", program.get());
    auto scalarTarget = std::make_shared<PPScalarWriteAccessor>(program.get(), counter, nullptr);
    struct Row
    {
        const char* name;
        std::shared_ptr<PPDataWriteAccessor> target;
        std::shared_ptr<PPDataReadAccessor> source;
        bool accepted;
    };
    // A source that shows one element fits a target of any length in this table. Otherwise both
    // visible lengths must be equal, so {0, 1, 2} of the four-element vector takes a vector of
    // three but not one of four. Element types do not matter here: int to float is accepted.
    const Row rows[] = {
        {"scalar to a vector", write(vec4, PPSwizzle()), std::make_shared<PPScalarConstant>(1.0f, program.get()), true},
        {"one-element swizzle to a vector", write(vec3, PPSwizzle()), read(vec4, PPSwizzle(2)), true},
        {"equal lengths", write(vec4, PPSwizzle(0, 1, 2)), read(vec3, PPSwizzle()), true},
        {"two elements to three", write(vec3, PPSwizzle()), read(vec4, PPSwizzle(0, 1)), false},
        {"four elements to three", write(vec4, PPSwizzle(0, 1, 2)), read(vec4, PPSwizzle()), false},
        {"int to float of equal length", write(vec4, PPSwizzle()),
         std::make_shared<PPVectorVariableReadAccessor>(program.get(), intVariable, nullptr), true},
        {"one-element target from a vector", write(vec4, PPSwizzle(3)), read(vec4, PPSwizzle(0, 1)), false},
        {"one-element target from a scalar", write(vec4, PPSwizzle(3)), read(vec4, PPSwizzle(1)), true},
        {"scalar target from one element", scalarTarget, read(vec4, PPSwizzle(0)), true},
        {"scalar target from two elements", scalarTarget, read(vec4, PPSwizzle(0, 1)), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.target->canAssignFrom(*row.source), row.accepted);
    }
}

TEST_F(PPDataAccessorTest, ReadAndWriteAccessorsRefuseTheOtherDirection)
{
    auto reader = read(vec4, PPSwizzle(0, 2));
    auto writer = write(vec4, PPSwizzle());
    // Asking an accessor for its own direction returns the same object, not a copy.
    EXPECT_EQ(reader->createReadAccessor(), reader);
    EXPECT_EQ(writer->createWriteAccessor(), writer);
    expectPPError([&] { writer->createReadAccessor(); }, PPE_COMPILATION_FAILED, "Cannot read from a write accessor");

    // A variable read answers a write of the same place.
    auto asWrite = std::dynamic_pointer_cast<PPVectorVariableWriteAccessor>(reader->createWriteAccessor());
    // The result is a new kind of accessor that keeps the variable and the swizzle {0, 2}, so the
    // write reaches the elements that were read. The opposite change, from write to read, was
    // refused above.
    ASSERT_NE(asWrite, nullptr);
    EXPECT_EQ(asWrite->getVariable(), vec4);
    EXPECT_EQ(asWrite->getSwizzle(), PPSwizzle(0, 2));
}

TEST_F(PPDataAccessorTest, AccessorsWithoutAVariableRefuseToReplaceIt)
{
    auto input = std::make_shared<PPDataTypeDescriptor>("input", program.get(), std::make_shared<DTDImage>());
    // The sample reads an input and has no variable behind it, so there is nothing that a
    // replacement could take the place of.
    auto sample = std::make_shared<PPInputAccessor>(program.get(), input);
    expectPPError([&] { sample->replaceVariable(vec4); }, PPE_UNKNOWN_ERROR,
                  "Attempting to replace a non-existant variable");
    EXPECT_EQ(sample->getDataObject(), nullptr);
    EXPECT_EQ(sample->getUniformParameter(), nullptr);
}
} // namespace
