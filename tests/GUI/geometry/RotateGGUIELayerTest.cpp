#include "GUI/geometry/RotateGGUIELayer.h"

#include "GUI/geometry/GeometryTestSupport.h"
#include "GUI/geometry/RUCircle.h"
#include "GUI/geometry/RURing.h"
#include "GUI/geometry/RotateGGUIEOverlayLayer.h"
#include "GUI/gestures/GestureTestDoubles.h"
#include "GUI/project/ProjectTestSupport.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace GUI;
using namespace GeometryTest;
using GestureTest::EngineRig;
using ProjectTest::SizedProject;

namespace
{

constexpr double kPi = 3.14159265358979323846;
const float kYellow[4] = {1.0f, 1.0f, 0.1f, 1.0f};
const float kShadow[4] = {0.0f, 0.0f, 0.0f, 0.75f};
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

/// A rotate layer on a 400 x 300 image shown 1:1 in a 400 x 300 window,
/// installed in a test engine: its pivot starts at the window centre
/// (200, 150), the knob 200 pixels to the right at (400, 150).
class RotateLayerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installPathPointerPlatform();
        ProjectTest::clearGlobalHistory();
        rig.converter->imageWidth = 400;
        rig.converter->imageHeight = 300;
        rig.converter->windowWidth = 400;
        rig.converter->windowHeight = 300;
        project = SizedProject::make(400, 300);
    }

    void install(double startAngle = 0.0)
    {
        if (startAngle != 0.0)
            project->setRotation(false, true, startAngle);
        view = std::make_shared<RecordingView>();
        layer = std::make_shared<RotateGGUIELayer>(kYellow, kShadow, view, 0, kWhite, 0.5, project, dataFolder());
        rig.gui->addLayer(layer, true);
    }

    void TearDown() override { ProjectTest::clearGlobalHistory(); }

    /// The pointer the window shows now.
    std::shared_ptr<GEMousePointer> shown() const
    {
        return rig.gui->applied.empty() ? nullptr : rig.gui->applied.back();
    }

    int press(int x, int y) { return rig.mouse->emitButton(1, 0, 0, 1, x, y, ++now); }
    int move(int x, int y, int held = 1) { return rig.mouse->emitMove(1, x, y, held, ++now); }
    int release(int x, int y) { return rig.mouse->emitButton(1, 1, 0, 0, x, y, ++now); }

    EngineRig rig;
    std::shared_ptr<SizedProject> project;
    std::shared_ptr<RecordingView> view;
    std::shared_ptr<RotateGGUIELayer> layer;
    int now = 0;
};

} // namespace

TEST_F(RotateLayerFixture, Install_PutsThePivotAtTheWindowCentre)
{
    install();
    EXPECT_DOUBLE_EQ(layer->getPivotX(), 200);
    EXPECT_DOUBLE_EQ(layer->getPivotY(), 150);
    EXPECT_DOUBLE_EQ(layer->getArmLength(), 200);
    EXPECT_DOUBLE_EQ(layer->getDirectionX(), 1);
    // The knob at (200, 0) from the pivot is 50 pixels from the snap point at
    // 0 degrees: near, but not caught.
    EXPECT_TRUE(layer->isNear(0));
    EXPECT_FALSE(layer->isNear(1));
    EXPECT_EQ(layer->getSnapIndex(), 8);
    double position[2] = {0, 0};
    layer->getPivotPosition(position);
    EXPECT_DOUBLE_EQ(position[0], 200);
    EXPECT_DOUBLE_EQ(position[1], 150);
}

TEST_F(RotateLayerFixture, Hover_FindsZoneAndPointer)
{
    install();
    struct Row
    {
        int x, y;
        int zone;
        const char* pointer;
        int priority;
    } rows[] = {
        {420, 150, RotateGGUIELayer::RZ_ROTATE, "rotate.cur", 2},
        {400, 130, RotateGGUIELayer::RZ_ROTATE, "rotate.cur", 2},
        {425, 150, RotateGGUIELayer::RZ_MOVE_HANDLE, "stock 28", 2},
        {432, 150, RotateGGUIELayer::RZ_NONE, "", 1},
        {224, 150, RotateGGUIELayer::RZ_MOVE_PIVOT, "stock 28", 2},
        {200, 176, RotateGGUIELayer::RZ_NONE, "", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.x << "," << row.y);
        EXPECT_EQ(move(row.x, row.y, 0), GES_SEEN);
        EXPECT_EQ(layer->getZone(), row.zone);
        EXPECT_EQ(pointerName(shown()), row.pointer);
        EXPECT_EQ(rig.gui->getStoredPriority(), row.priority);
    }
}

TEST_F(RotateLayerFixture, KnobDrag_RotatesAndSnapsToAQuarterTurn)
{
    const double a = 0.1;
    install(a);
    const std::size_t before = globalUndoStack.getUndoCount();
    EXPECT_EQ(press(400, 150), GES_TAKEN);
    // A quarter turn anticlockwise at the same length: no snap point is near.
    EXPECT_EQ(move(200, 350), GES_TAKEN);
    EXPECT_NEAR(project->getRotation(), a + kPi / 2, 1e-12);
    EXPECT_EQ(layer->getSnapIndex(), 8);
    // Close to the snap point at 90 degrees (200, 300): the knob jumps onto it.
    move(210, 320);
    EXPECT_EQ(layer->getSnapIndex(), 2);
    EXPECT_DOUBLE_EQ(layer->getArmLength(), 150);
    EXPECT_EQ(project->getRotation(), a + kPi / 2);
    release(210, 320);
    EXPECT_FALSE(layer->isDragging());
    EXPECT_EQ(project->getRotation(), a + kPi / 2);
    EXPECT_EQ(globalUndoStack.getUndoCount(), before + 1);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Rotate the image");

    // Every step turned the view about the pivot; only the last was final.
    ASSERT_EQ(view->calls.size(), 3u);
    for (const auto& call : view->calls) {
        EXPECT_DOUBLE_EQ(call.x, 200);
        EXPECT_DOUBLE_EQ(call.y, 150);
    }
    EXPECT_FALSE(view->calls[0].final);
    EXPECT_TRUE(view->calls[2].final);
    EXPECT_EQ(view->calls[2].angle, a + kPi / 2);

    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_EQ(project->getRotation(), a);
}

TEST_F(RotateLayerFixture, OuterRingDrag_MovesTheKnobWithoutRotating)
{
    install();
    press(425, 150);
    ASSERT_EQ(layer->getZone(), RotateGGUIELayer::RZ_MOVE_HANDLE);
    // The grab point is 25 pixels right of the knob centre: the centre goes to
    // (300, 250), 100 right of and 100 above the pivot.
    move(325, 250);
    release(325, 250);
    EXPECT_EQ(project->getRotation(), 0.0);
    EXPECT_TRUE(view->calls.empty());
    EXPECT_NEAR(layer->getArmLength(), std::sqrt(2.0) * 100, 1e-9);
    EXPECT_NEAR(layer->getHandleAngle(), kPi / 4, 1e-12);
    // The next rotation measures from the new direction: the knob, caught by
    // the snap point at 45 degrees at the press, is turned onto the one at 135.
    press(300, 250);
    move(100, 250);
    release(100, 250);
    EXPECT_NEAR(project->getRotation(), kPi / 2, 1e-12);
}

TEST_F(RotateLayerFixture, PivotDrag_MovesThePivotOnTheImage)
{
    install();
    press(205, 150);
    ASSERT_EQ(layer->getZone(), RotateGGUIELayer::RZ_MOVE_PIVOT);
    move(105, 100);
    release(105, 100);
    EXPECT_DOUBLE_EQ(layer->getPivotX(), 100);
    EXPECT_DOUBLE_EQ(layer->getPivotY(), 100);
    EXPECT_EQ(project->getRotation(), 0.0);
    // The pivot is kept in image pixels: scrolling moves it on screen.
    rig.converter->scrollX = 30;
    double position[2] = {0, 0};
    layer->getPivotPosition(position);
    EXPECT_DOUBLE_EQ(position[0], 70);
    EXPECT_THROW(layer->getPivotPosition(nullptr), Exception);
}

TEST_F(RotateLayerFixture, PressElsewhere_IsLeftToOthers)
{
    install();
    EXPECT_EQ(press(100, 100), GES_IGNORED);
    EXPECT_FALSE(layer->isDragging());
    EXPECT_EQ(rig.mouse->emitButton(1, 0, 2, 4, 400, 150, ++now), GES_IGNORED);
}

TEST_F(RotateLayerFixture, KnobOntoThePivot_KeepsTheDirection)
{
    install();
    press(400, 150);
    move(200, 150);
    EXPECT_DOUBLE_EQ(layer->getArmLength(), 0);
    EXPECT_DOUBLE_EQ(layer->getDirectionX(), 1);
    EXPECT_DOUBLE_EQ(layer->getHandleAngle(), 0);
    release(200, 150);
    EXPECT_EQ(project->getRotation(), 0.0);
}

TEST_F(RotateLayerFixture, RotationElsewhere_TurnsTheKnob)
{
    install();
    project->setRotation(true, true, 0.3);
    EXPECT_DOUBLE_EQ(layer->getHandleAngle(), 0.3);
    EXPECT_NEAR(layer->getDirectionX(), std::cos(0.3), 1e-15);
    EXPECT_DOUBLE_EQ(layer->getLastProjectAngle(), 0.3);
    project->setRotation(true, true, 3.0);
    EXPECT_NEAR(layer->getHandleAngle(), 3.0, 1e-12);
    project->setRotation(true, true, 3.3);
    EXPECT_NEAR(layer->getHandleAngle(), 3.3 - 2 * kPi, 1e-12);
    // Undo turns it back too.
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_NEAR(layer->getHandleAngle(), 3.0, 1e-12);
    // Not installed, the knob stays.
    rig.gui->removeLayer(layer);
    project->setRotation(true, true, 1.0);
    EXPECT_NEAR(layer->getHandleAngle(), 3.0, 1e-12);
}

TEST_F(RotateLayerFixture, ReEntryWithoutTheButton_MakesTheFinalStepThere)
{
    install();
    const std::size_t before = globalUndoStack.getUndoCount();
    press(400, 150);
    move(200, 350);
    rig.mouse->emitBoundary(1, false, 200, 400, 1, ++now);
    EXPECT_TRUE(rig.mouse->captured);
    EXPECT_EQ(rig.mouse->emitBoundary(1, true, 0, 150, 0, ++now), GES_TAKEN);
    EXPECT_FALSE(layer->isDragging());
    EXPECT_NEAR(project->getRotation(), kPi, 1e-12);
    EXPECT_TRUE(view->calls.back().final);
    EXPECT_EQ(globalUndoStack.getUndoCount(), before + 1);
}

TEST_F(RotateLayerFixture, CaptureLost_CommitsTheCurrentAngle)
{
    install();
    const std::size_t before = globalUndoStack.getUndoCount();
    press(400, 150);
    move(200, 350);
    rig.mouse->emitBoundary(1, false, 200, 400, 1, ++now); // out of the window: the tool captures the mouse
    rig.mouse->emitCaptureLost(++now);                     // the emitter reports no status for this event
    EXPECT_FALSE(layer->isDragging());
    EXPECT_NEAR(project->getRotation(), kPi / 2, 1e-12);
    EXPECT_FALSE(project->hasPendingUndo());
    EXPECT_EQ(globalUndoStack.getUndoCount(), before + 1);
}

TEST_F(RotateLayerFixture, Scroll_TheDragFollowsTheView)
{
    install();
    press(400, 150);
    move(200, 350);
    // The view scrolls 100 pixels left under the still pointer: the pivot
    // moves to window (100, 150), the pointer is 100 right of and 200 above it.
    rig.converter->scrollX = 100;
    EXPECT_EQ(rig.windowEmitter->emitScroll(1, 100, 0, ++now), GES_TAKEN);
    EXPECT_NEAR(project->getRotation(), std::atan2(200.0, 100.0), 1e-12);
    release(200, 350);
}

TEST_F(RotateLayerFixture, Overlay_ColoursAndGeometry)
{
    install();
    auto overlay = layer->getRotateOverlay();
    using C = RotateGGUIEOverlayLayer::Colour;
    EXPECT_EQ(overlay->getLineHalf(), (C{1, 1, 1, 0.5f}));
    EXPECT_EQ(overlay->getLineQuarter(), (C{1, 1, 1, 0.25f}));
    EXPECT_EQ(overlay->getHighlightHalf(), (C{1, 1, 0.1f, 0.5f}));
    EXPECT_EQ(overlay->getShadowHalf(), (C{0, 0, 0, 0.375f}));
    EXPECT_EQ(overlay->getPivotRing()->getSegmentCount(), 16u);
    EXPECT_EQ(overlay->getPivotRing()->getStripVertexCount(), 34u);
    EXPECT_EQ(overlay->getKnobRing()->getSegmentCount(), 18u);
    EXPECT_EQ(overlay->getKnobRing()->getStripVertexCount(), 38u);
    EXPECT_EQ(overlay->getSnapCircle()->getSegmentCount(), 10u);
    EXPECT_EQ(overlay->getPivotCross(),
              (std::vector<double>{1, 0, 43.75, 0, 0, 1, 0, 43.75, -1, 0, -43.75, 0, 0, -1, 0, -43.75}));
    const std::vector<double>& shadow = overlay->getKnobCrossShadow();
    ASSERT_EQ(shadow.size(), 32u);
    EXPECT_EQ((std::vector<double>(shadow.begin(), shadow.begin() + 4)), (std::vector<double>{2, 1, 19.8125, 1}));
    EXPECT_EQ((std::vector<double>(shadow.begin() + 16, shadow.begin() + 20)),
              (std::vector<double>{-2, -1, -19.8125, -1}));
}

TEST_F(RotateLayerFixture, OverlaysOff_DisableTheToolAndDropItsPointer)
{
    install();
    move(420, 150, 0);
    layer->getOverlayLayer()->setOverlaysEnabled(false);
    EXPECT_FALSE(layer->isEnabled());
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(press(420, 150), GES_IGNORED);
    layer->getOverlayLayer()->setOverlaysEnabled(true);
    EXPECT_EQ(pointerName(shown()), "rotate.cur");
}

TEST_F(RotateLayerFixture, Destruction_LeavesTheProjectsListeners)
{
    install();
    rig.gui->removeLayer(layer);
    std::weak_ptr<RotateGGUIELayer> gone = layer;
    layer.reset();
    ASSERT_TRUE(gone.expired());
    project->setRotation(true, true, 0.5);
    EXPECT_EQ(project->getRotation(), 0.5);
}

TEST_F(RotateLayerFixture, OutlivingItsProject_KeepsItNotAndDoesNothing)
{
    // The window that owns the project lets it go before its windows, and so
    // before this tool, go.
    install();
    std::weak_ptr<ImageProject> gone = project;
    project.reset();
    EXPECT_TRUE(gone.expired()) << "the tool held the project";
    EXPECT_EQ(layer->getProject(), nullptr);
    // A drag on the knob turns nothing.
    EXPECT_EQ(press(400, 150), GES_IGNORED);
    move(200, 350);
    release(200, 350);
    EXPECT_TRUE(view->calls.empty());
    // Its end leaves no list of a project that is no more (the sanitizers
    // see a call into freed memory).
    rig.gui->removeLayer(layer);
    layer.reset();
}
