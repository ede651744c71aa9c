/*
 * Exercises the crop tool layer inside a whole test engine, without a real window. Simulated
 * mouse, keyboard and scroll events go through the rig's handlers to the layer, which turns window
 * points into image points, picks the zone of the crop region under them and writes the dragged
 * rectangle to the project. The tests then read the result back from the project, the overlay, the
 * pointer last applied and the undo history. Some tests skip the events and call the hit test or
 * the drag steps directly in image coordinates. The undo history is global, so it is emptied
 * around every test, and undo counts are compared with one taken earlier in the same test.
 */
#include "GUI/geometry/CropGGUIELayer.h"

#include "GUI/geometry/CropGGUIEOverlayLayer.h"
#include "GUI/geometry/GeometryTestSupport.h"
#include "GUI/gestures/GEInputEventDispatchers.h"
#include "GUI/gestures/GestureTestDoubles.h"
#include "GUI/project/ProjectTestSupport.h"
#include "foundation/FileLoadException.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

using namespace GUI;
using namespace GeometryTest;
using GestureTest::EngineRig;
using ProjectTest::SizedProject;

namespace
{

const float kHandleColour[4] = {0.1f, 0.1f, 0.1f, 1.0f};

using Rect = std::array<double, 4>;

/// A crop layer on a 200 x 150 image shown 1:1 (window pixel = rotated-image
/// pixel), installed in a whole test engine.
class CropLayerFixture : public ::testing::Test
{
protected:
    // The pointer platform goes in first because the layer loads its cursor files while it is
    // constructed. The window (400 x 300) is larger than the image (200 x 150), so a test can
    // point beside the image and still be inside the window.
    void SetUp() override
    {
        installPathPointerPlatform();
        ProjectTest::clearGlobalHistory();
        rig.converter->imageWidth = 200;
        rig.converter->imageHeight = 150;
        rig.converter->windowWidth = 400;
        rig.converter->windowHeight = 300;
        project = SizedProject::make(200, 150);
        layer = std::make_shared<CropGGUIELayer>(kHandleColour, 0, project, dataFolder());
        rig.gui->addLayer(layer, true);
    }

    void TearDown() override { ProjectTest::clearGlobalHistory(); }

    // Changes the region through the project, not through the layer, so the layer and its overlay
    // learn of it only as listeners of the project.
    void setRegion(double x, double y, double w, double h) { project->fitCropRegion(false, true, x, y, w, h); }

    Rect region()
    {
        Rect r{};
        // A project without a region yields width and height -1. The drag table uses the same
        // value for "no region", so the two can be compared directly.
        if (!project->getCropRegion(&r[0], &r[1], &r[2], &r[3]))
            return {0, 0, -1, -1};
        return r;
    }

    /// The pointer the window shows now.
    std::shared_ptr<GEMousePointer> shown() const
    {
        // Null has two meanings here: no pointer was ever applied, or the last one applied was the
        // default pointer.
        return rig.gui->applied.empty() ? nullptr : rig.gui->applied.back();
    }

    // Button 0 goes down, with bit 1 in the mask of held buttons. Each helper advances the clock
    // first, so events carry strictly rising times.
    int press(int x, int y) { return rig.mouse->emitButton(1, 0, 0, 1, x, y, ++now); }
    int move(int x, int y, int held = 1) { return rig.mouse->emitMove(1, x, y, held, ++now); }
    int release(int x, int y) { return rig.mouse->emitButton(1, 1, 0, 0, x, y, ++now); }
    int ctrl(bool down)
    {
        // Code 17 is the key the layer reacts to as Ctrl. The event goes straight to the
        // keyboard's handler stack, so the returned status is that of the handlers.
        GEKeyboardSpecialEventDispatcher dispatcher(1, 17, 0, 0, 0, down, ++now);
        return rig.keyboard->getHandlerStack().dispatch(dispatcher);
    }

    // Members are destroyed in reverse order, so the rig goes last, after the fixture's own shares
    // in the layer and the project.
    EngineRig rig;
    std::shared_ptr<SizedProject> project;
    std::shared_ptr<CropGGUIELayer> layer;
    int now = 0;
};

} // namespace

TEST_F(CropLayerFixture, HitTest_FindsTheZoneOfEveryPartOfTheRegion)
{
    // Region (20, 20, 120, 100) at scale 1: margin 2.5, handles 32 by 29.33;
    // its right edge is x 139, its top edge y 119.
    setRegion(20, 20, 120, 100);
    // The rows sit on either side of each limit. A corner zone ends at 20 + 29.33 + 2.5 = 51.83,
    // so y 52 on the same edge already moves the region. The middle handle of the bottom edge is
    // centred on (20 + 139) / 2 = 79.5 and reaches 79.5 + 16 + 2.5 = 98. Outwards the margin
    // includes its limit (17.5 is still the left edge), inwards it does not (22.5 moves). Points
    // below 0 or beyond the last pixel, 199 or 149, have no zone.
    struct Row
    {
        double x, y;
        int zone;
    } rows[] = {
        {22.4999, 60, CropGGUIELayer::CZ_LEFT},
        {22.5, 60, CropGGUIELayer::CZ_MOVE},
        {17.5, 60, CropGGUIELayer::CZ_LEFT},
        {17.4999, 60, CropGGUIELayer::CZ_NEW},
        {20, 51.8333, CropGGUIELayer::CZ_BOTTOM_LEFT},
        {20, 52, CropGGUIELayer::CZ_MOVE},
        {20, 100, CropGGUIELayer::CZ_TOP_LEFT},
        {98, 20, CropGGUIELayer::CZ_BOTTOM},
        {98.01, 20, CropGGUIELayer::CZ_MOVE},
        {80, 119, CropGGUIELayer::CZ_TOP},
        {139, 20, CropGGUIELayer::CZ_BOTTOM_RIGHT},
        {139, 119, CropGGUIELayer::CZ_TOP_RIGHT},
        {141.5, 60, CropGGUIELayer::CZ_RIGHT},
        {141.6, 60, CropGGUIELayer::CZ_NEW},
        {80, 60, CropGGUIELayer::CZ_MOVE},
        {5, 5, CropGGUIELayer::CZ_NEW},
        {-0.5, 60, CropGGUIELayer::CZ_NONE},
        {199.5, 60, CropGGUIELayer::CZ_NONE},
        {80, 149.5, CropGGUIELayer::CZ_NONE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.x << "," << row.y);
        EXPECT_EQ(layer->hitTest(row.x, row.y), row.zone);
    }
}

TEST_F(CropLayerFixture, HitTest_WithALockEdgeHandlesAreInactive)
{
    setRegion(20, 20, 120, 100);
    project->setAspectRatio(true, false, true, 6, 5); // the region already has this shape
    ASSERT_EQ(region(), (Rect{20, 20, 120, 100}));
    ASSERT_TRUE(layer->isLocked());
    // Without active edge handles the margin around the edges is gone as well: x 19 lies just
    // outside the region and starts a new one, x 21 lies inside and moves it. Corners still work.
    EXPECT_EQ(layer->hitTest(19, 60), CropGGUIELayer::CZ_NEW);
    EXPECT_EQ(layer->hitTest(21, 60), CropGGUIELayer::CZ_MOVE);
    EXPECT_EQ(layer->hitTest(79.5, 119), CropGGUIELayer::CZ_MOVE);
    EXPECT_EQ(layer->hitTest(20, 30), CropGGUIELayer::CZ_BOTTOM_LEFT);
}

TEST_F(CropLayerFixture, HitTest_WithoutRegionOrProject)
{
    // With a project but no region, a point on the image can only start a new region. Without a
    // project there is nothing to edit, so the zone is none and a drag refuses to begin.
    EXPECT_EQ(layer->hitTest(80, 60), CropGGUIELayer::CZ_NEW);
    layer->setProject(nullptr);
    EXPECT_EQ(layer->hitTest(80, 60), CropGGUIELayer::CZ_NONE);
    EXPECT_FALSE(layer->beginDrag(true, true, 80, 60));
}

TEST_F(CropLayerFixture, HitTest_SmallRegionCornersCoverTheWholeEdge)
{
    // 4 x 4 pixels at scale 2: handles of 2 window pixels (1 image pixel),
    // margin 1.25 image pixels; the corner tests come first.
    rig.converter->scale = 2.0;
    setRegion(50, 50, 4, 4);
    // The bottom-left zone ends at 50 + 1 + 1.25 = 52.25. The top-left zone begins at 53 - 1 -
    // 1.25 = 50.75, so the two overlap, and in the overlap the bottom corner wins because it is
    // tested first. At 52.26 only the top corner is left.
    EXPECT_EQ(layer->hitTest(50, 52.25), CropGGUIELayer::CZ_BOTTOM_LEFT);
    EXPECT_EQ(layer->hitTest(50, 52.26), CropGGUIELayer::CZ_TOP_LEFT);
    EXPECT_EQ(layer->hitTest(51.5, 53), CropGGUIELayer::CZ_TOP_LEFT);
    // A scale of practically 0 leaves only new regions.
    rig.converter->scale = 1e-15;
    EXPECT_EQ(layer->hitTest(50, 50), CropGGUIELayer::CZ_NEW);
}

TEST_F(CropLayerFixture, Hover_AsksForThePointerOfZoneAndLock)
{
    setRegion(20, 20, 120, 100);
    // Handles ask for their pointer with priority 2; moving, a new region and no zone use 1. The
    // last row is inside the window but beside the image, where the pointer has no name.
    struct Row
    {
        int x, y;
        const char* pointer;
        int priority;
    } unlocked[] = {
        {5, 5, "crop-new.cur", 1},
        {80, 60, "stock 28", 1},
        {20, 60, "crop-left.cur", 2},
        {139, 60, "crop-right.cur", 2},
        {80, 119, "crop-top.cur", 2},
        {80, 20, "crop-bottom.cur", 2},
        {20, 119, "crop-top-left.cur", 2},
        {139, 119, "crop-top-right.cur", 2},
        {20, 20, "crop-bottom-left.cur", 2},
        {139, 20, "crop-bottom-right.cur", 2},
        {300, 60, "", 1},
    };
    for (const Row& row : unlocked) {
        SCOPED_TRACE(row.pointer);
        // A move with no button held only updates the hover state. It reports "seen" rather than
        // "taken", which leaves the event to other handlers.
        EXPECT_EQ(move(row.x, row.y, 0), GES_SEEN);
        EXPECT_EQ(pointerName(shown()), row.pointer);
        EXPECT_EQ(rig.gui->getStoredPriority(), row.priority);
    }
    // The region is already 6:5, so the lock does not reshape it and the same points still hit the
    // same corners.
    project->setAspectRatio(true, false, true, 6, 5);
    Row locked[] = {
        {5, 5, "crop-new-arlocked.cur", 1},           {80, 60, "stock 28", 1},
        {20, 119, "crop-top-left-arlocked.cur", 2},   {139, 119, "crop-top-right-arlocked.cur", 2},
        {20, 20, "crop-bottom-left-arlocked.cur", 2}, {139, 20, "crop-bottom-right-arlocked.cur", 2},
    };
    for (const Row& row : locked) {
        SCOPED_TRACE(row.pointer);
        move(row.x, row.y, 0);
        EXPECT_EQ(pointerName(shown()), row.pointer);
        EXPECT_EQ(rig.gui->getStoredPriority(), row.priority);
    }
    EXPECT_EQ(layer->getPointer(CropGGUIELayer::CZ_MOVE, false), layer->getPointer(CropGGUIELayer::CZ_MOVE, true));
    // The pointer leaving the window (id -1) asks for the default pointer.
    move(20, 20, 0);
    layer->pointerMoved(-1, 500, 500);
    EXPECT_EQ(shown(), nullptr);
    // Leaving the window resets the pointer but not the zone, which keeps its value from the last
    // hover.
    EXPECT_EQ(layer->getZone(), CropGGUIELayer::CZ_BOTTOM_LEFT);
}

TEST_F(CropLayerFixture, Construction_FailsOnAMissingPointerFile)
{
    // A data folder holding every cursor file but one.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lumaret-crop-cursors";
    // An interrupted run may have left the folder behind, and copy_file fails on a file that
    // already exists.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "images" / "cursors");
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder() + "/images/cursors"))
        if (entry.path().filename() != "crop-top-right-arlocked.cur")
            std::filesystem::copy_file(entry.path(), folder / "images" / "cursors" / entry.path().filename());
    try {
        CropGGUIELayer broken(kHandleColour, 0, project, folder.string());
        FAIL() << "no exception";
    } catch (const FileLoadException& e) {
        // The message has to name the missing file, so the exception is caught and inspected
        // instead of only being expected.
        EXPECT_NE(e.getDetails().find("crop-top-right-arlocked.cur"), std::string::npos);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(CropLayerFixture, DragSteps_GiveTheRegionsOfEveryZone)
{
    // Press and target are image coordinates. Position and size are cut to whole pixels
    // separately: dragging the left edge from 50 to 40.7 gives x 40 and width 60 + 9.3 = 69.3, so
    // 69. An edge pulled across its opposite stops at size 1. With a 2:1 lock the drag from (50,
    // 60) to (10, 10) spans 40 x 50; the width limits it to 40 x 20, and the corner at the press
    // point stays, so y is 60 - 20 = 40.
    struct Row
    {
        const char* name;
        Rect start;          // (0, 0, -1, -1): no region
        double lockedAspect; // 0: unlocked
        double pressX, pressY, toX, toY;
        Rect expected;
    } rows[] = {
        {"new region backwards", {0, 0, -1, -1}, 0, 10, 20, 5, 5, {5, 5, 5, 15}},
        {"new region past the image", {0, 0, -1, -1}, 0, 10, 20, 300, 400, {10, 20, 188, 128}},
        {"move to the far corner", {50, 40, 60, 30}, 0, 80, 55, 1000, 1000, {139, 119, 60, 30}},
        {"move past the origin", {50, 40, 60, 30}, 0, 80, 55, -100, -100, {0, 0, 60, 30}},
        {"left edge out", {50, 40, 60, 30}, 0, 50, 55, 40.7, 55, {40, 40, 69, 30}},
        {"left edge over the right", {50, 40, 60, 30}, 0, 50, 55, 200, 55, {109, 40, 1, 30}},
        {"right edge out", {50, 40, 60, 30}, 0, 109, 55, 150.5, 55, {50, 40, 101, 30}},
        {"top edge down past the bottom", {50, 40, 60, 30}, 0, 80, 69, 80, 0, {50, 40, 60, 1}},
        {"bottom-left corner", {50, 40, 60, 30}, 0, 50, 40, 45, 35, {45, 35, 65, 35}},
        {"new region locked 2:1", {0, 0, -1, -1}, 2.0, 10, 20, 50.25, 60.5, {10, 20, 40, 20}},
        {"new region locked 2:1 backwards", {0, 0, -1, -1}, 2.0, 50, 60, 10, 10, {10, 40, 40, 20}},
        {"move locked 1:2 keeps the top", {50, 40, 60, 30}, 0.5, 80, 55, 80, 55, {50, 40, 15, 30}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The project is shared by the rows, so the region left by the previous row must go before
        // this row sets its own start.
        project->clearCropRegion();
        if (row.start[2] >= 0)
            setRegion(row.start[0], row.start[1], row.start[2], row.start[3]);
        // The lock as the layer hears it; the project itself stays unlocked, so
        // it takes the layer's rectangle as it is.
        layer->aspectRatioChanged(project.get(), row.lockedAspect, 1.0, row.lockedAspect > 0, false);
        ASSERT_TRUE(layer->beginDrag(true, true, row.pressX, row.pressY));
        layer->dragTo(false, row.toX, row.toY);
        layer->endDrag(row.toX, row.toY);
        EXPECT_FALSE(layer->isDragging());
        EXPECT_EQ(region(), row.expected);
    }
}

TEST_F(CropLayerFixture, DragStep_WithoutWidthChangesNothing)
{
    ASSERT_TRUE(layer->beginDrag(true, true, 10, 20));
    // The pointer moved by 0.7 and 0.9 pixels, which is size 0 in whole pixels. No region is
    // created and no undo step is opened.
    layer->dragTo(false, 10.7, 20.9);
    EXPECT_EQ(region(), (Rect{0, 0, -1, -1}));
    EXPECT_FALSE(project->hasPendingUndo());
}

TEST_F(CropLayerFixture, MouseDrag_IsOneUndoEntry)
{
    setRegion(50, 40, 60, 30);
    // Counted after the region is set up, so that only the drag itself can add to it.
    const std::size_t before = globalUndoStack.getUndoCount();
    EXPECT_EQ(press(80, 55), GES_TAKEN); // on the region: taken at the second call
    EXPECT_TRUE(layer->isDragging());
    // The five moves end at (100, 65), which is 20 right and 10 up from the press, so the region
    // goes from (50, 40) to (70, 50). The changes on the way stay one pending undo step, which the
    // release closes.
    for (int step = 1; step <= 5; ++step)
        EXPECT_EQ(move(80 + step * 4, 55 + step * 2), GES_TAKEN);
    EXPECT_EQ(release(100, 65), GES_TAKEN);
    EXPECT_EQ(region(), (Rect{70, 50, 60, 30}));
    EXPECT_FALSE(project->hasPendingUndo());
    EXPECT_EQ(globalUndoStack.getUndoCount(), before + 1);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Adjust Crop Region");
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_EQ(region(), (Rect{50, 40, 60, 30}));
}

TEST_F(CropLayerFixture, Press_OnHandleIsTakenAtOnceOtherwiseLeftToOthers)
{
    /// Takes every press.
    class Taker : public GEMouseEventHandler
    {
    public:
        // Counts releases too, although it takes only presses.
        int onButton(int, int action, int, int, int, int, int) override
        {
            ++presses;
            return action == 0 ? GES_TAKEN : GES_IGNORED;
        }
        int presses = 0;
    };
    auto taker = std::make_shared<Taker>();
    rig.mouse->addHandler(taker, false); // below the crop tool
    setRegion(50, 40, 60, 30);

    // Inside the region (move) and outside it (new): the other handler wins.
    for (auto point : {std::array<int, 2>{80, 55}, std::array<int, 2>{10, 10}}) {
        EXPECT_EQ(press(point[0], point[1]), GES_TAKEN);
        EXPECT_FALSE(layer->isDragging());
        release(point[0], point[1]);
    }
    // Two points with a press and a release each make 4 calls. The count must not grow with the
    // next press, which shows that the handle took it first.
    EXPECT_EQ(taker->presses, 4);
    // On a handle the crop tool takes the press before the other sees it.
    press(50, 55);
    EXPECT_TRUE(layer->isDragging());
    EXPECT_EQ(layer->getZone(), CropGGUIELayer::CZ_LEFT);
    EXPECT_EQ(taker->presses, 4);
    release(45, 55);
    EXPECT_EQ(region(), (Rect{45, 40, 65, 30}));
}

TEST_F(CropLayerFixture, Press_OtherButtonsAreIgnored)
{
    // Button 2 goes down with its bit (4) in the held mask; only button 0 starts a drag.
    EXPECT_EQ(rig.mouse->emitButton(1, 0, 2, 4, 50, 50, ++now), GES_IGNORED);
    EXPECT_FALSE(layer->isDragging());
}

TEST_F(CropLayerFixture, ReEntry_WithButtonHeldContinuesWithoutEndsTheDrag)
{
    const std::size_t before = globalUndoStack.getUndoCount();
    press(10, 20);
    move(60, 60);
    // Leaving during a drag captures the mouse, so a release outside the window can still arrive.
    // Coming back in releases the capture.
    EXPECT_EQ(rig.mouse->emitBoundary(1, false, 500, 60, 1, ++now), GES_IGNORED);
    EXPECT_TRUE(rig.mouse->captured);
    // Back with the button still held: the drag goes on.
    EXPECT_EQ(rig.mouse->emitBoundary(1, true, 70, 70, 1, ++now), GES_IGNORED);
    EXPECT_TRUE(layer->isDragging());
    EXPECT_FALSE(rig.mouse->captured);
    move(80, 80);
    EXPECT_EQ(region(), (Rect{10, 20, 70, 60}));
    // Out again, released outside, back without the button: the final step
    // is made at the re-entry point.
    rig.mouse->emitBoundary(1, false, 500, 60, 1, ++now);
    EXPECT_EQ(rig.mouse->emitBoundary(1, true, 90, 50, 0, ++now), GES_TAKEN);
    EXPECT_FALSE(layer->isDragging());
    EXPECT_EQ(region(), (Rect{10, 20, 80, 30}));
    EXPECT_FALSE(project->hasPendingUndo());
    EXPECT_EQ(globalUndoStack.getUndoCount(), before + 1);
}

TEST_F(CropLayerFixture, CaptureLost_EndsTheDragAsOneEntryWithoutAFinalStep)
{
    const std::size_t before = globalUndoStack.getUndoCount();
    press(10, 20);
    move(60, 60);
    rig.mouse->emitBoundary(1, false, 500, 60, 1, ++now); // out of the window: the tool captures the mouse
    rig.mouse->emitCaptureLost(++now);                    // the emitter reports no status for this event
    EXPECT_FALSE(layer->isDragging());
    // The size is that of the last move, 60 - 10 by 60 - 20. The point outside the window, x 500,
    // was never applied.
    EXPECT_EQ(region(), (Rect{10, 20, 50, 40}));
    EXPECT_FALSE(project->hasPendingUndo());
    EXPECT_EQ(globalUndoStack.getUndoCount(), before + 1);
    // The next drag is an entry of its own.
    press(100, 100);
    move(120, 120);
    release(120, 120);
    EXPECT_EQ(globalUndoStack.getUndoCount(), before + 2);
}

TEST_F(CropLayerFixture, Ctrl_LocksTheAspectRatioWhileHeld)
{
    // A 4:3 region, the shape the project locks to (its output size's).
    setRegion(20, 20, 120, 90);
    move(20, 55, 0);
    ASSERT_EQ(layer->getZone(), CropGGUIELayer::CZ_LEFT);
    // Pressing Ctrl makes the project lock its aspect ratio, and the layer remembers that the lock
    // is its own. The zone is worked out again at once, without a mouse move.
    EXPECT_EQ(ctrl(true), GES_SEEN);
    EXPECT_TRUE(project->isAspectRatioLocked());
    EXPECT_TRUE(layer->isCtrlLock());
    EXPECT_EQ(region(), (Rect{20, 20, 120, 90}));
    // The edge under the pointer is inactive now.
    EXPECT_EQ(layer->getZone(), CropGGUIELayer::CZ_MOVE);
    EXPECT_EQ(ctrl(false), GES_SEEN);
    EXPECT_FALSE(project->isAspectRatioLocked());
    EXPECT_FALSE(layer->isCtrlLock());
    EXPECT_EQ(layer->getZone(), CropGGUIELayer::CZ_LEFT);
    // Other keys are left alone.
    GEKeyboardSpecialEventDispatcher other(1, 25, 0, 0, 0, true, ++now);
    EXPECT_EQ(rig.keyboard->getHandlerStack().dispatch(other), GES_IGNORED);
}

TEST_F(CropLayerFixture, Ctrl_LeavesALockItDidNotMake)
{
    setRegion(20, 20, 120, 100);
    project->setAspectRatio(true, false, true, 6, 5);
    ctrl(true);
    // The lock was there before Ctrl, so the layer does not count it as its own and letting go of
    // the key must not remove it.
    EXPECT_FALSE(layer->isCtrlLock());
    ctrl(false);
    EXPECT_TRUE(project->isAspectRatioLocked());
}

TEST_F(CropLayerFixture, Ctrl_DuringAnEdgeDragTurnsItIntoACornerDrag)
{
    setRegion(20, 20, 120, 90);
    move(139, 55, 0); // hover over the right edge
    // The press at y 55 is on the right edge handle, and the move by 20 pixels widens the region
    // from 120 to 140 before Ctrl comes in.
    press(139, 55);
    ASSERT_EQ(layer->getZone(), CropGGUIELayer::CZ_RIGHT);
    move(159, 55);
    EXPECT_EQ(region(), (Rect{20, 20, 140, 90}));
    ctrl(true);
    EXPECT_EQ(layer->getZone(), CropGGUIELayer::CZ_BOTTOM_RIGHT);
    EXPECT_EQ(pointerName(shown()), "crop-bottom-right-arlocked.cur");
    // Ctrl locked the shape the region had, 140 x 90. The bottom edge now
    // follows the pointer too, and the box keeps that shape and its left edge.
    EXPECT_TRUE(project->isAspectRatioLocked());
    const Rect r = region();
    EXPECT_EQ(r[0], 20);
    // Sizes are whole pixels, so the ratio only comes close to 14 / 9 = 1.556; a box of 85 x 55,
    // for instance, has 1.545.
    EXPECT_NEAR(r[2] / r[3], 14.0 / 9.0, 0.05);
    EXPECT_LT(r[3], 90);
    release(159, 55);
    ctrl(false);
    EXPECT_FALSE(project->isAspectRatioLocked());
}

TEST_F(CropLayerFixture, Scroll_TheHoverZoneFollowsTheView)
{
    setRegion(20, 20, 120, 100);
    move(80, 60, 0);
    ASSERT_EQ(layer->getZone(), CropGGUIELayer::CZ_MOVE);
    // An image x is the window x plus the scroll position, so window x 80 now means image x 20,
    // the left edge of the region.
    rig.converter->scrollX = -60; // the image moved 60 pixels right under the pointer
    EXPECT_EQ(rig.windowEmitter->emitScroll(1, -60, 0, ++now), GES_SEEN);
    EXPECT_EQ(layer->getZone(), CropGGUIELayer::CZ_LEFT);
    // During a drag the drag follows.
    press(80, 60);
    rig.converter->scrollX = -50;
    EXPECT_EQ(rig.windowEmitter->emitScroll(1, -50, 0, ++now), GES_TAKEN);
    // The pointer has not moved, but window x 80 now means image x 30. The left edge follows by 10
    // pixels, and the width shrinks from 120 to 110.
    EXPECT_EQ(region(), (Rect{30, 20, 110, 100}));
    release(80, 60);
}

TEST_F(CropLayerFixture, OverlaysOff_DisableTheToolAndDropItsPointer)
{
    setRegion(20, 20, 120, 100);
    move(20, 60, 0);
    layer->getCropOverlay()->setOverlaysEnabled(false);
    EXPECT_FALSE(layer->isEnabled());
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(press(80, 60), GES_IGNORED);
    layer->getCropOverlay()->setOverlaysEnabled(true);
    EXPECT_TRUE(layer->isEnabled());
    // The pointer comes back without a mouse move, and for the left edge hovered earlier: the
    // press at (80, 60) that was ignored in between did not change the zone.
    EXPECT_EQ(pointerName(shown()), "crop-left.cur");
}

TEST_F(CropLayerFixture, Overlay_FollowsRegionAndLocks)
{
    auto overlay = layer->getCropOverlay();
    EXPECT_EQ(overlay->getRegionWidth(), -1);
    setRegion(20, 30, 40, 50);
    EXPECT_EQ(overlay->getRegionX(), 20);
    EXPECT_EQ(overlay->getRegionY(), 30);
    EXPECT_EQ(overlay->getRegionWidth(), 40);
    EXPECT_EQ(overlay->getRegionHeight(), 50);
    // Setting an equal region must not cause a redraw, while a change of the lock alone must,
    // since the overlay also keeps the lock state.
    const int refreshes = rig.overlay->refreshes;
    setRegion(20, 30, 40, 50); // the same region
    EXPECT_EQ(rig.overlay->refreshes, refreshes);
    project->setOutputSize(40, 50, true, false);
    EXPECT_TRUE(overlay->isLocked());
    EXPECT_GT(rig.overlay->refreshes, refreshes);
    project->unlockOutputSize(false);
    EXPECT_FALSE(overlay->isLocked());
}

TEST_F(CropLayerFixture, Destruction_LeavesTheProjectsListeners)
{
    // The engine's share has to go as well as the fixture's, or the layer would live on and the
    // rest of the test would prove nothing.
    rig.gui->removeLayer(layer);
    std::weak_ptr<CropGGUIELayer> gone = layer;
    layer.reset();
    ASSERT_TRUE(gone.expired());
    // Notifications after the layer died reach no one (the sanitizers see a
    // call into a destroyed listener).
    setRegion(10, 10, 50, 50);
    project->setAspectRatio(true, false, true, 1, 1);
    EXPECT_EQ(region(), (Rect{10, 10, 50, 50}));
}

TEST_F(CropLayerFixture, OutlivingItsProject_KeepsItNotAndDoesNothing)
{
    // The window that owns the project lets it go before its windows, and so
    // before this tool, go.
    setRegion(10, 10, 50, 50);
    // The layer keeps no owning reference to the project, so dropping the fixture's share is
    // enough to end it. Afterwards the layer reports a null project and finds no zone, and input
    // passes through it without effect.
    std::weak_ptr<ImageProject> gone = project;
    project.reset();
    EXPECT_TRUE(gone.expired()) << "the tool held the project";
    EXPECT_EQ(layer->getProject(), nullptr);
    EXPECT_EQ(layer->hitTest(30, 30), CropGGUIELayer::CZ_NONE);
    EXPECT_EQ(press(30, 30), GES_IGNORED);
    move(40, 40);
    release(40, 40);
    ctrl(true);
    ctrl(false);
    // Its end leaves no list of a project that is no more (the sanitizers
    // see a call into freed memory).
    rig.gui->removeLayer(layer);
    layer.reset();
}
