/*
 * Checks which windows and images an image operator hands to its processing methods when its
 * buffers are mip-mapped. The buffers go in through setIOBuffers, followed by processIOBuffers or
 * processPreview, or straight into processWindowMip as raw pointer arrays. Recording operators log
 * each request, and the log that gained an entry shows the route taken: `calls` for level-0
 * windows, `mipCalls` for mip windows. One test also reads mip levels back from the card to see
 * which pixels were refreshed.
 */
#include "engine/operators/ImageOperator.h"

#include "OperatorTestSupport.h"
#include "foundation/ImageCPU.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageCPU.h"
#include "foundation/TiledImageGPU.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The entry points of image operators over mip-mapped buffers, which live on
// the graphics card.

namespace
{
using namespace ProcessingEngine;
using OperatorTest::expectOperatorException;
using OperatorTest::RecordingOperator;

// Level 0 is the coded picture, uploaded as a tiled GPU image. The base mip window test passes
// false for `autoUpdate`, since it clears and reads levels 1 and 2 itself.
std::shared_ptr<MipMappedImage> codedMipMapped(unsigned width, unsigned height, bool autoUpdate = true)
{
    const auto coded = CodedImages::makeCoded(width, height);
    auto level0 = std::make_shared<TiledImageGPU>(*coded);
    return std::make_shared<MipMappedImage>(level0, autoUpdate);
}

/// Records the mip windows it is asked for instead of processing them.
class MipRecordingOperator : public RecordingOperator
{
public:
    MipRecordingOperator() : RecordingOperator(1, 1) {}

    // Does not call the base class version, so a preview that takes the mip route leaves `calls`
    // empty. Only the first entry of each array is read, so both arrays must hold at least one
    // element.
    void processWindowMip(int x, int y, int level, int width, int height, int destX, int destY, MipMappedImage** inputs,
                          MipMappedImage** outputs, bool fast) override
    {
        mipCalls.push_back({x, y, level, width, height, destX, destY, inputs[0], outputs[0], fast});
    }

    // The field order must match the braced list in processWindowMip: with seven ints in a row, a
    // swapped pair would still compile.
    struct MipCall
    {
        int x, y, level, width, height, destX, destY;
        MipMappedImage* input;
        MipMappedImage* output;
        bool fast;
    };
    std::vector<MipCall> mipCalls;
};

class ImageOperatorMipTest : public GLContextFixture
{};

TEST_F(ImageOperatorMipTest, MipMappedBuffersStandForTheirLevelZero)
{
    const auto input = codedMipMapped(64, 48);
    const auto output = codedMipMapped(64, 48);
    RecordingOperator op(1, 1);
    const std::shared_ptr<Image> inputs[] = {input};
    const std::shared_ptr<Image> outputs[] = {output};
    op.setIOBuffers(inputs, outputs);
    // No window is passed here, so the 64 x 48 expected below has to come from the buffers.
    op.processIOBuffers();
    ASSERT_EQ(op.calls.size(), 1u);
    EXPECT_EQ(op.calls[0].width, 64);
    EXPECT_EQ(op.calls[0].height, 48);
    EXPECT_EQ(op.calls[0].inputs[0], input->getLevel0().get());
    EXPECT_EQ(op.calls[0].outputs[0], output->getLevel0().get());
}

TEST_F(ImageOperatorMipTest, PreviewOfMipMappedBuffersGoesToTheMipWindow)
{
    const auto input = codedMipMapped(64, 48);
    const auto output = codedMipMapped(64, 48);
    MipRecordingOperator op;
    const std::shared_ptr<Image> inputs[] = {input};
    const std::shared_ptr<Image> outputs[] = {output};
    op.setIOBuffers(inputs, outputs);
    // Seven different numbers, so that two exchanged arguments show up in the expectations below.
    op.processPreview(1, 2, 3, 4, 5, 6, 7, true);
    ASSERT_EQ(op.mipCalls.size(), 1u);
    const auto& call = op.mipCalls[0];
    EXPECT_EQ(call.x, 1);
    EXPECT_EQ(call.y, 2);
    EXPECT_EQ(call.level, 3);
    EXPECT_EQ(call.width, 4);
    EXPECT_EQ(call.height, 5);
    EXPECT_EQ(call.destX, 6);
    EXPECT_EQ(call.destY, 7);
    EXPECT_EQ(call.input, input.get());
    EXPECT_EQ(call.output, output.get());
    EXPECT_TRUE(call.fast);
    EXPECT_TRUE(op.calls.empty());

    // One plain buffer among them: the level-0 window instead.
    const auto plain = std::make_shared<OperatorTest::StubImage>(64, 48);
    const std::shared_ptr<Image> plainOutputs[] = {plain};
    op.setIOBuffers(inputs, plainOutputs);
    op.processPreview(1, 2, 1, 4, 5, 6, 7, false);
    // Still the one entry from the first preview, because the log is not reset in between.
    EXPECT_EQ(op.mipCalls.size(), 1u);
    ASSERT_EQ(op.calls.size(), 1u);
    // A level-1 pixel spans two level-0 pixels along each axis, so a width of 4 becomes 4 x 2 = 8.
    EXPECT_EQ(op.calls[0].width, 8);
    EXPECT_EQ(op.calls[0].inputs[0], input->getLevel0().get());
}

TEST_F(ImageOperatorMipTest, BaseMipWindowRefreshesTheLevelsAboveLevelZero)
{
    // Levels 1 and 2 start cleared; level 0 holds the coded picture. The base
    // mip window at level 1 over (0, 0, 16, 16) covers level-0 pixels 0 to 31,
    // so afterwards level 1 shows the picture in its first 16 x 16 pixels and
    // level 2 in its first 8 x 8, and both stay clear beyond.
    const auto input = codedMipMapped(64, 64, false);
    const auto output = codedMipMapped(64, 64, false);
    for (std::uint32_t level = 1; level <= 2; ++level) {
        output->getMipmap(level, TA_WRITE)->clear();
    }
    RecordingOperator op(1, 1);
    MipMappedImage* inputs[] = {input.get()};
    MipMappedImage* outputs[] = {output.get()};
    op.processWindowMip(0, 0, 1, 16, 16, 0, 0, inputs, outputs, false);

    ASSERT_EQ(op.calls.size(), 1u);
    EXPECT_EQ(op.calls[0].width, 32);
    EXPECT_EQ(op.calls[0].height, 32);
    // The operator gets the mip-mapped buffer itself here, not its level-0 image as in
    // processIOBuffers. The cast gives both sides the same pointer type.
    EXPECT_EQ(op.calls[0].outputs[0], static_cast<Image*>(output.get()));

    struct Probe
    {
        std::uint32_t level;
        unsigned x, y;
        bool refreshed;
    };
    // (15, 15) and (7, 7) are the last refreshed pixels of levels 1 and 2; (20, 3) and (9, 1) lie
    // beyond the refreshed area in x only.
    const Probe probes[] = {
        {1, 5, 7, true}, {1, 15, 15, true}, {1, 20, 3, false}, {2, 3, 2, true}, {2, 7, 7, true}, {2, 9, 1, false},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE("level " + std::to_string(probe.level) + " (" + std::to_string(probe.x) + ", " +
                     std::to_string(probe.y) + ")");
        // Casting to a reference throws if the level is not a tiled GPU image, so a wrong type
        // ends the test instead of giving a null pointer.
        TiledImageCPU readBack(dynamic_cast<TiledImageGPU&>(*output->getMipmap(probe.level, TA_READ)));
        const auto& tile = dynamic_cast<ImageCPU&>(*readBack.getTileByIdx(0, TA_READ));
        const CodedImages::Pixel pixel = CodedImages::pixelAt(tile, probe.x, probe.y);
        // Alpha tells the two states apart: 255 marks a pixel of the coded picture, and a cleared
        // pixel must show something else.
        EXPECT_EQ(pixel[3] == 255, probe.refreshed);
    }
}

TEST_F(ImageOperatorMipTest, BaseMipWindowRefusesMissingOutputs)
{
    const auto input = codedMipMapped(16, 16);
    RecordingOperator op(1, 1);
    MipMappedImage* inputs[] = {input.get()};
    // An output can be missing in two ways, each with its own message: no array at all, or an
    // array whose entry is null. The input is valid in both calls, so only the output can cause
    // the exception.
    MipMappedImage* missing[] = {nullptr};
    expectOperatorException([&] { op.processWindowMip(0, 0, 0, 4, 4, 0, 0, inputs, nullptr, false); },
                            "A NULL pointer was passed to one of an operator's processing methods");
    expectOperatorException([&] { op.processWindowMip(0, 0, 0, 4, 4, 0, 0, inputs, missing, false); },
                            "Corrupt data was passed to one of an operator's processing methods");
}
} // namespace
