/*
 * Runs the panel's model against doubles of its list, windows and prompt, while the editor model
 * and the global undo history are the real ones. A test plays the user through the fixture: it
 * calls the model, the list reports row changes to its listeners, and the results are read back
 * from the view, the history and the controllers' solver entries. Many tests are tables of steps,
 * with one full check of the visible state after each step. The history is shared by the whole
 * program, so the fixture empties it before and after each test.
 */
#include "GUI/colourmapping/ColourMappingPanelModel.h"

#include "ColourMappingRowListDouble.h"
#include "ColourMappingTestSupport.h"
#include "GUI/colourmapping/CMColourPreset.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingEditorModel.h"
#include "GUI/colourmapping/ColourMappingListCtrlUndo.h"
#include "GUI/common/CommonPrompt.h"
#include "support/AnsweringCommonPrompt.h"
#include "GUI/colourmapping/ColourMappingPanelView.h"
#include "GUI/project/RecalcEventListener.h"
#include "engine/colour/ColourAdjustController.h"
#include "engine/colour/ColourMappingSolver.h"
#include "engine/colour/ColourMappingSolverEntry.h"
#include "support/FakeImage.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The colour-mapping panel's decisions on a real history: adding, deleting,
// switching the edited row with each answer, OK, Cancel, and the solver
// entries kept in row order.

namespace
{

using namespace ColourMappingTestSupport;
using GUI::CMColourPreset;
using GUI::ColourMapping;
using GUI::ColourMappingEditorModel;
using GUI::ColourMappingPanelModel;
using GUI::CommonPrompt;
using GUI::globalUndoStack;

/// The list double recording adding and deleting on the history as the list
/// control does.
class RecordingRowList : public RowListDouble
{
public:
    int addColourMapping(const std::shared_ptr<ColourMapping>& mapping, bool makeUndo) override
    {
        // The base is told to make no undo entry, because the entry is recorded here with this
        // list as its target. The row it returns goes into that entry, so undoing and redoing act
        // on the place where the mapping really went.
        const int row = RowListDouble::addColourMapping(mapping, false);
        if (makeUndo)
            globalUndoStack.addAction(std::make_shared<GUI::ColourMappingListCtrlUndo>(
                GUI::ColourMappingListCtrlUndo::KIND_ADD, this, row, mapping));
        return row;
    }
    void removeColourMapping(int row, bool makeUndo) override
    {
        // The mapping is fetched before the removal; afterwards the index would name the following
        // row or lie past the end. The undo entry needs it to put the same object back.
        const auto mapping = rows[row]->mapping;
        RowListDouble::removeColourMapping(row, false);
        if (makeUndo)
            globalUndoStack.addAction(std::make_shared<GUI::ColourMappingListCtrlUndo>(
                GUI::ColourMappingListCtrlUndo::KIND_DELETE, this, row, mapping));
    }
};

/// The panel's windows as the model sees them: the editor visit runs on the
/// real editor model, the list is the row-list double.
class ViewDouble : public GUI::ColourMappingPanelView, public GUI::CMLCUpdateListener
{
public:
    /// Registered before the panel's model: the list's selection follows its
    /// rows before the reports go out, as the toolkit's does.
    ViewDouble(ColourMappingEditorModel& editor, RowListDouble& list) : editor(editor), list(list)
    {
        list.addUpdateListener(this);
    }
    // The list holds a plain pointer to this view, so the view takes itself off the list before it
    // dies. The fixture declares the list first, which keeps it alive until then.
    ~ViewDouble() override { list.removeUpdateListener(this); }

    void colourMappingAdded(GUI::ColourMappingRowList*, const std::shared_ptr<ColourMapping>&, int row) override
    {
        // A row inserted at or above the selected one pushes the selection down: with row 1
        // selected, an insertion at 0 gives 2 and an insertion at 2 leaves 1. With nothing
        // selected (-1) the test fails for every valid row, so nothing becomes selected.
        if (selected >= row)
            ++selected;
    }
    void colourMappingRemoved(GUI::ColourMappingRowList*, int row) override
    {
        // Removing the selected row leaves nothing selected; removing one above it moves the
        // selection up, so with row 2 selected, removing row 0 gives 1. The selection thus stays
        // on the same mapping.
        if (selected == row)
            selected = -1;
        else if (selected > row)
            --selected;
    }
    void colourMappingModified(GUI::ColourMappingRowList*, const std::shared_ptr<ColourMapping>&, int) override {}
    void colourMappingsCleared(GUI::ColourMappingRowList*) override { selected = -1; }
    void selectionChanged(GUI::ColourMappingRowList*, int) override {}
    void listModelChanged(GUI::ColourMappingRowList*) override {}

    bool isEditorShown() const override { return shown; }
    void showEditor(const std::shared_ptr<ColourMapping>& mapping, int row, bool isNew,
                    const std::shared_ptr<ProcessingEngine::Image>& image) override
    {
        editor.beginEdit(mapping, row, isNew, image);
        shown = true;
    }
    // Hiding changes the window flag alone. Ending the edit is a separate call, endEditorEdit, so
    // a model that hid the editor without ending the edit would show up in check as an edited row
    // other than -1.
    void hideEditor() override { shown = false; }
    void endEditorEdit() override { editor.endEdit(); }
    void refreshEditor() override { ++refreshes; }
    int getSelectedRow() const override { return selected; }
    // Sets the selection without calling the model back. A selection made by the user goes through
    // the fixture's userSelects, which also tells the model.
    void selectRow(int row) override { selected = row; }
    void setListImage(const std::shared_ptr<ProcessingEngine::Image>& image) override
    {
        // The rows are cleared directly, with no report for each row; listeners get a single
        // listModelChanged at the end. This view's own handler for that report does nothing, so
        // the selection is reset here by hand.
        list.image = image;
        list.rows.clear();
        selected = -1;
        // Loops over a copy, so that a listener adding or removing itself during the report does
        // not invalidate the iteration.
        for (auto* listener : std::vector<GUI::CMLCUpdateListener*>(list.listeners))
            listener->listModelChanged(&list);
    }
    void clearList() override
    {
        // An already empty list reports nothing. Otherwise the report also reaches this view,
        // whose colourMappingsCleared resets the selection, so no line here needs to do it.
        if (list.rows.empty())
            return;
        list.rows.clear();
        for (auto* listener : std::vector<GUI::CMLCUpdateListener*>(list.listeners))
            listener->colourMappingsCleared(&list);
    }
    void showButtonStates(bool add, bool del, bool edit) override
    {
        addEnabled = add;
        deleteEnabled = del;
        editEnabled = edit;
    }
    void focusPanel() override { ++focused; }

    ColourMappingEditorModel& editor;
    RowListDouble& list;
    bool shown = false;
    int selected = -1;
    int refreshes = 0;
    int focused = 0;
    bool addEnabled = false, deleteEnabled = false, editEnabled = false;
};

/// Answers from a script (Yes/No questions too); a question without a
/// scripted answer and an error fail.
class ScriptedPrompt : public TestSupport::AnsweringCommonPrompt<CommonPrompt>
{
public:
    ScriptedPrompt()
    {
        unscriptedFails = true;
        yesNoScripted = true;
        errorsFail = true;
    }
};

// Counts the requests for a recalculation. Tests compare the count before and after an action,
// since setting up the fixture may already have raised it.
class CountingRecalc : public GUI::RecalcEventListener
{
public:
    void recalculateEventOccurred() override { ++count; }
    int count = 0;
};

/// A controller whose solver entries can be read.
class InspectableController : public ProcessingEngine::ColourAdjustController
{
public:
    // Gives the solver's entries in the solver's own order. The records are returned as shared
    // pointers, so a test compares identity: it can tell the very record a mapping published from
    // another one with equal values.
    std::vector<std::shared_ptr<ProcessingEngine::CACColourMapping>> records() const
    {
        std::vector<std::shared_ptr<ProcessingEngine::CACColourMapping>> out;
        for (const auto& entry : solver->getEntries())
            out.push_back(entry->getColourMapping());
        return out;
    }
};

/// What a person sees after a step, and what the history holds.
struct Expected
{
    int rows;
    bool editorShown;
    // -1 when no edit is open.
    int editedRow;
    int selected;
    /// At the level edits go to (the edit's sub-stack while one is open).
    std::size_t undoCount;
    // Empty when there is nothing to undo at the level being looked at, which is also the case
    // right after an edit opens its fresh sub-stack.
    std::string undoTop;
    bool subStackOpen;
    bool add, del, edit;
};

class ColourMappingPanelModelTest : public ::testing::Test
{
protected:
    // Members are built in the order of their declaration, whatever the order written here. The
    // view must come before the model, because its constructor registers with the list and its
    // selection has to be adjusted before the model hears of a row change.
    ColourMappingPanelModelTest()
        : editor(globalUndoStack), view(editor, list), model(list, editor, view, globalUndoStack),
          prompt(std::make_shared<ScriptedPrompt>()), controller(std::make_shared<InspectableController>()),
          image(FakeImage::cpu(16, 16))
    {
        emptyGlobalHistory();
        model.setPrompt(prompt);
        model.addColourAdjustController(controller);
        model.addRecalcEventListener(&recalc);
        // Comes last, so that the controller and the listener are already known when the image
        // arrives. With an image set, Add is enabled and a test can start at once.
        model.setImage(image);
    }
    // The body runs before the members are destroyed. The undo entries hold a plain pointer to the
    // list, so they have to go while the list still exists.
    ~ColourMappingPanelModelTest() override { emptyGlobalHistory(); }

    /// A colour chosen in the editor's source list.
    void applyColour(int presetRow, bool target = false)
    {
        // The flag picks the side: false sets the source colour, true the target. The preset works
        // on the mapping itself, so the editor has to be told separately with colourApplied.
        CMColourPreset::presets()[presetRow].apply(editor.getColourMapping(), target, true, presetRow);
        editor.colourApplied();
    }
    /// The editor window's close: OK, or Cancel and the close box.
    void closeEditor(bool ok)
    {
        // OK clears the discard flag first; Cancel leaves it as the edit has it. The sub-stack is
        // then closed with the opposite of the flag as "keep", and the model hears of the closing
        // after the history has settled.
        if (ok)
            editor.setDiscardOnClose(false);
        editor.closeEditSubStack(!editor.isDiscardOnClose());
        model.onEditorClosed();
    }
    void userSelects(int row)
    {
        // The view's selection changes before the model hears of it, as with a real click. If the
        // user then answers Cancel, the new row is already selected, and the model has to put the
        // old one back.
        view.selected = row;
        model.onSelectionChanged(row);
    }
    /// Adds a mapping with a white source and keeps it with OK.
    std::shared_ptr<ColourMapping> addKept()
    {
        model.onAdd();
        // Fetched while the edit is open, as closing ends it. Each call adds two entries to the
        // history, the add and the edit, so two calls leave a count of 4.
        auto mapping = editor.getColourMapping();
        applyColour(CMColourPreset::ROW_WHITE);
        closeEditor(true);
        return mapping;
    }

    void check(const Expected& e)
    {
        EXPECT_EQ(e.rows, list.getRowCount());
        EXPECT_EQ(e.editorShown, view.shown);
        EXPECT_EQ(e.editedRow, editor.getRow());
        EXPECT_EQ(e.selected, view.selected);
        EXPECT_EQ(e.undoCount, globalUndoStack.getUndoCount());
        EXPECT_EQ(e.undoTop, globalUndoStack.getUndoDescription());
        EXPECT_EQ(e.subStackOpen, editor.isSubStackOpen());
        EXPECT_EQ(e.add, view.addEnabled);
        EXPECT_EQ(e.del, view.deleteEnabled);
        EXPECT_EQ(e.edit, view.editEnabled);
        // Row i of the list is entry i of the solver, with the row's published record.
        const auto records = controller->records();
        // Asserted rather than expected, because the loop below indexes both containers with the
        // same number. A failure leaves this function alone; the steps that follow still run.
        ASSERT_EQ(list.rows.size(), records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(list.rows[i]->mapping->getPublishedCACColourMapping(), records[i]) << "row " << i;
    }

    struct Step
    {
        const char* name;
        std::function<void()> act;
        Expected expected;
    };
    // Plays the steps in order on one fixture, so each expected state builds on the one before.
    // The step's name is added to the message of a failed check.
    void run(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.act();
            check(step.expected);
        }
        // An answer still in the script means that an expected question was not asked. Steps
        // assign the script afresh, so tests with several questions also count them.
        EXPECT_TRUE(prompt->answers.empty()) << "answers left over";
    }

    // The order of these fields matters both ways: the list, the editor and the view are built
    // before the model that refers to them, and are destroyed after it.
    RecordingRowList list;
    ColourMappingEditorModel editor;
    ViewDouble view;
    ColourMappingPanelModel model;
    std::shared_ptr<ScriptedPrompt> prompt;
    std::shared_ptr<InspectableController> controller;
    CountingRecalc recalc;
    std::shared_ptr<FakeImage> image;
};

using A = CommonPrompt::Answer;

// While the edit is open the count is that of its sub-stack, so Add shows 0 and one change shows
// 1. Cancel leaves 0 and no row, so the add has gone too. After OK the outer level shows 2: the
// add, and the whole visit as one edit.
TEST_F(ColourMappingPanelModelTest, AddThenCancelOrOK)
{
    run({
        {"Add opens the editor on the new row",
         [&] { model.onAdd(); },
         {1, true, 0, 0, 0, "", true, false, true, false}},
        {"a colour goes into the edit's sub-stack",
         [&] { applyColour(CMColourPreset::ROW_WHITE); },
         {1, true, 0, 0, 1, "Colour Mapping Source Colour Set", true, false, true, false}},
        {"Cancel removes the row and leaves no entry",
         [&] { closeEditor(false); },
         {0, false, -1, -1, 0, "", false, true, false, false}},
        {"Add again", [&] { model.onAdd(); }, {1, true, 0, 0, 0, "", true, false, true, false}},
        {"a weight step",
         [&] { editor.setWeight(0.5, true); },
         {1, true, 0, 0, 1, "Colour Mapping Adjust", true, false, true, false}},
        {"OK keeps add and edit",
         [&] { closeEditor(true); },
         {1, false, -1, 0, 2, "Colour Mapping Edit", false, true, true, true}},
    });
    // Undoing the edit and then the add takes the list back to empty.
    globalUndoStack.undoLastAction();
    // The visit had taken the weight from 1.0 to 0.5. One undo brings back 1.0 and makes the add
    // the next entry to undo.
    EXPECT_EQ(1.0, list.rows[0]->mapping->getWeight());
    EXPECT_EQ("Add Colour Mapping", globalUndoStack.getUndoDescription());
}

TEST_F(ColourMappingPanelModelTest, EditOfAListedMappingCancelledRestoresIt)
{
    auto mapping = addKept();
    // A copy, since the edit changes the listed mapping in place and the pointer would show the
    // changed weight.
    const auto before = std::make_shared<ColourMapping>(*mapping);
    run({
        {"Edit", [&] { model.onEdit(); }, {1, true, 0, 0, 0, "", true, false, true, false}},
        {"target Black and a weight",
         [&] {
             applyColour(CMColourPreset::ROW_BLACK, true);
             editor.setWeight(0.25, true);
         },
         {1, true, 0, 0, 2, "Colour Mapping Weight Adjust", true, false, true, false}},
        {"Cancel", [&] { closeEditor(false); }, {1, false, -1, 0, 2, "Colour Mapping Edit", false, true, true, true}},
    });
    // addKept set a source colour alone, so a restored mapping has no valid target again, although
    // the visit had set it to black.
    EXPECT_FALSE(mapping->isTargetValid());
    EXPECT_EQ(before->getWeight(), mapping->getWeight());
    // The two closes are the OK inside addKept and the Cancel of the last step.
    EXPECT_EQ(2, view.focused) << "focus given back at each close";
}

TEST_F(ColourMappingPanelModelTest, DeleteAsksAndKeepsAnOpenEditAsOneEntry)
{
    addKept();
    addKept();
    // The two kept mappings give the starting count of 4, with row 1 selected. Deleting makes it
    // 5; deleting row 0 during its edit adds two more, the kept edit and then the deletion, which
    // gives 7.
    run({
        {"No keeps the row",
         [&] {
             prompt->answers = {A::ANSWER_NO};
             model.onDelete();
         },
         {2, false, -1, 1, 4, "Colour Mapping Edit", false, true, true, true}},
        {"Yes deletes it",
         [&] {
             prompt->answers = {A::ANSWER_YES};
             model.onDelete();
         },
         {1, false, -1, -1, 5, "Delete Colour Mapping", false, true, false, false}},
        {"edit row 0",
         [&] {
             userSelects(0);
             model.onEdit();
             applyColour(CMColourPreset::ROW_BLACK, true);
         },
         {1, true, 0, 0, 1, "Colour Mapping Adjust", true, false, true, false}},
        {"deleting it closes the edit as OK first",
         [&] {
             prompt->answers = {A::ANSWER_YES};
             model.onDelete();
         },
         {0, false, -1, -1, 7, "Delete Colour Mapping", false, true, false, false}},
    });
    // Under the deletion lies the kept edit.
    globalUndoStack.undoLastAction();
    EXPECT_EQ("Colour Mapping Edit", globalUndoStack.getUndoDescription());
    ASSERT_EQ(1, list.getRowCount());
    EXPECT_TRUE(list.rows[0]->mapping->isTargetValid());
    // The answers were No, Yes and Yes. Closing the open edit as part of the last deletion raised
    // no question of its own.
    EXPECT_EQ(3u, prompt->questions.size()) << "one question per delete";
}

TEST_F(ColourMappingPanelModelTest, SwitchingRowsAsksWithThreeAnswers)
{
    auto first = addKept();
    auto second = addKept();
    // Taken by value before the edit, so it can be compared after the answer No has thrown the
    // black target away.
    const Eigen::Vector3f firstTarget = first->getCACColourMapping()->targetMean;
    // The outer history starts at 4. No adds nothing, Yes adds one entry, and neither the
    // unchanged visit nor the final OK without a change adds another, which gives 5 at the end.
    run({
        {"edit row 0 and change it",
         [&] {
             userSelects(0);
             model.onEdit();
             applyColour(CMColourPreset::ROW_BLACK, true);
         },
         {2, true, 0, 0, 1, "Colour Mapping Adjust", true, false, true, false}},
        {"Cancel keeps the editor and the selection on row 0",
         [&] {
             prompt->answers = {A::ANSWER_CANCEL};
             userSelects(1);
         },
         {2, true, 0, 0, 1, "Colour Mapping Adjust", true, false, true, false}},
        {"No restores row 0 and edits row 1",
         [&] {
             prompt->answers = {A::ANSWER_NO};
             userSelects(1);
         },
         {2, true, 1, 1, 0, "", true, false, true, false}},
        {"a change of row 1",
         [&] { applyColour(CMColourPreset::ROW_WHITE, true); },
         {2, true, 1, 1, 1, "Colour Mapping Adjust", true, false, true, false}},
        {"Yes keeps it as one entry and edits row 0",
         [&] {
             prompt->answers = {A::ANSWER_YES};
             userSelects(0);
         },
         {2, true, 0, 0, 0, "", true, false, true, false}},
        {"an unchanged edit switches without asking",
         [&] { userSelects(1); },
         {2, true, 1, 1, 0, "", true, false, true, false}},
        {"OK", [&] { closeEditor(true); }, {2, false, -1, 1, 5, "Colour Mapping Edit", false, true, true, true}},
    });
    EXPECT_FALSE(first->isTargetValid());
    EXPECT_EQ(firstTarget, first->getCACColourMapping()->targetMean);
    EXPECT_TRUE(second->isTargetValid());
    // One question each for Cancel, No and Yes. The switch away from the unchanged edit asked
    // none.
    EXPECT_EQ(3u, prompt->questions.size());
}

TEST_F(ColourMappingPanelModelTest, SwitchingAwayFromANewMappingWithNoDropsItsRowAndEntries)
{
    auto first = addKept();
    addKept();
    // The third mapping's add must vanish along with its row. The final count of 4 shows this:
    // those are the add and edit entries of the two mappings kept before.
    run({
        {"Add a third",
         [&] {
             model.onAdd();
             applyColour(CMColourPreset::ROW_WHITE);
         },
         {3, true, 2, 2, 1, "Colour Mapping Source Colour Set", true, false, true, false}},
        {"No on switching to row 0",
         [&] {
             prompt->answers = {A::ANSWER_NO};
             userSelects(0);
         },
         {2, true, 0, 0, 0, "", true, false, true, false}},
        {"Cancel the new visit",
         [&] { closeEditor(false); },
         {2, false, -1, 0, 4, "Colour Mapping Edit", false, true, true, true}},
    });
    // Each entry left undoes what it says: the second visit, then the second add.
    globalUndoStack.undoLastAction();
    globalUndoStack.undoLastAction();
    EXPECT_EQ(1, list.getRowCount());
    EXPECT_EQ(first, list.rows[0]->mapping);
}

// A new mapping is asked about even though nothing in it was changed, unlike an unchanged edit of
// a listed row. Yes keeps its row, and the final count is 3: two entries from addKept and the
// second add, with no edit entry for a visit that changed nothing.
TEST_F(ColourMappingPanelModelTest, SwitchingToARowBeforeANewMappingKeepsTheSelectionWithYes)
{
    addKept();
    run({
        {"Add a second", [&] { model.onAdd(); }, {2, true, 1, 1, 0, "", true, false, true, false}},
        {"Yes on switching to row 0 appends nothing",
         [&] {
             prompt->answers = {A::ANSWER_YES};
             userSelects(0);
         },
         {2, true, 0, 0, 0, "", true, false, true, false}},
        {"OK", [&] { closeEditor(true); }, {2, false, -1, 0, 3, "Add Colour Mapping", false, true, true, true}},
    });
}

TEST_F(ColourMappingPanelModelTest, ANewImageEmptiesListAndSolverAndEndsTheEdit)
{
    addKept();
    model.onAdd();
    const int before = recalc.count;
    // The new image arrives during the edit of a second, new mapping. The edit ends and its add
    // stays in the history, so the count is 2 + 1 = 3 although the list is now empty.
    model.setImage(FakeImage::cpu(8, 8));
    check({0, false, -1, -1, 3, "Add Colour Mapping", false, true, false, false});
    EXPECT_GT(recalc.count, before);

    // Without an image Add is off and changes recalculate nothing.
    model.setImage(nullptr);
    // Read after the image is taken away, since that step may itself ask for a recalculation. The
    // mapping then added must leave the number as it is.
    const int none = recalc.count;
    list.addColourMapping(std::make_shared<ColourMapping>(), false);
    EXPECT_FALSE(view.addEnabled);
    EXPECT_EQ(none, recalc.count);
}

TEST_F(ColourMappingPanelModelTest, RowChangesReachEveryControllerInRowOrder)
{
    std::vector<std::shared_ptr<ColourMapping>> mappings;
    for (int i = 0; i < 3; ++i)
        mappings.push_back(addKept());
    auto second = std::make_shared<InspectableController>();
    model.addColourAdjustController(second);
    // Mappings listed before the second controller reach it with the next model change.
    EXPECT_TRUE(second->records().empty());
    // Calls the model's handler directly, in place of a report from the list. The rows are
    // untouched, so the late controller must be filled from the mappings already listed.
    model.listModelChanged(&list);
    ASSERT_EQ(3u, second->records().size());

    // Removing the middle row tells order apart from count: entry 1 must now be the record of the
    // former row 2.
    list.removeColourMapping(1, true);
    for (const auto& c : {std::static_pointer_cast<InspectableController>(controller), second}) {
        const auto records = c->records();
        ASSERT_EQ(2u, records.size());
        EXPECT_EQ(mappings[0]->getPublishedCACColourMapping(), records[0]);
        EXPECT_EQ(mappings[2]->getPublishedCACColourMapping(), records[1]);
    }

    // Undoing the deletion puts the middle mapping back at its row, in the
    // list and in every solver alike; redoing takes it out again.
    ASSERT_EQ(globalUndoStack.getUndoDescription(), "Delete Colour Mapping");
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    ASSERT_EQ(3, list.getRowCount());
    EXPECT_EQ(mappings[1], list.rows[1]->mapping);
    for (const auto& c : {std::static_pointer_cast<InspectableController>(controller), second}) {
        const auto records = c->records();
        ASSERT_EQ(3u, records.size());
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(mappings[i]->getPublishedCACColourMapping(), records[i]) << "row " << i;
    }
    ASSERT_TRUE(globalUndoStack.redoLastAction());
    for (const auto& c : {std::static_pointer_cast<InspectableController>(controller), second}) {
        const auto records = c->records();
        ASSERT_EQ(2u, records.size());
        EXPECT_EQ(mappings[2]->getPublishedCACColourMapping(), records[1]);
    }

    // A replaced published record (ignore brightness) reaches the solvers.
    mappings[2]->setIgnoreBrightness(true, true);
    // Row 1 holds mappings[2] after the redo. The change is reported by hand, as no listener here
    // passes the mapping's own reports to the list. With "ignore brightness" on, the published
    // record is another object than the mapping's own, and the solvers must hold the published
    // one.
    list.modified(1);
    EXPECT_EQ(mappings[2]->getPublishedCACColourMapping(), second->records()[1]);
    EXPECT_NE(mappings[2]->getCACColourMapping(), second->records()[1]);
}

TEST_F(ColourMappingPanelModelTest, AChangeOfTheEditedRowRefreshesTheEditor)
{
    addKept();
    addKept();
    userSelects(0);
    model.onEdit();
    // Read after the editor has opened, so that refreshes made while opening it do not count.
    const int before = view.refreshes;
    list.modified(1);
    EXPECT_EQ(before, view.refreshes);
    list.modified(0);
    EXPECT_EQ(before + 1, view.refreshes);
}

TEST_F(ColourMappingPanelModelTest, DoubleClickIsIgnoredWhileEditing)
{
    addKept();
    addKept();
    userSelects(0);
    // With no edit open, activating a row opens the editor on the selected one.
    model.onRowActivated();
    EXPECT_TRUE(view.shown);
    EXPECT_EQ(0, editor.getRow());
    // Set directly and not through userSelects, so the model hears of the activation alone and the
    // row-switching path stays out of this test.
    view.selected = 1; // a double click selects too, but the editor stays
    model.onRowActivated();
    EXPECT_EQ(0, editor.getRow());
}

} // namespace

namespace
{

/// Records how each recalculation was asked for.
class KindRecalc : public GUI::RecalcEventListener
{
public:
    void recalculateEventOccurred() override { kinds.push_back("whole"); }
    void recalculateDuringEdit() override { kinds.push_back("step"); }
    void editEnded() override { kinds.push_back("ended"); }
    std::vector<std::string> kinds;
};

/// Passes a listed mapping's changes to the list, as the list control does.
class Forwarder : public GUI::ColourMappingListener
{
public:
    explicit Forwarder(RowListDouble& list) : list(list) {}
    // The row is the number given to addListener, here 0, so the mapping must be registered under
    // its place in the list.
    void colourMappingChanged(ColourMapping*, bool, bool, int row) override { list.modified(row); }
    RowListDouble& list;
};

// A drag's steps reach the preview as steps of an edit; its final change and
// every change outside a drag as changes that leave the whole output current.
TEST_F(ColourMappingPanelModelTest, DragStepsAreToldAsStepsTheFinalChangeAsAWholeChange)
{
    const auto mapping = addKept();
    // addKept gave the white source; with a black target both sides have a colour before the drags
    // begin. The recorder is added afterwards and does not hear this change.
    CMColourPreset::presets()[CMColourPreset::ROW_BLACK].apply(mapping, true, true, CMColourPreset::ROW_BLACK);
    KindRecalc kinds;
    model.addRecalcEventListener(&kinds);
    Forwarder forwarder(list);
    mapping->addListener(&forwarder, 0);

    struct Row
    {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> told;
    };
    const Eigen::Vector3f grey(0.2f, 0.2f, 0.2f);
    // For the weight the flag comes first, for the colour last: false marks a step of the drag,
    // true its final change. Two weight steps and a final one therefore give "step", "step",
    // "whole".
    const Row rows[] = {
        {"weight drag",
         [&] {
             mapping->setWeight(false, 0.7);
             mapping->setWeight(false, 0.6);
             mapping->setWeight(true, 0.5);
         },
         {"step", "step", "whole"}},
        {"colour drag",
         [&] {
             mapping->setSourceColour(grey, std::nullopt, -1, false);
             mapping->setSourceColour(grey * 1.5f, std::nullopt, -1, true);
         },
         {"step", "whole"}},
        {"a change outside a drag", [&] { mapping->setIgnoreBrightness(true, true); }, {"whole"}},
        {"the list's own report", [&] { list.modified(0); }, {"whole"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kinds.kinds.clear();
        row.act();
        // Compares the whole sequence, so a missing, doubled or additional call fails as well as
        // one of the wrong kind.
        EXPECT_EQ(kinds.kinds, row.told);
    }
    // The forwarder is local to this test while the list also holds the mapping, so it is taken
    // off before it goes out of scope.
    mapping->removeListener(&forwarder);
}

} // namespace
