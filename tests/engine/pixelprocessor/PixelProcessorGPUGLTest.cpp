/*
 * Checks the operator that runs a pixel program on the GPU, by building small colour filter
 * programs, rendering float pictures through them in a GL context supplied by the fixture and
 * comparing read-back pixels with values computed on the CPU. A test usually goes through
 * makeOperator, hands raw image pointer arrays to one of the process calls, and judges the result
 * with expectPixelNear. For the callback tests, free functions append to a CallbackLog that
 * travels through the operator as its untyped user data, so order, arguments and uniform values
 * can be examined afterwards. Refusals are tested by message, together with signs that nothing had
 * started, such as an empty log or an empty shader use stack.
 */
#include "engine/pixelprocessor/PixelProcessorGPU.h"

#include "engine/operators/ImOpTIDFixedInputWindow.h"
#include "engine/operators/OperatorException.h"
#include "engine/operators/UniformParameter.h"
#include "engine/pixelprocessor/DTDImage.h"
#include "engine/pixelprocessor/PPAssignmentOperation.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPOutputAccessor.h"
#include "engine/pixelprocessor/PPUniformParameterGPU.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorGPUWorkarounds.h"
#include "engine/pixelprocessor/PixelProcessorMeta.h"
#include "foundation/GLShaderProgram.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageCPU.h"
#include "foundation/TiledImageGPU.h"
#include "support/FloatPictures.h"
#include "support/GLTestEnvironment.h"

#include "ColourFilterProgram.h"
#include "TestHelpers.h"
#include "engine/operators/OperatorTestSupport.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The GPU program operator on the test context: what construction makes of a
// program, where a render reads and writes, the callbacks around it, its
// refusals, and the driver probe.

namespace
{
using namespace ProcessingEngine;
using FloatPictures::Pixel;
using LumaretTest::expectPPError;
using OperatorTest::expectOperatorException;

using PixelProcessorGPUTest = GLContextFixture;

// out.r = 0.5 in.b + 0.1, out.g = in.r, out.b = 2 in.g - 0.25, column by
// column: no two columns alike, so a transposed matrix shows.
const float kShuffle[16] = {0, 1, 0, 0, 0, 0, 2, 0, 0.5f, 0, 0, 0, 0.1f, 0, -0.25f, 1};

// Lets a test name just the arguments it cares about. The driver comes second here but goes to the
// constructor after both callback groups, so the two orders must not be mixed up. The user data
// pointers are passed on raw: whatever they point to has to outlive each process call that may
// reach a callback.
std::shared_ptr<PixelProcessorGPU> makeOperator(const std::shared_ptr<PixelProcessor>& program,
                                                std::shared_ptr<ImOpTiledImageDriver> driver = nullptr,
                                                ImOpProcessFunc begin = nullptr, ImOpProcessFunc end = nullptr,
                                                void* processData = nullptr, ImOpPreviewFunc beginPreview = nullptr,
                                                ImOpPreviewFunc endPreview = nullptr, void* previewData = nullptr)
{
    return std::make_shared<PixelProcessorGPU>(program, begin, end, processData, beginPreview, endPreview, previewData,
                                               std::move(driver), nullptr);
}

// The clear matters: pixels that a render must leave alone are later expected to be exactly the
// zeros written here, and a new texture's contents would otherwise be undefined.
std::shared_ptr<ImageGPU> blankFloatGPU(unsigned width, unsigned height)
{
    auto image = std::make_shared<ImageGPU>(width, height, PF_RGBA, PET_FLOAT, false, nullptr);
    image->clear();
    return image;
}

// The tolerance is absolute, 1e-5 per component, which leaves room for float rounding on the GPU.
// The checks don't abort, so one bad pixel reports each of its wrong components, labelled with the
// given place.
void expectPixelNear(const Pixel& actual, const std::array<double, 4>& expected, const std::string& where)
{
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(actual[c], expected[c], 1e-5) << where << " component " << c;
    }
}

/// What the callbacks saw, in order.
struct CallbackLog
{
    // One entry per callback, whichever of the four fired. Images are compared by address, so the
    // raw pointers are meaningful just as long as the test keeps its images alive.
    struct Call
    {
        std::string name;
        ImageOperator* imageOperator;
        Image* input;
        Image* output;
        // Stays 0.0 for the process callbacks, which receive no scale; the preview callbacks store
        // the value they were given.
        double scale;
        UniformParameterList uniforms;
    };
    std::vector<Call> calls;
    // Written into the transform by the begin-process callback when set.
    const float* writeOnBegin = nullptr;
};

// The data pointer must be a CallbackLog, since the cast is unchecked. The call is logged first
// and the optional write follows, through the parameter in the received list, so it lands in the
// operator's own uniform. With writeOnBegin set, the program needs at least one uniform, and the
// pointer must lead to as many floats as that uniform holds, 16 for the colour filter.
void logBeginProcess(ImageOperator* op, Image** inputs, Image** outputs, UniformParameterList uniforms, void* data)
{
    auto& log = *static_cast<CallbackLog*>(data);
    log.calls.push_back(
        {"beginProcess", op, inputs ? inputs[0] : nullptr, outputs ? outputs[0] : nullptr, 0.0, uniforms});
    if (log.writeOnBegin) {
        uniforms.at(0)->setAll(log.writeOnBegin);
    }
}

void logEndProcess(ImageOperator* op, Image** inputs, Image** outputs, UniformParameterList uniforms, void* data)
{
    static_cast<CallbackLog*>(data)->calls.push_back(
        {"endProcess", op, inputs ? inputs[0] : nullptr, outputs ? outputs[0] : nullptr, 0.0, uniforms});
}

// The guards yield a null image for a null array, the kind that the test with a socketless program
// passes to processWindowMip.
void logBeginPreview(ImageOperator* op, Image** inputs, Image** outputs, double scale, UniformParameterList uniforms,
                     void* data)
{
    static_cast<CallbackLog*>(data)->calls.push_back(
        {"beginPreview", op, inputs ? inputs[0] : nullptr, outputs ? outputs[0] : nullptr, scale, uniforms});
}

void logEndPreview(ImageOperator* op, Image** inputs, Image** outputs, double scale, UniformParameterList uniforms,
                   void* data)
{
    static_cast<CallbackLog*>(data)->calls.push_back(
        {"endPreview", op, inputs ? inputs[0] : nullptr, outputs ? outputs[0] : nullptr, scale, uniforms});
}

// The two flags depend on the GL driver behind the test context, so this test holds on a driver
// that copes with both kinds of loop. The repeated getInstance call must give back the same
// object, not a second probe result.
TEST_F(PixelProcessorGPUTest, MesaHandlesBothProbesSoNothingIsReworked)
{
    const auto workarounds = PixelProcessorGPUWorkarounds::getInstance();
    ASSERT_NE(workarounds, nullptr);
    EXPECT_FALSE(workarounds->uniformLoopsUnsupported);
    EXPECT_FALSE(workarounds->nestedLoopsUnsupported);
    EXPECT_EQ(PixelProcessorGPUWorkarounds::getInstance(), workarounds);

    // A probe that does not link fails.
    EXPECT_FALSE(PixelProcessorGPUWorkarounds::probeShader("void main(void){ gl_FragColor = undefinedValue; }\n"));
}

TEST_F(PixelProcessorGPUTest, TakesTheProgramsSocketsAndUniforms)
{
    const auto program = LumaretTest::buildColourFilterWithHandles(kShuffle);
    const auto op = makeOperator(program);

    // The counts are fatal assertions because the lines below index socket 0, which would be out
    // of range if the sockets had not been taken over.
    ASSERT_EQ(op->getNumInputs(), 1u);
    ASSERT_EQ(op->getNumOutputs(), 1u);
    EXPECT_EQ(op->getInputName(0u), "input");
    EXPECT_EQ(op->getOutputName(0u), "output");
    EXPECT_EQ(op->getInputDescriptor(0u), program->getInputDescriptor(0)->getDataTypeDescriptor());
    EXPECT_EQ(op->getOutputDescriptor(0u), program->getOutputDescriptor(0)->getDataTypeDescriptor());

    ASSERT_EQ(op->getNumUniformParameters(), 1u);
    EXPECT_EQ(op->getUniformParameterIndex("transform"), 0);
    const auto transform = std::dynamic_pointer_cast<PPUniformParameterGPU>(op->getUniformParameter(0u));
    ASSERT_NE(transform, nullptr);
    // The operator's own copy, found in the linked program, holding the
    // program's value.
    EXPECT_NE(transform, program->getUniformParameter(0));
    // GL reports location -1 for a name that is not an active uniform of the linked program, so a
    // value of 0 or more shows that the lookup succeeded.
    EXPECT_GE(transform->getLocation(), 0);
    // Exact comparison is right here: the 16 floats are copied, never computed with.
    EXPECT_EQ(std::vector<float>(static_cast<const float*>(transform->getData()),
                                 static_cast<const float*>(transform->getData()) + 16),
              std::vector<float>(kShuffle, kShuffle + 16));
    // Every value was uploaded at construction.
    EXPECT_FALSE(transform->hasChanged());
}

TEST_F(PixelProcessorGPUTest, FiltersGenerateANewOperatorOnEveryRequest)
{
    PixelProcessorMeta filter(LumaretTest::buildColourFilterWithHandles(), nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, 0, std::make_shared<ImOpTIDFixedInputWindow>(1, 1));
    const auto first = filter.generatePixelProcessorImpl(PPT_GPU);
    const auto second = filter.generatePixelProcessorImpl(PPT_GPU);
    // The factory result is held by a more general pointer; the cast shows that asking for PPT_GPU
    // really gives the GPU class.
    ASSERT_NE(dynamic_cast<PixelProcessorGPU*>(first.get()), nullptr);
    ASSERT_NE(dynamic_cast<PixelProcessorGPU*>(second.get()), nullptr);
    EXPECT_NE(first, second);
    // Separate parameter objects keep a value set on one operator from showing up in the other,
    // although both come from one filter.
    EXPECT_NE(first->getUniformParameter(0u), second->getUniformParameter(0u));
    // Both share the filter's input window.
    EXPECT_EQ(first->getTiledImageDriver(), filter.getInputWindow());
    EXPECT_EQ(second->getTiledImageDriver(), filter.getInputWindow());
}

TEST_F(PixelProcessorGPUTest, RendersTheWindowFromSourceToDestination)
{
    const auto op = makeOperator(LumaretTest::buildColourFilterWithHandles(kShuffle));
    const auto picture = FloatPictures::makeVaried(9, 7);
    auto input = std::make_shared<ImageGPU>(*picture);
    auto output = blankFloatGPU(9, 7);

    // 3 x 2 pixels read from (2, 1) land at (5, 4); nothing else is written.
    Image* inputs[] = {input.get()};
    Image* outputs[] = {output.get()};
    // The arguments run source x and y, width and height, then destination x and y. Source and
    // destination differ on both axes, and width differs from height, so swapped arguments would
    // move or reshape the written block.
    op->processWindowChecked(2, 1, 3, 2, 5, 4, inputs, outputs);

    const auto result = FloatPictures::readBack(*output);
    for (unsigned y = 0; y < 7; ++y) {
        for (unsigned x = 0; x < 9; ++x) {
            const std::string where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            // Destination columns 5 to 7 and rows 4 to 5, which is 3 x 2 pixels from (5, 4).
            const bool inside = x >= 5 && x < 8 && y >= 4 && y < 6;
            // Destination minus source is (3, 3), so output (5, 4) is expected from picture (2, 1)
            // and output (7, 5) from (4, 2). The subtraction is unsigned and would wrap for x or y
            // below 3, but the conditional evaluates it just inside the block. As an example of
            // the filter, an input of (0.2, 0.4, 0.6, 1) gives r = 0.5 * 0.6 + 0.1 = 0.4, g = 0.2
            // and b = 2 * 0.4 - 0.25 = 0.55, with alpha still 1.
            const std::array<double, 4> expected =
                inside ? FloatPictures::transformed(kShuffle, FloatPictures::pixelAt(*picture, x - 3, y - 3))
                       : std::array<double, 4>{0, 0, 0, 0};
            expectPixelNear(FloatPictures::pixelAt(*result, x, y), expected, where);
        }
    }
}

TEST_F(PixelProcessorGPUTest, ValuesWrittenBetweenRendersReachTheNextRender)
{
    // Built without a matrix, the filter is expected to start as the identity, so the first render
    // must reproduce the picture.
    const auto op = makeOperator(LumaretTest::buildColourFilterWithHandles());
    const auto picture = FloatPictures::makeVaried(4, 3);
    auto input = std::make_shared<ImageGPU>(*picture);
    auto output = blankFloatGPU(4, 3);
    Image* inputs[] = {input.get()};
    Image* outputs[] = {output.get()};

    op->processChecked(inputs, outputs);
    expectPixelNear(FloatPictures::pixelAt(*FloatPictures::readBack(*output), 2, 1),
                    FloatPictures::transformed(LumaretTest::kIdentity4x4, FloatPictures::pixelAt(*picture, 2, 1)),
                    "identity");

    // Setting the value just marks the parameter as changed; the next render has to upload it and
    // clear the mark, which the two checks around that render pin down. The same operator and
    // images are reused, so a stale uniform would show as an unshuffled pixel.
    op->getUniformParameter("transform")->setAll(kShuffle);
    EXPECT_TRUE(op->uniformParametersChanged());
    op->processChecked(inputs, outputs);
    EXPECT_FALSE(op->uniformParametersChanged());
    expectPixelNear(FloatPictures::pixelAt(*FloatPictures::readBack(*output), 2, 1),
                    FloatPictures::transformed(kShuffle, FloatPictures::pixelAt(*picture, 2, 1)), "shuffle");
}

TEST_F(PixelProcessorGPUTest, ProcessCallbacksFrameTheDrawAndMayStillChangeUniforms)
{
    // Declared before the operator, so it is destroyed after it and the raw pointer handed over as
    // user data stays valid throughout.
    CallbackLog log;
    // The program itself starts with the identity. A shuffled result can therefore come from
    // nowhere but the begin callback, which means uniforms must be uploaded after that callback
    // and before the draw.
    log.writeOnBegin = kShuffle;
    const auto op =
        makeOperator(LumaretTest::buildColourFilterWithHandles(), nullptr, logBeginProcess, logEndProcess, &log);
    const auto picture = FloatPictures::makeVaried(4, 3);
    auto input = std::make_shared<ImageGPU>(*picture);
    auto output = blankFloatGPU(4, 3);
    Image* inputs[] = {input.get()};
    Image* outputs[] = {output.get()};
    op->processChecked(inputs, outputs);

    // Fatal, because the two entries are indexed right after. Exactly two calls also rules out a
    // callback that fires twice for one render.
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].name, "beginProcess");
    EXPECT_EQ(log.calls[1].name, "endProcess");
    for (const auto& call : log.calls) {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(call.imageOperator, op.get());
        EXPECT_EQ(call.input, input.get());
        EXPECT_EQ(call.output, output.get());
        // A copy of the list, holding the operator's own parameters.
        ASSERT_EQ(call.uniforms.size(), 1u);
        EXPECT_EQ(call.uniforms[0], op->getUniformParameter(0u));
    }
    // The write of the begin callback is in this very render.
    expectPixelNear(FloatPictures::pixelAt(*FloatPictures::readBack(*output), 3, 2),
                    FloatPictures::transformed(kShuffle, FloatPictures::pixelAt(*picture, 3, 2)), "(3, 2)");
}

TEST_F(PixelProcessorGPUTest, RefusesMissingImagesBeforeAnyCallback)
{
    CallbackLog log;
    const auto op =
        makeOperator(LumaretTest::buildColourFilterWithHandles(), nullptr, logBeginProcess, logEndProcess, &log);
    auto image = blankFloatGPU(4, 4);
    // Typed as ImageGPU because processWindowGPU is called directly here, not through the general
    // Image entry points the other render tests use.
    ImageGPU* present[] = {image.get()};
    ImageGPU* missing[] = {nullptr};
    const std::string inputs = "Missing input images when trying to use a pixel processor";
    const std::string outputs = "Missing output images when trying to use a pixel processor";
    struct Row
    {
        const char* name;
        ImageGPU** inputs;
        ImageGPU** outputs;
        // A reference, so the two message strings above must outlive the rows; they do, being
        // locals of the same test declared earlier.
        const std::string& details;
    };
    const Row rows[] = {
        {"no input image", missing, present, inputs},
        {"no input array", nullptr, present, inputs},
        {"no output image", present, missing, outputs},
        {"no output array", present, nullptr, outputs},
    };
    // A null array and an array holding a null image must end in the same message. The log is
    // shared by the four rows and never cleared, so it has to stay empty through all of them.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectOperatorException([&] { op->processWindowGPU(0, 0, 4, 4, 0, 0, row.inputs, row.outputs); }, row.details);
        EXPECT_TRUE(log.calls.empty());
    }
    // A refusal must not leave a shader program in use, or later drawing in this context would run
    // with it.
    EXPECT_EQ(GLShaderProgram::getUseStackDepth(), 0u);
}

TEST_F(PixelProcessorGPUTest, RefusesAProgramThatNeverReadsItsInput)
{
    // output = vec4(0.5): the compiler drops the unread sampler, which then
    // cannot be given its texture unit.
    auto program = std::make_shared<PixelProcessor>(1, 1);
    PixelProcessor* p = program.get();
    auto image = std::make_shared<DTDImage>();
    auto input = std::make_shared<PPDataTypeDescriptor>("input", p, image);
    program->setSocketType(input, PPST_INPUT, 0);
    auto output = std::make_shared<PPDataTypeDescriptor>("output", p, image);
    program->setSocketType(output, PPST_OUTPUT, 0);
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // The one operation assigns a constant to the output. The input socket is declared but no
    // operation refers to it, which is what makes its sampler inactive.
    program->addOperation(std::make_shared<PPAssignmentOperation>(p, std::make_shared<PPOutputAccessor>(p, output),
                                                                  std::make_shared<PPVectorConstant>(half, 4, p)));

    // The exception comes out of the constructor, so no operator ever exists. The message carries
    // two names: the one getName returns, used for the sampler in the shader, and the socket name
    // given to the descriptor, in parentheses.
    expectPPError([&] { makeOperator(program); }, PPE_COMPILATION_FAILED,
                  "Could not find uniform sampler2D called " + input->getName() + " (input: input)");
    EXPECT_EQ(GLShaderProgram::getUseStackDepth(), 0u);
}

TEST_F(PixelProcessorGPUTest, ReportsTheLogOfAFailedLink)
{
    const auto op = makeOperator(LumaretTest::buildColourFilterWithHandles());
    // Caught by hand because the wording of a compile log differs between drivers. Just the
    // undeclared identifier is searched for, since a useful log has to mention it.
    try {
        op->compileProgram("void main(){ gl_FragColor = undeclaredColour; }\n");
        // Reached when nothing was thrown; without it the test would pass silently on a program
        // that linked.
        ADD_FAILURE() << "linked";
    } catch (const PixelProcessorException& e) {
        EXPECT_EQ(e.getPPErrorType(), PPE_COMPILATION_FAILED);
        EXPECT_NE(e.getDetails().find("undeclaredColour"), std::string::npos) << e.getDetails();
    }
}

TEST_F(PixelProcessorGPUTest, PreviewHandsTheCallbacksOneOverLevelPlusOne)
{
    // A program without sockets: the preview path runs without images.
    CallbackLog log;
    const auto op = makeOperator(std::make_shared<PixelProcessor>(0, 0), nullptr, nullptr, nullptr, nullptr,
                                 logBeginPreview, logEndPreview, &log);
    // The scale is 1 / (level + 1), not a halving per level: level 2 gives 1/3, where halving
    // would give 1/4. Levels 0 and 1 agree under both rules, so levels 2 and 3 are the rows that
    // tell them apart.
    const struct
    {
        int level;
        double scale;
    } rows[] = {{0, 1.0}, {1, 0.5}, {2, 1.0 / 3.0}, {3, 0.25}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        // Cleared for each row so that the count of two and the indices 0 and 1 refer to this
        // level alone.
        log.calls.clear();
        op->processWindowMip(0, 0, row.level, 8, 8, 0, 0, nullptr, nullptr, false);
        ASSERT_EQ(log.calls.size(), 2u);
        EXPECT_EQ(log.calls[0].name, "beginPreview");
        EXPECT_EQ(log.calls[1].name, "endPreview");
        EXPECT_EQ(log.calls[0].imageOperator, op.get());
        EXPECT_DOUBLE_EQ(log.calls[0].scale, row.scale);
        EXPECT_DOUBLE_EQ(log.calls[1].scale, row.scale);
    }
    log.calls.clear();
    // One level below zero and one far too high. Both must be refused before the begin callback,
    // hence the log is emptied first and checked after the loop.
    for (const int level : {-1, 31}) {
        expectOperatorException([&] { op->processWindowMip(0, 0, level, 8, 8, 0, 0, nullptr, nullptr, false); },
                                "Invalid mip level passed to one of an operator's processing methods");
    }
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(PixelProcessorGPUTest, PreviewBringsUniformsUpToDateBetweenTheCallbacks)
{
    CallbackLog log;
    const auto op = makeOperator(LumaretTest::buildColourFilterWithHandles(), nullptr, nullptr, nullptr, nullptr,
                                 logBeginPreview, logEndPreview, &log);
    // At 32 x 24 the base image fits in one 64 x 64 tile. Level 1 is half that on each axis, 16 x
    // 12, which is the window size used below.
    auto level0 = [] {
        return std::make_shared<TiledImageGPU>(32, 24, PF_RGBA, PET_FLOAT, 64, 64, 2, false, nullptr, nullptr);
    };
    MipMappedImage input(level0());
    MipMappedImage output(level0());
    MipMappedImage* inputs[] = {&input};
    MipMappedImage* outputs[] = {&output};

    // Leaves a pending change, so the preview has something to upload. No pixels are compared in
    // this test; the uniform state is the evidence.
    op->getUniformParameter(0u)->setAll(kShuffle);
    op->processWindowMip(0, 0, 1, 16, 12, 0, 0, inputs, outputs, false);
    ASSERT_EQ(log.calls.size(), 2u);
    for (const auto& call : log.calls) {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(call.input, &input);
        EXPECT_EQ(call.output, &output);
    }
    // Uploaded for the callbacks' own drawing.
    EXPECT_FALSE(op->uniformParametersChanged());
    // Starts as zeros, which differ from the shuffle matrix, so a query that wrote nothing could
    // not pass.
    GLfloat uploaded[16] = {};
    const GLhandleARB handle = op->getShaderProgram()->getHandle();
    const auto transform = std::dynamic_pointer_cast<PPUniformParameterGPU>(op->getUniformParameter(0u));
    // Reads the value back from the GL program object itself. The changed flag alone would not
    // prove that the right numbers arrived there.
    glGetUniformfvARB(handle, transform->getLocation(), uploaded);
    EXPECT_EQ(std::vector<float>(uploaded, uploaded + 16), std::vector<float>(kShuffle, kShuffle + 16));

    log.calls.clear();
    // The array exists but its image is null. As with the full render, this must be refused before
    // the begin callback runs.
    MipMappedImage* missing[] = {nullptr};
    expectOperatorException([&] { op->processWindowMip(0, 0, 1, 16, 12, 0, 0, missing, outputs, false); },
                            "Missing input images when trying to use a pixel processor");
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(PixelProcessorGPUTest, WithoutAFixedWindowOnlySingleTileImagesAreProcessed)
{
    // No tiled image driver is passed, so the operator has no fixed input window to split an image
    // by.
    const auto op = makeOperator(LumaretTest::buildColourFilterWithHandles(kShuffle));
    // Fills the tiles on the CPU first and then builds the GPU image from them. Null content skips
    // the copy, which is used for the outputs.
    auto tiled = [](unsigned width, unsigned height, const std::shared_ptr<ImageCPU>& content) {
        TiledImageCPU cpu(width, height, PF_RGBA, PET_FLOAT, 64, 64, 2, nullptr, nullptr);
        if (content) {
            cpu.copy(*content);
        }
        return std::make_shared<TiledImageGPU>(cpu);
    };

    // 40 x 30 fits in a single 64 x 64 tile and is rendered; 100 x 80 further down exceeds the
    // tile on both axes, so it needs several and is refused.
    const auto small = FloatPictures::makeVaried(40, 30);
    auto smallIn = tiled(40, 30, small);
    auto smallOut = tiled(40, 30, nullptr);
    Image* inputs[] = {smallIn.get()};
    Image* outputs[] = {smallOut.get()};
    op->processChecked(inputs, outputs);
    expectPixelNear(FloatPictures::pixelAt(*FloatPictures::readBack(*smallOut), 37, 21),
                    FloatPictures::transformed(kShuffle, FloatPictures::pixelAt(*small, 37, 21)), "(37, 21)");

    auto largeIn = tiled(100, 80, FloatPictures::makeVaried(100, 80));
    auto largeOut = tiled(100, 80, nullptr);
    // The arrays are reused, but they hold raw pointers, so the new images are kept in locals
    // until the call is over.
    inputs[0] = largeIn.get();
    outputs[0] = largeOut.get();
    expectOperatorException([&] { op->processChecked(inputs, outputs); },
                            "ProcessingEngine::PixelProcessorGPU::processWindow can't process random access tiled "
                            "images yet.");
}

TEST_F(PixelProcessorGPUTest, RenderIsUnaffectedByTheCallersStateAndRestoresIt)
{
    const auto op = makeOperator(LumaretTest::buildColourFilterWithHandles(kShuffle));
    const auto picture = FloatPictures::makeVaried(5, 4);
    auto input = std::make_shared<ImageGPU>(*picture);
    auto output = blankFloatGPU(5, 4);
    Image* inputs[] = {input.get()};
    Image* outputs[] = {output.get()};

    // State a display panel might leave: blending that keeps the target,
    // a one-pixel scissor box, a colour mask, another texture unit with a
    // texture of its own.
    GLuint unrelated = 0;
    glGenTextures(1, &unrelated);
    glActiveTexture(GL_TEXTURE3);
    // Bound to the same target the input uses, so a render that binds its input on this unit
    // without restoring it would displace this texture and be noticed.
    glBindTexture(input->getTarget(), unrelated);
    glEnable(GL_BLEND);
    // With these factors the result is 0 * source + 1 * target, so a render that left blending on
    // would keep the cleared output unchanged.
    glBlendFunc(GL_ZERO, GL_ONE);
    glEnable(GL_SCISSOR_TEST);
    // If this box stayed in force, pixel (0, 0) alone could be written.
    glScissor(0, 0, 1, 1);
    // Blocks green and alpha, so with this mask in force those two components would remain 0.
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);

    op->processChecked(inputs, outputs);

    // All state is read into locals before anything is reset or checked. The active unit comes
    // first because the binding query that follows answers for whichever unit is active; the two
    // results are meaningful together.
    GLint activeUnit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    GLint boundOnUnit3 = 0;
    // The binding is queried with a different constant for each texture target, so the choice has
    // to follow the input's target.
    glGetIntegerv(input->getTarget() == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_RECTANGLE_ARB,
                  &boundOnUnit3);
    glBindTexture(input->getTarget(), 0);
    glDeleteTextures(1, &unrelated);
    GLint scissor[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    const bool blend = glIsEnabled(GL_BLEND);
    const bool scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    // Puts the context back to plain drawing before the read-back at the end and before other GL
    // work, and does so ahead of the checks, so their outcome has no influence on it.
    glActiveTexture(GL_TEXTURE0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_BLEND);

    EXPECT_EQ(activeUnit, GL_TEXTURE3);
    EXPECT_EQ(static_cast<GLuint>(boundOnUnit3), unrelated);
    EXPECT_TRUE(blend);
    EXPECT_TRUE(scissorTest);
    EXPECT_EQ(scissor[2], 1);
    EXPECT_EQ(mask[1], GL_FALSE);
    EXPECT_EQ(mask[0], GL_TRUE);
    // The input samples nearest texels only for the render; it keeps its own
    // filtering.
    glBindTexture(input->getTarget(), input->getTexture());
    // Filtering belongs to the texture object, not to the unit, so binding the input's texture
    // again is enough to read what the render left behind.
    GLint minFilter = 0;
    GLint magFilter = 0;
    glGetTexParameteriv(input->getTarget(), GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(input->getTarget(), GL_TEXTURE_MAG_FILTER, &magFilter);
    glBindTexture(input->getTarget(), 0);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);

    const auto result = FloatPictures::readBack(*output);
    // Pixel (0, 0) lies inside the scissor box, while the opposite corner (4, 3) and the inner
    // pixel (2, 1) lie outside it, so a render limited by the box would fail at the latter two.
    for (const auto& at : {std::array<unsigned, 2>{0, 0}, {4, 3}, {2, 1}}) {
        expectPixelNear(FloatPictures::pixelAt(*result, at[0], at[1]),
                        FloatPictures::transformed(kShuffle, FloatPictures::pixelAt(*picture, at[0], at[1])),
                        "(" + std::to_string(at[0]) + ", " + std::to_string(at[1]) + ")");
    }
}
} // namespace
