/*
 * Checks how a pixel program keeps its sockets, functions, uniforms and variables, and which
 * errors its methods raise on bad input. A new program already has "main" open as its current
 * block; variables and operations go to the current block, and addFunction and endFunction control
 * which block that is. Objects get their names when they are constructed, with the program as
 * owner, and are then bound or added, either by explicit calls or by handle classes that do both.
 * Most refusals go through expectPPError, which is given the expected error code and message, and
 * several tests then check that a refused call changed nothing.
 */
#include "engine/pixelprocessor/PixelProcessor.h"

#include "engine/pixelprocessor/DTDImage.h"
#include "engine/pixelprocessor/PPCodeBlock.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/pixelprocessor/PPDataTypeDescriptorPtr.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPFunction.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPUniformParameter4x4FloatPtr.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PPVectorVariable4Ptr.h"
#include "engine/pixelprocessor/PixelProcessorMeta.h"
#include "foundation/Exception.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;

// Makes a descriptor owned by the given program but not yet bound; it serves as an input or output
// once setSocketType is called.
std::shared_ptr<PPDataTypeDescriptor> makeDescriptor(PixelProcessor& program, const char* name)
{
    return std::make_shared<PPDataTypeDescriptor>(name, &program, std::make_shared<DTDImage>());
}

TEST(PixelProcessor, NewProgramHasMainAsItsOnlyFunctionAndUnboundSockets)
{
    auto program = std::make_shared<PixelProcessor>(1, 2);
    // Starting at -1, which is no possible count, shows that the call really wrote both results.
    int inputs = -1;
    int outputs = -1;
    program->getNumSockets(&inputs, &outputs);
    EXPECT_EQ(inputs, 1);
    EXPECT_EQ(outputs, 2);
    // Either result may be left out by passing null.
    program->getNumSockets(nullptr, nullptr);

    ASSERT_EQ(program->getNumFunctions(), 1);
    EXPECT_EQ(program->getFunction(0)->getName(), "main");
    // A null return type marks a function that returns nothing, as main does.
    EXPECT_EQ(program->getFunction(0)->getReturnType(), nullptr);
    EXPECT_EQ(program->getCurrentCodeBlock(), program->getFunction(0));
    EXPECT_EQ(program->getNumUniformParameters(), 0);

    // Index 0 is within range for one input, so the complaint is about the empty socket and not
    // about the index. The same goes for output 1 of 2.
    expectPPError([&] { program->getInputDescriptor(0); }, PPE_OBJECT_ERROR, "This operator is missing a descriptor");
    expectPPError([&] { program->getOutputDescriptor(1); }, PPE_OBJECT_ERROR, "This operator is missing a descriptor");
}

TEST(PixelProcessor, ObjectsAreNamedInCreationOrderAfterMain)
{
    // The colour filter's objects, node by node in the filter's order: main,
    // the input and output sockets, the uniform "transform" and the two
    // variables.
    auto program = std::make_shared<PixelProcessor>(1, 1);
    // Created before the input descriptor, yet the input is still o2: a data type takes no number.
    auto image = std::make_shared<DTDImage>();
    auto input = std::make_shared<PPDataTypeDescriptor>("input", program.get(), image);
    program->setSocketType(input, PPST_INPUT, 0);
    auto output = std::make_shared<PPDataTypeDescriptor>("output", program.get(), image);
    program->setSocketType(output, PPST_OUTPUT, 0);
    // A uniform carries two names: "transform", by which callers find it, and the generated o4,
    // which follows from its place in the order of construction.
    auto transform = std::make_shared<PPUniformParameter>(1, "transform", PPDT_MATRIX, 16, PPET_FLOAT, program.get());
    program->addUniformParameter(transform);
    auto pixel = std::make_shared<PPVectorVariable>(program.get());
    program->addVariable(pixel);
    auto colour = std::make_shared<PPVectorVariable>(program.get());
    program->addVariable(colour);

    EXPECT_EQ(program->getFunction(0)->getName(), "main");
    EXPECT_EQ(input->getName(), "o2");
    EXPECT_EQ(output->getName(), "o3");
    EXPECT_EQ(transform->getName(), "o4");
    EXPECT_EQ(pixel->getName(), "o5");
    EXPECT_EQ(colour->getName(), "o6");
    ASSERT_EQ(program->getNumUniformParameters(), 1);
    EXPECT_EQ(program->getUniformParameter(0)->getParameterName(), "transform");
    // No function was added, so both variables landed in main, in the order of the calls.
    const auto& variables = program->getFunction(0)->getVariables();
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_EQ(variables[0], pixel);
    EXPECT_EQ(variables[1], colour);
}

// The handles need no setSocketType, addUniformParameter or addVariable: constructing one both
// creates and registers its object. The order of these declarations therefore decides the names,
// and moving one line would shift them.
TEST(PixelProcessor, HandlesBuildTheSameObjectsInTheSameOrder)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    auto image = std::make_shared<DTDImage>();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    PPInputDataTypeDescriptorPtr input(image, program);
    PPOutputDataTypeDescriptorPtr output(image, program);
    PPUniformParameter4x4FloatPtr transform("transform", identity, program);
    PPVectorVariable4FloatPtr pixel(program);
    PPVectorVariable4FloatPtr colour(program);

    EXPECT_EQ(input->getName(), "o2");
    EXPECT_EQ(output->getName(), "o3");
    EXPECT_EQ(transform->getName(), "o4");
    EXPECT_EQ(pixel->getName(), "o5");
    EXPECT_EQ(colour->getName(), "o6");
    // No name was passed to the input handle, so "input" is the one it supplies itself. The
    // position is implied too, as the output is found at index 0.
    EXPECT_EQ(program->getInputDescriptor("input"), input);
    EXPECT_EQ(program->getOutputDescriptor(0), output);
    // Sizeof sees the whole array here, so all 16 floats are compared.
    EXPECT_EQ(std::memcmp(transform->getData(), identity, sizeof identity), 0);
    EXPECT_EQ(program->getFunction(0)->getVariables().size(), 2u);
}

// Fixes the order of the checks in setSocketType, and that a refused call leaves both the
// descriptor and the socket as they were.
TEST(PixelProcessor, SetSocketTypeRefusesInOrderNullIndexAndRebinding)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    auto descriptor = makeDescriptor(*program, "input");
    // Both arguments are wrong here, since 5 is out of range as well; the message about the null
    // pointer shows that it is tested first.
    expectPPError([&] { program->setSocketType(nullptr, PPST_INPUT, 5); }, PPE_OBJECT_ERROR,
                  "A NULL pointer was passed to ProcessingEngine::PixelProcessor::setSocketType");
    // With one input, 0 is the sole valid index, so 1 is the first value past the end.
    expectPPError([&] { program->setSocketType(descriptor, PPST_INPUT, 1); }, PPE_OBJECT_ERROR,
                  "Index out of bounds in ProcessingEngine::PixelProcessor::setSocketType");
    expectPPError([&] { program->setSocketType(descriptor, PPST_OUTPUT, -1); }, PPE_OBJECT_ERROR,
                  "Index out of bounds in ProcessingEngine::PixelProcessor::setSocketType");
    EXPECT_EQ(descriptor->getSocketType(), PPST_UNASSIGNED);

    program->setSocketType(descriptor, PPST_INPUT, 0);
    EXPECT_EQ(descriptor->getSocketType(), PPST_INPUT);
    EXPECT_EQ(descriptor->getSocketIndex(), 0);
    // Output 0 is still free, so the refusal comes from the descriptor already being bound: one
    // descriptor serves one socket.
    expectPPError([&] { program->setSocketType(descriptor, PPST_OUTPUT, 0); }, PPE_OBJECT_ERROR,
                  "Attempted to use a PPDataTypeDescriptor on multiple inputs/outputs "
                  "ProcessingEngine::PixelProcessor::setSocketType");
    EXPECT_EQ(descriptor->getSocketType(), PPST_INPUT);
    // The refused call did not fill the output socket either.
    expectPPError([&] { program->getOutputDescriptor(0); }, PPE_OBJECT_ERROR, "This operator is missing a descriptor");
}

TEST(PixelProcessor, LooksUpSocketsByWholeNameContent)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    auto input = makeDescriptor(*program, "input");
    program->setSocketType(input, PPST_INPUT, 0);
    // Put together at run time, so the text lies in a different buffer from the literal and a
    // comparison of pointers would fail.
    const std::string name = std::string("in") + "put";
    EXPECT_EQ(program->getInputDescriptor(name), input);
    // A shorter or longer name must not match on the common part. A name that is not found gives
    // null, whereas an index out of range throws.
    EXPECT_EQ(program->getInputDescriptor("inp"), nullptr);
    EXPECT_EQ(program->getInputDescriptor("input2"), nullptr);
    // Inputs and outputs are searched separately, so an input's name finds nothing among the
    // outputs.
    EXPECT_EQ(program->getOutputDescriptor("input"), nullptr);
}

// Valid indices run from 0 to the count minus 1, and both ends are tried. A new program has one
// function, so 1 is too high; it has no uniforms, so even 0 is refused.
TEST(PixelProcessor, IndexedGettersRefuseIndicesOutOfBounds)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    expectPPError([&] { program->getFunction(-1); }, PPE_OBJECT_ERROR,
                  "Index out of bounds in ProcessingEngine::PixelProcessor::getFunction");
    expectPPError([&] { program->getFunction(1); }, PPE_OBJECT_ERROR,
                  "Index out of bounds in ProcessingEngine::PixelProcessor::getFunction");
    expectPPError([&] { program->getUniformParameter(0); }, PPE_OBJECT_ERROR,
                  "Index out of bounds in ProcessingEngine::PixelProcessor::getUniformParameter");
    expectPPError([&] { program->getInputDescriptor(1); }, PPE_OBJECT_ERROR,
                  "Index out of bounds in ProcessingEngine::PixelProcessor::getInputDescriptor");
    expectPPError([&] { program->getOutputDescriptor(-1); }, PPE_OBJECT_ERROR,
                  "Index out of bounds in ProcessingEngine::PixelProcessor::getOutputDescriptor");
}

TEST(PixelProcessor, FindsUniformParametersByNameContent)
{
    auto program = std::make_shared<PixelProcessor>(0, 1);
    auto first = std::make_shared<PPUniformParameter>(1, "gain", PPDT_SCALAR, 1, PPET_FLOAT, program.get());
    // Adding a second uniform of the same name is accepted. Lookup by name returns the one added
    // first, so this one is reached by index.
    auto second = std::make_shared<PPUniformParameter>(1, "gain", PPDT_SCALAR, 1, PPET_INT, program.get());
    program->addUniformParameter(first);
    program->addUniformParameter(second);
    // A name held in another buffer than the parameter's own.
    const std::string wanted = std::string("ga") + "in";
    EXPECT_EQ(program->getUniformParameter(wanted), first);
    // A const reference can call const members alone, so this covers lookup in a program that may
    // not be changed.
    const PixelProcessor& readOnly = *program;
    EXPECT_EQ(readOnly.getUniformParameter(wanted), first);
    EXPECT_EQ(program->getUniformParameter("gai"), nullptr);
    EXPECT_EQ(program->getUniformParameter(1), second);
}

// Follows the current block through a helper function: addFunction moves it there, the first
// endFunction leaves it there, and the second brings it back to main.
TEST(PixelProcessor, EndFunctionClosesButKeepsTheCurrentBlock)
{
    auto program = std::make_shared<PixelProcessor>(0, 1);
    auto helper = std::make_shared<PPFunction>(program.get(), 0, nullptr, nullptr);
    EXPECT_EQ(helper->getName(), "o2");
    program->addFunction(helper);
    EXPECT_EQ(program->getCurrentCodeBlock(), helper);
    auto variable = std::make_shared<PPVectorVariable>(program.get());
    // Goes to the helper because that is the current block now; main's list stays empty.
    program->addVariable(variable);
    ASSERT_EQ(helper->getVariables().size(), 1u);
    EXPECT_TRUE(program->getFunction(0)->getVariables().empty());

    program->endFunction();
    EXPECT_EQ(program->getCurrentCodeBlock(), helper);
    // Ending "main" unwinds the block stack down to main's own block.
    program->endFunction();
    EXPECT_EQ(program->getCurrentCodeBlock(), program->getFunction(0));
    // Ending a function removes nothing from the program, so main and the helper both remain.
    EXPECT_EQ(program->getNumFunctions(), 2);
    // Two functions were opened, main by the constructor and the helper by addFunction, so a third
    // end has nothing left to close.
    expectPPError([&] { program->endFunction(); }, PPE_OBJECT_ERROR,
                  "Function stack underflow in ProcessingEngine::PixelProcessor::endFunction, called too often");
}

// The constructor opens main, so one endFunction is allowed without a matching addFunction.
TEST(PixelProcessor, EndingMainOnceSucceedsTwiceUnderflows)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    program->endFunction();
    EXPECT_EQ(program->getCurrentCodeBlock(), program->getFunction(0));
    expectPPError([&] { program->endFunction(); }, PPE_OBJECT_ERROR,
                  "Function stack underflow in ProcessingEngine::PixelProcessor::endFunction, called too often");
}

// Null and foreign objects fail with different codes: PPE_UNKNOWN_ERROR for null in these three
// calls, PPE_OBJECT_ERROR for an object whose owner is another program.
TEST(PixelProcessor, RefusesNullAndForeignObjects)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    // Has the same shape as the first program, so the owner is what sets its objects apart. It
    // stays alive through the test because they are built with a raw pointer to it.
    auto other = std::make_shared<PixelProcessor>(1, 1);
    expectPPError([&] { program->addFunction(nullptr); }, PPE_UNKNOWN_ERROR,
                  "NULL pointer passed in ProcessingEngine::PixelProcessor::addFunction");
    // The message names PPCodeBlock, not the program: null passes through to the block, which
    // refuses it. The check for foreign objects, by contrast, is reported by the program itself.
    expectPPError([&] { program->addOperation(nullptr); }, PPE_UNKNOWN_ERROR,
                  "a NULL pointer was passed to ProcessingEngine::PPCodeBlock::addOperation");
    expectPPError([&] { program->addVariable(nullptr); }, PPE_UNKNOWN_ERROR,
                  "a NULL pointer was passed to ProcessingEngine::PPCodeBlock::addVariable");

    // Objects of another program would be named in this program's code but
    // declared in the other's.
    expectPPError([&] { program->addVariable(std::make_shared<PPVectorVariable>(other.get())); }, PPE_OBJECT_ERROR,
                  "An object of another pixel processor was passed to ProcessingEngine::PixelProcessor::addVariable");
    expectPPError([&] { program->addOperation(std::make_shared<PPScalarConstant>(1, other.get())); }, PPE_OBJECT_ERROR,
                  "An object of another pixel processor was passed to ProcessingEngine::PixelProcessor::addOperation");
    expectPPError([&] { program->setSocketType(makeDescriptor(*other, "input"), PPST_INPUT, 0); }, PPE_OBJECT_ERROR,
                  "An object of another pixel processor was passed to ProcessingEngine::PixelProcessor::setSocketType");
    // The refused objects must not have been stored before the error was raised.
    EXPECT_TRUE(program->getFunction(0)->getVariables().empty());
    EXPECT_TRUE(program->getFunction(0)->getOperations().empty());
}

// These failures use the general Exception type, which expectPPError is not used for here, so the
// test catches and inspects them by hand.
TEST(PixelProcessorMeta, CpuAndUnknownKindsAreRefusedWithPlainExceptions)
{
    PixelProcessorMeta meta(std::make_shared<PixelProcessor>(1, 1), nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, 0, nullptr);
    struct Row
    {
        int kind;
        const char* details;
    };
    // The CPU kind is recognised but has its own message, while 3 and 0 share the one for kinds
    // the method does not know.
    const Row rows[] = {
        {PPT_CPU, "ProcessingEngine::PixelProcessorMeta::generatePixelProcessorCPU is not implemented yet."},
        {3, "Invalid PixelProcessor type in ProcessingEngine::PixelProcessorMeta::generatePixelProcessorImpl"},
        {0, "Invalid PixelProcessor type in ProcessingEngine::PixelProcessorMeta::generatePixelProcessorImpl"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        try {
            meta.generatePixelProcessorImpl(row.kind);
            // FAIL leaves the test function at once, so the remaining rows are not run after a
            // failure.
            FAIL() << "accepted";
        } catch (const PixelProcessorException&) {
            // This handler stands before the one for Exception because handlers are tried in
            // order; a derived exception would otherwise be taken by the general one and the wrong
            // type would go unnoticed.
            FAIL() << "must not be a PixelProcessorException";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_UNKNOWN);
            EXPECT_EQ(e.getTitle(), "An unknown error occurred");
            EXPECT_EQ(e.getDetails(), row.details);
        }
    }
}
} // namespace
