/*
 * Feeds small programs to PixelProcessorGPUWorkarounds and checks what comes back, with two
 * constructor flags standing for a driver that lacks uniform-bound loops or nested loops. Programs
 * go through rework(), which gathers the reworked copy and the outputs filled beside it; a null
 * copy means that the program is used as it stands. A nest that can merge comes back as one loop
 * with a table of counter pairs and a run count, and uniforms that bound a loop come back frozen.
 * The steps beneath are also tested alone: collecting loops, counting their runs, and replaying a
 * start value after a uniform has changed.
 */
#include "engine/pixelprocessor/PixelProcessorGPUWorkarounds.h"

#include "engine/pixelprocessor/PPCodeBlock.h"
#include "engine/pixelprocessor/PPExtraUniformParameterGPU.h"
#include "engine/pixelprocessor/PPFunction.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPUniformFreezeInfo.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

#include "engine/pixelprocessor/PPAlgebraicOperation.h"
#include "engine/pixelprocessor/PPForLoopIterationsCalculator.h"
#include "engine/pixelprocessor/PixelProcessorGLSLGenerator.h"
#include "engine/pixelprocessor/PixelProcessorRework.h"

#include "ColourFilterProgram.h"
#include "LoopPrograms.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

// The driver workarounds with forced flags, without a driver: which programs
// need a rework at all. (The probes themselves run in the GL tests.)

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;

// Gives a loop that collectForLoops finds but whose header has no counter, comparison or step to
// analyse. The caller still has to add it to a program or to another body.
std::shared_ptr<PPForLoop> makeLoop(PixelProcessor& program)
{
    // The header operations are stored unchecked; constants stand for them.
    return std::make_shared<PPForLoop>(&program, std::make_shared<PPScalarConstant>(0, &program),
                                       std::make_shared<PPScalarConstant>(1, &program),
                                       std::make_shared<PPScalarConstant>(2, &program));
}

// Holds the returned copy together with its side outputs, so that a test can check one against the
// other.
struct ReworkResult
{
    // Null when the program is left as it was; the side outputs are then expected to be untouched.
    std::shared_ptr<PixelProcessor> rework;
    // Indexed like the uniform parameters of the rework, with null for a uniform that is not
    // frozen. It stays empty when there is no rework.
    std::vector<std::shared_ptr<PPUniformFreezeInfo>> freezeRecords;
    // After a merge, entry 0 is the table of counter pairs and entry 1 the run count.
    std::vector<std::shared_ptr<PPExtraUniformParameterGPU>> extraUniforms;
    // Expected to be true once a value has been frozen into the source, and false when nested
    // loops are the only limit.
    bool keepSource = false;
};

// Starts from empty outputs on each call. If the rework throws, they are lost with the local
// result, so the test of a failed rework calls reworkPixelProcessor itself.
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
        // For both flags, true means that the driver cannot run such loops, so a pair of false
        // values is the capable driver.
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
        // Exactly one limit is set in each round, so each pass has to turn the loop down by itself
        // and cannot hide behind the other.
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
    // Function 0 is the main function, where the program's own addOperation put the statements
    // above.
    PixelProcessorGPUWorkarounds::collectForLoops(*program->getFunction(0), loops);
    // A loop comes before the loops in its body, and neighbours come in the order they were added;
    // the constant is passed over and the block is entered. The shared pointers compare by
    // address, so a copy of a loop would not match.
    const std::vector<std::shared_ptr<PPForLoop>> expected = {outer, inner, innermost, inBlock, last};
    EXPECT_EQ(loops, expected);
}
} // namespace

namespace
{
using LumaretTest::LoopBound;
using LumaretTest::LoopHeader;
using LumaretTest::LoopProgramBuilder;

// How often the header runs when simply run: -1 beyond 1000 runs.
int simulate(int start, int comparison, int end, int step, bool variableOnLeft)
{
    int runs = 0;
    // The condition is tested before each run, so a header that is false at the start gives 0. The
    // counter is a long long because up to 1000 steps could carry an int past its range, and
    // overflow there would be undefined.
    for (long long i = start;; i += step) {
        const long long left = variableOnLeft ? i : end;
        const long long right = variableOnLeft ? end : i;
        bool holds = false;
        switch (comparison) {
        case PPOP_EQUAL:
            holds = left == right;
            break;
        case PPOP_NOT_EQUAL:
            holds = left != right;
            break;
        case PPOP_LESS:
            holds = left < right;
            break;
        case PPOP_GREATER:
            holds = left > right;
            break;
        case PPOP_LESS_EQUAL:
            holds = left <= right;
            break;
        // Whatever has no case above is taken as PPOP_GREATER_EQUAL, the one comparison in the
        // rows that is not listed.
        default:
            holds = left >= right;
            break;
        }
        if (!holds)
            return runs;
        // A header such as 0 < 5 by -1 stays true, so the 1001st run gives up. The same -1 is
        // expected from calcIterationCount for headers without an end.
        if (++runs > 1000)
            return -1;
    }
}

// Returns the first loop in collection order, which for a nest is the outer one, or null if the
// program has none.
std::shared_ptr<PPForLoop> firstLoop(const PixelProcessor& program)
{
    std::vector<std::shared_ptr<PPForLoop>> loops;
    PixelProcessorGPUWorkarounds::collectForLoops(*program.getFunction(0), loops);
    return loops.empty() ? nullptr : loops.front();
}

TEST(PixelProcessorGPUWorkarounds, IterationCountsAgreeWithRunningTheHeader)
{
    struct Row
    {
        int start;
        int comparison;
        int end;
        int step;
    };
    // Some rows worked out with the counter on the left: 0 < 10 by 3 runs for 0, 3, 6 and 9, so 4
    // times. -4 != 8 by 4 reaches 8 after 3 runs, while -4 != 7 by 4 steps over 7 and gives -1. 3
    // == 3 by 1 runs once, since 4 already differs.
    const Row rows[] = {
        {0, PPOP_LESS, 5, 1},       {0, PPOP_LESS, 10, 3},         {2, PPOP_LESS_EQUAL, 11, 3},
        {5, PPOP_LESS, 5, 1},       {9, PPOP_GREATER, 0, -2},      {9, PPOP_GREATER_EQUAL, 0, -3},
        {-4, PPOP_NOT_EQUAL, 8, 4}, {-4, PPOP_NOT_EQUAL, 7, 4},    {3, PPOP_EQUAL, 3, 1},
        {3, PPOP_EQUAL, 4, 1},      {0, PPOP_LESS, 5, -1},         {-7, PPOP_LESS_EQUAL, -7, 5},
        {10, PPOP_GREATER, 10, -1}, {1, PPOP_GREATER_EQUAL, 1, 1},
    };
    for (const Row& row : rows) {
        // The side matters: with the counter on the left, 1 >= 1 by 1 stays true and gives -1, but
        // on the right it fails as soon as the counter is 2 and gives 1.
        for (const bool onLeft : {true, false}) {
            const std::string name =
                std::to_string(row.start) + " " + PPAlgebraicOperation::getOperationName(row.comparison) + " " +
                std::to_string(row.end) + " by " + std::to_string(row.step) + (onLeft ? "" : ", counter on the right");
            SCOPED_TRACE(name);
            const int expected = simulate(row.start, row.comparison, row.end, row.step, onLeft);
            EXPECT_EQ(
                PixelProcessorGPUWorkarounds::calcIterationCount(row.step, row.start, row.end, row.comparison, onLeft),
                expected);
            if (!onLeft)
                continue;
            // The same through a program: the start from a uniform, so the
            // calculator has to replay it with the current value.
            LoopProgramBuilder builder;
            // The program is built with a start that is 100 too high, and only the rework's
            // uniform is then set to the row's value. A count based on the value from building
            // time would show up as a wrong start.
            builder.uniform("start", row.start + 100);
            const auto program = builder.single({{0, "start"}, row.comparison, {row.end}, row.step});
            const auto rework = PixelProcessorRework::create(*program);
            rework->getUniformParameter(0)->setAll(&row.start);
            int start = 0;
            int step = 0;
            std::shared_ptr<PPForLoopIterationsCalculator> calculator;
            const int count = PixelProcessorGPUWorkarounds::calcForLoopIterations(*rework, *firstLoop(*rework), start,
                                                                                  step, &calculator);
            EXPECT_EQ(count, expected);
            // Start and step are expected for every row, also where the count is 0 or -1.
            EXPECT_EQ(start, row.start);
            EXPECT_EQ(step, row.step);
            if (calculator) {
                // Moving the uniform after the analysis shows whether the calculator reads it
                // again. For 0 < 5 by 1 the start becomes -1, so 6 runs are expected instead of 5,
                // and calculate has to write the new start back.
                const int moved = row.start - 1;
                rework->getUniformParameter(0)->setAll(&moved);
                EXPECT_EQ(calculator->calculate(start, step), simulate(moved, row.comparison, row.end, row.step, true));
                EXPECT_EQ(start, moved);
            }
        }
    }
}

// The merged loop that replaced a nest, and its pair table and count.
struct Merged
{
    ReworkResult result;
    // The outermost loop of the reworked copy, or null if there was no rework.
    std::shared_ptr<PPForLoop> loop;
};

Merged mergeNest(const LoopHeader& outer, const LoopHeader& inner, bool uniformLoops = false,
                 const char* uniform = nullptr, int uniformValue = 0)
{
    // The driver modelled here always lacks nested loops; uniformLoops adds the second limit. A
    // uniform, if named, is declared with its first value before the nest whose headers refer to
    // it by name.
    LoopProgramBuilder builder;
    if (uniform)
        builder.uniform(uniform, uniformValue);
    const auto program = builder.nest(outer, inner, 5);
    PixelProcessorGPUWorkarounds limited(uniformLoops, true);
    Merged merged;
    merged.result = rework(limited, program);
    if (merged.result.rework)
        merged.loop = firstLoop(*merged.result.rework);
    return merged;
}

// Reads the first entries of the table as two ints each, the outer counter and then the inner one.
// The array is longer than the part in use, so the caller has to pass the number of valid pairs.
std::vector<std::pair<int, int>> pairs(const PPExtraUniformParameterGPU& table, int count)
{
    std::vector<std::pair<int, int>> result;
    for (int k = 0; k < count; ++k) {
        const int* entry = static_cast<const int*>(table.getValue(k));
        result.emplace_back(entry[0], entry[1]);
    }
    return result;
}

int countOf(const PPExtraUniformParameterGPU& uniform)
{
    return *static_cast<const int*>(uniform.getValue(0));
}

TEST(PixelProcessorGPUWorkarounds, FiveByFiveNestBecomesOneLoopOverItsPairs)
{
    const Merged merged = mergeNest({{0}, PPOP_LESS, {5}, 1}, {{0}, PPOP_LESS, {5}, 1});
    ASSERT_NE(merged.result.rework, nullptr);
    ASSERT_NE(merged.loop, nullptr);
    std::vector<std::shared_ptr<PPForLoop>> loops;
    PixelProcessorGPUWorkarounds::collectForLoops(*merged.result.rework->getFunction(0), loops);
    EXPECT_EQ(loops.size(), 1u) << "no loop inside the merged one";
    ASSERT_EQ(merged.result.extraUniforms.size(), 2u);
    const auto& table = *merged.result.extraUniforms[0];
    // The table has room for 60 pairs whatever the nest needs. Only the first 25 count here, and
    // the second uniform carries that number.
    EXPECT_EQ(table.getArrayLength(), 60);
    EXPECT_EQ(countOf(*merged.result.extraUniforms[1]), 25);
    // The merged loop has to visit the pairs in the order of the nest, with the inner counter
    // moving fastest. Entry k is therefore (k / 5, k % 5); entry 7, for example, is (1, 2).
    std::vector<std::pair<int, int>> expected;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            expected.emplace_back(y, x);
    EXPECT_EQ(pairs(table, 25), expected);
    // Only nested loops are a limit here: nothing is frozen.
    EXPECT_FALSE(merged.result.keepSource);
    EXPECT_FALSE(merged.result.extraUniforms[1]->getFreezeInfo().frozen);
}

// The first two programs come back without any copy. The third does get one, because a pair of
// loops inside it can still merge.
TEST(PixelProcessorGPUWorkarounds, NestsThatCannotMergeStayAsTheyAre)
{
    // 7 x 9 runs 63 times, above the table.
    EXPECT_EQ(mergeNest({{0}, PPOP_LESS, {7}, 1}, {{0}, PPOP_LESS, {9}, 1}).result.rework, nullptr);

    // An outer body with another statement beside the inner loop.
    {
        LoopProgramBuilder builder;
        std::shared_ptr<PPScalarVariable> y;
        std::shared_ptr<PPScalarVariable> x;
        // The call fills in the counter variable passed to it, so both loops must be made before
        // accumulate uses y and x.
        auto outer = builder.loop({{0}, PPOP_LESS, {2}, 1}, y);
        auto inner = builder.loop({{0}, PPOP_LESS, {2}, 1}, x);
        inner->addOperation(builder.accumulate(y, x, 2));
        outer->addOperation(inner);
        // This statement runs once for each y, so 2 times, while the body of a merged loop would
        // run 2 * 2 = 4 times.
        outer->addOperation(builder.accumulate(y, y, 0));
        builder.program->addOperation(outer);
        PixelProcessorGPUWorkarounds limited(false, true);
        EXPECT_EQ(rework(limited, builder.finish()).rework, nullptr);
    }

    // Three deep: the outermost holds two loops and stays; the other two merge.
    {
        LoopProgramBuilder builder;
        std::shared_ptr<PPScalarVariable> z;
        std::shared_ptr<PPScalarVariable> y;
        std::shared_ptr<PPScalarVariable> x;
        auto outermost = builder.loop({{0}, PPOP_LESS, {2}, 1}, z);
        auto middle = builder.loop({{0}, PPOP_LESS, {3}, 1}, y);
        auto inner = builder.loop({{0}, PPOP_LESS, {4}, 1}, x);
        inner->addOperation(builder.accumulate(y, x, 4));
        middle->addOperation(inner);
        outermost->addOperation(middle);
        builder.program->addOperation(outermost);
        PixelProcessorGPUWorkarounds limited(false, true);
        const ReworkResult result = rework(limited, builder.finish());
        ASSERT_NE(result.rework, nullptr);
        std::vector<std::shared_ptr<PPForLoop>> loops;
        PixelProcessorGPUWorkarounds::collectForLoops(*result.rework->getFunction(0), loops);
        ASSERT_EQ(loops.size(), 2u);
        // The outermost loop keeps a single statement, and it is the merged loop itself, standing
        // where the middle loop was.
        EXPECT_EQ(loops[0]->getOperations().size(), 1u);
        EXPECT_EQ(loops[0]->getOperations().front(), loops[1]);
        // The count is 3 * 4 from the two merged loops; the 2 runs of the outermost loop are not
        // part of it.
        EXPECT_EQ(countOf(*result.extraUniforms[1]), 12);
    }
}

TEST(PixelProcessorGPUWorkarounds, InnerLoopThatRunsNoTimeMergesToNoRun)
{
    // A loop that runs 0 times is a count like another: the merged loop runs
    // 0 times as the nest did, rather than refusing the whole filter.
    const Merged merged = mergeNest({{0}, PPOP_LESS, {3}, 1}, {{0}, PPOP_LESS, {0}, 1});
    // 3 * 0 = 0 is a valid count and must not be mistaken for -1, the answer for a header that has
    // no count.
    ASSERT_NE(merged.result.rework, nullptr);
    EXPECT_EQ(countOf(*merged.result.extraUniforms[1]), 0);
}

TEST(PixelProcessorGPUWorkarounds, TableFollowsABoundingUniformUpToItsLimit)
{
    // With rows at 2 the outer counter takes 0 and 1. The inner one takes 1, 4 and 7, as 10 is
    // above 8, so there are 2 * 3 = 6 pairs.
    const Merged merged = mergeNest({{0}, PPOP_LESS, {0, "rows"}, 1}, {{1}, PPOP_LESS_EQUAL, {8}, 3}, true, "rows", 2);
    ASSERT_NE(merged.result.rework, nullptr);
    // Both limits: the bound is frozen into the source and so is the count.
    EXPECT_TRUE(merged.result.keepSource);
    // The program has one uniform, so there is one record. The table and the count are extra
    // uniforms and carry their own freeze info.
    ASSERT_EQ(merged.result.freezeRecords.size(), 1u);
    ASSERT_NE(merged.result.freezeRecords[0], nullptr);
    EXPECT_TRUE(merged.result.freezeRecords[0]->frozen);
    auto& table = *merged.result.extraUniforms[0];
    auto& count = *merged.result.extraUniforms[1];
    EXPECT_TRUE(count.getFreezeInfo().frozen);
    EXPECT_EQ(countOf(count), 6);
    const std::vector<std::pair<int, int>> twoRows = {{0, 1}, {0, 4}, {0, 7}, {1, 1}, {1, 4}, {1, 7}};
    EXPECT_EQ(pairs(table, 6), twoRows);

    // The calculators read the rework's uniform (the operator re-points it at
    // its own): four rows, then 21 (63 runs), which is too many.
    const auto rows = merged.result.rework->getUniformParameter(0);
    const int four = 4;
    rows->setAll(&four);
    // Table and count are updated by separate calls, and each returns whether its content changed.
    // Four rows give 4 * 3 = 12 pairs, the last of them (3, 7) at index 11.
    EXPECT_TRUE(table.update(false));
    EXPECT_TRUE(count.update(false));
    EXPECT_EQ(countOf(count), 12);
    EXPECT_EQ(pairs(table, 12)[11], std::make_pair(3, 7));
    EXPECT_FALSE(table.update(false)) << "nothing changed";
    const int many = 21;
    // 21 * 3 = 63 pairs do not fit into 60 entries. The nest has already been replaced by then, so
    // the update has to report this by throwing and not by cutting the table short.
    rows->setAll(&many);
    expectPPError([&] { table.update(false); }, PPE_UNKNOWN_ERROR, "Number of loops exceeded, optimization impossible");
}

TEST(PixelProcessorGPUWorkarounds, LoopBoundedByAUniformHasItFrozen)
{
    struct Row
    {
        const char* name;
        LoopHeader header;
    };
    // As u is 3, the first loop counts from 3 to 9 and the second from 0 to 2. A uniform in either
    // place makes the number of runs depend on it, so both have to be frozen.
    const Row rows[] = {
        {"start from the uniform", {{0, "u"}, PPOP_LESS, {10}, 1}},
        {"bound by the uniform", {{0}, PPOP_LESS, {0, "u"}, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopProgramBuilder builder;
        // Declared first and read by no loop, so that u gets index 1. With u alone, a record
        // stored under the wrong index could go unnoticed.
        builder.uniform("other", 1);
        builder.uniform("u", 3);
        const auto program = builder.single(row.header);
        PixelProcessorGPUWorkarounds limited(true, false);
        const ReworkResult result = rework(limited, program);
        ASSERT_NE(result.rework, nullptr);
        EXPECT_TRUE(result.keepSource);
        ASSERT_EQ(result.freezeRecords.size(), 2u);
        EXPECT_EQ(result.freezeRecords[0], nullptr) << "a uniform no loop reads stays a uniform";
        ASSERT_NE(result.freezeRecords[1], nullptr);
        EXPECT_TRUE(result.freezeRecords[1]->frozen);
        // The generated source declares it as a constant of its value.
        PixelProcessorGLSLGenerator generator(true);
        // The freeze records are passed along with the rework, as they tell the generator which
        // uniforms to write as constants.
        const std::string text = generator.generateShaderText(*result.rework, result.freezeRecords, {});
        // Taken from the rework's own parameter, since that is the program whose text is searched.
        const std::string name = result.rework->getUniformParameter(1)->getName();
        EXPECT_TRUE(std::regex_search(text, std::regex("const int +" + name + " = 3;"))) << text;
    }
    // A loop of constants is left alone.
    LoopProgramBuilder builder;
    PixelProcessorGPUWorkarounds limited(true, false);
    EXPECT_EQ(rework(limited, builder.single({{0}, PPOP_LESS, {4}, 1})).rework, nullptr);
}
} // namespace

namespace
{
TEST(PixelProcessorGPUWorkarounds, FailedReworkLeavesTheOutputsAsTheyWere)
{
    // A loop in a program whose input socket was never bound: the copy
    // cannot be made.
    auto program = std::make_shared<PixelProcessor>(1, 0);
    // A loop with the same constant header is simply left alone in an earlier test. Here the call
    // throws instead, so the copy is attempted before the header can rule a rework out.
    auto loop = std::make_shared<PPForLoop>(program.get(), std::make_shared<PPScalarConstant>(0, program.get()),
                                            std::make_shared<PPScalarConstant>(1, program.get()),
                                            std::make_shared<PPScalarConstant>(2, program.get()));
    program->addOperation(loop);
    PixelProcessorGPUWorkarounds limited(true, true);
    ReworkResult result;
    // One record and a true flag differ from the empty defaults, so outputs that were cleared or
    // reset before the exception would be noticed.
    result.freezeRecords.push_back(nullptr);
    result.keepSource = true;
    expectPPError(
        [&] { limited.reworkPixelProcessor(program, result.freezeRecords, result.extraUniforms, result.keepSource); },
        PPE_OBJECT_ERROR, "This operator is missing a descriptor");
    EXPECT_EQ(result.freezeRecords.size(), 1u);
    EXPECT_TRUE(result.extraUniforms.empty());
    EXPECT_TRUE(result.keepSource);
}
} // namespace

namespace
{
TEST(PixelProcessorGPUWorkarounds, StartFromTheCountersEarlierValue)
{
    // i = 2; for (i = i + 1; i < 7; ++i): the start is only known by running
    // what wrote the counter before the loop.
    LumaretTest::LoopProgramBuilder builder;
    PixelProcessor* p = builder.p;
    auto i = std::make_shared<PPScalarVariable>("i", p, PPET_INT);
    // The counter belongs to the main function because the assignment before the loop already
    // writes it.
    builder.program->getFunction(0)->addVariable(i);
    builder.program->addOperation(
        std::make_shared<PPAssignmentOperation>(p, i->createWriteAccessor(), std::make_shared<PPScalarConstant>(2, p)));
    // The header's first operation reads the same variable that it assigns. Its result, 2 + 1 = 3,
    // therefore depends on the statement before the loop and cannot be read from the header alone.
    auto loop = std::make_shared<PPForLoop>(
        p,
        std::make_shared<PPAssignmentOperation>(
            p, i->createWriteAccessor(),
            std::make_shared<PPAlgebraicOperation>(PPOP_ADD, p, i->createReadAccessor(),
                                                   std::make_shared<PPScalarConstant>(1, p))),
        std::make_shared<PPAlgebraicOperation>(PPOP_LESS, p, i->createReadAccessor(),
                                               std::make_shared<PPScalarConstant>(7, p)),
        std::make_shared<PPAlgebraicOperation>(PPOP_PRE_INCREMENT, p, i->createReadAccessor(), nullptr));
    loop->addOperation(builder.accumulate(i, i, 0));
    builder.program->addOperation(loop);
    // The count is taken on a copy, and the loop handed over must come from that same copy, not
    // from the builder's program.
    const auto rework = PixelProcessorRework::create(*builder.finish());
    int start = 0;
    int step = 0;
    // The loop runs for 3, 4, 5 and 6, so 4 times; taking the earlier value 2 as the start would
    // give 5. The null last argument asks for no calculator, and count, start and step must still
    // be delivered.
    EXPECT_EQ(PixelProcessorGPUWorkarounds::calcForLoopIterations(*rework, *firstLoop(*rework), start, step, nullptr),
              4);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(step, 1);
}
} // namespace
