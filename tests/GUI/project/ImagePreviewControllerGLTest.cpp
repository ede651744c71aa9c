#include "GUI/project/IPCPreviewUpdateListener.h"
#include "GUI/project/IPCPreviewView.h"
#include "GUI/project/ImagePreviewController.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageSaveFormats.h"
#include "GUI/project/ProjectTestSupport.h"
#include "engine/colour/ColourAdjustController.h"
#include "engine/operators/ImageOperatorNetwork.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/InRAMImageFile.h"
#include "foundation/MipMappedImage.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using GUI::ImageProject;
using ProcessingEngine::ImageCPU;
using ProcessingEngine::MipMappedImage;

namespace
{
constexpr unsigned kWidth = 700;
constexpr unsigned kHeight = 500;

/// What a display shows: a region of the output and a scale, set by the test.
struct TestView : GUI::IPCPreviewView
{
    double x = 0, y = 0, width = kWidth, height = kHeight, scale = 0.3;
    bool getViewedRegion(double* rx, double* ry, double* rw, double* rh, double* rs) override
    {
        *rx = x;
        *ry = y;
        *rw = width;
        *rh = height;
        *rs = scale;
        return true;
    }
    void show(double nx, double ny, double nw, double nh, double ns)
    {
        x = nx;
        y = ny;
        width = nw;
        height = nh;
        scale = ns;
    }
};

/// What the controller told, in order.
struct Told
{
    int x, y, width, height, flag;
};
struct TellingListener : GUI::IPCPreviewUpdateListener
{
    std::vector<Told> told;
    void previewUpdated(int x, int y, int width, int height, int flag) override
    {
        told.push_back({x, y, width, height, flag});
    }
};

/// The pixels of one level of an image, row by row without padding.
struct Pixels
{
    unsigned width = 0, height = 0, bytesPerPixel = 0;
    std::vector<std::uint8_t> bytes;
    const std::uint8_t* at(unsigned x, unsigned y) const
    {
        return bytes.data() + (std::size_t(y) * width + x) * bytesPerPixel;
    }
};

Pixels readLevel(MipMappedImage& image, unsigned level)
{
    auto tiled = image.getMipmap(level, ProcessingEngine::TA_READ);
    ProcessingEngine::ImageGPU flat(tiled->getWidth(), tiled->getHeight(), tiled->getPixelFormat(),
                                    tiled->getPixelElementType(), false, nullptr);
    flat.copy(*tiled);
    ImageCPU cpu(flat);
    Pixels result{cpu.getWidth(), cpu.getHeight(), cpu.getBytesPerPixel(), {}};
    const std::size_t row = std::size_t(result.width) * result.bytesPerPixel;
    for (unsigned y = 0; y < result.height; ++y) {
        const std::uint8_t* p = cpu.getPixels() + std::ptrdiff_t(y) * cpu.getPitch();
        result.bytes.insert(result.bytes.end(), p, p + row);
    }
    return result;
}

/// The largest component difference inside [x0, x1) x [y0, y1).
int largestDifference(const Pixels& a, const Pixels& b, unsigned x0, unsigned y0, unsigned x1, unsigned y1)
{
    int largest = 0;
    for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1; ++x)
            for (unsigned c = 0; c < a.bytesPerPixel; ++c)
                largest = std::max(largest, std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c])));
    return largest;
}

class ImagePreviewControllerGLTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        GLContextFixture::SetUp();
        ProjectTest::clearGlobalHistory();
        folder = std::filesystem::temp_directory_path() / ("lumaret-preview-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string picturePath = (folder / "picture.png").string();
        CodedImages::writeFile(*CodedImages::makeCoded(kWidth, kHeight)->saveToMemory(FIF_PNG, 0), picturePath);

        prompt = std::make_shared<ProjectTest::ScriptedPrompt>();
        project = ImageProject::create(prompt, nullptr);
        controller = std::make_shared<GUI::ImagePreviewController>(&listener, nullptr);
        controller->setPreviewView(&view);
        network = std::make_shared<ProcessingEngine::ImageOperatorNetwork>(colour.generatePixelProcessorGPU());
        project->setPreviewController(controller);
        project->setOperatorNetwork(network);
        ASSERT_TRUE(ProjectTest::openFile(*project, picturePath.c_str()));
        output = std::dynamic_pointer_cast<MipMappedImage>(project->getOutputImage());
        ASSERT_TRUE(output);
    }

    void TearDown() override
    {
        project->close(true);
        project.reset();
        ProjectTest::clearGlobalHistory();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        GLContextFixture::TearDown();
    }

    /// Level `level` of the output after a whole-image run at each
    /// brightness, the way the output looked before edits were previewed.
    std::map<float, Pixels> wholeRuns(const std::vector<float>& values, unsigned level)
    {
        std::map<float, Pixels> result;
        for (float value : values) {
            colour.setBrightness(value);
            controller->processFullImage();
            result[value] = readLevel(*output, level);
        }
        colour.setBrightness(0.0f);
        controller->processFullImage();
        return result;
    }

    /// A drag step as the adjust panel sends it.
    void step(float brightness)
    {
        colour.setBrightness(brightness);
        controller->recalculateDuringEdit();
    }

    std::filesystem::path folder;
    std::shared_ptr<ProjectTest::ScriptedPrompt> prompt;
    std::shared_ptr<ImageProject> project;
    ProcessingEngine::ColourAdjustController colour;
    TellingListener listener;
    TestView view;
    std::shared_ptr<GUI::ImagePreviewController> controller;
    std::shared_ptr<ProcessingEngine::ImageOperatorNetwork> network;
    std::shared_ptr<MipMappedImage> output;
};

struct DragCase
{
    const char* name;
    double x, y, width, height, scale; ///< the view during the first steps
    bool zoomIntoCorner;               ///< then a zoom into the top-right corner at 200 %
    bool endsUnchanged;                ///< the release repeats the last step's value
};

TEST_F(ImagePreviewControllerGLTest, Drag_EndsWithEveryPixelOfASingleWholeRun)
{
    const DragCase cases[] = {
        {"fit to window", 0, 0, kWidth, kHeight, 0.3, false, false},
        {"100 %", 120, 90, 400, 300, 1.0, false, false},
        {"zoom into a corner during the drag", 0, 0, kWidth, kHeight, 0.3, true, false},
        {"release without a change", 0, 0, kWidth, kHeight, 0.3, false, true},
    };
    const std::vector<float> values = {0.1f, 0.2f, 0.3f};
    for (const DragCase& row : cases) {
        SCOPED_TRACE(row.name);
        view.show(row.x, row.y, row.width, row.height, row.scale);
        const unsigned level = static_cast<unsigned>(output->calcMipmapIndex(row.scale, nullptr));
        const std::map<float, Pixels> whole = wholeRuns(values, level);
        const std::map<float, Pixels> wholeLevel0 = wholeRuns({values[1], values[2]}, 0);
        const Pixels before = readLevel(*output, level);
        const double levelFactor = double(before.width) / kWidth;

        // Each step shows its own value where the display looks, at the
        // level it draws.
        listener.told.clear();
        step(values[0]);
        step(values[1]);
        ASSERT_TRUE(controller->isEditPreviewPending());
        const Pixels shown = readLevel(*output, level);
        const unsigned x0 = unsigned(row.x * levelFactor), y0 = unsigned(row.y * levelFactor);
        const unsigned x1 = unsigned((row.x + row.width) * levelFactor);
        const unsigned y1 = unsigned((row.y + row.height) * levelFactor);
        EXPECT_LE(largestDifference(shown, whole.at(values[1]), x0, y0, x1, y1), 2);
        EXPECT_GT(largestDifference(shown, before, x0, y0, x1, y1), 10);
        ASSERT_EQ(listener.told.size(), 2u);
        EXPECT_EQ(listener.told[1].flag, GUI::IPCPreviewUpdateListener::kDuringEdit);
        EXPECT_LE(listener.told[1].x, int(row.x));
        EXPECT_GE(listener.told[1].x + listener.told[1].width, int(row.x + row.width));

        if (row.zoomIntoCorner) {
            // The display is about to draw a region that no step reached.
            view.show(kWidth - 150, kHeight - 100, 150, 100, 2.0);
            controller->bringViewCurrent();
            const Pixels corner = readLevel(*output, 0);
            EXPECT_EQ(
                largestDifference(corner, wholeLevel0.at(values[1]), kWidth - 150, kHeight - 100, kWidth, kHeight), 0);
        }

        if (row.endsUnchanged) {
            step(values[2]);
            controller->editEnded();
        } else {
            colour.setBrightness(values[2]);
            controller->recalculateEventOccurred();
        }
        EXPECT_FALSE(controller->isEditPreviewPending());
        EXPECT_EQ(listener.told.back().flag, 0);
        EXPECT_EQ(listener.told.back().width, int(kWidth));
        EXPECT_EQ(listener.told.back().height, int(kHeight));
        // Current as after any whole run: nothing left to process.
        EXPECT_FALSE(controller->processFullImageIfChanged());
        const Pixels finalLevel = readLevel(*output, level);
        EXPECT_EQ(largestDifference(finalLevel, whole.at(values[2]), 0, 0, finalLevel.width, finalLevel.height), 0);
        const Pixels final0 = readLevel(*output, 0);
        EXPECT_EQ(largestDifference(final0, wholeLevel0.at(values[2]), 0, 0, kWidth, kHeight), 0);

        colour.setBrightness(0.0f);
        controller->processFullImage();
    }
}

TEST_F(ImagePreviewControllerGLTest, Save_RightAfterADragSavesTheLastValue)
{
    struct Case
    {
        const char* name;
        bool released;
        float expected;
    };
    const Case cases[] = {{"after the release", true, 0.4f}, {"while the drag goes on", false, 0.25f}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        view.show(100, 100, 300, 200, 1.0);
        step(0.1f);
        step(0.25f);
        if (row.released) {
            colour.setBrightness(0.4f);
            controller->recalculateEventOccurred();
        }
        const std::string saved = (folder / (std::string(row.released ? "released" : "dragging") + ".png")).string();
        prompt->saveChoices.push_back({saved, 8});
        ASSERT_TRUE(project->save(true));

        colour.setBrightness(row.expected);
        controller->processFullImage();
        const std::string reference = (folder / "reference.png").string();
        prompt->saveChoices.push_back({reference, 8});
        ASSERT_TRUE(project->save(true));
        const ImageCPU a(saved);
        const ImageCPU b(reference);
        ASSERT_EQ(a.getHeight(), b.getHeight());
        for (unsigned y = 0; y < a.getHeight(); ++y)
            ASSERT_EQ(0, std::memcmp(a.getPixels() + std::ptrdiff_t(y) * a.getPitch(),
                                     b.getPixels() + std::ptrdiff_t(y) * b.getPitch(),
                                     std::size_t(a.getWidth()) * a.getBytesPerPixel()))
                << "row " << y;
        colour.setBrightness(0.0f);
        controller->processFullImage();
    }
}

TEST_F(ImagePreviewControllerGLTest, Scroll_DuringADragLeavesNoStaleTileAfterTheRelease)
{
    const std::map<float, Pixels> whole = wholeRuns({0.2f, 0.3f}, 0);
    const unsigned fitLevel = static_cast<unsigned>(output->calcMipmapIndex(0.3, nullptr));
    const std::map<float, Pixels> wholeFit = wholeRuns({0.3f}, fitLevel);

    view.show(0, 0, 300, 200, 1.0);
    step(0.2f);
    // Scrolled to a part no step reached: brought up to date before drawing.
    view.show(400, 300, 300, 200, 1.0);
    controller->bringViewCurrent();
    const Pixels scrolled = readLevel(*output, 0);
    EXPECT_EQ(largestDifference(scrolled, whole.at(0.2f), 400, 300, kWidth, kHeight), 0);
    EXPECT_EQ(largestDifference(scrolled, whole.at(0.2f), 0, 0, 300, 200), 0);

    colour.setBrightness(0.3f);
    controller->recalculateEventOccurred();
    EXPECT_EQ(largestDifference(readLevel(*output, 0), whole.at(0.3f), 0, 0, kWidth, kHeight), 0);
    const Pixels fit = readLevel(*output, fitLevel);
    EXPECT_EQ(largestDifference(fit, wholeFit.at(0.3f), 0, 0, fit.width, fit.height), 0);
}

TEST_F(ImagePreviewControllerGLTest, Scroll_RightByLessThanAScreenDuringADragShowsTheStepEverywhereInView)
{
    // The new view overlaps the part the step reached: what comes into view
    // at its right must be brought up to date as well.
    const std::map<float, Pixels> whole = wholeRuns({0.2f}, 0);
    const Pixels before = readLevel(*output, 0);
    struct Scroll
    {
        const char* name;
        double dx, dy;
    };
    const Scroll scrolls[] = {
        {"right by a third of the view", 100, 0}, {"right by a few pixels", 5, 0}, {"down and right", 40, 30}};
    for (const Scroll& scroll : scrolls) {
        SCOPED_TRACE(scroll.name);
        colour.setBrightness(0.0f);
        controller->processFullImage();
        view.show(100, 100, 300, 200, 1.0);
        step(0.2f);
        view.show(100 + scroll.dx, 100 + scroll.dy, 300, 200, 1.0);
        controller->bringViewCurrent();
        const Pixels shown = readLevel(*output, 0);
        const unsigned x0 = unsigned(100 + scroll.dx), y0 = unsigned(100 + scroll.dy);
        EXPECT_EQ(largestDifference(shown, whole.at(0.2f), x0, y0, x0 + 300, y0 + 200), 0);
        // Beyond the view the previous run stays until the release: the step
        // ran over the part in view only.
        EXPECT_EQ(largestDifference(shown, before, kWidth - 20, 0, kWidth, 20), 0);
        controller->editEnded();
    }
}

TEST_F(ImagePreviewControllerGLTest, Step_ReachesTheNeighboursTheDisplayFiltersAtEachEdgeOfAScrolledView)
{
    // At a scale between two levels the display draws a reduced level with
    // linear filtering, which reads the level pixel beyond each edge of the
    // view too: those must show the step, not the previous run.
    struct ViewCase
    {
        const char* name;
        double x, y, width, height, scale;
    };
    const ViewCase cases[] = {
        {"scrolled at 30 %", 123.4, 77.7, 400, 300, 0.3},
        {"scrolled at 20 %", 201.3, 150.6, 350, 250, 0.2},
    };
    for (const ViewCase& row : cases) {
        SCOPED_TRACE(row.name);
        const unsigned level = static_cast<unsigned>(output->calcMipmapIndex(row.scale, nullptr));
        ASSERT_GT(level, 0u);
        const std::map<float, Pixels> whole = wholeRuns({0.2f}, level);
        const Pixels before = readLevel(*output, level);
        const double rx = double(before.width) / kWidth;
        const double ry = double(before.height) / kHeight;
        // The level pixels the display reads: those the view covers and one
        // more on every side.
        const unsigned x0 = unsigned(std::floor(row.x * rx)) - 1;
        const unsigned y0 = unsigned(std::floor(row.y * ry)) - 1;
        const unsigned x1 = unsigned(std::ceil((row.x + row.width) * rx)) + 1;
        const unsigned y1 = unsigned(std::ceil((row.y + row.height) * ry)) + 1;
        ASSERT_LT(x1, before.width);
        ASSERT_LT(y1, before.height);

        view.show(row.x, row.y, row.width, row.height, row.scale);
        step(0.2f);
        const Pixels shown = readLevel(*output, level);
        EXPECT_LE(largestDifference(shown, whole.at(0.2f), x0, y0, x1, y1), 2);
        EXPECT_EQ(largestDifference(shown, before, 0, 0, x0 - 2, before.height), 0)
            << "a step runs over the part in view only";
        controller->editEnded();
        colour.setBrightness(0.0f);
        controller->processFullImage();
    }
}

// An open's first run held back: nothing runs and no listener hears of it;
// the next draw processes the part in view at the level drawn, and the end
// gives every pixel of a whole run, as after a drag.
TEST_F(ImagePreviewControllerGLTest, DeferredWholeRun_ProcessesTheViewAtDrawAndTheWholeAtTheEnd)
{
    const unsigned fitLevel = static_cast<unsigned>(output->calcMipmapIndex(0.3, nullptr));
    const std::map<float, Pixels> wholeFit = wholeRuns({0.2f, 0.3f}, fitLevel);
    const std::map<float, Pixels> whole = wholeRuns({0.3f}, 0);
    colour.setBrightness(0.2f);
    controller->processFullImage();
    view.show(0, 0, kWidth, kHeight, 0.3);

    listener.told.clear();
    colour.setBrightness(0.3f);
    controller->setDeferWholeRuns(true);
    controller->recalculateEventOccurred();
    controller->setDeferWholeRuns(false);
    EXPECT_TRUE(controller->isEditPreviewPending());
    EXPECT_TRUE(listener.told.empty());
    EXPECT_GT(largestDifference(readLevel(*output, 0), whole.at(0.3f), 0, 0, kWidth, kHeight), 10)
        << "level 0 keeps the previous run until the end";

    controller->bringViewCurrent();
    const Pixels shown = readLevel(*output, fitLevel);
    EXPECT_LE(largestDifference(shown, wholeFit.at(0.3f), 0, 0, shown.width, shown.height), 2);

    controller->editEnded();
    EXPECT_FALSE(controller->isEditPreviewPending());
    ASSERT_EQ(listener.told.size(), 1u);
    EXPECT_EQ(listener.told[0].flag, 0);
    EXPECT_FALSE(controller->processFullImageIfChanged());
    EXPECT_EQ(largestDifference(readLevel(*output, 0), whole.at(0.3f), 0, 0, kWidth, kHeight), 0);
    const Pixels fit = readLevel(*output, fitLevel);
    EXPECT_EQ(largestDifference(fit, wholeFit.at(0.3f), 0, 0, fit.width, fit.height), 0);
}

TEST_F(ImagePreviewControllerGLTest, StepWithoutAView_ProcessesTheWholeImage)
{
    controller->setPreviewView(nullptr);
    listener.told.clear();
    step(0.2f);
    EXPECT_FALSE(controller->isEditPreviewPending());
    ASSERT_EQ(listener.told.size(), 1u);
    EXPECT_EQ(listener.told[0].flag, 0);
    EXPECT_FALSE(controller->processFullImageIfChanged());
    // Nothing pending: the end of the edit runs nothing more.
    controller->editEnded();
    EXPECT_EQ(listener.told.size(), 1u);
}

// The whole run that follows an open, made a window of the full-size images
// at a time: without time to spare one window a call (3 x 2 for a picture
// of 3 x 2 tiles), the listeners told once at the end, and then every level
// as a whole run at once leaves it. A step of an edit meanwhile ends it.
TEST_F(ImagePreviewControllerGLTest, WholeRunInPieces_DoesAWindowAPieceAndEndsAsOneWholeRun)
{
    constexpr unsigned kLargeWidth = 2100;
    constexpr unsigned kLargeHeight = 1100;
    const std::string largePath = (folder / "large.png").string();
    CodedImages::writeFile(*CodedImages::makeCoded(kLargeWidth, kLargeHeight)->saveToMemory(FIF_PNG, 0), largePath);
    ASSERT_TRUE(ProjectTest::openFile(*project, largePath.c_str()));
    output = std::dynamic_pointer_cast<MipMappedImage>(project->getOutputImage());
    ASSERT_TRUE(output);
    const std::vector<unsigned> levels = {0, 1, 2, 3};
    std::map<unsigned, Pixels> whole;
    colour.setBrightness(0.3f);
    controller->processFullImage();
    for (unsigned level : levels)
        whole[level] = readLevel(*output, level);
    colour.setBrightness(0.2f);
    controller->processFullImage();
    view.show(0, 0, kLargeWidth, kLargeHeight, 0.3);

    // As an open leaves it: the view processed, the whole run deferred.
    colour.setBrightness(0.3f);
    controller->setDeferWholeRuns(true);
    controller->recalculateEventOccurred();
    controller->setDeferWholeRuns(false);
    controller->bringViewCurrent();
    listener.told.clear();

    controller->beginWholeRunInPieces();
    int calls = 0;
    while (!controller->continueWholeRun(std::chrono::steady_clock::duration::zero())) {
        ++calls;
        ASSERT_TRUE(controller->isWholeRunInPieces());
        ASSERT_TRUE(controller->isEditPreviewPending()) << "the view stays current meanwhile";
        ASSERT_TRUE(listener.told.empty());
        ASSERT_LT(calls, 1000);
    }
    // Six windows, each processed in a call and its levels brought up to
    // date in calls of their own, a piece of a level a call.
    EXPECT_GT(calls + 1, 6);
    EXPECT_FALSE(controller->isWholeRunInPieces());
    EXPECT_FALSE(controller->isEditPreviewPending());
    ASSERT_EQ(listener.told.size(), 1u);
    EXPECT_EQ(listener.told[0].flag, 0);
    EXPECT_EQ(listener.told[0].width, int(kLargeWidth));
    EXPECT_EQ(listener.told[0].height, int(kLargeHeight));
    EXPECT_FALSE(controller->processFullImageIfChanged()) << "the outputs count as current";
    // Levels made from levels of even sizes are the same to the bit; those
    // resampled through a scratch image (level 3, from 525 x 275) a window
    // at a time may round a level the other way.
    const unsigned lastEven = MipMappedImage::lastEvenlyHalvedLevel(kLargeWidth, kLargeHeight);
    ASSERT_EQ(lastEven, 2u);
    for (unsigned level : levels) {
        SCOPED_TRACE(level);
        const Pixels made = readLevel(*output, level);
        EXPECT_LE(largestDifference(made, whole.at(level), 0, 0, made.width, made.height), level > lastEven ? 1 : 0);
    }

    // A step of an edit ends a run in pieces; its own end runs the whole.
    colour.setBrightness(0.2f);
    controller->setDeferWholeRuns(true);
    controller->recalculateEventOccurred();
    controller->setDeferWholeRuns(false);
    controller->beginWholeRunInPieces();
    EXPECT_FALSE(controller->continueWholeRun(std::chrono::steady_clock::duration::zero()));
    step(0.3f);
    EXPECT_FALSE(controller->isWholeRunInPieces());
    EXPECT_TRUE(controller->continueWholeRun(std::chrono::steady_clock::duration::zero()));
    controller->editEnded();
    EXPECT_EQ(largestDifference(readLevel(*output, 0), whole.at(0), 0, 0, kLargeWidth, kLargeHeight), 0);
}
// After an open the output holds only the level its view was processed
// into. While the whole run's pieces bring the other levels up to date a
// window at a time, that level keeps showing the view's preview beyond the
// windows done, not a level made again from a full-size level that the
// pieces have written only in part.
TEST_F(ImagePreviewControllerGLTest, WholeRunInPieces_TheViewsLevelKeepsItsPreviewBeyondTheWindowsDone)
{
    constexpr unsigned kLargeWidth = 2100;
    constexpr unsigned kLargeHeight = 1100;
    const std::string largePath = (folder / "large.png").string();
    CodedImages::writeFile(*CodedImages::makeCoded(kLargeWidth, kLargeHeight)->saveToMemory(FIF_PNG, 0), largePath);
    ASSERT_TRUE(ProjectTest::openFile(*project, largePath.c_str()));
    output = std::dynamic_pointer_cast<MipMappedImage>(project->getOutputImage());
    ASSERT_TRUE(output);
    constexpr double kScale = 0.03;
    const unsigned viewLevel = static_cast<unsigned>(output->calcMipmapIndex(kScale, nullptr));
    ASSERT_GE(viewLevel, 4u) << "a level with levels between it and the full size";
    colour.setBrightness(0.2f);
    controller->processFullImage();
    view.show(0, 0, kLargeWidth, kLargeHeight, kScale);

    // As an open leaves it: no reduced level, nothing yet that counts as
    // written, the view processed and the whole run deferred.
    output->releaseReducedLevels();
    output->startBlank();
    colour.setBrightness(0.3f);
    controller->setDeferWholeRuns(true);
    controller->recalculateEventOccurred();
    controller->setDeferWholeRuns(false);
    controller->bringViewCurrent();
    const Pixels preview = readLevel(*output, viewLevel);

    controller->beginWholeRunInPieces();
    for (int call = 0; call < 3; ++call) {
        SCOPED_TRACE(::testing::Message() << "after call " << call);
        ASSERT_FALSE(controller->continueWholeRun(std::chrono::steady_clock::duration::zero()));
        controller->bringViewCurrent(); // as a paint meanwhile does
        const Pixels shown = readLevel(*output, viewLevel);
        // Beyond the first window (1024 full-size pixels wide).
        const unsigned beyond = (1024u >> viewLevel) + 2;
        EXPECT_LE(largestDifference(shown, preview, beyond, 0, shown.width, shown.height), 2);
    }
}

// With final runs in pieces (the main window's choice): a change that ends an
// edit (a click on a spin button, a slider's release after a step, a release
// without a further change) shows at once where the display looks, at the
// level it draws, while the full-size output still holds the old values;
// the pieces then make every pixel of a whole run. Without a view the whole
// run is made at once, as before.
TEST_F(ImagePreviewControllerGLTest, FinalRunsInPieces_ShowTheViewAtOnceAndTheWholeOutputAfterThePieces)
{
    struct Row
    {
        const char* name;
        bool stepFirst; ///< a step of the value comes before the final event
        bool endsUnchanged;
        bool withView;
    };
    const Row rows[] = {
        {"a final change alone", false, false, true},
        {"a drag's release with a change", true, false, true},
        {"a drag's release without a change", true, true, true},
        {"a final change without a view", false, false, false},
    };
    controller->setFinalRunsInPieces(true);
    const double scale = 0.3;
    const unsigned level = static_cast<unsigned>(output->calcMipmapIndex(scale, nullptr));
    ASSERT_GT(level, 0u);
    const std::map<float, Pixels> whole = wholeRuns({0.3f}, level);
    const std::map<float, Pixels> whole0 = wholeRuns({0.3f}, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        colour.setBrightness(0.0f);
        controller->processFullImage();
        const Pixels before0 = readLevel(*output, 0);
        controller->setPreviewView(row.withView ? &view : nullptr);
        view.show(0, 0, kWidth, kHeight, scale);
        if (row.stepFirst)
            step(row.endsUnchanged ? 0.3f : 0.1f);
        listener.told.clear();
        if (row.endsUnchanged) {
            controller->editEnded();
        } else {
            colour.setBrightness(0.3f);
            controller->recalculateEventOccurred();
        }
        if (!row.withView) {
            EXPECT_FALSE(controller->isWholeRunInPieces());
            ASSERT_EQ(listener.told.size(), 1u);
            EXPECT_EQ(listener.told[0].flag, 0);
        } else {
            ASSERT_TRUE(controller->isWholeRunInPieces());
            const Pixels shown = readLevel(*output, level);
            EXPECT_LE(largestDifference(shown, whole.at(0.3f), 0, 0, shown.width, shown.height), 2)
                << "the change is in view at once";
            EXPECT_GT(largestDifference(readLevel(*output, 0), whole0.at(0.3f), 0, 0, kWidth, kHeight), 10)
                << "the full-size output waits for the pieces";
            EXPECT_EQ(largestDifference(readLevel(*output, 0), before0, 0, 0, kWidth, kHeight), 0);
            if (row.endsUnchanged) {
                EXPECT_TRUE(listener.told.empty()) << "the view held the step already";
            } else {
                ASSERT_EQ(listener.told.size(), 1u);
                EXPECT_EQ(listener.told[0].flag, GUI::IPCPreviewUpdateListener::kDuringEdit);
            }
            listener.told.clear();
            int calls = 0;
            while (!controller->continueWholeRun(std::chrono::steady_clock::duration::zero()))
                ASSERT_LT(++calls, 1000);
            ASSERT_EQ(listener.told.size(), 1u);
            EXPECT_EQ(listener.told[0].flag, 0);
            EXPECT_EQ(listener.told[0].width, int(kWidth));
        }
        EXPECT_FALSE(controller->isEditPreviewPending());
        EXPECT_FALSE(controller->processFullImageIfChanged()) << "the outputs count as current";
        EXPECT_EQ(largestDifference(readLevel(*output, 0), whole0.at(0.3f), 0, 0, kWidth, kHeight), 0);
        const Pixels finalLevel = readLevel(*output, level);
        EXPECT_EQ(largestDifference(finalLevel, whole.at(0.3f), 0, 0, finalLevel.width, finalLevel.height), 0);
    }
}

// An opened picture's reduced levels go with its open; made again a piece at
// a time from the event loop, they are the levels made at once, and the
// first step of an edit then finds the level it reads current.
TEST_F(ImagePreviewControllerGLTest, InputLevels_AreMadeAPieceAtATimeAsTheyAreMadeAtOnce)
{
    constexpr unsigned kLargeWidth = 2100;
    constexpr unsigned kLargeHeight = 1100;
    const std::string largePath = (folder / "large.png").string();
    CodedImages::writeFile(*CodedImages::makeCoded(kLargeWidth, kLargeHeight)->saveToMemory(FIF_PNG, 0), largePath);
    ASSERT_TRUE(ProjectTest::openFile(*project, largePath.c_str()));
    const std::shared_ptr<MipMappedImage> source = project->getSourceImageGPU();
    ASSERT_TRUE(source);
    const unsigned last = source->getMipmapCount() - 1;
    ASSERT_GE(last, 4u);
    // The levels made at once, the way a read of a stale level makes them.
    source->releaseReducedLevels();
    std::map<unsigned, Pixels> atOnce;
    for (unsigned level = 1; level <= last; ++level)
        atOnce[level] = readLevel(*source, level);

    source->releaseReducedLevels();
    int pieces = 0;
    while (controller->prepareInputLevels(std::chrono::steady_clock::duration::zero()))
        ASSERT_LT(++pieces, 10000);
    EXPECT_GT(pieces, 2) << "a piece a call";
    EXPECT_EQ(source->getValidUpTo(), last) << "every level counts as current";
    EXPECT_FALSE(controller->prepareInputLevels(std::chrono::steady_clock::duration::zero())) << "nothing left";
    for (unsigned level = 1; level <= last; ++level) {
        SCOPED_TRACE(level);
        const Pixels made = readLevel(*source, level);
        EXPECT_LE(largestDifference(made, atOnce.at(level), 0, 0, made.width, made.height),
                  level > MipMappedImage::lastEvenlyHalvedLevel(kLargeWidth, kLargeHeight) ? 1 : 0);
    }
}

} // namespace
