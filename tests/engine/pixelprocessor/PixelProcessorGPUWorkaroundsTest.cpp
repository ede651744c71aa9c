#include "engine/pixelprocessor/PixelProcessorGPUWorkarounds.h"

#include "engine/pixelprocessor/PPCodeBlock.h"
#include "engine/pixelprocessor/PPExtraUniformParameterGPU.h"
#include "engine/pixelprocessor/PPFunction.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPUniformFreezeInfo.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

#include "ColourFilterProgram.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The driver workarounds with forced flags, without a driver: which programs
// need a rework at all. (The probes themselves run in the GL tests.)

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;

std::shared_ptr<PPForLoop> makeLoop(PixelProcessor& program)
{
    // The header operations are stored unchecked; constants stand for them.
    return std::make_shared<PPForLoop>(&program, std::make_shared<PPScalarConstant>(0, &program),
                                       std::make_shared<PPScalarConstant>(1, &program),
                                       std::make_shared<PPScalarConstant>(2, &program));
}

struct ReworkResult
{
    std::shared_ptr<PixelProcessor> rework;
    std::vector<std::shared_ptr<PPUniformFreezeInfo>> freezeRecords;
    std::vector<std::shared_ptr<PPExtraUniformParameterGPU>> extraUniforms;
    bool keepSource = false;
};

ReworkResult rework(PixelProcessorGPUWorkarounds& workarounds, const std::shared_ptr<PixelProcessor>& program)
{
    ReworkResult result;
    result.rework =
        workarounds.reworkPixelProcessor(program, result.freezeRecords, result.extraUniforms, result.keepSource);
    return result;
}

TEST(PixelProcessorGPUWorkarounds, ProgramsWithoutLoopsAreNeverReworked)
{
    // Both passes rewrite loops only, so whatever the driver, the colour
    // filter is generated as it was built.
    struct Row
    {
        const char* name;
        bool uniformLoops;
        bool nestedLoops;
    };
    const Row rows[] = {
        {"driver handles both probes", false, false},
        {"uniform-bound loops unsupported", true, false},
        {"nested loops unsupported", false, true},
        {"both unsupported", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PixelProcessorGPUWorkarounds workarounds(row.uniformLoops, row.nestedLoops);
        const ReworkResult result = rework(workarounds, LumaretTest::buildColourFilterWithHandles());
        EXPECT_EQ(result.rework, nullptr);
        EXPECT_TRUE(result.freezeRecords.empty());
        EXPECT_TRUE(result.extraUniforms.empty());
        EXPECT_FALSE(result.keepSource);
    }
}

TEST(PixelProcessorGPUWorkarounds, ProgramsWithLoopsAreLeftAloneOnlyWhereTheDriverRunsThem)
{
    auto program = std::make_shared<PixelProcessor>(0, 0);
    program->addOperation(makeLoop(*program));

    PixelProcessorGPUWorkarounds capable(false, false);
    EXPECT_EQ(rework(capable, program).rework, nullptr);

    // A loop whose header is not a counter over a comparison meets neither
    // rework's conditions: even a limited driver gets it unchanged.
    for (const bool uniformLoops : {true, false}) {
        SCOPED_TRACE(uniformLoops ? "uniform-bound loops unsupported" : "nested loops unsupported");
        PixelProcessorGPUWorkarounds limited(uniformLoops, !uniformLoops);
        const ReworkResult result = rework(limited, program);
        EXPECT_EQ(result.rework, nullptr);
        EXPECT_TRUE(result.freezeRecords.empty());
        EXPECT_TRUE(result.extraUniforms.empty());
        EXPECT_FALSE(result.keepSource);
    }
}

TEST(PixelProcessorGPUWorkarounds, CollectsLoopsDepthFirstThroughBlocks)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    PixelProcessor& p = *program;
    auto outer = makeLoop(p);
    auto inner = makeLoop(p);
    auto innermost = makeLoop(p);
    auto block = std::make_shared<PPCodeBlock>(&p);
    auto inBlock = makeLoop(p);
    auto last = makeLoop(p);

    // main: outer { inner { innermost } }, a statement, block { inBlock }, last
    program->addOperation(outer);
    outer->addOperation(inner);
    inner->addOperation(innermost);
    program->addOperation(std::make_shared<PPScalarConstant>(3, &p));
    program->addOperation(block);
    block->addOperation(inBlock);
    program->addOperation(last);

    std::vector<std::shared_ptr<PPForLoop>> loops;
    PixelProcessorGPUWorkarounds::collectForLoops(*program->getFunction(0), loops);
    const std::vector<std::shared_ptr<PPForLoop>> expected = {outer, inner, innermost, inBlock, last};
    EXPECT_EQ(loops, expected);
}
} // namespace
