#include "GUI/project/ImagePreviewController.h"

#include "GUI/project/IPCPreviewUpdateListener.h"
#include "GUI/project/PreviewGLContext.h"
#include "engine/operators/ImageOperator.h"
#include "engine/operators/OperatorTestSupport.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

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
    CountingOperator(unsigned inputs, unsigned outputs)
        : ProcessingEngine::ImageOperator(inputs, outputs, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr)
    {
    }
    void processIOBuffers() override { ++runs; }
    bool canUseImage(Image*) override { return true; }
    int runs = 0;
};

struct RecordingDisplay : GUI::IPCPreviewUpdateListener
{
    std::vector<std::array<int, 5>> updates;
    void previewUpdated(int x, int y, int w, int h, int flag) override { updates.push_back({x, y, w, h, flag}); }
};

struct CountingContext : GUI::PreviewGLContext
{
    int madeCurrent = 0;
    void makeCurrent() override { ++madeCurrent; }
};

std::string detailsOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const Exception& e)
    {
        return e.getDetails();
    }
    return "(no exception)";
}

TEST(ImagePreviewControllerTest, RefusesToProcessBeforeNetworkAndImages)
{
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
    EXPECT_EQ(detailsOf([&] { controller.recalculateEventOccurred(); }),
              "GUI::ImagePreviewController::recalculateEventOccurred was called when not all images were attached");
    controller.attachInputImage(0, std::make_shared<StubImage>(8, 4));
    EXPECT_EQ(detailsOf([&] { controller.processFullImage(); }),
              "GUI::ImagePreviewController::processFullImage was called when not all images were attached");
    EXPECT_EQ(network->runs, 0);
    EXPECT_TRUE(display.updates.empty());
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
    controller.attachOutputImage(0, std::make_shared<StubImage>(6, 3));

    controller.recalculateEventOccurred();
    EXPECT_EQ(network->runs, 1);
    EXPECT_EQ(context->madeCurrent, 1);
    ASSERT_EQ(display.updates.size(), 1u);
    EXPECT_EQ(display.updates[0], (std::array<int, 5>{0, 0, 6, 3, 0}));
    EXPECT_EQ(second.updates.size(), 1u);

    // A full render uses the caller's context.
    controller.processFullImage();
    EXPECT_EQ(network->runs, 2);
    EXPECT_EQ(context->madeCurrent, 1);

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

    EXPECT_EQ(detailsOf([&] { controller.attachInputImage(1, input); }),
              "An invalid input number was passed to GUI::ImagePreviewController::attachInputImage");
    EXPECT_EQ(detailsOf([&] { controller.attachOutputImage(1, input); }),
              "An invalid input number was passed to GUI::ImagePreviewController::attachOutputImage");
    EXPECT_EQ(controller.getAttachedInputCount(), 1u);
    EXPECT_EQ(controller.getAttachedOutputCount(), 0u);

    // A null image detaches; the next run reports the gap.
    controller.attachOutputImage(0, std::make_shared<StubImage>(8, 4));
    controller.attachInputImage(0, nullptr);
    EXPECT_EQ(controller.getAttachedInputCount(), 0u);
    EXPECT_THROW(controller.processFullImage(), Exception);
}

TEST(ImagePreviewControllerTest, ANetworkOfTheSameShapeKeepsTheImages)
{
    ImagePreviewController controller(nullptr, nullptr);
    controller.setTargetNetwork(std::make_shared<CountingOperator>(1, 1));
    controller.attachInputImage(0, std::make_shared<StubImage>(8, 4));
    controller.attachOutputImage(0, std::make_shared<StubImage>(8, 4));

    auto same = std::make_shared<CountingOperator>(1, 1);
    controller.setTargetNetwork(same);
    controller.processFullImage();
    EXPECT_EQ(same->runs, 1);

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
    EXPECT_EQ(same->runs, 2);
}

} // namespace
