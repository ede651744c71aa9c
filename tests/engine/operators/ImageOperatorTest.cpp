/*
 * Checks how an image operator handles its sockets, uniform parameters, tiled image driver and
 * image buffers, using a recording operator that logs the window calls reaching it. Fixtures hold
 * the descriptors, parameters and images through shared pointers, so a test can compare identities
 * and change a parameter from outside the operator. Whole-image, attached-buffer and preview calls
 * are followed down to a recorded window call, whose rectangle and images are then compared.
 * Attached-buffer calls depend on an earlier setIOBuffers. Refused calls are matched by their
 * text, often followed by a check that they left no trace.
 */
#include "engine/operators/ImageOperator.h"

#include "OperatorTestSupport.h"
#include "engine/operators/ImOpTIDFixedInputWindow.h"
#include "engine/operators/ImOpTiledImageDriver.h"
#include "engine/operators/UniformParameter.h"
#include "engine/pixelprocessor/DTDImage.h"
#include "engine/types/PPDataTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
using OperatorTest::expectOperatorException;
using OperatorTest::RecordingOperator;
using OperatorTest::StubImage;
using ProcessingEngine::DataTypeDescriptor;
using ProcessingEngine::DTDImage;
using ProcessingEngine::Image;
using ProcessingEngine::ImOpTIDFixedInputWindow;
using ProcessingEngine::ImOpTIDInputWindow;
using ProcessingEngine::UniformParameter;

/// An operator with inputs "source" and "mask" and output "result", each
/// with a descriptor of its own.
struct SocketFixture
{
    // The operator gets two inputs and one output. The default member initializers have all run
    // before the body starts, so the descriptors exist by the time they are handed to the sockets.
    SocketFixture() : op(2, 1)
    {
        // The first argument selects the kind, 1 for an input and 2 for an output, and the second
        // is the index within that kind. Inputs and outputs are numbered separately, so "source"
        // and "result" both have index 0.
        op.setSocketType(1, 0, source, "source");
        op.setSocketType(1, 1, mask, "mask");
        op.setSocketType(2, 0, result, "result");
    }

    std::shared_ptr<DataTypeDescriptor> source = std::make_shared<DTDImage>();
    std::shared_ptr<DataTypeDescriptor> mask = std::make_shared<DTDImage>();
    std::shared_ptr<DataTypeDescriptor> result = std::make_shared<DTDImage>();
    RecordingOperator op;
};

// Lookup works by index and by name. An index picks a socket directly, while a name is searched
// for among the inputs or the outputs alone, and a miss is an ordinary result rather than an
// exception.
TEST(ImageOperator, LooksSocketsUpByWholeNameAndIndex)
{
    SocketFixture f;
    EXPECT_EQ(f.op.getInputName(0), "source");
    EXPECT_EQ(f.op.getInputName(1), "mask");
    EXPECT_EQ(f.op.getOutputName(0), "result");
    // The unsigned suffix selects the overload taking an index. A plain literal 0 would also
    // convert to a pointer, which makes it a poor choice next to the overload taking a name.
    EXPECT_EQ(f.op.getInputDescriptor(1u), f.mask);
    EXPECT_EQ(f.op.getOutputDescriptor(0u), f.result);
    EXPECT_EQ(f.op.getInputDescriptor("mask"), f.mask);
    EXPECT_EQ(f.op.getOutputDescriptor("result"), f.result);

    struct Row
    {
        const char* name;
        // Expected index among the inputs, or -1 when no input has this name; the next field does
        // the same for the outputs.
        int input;
        int output;
    };
    // The near misses fix the matching rule: "sourc" is too short, "sources" too long and "Mask"
    // differs in case, so all three give -1. "result" is found at 0 among the outputs but gives -1
    // among the inputs. Empty and null names count as unknown.
    const Row rows[] = {
        {"source", 0, -1},   {"mask", 1, -1},  {"result", -1, 0}, {"sourc", -1, -1},
        {"sources", -1, -1}, {"Mask", -1, -1}, {"", -1, -1},      {nullptr, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name ? row.name : "(null)");
        EXPECT_EQ(f.op.getInputIndex(row.name), row.input);
        EXPECT_EQ(f.op.getOutputIndex(row.name), row.output);
        // Ties the two lookups together: a descriptor comes back exactly when the index is not
        // negative. This works here because the fixture gives every socket a descriptor.
        EXPECT_EQ(f.op.getInputDescriptor(row.name) != nullptr, row.input >= 0);
        EXPECT_EQ(f.op.getOutputDescriptor(row.name) != nullptr, row.output >= 0);
    }

    int inputs = -1;
    int outputs = -1;
    f.op.getNumSockets(&inputs, &outputs);
    EXPECT_EQ(inputs, 2);
    EXPECT_EQ(outputs, 1);
    // Either count may be left out by passing null. These two calls have no expectation of their
    // own; they only have to return normally.
    f.op.getNumSockets(nullptr, &outputs);
    f.op.getNumSockets(&inputs, nullptr);
}

TEST(ImageOperator, RefusesSocketIndicesWithExactTexts)
{
    SocketFixture f;
    struct Row
    {
        const char* name;
        std::function<void()> call;
        const char* details;
    };
    // Each index is the first one past the end: 2 with two inputs, 1 with one output. The calls
    // are wrapped in lambdas so that they run inside the helper, which can then observe the
    // exception. Each text names the method that refused.
    const Row rows[] = {
        {"input descriptor", [&] { f.op.getInputDescriptor(2u); },
         "Index out of bounds in ProcessingEngine::ImageOperator::getInputDescriptor"},
        {"input name", [&] { f.op.getInputName(2); },
         "Index out of bounds in ProcessingEngine::ImageOperator::getInputName"},
        {"output descriptor", [&] { f.op.getOutputDescriptor(1u); },
         "Index out of bounds in ProcessingEngine::ImageOperator::getOutputDescriptor"},
        {"output name", [&] { f.op.getOutputName(1); },
         "Index out of bounds in ProcessingEngine::ImageOperator::getOutputName"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectOperatorException(row.call, row.details);
    }
}

// No setSocketType call is made here, so the sockets exist by count but hold nothing. Index 0 is
// in range for both kinds, yet the input getter throws while the output getter returns null, so
// callers must test an output descriptor before using it. An unset input name reads as an empty
// string.
TEST(ImageOperator, MissingDescriptorFailsOnInputsButIsEmptyOnOutputs)
{
    RecordingOperator op(1, 1);
    expectOperatorException([&] { op.getInputDescriptor(0u); }, "This operator is missing a descriptor");
    EXPECT_EQ(op.getOutputDescriptor(0u), nullptr);
    EXPECT_EQ(op.getInputName(0), "");
}

TEST(ImageOperator, SetSocketTypeChecksDescriptorThenIndexThenKind)
{
    SocketFixture f;
    const auto other = std::make_shared<DTDImage>();
    struct Row
    {
        const char* name;
        // 1 stands for an input and 2 for an output; the rows use 3 as a kind that is refused.
        int kind;
        unsigned index;
        std::shared_ptr<DataTypeDescriptor> descriptor;
        const char* details;
    };
    // The first two rows break two rules at once, and the expected text shows that the null
    // descriptor is reported ahead of the bad kind or index. The other three break one rule each,
    // with index 2 just past the two inputs and index 1 just past the single output.
    const Row rows[] = {
        {"empty descriptor before a bad kind", 3, 0, nullptr,
         "Bad operator child-class. A NULL pointer was passed to ProcessingEngine::ImageOperator::setSocketType"},
        {"empty descriptor before a bad index", 1, 5, nullptr,
         "Bad operator child-class. A NULL pointer was passed to ProcessingEngine::ImageOperator::setSocketType"},
        {"input index", 1, 2, other,
         "Bad operator child-class. Index out of bounds in ProcessingEngine::ImageOperator::setSocketType"},
        {"output index", 2, 1, other,
         "Bad operator child-class. Index out of bounds in ProcessingEngine::ImageOperator::setSocketType"},
        {"kind", 3, 0, other,
         "Bad operator child-class. Invalid socket type passed to ProcessingEngine::ImageOperator::setSocketType"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The name "renamed" differs from every name in the fixture, so a refused call that had
        // already stored part of its arguments would show up in the name checks after the loop.
        expectOperatorException([&] { f.op.setSocketType(row.kind, row.index, row.descriptor, "renamed"); },
                                row.details);
    }
    // Nothing changed by the failures.
    EXPECT_EQ(f.op.getInputDescriptor(0u), f.source);
    EXPECT_EQ(f.op.getInputName(0), "source");
    EXPECT_EQ(f.op.getOutputDescriptor(0u), f.result);

    // A null name replaces the descriptor and keeps the name.
    f.op.setSocketType(2, 0, other, nullptr);
    EXPECT_EQ(f.op.getOutputDescriptor(0u), other);
    EXPECT_EQ(f.op.getOutputName(0), "result");
}

/// An operator with the uniform parameters "transform" (a 4x4 float matrix)
/// and "gain" (one float), both reported unchanged to begin with.
struct UniformFixture
{
    // The order of insertion sets the indices that the tests rely on: "transform" is 0 and "gain"
    // is 1. The list takes shared pointers, so the fixture and the operator refer to the same
    // parameter objects.
    UniformFixture() : op(1, 1)
    {
        op.uniformParameterList().push_back(transform);
        op.uniformParameterList().push_back(gain);
        // Clearing both flags gives the change tests a known starting point, whatever state a new
        // parameter begins in.
        transform->clearChanged();
        gain->clearChanged();
    }

    std::shared_ptr<UniformParameter> transform = std::make_shared<UniformParameter>(
        1, "transform", ProcessingEngine::PPDT_MATRIX, 16, ProcessingEngine::PPET_FLOAT);
    std::shared_ptr<UniformParameter> gain =
        std::make_shared<UniformParameter>(1, "gain", ProcessingEngine::PPDT_SCALAR, 1, ProcessingEngine::PPET_FLOAT);
    RecordingOperator op;
};

TEST(ImageOperator, LooksUniformParametersUpByNameAndIndex)
{
    UniformFixture f;
    // A const view of the same operator, needed to reach the const overloads, which must find the
    // same objects and refuse in the same way.
    const RecordingOperator& constOp = f.op;
    EXPECT_EQ(f.op.getNumUniformParameters(), 2u);
    EXPECT_EQ(f.op.getUniformParameterIndex("gain"), 1);
    EXPECT_EQ(f.op.getUniformParameter("transform"), f.transform);
    EXPECT_EQ(constOp.getUniformParameter("gain"), f.gain);
    EXPECT_EQ(f.op.getUniformParameter(1u), f.gain);
    EXPECT_EQ(constOp.getUniformParameter(0u), f.transform);

    const std::string missing = "This image operator does not have a uniform parameter called ";
    struct Row
    {
        const char* name;
        std::function<void()> call;
        std::string details;
    };
    // Unlike socket names, an unknown parameter name throws, and the message ends with the name
    // that was asked for. "Gain" and "transfor" show that case and full length matter here too.
    // Index 2 is the first past the two parameters.
    const Row rows[] = {
        {"index of an unknown name", [&] { f.op.getUniformParameterIndex("Gain"); }, missing + "Gain"},
        {"unknown name", [&] { f.op.getUniformParameter("gamma"); }, missing + "gamma"},
        {"unknown name, const", [&] { constOp.getUniformParameter("transfor"); }, missing + "transfor"},
        {"index", [&] { f.op.getUniformParameter(2u); }, "Attempted to access a non-existant uniform parameter"},
        {"index, const", [&] { constOp.getUniformParameter(2u); },
         "Attempted to access a non-existant uniform parameter"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectOperatorException(row.call, row.details);
    }
}

// The operator's answer follows the flags of its parameters at the moment of the call. It turns
// true when one of them is changed and false again once that flag is cleared, without any reset on
// the operator itself.
TEST(ImageOperator, ReportsAChangeOfAnyUniformParameter)
{
    UniformFixture f;
    EXPECT_FALSE(f.op.uniformParametersChanged());
    const float value = 2.0f;
    // One float is enough because "gain" has a single element; the matrix parameter has 16.
    // Setting the value is what raises the changed flag.
    f.gain->setAll(&value);
    EXPECT_TRUE(f.op.uniformParametersChanged());
    f.gain->clearChanged();
    EXPECT_FALSE(f.op.uniformParametersChanged());
    // Now the first parameter is changed while the last stays unchanged. Together with the "gain"
    // steps this shows that a change counts at either position in the list.
    f.transform->markChanged();
    EXPECT_TRUE(f.op.uniformParametersChanged());
}

TEST(ImageOperator, KeepsItsDriverOrMakesADefaultOne)
{
    RecordingOperator withDefault(2, 1);
    // Stops the test on a null driver, since the following lines dereference it.
    ASSERT_NE(withDefault.getTiledImageDriver(), nullptr);
    EXPECT_EQ(withDefault.getTiledImageDriver()->getNumInputs(), 2u);
    EXPECT_EQ(withDefault.getTiledImageDriver()->getNumOutputs(), 1u);
    ImOpTIDInputWindow window;
    // The default driver takes its counts from the operator but reports no fixed input window,
    // which it signals by returning false.
    EXPECT_FALSE(withDefault.getTiledImageDriver()->getFixedInputWindow(0, &window));

    const auto fixed = std::make_shared<ImOpTIDFixedInputWindow>(1, 1);
    RecordingOperator withFixed(1, 1, fixed);
    // Compares pointers, so the operator must keep the very driver it was given and not build
    // another of equal settings.
    EXPECT_EQ(withFixed.getTiledImageDriver(), fixed);
}

/// An operator of two inputs and one output with images of its own.
struct ImagesFixture
{
    ImagesFixture() : op(2, 1) {}

    std::shared_ptr<Image> in0 = std::make_shared<StubImage>(300, 200);
    std::shared_ptr<Image> in1 = std::make_shared<StubImage>(300, 200);
    // The output differs in size from the inputs, so a window wrongly measured from the output
    // would be 320 by 240 instead of 300 by 200.
    std::shared_ptr<Image> out0 = std::make_shared<StubImage>(320, 240);
    RecordingOperator op;
};

// process leads to processWindow and processChecked to processWindowChecked. Both derive the
// rectangle themselves: origin 0, 0 on the source and destination sides, with the width and height
// of input 0.
TEST(ImageOperator, ProcessesTheWholeFirstInput)
{
    ImagesFixture f;
    Image* inputs[] = {f.in0.get(), f.in1.get()};
    Image* outputs[] = {f.out0.get()};
    f.op.process(inputs, outputs);
    f.op.processChecked(inputs, outputs);
    // An assertion rather than an expectation, because the lines below index into the recorded
    // calls.
    ASSERT_EQ(f.op.calls.size(), 2u);
    EXPECT_EQ(f.op.calls[0].operation, "processWindow");
    EXPECT_EQ(f.op.calls[1].operation, "processWindowChecked");
    for (const auto& call : f.op.calls) {
        SCOPED_TRACE(call.operation);
        EXPECT_EQ(call.sourceX, 0);
        EXPECT_EQ(call.sourceY, 0);
        EXPECT_EQ(call.width, 300);
        EXPECT_EQ(call.height, 200);
        EXPECT_EQ(call.destX, 0);
        EXPECT_EQ(call.destY, 0);
        EXPECT_EQ(call.inputs[1], f.in1.get());
        EXPECT_EQ(call.outputs[0], f.out0.get());
    }
}

TEST(ImageOperator, RefusesMissingImageArraysAndFirstInput)
{
    ImagesFixture f;
    Image* inputs[] = {f.in0.get(), f.in1.get()};
    Image* noFirst[] = {nullptr, f.in1.get()};
    Image* outputs[] = {f.out0.get()};
    const char* nullArray = "A NULL pointer was passed to one of an operator's processing methods";
    // The two spaces after "to" belong to the expected text and must be kept when this string is
    // edited.
    const char* corrupt = "Corrupt data was passed to  one of an operator's processing methods";
    using Process = void (RecordingOperator::*)(Image**, Image**);
    // Member pointers let one loop put both entry points through the same refusals, so the checked
    // and unchecked variants have to agree on them.
    const Process entries[] = {&RecordingOperator::process, &RecordingOperator::processChecked};
    for (Process entry : entries) {
        expectOperatorException([&] { (f.op.*entry)(nullptr, outputs); }, nullArray);
        expectOperatorException([&] { (f.op.*entry)(inputs, nullptr); }, nullArray);
        // The array itself is valid here, but its first element is null. Input 0 supplies the size
        // of the window, so without it there is no rectangle to process, and the text differs from
        // that for a null array.
        expectOperatorException([&] { (f.op.*entry)(noFirst, outputs); }, corrupt);
    }
    EXPECT_TRUE(f.op.calls.empty());
}

TEST(ImageOperator, ProcessesTheAttachedBuffers)
{
    ImagesFixture f;
    const std::shared_ptr<Image> inputs[] = {f.in0, f.in1};
    const std::shared_ptr<Image> outputs[] = {f.out0};
    // Buffers have to be attached first, as the two processing calls below take no images and work
    // on what was stored here.
    f.op.setIOBuffers(inputs, outputs);
    f.op.processIOBuffers();
    // The arguments are source x and y, width and height, then destination x and y. Six different
    // values make any swap on the way to the recorded call visible.
    f.op.processIOWindow(10, 20, 30, 40, 50, 60);
    ASSERT_EQ(f.op.calls.size(), 2u);
    const auto& whole = f.op.calls[0];
    EXPECT_EQ(whole.operation, "processWindowChecked");
    EXPECT_EQ(whole.width, 300);
    EXPECT_EQ(whole.height, 200);
    EXPECT_EQ(whole.inputs[0], f.in0.get());
    EXPECT_EQ(whole.inputs[1], f.in1.get());
    EXPECT_EQ(whole.outputs[0], f.out0.get());
    const auto& window = f.op.calls[1];
    EXPECT_EQ(window.sourceX, 10);
    EXPECT_EQ(window.sourceY, 20);
    EXPECT_EQ(window.width, 30);
    EXPECT_EQ(window.height, 40);
    EXPECT_EQ(window.destX, 50);
    EXPECT_EQ(window.destY, 60);
}

TEST(ImageOperator, RefusesToProcessWhenABufferIsMissing)
{
    ImagesFixture f;
    struct Row
    {
        const char* name;
        std::shared_ptr<Image> in0, in1, out0;
        const char* details;
    };
    const char* corrupt = "Corrupt data was passed to  one of an operator's processing methods";
    // Each row leaves out one buffer. A missing input 0 gets the "corrupt" text, as it is the
    // image that gives the window its size, while the later input and the output get texts saying
    // which side is incomplete.
    const Row rows[] = {
        {"input 0", nullptr, f.in1, f.out0, corrupt},
        {"input 1", f.in0, nullptr, f.out0,
         "Cannot process image(s) because  one or more input image buffers are missing"},
        {"output 0", f.in0, f.in1, nullptr,
         "Cannot process image(s) because  one or more output image buffers are missing"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<Image> inputs[] = {row.in0, row.in1};
        const std::shared_ptr<Image> outputs[] = {row.out0};
        // Replaces the buffers of the previous row completely, so one operator can serve all rows.
        f.op.setIOBuffers(inputs, outputs);
        expectOperatorException([&] { f.op.processIOBuffers(); }, row.details);
    }
    EXPECT_TRUE(f.op.calls.empty());
}

TEST(ImageOperator, ClearingBuffersEmptiesThemAndCallsTheHook)
{
    ImagesFixture f;
    const std::shared_ptr<Image> inputs[] = {f.in0, f.in1};
    const std::shared_ptr<Image> outputs[] = {f.out0};
    f.op.setIOBuffers(inputs, outputs);
    f.op.clearIOBuffers();
    // Clearing everything calls the hook once, with the flag for all set and the three numbers at
    // 0.
    ASSERT_EQ(f.op.clearedHooks.size(), 1u);
    EXPECT_TRUE(f.op.clearedHooks[0].all);
    EXPECT_EQ(f.op.clearedHooks[0].a, 0);
    EXPECT_EQ(f.op.clearedHooks[0].b, 0);
    EXPECT_EQ(f.op.clearedHooks[0].c, 0);
    // After clearing, input 0 is gone too, so the failure is the one for a missing first input and
    // not the one for missing buffers.
    expectOperatorException([&] { f.op.processIOBuffers(); },
                            "Corrupt data was passed to  one of an operator's processing methods");

    // A null array empties its side only.
    f.op.setIOBuffers(inputs, outputs);
    // The inputs are passed again and only the outputs are null. The error that follows is about
    // outputs, which shows that input 0 was still attached.
    f.op.setIOBuffers(inputs, nullptr);
    expectOperatorException([&] { f.op.processIOBuffers(); },
                            "Cannot process image(s) because  one or more output image buffers are missing");
    // The buffers are held by the operator.
    std::weak_ptr<Image> held = f.in1;
    f.in1.reset();
    EXPECT_FALSE(held.expired());
}

TEST(ImageOperator, PreviewOfPlainBuffersProcessesTheLevelZeroWindow)
{
    ImagesFixture f;
    const std::shared_ptr<Image> inputs[] = {f.in0, f.in1};
    const std::shared_ptr<Image> outputs[] = {f.out0};
    f.op.setIOBuffers(inputs, outputs);
    // The arguments are source x and y, mip level, width and height, destination x and y, and the
    // fast flag. Coordinates are given at the mip level and scaled to level 0 by 2 to the power of
    // the level. Level 2 gives a factor of 4, so source 1, 2 becomes 4, 8, size 3 by 4 becomes 12
    // by 16, and destination 5, 6 becomes 20, 24.
    f.op.processPreview(1, 2, 2, 3, 4, 5, 6, false);
    ASSERT_EQ(f.op.calls.size(), 1u);
    const auto& call = f.op.calls[0];
    EXPECT_EQ(call.operation, "processWindowChecked");
    EXPECT_EQ(call.sourceX, 4);
    EXPECT_EQ(call.sourceY, 8);
    EXPECT_EQ(call.width, 12);
    EXPECT_EQ(call.height, 16);
    EXPECT_EQ(call.destX, 20);
    EXPECT_EQ(call.destY, 24);

    expectOperatorException([&] { f.op.processPreview(1, 2, 2, 3, 4, 5, 6, true); }, "",
                            "This operator does not provide a fast preview");
    // One level below zero and one so high that 1 shifted left by it no longer fits a signed
    // 32-bit integer. Both must be refused instead of producing a meaningless scale.
    for (int level : {-1, 31}) {
        expectOperatorException([&] { f.op.processPreview(1, 2, level, 3, 4, 5, 6, false); },
                                "Invalid mip level passed to one of an operator's processing methods");
    }
    // Still the single call from the valid preview: neither the fast request nor the bad levels
    // reached a window method.
    EXPECT_EQ(f.op.calls.size(), 1u);
}

TEST(ImageOperator, BaseMipWindowRefusesAFastPreview)
{
    ImagesFixture f;
    // Both image arrays are null, yet the expected text is about the fast preview, so this refusal
    // does not depend on the images passed.
    expectOperatorException([&] { f.op.processWindowMip(0, 0, 1, 10, 10, 0, 0, nullptr, nullptr, true); }, "",
                            "This operator does not provide a fast preview");
}

// The reference image is the first one attached, searching the inputs in order and then the
// outputs. Its size and pixel format are always reported, whereas the element type is filled in
// only if the caller passes PET_UNKNOWN.
TEST(ImageOperator, DescribesTheFirstAttachedBufferForMissingOnes)
{
    using ProcessingEngine::PET_FLOAT;
    using ProcessingEngine::PET_UINT16;
    using ProcessingEngine::PET_UINT8;
    using ProcessingEngine::PET_UNKNOWN;
    using ProcessingEngine::PF_BGR;
    using ProcessingEngine::PF_RGB;
    using ProcessingEngine::PF_RGBA;
    using ProcessingEngine::PixelElementType;
    using ProcessingEngine::PixelFormat;
    RecordingOperator op(2, 1);
    // The two images differ in size, format and element type, so each reported value reveals which
    // image it came from.
    const auto second = std::make_shared<StubImage>(640, 480, PF_RGB, PET_UINT8);
    const auto output = std::make_shared<StubImage>(800, 600, PF_BGR, PET_UINT16);
    struct Row
    {
        const char* name;
        std::shared_ptr<Image> in0, in1, out0;
        // Element type the caller puts in before the call. In the last row PET_FLOAT survives
        // although the reference image is PET_UINT8.
        PixelElementType typeBefore;
        int width, height;
        PixelFormat format;
        PixelElementType type;
    };
    const Row rows[] = {
        {"first attached input", nullptr, second, output, PET_UNKNOWN, 640, 480, PF_RGB, PET_UINT8},
        {"output when no input", nullptr, nullptr, output, PET_UNKNOWN, 800, 600, PF_BGR, PET_UINT16},
        {"chosen element type kept", nullptr, second, output, PET_FLOAT, 640, 480, PF_RGB, PET_FLOAT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<Image> inputs[] = {row.in0, row.in1};
        const std::shared_ptr<Image> outputs[] = {row.out0};
        op.setIOBuffers(inputs, outputs);
        int width = 0;
        int height = 0;
        // Starts from a format that neither image has, so the comparison below passes only if the
        // call overwrites it.
        PixelFormat format = PF_RGBA;
        PixelElementType type = row.typeBefore;
        op.getIOBufferFormat(&width, &height, &format, &type);
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(height, row.height);
        EXPECT_EQ(format, row.format);
        EXPECT_EQ(type, row.type);
        // Every result pointer is optional; with all four null the call still has to succeed while
        // a buffer is attached.
        op.getIOBufferFormat(nullptr, nullptr, nullptr, nullptr);
    }

    op.clearIOBuffers();
    // A marker value: with no buffer left to describe, the call must throw before writing to any
    // result, so 7 has to survive.
    int width = 7;
    expectOperatorException(
        [&] { op.getIOBufferFormat(&width, nullptr, nullptr, nullptr); },
        "Cannot generate missing IO buffers when there are no existing IO buffers to use as a reference");
    EXPECT_EQ(width, 7);
}
} // namespace
