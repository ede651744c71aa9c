/*
 * Checks that the edits of one wizard run are collected in a sub-stack of a real undo stack and
 * then kept as one entry or taken back. begin opens the sub-stack, edits recorded on the base
 * stack land in it, and finish, cancel or drop closes it. resume opens it again after others
 * closed it. The edits change one shared number, so its value shows what was undone.
 */
#include "GUI/wizard/WizardUndoSession.h"

#include "GUI/undo/BaseUndoStack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using GUI::BaseUndoStack;
using GUI::UndoStack;
using GUI::WizardUndoSession;

/// An edit of one shared number: undo and redo put the old and new value back.
class SetWizardValue : public GUI::UndoStackEntry
{
public:
    SetWizardValue(int* target, int from, int to, const std::string& name)
        : UndoStackEntry(name), target(target), from(from), to(to)
    {}
    bool isValid() override { return from != to; }
    void undo() override { *target = from; }
    void redo() override { *target = to; }

private:
    // Points at the fixture's number, which the entry does not own.
    int* target;
    int from;
    int to;
};

/// A real base stack holding one edit made before the wizard, and the number
/// it edits.
class SessionFixture : public ::testing::Test
{
protected:
    // Leaves the value at 1 with one entry, the state a cancelled run has to come back to.
    void SetUp() override { edit(1, "Before"); }

    /// Changes the value as an editor does: change, then record.
    void edit(int to, const std::string& name)
    {
        // The old value has to be read before the change, or undo would put the new one back.
        const int from = value;
        value = to;
        base.addAction(std::make_shared<SetWizardValue>(&value, from, to, name));
    }

    BaseUndoStack base;
    int value = 0;
    int pendingCalls = 0;
    // Built on base, so it is declared after it. The callback counts how often the session asks
    // for pending edits to be completed.
    WizardUndoSession session{base, [this] { ++pendingCalls; }};
};

TEST_F(SessionFixture, FinishKeepsTheRunAsOneEntry)
{
    session.begin("Wizard Adjustments");
    EXPECT_TRUE(session.isOpen());
    edit(2, "Levels Adjust");
    edit(3, "Saturation Adjust");
    // While the run is open, the base stack answers with the sub-stack's newest edit.
    EXPECT_EQ(base.getUndoDescription(), "Saturation Adjust");

    session.finish();
    EXPECT_EQ(pendingCalls, 1);
    EXPECT_FALSE(session.isOpen());
    // "Before" and the run: its two edits count as one entry, and the single undo below takes the
    // value from 3 to 1.
    EXPECT_EQ(base.getUndoCount(), 2u);
    EXPECT_EQ(base.getUndoDescription(), "Wizard Adjustments");
    ASSERT_TRUE(base.undoLastAction());
    EXPECT_EQ(value, 1);
    EXPECT_EQ(base.getUndoDescription(), "Before");
}

TEST_F(SessionFixture, CancelTakesTheRunBackAndLeavesNothingToRedo)
{
    session.begin("Wizard Adjustments");
    edit(2, "Levels Adjust");
    edit(5, "Brightness Adjust");
    session.cancel();
    EXPECT_EQ(pendingCalls, 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(base.getUndoCount(), 1u);
    EXPECT_EQ(base.getUndoDescription(), "Before");
    EXPECT_FALSE(base.canRedo());
    EXPECT_FALSE(base.redoLastAction());
    EXPECT_EQ(value, 1);
}

// What could be redone before the wizard opened still can be after Cancel.
TEST_F(SessionFixture, CancelKeepsTheRedoListOfBeforeTheRun)
{
    // Moves "Before" to the redo list and the value to 0. The run's edit goes into the sub-stack,
    // so it must not cost the base stack this list.
    ASSERT_TRUE(base.undoLastAction());
    ASSERT_EQ(value, 0);
    session.begin("Wizard Adjustments");
    edit(2, "Levels Adjust");
    session.cancel();
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(base.canUndo());
    EXPECT_EQ(base.getRedoCount(), 1u);
    EXPECT_EQ(base.getRedoDescription(), "Before");
    ASSERT_TRUE(base.redoLastAction());
    EXPECT_EQ(value, 1);
}

TEST_F(SessionFixture, CancelWithoutChangesUndoesNothing)
{
    session.begin("Wizard Adjustments");
    session.cancel();
    EXPECT_EQ(value, 1);
    EXPECT_EQ(base.getUndoCount(), 1u);
    EXPECT_EQ(base.getUndoDescription(), "Before");
    EXPECT_FALSE(base.canRedo());
}

TEST_F(SessionFixture, ClosesSubStacksOpenedInsideItsOwnFirst)
{
    session.begin("Wizard Adjustments");
    edit(2, "Levels Adjust");
    // Two more levels open inside the run, each with an edit. Cancel has to close both before its
    // own and take the value from 4 back to 1.
    base.pushSubStack(std::make_shared<UndoStack>("Colour Adjust Wizard"));
    edit(3, "Colour Mapping Add");
    base.pushSubStack(std::make_shared<UndoStack>("Colour Adjust Wizard"));
    edit(4, "Colour Mapping Target Set");

    session.cancel();
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(base.popSubStack()); // nothing left open
    EXPECT_EQ(base.getUndoCount(), 1u);
    EXPECT_EQ(base.getUndoDescription(), "Before");
    EXPECT_FALSE(base.canRedo());
}

TEST_F(SessionFixture, ASessionInsideAnotherSubStackLeavesTheOuterOneOpen)
{
    base.pushSubStack(std::make_shared<UndoStack>("Outer"));
    session.begin("Wizard Adjustments");
    edit(2, "Levels Adjust");
    session.cancel();
    EXPECT_EQ(value, 1);
    EXPECT_EQ(base.getRedoCount(), 0u); // the outer level's redo list
    // The first pop closes "Outer", which cancel left open; the second finds nothing.
    ASSERT_TRUE(base.popSubStack());
    EXPECT_FALSE(base.popSubStack());
    EXPECT_EQ(base.getUndoDescription(), "Before");
}

TEST_F(SessionFixture, ADroppedRunIsClosedAtOnceSoLaterEditsLandOutsideIt)
{
    session.begin("Wizard Adjustments");
    edit(2, "Levels Adjust");
    session.drop();
    EXPECT_FALSE(session.isOpen());
    edit(3, "Brightness Adjust");
    // "Before", the dropped run and the later edit are three separate entries.
    EXPECT_EQ(base.getUndoCount(), 3u);
    EXPECT_EQ(base.getUndoDescription(), "Brightness Adjust");

    // A second wizard's run nests in nothing of the first.
    WizardUndoSession next(base, nullptr);
    next.begin("Wizard Adjustments");
    edit(4, "Contrast Adjust");
    next.cancel();
    // The second run began at 3, so its cancel goes back to 3 and leaves the dropped run's edit in
    // place.
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(base.popSubStack());
}

TEST_F(SessionFixture, ResumesAfterTheMainWindowClosedItsSubStack)
{
    session.begin("Wizard Adjustments");
    edit(2, "Levels Adjust");
    // What the main window does before saving: close every sub-stack.
    while (base.popSubStack()) {
    }
    // Closed from outside, but not ended: the run now stands as one entry on the base stack, and
    // resume can take it up again.
    EXPECT_FALSE(session.isOpen());
    EXPECT_EQ(base.getUndoDescription(), "Wizard Adjustments");

    session.resume();
    EXPECT_TRUE(session.isOpen());
    EXPECT_EQ(base.getUndoCount(), 1u); // the run's entry went back into the sub-stack
    edit(3, "Saturation Adjust");
    session.cancel();
    // Cancel covers the edits on both sides of the interruption: 3 and 2 are both taken back.
    EXPECT_EQ(value, 1);
    EXPECT_EQ(base.getUndoDescription(), "Before");
}

TEST_F(SessionFixture, ResumesWithAFreshSubStackWhenItsEntryIsGone)
{
    session.begin("Wizard Adjustments");
    edit(2, "Levels Adjust");
    while (base.popSubStack()) {
    }
    // The history was emptied meanwhile (an image closed).
    while (base.discardLastAction()) {
    }
    // Discarding removed the entries without undoing them, so the value is still 2. That is where
    // the cancel below stops, as there is no entry of the run left to reopen.
    session.resume();
    EXPECT_TRUE(session.isOpen());
    EXPECT_FALSE(session.getSubStack()->canUndo());
    edit(7, "Brightness Adjust");
    session.cancel();
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(base.canUndo());
}

TEST_F(SessionFixture, EndsOnce)
{
    session.begin("Wizard Adjustments");
    edit(2, "Levels Adjust");
    session.finish();
    // After finish, the calls that follow do nothing: the value stays 2, the callback is not run a
    // second time and no sub-stack is opened.
    session.cancel();
    session.resume();
    session.begin("Wizard Adjustments");
    EXPECT_TRUE(session.hasEnded());
    EXPECT_FALSE(session.isOpen());
    EXPECT_EQ(value, 2);
    EXPECT_EQ(pendingCalls, 1);
    EXPECT_FALSE(base.popSubStack());
}

} // namespace
