/*
 * Steps an ImageProbeSTask over small rectangles and compares the exact blocks handed to the probe
 * and the events sent to listeners. RecordingProbe keeps the blocks and Heard the events; taking
 * either list empties it, so one slice can be checked at a time. ProbeTaskFixture joins them to a
 * scheduler whose clock stands still, so a slice time other than zero enters only where a test
 * passes one to adjustToBudget or adjustToBudgetFast. The tests after the fixture's cover the
 * program-wide scheduler, a comparison with a real probe, and random runs.
 */
#include "engine/operators/ImageProbeSTask.h"

#include "engine/operators/BasicImageProbe.h"
#include "engine/operators/ImageProbe.h"
#include "engine/operators/SlowTaskListener.h"
#include "engine/operators/SlowTaskScheduler.h"
#include "foundation/Exception.h"
#include "foundation/ImageCPU.h"
#include "support/CodedImages.h"
#include "support/FakeImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <random>
#include <string>
#include <vector>

// The probe task: which blocks each slice analyses, how blocks are sized
// from the measured rate, and how runs start, end and fail.

namespace
{
using namespace ProcessingEngine;

// A block in image coordinates, the measured rectangle's own position included. It stays an
// aggregate so that lists of expected blocks can be written in braces.
struct Rect
{
    unsigned x, y, width, height;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Rect;
// without it a failed comparison would print raw bytes.
void PrintTo(const Rect& r, std::ostream* out)
{
    *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

using Rects = std::vector<Rect>;

/// A probe that reads no pixels: it records the rectangles it is given, and
/// can be told to fail on a given call.
class RecordingProbe : public ImageProbe
{
public:
    Rects analysed;
    int resets = 0;
    // Zero-based and counted over the probe's whole life, since reset() leaves the counter alone:
    // 4 fails the fifth block. The default of -1 matches no call.
    int failOnCall = -1;

    void reset() override { ++resets; }
    void analyseImageRegionCumulative(TiledImage*, unsigned x, unsigned y, unsigned width, unsigned height) override
    {
        record(x, y, width, height);
    }
    void analyseImageRegionCumulative(Image*, unsigned x, unsigned y, unsigned width, unsigned height) override
    {
        record(x, y, width, height);
    }

    /// Takes the rectangles recorded so far.
    Rects take()
    {
        Rects taken;
        taken.swap(analysed);
        return taken;
    }

private:
    void record(unsigned x, unsigned y, unsigned width, unsigned height)
    {
        // The count rises even for the failing call, so just one call fails. The throw comes
        // before the push, which keeps the failing block out of analysed.
        if (calls++ == failOnCall)
            throw Exception(ET_UNKNOWN, "probe failure");
        analysed.push_back({x, y, width, height});
    }
    int calls = 0;
};

// Turns callbacks into short texts, so one list comparison checks both their order and their
// numbers. The task pointer is dropped, so events of different tasks would look alike.
class Heard : public SlowTaskListener
{
public:
    std::vector<std::string> events;
    void slowTaskProgress(SlowTask*, unsigned done, unsigned total) override
    {
        events.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
    }
    void slowTaskFinished(SlowTask*) override { events.push_back("finished"); }
    void slowTaskCancelled(SlowTask*) override { events.push_back("cancelled"); }

    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }
};

using Events = std::vector<std::string>;

/// A task with a listener, a recording probe, a stand-in image and its own
/// scheduler on a clock that never moves (every slice measures 0 ms).
class ProbeTaskFixture : public ::testing::Test
{
protected:
    // The body runs after all members are built, so heard exists here although it is declared
    // last. A test that replaces task gets one without this listener.
    ProbeTaskFixture() { task->addListener(&heard); }

    void start(int x, int y, int width, int height)
    {
        task->startTask(probe, image, x, y, width, height, 0, scheduler);
    }

    unsigned progressDone()
    {
        unsigned done = 0;
        task->getProgress(&done, nullptr);
        return done;
    }

    std::shared_ptr<SlowTaskScheduler> scheduler = std::make_shared<SlowTaskScheduler>([] { return 0; });
    std::shared_ptr<ImageProbeSTask> task = std::make_shared<ImageProbeSTask>("Measuring", "a region");
    std::shared_ptr<RecordingProbe> probe = std::make_shared<RecordingProbe>();
    std::shared_ptr<FakeImage> image = FakeImage::cpu(1000, 1000);
    Heard heard;
};

// A slice starts out with 1024 pixels, in bands of 32 rows. Slice 4 crosses a band: 4 x 32 = 128
// pixels end the first one, and the other 896 go to the last 18 rows, where 896 / 18 gives 49
// whole columns. That makes 1010 pixels and moves progress from 3072 to 4082. Slice 5 could read
// 56 columns but only 51 are left.
TEST_F(ProbeTaskFixture, ATaskAloneWalksA100By50RectangleInFiveSlices)
{
    struct Step
    {
        Rects analysed;
        Events heard;
        bool more;
    };
    const Step steps[] = {
        {{{0, 0, 32, 32}}, {"progress 1024/5000"}, true},
        {{{32, 0, 32, 32}}, {"progress 2048/5000"}, true},
        {{{64, 0, 32, 32}}, {"progress 3072/5000"}, true},
        {{{96, 0, 4, 32}, {0, 32, 49, 18}}, {"progress 4082/5000"}, true},
        {{{49, 32, 51, 18}}, {"finished"}, false},
    };
    start(0, 0, 100, 50);
    EXPECT_EQ(probe->resets, 1);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("slice " + std::to_string(i + 1));
        // The slice has to run before the two lists are taken. The last one sends "finished" in
        // place of a progress event.
        EXPECT_EQ(scheduler->process(), steps[i].more);
        EXPECT_EQ(probe->take(), steps[i].analysed);
        EXPECT_EQ(heard.take(), steps[i].heard);
    }
    EXPECT_FALSE(task->isScheduled());
    EXPECT_TRUE(task->isFinished());
    EXPECT_EQ(task->getImageProbe(), probe) << "the probe stays for the listener that heard the end";
    EXPECT_FALSE(scheduler->process());
}

// Slice 2 ends the band with 8 x 32 = 256 pixels and has 768 left to spend, more than the 40 x 8 =
// 320 pixels that remain, so the run completes there.
TEST_F(ProbeTaskFixture, TheRectanglesPositionIsAddedToEveryBlock)
{
    start(200, 300, 40, 40);
    scheduler->process();
    scheduler->process();
    EXPECT_EQ(probe->take(), Rects({{200, 300, 32, 32}, {232, 300, 8, 32}, {200, 332, 40, 8}}));
    EXPECT_EQ(heard.take(), Events({"progress 1024/1600", "finished"}));
}

// Before any block is read no band fixes the height, so a slice of 5120 pixels becomes a square of
// side trunc(sqrt(5120)) = 71, which is 5041 pixels.
TEST_F(ProbeTaskFixture, TheFirstBlockOfARunIsSquareFromTheMeasuredRate)
{
    start(0, 0, 500, 300);
    // Both start at 7 so that the checks prove the call writes them, even where the right value is
    // 0.
    unsigned done = 7;
    unsigned total = 7;
    task->adjustToBudgetFast(100, 20, &done, &total); // 1024 pixels in 20 ms: 51.2 px/ms, 5120 a slice
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(total, 150000u);
    scheduler->process();
    EXPECT_EQ(probe->take(), Rects({{0, 0, 71, 71}}));

    // A new run starts from the rate measured in the last one:
    // trunc(sqrt(51 x 100)) = 71.
    task->endTask();
    EXPECT_EQ(heard.take(), Events({"progress 5041/150000", "cancelled"}));
    start(0, 0, 500, 300);
    scheduler->process();
    EXPECT_EQ(probe->take(), Rects({{0, 0, 71, 71}}));
}

// Once a band has begun, its remaining blocks must keep its 32 rows: another height would leave
// pixels unread or read some twice. A resize can therefore change only the width until the band is
// complete.
TEST_F(ProbeTaskFixture, AResizeInsideABandKeepsTheBandsHeight)
{
    struct Row
    {
        const char* name;
        int slicesFirst;
        Rect expected;
    };
    // 1024 pixels in 20 ms make 5120 pixels a slice: 160 x 32 at the band's
    // height, in the first band as in later ones. (The thirteenth slice ends
    // the first band at 400 and reads (0, 32, 16, 32) of the second.)
    const Row rows[] = {
        {"in the first band", 1, {32, 0, 160, 32}},
        {"in a later band", 13, {16, 32, 160, 32}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        task = std::make_shared<ImageProbeSTask>("Measuring", "a region"); // no rate measured yet
        start(0, 0, 400, 200);
        // Twelve slices cover 384 of the 400 columns. The thirteenth reads the last 16 x 32 = 512
        // pixels and spends its other 512 on the next band.
        for (int i = 0; i < row.slicesFirst; ++i)
            scheduler->process();
        probe->take();
        task->adjustToBudget(100, 20, nullptr, nullptr);
        scheduler->process();
        EXPECT_EQ(probe->take().front(), row.expected);
        task->endTask();
    }
}

// An empty rectangle is accepted, unlike a negative one: it ends the running run and schedules
// nothing. One side of 0 is enough.
TEST_F(ProbeTaskFixture, StartingAnEmptyRectangleSchedulesNothingButCancelsTheRunningOne)
{
    start(0, 0, 100, 50);
    scheduler->process();
    heard.take();
    probe->take();

    start(10, 10, 0, 5);
    EXPECT_EQ(heard.take(), Events({"cancelled"}));
    EXPECT_FALSE(task->isScheduled());
    EXPECT_FALSE(scheduler->process());
    EXPECT_TRUE(probe->take().empty());

    start(10, 10, 5, 0);
    EXPECT_TRUE(heard.take().empty()) << "the cancelled run is not cancelled twice";
    EXPECT_FALSE(task->isScheduled());
}

// A start on a busy task first ends the old run. The probe is reset once per start, so a probe
// that accumulates begins each run afresh.
TEST_F(ProbeTaskFixture, StartingAgainCancelsAnUnfinishedRun)
{
    start(0, 0, 100, 50);
    scheduler->process();
    heard.take();
    start(0, 0, 10, 10);
    EXPECT_EQ(heard.take(), Events({"cancelled"}));
    EXPECT_TRUE(task->isScheduled());
    EXPECT_EQ(progressDone(), 0u);
    EXPECT_EQ(probe->resets, 2);
}

// The arguments must be checked before the running run is touched, or a refused start would cancel
// it. Each row breaks a single argument, so the kind and details show which check fired.
TEST_F(ProbeTaskFixture, RefusesEmptyPointersAndNegativeRectangles)
{
    struct Row
    {
        const char* name;
        bool withProbe, withImage;
        int x, y, width, height;
        int kind;
        const char* details;
    };
    const char* const nullDetails = "Null pointer passed to ProcessingEngine::ImageProbeSTask::startTask";
    const char* const negativeDetails = "Negative rectangle passed to ProcessingEngine::ImageProbeSTask::startTask";
    const Row rows[] = {
        {"no probe", false, true, 0, 0, 4, 4, ET_NULL_POINTER, nullDetails},
        {"no image", true, false, 0, 0, 4, 4, ET_NULL_POINTER, nullDetails},
        {"negative width", true, true, 0, 0, -4, 4, ET_INVALID_PARAMETERS, negativeDetails},
        {"negative height", true, true, 0, 0, 4, -1, ET_INVALID_PARAMETERS, negativeDetails},
        {"negative x", true, true, -1, 0, 4, 4, ET_INVALID_PARAMETERS, negativeDetails},
        {"negative y", true, true, 0, -2, 4, 4, ET_INVALID_PARAMETERS, negativeDetails},
    };
    start(0, 0, 100, 50); // a run that must survive every refused start
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            task->startTask(row.withProbe ? probe : nullptr, row.withImage ? image : nullptr, row.x, row.y, row.width,
                            row.height, 0, scheduler);
            ADD_FAILURE() << "the start was accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), row.kind);
            EXPECT_EQ(e.getDetails(), row.details);
        }
        EXPECT_TRUE(task->isScheduled());
        EXPECT_TRUE(heard.events.empty());
    }
}

// A finished run has already told its listeners, so endTask just lets go of the probe and the
// image. The 10 x 10 run fits in one slice; the 100 x 50 run does not and is cancelled.
TEST_F(ProbeTaskFixture, EndTaskCancelsOnlyAnUnfinishedRun)
{
    start(0, 0, 10, 10);
    scheduler->process();
    EXPECT_EQ(heard.take(), Events({"finished"}));
    task->endTask();
    EXPECT_TRUE(heard.take().empty());
    EXPECT_FALSE(task->getImageProbe());
    EXPECT_FALSE(task->getImage());

    start(0, 0, 100, 50);
    scheduler->process();
    heard.take();
    task->endTask();
    EXPECT_EQ(heard.take(), Events({"cancelled"}));
    EXPECT_TRUE(task->isFinished()) << "a cancelled run counts 0 of 0";
    EXPECT_FALSE(task->isScheduled());
    EXPECT_FALSE(task->getImageProbe());
}

TEST_F(ProbeTaskFixture, ProcessWithoutARunFails)
{
    try {
        task->process(nullptr, nullptr);
        ADD_FAILURE() << "process ran without a probe";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_UNKNOWN);
        EXPECT_EQ(e.getTitle(), "An unknown error occurred");
        EXPECT_EQ(e.getDetails(), "ProcessingEngine::ImageProbeSTask::process called with no active task assigned");
    }
}

// Slices 1 to 3 make calls 0 to 2; slice 4 reads 4 x 32 pixels in call 3 and throws in call 4.
// Progress is stored only for a whole slice, so after a failure the probe has seen 128 pixels more
// than the task counts.
TEST_F(ProbeTaskFixture, AFailingProbeTakesTheTaskOutOfItsScheduler)
{
    probe->failOnCall = 4; // the second block of the fourth slice
    start(0, 0, 100, 50);
    for (int i = 0; i < 3; ++i)
        scheduler->process();
    heard.take();
    EXPECT_THROW(scheduler->process(), Exception);
    EXPECT_EQ(heard.take(), Events({"cancelled"}));
    EXPECT_FALSE(task->isScheduled());
    EXPECT_EQ(progressDone(), 3072u) << "the block read before the failure is not counted";
    EXPECT_FALSE(scheduler->process());
}

// The first run must be fully ended when listeners hear of it. Otherwise the new start would
// cancel it, or the scheduler would take the new run out along with the old one. Both runs fit in
// one slice each.
TEST_F(ProbeTaskFixture, AListenerMayStartTheNextRunWhenItHearsTheEnd)
{
    struct Restarter : SlowTaskListener
    {
        std::function<void()> restart;
        void slowTaskFinished(SlowTask*) override
        {
            if (restart) {
                // The callback is moved out and cleared before it is called, because the second
                // run's end comes through here too and would start yet another run. The explicit
                // nullptr is needed since a moved-from std::function is in an unspecified state.
                auto once = std::move(restart);
                restart = nullptr;
                once();
            }
        }
    } restarter;
    restarter.restart = [&] { start(50, 60, 8, 8); };
    task->addListener(&restarter);
    start(0, 0, 10, 10);
    EXPECT_TRUE(scheduler->process()) << "the second run is under way";
    EXPECT_TRUE(task->isScheduled());
    EXPECT_EQ(scheduler->getTaskCount(), 1);
    EXPECT_FALSE(scheduler->process());
    EXPECT_EQ(probe->take(), Rects({{0, 0, 10, 10}, {50, 60, 8, 8}}));
    EXPECT_EQ(heard.take(), Events({"finished", "finished"})) << "the first run was not cancelled";
    // The extra parentheses keep the commas of the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((std::pair<std::uint64_t, std::uint64_t>(scheduler->getDoneSum(), scheduler->getTotalSum())),
              (std::pair<std::uint64_t, std::uint64_t>(0, 0)));
    task->removeListener(&restarter);
}

TEST(ImageProbeSTask, RunsOnTheProgramWideSchedulerWhenGivenNone)
{
    auto task = std::make_shared<ImageProbeSTask>("Measuring", "a region");
    task->startTask(std::make_shared<RecordingProbe>(), FakeImage::cpu(8, 8), 0, 0, 8, 8, 0, nullptr);
    EXPECT_EQ(task->getScheduler(), SlowTaskScheduler::getInstance().get());
    task->endTask();
    EXPECT_FALSE(task->isScheduled());
}

// Cutting a region into slices must not change the result, so the same region is also measured in
// one call. It ends at 85 and 63 inside the 90 x 70 picture, with a margin on every side, so a
// wrong offset would read other pixels.
TEST(ImageProbeSTask, MeasuresARegionLikeTheProbeAlone)
{
    auto picture = CodedImages::makeCoded(90, 70);
    auto scheduler = std::make_shared<SlowTaskScheduler>([] { return 0; });
    auto task = std::make_shared<ImageProbeSTask>("Measuring", "a region");
    auto probe = std::make_shared<BasicImageProbe>();
    task->startTask(probe, picture, 5, 3, 80, 60, 0, scheduler);
    // Starts at 1 because the call that returns false is a slice too: four true results and the
    // last false make 5.
    int slices = 1;
    while (scheduler->process())
        ASSERT_LT(++slices, 100);
    EXPECT_EQ(slices, 5) << "4800 pixels in blocks of 1024";

    BasicImageProbe direct;
    direct.analyseImageRegion(picture.get(), 5, 3, 80, 60);
    EXPECT_EQ(probe->getPixelCount(), 4800u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(probe->getMean()[i], direct.getMean()[i], 1e-6);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(probe->getCovariance()[i][j], direct.getCovariance()[i][j], 1e-6);
    }
}

TEST(ImageProbeSTask, EveryPixelIsMeasuredOnceWhateverTheBudgetsAndResizes)
{
    // Deterministic pseudo-random runs: rectangles, budgets, slice times
    // (0 included) and which resize, if any, follows each slice.
    std::mt19937 random(20261216u);
    // A remainder of the raw engine output gives the same runs with every standard library, which
    // std::uniform_int_distribution does not promise. Results go from 0 to n - 1.
    const auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    auto scheduler = std::make_shared<SlowTaskScheduler>([] { return 0; });
    auto task = std::make_shared<ImageProbeSTask>("Measuring", "a region");
    Heard heard;
    task->addListener(&heard);

    for (int run = 0; run < 150; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const unsigned width = 1 + below(150);
        const unsigned height = 1 + below(110);
        const unsigned x = below(20);
        const unsigned y = below(20);
        auto probe = std::make_shared<RecordingProbe>();
        task->startTask(probe, FakeImage::cpu(200, 200), int(x), int(y), int(width), int(height), 0, scheduler);
        heard.take();

        std::vector<int> measured(std::size_t(width) * height, 0);
        unsigned analysedPixels = 0;
        bool more = true;
        int slices = 0;
        while (more) {
            // A rectangle has at most 150 x 110 = 16500 pixels, so even one pixel a slice would
            // end below this limit.
            ASSERT_LT(++slices, 20000) << "the run does not end";
            unsigned done = 0;
            unsigned total = 0;
            // The task is stepped directly, not through the scheduler, so the resizes between
            // slices are exactly those chosen below.
            more = task->process(&done, &total);
            for (const Rect& r : probe->take()) {
                // The lower bounds are checked first: r.x - x is unsigned and would wrap to a huge
                // number if a block began left of the rectangle.
                ASSERT_GE(r.x, x);
                ASSERT_GE(r.y, y);
                ASSERT_LE(r.x - x + r.width, width);
                ASSERT_LE(r.y - y + r.height, height);
                for (unsigned v = r.y - y; v < r.y - y + r.height; ++v)
                    for (unsigned u = r.x - x; u < r.x - x + r.width; ++u)
                        ++measured[std::size_t(v) * width + u];
                analysedPixels += r.width * r.height;
            }
            ASSERT_EQ(done, analysedPixels);
            ASSERT_EQ(total, width * height);
            ASSERT_EQ(more, done < total);

            const unsigned budget = 1 + below(300);
            // At least a quarter of the slices report 0 ms, a time from which no rate can be
            // divided out.
            const unsigned elapsed = below(4) == 0 ? 0 : below(250);
            // This also runs after the last slice, so a completed run may be resized and must
            // still analyse nothing more.
            switch (below(3)) {
            case 0:
                task->adjustToBudget(budget, elapsed, nullptr, nullptr);
                break;
            case 1:
                task->adjustToBudgetFast(budget, elapsed, nullptr, nullptr);
                break;
            default:
                break;
            }
        }
        for (std::size_t i = 0; i < measured.size(); ++i)
            ASSERT_EQ(measured[i], 1) << "pixel " << i % width << ", " << i / width;
        const Events events = heard.take();
        // Fatal, because back() below needs at least one event.
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "finished");
        EXPECT_EQ(std::count(events.begin(), events.end(), "finished"), 1);
        EXPECT_EQ(task->process(nullptr, nullptr), false) << "a completed run analyses nothing more";
        EXPECT_TRUE(probe->take().empty());
        task->endTask();
    }
}
} // namespace
