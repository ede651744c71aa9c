/*
 * Checks how an image bound to a program's socket is described, turned into accessors and emitted
 * as generator calls. A handle is built from an image and a program, and yields accessors for
 * reading an input or writing an output. recordGeneration then drives an accessor and returns the
 * generator hooks it called, which are compared as text. Expected names such as o2 and o3 depend
 * on the order in which objects are created in a program, so adding or moving a construction
 * inside a test changes them.
 */
#include "engine/pixelprocessor/PPInputAccessor.h"

#include "engine/pixelprocessor/DTDImage.h"
#include "engine/types/DataTypeDescriptor.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/pixelprocessor/PPDataTypeDescriptorPtr.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPOutputAccessor.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "foundation/Exception.h"

#include "RecordingGenerator.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;
using LumaretTest::recordGeneration;

// Adds nothing to its base, so that compatibility can be asked across a base and derived pair in
// both directions.
class DerivedImage : public DTDImage
{};

TEST(DataTypeDescriptor, CompatibilityInBothDirections)
{
    DataTypeDescriptor plain;
    DataTypeDescriptor otherPlain;
    DTDImage image;
    DTDImage otherImage;
    DerivedImage derived;
    struct Row
    {
        const char* name;
        const DataTypeDescriptor* asked;
        const DataTypeDescriptor* other;
        bool compatible;
    };
    // Mixed pairs are listed in both orders because the answer comes from the asked object,
    // reached through a base pointer. A null partner must give false instead of being
    // dereferenced.
    const Row rows[] = {
        {"image with image", &image, &otherImage, true},      {"image with plain", &image, &plain, false},
        {"plain with image", &plain, &image, false},          {"plain with plain", &plain, &otherPlain, true},
        {"image with derived image", &image, &derived, true}, {"derived image with image", &derived, &image, true},
        {"image with nothing", &image, nullptr, false},       {"plain with nothing", &plain, nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.asked->isCompatible(row.other), row.compatible);
    }
    EXPECT_EQ(image.getName(1), "Image");
    EXPECT_EQ(plain.getName(1), "(unknown)");
}

// GoogleTest builds a new fixture for each test, so naming starts afresh and the first descriptor
// created from program is o2.
class PPSocketTest : public ::testing::Test
{
protected:
    std::shared_ptr<PixelProcessor> program = std::make_shared<PixelProcessor>(1, 1);
    std::shared_ptr<DTDImage> image = std::make_shared<DTDImage>();
};

TEST_F(PPSocketTest, DescriptorIsAFloatPixelAndItsCloneSharesTheType)
{
    // Through the arrow the checks reach the descriptor, while the dot calls ask the handle
    // itself; both must describe a pixel as four floats.
    PPInputDataTypeDescriptorPtr input(image, program);
    EXPECT_EQ(input->getDataType(), PPDT_VECTOR);
    EXPECT_EQ(input->getNumElements(), 4);
    EXPECT_EQ(input->getElementType(), PPET_FLOAT);
    EXPECT_EQ(input->getArrayLength(), 1);
    EXPECT_EQ(input->getOwner(), program.get());
    EXPECT_EQ(input.getLength(), 4);
    EXPECT_EQ(input.getElementType(), PPET_FLOAT);

    // The clone is numbered by the program it is put into, so it becomes o2 there as the first
    // object of target. The image is compared by pointer: a clone shares the type object instead
    // of duplicating it.
    auto target = std::make_shared<PixelProcessor>(1, 1);
    auto copy = std::dynamic_pointer_cast<PPDataTypeDescriptor>(input->clone(target.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDeclaredName(), "input");
    EXPECT_EQ(copy->getSocketType(), PPST_INPUT);
    EXPECT_EQ(copy->getSocketIndex(), 0);
    EXPECT_EQ(copy->getDataTypeDescriptor(), image);
    EXPECT_EQ(copy->getName(), "o2");
    EXPECT_EQ(copy->getPixelProcessor(), target.get());
}

TEST_F(PPSocketTest, HandlesReadInputsAndWriteOutputsOnly)
{
    PPInputDataTypeDescriptorPtr input(image, program);
    PPOutputDataTypeDescriptorPtr output(image, program);
    // Made without a socket, so it counts as neither input nor output, and each request on it
    // below must fail.
    PPDataTypeDescriptorPtr unbound(std::make_shared<PPDataTypeDescriptor>("spare", program.get(), image));

    auto reader = std::dynamic_pointer_cast<PPInputAccessor>(input.createReadAccessor());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->getDescriptor(), input);
    auto writer = std::dynamic_pointer_cast<PPOutputAccessor>(output.createWriteAccessor());
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->getDescriptor(), output);

    const char* readRefusal = "Invalid operation: Cannot read data from an output socket (or unassigned one)";
    const char* writeRefusal = "Invalid operation: Cannot write data to an input socket (or unassigned one)";
    expectPPError([&] { output.createReadAccessor(); }, PPE_OBJECT_ERROR, readRefusal);
    expectPPError([&] { unbound.createReadAccessor(); }, PPE_OBJECT_ERROR, readRefusal);
    expectPPError([&] { input.createWriteAccessor(); }, PPE_OBJECT_ERROR, writeRefusal);
    expectPPError([&] { unbound.createWriteAccessor(); }, PPE_OBJECT_ERROR, writeRefusal);
    // createSwizzleAccessor serves both directions and goes by the socket type, so a descriptor
    // without one matches neither case and gives another error code than the calls above.
    expectPPError([&] { unbound.createSwizzleAccessor(PPSwizzle(0)); }, PPE_UNKNOWN_ERROR,
                  "Invalid (or unallocated) socket type in "
                  "ProcessingEngine::PPDataTypeDescriptorPtr::createSwizzleAccessor");

    EXPECT_NE(std::dynamic_pointer_cast<PPInputAccessor>(input.createSwizzleAccessor(PPSwizzle(0, 1, 2))), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<PPOutputAccessor>(output.createSwizzleAccessor(PPSwizzle(3))), nullptr);
    // Four components allow indices 0 to 3, so 4 is the first one refused.
    expectPPError([&] { input.createSwizzleAccessor(PPSwizzle(4)); }, PPE_COMPILATION_FAILED,
                  "Swizzle indices exceed the vector length");
}

// Two choices decide the hook: a coordinate node selects inputRead over inputReadAtOffset, and a
// non-empty swizzle selects the swizzled form of either.
TEST_F(PPSocketTest, InputReadsChooseTheirHookByCoordinateAndSwizzle)
{
    PPInputDataTypeDescriptorPtr input(image, program); // o2
    // Converted once to a plain shared pointer, so that the accessors below are all built on the
    // same descriptor.
    const auto descriptor = static_cast<std::shared_ptr<PPDataTypeDescriptor>>(input);
    auto variable = std::make_shared<PPVectorVariable>(program.get()); // o3
    // Reads two components of o3, which is where the .01 in the last two rows comes from.
    auto coordinate = std::make_shared<PPVectorVariableReadAccessor>(PPSwizzle(0, 1), program.get(), variable, nullptr);

    // A single swizzle index turns the four-component pixel into a scalar.
    auto alpha = std::make_shared<PPInputAccessor>(PPSwizzle(3), program.get(), descriptor);
    EXPECT_EQ(alpha->getDataType(), PPDT_SCALAR);
    EXPECT_EQ(alpha->getNumElements(), 1);
    struct Row
    {
        const char* name;
        std::shared_ptr<PPInputAccessor> accessor;
        std::vector<std::string> calls;
    };
    // The first text of a row holds the hook, the descriptor's name, the swizzle digits if there
    // are any, the offset if no coordinate is given, and the addressing mode. For example,
    // PPSwizzle(0, 1) with 5, 6 and true gives .01 5 6 absolute. Rows without an offset or
    // coordinate read at 0 0 relative. A computed coordinate is a child node, so its own hook is
    // recorded after that of the input.
    const Row rows[] = {
        {"alpha of the current pixel", alpha, {"swizzledInputReadAtOffset o2 .3 0 0 relative"}},
        {"whole pixel",
         std::make_shared<PPInputAccessor>(program.get(), descriptor),
         {"inputReadAtOffset o2 0 0 relative"}},
        {"offset",
         std::make_shared<PPInputAccessor>(PPSwizzle(), program.get(), 1, -1, false, descriptor),
         {"inputReadAtOffset o2 1 -1 relative"}},
        {"absolute position",
         std::make_shared<PPInputAccessor>(PPSwizzle(0, 1), program.get(), 5, 6, true, descriptor),
         {"swizzledInputReadAtOffset o2 .01 5 6 absolute"}},
        {"computed coordinate",
         std::make_shared<PPInputAccessor>(PPSwizzle(), program.get(), true, descriptor, coordinate),
         {"inputRead o2 absolute", "swizzledVariableRead o3 .01"}},
        {"swizzled computed coordinate",
         std::make_shared<PPInputAccessor>(PPSwizzle(2), program.get(), false, descriptor, coordinate),
         {"swizzledInputRead o2 .2 relative", "swizzledVariableRead o3 .01"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(recordGeneration(*row.accessor), row.calls);
    }
}

TEST_F(PPSocketTest, SwizzlingAnInputKeepsItsSourceAndSharesTheCoordinate)
{
    PPInputDataTypeDescriptorPtr input(image, program);
    auto variable = std::make_shared<PPVectorVariable>(program.get());
    auto coordinate = std::make_shared<PPVectorVariableReadAccessor>(PPSwizzle(0, 1), program.get(), variable, nullptr);
    // The new swizzle replaces the old one and does not index into it: sample selects three
    // components, yet index 3 is still valid as the fourth component of the pixel.
    auto sample = std::make_shared<PPInputAccessor>(PPSwizzle(0, 1, 2), program.get(), true, input, coordinate);
    auto alpha = std::dynamic_pointer_cast<PPInputAccessor>(sample->createSwizzleAccessor(PPSwizzle(3)));
    ASSERT_NE(alpha, nullptr);
    // The same coordinate node is expected, not an equal copy.
    EXPECT_EQ(alpha->getCoordinate(), coordinate);
    EXPECT_TRUE(alpha->isAbsolute());
    EXPECT_EQ(alpha->getSwizzle(), PPSwizzle(3));

    // An accessor with fixed offsets has to carry them over as well, and must not gain a
    // coordinate, since that would switch it to the other hook.
    auto offset = std::make_shared<PPInputAccessor>(PPSwizzle(), program.get(), 2, 3, false, input);
    auto offsetRed = std::dynamic_pointer_cast<PPInputAccessor>(offset->createSwizzleAccessor(PPSwizzle(0)));
    EXPECT_EQ(offsetRed->getHorizontalOffset(), 2);
    EXPECT_EQ(offsetRed->getVerticalOffset(), 3);
    EXPECT_EQ(offsetRed->getCoordinate(), nullptr);
    expectPPError([&] { sample->createWriteAccessor(); }, PPE_COMPILATION_FAILED, "Cannot write to a read accessor");
}

TEST_F(PPSocketTest, OutputAcceptsMatchingOrScalarSources)
{
    PPOutputDataTypeDescriptorPtr output(image, program); // o2
    auto rgb = std::make_shared<PPOutputAccessor>(PPSwizzle(0, 1, 2), program.get(), output);
    auto variable = std::make_shared<PPVectorVariable>(program.get());
    auto three = std::make_shared<PPVectorVariableReadAccessor>(PPSwizzle(0, 1, 2), program.get(), variable, nullptr);
    auto one = std::make_shared<PPScalarConstant>(1.0f, program.get());
    auto four = std::make_shared<PPVectorVariableReadAccessor>(program.get(), variable, nullptr);
    // A source fits if it has as many components as the swizzle selects, or if it is a scalar. The
    // unswizzled read of the whole variable does not fit three components: a longer source is
    // refused and not cut short.
    EXPECT_TRUE(rgb->canAssignFrom(*three));
    EXPECT_TRUE(rgb->canAssignFrom(*one));
    EXPECT_FALSE(rgb->canAssignFrom(*four));

    // The record holds the write hook alone, with .012 from the three swizzle indices; without a
    // swizzle the plain hook is used.
    EXPECT_EQ(recordGeneration(*rgb), (std::vector<std::string>{"swizzledOutputWrite o2 .012"}));
    auto whole = std::make_shared<PPOutputAccessor>(program.get(), output);
    EXPECT_EQ(recordGeneration(*whole), (std::vector<std::string>{"outputWrite o2"}));
    expectPPError([&] { whole->createReadAccessor(); }, PPE_COMPILATION_FAILED, "Cannot read from a write accessor");
    // As with inputs, the swizzle is replaced: index 3 is not among the three that rgb selects.
    auto alpha = std::dynamic_pointer_cast<PPOutputAccessor>(rgb->createSwizzleAccessor(PPSwizzle(3)));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->getNumElements(), 1);
}

// Overrides the class name but leaves createSwizzleAccessor inherited, which is the situation the
// test below needs.
class DerivedInput : public PPInputAccessor
{
public:
    // PPDataReadAccessor is initialised here although it is not a direct base: it is a virtual
    // base, and C++ leaves its construction to the most derived class, so any arguments
    // PPInputAccessor passes to it are ignored.
    DerivedInput(PixelProcessor* owner, const std::shared_ptr<PPDataTypeDescriptor>& descriptor)
        : PPDataReadAccessor(owner, nullptr), PPInputAccessor(owner, descriptor)
    {}
    const char* getClassName() const override { return "LumaretTest::DerivedInput"; }
};

// An inherited createSwizzleAccessor must throw here, since returning a PPInputAccessor would
// silently lose the derived type. The message takes the class from getClassName(), and the error
// is checked with expectPlainError and ET_UNKNOWN, not with the helper for PP errors.
TEST_F(PPSocketTest, SwizzleOfADerivedInputWithoutItsOwnIsRefusedByName)
{
    PPInputDataTypeDescriptorPtr input(image, program);
    DerivedInput derived(program.get(), input);
    LumaretTest::expectPlainError([&] { derived.createSwizzleAccessor(PPSwizzle(0)); }, ET_UNKNOWN,
                                  "Method ProcessingEngine::PPInputAccessor::createSwizzleAccessor was not "
                                  "overridden by child classLumaretTest::DerivedInput");
}
} // namespace
