#include "GUI/wizard/ColourPageUndoSession.h"

#include "GUI/undo/BaseUndoStack.h"
#include "GUI/wizard/WizardUndoSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using GUI::BaseUndoStack;
using GUI::ColourPageUndoSession;
using GUI::WizardUndoSession;

/// The mapping list as far as undo sees it: rows of names.
using Rows = std::vector<std::string>;

class AddRow : public GUI::UndoStackEntry
{
public:
    AddRow(Rows* rows, std::string row) : UndoStackEntry("Add Colour Mapping"), rows(rows), row(std::move(row)) {}
    bool isValid() override { return true; }
    void undo() override { rows->pop_back(); }
    void redo() override { rows->push_back(row); }

private:
    Rows* rows;
    std::string row;
};

class SetValue : public GUI::UndoStackEntry
{
public:
    SetValue(int* target, int from, int to) : UndoStackEntry("Edit"), target(target), from(from), to(to) {}
    bool isValid() override { return from != to; }
    void undo() override { *target = from; }
    void redo() override { *target = to; }

private:
    int* target;
    int from;
    int to;
};

/// A wizard run on a real base stack with one edit made before it.
class ColourPageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit(1);
        run.begin("Wizard Adjustments");
    }

    void edit(int to)
    {
        const int from = value;
        value = to;
        base.addAction(std::make_shared<SetValue>(&value, from, to));
    }

    /// Shows the page; the first showing adds the mapping, as the page does.
    void showPage()
    {
        page.enter("Colour Adjust Wizard", [this] {
            if (!rows.empty())
                return false;
            rows.push_back("mapping");
            base.addAction(std::make_shared<AddRow>(&rows, "mapping"));
            return true;
        });
    }

    /// What the main window does around a save: every group closed, then
    /// the wizard collects in its own again.
    void saveInTheMainWindow()
    {
        while (base.popSubStack()) {
        }
        run.resume();
    }

    BaseUndoStack base;
    int value = 0;
    Rows rows;
    WizardUndoSession run{base, nullptr};
    ColourPageUndoSession page{base};
};

TEST_F(ColourPageFixture, AVisitThatChangedNothingLeavesNothing)
{
    showPage();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(page.isOpen());

    EXPECT_TRUE(page.leave(true));
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(page.isOpen());
    run.finish();
    // No run entry, and nothing to redo either.
    EXPECT_EQ(base.getUndoCount(), 1u);
    EXPECT_FALSE(base.canRedo());
}

TEST_F(ColourPageFixture, GoingBackKeepsTheMappingAsOneVisitEntry)
{
    showPage();
    EXPECT_FALSE(page.leave(false));
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(run.getSubStack()->getUndoCount(), 1u);
    EXPECT_EQ(run.getSubStack()->getUndoDescription(), "Colour Adjust Wizard");

    // Shown again and left forward without a change: the earlier visit's
    // adding is all there is, so it goes.
    showPage();
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_TRUE(page.leave(true));
    EXPECT_TRUE(rows.empty());
    run.finish();
    EXPECT_EQ(base.getUndoCount(), 1u);
}

TEST_F(ColourPageFixture, AVisitWithAnEditKeepsItsMapping)
{
    struct Case
    {
        const char* name;
        bool editOnThePage;
    };
    for (const Case& c : {Case{"edit inside the visit", true}, Case{"edit after the visit", false}}) {
        SCOPED_TRACE(c.name);
        rows.clear();
        showPage();
        if (c.editOnThePage)
            edit(2);
        page.leave(false);
        if (!c.editOnThePage)
            edit(2);
        EXPECT_FALSE(page.takeBackUnusedMapping());
        EXPECT_EQ(rows.size(), 1u);
        EXPECT_EQ(value, 2);
        value = 1;
    }
}

TEST_F(ColourPageFixture, AfterASaveLeavingThePageKeepsTheWizardCollecting)
{
    showPage();
    edit(2);
    saveInTheMainWindow();
    ASSERT_TRUE(run.isOpen());
    EXPECT_FALSE(page.isOpen());

    // Leaving closes nothing that is not the page's.
    page.leave(true);
    EXPECT_TRUE(run.isOpen());
    edit(3);
    EXPECT_EQ(run.getSubStack()->getUndoDescription(), "Edit");

    // The wizard's Cancel takes back the whole run: mapping, edits and all.
    run.cancel();
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(base.popSubStack());
    EXPECT_EQ(base.getUndoDescription(), "Edit");
    EXPECT_EQ(base.getUndoCount(), 1u);
}

TEST_F(ColourPageFixture, ShowingThePageTwiceWithoutLeavingOpensOneVisit)
{
    showPage();
    showPage();
    edit(2);
    page.leave(false);
    // No group is left open inside the run, so it closes as one entry that
    // takes back the adding and the edit together.
    EXPECT_TRUE(run.isOpen());
    run.finish();
    ASSERT_TRUE(base.undoLastAction());
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(base.popSubStack());
}

// A mapping that never got both colours changes nothing in the picture: its
// visits go, newest first, while each is the newest entry of the run.
TEST_F(ColourPageFixture, TakingBackTheVisitsRemovesTheMappingWithItsEdits)
{
    struct Case
    {
        const char* name;
        bool secondVisit;
    };
    for (const Case& c : {Case{"one visit with an edit", false}, Case{"an edit on a second visit", true}}) {
        SCOPED_TRACE(c.name);
        showPage();
        if (!c.secondVisit)
            edit(2);
        page.leave(false);
        if (c.secondVisit) {
            showPage();
            edit(2);
            page.leave(false);
        }
        ASSERT_EQ(rows.size(), 1u);

        EXPECT_TRUE(page.takeBackVisits());
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(value, 1);
        EXPECT_FALSE(run.getSubStack()->canUndo());
        // Nothing left to take back.
        EXPECT_FALSE(page.takeBackVisits());
    }
    run.finish();
    EXPECT_EQ(base.getUndoCount(), 1u);
    EXPECT_FALSE(base.canRedo());
}

TEST_F(ColourPageFixture, VisitsUnderALaterEditStay)
{
    showPage();
    edit(2);
    page.leave(false);
    int other = 0;
    base.addAction(std::make_shared<SetValue>(&other, 0, 5));
    other = 5;

    EXPECT_FALSE(page.takeBackVisits());
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(other, 5);
    EXPECT_EQ(run.getSubStack()->getUndoCount(), 2u);
}

} // namespace
