#include "GUI/project/ImagePreviewController.h"

#include "GUI/project/IPCPreviewUpdateListener.h"
#include "GUI/project/PreviewGLContext.h"
#include "engine/operators/ImageOperator.h"
#include "engine/operators/OperatorTestSupport.h"
#include "engine/operators/UniformParameter.h"
#include "engine/types/PPDataTypes.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using GUI::ImagePreviewController;
using OperatorTest::StubImage;
using ProcessingEngine::Image;

namespace
{

/// An operator of a given shape that counts its whole-image runs and keeps
/// what it was last handed.
class CountingOperator : public ProcessingEngine::ImageOperator
{
public:
    // The tests vary only the input and output counts, which decide how many images the controller
    // must have. The other base arguments stay null, as the work is done by the override of
    // processIOBuffers below.
    CountingOperator(unsigned inputs, unsigned outputs)
        : ProcessingEngine::ImageOperator(inputs, outputs, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr)
    {}
    void processIOBuffers() override
    {
        // Counted before the possible throw, so a run that fails still adds one.
        ++runs;
        if (failNext) {
            // Cleared before throwing, so one request fails exactly one run and the repeat
            // succeeds.
            failNext = false;
            throw Exception(ET_UNKNOWN, "the counting operator failed as asked");
        }
    }
    // Accepts whatever it is handed, null included, so no refusal seen in a test stems from this
    // check.
    bool canUseImage(Image*) override { return true; }
    /// Gives the operator one float parameter, as a filter's matrix.
    void addParameter()
    {
        // The first call puts the parameter at index 0, where the change-detection test fetches it
        // to write new values.
        uniformParameterList().push_back(std::make_shared<ProcessingEngine::UniformParameter>(
            1, "gain", ProcessingEngine::PPDT_SCALAR, 1, ProcessingEngine::PPET_FLOAT));
    }
    int runs = 0;
    bool failNext = false;
};

struct RecordingDisplay : GUI::IPCPreviewUpdateListener
{
    // One entry for each notification, as x, y, width, height and flag, so tests can check both
    // how often and with what rectangle the listener was told.
    std::vector<std::array<int, 5>> updates;
    void previewUpdated(int x, int y, int w, int h, int flag) override { updates.push_back({x, y, w, h, flag}); }
};

struct CountingContext : GUI::PreviewGLContext
{
    int madeCurrent = 0;
    void makeCurrent() override { ++madeCurrent; }
};

// Turns the outcome of a call into text, so one comparison covers both the right message and the
// absence of an exception. Only Exception is caught; another type passes through and fails the
// test.
std::string detailsOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.getDetails();
    }
    return "(no exception)";
}

TEST(ImagePreviewControllerTest, RefusesToProcessBeforeNetworkAndRendersBeforeImages)
{
    // The two refusals are checked in turn: first no network at all, then a network that lacks an
    // image. Each expected text names the method called, so the entry points cannot share one
    // message.
    RecordingDisplay display;
    ImagePreviewController controller(&display, nullptr);
    EXPECT_EQ(detailsOf([&] { controller.recalculateEventOccurred(); }),
              "GUI::ImagePreviewController::recalculateEventOccurred was called when no targetimage operator "
              "network was provided");
    EXPECT_EQ(detailsOf([&] { controller.processFullImage(); }),
              "GUI::ImagePreviewController::processFullImage was called when no targetimage operator network was "
              "provided");

    auto network = std::make_shared<CountingOperator>(1, 1);
    controller.setTargetNetwork(network);
    // A 1-in, 1-out network needs two images. Only the input is given, so the output is the gap
    // that the next call reports.
    controller.attachInputImage(0, std::make_shared<StubImage>(8, 4));
    EXPECT_EQ(detailsOf([&] { controller.processFullImage(); }),
              "GUI::ImagePreviewController::processFullImage was called when not all images were attached");
    EXPECT_EQ(network->runs, 0);
    EXPECT_TRUE(display.updates.empty());
}

TEST(ImagePreviewControllerTest, AnEditBeforeTheImagesAreAttachedWaitsForThemWithoutAnError)
{
    // A queued slider event or a late undo during an open: its value is in
    // the network's parameters already, and the run that follows the
    // attaching processes it.
    RecordingDisplay display;
    auto context = std::make_shared<CountingContext>();
    ImagePreviewController controller(&display, context);
    auto network = std::make_shared<CountingOperator>(1, 1);
    controller.setTargetNetwork(network);
    // The four ways the window can ask for fresh pixels. The lambdas hold the controller by
    // reference, so nothing runs until the loop below calls them.
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"a change", [&] { controller.recalculateEventOccurred(); }},
        {"a drag step", [&] { controller.recalculateDuringEdit(); }},
        {"a drag's end", [&] { controller.editEnded(); }},
        {"a draw", [&] { controller.bringViewCurrent(); }},
    };
    // The first pass has no image, the second has the input but still no output. All eight calls
    // must stay silent, although processFullImage throws in the same state.
    for (bool inputAttached : {false, true}) {
        if (inputAttached)
            controller.attachInputImage(0, std::make_shared<StubImage>(8, 4));
        for (const auto& [name, edit] : edits) {
            SCOPED_TRACE(name);
            EXPECT_EQ(detailsOf(edit), "(no exception)");
        }
    }
    EXPECT_EQ(network->runs, 0);
    EXPECT_TRUE(display.updates.empty());
    // A skipped drag step must not leave a preview marked as pending, or a later end of edit would
    // try to finish it.
    EXPECT_FALSE(controller.isEditPreviewPending());

    // Attaching the last image starts nothing by itself. The single event after it gives exactly
    // one run, not nine, which shows that the eight earlier edits were dropped rather than queued.
    controller.attachOutputImage(0, std::make_shared<StubImage>(8, 4));
    controller.recalculateEventOccurred();
    EXPECT_EQ(network->runs, 1);
    EXPECT_EQ(display.updates.size(), 1u);
}

TEST(ImagePreviewControllerTest, RecalculationRunsTheNetworkAndTellsListenersInOrder)
{
    RecordingDisplay display;
    RecordingDisplay second;
    auto context = std::make_shared<CountingContext>();
    ImagePreviewController controller(&display, context);
    controller.addPreviewUpdateListener(&second);
    auto network = std::make_shared<CountingOperator>(1, 1);
    controller.setTargetNetwork(network);
    controller.attachInputImage(0, std::make_shared<StubImage>(8, 4));
    // The output is 6 x 3 while the input is 8 x 4, so the rectangle {0, 0, 6, 3, 0} expected
    // below can only have come from the output's size.
    controller.attachOutputImage(0, std::make_shared<StubImage>(6, 3));

    controller.recalculateEventOccurred();
    EXPECT_EQ(network->runs, 1);
    EXPECT_EQ(context->madeCurrent, 1);
    ASSERT_EQ(display.updates.size(), 1u);
    EXPECT_EQ(display.updates[0], (std::array<int, 5>{0, 0, 6, 3, 0}));
    EXPECT_EQ(second.updates.size(), 1u);

    // A full render uses the caller's context.
    controller.processFullImage();
    // The counter goes from 1 to 2 while the context's stays at 1: only the event path made the
    // context current.
    EXPECT_EQ(network->runs, 2);
    EXPECT_EQ(context->madeCurrent, 1);

    // The result tells whether the listener was registered, so removing it a second time gives
    // false and does no harm.
    EXPECT_TRUE(controller.removePreviewUpdateListener(&second));
    EXPECT_FALSE(controller.removePreviewUpdateListener(&second));
}

TEST(ImagePreviewControllerTest, AnIndexErrorLeavesTheStateUnchanged)
{
    ImagePreviewController controller(nullptr, nullptr);
    auto network = std::make_shared<CountingOperator>(1, 1);
    controller.setTargetNetwork(network);
    auto input = std::make_shared<StubImage>(8, 4);
    controller.attachInputImage(0, input);

    // With one input and one output, 0 is the only valid index and 1 is the first past the end.
    EXPECT_EQ(detailsOf([&] { controller.attachInputImage(1, input); }),
              "An invalid input number was passed to GUI::ImagePreviewController::attachInputImage");
    EXPECT_EQ(detailsOf([&] { controller.attachOutputImage(1, input); }),
              "An invalid input number was passed to GUI::ImagePreviewController::attachOutputImage");
    // The refused calls neither replaced the input attached before them nor filled the output.
    EXPECT_EQ(controller.getAttachedInputCount(), 1u);
    EXPECT_EQ(controller.getAttachedOutputCount(), 0u);

    // A null image detaches; the next run reports the gap.
    controller.attachOutputImage(0, std::make_shared<StubImage>(8, 4));
    // The output was attached just before, so the missing input is the only reason left for the
    // run to throw.
    controller.attachInputImage(0, nullptr);
    EXPECT_EQ(controller.getAttachedInputCount(), 0u);
    EXPECT_THROW(controller.processFullImage(), Exception);
}

TEST(ImagePreviewControllerTest, ANetworkOfTheSameShapeKeepsTheImages)
{
    // Both the listener and the context may be null; the full runs below work with neither.
    ImagePreviewController controller(nullptr, nullptr);
    controller.setTargetNetwork(std::make_shared<CountingOperator>(1, 1));
    controller.attachInputImage(0, std::make_shared<StubImage>(8, 4));
    controller.attachOutputImage(0, std::make_shared<StubImage>(8, 4));

    // No image is attached again after this network is set. The run succeeds only because the
    // 1-in, 1-out shape matches the previous network's.
    auto same = std::make_shared<CountingOperator>(1, 1);
    controller.setTargetNetwork(same);
    controller.processFullImage();
    EXPECT_EQ(same->runs, 1);

    // Inputs and outputs are judged separately: going from one input to two drops the input image,
    // while the unchanged output count keeps its image.
    auto wider = std::make_shared<CountingOperator>(2, 1);
    controller.setTargetNetwork(wider);
    EXPECT_EQ(controller.getAttachedInputCount(), 0u);
    EXPECT_EQ(controller.getAttachedOutputCount(), 1u);

    controller.detachImages();
    EXPECT_EQ(controller.getAttachedOutputCount(), 0u);
    controller.setTargetNetwork(same);
    controller.attachInputImage(0, std::make_shared<StubImage>(8, 4));
    controller.attachOutputImage(0, std::make_shared<StubImage>(8, 4));
    controller.processFullImage();
    // This operator already ran once before the wider network replaced it, so the second run
    // brings its total to 2.
    EXPECT_EQ(same->runs, 2);
}

TEST(ImagePreviewControllerTest, ProcessIfChangedRunsOnlyAfterAChange)
{
    RecordingDisplay display;
    ImagePreviewController controller(&display, nullptr);
    auto network = std::make_shared<CountingOperator>(1, 1);
    network->addParameter();
    auto input = std::make_shared<StubImage>(8, 4);
    auto output = std::make_shared<StubImage>(8, 4);
    controller.setTargetNetwork(network);
    controller.attachInputImage(0, input);
    controller.attachOutputImage(0, output);
    const float gain = 2.0f;

    // Each step, then whether processFullImageIfChanged ran the network (and
    // told the display) after it.
    struct Step
    {
        const char* name;
        std::function<void()> change;
        // The expected answer of processFullImageIfChanged. It also sets the expected growth of
        // the run counter and of the display's updates: one of each, or none.
        bool runs;
    };
    // The rows share one controller and build on each other, so their order matters. "Nothing
    // changed" holds only because the row before it ran the network, and the rows that lock the
    // input must come before another input replaces it.
    const Step steps[] = {
        {"never processed", [] {}, true},
        {"nothing changed", [] {}, false},
        {"a parameter written", [&] { network->getUniformParameter(0u)->setAll(&gain); }, true},
        {"the input written",
         [&] {
             // No pixel is touched: taking and releasing the exclusive lock is enough for the
             // image to count as written, whereas the shared lock further down is not.
             input->lock(LT_EXCLUSIVE);
             input->unlock(LT_EXCLUSIVE);
         },
         true},
        {"the input only read",
         [&] {
             input->lock(LT_SHARED);
             input->unlock(LT_SHARED);
         },
         false},
        {"the output written: it is the controller's own",
         [&] {
             output->lock(LT_EXCLUSIVE);
             output->unlock(LT_EXCLUSIVE);
         },
         false},
        {"an explicit run in between", [&] { controller.processFullImage(); }, false},
        {"another input attached", [&] { controller.attachInputImage(0, std::make_shared<StubImage>(8, 4)); }, true},
        {"the output attached again", [&] { controller.attachOutputImage(0, output); }, true},
        {"the same network set again", [&] { controller.setTargetNetwork(network); }, true},
        {"the run failed",
         [&] {
             // A parameter is written as well, because without a change the call would return
             // without running and nothing would throw. The row then expects another run, which
             // shows that a failed one does not count as having processed the change.
             network->failNext = true;
             const float other = 3.0f;
             network->getUniformParameter(0u)->setAll(&other);
             EXPECT_THROW(controller.processFullImageIfChanged(), Exception);
         },
         true},
        {"nothing changed after the repeat", [] {}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Both baselines are taken after the change, so runs made by the change itself, such as
        // the explicit one or the failing one, are left out of the differences.
        const int runs = network->runs;
        const std::size_t updates = display.updates.size();
        EXPECT_EQ(controller.processFullImageIfChanged(), step.runs);
        EXPECT_EQ(network->runs - runs, step.runs ? 1 : 0);
        EXPECT_EQ(display.updates.size() - updates, step.runs ? 1u : 0u);
    }
}

} // namespace

TEST(ImagePreviewControllerTest, DragStepsNeedWhatARecalculationNeedsAndRunWholeOnPlainImages)
{
    RecordingDisplay display;
    auto context = std::make_shared<CountingContext>();
    ImagePreviewController controller(&display, context);
    // The leniency towards missing images does not extend to a missing network: a drag step
    // without one still throws.
    EXPECT_EQ(detailsOf([&] { controller.recalculateDuringEdit(); }),
              "GUI::ImagePreviewController::recalculateDuringEdit was called when no targetimage operator network "
              "was provided");
    auto network = std::make_shared<CountingOperator>(1, 1);
    controller.setTargetNetwork(network);
    controller.recalculateDuringEdit();
    // Nothing was left behind by a step without images: the end runs nothing.
    controller.editEnded();
    EXPECT_EQ(network->runs, 0);

    // Images without mip levels cannot be previewed a level at a time: each
    // step processes them whole, and the edit's end has nothing left to do.
    controller.attachInputImage(0, std::make_shared<StubImage>(8, 4));
    controller.attachOutputImage(0, std::make_shared<StubImage>(8, 4));
    controller.recalculateDuringEdit();
    EXPECT_EQ(network->runs, 1);
    EXPECT_EQ(context->madeCurrent, 1);
    // Since the step has already processed the full picture, nothing is owed at the end of the
    // edit, and the counter stays at 1 after editEnded.
    EXPECT_FALSE(controller.isEditPreviewPending());
    controller.editEnded();
    EXPECT_EQ(network->runs, 1);
    ASSERT_EQ(display.updates.size(), 1u);
    EXPECT_EQ(display.updates[0], (std::array<int, 5>{0, 0, 8, 4, 0}));
}
