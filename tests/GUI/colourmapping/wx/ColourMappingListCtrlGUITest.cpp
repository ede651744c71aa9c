/*
 * Drives the colour mapping list inside a real frame and checks what it tells its listeners, what
 * it puts in the global undo history and how its region layer keeps step. A recording listener
 * turns the reports into short texts, and the tests empty that log before an action and compare it
 * afterwards. Measurements of regions finish only when the probes are run, so tests that depend on
 * them run the probes and then look at the mapping. A second fixture adds a display panel and
 * drags with the system's pointer to draw and move a region.
 */
#include "GUI/colourmapping/wx/ColourMappingListCtrl.h"

#include "GUI/colourmapping/wx/ColourMappingListModel.h"
#include "GUI/colourmapping/CMLCUpdateListener.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingGGUIELayer.h"
#include "GUI/colourmapping/ColourMappingListModelNode.h"
#include "GUI/colourmapping/ColourMappingTestSupport.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/gestures/GECoordinateConverter.h"
#include "GUI/gestures/GestureGUIEngine.h"
#include "GUI/gestures/wx/GestureGUIEngineWxWidgets.h"
#include "GUI/undo/BaseUndoStack.h"
#include "foundation/Exception.h"
#include "support/CodedImages.h"
#include "support/FakeImage.h"
#include "support/GUITestHarness.h"

#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// The colour-mapping list in a real frame: rows, reports, undo entries,
// selection, the weight column and its in-place editor, and the region
// picking layer on a real display panel.

namespace
{

using namespace ColourMappingTestSupport;
using namespace GUI;

/// Logs every report as a short text ("added 0", "selection -1", ...).
class RecordingUpdateListener : public CMLCUpdateListener
{
public:
    void colourMappingAdded(ColourMappingRowList*, const std::shared_ptr<ColourMapping>&, int row) override
    {
        log.push_back("added " + std::to_string(row));
    }
    void colourMappingRemoved(ColourMappingRowList*, int row) override
    {
        log.push_back("removed " + std::to_string(row));
    }
    void colourMappingModified(ColourMappingRowList*, const std::shared_ptr<ColourMapping>&, int row) override
    {
        log.push_back("modified " + std::to_string(row));
    }
    void colourMappingsCleared(ColourMappingRowList*) override { log.push_back("cleared"); }
    void selectionChanged(ColourMappingRowList*, int row) override
    {
        log.push_back("selection " + std::to_string(row));
    }
    void listModelChanged(ColourMappingRowList*) override { log.push_back("model"); }

    // Swapping empties the log, so each check sees only the reports made since the last take.
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// Holds a shown frame with an empty list in it and the recording listener already registered. The
// list belongs to the frame, while the listener belongs to the fixture and is taken off the list
// before the frame goes.
class ListFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        emptyGlobalHistory();
        frame = new wxFrame(nullptr, wxID_ANY, "Mappings", wxPoint(20, 20), wxSize(300, 300));
        list = new ColourMappingListCtrl(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(list, 1, wxEXPAND);
        frame->SetSizer(sizer);
        ASSERT_TRUE(GUITest::showAndWait(frame));
        list->addUpdateListener(&heard);
    }

    void TearDown() override
    {
        // Unregistered first, so nothing the list does while it is being destroyed reaches the
        // log.
        list->removeUpdateListener(&heard);
        frame->Destroy();
        GUITest::pumpEvents();
        // Measurements still waiting are finished before the history is emptied, so an entry made
        // by one of them cannot reach the next test.
        runProbes();
        emptyGlobalHistory();
    }

    // The data view selects by item, not by number, so the row is turned into an item through the
    // model.
    void select(int row) { list->Select(list->getModel()->GetItem(static_cast<unsigned int>(row))); }

    wxFrame* frame = nullptr;
    ColourMappingListCtrl* list = nullptr;
    RecordingUpdateListener heard;
};

TEST_F(ListFixture, Construction_TwoColumnsAndTheLayerListensFirst)
{
    EXPECT_EQ(list->GetName(), "dataviewCtrl");
    ASSERT_EQ(list->GetColumnCount(), 2u);
    EXPECT_EQ(list->GetColumn(0)->GetTitle(), "Colour Mapping");
    EXPECT_EQ(list->GetColumn(1)->GetTitle(), "Weight");
    // The renderer's width, or more where the title needs it (it does in
    // any font: the title is wider than the two swatches).
    int titleWidth = 0;
    // Measured in bold, the wider face, so the column has room for the title whichever way the
    // header draws it.
    const wxFont bold = list->GetFont().Bold();
    list->GetTextExtent(list->GetColumn(0)->GetTitle(), &titleWidth, nullptr, nullptr, nullptr, &bold);
    EXPECT_GE(list->GetColumn(0)->GetWidth(), 60);
    EXPECT_GT(list->GetColumn(0)->GetWidth(), titleWidth);
    // (The toolkit stretches the last column over the rest of the width.)
    EXPECT_TRUE(list->GetColumn(1)->IsSortable());
    EXPECT_TRUE(list->GetColumn(0)->IsResizeable());
    // The first column's cells carry the address of the mapping itself, which is why the variant
    // type is a plain pointer.
    EXPECT_EQ(list->GetColumn(0)->GetRenderer()->GetVariantType(), "void*");
    EXPECT_EQ(list->getLayer()->getColourMappingListCtrl(), list);
    // The layer hears first: it is already told when the test's listener is.
    EXPECT_TRUE(list->removeUpdateListener(list->getLayer().get()));
    // The second removal fails, which shows that the layer had been registered exactly once.
    EXPECT_FALSE(list->removeUpdateListener(list->getLayer().get()));
    // Put back so that the layer is a listener again when the fixture is torn down.
    list->addUpdateListener(list->getLayer().get());
}

TEST_F(ListFixture, AddWithUndo_ReportsAndUndoesWithoutNewEntries)
{
    auto mapping = std::make_shared<ColourMapping>();
    // The return value is the row the mapping was given.
    EXPECT_EQ(list->addColourMapping(mapping, true), 0);
    EXPECT_EQ(heard.take(), (Log{"added 0"}));
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Add Colour Mapping");
    // The layer keeps a region row for the mapping as soon as it is listed, even though no region
    // has been set.
    EXPECT_EQ(list->getLayer()->getRegionRows().size(), 1u);

    globalUndoStack.undoLastAction();
    EXPECT_EQ(heard.take(), (Log{"removed 0"}));
    EXPECT_EQ(list->getRowCount(), 0);
    // Undo goes through the list and is reported like any removal, but it must not record an entry
    // of its own; if it did, there would be something to undo here.
    EXPECT_FALSE(globalUndoStack.canUndo());
    EXPECT_TRUE(globalUndoStack.canRedo());

    globalUndoStack.redoLastAction();
    EXPECT_EQ(heard.take(), (Log{"added 0"}));
    // Redo lists the same mapping object again, not a copy, so pointers held elsewhere stay good.
    EXPECT_EQ(list->getColourMapping(0)->mapping, mapping);
}

TEST_F(ListFixture, UndoOfADeletedMiddleRowPutsItBackAtItsRow)
{
    std::vector<std::shared_ptr<ColourMapping>> mappings;
    for (int i = 0; i < 3; ++i) {
        mappings.push_back(std::make_shared<ColourMapping>());
        // Added without undo, so that the removal below is the only entry in the history.
        list->addColourMapping(mappings.back(), false);
    }
    list->removeColourMapping(1, true);
    ASSERT_EQ(list->getRowCount(), 2);
    heard.take();

    ASSERT_TRUE(globalUndoStack.undoLastAction());
    // The entry remembers the row: the mapping returns to row 1 between its old neighbours and is
    // not appended as row 2.
    EXPECT_EQ(heard.take(), (Log{"added 1"}));
    ASSERT_EQ(list->getRowCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list->getColourMapping(row)->mapping, mappings[row]) << "row " << row;

    // Redo takes the same row out again, and the rows after it follow.
    ASSERT_TRUE(globalUndoStack.redoLastAction());
    ASSERT_EQ(list->getRowCount(), 2);
    EXPECT_EQ(list->getColourMapping(1)->mapping, mappings[2]);
    heard.take();
    // A change to the last mapping shows which row it is now registered under: 1, where it was 2
    // before the redo.
    mappings[2]->setWeight(true, 0.5);
    EXPECT_EQ(heard.take(), (Log{"modified 1"}));
}

TEST_F(ListFixture, RemoveAndDelete_RowsMoveUpAndChangesFollowTheirRows)
{
    std::vector<std::shared_ptr<ColourMapping>> mappings;
    for (int i = 0; i < 3; ++i) {
        mappings.push_back(std::make_shared<ColourMapping>());
        list->addColourMapping(mappings.back(), false);
    }
    heard.take();
    list->removeColourMapping(1, true);
    EXPECT_EQ(heard.take(), (Log{"removed 1"}));
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Delete Colour Mapping");

    // The mapping that was in row 2 now reports as row 1.
    mappings[2]->setWeight(true, 0.5);
    // The new weights given to this mapping through the test, 0.5, 0.75, 0.5 and 0.25, each differ
    // from the one before, so there is a real change to report every time.
    EXPECT_EQ(heard.take(), (Log{"modified 1"}));
    // The removed one reports nothing.
    mappings[1]->setWeight(true, 0.25);
    EXPECT_TRUE(heard.take().empty());

    emptyGlobalHistory();
    // Row 1 now holds mappings[2], the last row, so this undo covers putting a row back at the
    // very end.
    list->removeColourMapping(1, true);
    heard.take();
    globalUndoStack.undoLastAction();
    EXPECT_EQ(heard.take(), (Log{"added 1"}));
    // The returned mapping must also be listened to again, which the weight change below proves.
    EXPECT_EQ(list->getColourMapping(1)->mapping, mappings[2]);
    mappings[2]->setWeight(true, 0.75);
    EXPECT_EQ(heard.take(), (Log{"modified 1"}));

    // Inserting at the row count appends; rows after an insert re-register.
    EXPECT_EQ(list->insertColourMapping(std::make_shared<ColourMapping>(), 2), 2);
    EXPECT_EQ(list->insertColourMapping(std::make_shared<ColourMapping>(), 0), 0);
    heard.take();
    mappings[2]->setWeight(true, 0.5);
    // The rows were mappings[0] and mappings[2]. The first insert appends at row 2 and the second
    // goes in at row 0, which moves mappings[2] from row 1 to row 2.
    EXPECT_EQ(heard.take(), (Log{"modified 2"}));

    list->clearColourMappings();
    // Clearing makes one report for the whole list, not one for each row.
    EXPECT_EQ(heard.take(), (Log{"cleared"}));
    EXPECT_EQ(list->getRowCount(), 0);
    EXPECT_TRUE(list->getLayer()->getRegionRows().empty());
    mappings[2]->setWeight(true, 0.25); // no longer listed
    EXPECT_TRUE(heard.take().empty());
}

TEST_F(ListFixture, Selection_ReportedOnceAndResetBySetImage)
{
    list->addColourMapping(std::make_shared<ColourMapping>(), false);
    list->addColourMapping(std::make_shared<ColourMapping>(), false);
    heard.take();
    select(1);
    EXPECT_EQ(heard.take(), (Log{"selection 1"}));
    EXPECT_EQ(list->getLayer()->getSelectedRow(), 1);
    // Selecting the row that is already selected must stay silent, or listeners would redo their
    // work for nothing.
    select(1);
    EXPECT_TRUE(heard.take().empty());

    // Removing the selected row reports the selection that is left.
    list->removeColourMapping(1, false);
    // The order matters to listeners: the removal comes first, then the selection, with -1 for no
    // row.
    EXPECT_EQ(heard.take(), (Log{"removed 1", "selection -1"}));

    auto picture = CodedImages::makeFilled(20, 10, {10, 20, 30, 255});
    list->clearColourMappings();
    heard.take();
    // The list is already empty and its reports are dropped, so the new image yields the model
    // report alone. No selection report follows, because the reported row is already -1.
    list->setImage(picture, nullptr);
    EXPECT_EQ(heard.take(), (Log{"model"}));
    EXPECT_EQ(list->getReportedRow(), -1);
    EXPECT_EQ(list->getImage(), picture);
    EXPECT_EQ(list->getLayer()->getImage(), picture);
    EXPECT_EQ(list->getRowCount(), 0);
}

TEST_F(ListFixture, WeightColumn_ShowsThePublishedWeightAndRefusesBadIndices)
{
    auto mapping = std::make_shared<ColourMapping>();
    list->addColourMapping(mapping, false);
    ColourMappingListModel* model = list->getModel();
    wxVariant value;
    model->GetValueByRow(value, 0, 1);
    EXPECT_EQ(value.GetDouble(), 0.0); // the target is not measured yet
    model->GetValueByRow(value, 0, 0);
    EXPECT_EQ(value.GetVoidPtr(), mapping.get());

    mapping->setSourceColour(Eigen::Vector3f(0.2f, 0.2f, 0.2f), std::nullopt, 1, true);
    mapping->setTargetColour(Eigen::Vector3f(0.4f, 0.4f, 0.4f), std::nullopt, 1, true);
    // With a colour on both sides the published weight goes from 0 to the mapping's own 1.0.
    model->GetValueByRow(value, 0, 1);
    EXPECT_EQ(value.GetDouble(), 1.0);

    struct Bad
    {
        unsigned row, column;
        const char* details;
    };
    // The list has one row and two columns, so row 1 and column 2 are the first indices out of
    // range.
    for (const Bad& bad : {Bad{0, 2, "invalid col index in GUI::ColourMappingListModel::GetValueByRow"},
                           Bad{1, 0, "invalid row index in GUI::ColourMappingListModel::GetValueByRow"}}) {
        SCOPED_TRACE(bad.details);
        try {
            model->GetValueByRow(value, bad.row, bad.column);
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
            EXPECT_EQ(e.getDetails(), bad.details);
        }
    }
    // Writing refuses with false where reading throws. A value of the wrong type is refused as
    // well, and the weight stays as it was.
    EXPECT_FALSE(model->SetValueByRow(wxVariant(0.5), 1, 1));
    EXPECT_FALSE(model->SetValueByRow(wxVariant("text"), 0, 1));
    EXPECT_EQ(mapping->getWeight(), 1.0);
}

TEST_F(ListFixture, WeightEditor_SetsTheWeightWhileTheUserSpins)
{
    auto mapping = std::make_shared<ColourMapping>();
    // Both sides get a colour first, since the column shows 0 while the target is missing and the
    // editor is expected to open at 1.0.
    mapping->setSourceColour(Eigen::Vector3f(0.2f, 0.2f, 0.2f), std::nullopt, 1, true);
    mapping->setTargetColour(Eigen::Vector3f(0.4f, 0.4f, 0.4f), std::nullopt, 1, true);
    list->addColourMapping(mapping, false);
    select(0);
    emptyGlobalHistory();
    heard.take();
    const std::size_t before = globalUndoStack.getUndoCount();

    const wxDataViewItem item = list->getModel()->GetItem(0);
    list->EditItem(item, list->GetColumn(1));
    // The in-place editor need not exist when EditItem returns, so the test waits for it.
    ASSERT_TRUE(GUITest::waitFor([&] { return list->getWeightEditor() != nullptr; }));
    auto* spin = wxDynamicCast(list->getWeightEditor(), wxSpinCtrlDouble);
    ASSERT_NE(spin, nullptr);
    EXPECT_DOUBLE_EQ(spin->GetValue(), 1.0);

    // What the spin control sends when the user types 0.5 or spins to it.
    spin->SetValue(0.5);
    // SetValue sends no event in wxWidgets, so the one a user's change would cause is sent by
    // hand.
    wxSpinDoubleEvent changed(wxEVT_SPINCTRLDOUBLE, spin->GetId(), 0.5);
    changed.SetEventObject(spin);
    spin->GetEventHandler()->ProcessEvent(changed);

    EXPECT_EQ(mapping->getWeight(), 0.5);
    // The published copy must change along with the mapping, because it is the one the column
    // shows.
    EXPECT_EQ(mapping->getPublishedCACColourMapping()->weight, 0.5);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Colour Mapping Weight Adjust");
    EXPECT_EQ(globalUndoStack.getUndoCount(), before + 1);
    // The row is reported modified (the data view may write the same value
    // once more as its editing ends, which changes nothing).
    const Log reports = heard.take();
    // Checked first because the loop below would pass on an empty log.
    ASSERT_FALSE(reports.empty());
    for (const std::string& report : reports)
        EXPECT_EQ(report, "modified 0");
}

/// The list beside a display panel showing a 200 x 150 picture at 1:1.
class ListOnPanelFixture : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        installMousePointerPlatform();
        panel = new ImageDisplayPanel(frame, nullptr, "panel");
        // The panel gets three shares of the height to the list's one, and the frame is enlarged
        // to 500 x 600, so the 200 x 150 picture has room at 1:1.
        frame->GetSizer()->Add(panel, 3, wxEXPAND);
        frame->SetSize(wxSize(500, 600));
        frame->Layout();
        GUITest::pumpFor(100);
        panel->setLayer(0, FakeImage::gpu(200, 150));
        // At 1:1 a drag of so many screen pixels covers the same number of image pixels, which the
        // expected regions rely on.
        panel->setZoom(-1, -1, 1.0);
        GUITest::pumpFor(100);
        // Regions are measured in this picture and not in the panel's layer. Both are 200 x 150,
        // so a point on the display is the same point in the picture.
        list->setImage(picture, nullptr);
        list->setImageDisplayPanel(panel);
    }

    /// A left-button drag through the system's pointer between canvas
    /// client points (y down).
    void drag(wxPoint from, wxPoint to)
    {
        wxGLCanvas* canvas = panel->getCanvas();
        canvas->SetFocus();
        wxUIActionSimulator input;
        input.MouseMove(canvas->ClientToScreen(from));
        GUITest::pumpFor(100);
        input.MouseDown();
        GUITest::pumpFor(100);
        // The way is split into four moves with events pumped between them, so the canvas sees a
        // real drag and not one jump. Multiplying before dividing makes the last step land exactly
        // on the end point: for (60, 40) the steps are (15, 10), (30, 20), (45, 30) and (60, 40).
        for (int i = 1; i <= 4; ++i) {
            input.MouseMove(canvas->ClientToScreen(from + (to - from) * i / 4));
            GUITest::pumpFor(50);
        }
        input.MouseUp();
        GUITest::pumpFor(150);
        // Finishes the measurement the drag started; the pump after it lets the window handle what
        // follows, so callers can check the mapping at once.
        runProbes();
        GUITest::pumpEvents();
    }

    /// The canvas client point (y down) that shows image point (x, y).
    wxPoint clientPoint(double x, double y) const
    {
        // The converter overwrites x and y, which are this method's own copies.
        panel->getGestureGUIEngine()->getCoordinateConverter()->virtualToScreen(&x, &y, 0);
        // Screen coordinates count y from the bottom and client points from the top, so y is taken
        // from the client height.
        return wxPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(panel->getClientHeight() - y)));
    }

    ImageDisplayPanel* panel = nullptr;
    std::shared_ptr<ProcessingEngine::ImageCPU> picture = CodedImages::makeFilled(200, 150, {90, 120, 150, 255});
};

TEST_F(ListOnPanelFixture, DrawingOnTheImage_SetsTheSelectedRegionThenMovesIt)
{
    ASSERT_TRUE(panel->getGestureGUIEngine()->hasLayer(list->getLayer()));
    auto mapping = std::make_shared<ColourMapping>();
    list->addColourMapping(mapping, true);
    select(0);
    // The selected mapping has no region yet, so the layer is waiting for a rectangle to be drawn.
    ASSERT_TRUE(list->getLayer()->isInterpreterAttached());

    // Drawing the rectangle: one region, measured in the opened picture.
    // From the image's top-left (40, 110) right 60 and down 40 pixels.
    const wxPoint from = clientPoint(40, 110);
    drag(from, from + wxPoint(60, 40));
    ASSERT_EQ(mapping->getSourceImage(), picture);
    const ImageRect drawn = mapping->getSourceRect();
    EXPECT_NEAR(drawn.x, 40, 1.5);
    // Image y grows upwards, so pulling down 40 pixels from 110 ends at 70, and the region's
    // corner is (40, 70), not the point where the drag began. The margins allow for rounding to
    // whole client pixels.
    EXPECT_NEAR(drawn.y, 70, 1.5);
    EXPECT_NEAR(drawn.width, 60, 1.5);
    EXPECT_NEAR(drawn.height, 40, 1.5);
    // Once the region exists, drawing is switched off, so the next drag takes hold of the region
    // and does not start another.
    EXPECT_FALSE(list->getLayer()->isInterpreterAttached());
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Colour Mapping Source Region Set");

    // Dragging its inside moves it by the pointer's way.
    const wxPoint inside = clientPoint(70, 90);
    drag(inside, inside + wxPoint(20, -10));
    const ImageRect moved = mapping->getSourceRect();
    EXPECT_NEAR(moved.x, drawn.x + 20, 1.0);
    // The pointer goes up by 10, which is -10 in client points but +10 in the image.
    EXPECT_NEAR(moved.y, drawn.y + 10, 1.0);
    // Exact on purpose: a move must leave the size untouched.
    EXPECT_EQ(moved.width, drawn.width);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Colour Mapping Source Region Adjust");

    // Taking the panel away must also take the layer off the panel's gesture engine.
    list->setImageDisplayPanel(nullptr);
    EXPECT_FALSE(panel->getGestureGUIEngine()->hasLayer(list->getLayer()));
}

} // namespace

// A mapping that leaves the list, however it leaves, is no longer heard, and
// its measurement in flight ends without changing it or the history.
TEST_F(ListFixture, AMappingLeavingTheListDropsItsMeasurement)
{
    const auto picture = CodedImages::makePicture(8, 8, [](unsigned x, unsigned y) {
        return CodedImages::Pixel{static_cast<int>(20 * x), static_cast<int>(20 * y), 90, 255};
    });
    // Each way leaves the list empty, so the mapping added in the next turn is row 0 again.
    const struct
    {
        const char* name;
        std::function<void()> leave;
    } ways[] = {
        {"removed", [&] { list->removeColourMapping(0, false); }},
        {"cleared", [&] { list->clearColourMappings(); }},
        {"a new image", [&] { list->setImage(nullptr, nullptr); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        emptyGlobalHistory();
        auto mapping = std::make_shared<ColourMapping>();
        list->addColourMapping(mapping, false);
        // Starts a measurement that finishes only when the probes run, by which time the mapping
        // has left the list.
        mapping->setSourceRegion(ImageRect(1, 1, 4, 4), nullptr, true, true, picture);
        way.leave();
        // Drops the report of the leaving itself, so whatever is heard later can only come from
        // the measurement.
        heard.take();
        runProbes();
        EXPECT_TRUE(heard.take().empty());
        // The late result was not written into the mapping, although the test still holds it.
        EXPECT_FALSE(mapping->isSourceValid());
        EXPECT_EQ(0u, globalUndoStack.getUndoCount());
    }
}
