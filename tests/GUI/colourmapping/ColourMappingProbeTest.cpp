/*
 * Checks how a colour mapping measures image regions in the background, and the probe task that
 * does it. Asking for a region puts a task on the shared scheduler and changes the requested
 * rectangle at once; runProbes then drives the tasks, and a finished one fills in the measured
 * colour and tells the listeners. Tests therefore look at the mapping both before and after
 * runProbes. Expected values are computed from the same pixel function that painted the picture,
 * without going through the engine. The scheduler and the undo history are shared by the whole
 * program, so tests check that no task or stray entry is left.
 */
#include "GUI/colourmapping/ColourMapping.h"

#include "ColourMappingTestSupport.h"
#include "GUI/colourmapping/CMImageProbeSTask.h"
#include "engine/operators/BasicImageProbe.h"
#include "engine/operators/SlowTaskScheduler.h"
#include "foundation/Exception.h"
#include "foundation/ImageCPU.h"
#include "foundation/RGBColourSpace.h"
#include "support/CodedImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Regions measured in idle time: the probe tasks run on the program-wide
// scheduler, driven here step by step over small images in main memory.
// Expected statistics are computed in double precision from the pixels and
// converted with the published sRGB (D65) matrix, not the engine's.

namespace
{

using namespace ColourMappingTestSupport;
using CodedImages::Pixel;
using GUI::ColourMapping;
using GUI::ImageRect;
using ProcessingEngine::ImageCPU;
using ProcessingEngine::SlowTaskScheduler;

/// sRGB (D65) linear RGB to XYZ as published (IEC 61966-2-1 primaries, white
/// 0.95047, 1, 1.08883).
Eigen::Matrix3d publishedSRGBToXYZ()
{
    // The columns are the XYZ of pure red, green and blue. Each row adds up to the white's
    // component: 0.4124564 + 0.3575761 + 0.1804375 = 0.95047.
    Eigen::Matrix3d m;
    m << 0.4124564, 0.3575761, 0.1804375, //
        0.2126729, 0.7151522, 0.0721750,  //
        0.0193339, 0.1191920, 0.9503041;
    return m;
}

/// Mean and population covariance of the pixels of an integer rectangle,
/// components divided by 255: the straightforward two-pass computation.
struct Statistics
{
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
};

Statistics statisticsOf(const std::function<Pixel(unsigned, unsigned)>& at, unsigned x0, unsigned y0, unsigned w,
                        unsigned h)
{
    Statistics s;
    // The width is converted before multiplying, so the product is formed in double and cannot
    // wrap as an unsigned one could.
    const double n = static_cast<double>(w) * h;
    // Uses the three colour components and leaves alpha out.
    auto value = [&](unsigned x, unsigned y) {
        const Pixel p = at(x, y);
        return Eigen::Vector3d(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
    };
    for (unsigned y = y0; y < y0 + h; ++y)
        for (unsigned x = x0; x < x0 + w; ++x)
            s.mean += value(x, y) / n;
    // Needs the finished mean, hence the second pass. The outer product d * dᵀ gives all nine
    // entries at once, including the ones between channels.
    for (unsigned y = y0; y < y0 + h; ++y)
        for (unsigned x = x0; x < x0 + w; ++x) {
            const Eigen::Vector3d d = value(x, y) - s.mean;
            s.covariance += d * d.transpose() / n;
        }
    return s;
}

// A different pattern in each channel, so that a shifted rectangle or swapped channels change the
// result: (3, 1) gives 130, 90, 50. One pixel to the right adds 40 to red, about 0.157 after the
// division by 255, far beyond the tolerances used.
Pixel varied(unsigned x, unsigned y)
{
    return {static_cast<int>((40 * x + 10 * y) % 256), static_cast<int>((70 * y + 20) % 256),
            static_cast<int>((15 * x * y + 5) % 256), 255};
}

class ColourMappingProbeFixture : public ::testing::Test
{
protected:
    ColourMappingProbeFixture()
    {
        emptyGlobalHistory();
        mapping->addListener(&listener, 0);
    }
    ~ColourMappingProbeFixture() override
    {
        // Released here because members are destroyed in reverse order, which would take the
        // listener away before the mapping that still refers to it. Emptying the history then lets
        // go of what its entries hold.
        mapping.reset();
        emptyGlobalHistory();
    }

    std::shared_ptr<ColourMapping> mapping = std::make_shared<ColourMapping>();
    RecordingListener listener;
    std::shared_ptr<ImageCPU> picture = CodedImages::makePicture(6, 4, varied);
};

TEST_F(ColourMappingProbeFixture, ColourMapping_MeasuresSourceRegionInIdleTime)
{
    // Position and size are truncated separately: 1.6 and 3.9 give column 1 and width 3. The right
    // edge 5.5 plays no part, so columns 1 to 3 are read.
    const ImageRect requested(1.6, 0.4, 3.9, 2.7); // pixels (1, 0) to (3, 1)
    const auto file = std::make_shared<const std::string>("elsewhere.png");
    mapping->setSourceRegion(requested, file, false, true, picture);

    // Nothing changes until the probe has finished, but the outline follows.
    EXPECT_FALSE(mapping->isSourceValid());
    // The measured rectangle stays empty while the requested one already shows what was asked for.
    EXPECT_EQ(mapping->getSourceRect(), ImageRect());
    EXPECT_EQ(mapping->getSourceRequestedRect(), requested);
    EXPECT_TRUE(listener.heard.empty());

    runProbes();
    // Exactly one report, for the source alone. The mapping still keeps the rectangle with its
    // fractions, although whole pixels were read.
    EXPECT_EQ(listener.take(), (std::vector<Heard>{{mapping.get(), true, false, 0}}));
    EXPECT_TRUE(mapping->isSourceValid());
    EXPECT_EQ(mapping->getSourceImage(), picture);
    EXPECT_EQ(mapping->getSourceRect(), requested);
    EXPECT_EQ(mapping->getSourceRequestedRect(), requested);
    EXPECT_EQ(mapping->getSourceFileName(), file);

    const Statistics rgb = statisticsOf(varied, 1, 0, 3, 2);
    const Eigen::Matrix3d m = publishedSRGBToXYZ();
    const Eigen::Vector3f mean = (m * rgb.mean).cast<float>();
    // Under a linear conversion m the mean becomes m * mean and the covariance m * C * mᵀ. Both
    // are worked out in double and turned into float at the very end, so the expected values are
    // rounded once.
    const Eigen::Matrix3f covariance = (m * rgb.covariance * m.transpose()).cast<float>();
    const auto& record = *mapping->getCACColourMapping();
    expectNear(record.sourceMean, mean, 2e-4f);
    expectNear(record.sourceCovariance, covariance, 2e-5f);
    // The target has no colour yet: the pair carries no weight.
    EXPECT_EQ(record.weight, 0.0);
}

// Uniform regions convert to the published XYZ of their colour; a region
// of two colours gets the covariance worked out by hand.
TEST_F(ColourMappingProbeFixture, ColourMapping_ConvertsMeasuredColourToXYZ)
{
    struct Row
    {
        const char* name;
        std::function<Pixel(unsigned, unsigned)> at;
        Eigen::Vector3f mean;
        Eigen::Matrix3f covariance;
    };
    const Eigen::Vector3f red(0.4124564f, 0.2126729f, 0.0193339f);
    // In the last row 4 of the 8 pixels are red. The red channel has mean 0.5 and variance (0.5² +
    // 0.5²) / 2 = 0.25, and the conversion scales red * redᵀ by it. For Y this gives 0.25 *
    // 0.2126729², about 0.0113.
    Eigen::Matrix3f halfRedCovariance = 0.25f * red * red.transpose(); // rgb variance 1/4 in red only
    const Row rows[] = {
        {"white",
         [](unsigned, unsigned) {
             return Pixel{255, 255, 255, 255};
         },
         Eigen::Vector3f(0.95047f, 1.0f, 1.08883f), Eigen::Matrix3f::Zero()},
        {"red",
         [](unsigned, unsigned) {
             return Pixel{255, 0, 0, 255};
         },
         red, Eigen::Matrix3f::Zero()},
        {"green",
         [](unsigned, unsigned) {
             return Pixel{0, 255, 0, 255};
         },
         Eigen::Vector3f(0.3575761f, 0.7151522f, 0.1191920f), Eigen::Matrix3f::Zero()},
        {"blue",
         [](unsigned, unsigned) {
             return Pixel{0, 0, 255, 255};
         },
         Eigen::Vector3f(0.1804375f, 0.0721750f, 0.9503041f), Eigen::Matrix3f::Zero()},
        {"half red, half black",
         [](unsigned x, unsigned) {
             return Pixel{x < 2 ? 255 : 0, 0, 0, 255};
         },
         0.5f * red, halfRedCovariance},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new mapping for each colour, so the target starts invalid and a result left from the
        // row before cannot pass. These rows measure the target side, the test above the source.
        auto m = std::make_shared<ColourMapping>();
        m->setTargetRegion(ImageRect(0, 0, 4, 2), nullptr, false, true, CodedImages::makePicture(4, 2, row.at));
        runProbes();
        ASSERT_TRUE(m->isTargetValid());
        expectNear(m->getCACColourMapping()->targetMean, row.mean, 1e-4f);
        expectNear(m->getCACColourMapping()->targetCovariance, row.covariance, 1e-5f);
    }
}

// The conversion takes the colour space of the measured image: pure green in
// a space with the Adobe RGB (1998) primaries and a D65 white.
TEST_F(ColourMappingProbeFixture, ColourMapping_ConvertsThroughTheImagesColourSpace)
{
    ProcessingEngine::RGBColourSpace::Definition definition{};
    definition.name = "wide gamut test space";
    const Eigen::Vector3f one = Eigen::Vector3f::Ones();
    const Eigen::Vector3f zero = Eigen::Vector3f::Zero();
    definition.curve = {one, one, zero, one, zero, zero, zero};
    definition.whitePoint = {0.95047f, 1.0f, 1.08883f};
    definition.blackPoint = zero;
    // Chromaticities x and y in the order red, green, blue. The definition also sets the white
    // point, which fixes how much each primary adds.
    definition.primaries[0] = {0.64f, 0.33f};
    definition.primaries[1] = {0.21f, 0.71f};
    definition.primaries[2] = {0.15f, 0.06f};
    auto image = CodedImages::makePicture(3, 3, [](unsigned, unsigned) { return Pixel{0, 255, 0, 255}; });
    image->setColourSpace(std::make_shared<ProcessingEngine::RGBColourSpace>(definition));

    mapping->setSourceRegion(ImageRect(0, 0, 3, 3), nullptr, false, true, image);
    runProbes();
    // The expected value follows from the green primary (0.21, 0.71): with Y = 0.6273491, X is Y *
    // 0.21 / 0.71 = 0.185554 and Z is Y * 0.08 / 0.71 = 0.0706872. Converted as sRGB, the same
    // pixels would give Y = 0.7151522.
    expectNear(mapping->getCACColourMapping()->sourceMean, Eigen::Vector3f(0.1855540f, 0.6273491f, 0.0706872f), 1e-4f);
}

TEST_F(ColourMappingProbeFixture, ColourMapping_CompletesPairWhenSecondSideIsMeasured)
{
    mapping->setSourceColour(Eigen::Vector3f(0.3f, 0.3f, 0.3f), std::nullopt, 0, true);
    mapping->setIgnoreBrightness(true, false);
    // Throws away the reports of the two calls above, so that what is heard next comes from the
    // measurement.
    listener.take();
    mapping->setTargetRegion(ImageRect(0, 0, 2, 2), nullptr, false, true, picture);
    runProbes();
    // With "ignore brightness" on, a measured side reports both.
    EXPECT_EQ(listener.take(), (std::vector<Heard>{{mapping.get(), true, true, 0}}));
    // Both sides now have a colour, so the pair counts with weight 1. The measured target has Y of
    // about 0.178, from mean components 25, 55 and 8.75 out of 255; the published record carries
    // the source's 0.3 instead, while the mapping's own record is a separate one.
    EXPECT_EQ(mapping->getCACColourMapping()->weight, 1.0);
    EXPECT_EQ(mapping->getPublishedCACColourMapping()->weight, 1.0);
    EXPECT_NEAR(mapping->getPublishedCACColourMapping()->targetMean.y(), 0.3f, 1e-6f);
}

TEST_F(ColourMappingProbeFixture, ColourMapping_NewerRequestReplacesRunningProbe)
{
    mapping->setSourceRegion(ImageRect(0, 0, 2, 2), nullptr, false, true, picture);
    // Asked for before the scheduler has run at all. The first request must leave no trace: one
    // report, and the colour of the second rectangle.
    mapping->setSourceRegion(ImageRect(2, 1, 3, 3), nullptr, false, true, picture);
    EXPECT_EQ(mapping->getSourceRequestedRect(), ImageRect(2, 1, 3, 3));
    runProbes();
    EXPECT_EQ(listener.take().size(), 1u);
    EXPECT_EQ(mapping->getSourceRect(), ImageRect(2, 1, 3, 3));
    const Statistics rgb = statisticsOf(varied, 2, 1, 3, 3);
    expectNear(mapping->getCACColourMapping()->sourceMean, (publishedSRGBToXYZ() * rgb.mean).cast<float>(), 2e-4f);
}

TEST_F(ColourMappingProbeFixture, ColourMapping_ColourSetDirectlyEndsMeasurement)
{
    mapping->setSourceRegion(ImageRect(0, 0, 2, 2), nullptr, false, true, picture);
    // Setting a colour takes the waiting probe out of the scheduler at once. Otherwise the probe
    // would finish later and overwrite the colour just chosen.
    mapping->setSourceColour(Eigen::Vector3f(0.1f, 0.2f, 0.3f), std::nullopt, 2, true);
    EXPECT_EQ(SlowTaskScheduler::getInstance()->getTaskCount(), 0);
    listener.take();
    runProbes();
    EXPECT_TRUE(listener.heard.empty());
    // A tolerance of zero: a colour given directly is stored as it is, without a conversion.
    expectNear(mapping->getCACColourMapping()->sourceMean, Eigen::Vector3f(0.1f, 0.2f, 0.3f), 0.0f);
    EXPECT_FALSE(mapping->getSourceImage());
}

TEST_F(ColourMappingProbeFixture, ColourMapping_ZeroSizedRectangleStartsNothing)
{
    // A width of 0.9 truncates to 0 pixels, so there is nothing to measure and no task is
    // scheduled.
    mapping->setSourceRegion(ImageRect(1, 1, 0.9, 3), nullptr, true, true, picture);
    EXPECT_EQ(SlowTaskScheduler::getInstance()->getTaskCount(), 0);
    runProbes();
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_FALSE(mapping->isSourceValid());
    EXPECT_FALSE(mapping->getSourceImage());
}

// A probe that fails (a rectangle reaching past the image) is taken out of
// the scheduler; the side keeps its region and shows it as requested again.
TEST_F(ColourMappingProbeFixture, ColourMapping_FailedProbeLeavesSideAsItWas)
{
    mapping->setSourceRegion(ImageRect(0, 0, 2, 2), nullptr, false, true, picture);
    runProbes();
    listener.take();
    // Copied by value, so that it still holds the first measurement when the record is read again
    // at the end.
    const Eigen::Vector3f measured = mapping->getCACColourMapping()->sourceMean;

    // Columns 4 to 8 of a picture 6 pixels wide. The request is accepted and shown as an outline;
    // the failure comes when the probe runs, and the exception passes out through runProbes.
    mapping->setSourceRegion(ImageRect(4, 0, 5, 2), nullptr, false, true, picture);
    EXPECT_EQ(mapping->getSourceRequestedRect(), ImageRect(4, 0, 5, 2));
    EXPECT_THROW(runProbes(), Exception);
    EXPECT_EQ(SlowTaskScheduler::getInstance()->getTaskCount(), 0);
    EXPECT_EQ(mapping->getSourceRequestedRect(), ImageRect(0, 0, 2, 2));
    EXPECT_EQ(mapping->getSourceRect(), ImageRect(0, 0, 2, 2));
    EXPECT_TRUE(mapping->isSourceValid());
    expectNear(mapping->getCACColourMapping()->sourceMean, measured, 0.0f);
    EXPECT_TRUE(listener.heard.empty());
}

TEST_F(ColourMappingProbeFixture, ColourMapping_TargetDragMovesRectangleAtOnceSourceDragWhenMeasured)
{
    mapping->setSourceRegion(ImageRect(0, 0, 2, 2), nullptr, false, true, picture);
    mapping->setTargetRegion(ImageRect(0, 0, 2, 2), nullptr, false, true, picture);
    runProbes();

    // Both sides are dragged before the probes run, which shows the difference: the source keeps
    // its old measured rectangle and moves its requested one, while the target moves both at once.
    mapping->adjustSourceRegion(ImageRect(1, 1, 2, 2), false);
    mapping->adjustTargetRegion(ImageRect(2, 1, 2, 2), false);
    EXPECT_EQ(mapping->getSourceRect(), ImageRect(0, 0, 2, 2));
    EXPECT_EQ(mapping->getSourceRequestedRect(), ImageRect(1, 1, 2, 2));
    EXPECT_EQ(mapping->getTargetRect(), ImageRect(2, 1, 2, 2));
    EXPECT_EQ(mapping->getTargetRequestedRect(), ImageRect(2, 1, 2, 2));

    runProbes();
    EXPECT_EQ(mapping->getSourceRect(), ImageRect(1, 1, 2, 2));
    // The target's colour still waits for the probe, although its rectangle moved at once. A
    // region of 2 by 2 pixels is too small for sampling, so every pixel counts.
    const Statistics rgb = statisticsOf(varied, 2, 1, 2, 2);
    expectNear(mapping->getCACColourMapping()->targetMean, (publishedSRGBToXYZ() * rgb.mean).cast<float>(), 2e-4f);
}

TEST_F(ColourMappingProbeFixture, ColourMapping_RefusesToAdjustInvalidSide)
{
    struct Row
    {
        const char* name;
        std::function<void(ColourMapping&)> adjust;
        const char* details;
    };
    const Row rows[] = {
        {"source", [](ColourMapping& m) { m.adjustSourceRegion(ImageRect(0, 0, 2, 2), true); },
         "Cannot update an invalid source region"},
        {"target", [](ColourMapping& m) { m.adjustTargetRegion(ImageRect(0, 0, 2, 2), true); },
         "Cannot update an invalid target region"},
    };
    // Neither side has a colour yet, so both calls must throw. The mapping is shared by both rows,
    // and the checks after each show that a refused call left no rectangle and no task behind.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Caught by hand instead of with EXPECT_THROW, because kind, title and details are
        // compared too.
        try {
            row.adjust(*mapping);
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_UNKNOWN);
            EXPECT_EQ(e.getTitle(), "An unknown error occurred");
            EXPECT_EQ(e.getDetails(), row.details);
        }
        EXPECT_EQ(mapping->getTargetRect(), ImageRect());
        EXPECT_EQ(mapping->getSourceRequestedRect(), ImageRect());
        EXPECT_EQ(SlowTaskScheduler::getInstance()->getTaskCount(), 0);
    }
    runProbes();
    EXPECT_EQ(GUI::globalUndoStack.getUndoCount(), 0u);
}

TEST_F(ColourMappingProbeFixture, ColourMapping_RefusesRegionWithoutImage)
{
    try {
        // The exception comes from the request itself, before the scheduler runs. The requested
        // rectangle must be empty again afterwards, or the outline would show a region that is not
        // being measured.
        mapping->setSourceRegion(ImageRect(0, 0, 2, 2), nullptr, true, true, nullptr);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
        EXPECT_EQ(e.getDetails(), "Null pointer passed to ProcessingEngine::ImageProbeSTask::startTask");
    }
    EXPECT_EQ(mapping->getSourceRequestedRect(), ImageRect());
}

TEST_F(ColourMappingProbeFixture, ColourMapping_RunningProbeLeavesSchedulerWithMapping)
{
    mapping->setSourceRegion(ImageRect(0, 0, 4, 4), nullptr, true, true, picture);
    mapping->setTargetRegion(ImageRect(0, 0, 4, 4), nullptr, true, true, picture);
    EXPECT_EQ(SlowTaskScheduler::getInstance()->getTaskCount(), 2);
    // Drops the last reference with one task waiting for each side. The mapping takes both out of
    // the scheduler and itself off the listener; a task left behind would report to a mapping that
    // no longer exists.
    mapping.reset();
    EXPECT_EQ(SlowTaskScheduler::getInstance()->getTaskCount(), 0);
    EXPECT_EQ(listener.getEmitterCount(), 0u);
    runProbes();
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(GUI::globalUndoStack.getUndoCount(), 0u);
}

TEST_F(ColourMappingProbeFixture, ColourMapping_IgnoresTasksOfOthers)
{
    // A mapping hears its probes through these two calls and has to tell its own tasks from
    // others. This task belongs to neither side, so it must change nothing and cause no report.
    GUI::CMImageProbeSTask stranger("probe", "measures");
    mapping->slowTaskFinished(&stranger);
    mapping->slowTaskCancelled(&stranger);
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_FALSE(mapping->isSourceValid());
    EXPECT_FALSE(mapping->isTargetValid());
}

// The task of one side: how a rectangle in doubles becomes the integer one
// that is analysed, and what the task keeps of the run.
TEST(CMImageProbeSTask, CMImageProbeSTask_TruncatesRectangleAndKeepsRun)
{
    struct Row
    {
        const char* name;
        ImageRect rect;
        unsigned x, y, width, height; // width or height 0: nothing scheduled
    };
    // The third row shows that a negative position moves to 0 while the size stays: the width
    // remains 3 and is not cut by the part outside. In the last row 0.99 truncates to 0, so no
    // pixel is analysed.
    const Row rows[] = {
        {"whole pixels", ImageRect(1, 2, 3, 2), 1, 2, 3, 2},
        {"fractions truncated", ImageRect(1.6, 0.4, 3.9, 2.7), 1, 0, 3, 2},
        {"negative position clamped", ImageRect(-2.5, -0.5, 3, 1), 0, 0, 3, 1},
        {"narrower than a pixel", ImageRect(1, 1, 0.99, 3), 0, 0, 0, 0},
    };
    const auto picture = CodedImages::makePicture(6, 4, varied);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto task = std::make_shared<GUI::CMImageProbeSTask>("probe", "measures");
        auto probe = std::make_shared<ProcessingEngine::BasicImageProbe>();
        const auto file = std::make_shared<const std::string>("a.png");
        task->startProbe(probe, picture, row.rect, file);
        // The task keeps the rectangle as given, fractions included, and does so even when nothing
        // was scheduled.
        EXPECT_EQ(task->getRect(), row.rect);
        EXPECT_EQ(task->getFileName(), file);
        EXPECT_EQ(task->isScheduled(), row.width > 0);
        runProbes();
        // Also covers the row without a task: 0 * 0 pixels.
        EXPECT_EQ(probe->getPixelCount(), row.width * row.height);
        if (row.width > 0) {
            const Statistics rgb = statisticsOf(varied, row.x, row.y, row.width, row.height);
            const auto mean = probe->getMean();
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(mean[static_cast<std::size_t>(i)], rgb.mean[i], 1e-5);
            EXPECT_EQ(task->getImage(), picture);
        }

        // Ending the task makes it forget rectangle, file name, image and probe, whether or not a
        // run took place.
        task->endTask();
        EXPECT_EQ(task->getRect(), ImageRect());
        EXPECT_FALSE(task->getFileName());
        EXPECT_FALSE(task->getImage());
        EXPECT_FALSE(task->getImageProbe());
    }
}

TEST(CMImageProbeSTask, CMImageProbeSTask_EndTaskCancelsUnfinishedRun)
{
    auto task = std::make_shared<GUI::CMImageProbeSTask>("probe", "measures");
    task->startProbe(std::make_shared<ProcessingEngine::BasicImageProbe>(), CodedImages::makeCoded(8, 8),
                     ImageRect(0, 0, 8, 8), nullptr);
    // Asserted, because the checks below would pass without meaning anything if the task had not
    // been scheduled. No step runs before endTask, so the run is still unfinished.
    ASSERT_TRUE(task->isScheduled());
    task->endTask();
    EXPECT_FALSE(task->isScheduled());
    EXPECT_EQ(SlowTaskScheduler::getInstance()->getTaskCount(), 0);
    EXPECT_EQ(task->getRect(), ImageRect());
}

} // namespace

// Dropping the measurements must take back the whole drag: no task, no report and no further undo
// entry, with both rectangles again at the region last measured.
TEST_F(ColourMappingProbeFixture, ColourMapping_DroppedMeasurementLeavesNoEntryAndNoChange)
{
    // A measured source, then a drag of it still being measured when the
    // mapping leaves its list.
    mapping->setSourceRegion(ImageRect(0, 0, 2, 2), nullptr, true, true, picture);
    runProbes();
    ASSERT_EQ(GUI::globalUndoStack.getUndoCount(), 1u);
    listener.take();
    mapping->adjustSourceRegion(ImageRect(2, 1, 3, 3), false);
    // The drag's last call comes while the earlier step is still waiting, and its rectangle
    // becomes the requested one.
    mapping->adjustSourceRegion(ImageRect(3, 1, 3, 3), true);
    EXPECT_EQ(mapping->getSourceRequestedRect(), ImageRect(3, 1, 3, 3));

    mapping->dropMeasurements();
    EXPECT_EQ(SlowTaskScheduler::getInstance()->getTaskCount(), 0);
    runProbes();
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(GUI::globalUndoStack.getUndoCount(), 1u);
    EXPECT_EQ(mapping->getSourceRect(), ImageRect(0, 0, 2, 2));
    EXPECT_EQ(mapping->getSourceRequestedRect(), ImageRect(0, 0, 2, 2));
    // The next edit is an entry of its own.
    mapping->setWeight(true, 0.5);
    EXPECT_EQ(GUI::globalUndoStack.getUndoCount(), 2u);
}

namespace
{

/// Records, for every change heard, whether it was told as a step of an edit.
class StepRecorder : public GUI::ColourMappingListener
{
public:
    void colourMappingChanged(ColourMapping* mapping, bool, bool, int) override
    {
        // Asked during the report, because the mapping gives this answer just while it tells its
        // listeners; afterwards it is false again.
        steps.push_back(mapping->isChangeDuringEdit());
    }
    std::vector<bool> steps;
};

TEST(ColourMappingDragSampling, TheStepLeavesAtLeast64SamplesOnTheShorterSide)
{
    struct Row
    {
        double width, height;
        unsigned step;
    };
    // The step is the largest power of two that leaves 64 samples on the shorter side, and at
    // least 1. For 127, 127 / 2 = 63.5 is too few, so it stays 1; 128 / 2 = 64 is enough; 4000 /
    // 32 = 125 is enough and 4000 / 64 = 62.5 is not. An empty rectangle gives 1, so the step can
    // serve as a divisor.
    const Row rows[] = {{100, 100, 1}, {127, 500, 1}, {128, 128, 2}, {300, 260, 4}, {5000, 4000, 32}, {0, 0, 1}};
    for (const Row& row : rows)
        EXPECT_EQ(ColourMapping::dragSampleStep(ImageRect(3, 5, row.width, row.height)), row.step)
            << row.width << " x " << row.height;
}

// A drag's steps read the region sampled and are told as steps; the final
// call reads every pixel and is told as a final change.
TEST_F(ColourMappingProbeFixture, ColourMapping_DragStepsReadSampledTheFinalReadsEveryPixel)
{
    const auto large = CodedImages::makePicture(420, 300, varied);
    mapping->setSourceRegion(ImageRect(10, 10, 300, 270), nullptr, false, true, large);
    // The source must be measured before it can be dragged, since adjusting an invalid side
    // throws. The recorder joins afterwards, so this first report is not in its list.
    runProbes();
    StepRecorder recorder;
    mapping->addListener(&recorder, 1);

    // Samples lie on a grid fixed to the image, not to the region's corner. For the region at (21,
    // 13) with step 4 the first sample is at (24, 16), and 75 columns by 67 rows are read. With
    // step 1 each pixel passes the test.
    auto sampledMean = [](unsigned x0, unsigned y0, unsigned w, unsigned h, unsigned step) {
        Eigen::Vector3d sum = Eigen::Vector3d::Zero();
        double n = 0;
        for (unsigned y = y0; y < y0 + h; ++y)
            for (unsigned x = x0; x < x0 + w; ++x)
                if (x % step == 0 && y % step == 0) {
                    const Pixel p = varied(x, y);
                    sum += Eigen::Vector3d(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
                    n += 1;
                }
        return Eigen::Vector3f((publishedSRGBToXYZ() * sum / n).cast<float>());
    };

    mapping->adjustSourceRegion(ImageRect(21, 13, 300, 270), false);
    runProbes();
    // The shorter side 270 allows 4 (67.5 samples) but not 8 (33.75). The expected mean below
    // relies on this step.
    ASSERT_EQ(ColourMapping::dragSampleStep(ImageRect(21, 13, 300, 270)), 4u);
    expectNear(mapping->getCACColourMapping()->sourceMean, sampledMean(21, 13, 300, 270, 4), 2e-4f);
    EXPECT_FALSE(mapping->isChangeDuringEdit()) << "only while told";

    // The final call reads all 300 * 270 pixels, so the colour that stays does not depend on the
    // sampling grid.
    mapping->adjustSourceRegion(ImageRect(22, 14, 300, 270), true);
    runProbes();
    expectNear(mapping->getCACColourMapping()->sourceMean, sampledMean(22, 14, 300, 270, 1), 2e-4f);

    // Weight and colour drags are told the same way.
    mapping->setWeight(false, 0.5);
    mapping->setWeight(true, 0.4);
    mapping->setTargetColour(Eigen::Vector3f(0.3f, 0.3f, 0.3f), std::nullopt, -1, false);
    // The colour is the same as in the step before, yet the final change is still told. Without
    // that report a listener would not learn that the drag is over.
    mapping->setTargetColour(Eigen::Vector3f(0.3f, 0.3f, 0.3f), std::nullopt, -1, true);
    // Three pairs in order: region, weight and colour, each with a step and then its final change.
    EXPECT_EQ(recorder.steps, (std::vector<bool>{true, false, true, false, true, false}));
    // The recorder dies at the end of this test, before the fixture releases the mapping.
    mapping->removeListener(&recorder);
}

} // namespace
