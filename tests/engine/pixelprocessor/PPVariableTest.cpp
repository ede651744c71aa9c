/*
 * Checks the variable classes of a pixel program: their default shapes, the zero constant they
 * produce, cloning into another program, and the read and write accessors made from them. Nodes
 * are built on a small program that is new for each test, then inspected through getters or passed
 * to recordGeneration, which returns the generator calls a node makes as text. Refusals are
 * checked by error kind and exact message. Several expectations contain identifiers such as o2,
 * and these follow the order in which nodes are constructed, so adding a node early in a test
 * shifts the later ones.
 */
#include "engine/pixelprocessor/PPVariable.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPScalarReadAccessor.h"
#include "engine/pixelprocessor/PPScalarVariable.h"
#include "engine/pixelprocessor/PPScalarWriteAccessor.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PPVectorVariable4Ptr.h"
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"
#include "engine/pixelprocessor/PPVectorVariableWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"

#include "RecordingGenerator.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;
using LumaretTest::recordGeneration;

class PPVariableTest : public ::testing::Test
{
protected:
    // Raw pointers from p() are handed to the nodes as their owner, so this shared pointer has to
    // outlive them. GoogleTest builds a new fixture for each test, which restarts the numbering:
    // the first node made in a test is o2.
    std::shared_ptr<PixelProcessor> program = std::make_shared<PixelProcessor>(1, 1);
    PixelProcessor* p() { return program.get(); }
};

TEST_F(PPVariableTest, NewVariablesHaveTheirDefaultShapes)
{
    auto vector = std::make_shared<PPVectorVariable>(p());
    EXPECT_EQ(vector->getDataType(), PPDT_VECTOR);
    EXPECT_EQ(vector->getNumElements(), 4);
    EXPECT_EQ(vector->getElementType(), PPET_FLOAT);
    EXPECT_EQ(vector->getArrayLength(), 1);
    EXPECT_EQ(vector->getDeclaredName(), "");

    // A scalar defaults to int, whereas the vector above defaults to float. Both constructors take
    // the element type as an optional last argument.
    auto scalar = std::make_shared<PPScalarVariable>("i", p());
    EXPECT_EQ(scalar->getDataType(), PPDT_SCALAR);
    EXPECT_EQ(scalar->getNumElements(), 1);
    EXPECT_EQ(scalar->getElementType(), PPET_INT);

    // A one-element vector variable is still a vector.
    EXPECT_EQ(std::make_shared<PPVectorVariable>(p(), 1, PPET_BOOL)->getDataType(), PPDT_VECTOR);
    // One element past the widest vector, element type 0 and element type 5 are all rejected in
    // the constructor, so no variable with an invalid shape comes into being.
    EXPECT_THROW(PPVectorVariable(p(), 5, PPET_FLOAT), PixelProcessorException);
    EXPECT_THROW(PPVectorVariable(p(), 4, 0), PixelProcessorException);
    EXPECT_THROW(PPScalarVariable("i", p(), 5), PixelProcessorException);
}

TEST_F(PPVariableTest, DefaultValueIsTheZeroOfTheType)
{
    struct Row
    {
        const char* name;
        std::shared_ptr<PPVariable> variable;
        // True where the default value has to be a PPScalarConstant. That depends on the element
        // count and not on the variable's class, as the one-element vector row shows.
        bool expectScalarConstant;
        // The data size is in bytes: 3 floats take 12, 2 doubles take 16, and a bool takes one
        // byte, so a bool vec4 takes 4.
        int elementType, numElements, dataSize;
    };
    const Row rows[] = {
        {"float vec3", std::make_shared<PPVectorVariable>(p(), 3, PPET_FLOAT), false, PPET_FLOAT, 3, 12},
        {"bool vec4", std::make_shared<PPVectorVariable>(p(), 4, PPET_BOOL), false, PPET_BOOL, 4, 4},
        {"double vec2", std::make_shared<PPVectorVariable>(p(), 2, PPET_DOUBLE), false, PPET_DOUBLE, 2, 16},
        {"one-element vector gives a scalar", std::make_shared<PPVectorVariable>(p(), 1, PPET_INT), true, PPET_INT, 1,
         4},
        {"int scalar", std::make_shared<PPScalarVariable>("i", p()), true, PPET_INT, 1, 4},
        {"bool scalar", std::make_shared<PPScalarVariable>("b", p(), PPET_BOOL), true, PPET_BOOL, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto value = row.variable->createDefaultValue();
        ASSERT_NE(value, nullptr);
        // The cast result is compared with the flag in both directions, so a vector variable that
        // wrongly gave a scalar constant fails as well.
        EXPECT_EQ(std::dynamic_pointer_cast<PPScalarConstant>(value) != nullptr, row.expectScalarConstant);
        EXPECT_EQ(value->getElementType(), row.elementType);
        EXPECT_EQ(value->getNumElements(), row.numElements);
        EXPECT_EQ(value->getDataSize(), row.dataSize);
        EXPECT_EQ(value->getPixelProcessor(), p());
        // Looking at the raw bytes lets one loop cover float, double, int and bool, because zero
        // has all bytes clear in each of them.
        const auto* bytes = static_cast<const unsigned char*>(value->getData());
        for (int i = 0; i < value->getDataSize(); ++i)
            EXPECT_EQ(bytes[i], 0) << "byte " << i;
    }
}

TEST_F(PPVariableTest, CloneKeepsNameAndTypeWithANewIdentifier)
{
    auto counter = std::make_shared<PPScalarVariable>("counter", p(), PPET_FLOAT);
    auto target = std::make_shared<PixelProcessor>(1, 1);
    // The clone belongs to the program passed in, not to the one that owns the source. The
    // declared name and element type come along.
    auto copy = std::dynamic_pointer_cast<PPScalarVariable>(counter->clone(target.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDeclaredName(), "counter");
    EXPECT_EQ(copy->getElementType(), PPET_FLOAT);
    // The identifier is drawn from the target's own count. In the source program counter already
    // holds o2, so a number taken from there would have been o3.
    EXPECT_EQ(copy->getName(), "o2");
    EXPECT_EQ(copy->getPixelProcessor(), target.get());

    auto vector = std::make_shared<PPVectorVariable>(p(), 3, PPET_INT);
    auto vectorCopy = std::dynamic_pointer_cast<PPVectorVariable>(vector->clone(target.get()));
    ASSERT_NE(vectorCopy, nullptr);
    EXPECT_EQ(vectorCopy->getNumElements(), 3);
    EXPECT_EQ(vectorCopy->getElementType(), PPET_INT);
    // This is the second node created in the target, hence o3. Both clones share one count
    // although their classes differ.
    EXPECT_EQ(vectorCopy->getName(), "o3");
}

TEST_F(PPVariableTest, ScalarAccessorsPairUpAndAcceptOnlyScalars)
{
    auto counter = std::make_shared<PPScalarVariable>("i", p());
    auto reader = std::dynamic_pointer_cast<PPScalarReadAccessor>(counter->createReadAccessor());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->getDataObject(), counter);
    // A read accessor can produce the write accessor for the same variable, but the reverse is
    // refused below. Code that needs both has to start from the variable or from the reader.
    auto writer = std::dynamic_pointer_cast<PPScalarWriteAccessor>(reader->createWriteAccessor());
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->getVariable(), counter);
    expectPPError([&] { writer->createReadAccessor(); }, PPE_COMPILATION_FAILED, "Cannot read from a write accessor");
}

TEST_F(PPVariableTest, ReplacingAVariableRequiresTheSameType)
{
    auto vec4 = std::make_shared<PPVectorVariable>(p());
    auto otherVec4 = std::make_shared<PPVectorVariable>(p());
    auto vec3 = std::make_shared<PPVectorVariable>(p(), 3, PPET_FLOAT);
    auto intVec4 = std::make_shared<PPVectorVariable>(p(), 4, PPET_INT);
    auto counter = std::make_shared<PPScalarVariable>("i", p());
    auto floatCounter = std::make_shared<PPScalarVariable>("f", p(), PPET_FLOAT);

    // The swizzle is deliberately not the identity order, so the checks below can tell whether a
    // replacement reset it.
    auto reader = std::make_shared<PPVectorVariableReadAccessor>(PPSwizzle(2, 1), p(), vec4, nullptr);
    const char* refusal = "Attempted to replace a variable with one of a different type";
    // Each candidate differs from the float vec4 in one respect or more: vec3 in length, intVec4
    // in element type, and counter in being an int scalar.
    for (const auto& wrong : std::vector<std::shared_ptr<PPVariable>>{vec3, intVec4, counter}) {
        SCOPED_TRACE(wrong->getName());
        expectPPError([&] { reader->replaceVariable(wrong); }, PPE_UNKNOWN_ERROR, refusal);
        // A refused replacement leaves the accessor as it was. The type check therefore has to
        // come before any member is changed.
        EXPECT_EQ(reader->getVariable(), vec4);
        EXPECT_EQ(reader->getSwizzle(), PPSwizzle(2, 1));
    }
    reader->replaceVariable(otherVec4);
    EXPECT_EQ(reader->getDataObject(), otherVec4);
    EXPECT_EQ(reader->getSwizzle(), PPSwizzle(2, 1));

    auto writer = std::make_shared<PPScalarWriteAccessor>(p(), counter, nullptr);
    // The same rule on a scalar writer: a float scalar cannot stand in for an int one, and neither
    // can a vector. The declared name does not matter, since "j" replaces "i" further down.
    expectPPError([&] { writer->replaceVariable(floatCounter); }, PPE_UNKNOWN_ERROR, refusal);
    expectPPError([&] { writer->replaceVariable(vec4); }, PPE_UNKNOWN_ERROR, refusal);
    auto otherCounter = std::make_shared<PPScalarVariable>("j", p());
    writer->replaceVariable(otherCounter);
    EXPECT_EQ(writer->getVariable(), otherCounter);
}

TEST_F(PPVariableTest, VariableAccessorsRefuseANullVariable)
{
    // Null pointers that carry a static type, so each constructor below receives a null variable
    // of the class it expects.
    const std::shared_ptr<PPScalarVariable> noScalar;
    const std::shared_ptr<PPVectorVariable> noVector;
    const char* scalarText = "A NULL variable was passed to a scalar variable accessor";
    const char* vectorText = "A NULL variable was passed to a vector variable accessor";
    struct Case
    {
        const char* name;
        // Construction is wrapped in a callable because the error is raised by the constructor
        // itself. The plain and the swizzled constructors are separate overloads, so each gets its
        // own row.
        std::function<void()> make;
        const char* text;
    };
    const Case cases[] = {
        {"scalar read", [&] { PPScalarReadAccessor(p(), noScalar, nullptr); }, scalarText},
        {"scalar write", [&] { PPScalarWriteAccessor(p(), noScalar, nullptr); }, scalarText},
        {"vector read", [&] { PPVectorVariableReadAccessor(p(), noVector, nullptr); }, vectorText},
        {"swizzled vector read", [&] { PPVectorVariableReadAccessor(PPSwizzle(0), p(), noVector, nullptr); },
         vectorText},
        {"vector write", [&] { PPVectorVariableWriteAccessor(p(), noVector, nullptr); }, vectorText},
        {"swizzled vector write", [&] { PPVectorVariableWriteAccessor(PPSwizzle(0), p(), noVector, nullptr); },
         vectorText},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        expectPPError(row.make, PPE_UNKNOWN_ERROR, row.text);
    }
}

TEST_F(PPVariableTest, VariableAccessorsEmitTheirVariableAndIndex)
{
    auto vector = std::make_shared<PPVectorVariable>(p());                      // o2
    auto counter = std::make_shared<PPScalarVariable>("i", p());                // o3
    auto index = std::make_shared<PPScalarReadAccessor>(p(), counter, nullptr); // o4
    struct Row
    {
        const char* name;
        std::shared_ptr<PPOperation> accessor;
        std::vector<std::string> calls;
    };
    // The accessors take identifiers too, but the recorded calls name the variable being accessed
    // and not the accessor, so only o2 and o3 appear.
    const Row rows[] = {
        {"vector read", vector->createReadAccessor(), {"variableRead o2"}},
        {"swizzled read", vector->createSwizzleAccessor(PPSwizzle(0, 3)), {"swizzledVariableRead o2 .03"}},
        {"indexed swizzled write",
         std::make_shared<PPVectorVariableWriteAccessor>(PPSwizzle(1), p(), vector, index),
         {"swizzledVariableWrite o2 .1", "variableRead o3"}},
        {"vector write", vector->createWriteAccessor(), {"variableWrite o2"}},
        {"scalar read", index, {"variableRead o3"}},
        {"scalar write", counter->createWriteAccessor(), {"variableWrite o3"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An indexed accessor first records its own call and then that of its index. For the
        // indexed write this gives the write to o2 with .1, followed by the read of o3, the
        // variable behind the index.
        EXPECT_EQ(recordGeneration(*row.accessor), row.calls);
    }
}

TEST_F(PPVariableTest, HandleMakesReadAccessorsOfItsVariable)
{
    // Constructing the handle from the program creates a float vec4 inside it. The handle then
    // compares equal to the variable its accessors refer to.
    PPVectorVariable4FloatPtr handle(program);
    EXPECT_EQ(handle.getLength(), 4);
    EXPECT_EQ(handle.getElementType(), PPET_FLOAT);
    EXPECT_EQ(handle.getPixelProcessor(), p());
    auto swizzled = std::dynamic_pointer_cast<PPVectorVariableReadAccessor>(handle.createSwizzleAccessor(PPSwizzle(3)));
    ASSERT_NE(swizzled, nullptr);
    EXPECT_EQ(swizzled->getVariable(), handle);
    // The element count of a swizzled accessor is the number of selected components, here one, and
    // not the length of the variable.
    EXPECT_EQ(swizzled->getNumElements(), 1);
    // Indices run from 0 to 3 for this vector. Index 0 is valid and 5 is not, and one bad index is
    // enough to refuse the whole swizzle.
    expectPPError([&] { handle.createSwizzleAccessor(PPSwizzle(0, 5)); }, PPE_COMPILATION_FAILED,
                  "Indices out of bounds in a vector swizzle operation. The vector was of length4.");
    EXPECT_NE(std::dynamic_pointer_cast<PPVectorVariableWriteAccessor>(handle.createWriteAccessor()), nullptr);
    // Wrapping an existing variable is allowed only when it has four elements, so a vec3 is turned
    // down when the handle is constructed.
    EXPECT_THROW(PPVectorVariable4Ptr(std::make_shared<PPVectorVariable>(p(), 3, PPET_FLOAT)), PixelProcessorException);
}
} // namespace
