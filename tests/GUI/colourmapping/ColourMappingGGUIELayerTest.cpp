#include "GUI/colourmapping/ColourMappingGGUIELayer.h"

#include "ColourMappingRowListDouble.h"
#include "ColourMappingTestSupport.h"
#include "GUI/colourmapping/CMGGUIEOverlayLayer.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/gestures/GEGesture.h"
#include "GUI/gestures/GEMousePointer.h"
#include "GUI/gestures/GGUIESelectRectGestureInterpreter.h"
#include "GUI/gestures/GestureTestDoubles.h"
#include "GUI/undo/BaseUndoStack.h"
#include "foundation/Exception.h"
#include "support/CodedImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The region picking layer on a whole test engine (window pixel = image
// pixel at scale 1): hit testing, pointers, drag steps, the mouse handler,
// drawing a new region and following the list. Regions are measured by the
// program-wide scheduler's probes, run here to the end after each edit.

namespace
{

using namespace ColourMappingTestSupport;
using namespace GUI;

constexpr double kPi = 3.14159265358979323846;

/// A pointer of the test platform: its stock type, or the stock type it was
/// turned from and the angle in degrees.
class TestPointerPD : public GEMousePointerPD
{
public:
    TestPointerPD(int type, double degrees) : type(type), degrees(degrees) {}
    int type;
    double degrees;
};

class TestPointerPlatform : public GEMousePointerPlatform
{
public:
    std::unique_ptr<GEMousePointerPD> makeStock(int type) override
    {
        return std::make_unique<TestPointerPD>(type, 0.0);
    }
    std::unique_ptr<GEMousePointerPD> loadFile(const std::string&) override { return nullptr; }
    std::unique_ptr<GEMousePointerPD> rotate(const GEMousePointerPD& pointer, double angle) override
    {
        const auto& stock = static_cast<const TestPointerPD&>(pointer);
        return std::make_unique<TestPointerPD>(stock.type, stock.degrees + angle * 180.0 / kPi);
    }
};

void installTestPointers()
{
    static TestPointerPlatform platform;
    if (!GEMousePointer::getPlatform())
        GEMousePointer::setPlatform(&platform);
}

/// "stock N" or "N turned D" (D rounded to whole degrees); "" for none.
std::string describe(const std::shared_ptr<GEMousePointer>& pointer)
{
    if (!pointer)
        return "";
    auto* part = dynamic_cast<TestPointerPD*>(pointer->getPlatformPart());
    if (!part)
        return "?";
    if (pointer->getType() != 0)
        return "stock " + std::to_string(part->type);
    return std::to_string(part->type) + " turned " + std::to_string(static_cast<int>(std::lround(part->degrees)));
}

/// The layer in list mode over a 200 x 150 picture, installed in a test
/// engine; the history is emptied around each test.
class RegionLayerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installTestPointers();
        emptyGlobalHistory();
        rig.converter->imageWidth = 200;
        rig.converter->imageHeight = 150;
        rig.converter->windowWidth = 200;
        rig.converter->windowHeight = 150;
        list.image = picture;
        layer = std::make_shared<ColourMappingGGUIELayer>();
        layer->setColourMappingListCtrl(&list);
        rig.gui->addLayer(layer, false);
    }

    void TearDown() override
    {
        rig.gui->removeLayer(layer);
        layer.reset();
        runProbes();
        emptyGlobalHistory();
    }

    /// A mapping whose source region (x, y, w, h) of the picture is measured,
    /// appended to the list.
    std::shared_ptr<ColourMapping> addRegion(double x, double y, double w, double h)
    {
        auto mapping = std::make_shared<ColourMapping>();
        mapping->setSourceRegion(ImageRect(x, y, w, h), nullptr, false, true, picture);
        runProbes();
        list.addColourMapping(mapping, false);
        return mapping;
    }

    int hit(double x, double y, int* row = nullptr)
    {
        return layer->hitTest(x, y, layer->getHitTolerance(), nullptr, row);
    }

    std::shared_ptr<GEMousePointer> shown() const
    {
        return rig.gui->applied.empty() ? nullptr : rig.gui->applied.back();
    }

    int press(int x, int y) { return rig.mouse->emitButton(1, 0, 0, 1, x, y, ++now); }
    int move(int x, int y, int held = 1) { return rig.mouse->emitMove(1, x, y, held, ++now); }
    int release(int x, int y) { return rig.mouse->emitButton(1, 1, 0, 0, x, y, ++now); }

    GestureTest::EngineRig rig;
    std::shared_ptr<ProcessingEngine::ImageCPU> picture = CodedImages::makeFilled(200, 150, {90, 120, 150, 255});
    RowListDouble list;
    std::shared_ptr<ColourMappingGGUIELayer> layer;
    int now = 0;
};

TEST_F(RegionLayerFixture, HitTest_FindsEdgesCornersAndInsideWithinTheBand)
{
    // Region (50, 40, 60, 30); the tolerance of 3 window pixels is 3 image
    // pixels at scale 1, so the band runs from 3 outside to 3 inside each
    // edge.
    addRegion(50, 40, 60, 30);
    struct Case
    {
        const char* name;
        double scale, x, y;
        int type;
    };
    const Case cases[] = {
        {"2 outside the left edge", 1, 48, 55, CMHT_LEFT},
        {"4 outside the left edge", 1, 46, 55, CMHT_NONE},
        {"inside", 1, 80, 55, CMHT_INSIDE},
        {"bottom-left corner", 1, 50, 40, CMHT_BOTTOM_LEFT},
        {"bottom edge", 1, 80, 40, CMHT_BOTTOM},
        {"bottom-right corner", 1, 110, 40, CMHT_BOTTOM_RIGHT},
        {"right edge", 1, 110, 55, CMHT_RIGHT},
        {"2 outside the right edge", 1, 112, 55, CMHT_RIGHT},
        {"3 outside the right edge", 1, 113, 55, CMHT_NONE},
        {"top-right corner", 1, 110, 70, CMHT_TOP_RIGHT},
        {"top edge", 1, 80, 70, CMHT_TOP},
        {"top-left corner", 1, 50, 70, CMHT_TOP_LEFT},
        // At zoom 2 the band is 1.5 image pixels: 2 outside misses.
        {"2 outside the left edge at zoom 2", 2, 48, 55, CMHT_NONE},
        {"1 outside the left edge at zoom 2", 2, 49, 55, CMHT_LEFT},
        {"2 inside the left edge at zoom 2", 2, 52, 55, CMHT_INSIDE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.converter->scale = c.scale;
        int row = 99;
        EXPECT_EQ(hit(c.x, c.y, &row), c.type);
        EXPECT_EQ(row, c.type == CMHT_NONE ? -1 : 0);
    }
}

TEST_F(RegionLayerFixture, HitTest_SplitsARegionNarrowerThanTheBandAtItsMiddle)
{
    addRegion(50, 40, 2, 30);
    struct Case
    {
        double x;
        int type;
    };
    // u = x - 47 runs over (0, 8); left below 6, right from 2, split at 4.
    const Case cases[] = {{48, CMHT_LEFT}, {50, CMHT_LEFT}, {51, CMHT_RIGHT}, {53, CMHT_RIGHT}, {55, CMHT_NONE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(hit(c.x, 55), c.type);
    }
}

TEST_F(RegionLayerFixture, HitTest_LaterEdgeBeatsEarlierInsideAndFirstInsideWins)
{
    addRegion(20, 20, 100, 100);
    addRegion(60, 60, 100, 80);
    int row = -1;
    EXPECT_EQ(hit(60, 90, &row), CMHT_LEFT); // left edge of the second, inside the first
    EXPECT_EQ(row, 1);
    EXPECT_EQ(hit(80, 100, &row), CMHT_INSIDE); // inside both
    EXPECT_EQ(row, 0);
}

TEST_F(RegionLayerFixture, HitTest_SkipsSidesWithoutARegion)
{
    // A source colour set directly is valid but lies in no image: its
    // all-zero rectangle must not be hit near the image origin.
    auto mapping = std::make_shared<ColourMapping>();
    mapping->setSourceColour(Eigen::Vector3f(0.3f, 0.3f, 0.3f), std::nullopt, 1, true);
    list.addColourMapping(mapping, false);
    ASSERT_TRUE(mapping->isSourceValid());
    EXPECT_EQ(hit(1, 1), CMHT_NONE);
    EXPECT_FALSE(layer->beginRegionDrag(1, 1));
}

TEST_F(RegionLayerFixture, GetHitMousePointer_TurnsTheNearestStockPointer)
{
    struct Case
    {
        int type;
        double degrees;
        const char* pointer;
    };
    const Case cases[] = {
        {CMHT_TOP, 0, "stock 19"},        {CMHT_TOP, 90, "21 turned 0"},        {CMHT_TOP, 30, "20 turned -15"},
        {CMHT_TOP, -30, "19 turned -30"}, {CMHT_TOP, -60, "19 turned -60"},     {CMHT_TOP, -90, "18 turned -45"},
        {CMHT_TOP, 360, "stock 19"},      {CMHT_INSIDE, 30, "stock 28"},        {CMHT_NONE, 30, ""},
        {CMHT_RIGHT, 90, "19 turned 0"},  {CMHT_TOP_RIGHT, 180, "18 turned 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.degrees));
        EXPECT_EQ(describe(layer->getHitMousePointer(c.type, c.degrees * kPi / 180.0)), c.pointer);
    }
    // Kept per angle and type until the angle changes.
    auto first = layer->getHitMousePointer(CMHT_TOP, 0.5);
    EXPECT_EQ(layer->getHitMousePointer(CMHT_TOP, 0.5), first);
    layer->getHitMousePointer(CMHT_TOP, 0.6);
    EXPECT_NE(layer->getHitMousePointer(CMHT_TOP, 0.5), first);
    try {
        layer->getHitMousePointer(10, 0.0);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
        EXPECT_EQ(e.getDetails(), "Invalid hit type");
    }
}

TEST_F(RegionLayerFixture, DragRegionTo_MovesAndResizesWithinTheImage)
{
    struct Case
    {
        const char* name;
        double pressX, pressY;
        int type;
        double toX, toY;
        ImageRect want;
    };
    // Region (50, 40, 60, 30) on the 200 x 150 picture; its last column is
    // 109 and its last row 69.
    const Case cases[] = {
        {"move", 80, 55, CMHT_INSIDE, 100, 65, ImageRect(70, 50, 60, 30)},
        {"move against the border", 80, 55, CMHT_INSIDE, 190, 145, ImageRect(140, 120, 60, 30)},
        {"left edge past the right edge", 50, 55, CMHT_LEFT, 150, 55, ImageRect(109, 40, 1, 30)},
        {"right edge outwards", 110, 55, CMHT_RIGHT, 130, 55, ImageRect(50, 40, 81, 30)},
        {"right edge past the left edge", 110, 55, CMHT_RIGHT, 10, 55, ImageRect(50, 40, 1, 30)},
        {"right edge beyond the image", 110, 55, CMHT_RIGHT, 500, 55, ImageRect(50, 40, 150, 30)},
        {"top edge upwards", 80, 70, CMHT_TOP, 80, 100, ImageRect(50, 40, 60, 61)},
        {"bottom-left corner outwards", 50, 40, CMHT_BOTTOM_LEFT, 40, 30, ImageRect(40, 30, 70, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.rows.clear();
        layer->colourMappingsCleared(&list);
        auto mapping = addRegion(50, 40, 60, 30);
        ASSERT_TRUE(layer->beginRegionDrag(c.pressX, c.pressY));
        EXPECT_EQ(layer->getDragHitType(), c.type);
        layer->dragRegionTo(true, c.toX, c.toY);
        layer->endRegionDrag();
        EXPECT_EQ(mapping->getSourceRequestedRect(), c.want);
        runProbes();
        EXPECT_EQ(mapping->getSourceRect(), c.want);
    }
}

TEST_F(RegionLayerFixture, MouseDrag_OneUndoEntryAtTheEndWithPointers)
{
    auto mapping = addRegion(50, 40, 60, 30);
    emptyGlobalHistory();
    move(80, 55, 0);
    EXPECT_EQ(describe(shown()), "stock 28");
    EXPECT_EQ(layer->getHoveredRow(), 0);
    EXPECT_EQ(press(80, 55), 2);
    EXPECT_EQ(move(90, 60), 2);
    runProbes();
    EXPECT_EQ(move(100, 65), 2);
    EXPECT_EQ(mapping->getSourceRequestedRect(), ImageRect(70, 50, 60, 30));
    EXPECT_EQ(release(100, 65), 2);
    EXPECT_EQ(layer->getDragHitType(), CMHT_NONE);
    // The last step's pointer outranks the end's request for none: the
    // pointer is still over the region.
    EXPECT_EQ(describe(shown()), "stock 28");
    runProbes();
    EXPECT_EQ(mapping->getSourceRect(), ImageRect(70, 50, 60, 30));
    ASSERT_TRUE(globalUndoStack.canUndo());
    globalUndoStack.undoLastAction();
    EXPECT_EQ(mapping->getSourceRect(), ImageRect(50, 40, 60, 30));
    EXPECT_FALSE(globalUndoStack.canUndo());
}

TEST_F(RegionLayerFixture, MouseDrag_ReleasedOutsideEndsOnReturnAndFreesTheCapture)
{
    auto mapping = addRegion(50, 40, 60, 30);
    ASSERT_EQ(press(80, 55), 2);
    rig.mouse->emitBoundary(1, false, 199, 55, 1, ++now);
    EXPECT_TRUE(rig.mouse->captured);
    // Back with the button still held: the drag goes on.
    EXPECT_EQ(rig.mouse->emitBoundary(1, true, 150, 55, 1, ++now), 0);
    EXPECT_FALSE(rig.mouse->captured);
    EXPECT_NE(layer->getDragHitType(), CMHT_NONE);
    rig.mouse->emitBoundary(1, false, 199, 55, 1, ++now);
    // Back without it: one final step at the re-entry point ends the drag.
    EXPECT_EQ(rig.mouse->emitBoundary(1, true, 100, 65, 0, ++now), 2);
    EXPECT_FALSE(rig.mouse->captured);
    EXPECT_EQ(layer->getDragHitType(), CMHT_NONE);
    EXPECT_EQ(mapping->getSourceRequestedRect(), ImageRect(70, 50, 60, 30));

    // A release heard through the capture ends the drag and frees the mouse.
    ASSERT_EQ(press(80, 55), 2);
    rig.mouse->emitBoundary(1, false, 199, 55, 1, ++now);
    ASSERT_TRUE(rig.mouse->captured);
    release(250, 55);
    EXPECT_EQ(layer->getDragHitType(), CMHT_NONE);
    EXPECT_FALSE(rig.mouse->captured);
}

TEST_F(RegionLayerFixture, CaptureLost_EndsTheDragAndHoveringResumes)
{
    auto mapping = addRegion(50, 40, 60, 30);
    ASSERT_EQ(press(80, 55), 2);
    move(90, 60);
    rig.mouse->emitBoundary(1, false, 199, 55, 1, ++now);
    ASSERT_TRUE(rig.mouse->captured);
    rig.mouse->emitCaptureLost(++now); // the emitter reports no status for it
    EXPECT_FALSE(rig.mouse->captured);
    EXPECT_EQ(layer->getDragHitType(), CMHT_NONE);
    EXPECT_EQ(move(120, 80), 1); // hovering again, not dragging
    EXPECT_EQ(mapping->getSourceRequestedRect(), ImageRect(60, 45, 60, 30));
}

/// Notes, for every change a mapping tells, whether it was a step of an edit
/// going on (which the preview shows over the part in view only).
class StepListener : public GUI::ColourMappingListener
{
public:
    void colourMappingChanged(GUI::ColourMapping* mapping, bool, bool, int) override
    {
        steps.push_back(mapping->isChangeDuringEdit());
    }
    std::vector<bool> steps;
};

TEST_F(RegionLayerFixture, EveryEndOfADrag_LeavesWhatAReleaseLeaves)
{
    // Columns alternate between two greys, so a region read on every second
    // pixel (as the steps of a drag read a region this large) has another
    // mean than the region read whole.
    picture = CodedImages::makePicture(200, 150, [](unsigned x, unsigned) {
        return x % 2 == 0 ? CodedImages::Pixel{40, 40, 40, 255} : CodedImages::Pixel{220, 220, 220, 255};
    });
    list.image = picture;
    layer->setColourMappingListCtrl(&list);
    const ImageRect moved(40, 15, 130, 130);
    auto reference = std::make_shared<ColourMapping>();
    reference->setSourceRegion(moved, nullptr, false, true, picture);
    runProbes();
    const Eigen::Vector3f wholeMean = reference->getCACColourMapping()->sourceMean;

    enum End
    {
        RELEASED,
        RELEASED_OUTSIDE,
        CAPTURE_LOST
    };
    const std::pair<End, const char*> ends[] = {
        {RELEASED, "released"},
        {RELEASED_OUTSIDE, "released outside, back without the button"},
        {CAPTURE_LOST, "the mouse capture lost"},
    };
    for (const auto& [end, name] : ends) {
        SCOPED_TRACE(name);
        while (list.getRowCount() > 0)
            list.removeColourMapping(0, false);
        auto mapping = addRegion(30, 10, 130, 130);
        emptyGlobalHistory();
        StepListener heard;
        mapping->addListener(&heard, 0);

        ASSERT_EQ(press(95, 75), 2);
        move(100, 78);
        runProbes();
        move(105, 80);
        runProbes();
        if (end == RELEASED) {
            release(105, 80);
        } else {
            rig.mouse->emitBoundary(1, false, 199, 80, 1, ++now);
            if (end == RELEASED_OUTSIDE)
                rig.mouse->emitBoundary(1, true, 105, 80, 0, ++now);
            else
                rig.mouse->emitCaptureLost(++now);
        }
        runProbes();

        EXPECT_EQ(layer->getDragHitType(), CMHT_NONE);
        EXPECT_FALSE(rig.mouse->captured);
        EXPECT_EQ(mapping->getSourceRect(), moved);
        // Measured whole, as the region is when nothing moves it.
        expectNear(mapping->getCACColourMapping()->sourceMean, wholeMean, 1e-6f);
        // The last change told is not a step, so the whole picture follows.
        ASSERT_FALSE(heard.steps.empty());
        EXPECT_FALSE(heard.steps.back());
        EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
        mapping->removeListener(&heard);
    }
}

TEST_F(RegionLayerFixture, RectSelected_RoundsAndSetsTheSelectedMappingsRegionOnce)
{
    auto mapping = std::make_shared<ColourMapping>();
    list.addColourMapping(mapping, false);
    EXPECT_FALSE(layer->isInterpreterAttached());
    list.select(0);
    EXPECT_TRUE(layer->isInterpreterAttached());
    EXPECT_TRUE(rig.engine->findGesture(layer->getInterpreter()->getGestureName())
                    ->hasGestureInterpreter(layer->getInterpreter()));

    EXPECT_EQ(layer->rectSelected(10.7, 20.2, 0.4, 5), 0); // under one pixel once rounded
    runProbes();
    EXPECT_FALSE(mapping->getSourceImage());

    EXPECT_EQ(layer->rectSelected(10.7, 20.2, 0.6, 5.4), 2);
    runProbes();
    EXPECT_EQ(mapping->getSourceRect(), ImageRect(10, 20, 1, 5));
    EXPECT_EQ(mapping->getSourceImage(), picture);
    EXPECT_FALSE(mapping->getSourceFileName());
    EXPECT_TRUE(globalUndoStack.canUndo());

    // The list reports the measured region: the layer leaves select mode and
    // the region can be dragged, not drawn again.
    list.modified(0);
    EXPECT_FALSE(layer->isInterpreterAttached());
    EXPECT_FALSE(rig.engine->findGesture(layer->getInterpreter()->getGestureName())
                     ->hasGestureInterpreter(layer->getInterpreter()));
    int row = -1;
    EXPECT_NE(hit(10.5, 22, &row), CMHT_NONE);
    EXPECT_EQ(row, 0);
}

TEST_F(RegionLayerFixture, RectSelected_DrawnWithTheMouseInSelectMode)
{
    auto mapping = std::make_shared<ColourMapping>();
    list.addColourMapping(mapping, false);
    list.select(0);
    ASSERT_TRUE(layer->isInterpreterAttached());
    press(30, 40);
    move(50, 50);
    move(70, 60);
    EXPECT_EQ(release(70, 60), 2);
    runProbes();
    EXPECT_EQ(mapping->getSourceImage(), picture);
    EXPECT_GT(mapping->getSourceRect().width, 30);
    EXPECT_GT(mapping->getSourceRect().height, 10);
}

TEST_F(RegionLayerFixture, ListReports_MoveRowsAndRefuseBadIndices)
{
    addRegion(10, 10, 20, 20);
    addRegion(40, 10, 20, 20);
    auto third = addRegion(70, 10, 20, 20);
    list.select(2);
    layer->hoverAt(1, 45, 20); // over the second region
    EXPECT_EQ(layer->getHoveredRow(), 1);

    list.insertColourMapping(std::make_shared<ColourMapping>(), 0);
    EXPECT_EQ(layer->getSelectedRow(), 3);
    EXPECT_EQ(layer->getHoveredRow(), 2);
    EXPECT_EQ(layer->getRegionRows().size(), 4u);

    list.removeColourMapping(2, false); // the hovered row
    EXPECT_EQ(layer->getHoveredRow(), -1);
    EXPECT_EQ(layer->getSelectedRow(), 2);
    EXPECT_EQ(layer->getRegionRows()[2].mapping, third);

    struct Bad
    {
        const char* name;
        std::function<void()> call;
    };
    const Bad bad[] = {
        {"added past the end", [&] { layer->colourMappingAdded(&list, third, 4); }},
        {"removed at the count", [&] { layer->colourMappingRemoved(&list, 3); }},
        {"modified below 0", [&] { layer->colourMappingModified(&list, third, -1); }},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        try {
            b.call();
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
            EXPECT_EQ(e.getDetails(), "Invalid index.");
        }
        EXPECT_EQ(layer->getRegionRows().size(), 3u);
    }

    list.select(-1);
    layer->colourMappingsCleared(&list);
    EXPECT_TRUE(layer->getRegionRows().empty());
    EXPECT_EQ(layer->getSelectedRow(), -1);
}

TEST_F(RegionLayerFixture, RemovingTheDraggedRow_EndsTheDragsLinkToItsMapping)
{
    addRegion(10, 10, 20, 20);
    auto second = addRegion(40, 10, 20, 20);
    ASSERT_EQ(press(50, 20), 2);
    EXPECT_EQ(layer->getDragRow(), 1);
    list.removeColourMapping(1, false);
    EXPECT_EQ(layer->getDragHitType(), CMHT_NONE);
    move(60, 30);
    release(60, 30);
    EXPECT_EQ(second->getSourceRequestedRect(), ImageRect(40, 10, 20, 20));
}

TEST_F(RegionLayerFixture, Hover_SetsPointerOnlyOutsideSelectModeAndResetsOnLeaving)
{
    addRegion(50, 40, 60, 30);
    layer->hoverAt(1, 80, 70);
    EXPECT_EQ(describe(shown()), "stock 19");
    layer->hoverAt(-1, 0, 0);
    EXPECT_EQ(describe(shown()), "");

    list.addColourMapping(std::make_shared<ColourMapping>(), false);
    list.select(1); // no region yet: select mode
    ASSERT_TRUE(layer->isInterpreterAttached());
    const std::size_t applied = rig.gui->applied.size();
    layer->hoverAt(1, 80, 70);
    EXPECT_EQ(rig.gui->applied.size(), applied);
}

TEST_F(RegionLayerFixture, HidingOverlays_DisablesTheLayerAndResetsThePointer)
{
    addRegion(50, 40, 60, 30);
    layer->hoverAt(1, 80, 55);
    ASSERT_EQ(describe(shown()), "stock 28");
    layer->getColourMappingOverlay()->setOverlaysEnabled(false);
    EXPECT_FALSE(layer->isEnabled());
    EXPECT_FALSE(layer->getColourMappingOverlay()->isEnabled());
    EXPECT_EQ(describe(shown()), "");
    layer->getColourMappingOverlay()->setOverlaysEnabled(true);
    EXPECT_TRUE(layer->isEnabled());
    EXPECT_EQ(layer->getColourMappingOverlay()->remainingOpacity(1.0), 0.25);
}

TEST_F(RegionLayerFixture, SingleMapping_EditsTheTargetSideOfAnotherImage)
{
    auto other = CodedImages::makeFilled(80, 60, {200, 40, 40, 255});
    auto mapping = std::make_shared<ColourMapping>();
    const std::string name = "other.jpg";
    layer->setColourMapping(&name, mapping, other);
    layer->setTargetSide(true);
    EXPECT_EQ(layer->getColourMappingListCtrl(), nullptr);
    EXPECT_TRUE(list.listeners.empty());
    EXPECT_EQ(layer->getSelectedRow(), 0);
    EXPECT_TRUE(layer->isInterpreterAttached());
    // The side has no image yet, so the layer keeps no image to draw into.
    EXPECT_FALSE(layer->getImage());

    layer->setColourMapping(&name, mapping, other);
    EXPECT_EQ(layer->rectSelected(5, 6, 10, 12), 2);
    runProbes();
    EXPECT_EQ(mapping->getTargetRect(), ImageRect(5, 6, 10, 12));
    ASSERT_TRUE(mapping->getTargetFileName());
    EXPECT_EQ(*mapping->getTargetFileName(), "other.jpg");
    // The measured region is heard directly from the mapping.
    EXPECT_FALSE(layer->isInterpreterAttached());
    EXPECT_EQ(hit(10, 10), CMHT_INSIDE);
    EXPECT_FALSE(mapping->getSourceImage());
}

} // namespace
