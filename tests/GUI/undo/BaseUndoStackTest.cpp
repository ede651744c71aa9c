/*
 * Tests an undo stack on which sub-stacks can be opened, a closed sub-stack becoming one entry of
 * the level around it. A table of scripted steps is played on new stacks by runUndoSequence, which
 * compares result, lists and notifications after each step; the other tests cover null arguments,
 * throwing entries, entry lifetime and pending edits. Entries and listeners write to one CallLog,
 * so their order relative to each other is checked as well. take() empties that log, and calling
 * it after the setup limits the comparison to the call under test. The last test works on the
 * program-wide stack and has to leave it empty.
 */
#include "GUI/undo/BaseUndoStack.h"

#include "GUI/undo/PendingEditOwner.h"
#include "GUI/undo/RecordingUndoEntry.h"
#include "GUI/undo/UndoSequence.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using GUI::BaseUndoStack;
using GUI::UndoStack;
using UndoTesting::CallLog;
using UndoTesting::Names;
using UndoTesting::RecordingUndoEntry;
using UndoTesting::RecordingUndoListener;
using UndoTesting::UndoStep;

struct SequenceCase
{
    const char* name;
    // Played in order on one stack, so each expected state builds on the steps before it.
    std::vector<UndoStep> steps;
};

// Each step: op, result, undo and redo list of the level edits go to, last
// action, what was heard (bare events from the base stack, "W ..." from the
// sub-stack named W), then canUndo and canRedo of the base level itself.
const std::vector<SequenceCase> kSubStackSequences = {
    {"three entries become one entry named after their sub-stack",
     {
         {"push W", true, {}, {}, "", {"pushed"}, 0, 0},
         {"add A", true, {"A"}, {}, "A", {"W added", "added"}, 0, 0},
         {"add B", true, {"B", "A"}, {}, "B", {"W added", "added"}, 0, 0},
         {"add C", true, {"C", "B", "A"}, {}, "C", {"W added", "added"}, 0, 0},
         {"pop", true, {"W"}, {}, "C", {"added", "popped"}},
         {"undo", true, {}, {"W"}, "", {"undo C", "W undone", "undo B", "W undone", "undo A", "W undone", "undone"}},
         {"redo", true, {"W"}, {}, "C", {"redo A", "W redone", "redo B", "W redone", "redo C", "W redone", "redone"}},
     }},
    {"an empty sub-stack adds nothing and keeps the redo list, but is heard",
     {
         {"add A", true, {"A"}, {}, "A", {"added"}},
         {"undo", true, {}, {"A"}, "", {"undo A", "undone"}},
         {"push W", true, {}, {}, "", {"pushed"}, 0, 1},
         {"pop", true, {}, {"A"}, "", {"popped"}},
         {"redo", true, {"A"}, {}, "A", {"redo A", "redone"}},
     }},
    {"a sub-stack whose entries were all undone is dropped",
     {
         {"push W", true, {}, {}, "", {"pushed"}, 0, 0},
         {"add A", true, {"A"}, {}, "A", {"W added", "added"}, 0, 0},
         {"undo", true, {}, {"A"}, "", {"undo A", "W undone", "undone"}, 0, 0},
         {"pop", true, {}, {}, "", {"popped"}},
         {"undo", false, {}, {}, "", {}},
     }},
    {"an open empty sub-stack refuses, and the base level's listeners still hear each call",
     {
         {"add A", true, {"A"}, {}, "A", {"added"}},
         {"push W", true, {}, {}, "", {"pushed"}, 1, 0},
         {"undo", false, {}, {}, "", {"undone"}, 1, 0},
         {"redo", false, {}, {}, "", {"redone"}, 1, 0},
         {"discard", false, {}, {}, "", {"discarded"}, 1, 0},
         {"add !X", true, {}, {}, "", {"added"}, 1, 0},
         {"pop", true, {"A"}, {}, "A", {"popped"}},
     }},
    {"nested sub-stacks close innermost first",
     {
         {"push W", true, {}, {}, "", {"pushed"}, 0, 0},
         {"add A", true, {"A"}, {}, "A", {"W added", "added"}, 0, 0},
         {"push V", true, {}, {}, "", {"pushed"}, 0, 0},
         {"add B", true, {"B"}, {}, "B", {"V added", "added"}, 0, 0},
         {"pop", true, {"V", "A"}, {}, "B", {"W added", "added", "popped"}, 0, 0},
         {"pop", true, {"W"}, {}, "B", {"added", "popped"}},
         {"discard", true, {}, {}, "", {"discarded"}},
     }},
    {"a closed sub-stack empties the redo list of the level around it",
     {
         {"add A", true, {"A"}, {}, "A", {"added"}},
         {"undo", true, {}, {"A"}, "", {"undo A", "undone"}},
         {"push W", true, {}, {}, "", {"pushed"}, 0, 1},
         {"add B", true, {"B"}, {}, "B", {"W added", "added"}, 0, 1},
         {"pop", true, {"W"}, {}, "B", {"added", "popped"}},
     }},
    {"undo, redo and discard inside a sub-stack",
     {
         {"add A", true, {"A"}, {}, "A", {"added"}},
         {"push W", true, {}, {}, "", {"pushed"}, 1, 0},
         {"add B", true, {"B"}, {}, "B", {"W added", "added"}, 1, 0},
         {"add C", true, {"C", "B"}, {}, "C", {"W added", "added"}, 1, 0},
         {"undo", true, {"B"}, {"C"}, "B", {"undo C", "W undone", "undone"}, 1, 0},
         {"redo", true, {"C", "B"}, {}, "C", {"redo C", "W redone", "redone"}, 1, 0},
         {"discard", true, {"B"}, {}, "B", {"W discarded", "discarded"}, 1, 0},
         {"pop", true, {"W", "A"}, {}, "B", {"added", "popped"}},
     }},
    {"clearing inside a sub-stack clears that level only",
     {
         {"add A", true, {"A"}, {}, "A", {"added"}},
         {"push W", true, {}, {}, "", {"pushed"}, 1, 0},
         {"add B", true, {"B"}, {}, "B", {"W added", "added"}, 1, 0},
         {"undo", true, {}, {"B"}, "", {"undo B", "W undone", "undone"}, 1, 0},
         {"clear", true, {}, {}, "", {"W discarded", "discarded"}, 1, 0},
         {"clear", false, {}, {}, "", {"discarded"}, 1, 0},
         {"pop", true, {"A"}, {}, "A", {"popped"}},
     }},
    {"a sub-stack closed while it holds undone entries forgets them",
     {
         {"push W", true, {}, {}, "", {"pushed"}, 0, 0},
         {"add A", true, {"A"}, {}, "A", {"W added", "added"}, 0, 0},
         {"add B", true, {"B", "A"}, {}, "B", {"W added", "added"}, 0, 0},
         {"undo", true, {"A"}, {"B"}, "A", {"undo B", "W undone", "undone"}, 0, 0},
         {"pop", true, {"W"}, {}, "A", {"added", "popped"}},
         {"undo", true, {}, {"W"}, "", {"undo A", "W undone", "undone"}},
         {"redo", true, {"W"}, {}, "A", {"redo A", "W redone", "redone"}},
     }},
    {"pop with no sub-stack open",
     {
         {"pop", false, {}, {}, "", {}},
         {"add A", true, {"A"}, {}, "A", {"added"}},
         {"pop", false, {"A"}, {}, "A", {}},
     }},
};

TEST(BaseUndoStack, FollowsScriptedHistoriesWithSubStacks)
{
    // The listener that runUndoSequence registers dies when that function returns, before the
    // stack does, so every row also relies on a destroyed listener unlinking itself.
    for (const SequenceCase& row : kSubStackSequences) {
        SCOPED_TRACE(row.name);
        BaseUndoStack stack;
        // Steps without the two trailing numbers leave them at -1, and the expected canUndo and
        // canRedo are then derived from the lists. With a sub-stack open the two views differ:
        // after "add A" and "push W" the lists are those of the empty W, while the base level can
        // still undo A, hence 1, 0.
        UndoTesting::runUndoSequence(stack, row.steps);
    }
}

TEST(BaseUndoStack, NamesAClosedGroupAfterItsSubStack)
{
    CallLog log;
    BaseUndoStack stack;
    stack.pushSubStack(std::make_shared<UndoStack>("Wizard Adjustments"));
    for (const char* name : {"Brightness Adjust", "Contrast Adjust", "Saturation Adjust"}) {
        stack.addAction(std::make_shared<RecordingUndoEntry>(name, log));
    }
    // While the sub-stack is open the description is that of its newest entry; the group's name
    // shows up only after the pop.
    EXPECT_EQ(stack.getUndoDescription(), "Saturation Adjust");
    EXPECT_TRUE(stack.popSubStack());
    EXPECT_EQ(stack.getUndoDescription(), "Wizard Adjustments");
    EXPECT_EQ(stack.getUndoCount(), 1u);
    // The last action is looked up inside the closed group, so it is still the newest single edit
    // although the undo description is now the group's name.
    EXPECT_EQ(stack.getLastAction()->getDescription(), "Saturation Adjust");
}

TEST(BaseUndoStack, RefusesNullPointersAndTellsNoListener)
{
    CallLog log;
    RecordingUndoListener listener(log);
    BaseUndoStack stack;
    stack.addListener(&listener);

    try {
        stack.pushSubStack(nullptr);
        // FAIL returns from the test instead of throwing, so the handler below cannot mistake it
        // for the expected exception.
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.getKind(), ET_NULL_POINTER);
        EXPECT_EQ(error.getDetails(), "A null pointer was passed to GUI::BaseUndoStack::pushSubStack");
    }
    // Nothing to pop: the refused push opened no level.
    EXPECT_FALSE(stack.popSubStack());

    // With a sub-stack open the refusal comes from the sub-stack, and the
    // base level does not claim that something was added.
    stack.pushSubStack(std::make_shared<UndoStack>("W"));
    // Drops the "pushed" event, so that the check for an empty log below covers addAction(nullptr)
    // alone.
    log.take();
    try {
        stack.addAction(nullptr);
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.getKind(), ET_NULL_POINTER);
        EXPECT_EQ(error.getDetails(), "A null pointer was passed to GUI::UndoStack::addAction");
    }
    EXPECT_TRUE(log.take().empty());
    // This counts the open sub-stack's list, which the refused entry must not have joined.
    EXPECT_EQ(stack.getUndoCount(), 0u);
}

TEST(BaseUndoStack, AThrowingEntryInASubStackTellsNoListenerAndLeavesTheStackUsable)
{
    CallLog log;
    RecordingUndoListener listener(log);
    BaseUndoStack stack;
    stack.addListener(&listener);
    // The sub-stack has no listener of its own, so every notification in the log comes from the
    // base level.
    stack.pushSubStack(std::make_shared<UndoStack>());
    auto failing = std::make_shared<RecordingUndoEntry>("A", log);
    failing->throwOnUndo = true;
    stack.addAction(failing);
    log.take();

    EXPECT_THROW(stack.undoLastAction(), Exception);
    // The entry writes its line before it throws. No "undone" may follow, because the undo did not
    // complete.
    EXPECT_EQ(log.take(), (Names{"undo A"}));
    EXPECT_EQ(stack.getUndoDescription(), "A");

    // Were the stack still marked as undoing after the exception, this entry would be dropped and
    // the count would stay at 1.
    stack.addAction(std::make_shared<RecordingUndoEntry>("B", log));
    EXPECT_EQ(stack.getUndoCount(), 2u);
    // Takes back B, which does not throw. A lies below it and would throw again if a second undo
    // reached it.
    EXPECT_TRUE(stack.undoLastAction());
    EXPECT_EQ(log.take(), (Names{"added", "undo B", "undone"}));
}

TEST(BaseUndoStack, ADroppedSubStackReleasesItsEntries)
{
    CallLog log;
    BaseUndoStack stack;
    // Observes the entry without keeping it alive.
    std::weak_ptr<RecordingUndoEntry> watched;
    {
        // This shared_ptr ends with the block, after which only the stack's lists keep the entry
        // alive.
        auto entry = std::make_shared<RecordingUndoEntry>("A", log);
        watched = entry;
        stack.pushSubStack(std::make_shared<UndoStack>("W"));
        stack.addAction(entry);
    }
    EXPECT_TRUE(stack.undoLastAction());
    EXPECT_FALSE(watched.expired()); // on the sub-stack's redo list
    // The pop succeeds although it adds no group: with A undone, the sub-stack has nothing left to
    // undo and is dropped together with its redo list.
    EXPECT_TRUE(stack.popSubStack());
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(stack.getUndoCount(), 0u);
    EXPECT_EQ(stack.getRedoCount(), 0u);
}

/// An editor with an edit in progress named `pending` (none when empty): when
/// asked to finish, it writes "finish <name>" and adds its entry.
class PendingEditor : public GUI::PendingEditOwner
{
public:
    // Does not register itself; the test does that, which lets it choose the order, repeat a
    // registration and take one back.
    PendingEditor(const std::string& name, BaseUndoStack& stack, CallLog& log) : name(name), stack(stack), log(log) {}

    void finishPendingEdit() override
    {
        // Written even when nothing is pending, so the log shows which owners were asked and in
        // what order.
        log.write("finish " + name);
        if (!pending.empty()) {
            // The name is copied and cleared before addAction hands control to the stack and its
            // listeners. A further request to finish that arrives during the add then finds
            // nothing pending and cannot add the edit twice.
            const std::string entry = pending;
            pending.clear();
            stack.addAction(std::make_shared<RecordingUndoEntry>(entry, log));
        }
    }

    std::string name;
    std::string pending;

private:
    // Held by reference, as is the log. Both are declared before the editors in the test and so
    // are destroyed after them.
    BaseUndoStack& stack;
    CallLog& log;
};

// Each row builds a history holding A, begins the edit P, makes one call and compares what was
// heard. The owners have to be asked first, since finishing P changes the very lists that the call
// is about to work on.
TEST(BaseUndoStack, FinishesEveryPendingEditBeforeTheHistoryMoves)
{
    const struct
    {
        const char* name;
        bool undoFirst; // A is undone before the edit begins
        bool openFirst; // the edit begins inside the sub-stack W
        const char* op; // "undo", "redo", "push" or "pop"
        // What undo, redo or pop returns; push returns nothing, so its row keeps the initial true.
        bool result;
        Names heard;
        Names undo; // the level edits go to afterwards
        std::size_t redoCount;
    } rows[] = {
        {"undo takes back the finished edit",
         false,
         false,
         "undo",
         true,
         {"finish first", "added", "finish second", "undo P", "undone"},
         {"A"},
         1},
        {"the finished edit empties the redo list before redo",
         true,
         false,
         "redo",
         false,
         {"finish first", "added", "finish second"},
         {"P"},
         0},
        {"an edit begun before a group stays outside it",
         false,
         false,
         "push",
         true,
         {"finish first", "added", "finish second", "pushed"},
         {},
         0},
        {"an edit made inside a group closes with it",
         false,
         true,
         "pop",
         true,
         {"finish first", "added", "finish second", "added", "popped"},
         {"W", "A"},
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CallLog log;
        RecordingUndoListener listener(log);
        BaseUndoStack stack;
        PendingEditor first("first", stack, log);
        PendingEditor second("second", stack, log);
        PendingEditor removed("removed", stack, log);
        // The registrations run first, removed, second, first again. The expected log has "finish
        // first" once and ahead of "finish second", so the repeated registration neither asks
        // twice nor moves the owner to the end, and "finish removed" must not appear.
        stack.addPendingEditOwner(&first);
        stack.addPendingEditOwner(&removed);
        stack.addPendingEditOwner(&second);
        stack.addPendingEditOwner(&first); // once only
        stack.removePendingEditOwner(&removed);
        stack.addAction(std::make_shared<RecordingUndoEntry>("A", log));
        // Puts A on the redo list, so that the row can show the finished edit emptying it.
        if (row.undoFirst) {
            stack.undoLastAction();
        }
        if (row.openFirst) {
            stack.pushSubStack(std::make_shared<UndoStack>("W"));
        }
        // Registered only after the setup, so none of its notifications are recorded. The take()
        // that follows removes what entries and editors wrote themselves.
        stack.addListener(&listener);
        log.take();

        // Set this late on purpose: an edit pending during the setup would already be finished by
        // the undo or push made there.
        first.pending = "P";
        // A std::string makes the comparisons below compare text, not pointers.
        const std::string op = row.op;
        bool result = true;
        if (op == "undo") {
            // P is added on top of A and then undone at once, which leaves A to undo and one entry
            // to redo.
            result = stack.undoLastAction();
        } else if (op == "redo") {
            // A waits on the redo list when the call begins. Finishing P adds an entry and thereby
            // empties that list, so there is nothing to redo and the call returns false with P as
            // the only entry.
            result = stack.redoLastAction();
        } else if (op == "push") {
            // P lands on the base level before V opens, so the level that edits go to afterwards
            // is the empty V.
            stack.pushSubStack(std::make_shared<UndoStack>("V"));
        } else {
            // The first "added" is P going into W, the second is W itself becoming an entry of the
            // base level next to A.
            result = stack.popSubStack();
        }
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(log.take(), row.heard);
        // Reads the list by undoing and redoing it with the log paused, so it has to come after
        // the log was compared. The owners have nothing pending by now and add nothing during the
        // round trip.
        EXPECT_EQ(UndoTesting::readUndoList(stack, log), row.undo);
        EXPECT_EQ(stack.getRedoCount(), row.redoCount);
        EXPECT_TRUE(first.pending.empty());
    }
}

// The application's stack: nameless, and a listener that is destroyed while
// registered is never called again.
TEST(BaseUndoStack, GlobalStackForgetsADestroyedListener)
{
    CallLog log;
    EXPECT_EQ(GUI::globalUndoStack.getDescription(), "");
    // The stack belongs to the whole program and may have listeners already, so the count is
    // compared with this value and not with zero.
    const std::size_t listeners = GUI::globalUndoStack.getListenerCount();
    {
        // Leaves the block without being removed from the stack; its destructor has to end the
        // registration.
        RecordingUndoListener listener(log);
        GUI::globalUndoStack.addListener(&listener);
        GUI::globalUndoStack.addAction(std::make_shared<RecordingUndoEntry>("A", log));
        EXPECT_EQ(log.take(), (Names{"added"}));
    }
    EXPECT_EQ(GUI::globalUndoStack.getListenerCount(), listeners);
    EXPECT_TRUE(GUI::globalUndoStack.undoLastAction());
    // Only the entry writes here. A listener still registered would have added "undone".
    EXPECT_EQ(log.take(), (Names{"undo A"}));

    // Leave the program-wide history empty for the next test.
    GUI::globalUndoStack.redoLastAction();
    // Discarding works on the undo list only, so A was first redone to get it there; left on the
    // redo list it would survive this loop. It must go, because the entry refers to this test's
    // log, which ends with the test.
    while (GUI::globalUndoStack.discardLastAction()) {
    }
    EXPECT_FALSE(GUI::globalUndoStack.canUndo());
    EXPECT_FALSE(GUI::globalUndoStack.canRedo());
}

} // namespace
