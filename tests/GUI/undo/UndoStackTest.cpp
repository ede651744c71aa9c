/*
 * Tests a single undo stack: how entries move between its undo and redo lists, what its listeners
 * hear, and what happens when an entry is null, not valid, throws, or causes another add while it
 * is being undone. The scripted table runs twice, on a plain stack and on a base stack with no
 * sub-stack open, and both have to give the same results. The remaining tests build short
 * histories by hand and compare a log that entries and listeners share, emptying it with take()
 * between steps. One of them adds a stack to another stack as an entry, the form a closed group
 * has in a history.
 */
#include "GUI/undo/UndoStack.h"

#include "GUI/undo/BaseUndoStack.h"
#include "GUI/undo/RecordingUndoEntry.h"
#include "GUI/undo/UndoSequence.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using GUI::UndoStack;
using UndoTesting::CallLog;
using UndoTesting::Names;
using UndoTesting::RecordingUndoEntry;
using UndoTesting::RecordingUndoListener;
using UndoTesting::UndoStep;

struct StackSequenceCase
{
    const char* name;
    // These steps leave out the two base values. With only one level, what can be undone or redone
    // follows from the lists.
    std::vector<UndoStep> steps;
};

// Each step: op, result, undo list, redo list, last action, what was heard.
const std::vector<StackSequenceCase> kPlainSequences = {
    {"empty stack refuses everything quietly",
     {
         {"undo", false, {}, {}, "", {}},
         {"redo", false, {}, {}, "", {}},
         {"discard", false, {}, {}, "", {}},
     }},
    {"undo and redo move one entry at a time",
     {
         {"add A", true, {"A"}, {}, "A", {"added"}},
         {"add B", true, {"B", "A"}, {}, "B", {"added"}},
         {"undo", true, {"A"}, {"B"}, "A", {"undo B", "undone"}},
         {"undo", true, {}, {"A", "B"}, "", {"undo A", "undone"}},
         {"undo", false, {}, {"A", "B"}, "", {}},
         {"redo", true, {"A"}, {"B"}, "A", {"redo A", "redone"}},
         {"redo", true, {"B", "A"}, {}, "B", {"redo B", "redone"}},
         {"redo", false, {"B", "A"}, {}, "B", {}},
     }},
    {"adding empties the redo list",
     {
         {"add A", true, {"A"}, {}, "A", {"added"}},
         {"add B", true, {"B", "A"}, {}, "B", {"added"}},
         {"undo", true, {"A"}, {"B"}, "A", {"undo B", "undone"}},
         {"undo", true, {}, {"A", "B"}, "", {"undo A", "undone"}},
         {"add C", true, {"C"}, {}, "C", {"added"}},
         {"redo", false, {"C"}, {}, "C", {}},
     }},
    {"an entry that is not valid is dropped silently",
     {
         {"add !X", true, {}, {}, "", {}},
         {"add A", true, {"A"}, {}, "A", {"added"}},
         {"undo", true, {}, {"A"}, "", {"undo A", "undone"}},
         {"add !X", true, {}, {"A"}, "", {}},
         {"redo", true, {"A"}, {}, "A", {"redo A", "redone"}},
     }},
    {"discard drops the newest entry unundone and empties the redo list",
     {
         {"add A", true, {"A"}, {}, "A", {"added"}},
         {"add B", true, {"B", "A"}, {}, "B", {"added"}},
         {"add C", true, {"C", "B", "A"}, {}, "C", {"added"}},
         {"undo", true, {"B", "A"}, {"C"}, "B", {"undo C", "undone"}},
         {"discard", true, {"A"}, {}, "A", {"discarded"}},
         {"discard", true, {}, {}, "", {"discarded"}},
         {"discard", false, {}, {}, "", {}},
     }},
    {"clearing forgets both lists, also a redo list with nothing left to undo",
     {
         {"add A", true, {"A"}, {}, "A", {"added"}},
         {"add B", true, {"B", "A"}, {}, "B", {"added"}},
         {"undo", true, {"A"}, {"B"}, "A", {"undo B", "undone"}},
         {"clear", true, {}, {}, "", {"discarded"}},
         {"add C", true, {"C"}, {}, "C", {"added"}},
         {"undo", true, {}, {"C"}, "", {"undo C", "undone"}},
         {"discard", false, {}, {"C"}, "", {}},
         {"clear", true, {}, {}, "", {"discarded"}},
         {"redo", false, {}, {}, "", {}},
         {"clear", false, {}, {}, "", {}},
     }},
};

TEST(UndoStack, FollowsScriptedHistories)
{
    for (const StackSequenceCase& row : kPlainSequences) {
        SCOPED_TRACE(row.name);
        UndoStack stack;
        // Lists are compared front first, the front being the entry the next call takes. After
        // adding A and B and undoing twice the redo list is {"A", "B"}: A was undone last and is
        // redone first.
        UndoTesting::runUndoSequence(stack, row.steps);
    }
}

// With no sub-stack open the application's stack is a plain stack.
TEST(UndoStack, BaseStackWithoutSubStacksFollowsTheSameHistories)
{
    for (const StackSequenceCase& row : kPlainSequences) {
        SCOPED_TRACE(row.name);
        // Nameless like the plain stack above, so the expected events need no prefix in either
        // run.
        GUI::BaseUndoStack stack;
        UndoTesting::runUndoSequence(stack, row.steps);
    }
}

TEST(UndoStack, RefusesANullEntry)
{
    CallLog log;
    RecordingUndoListener listener(log);
    UndoStack stack;
    stack.addListener(&listener);
    // Gives the stack something to lose, so the checks at the end can show that the refused call
    // left the list as it was.
    stack.addAction(std::make_shared<RecordingUndoEntry>("A", log));
    log.take();

    try {
        stack.addAction(nullptr);
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.getKind(), ET_NULL_POINTER);
        EXPECT_EQ(error.getDetails(), "A null pointer was passed to GUI::UndoStack::addAction");
    }
    EXPECT_EQ(stack.getUndoCount(), 1u);
    EXPECT_EQ(stack.getUndoDescription(), "A");
    EXPECT_TRUE(log.take().empty());
}

TEST(UndoStack, DropsEntriesAddedWhileAnEntryIsUndoneOrRedone)
{
    CallLog log;
    RecordingUndoListener listener(log);
    UndoStack stack;
    stack.addListener(&listener);
    auto entry = std::make_shared<RecordingUndoEntry>("A", log);
    // As an entry's undo calls an editor's setter whose listeners make an
    // entry of their own.
    entry->duringUndo = [&] { stack.addAction(std::make_shared<RecordingUndoEntry>("echo", log)); };
    // The same hook serves both directions, so the redo below also tries to add an "echo".
    entry->duringRedo = entry->duringUndo;
    stack.addAction(entry);
    log.take();

    EXPECT_TRUE(stack.undoLastAction());
    // No "added" between the two lines: the entry was dropped without telling the listeners.
    EXPECT_EQ(log.take(), (Names{"undo A", "undone"}));
    EXPECT_EQ(stack.getUndoCount(), 0u);
    // This is A itself. The dropped "echo" has neither joined a list nor emptied this one, as a
    // normal add would.
    EXPECT_EQ(stack.getRedoCount(), 1u);

    EXPECT_TRUE(stack.redoLastAction());
    EXPECT_EQ(log.take(), (Names{"redo A", "redone"}));
    EXPECT_EQ(stack.getUndoCount(), 1u);
    EXPECT_EQ(stack.getRedoCount(), 0u);
    // Compares pointers: the very object that was added has come back, not a copy.
    EXPECT_EQ(stack.getLastAction(), entry);

    // No longer busy: an edit now is history again.
    stack.addAction(std::make_shared<RecordingUndoEntry>("B", log));
    EXPECT_EQ(log.take(), (Names{"added"}));
    EXPECT_EQ(stack.getUndoCount(), 2u);
}

TEST(UndoStack, AThrowingEntryStaysInPlaceAndTheStackStaysUsable)
{
    struct Case
    {
        const char* name;
        // True makes B throw when undone, false makes it throw when redone.
        bool throwOnUndo;
    };
    for (const Case& row : {Case{"undo throws", true}, Case{"redo throws", false}}) {
        SCOPED_TRACE(row.name);
        CallLog log;
        RecordingUndoListener listener(log);
        UndoStack stack;
        stack.addListener(&listener);
        auto first = std::make_shared<RecordingUndoEntry>("A", log);
        auto failing = std::make_shared<RecordingUndoEntry>("B", log);
        stack.addAction(first);
        stack.addAction(failing);
        // For the redo case B must first be on the redo list. This undo succeeds because neither
        // throw flag is set yet.
        if (!row.throwOnUndo) {
            stack.undoLastAction();
        }
        // Taken right before the failing call: 2 and 0 in the undo case, 1 and 1 in the redo case.
        const std::size_t undoCount = stack.getUndoCount();
        const std::size_t redoCount = stack.getRedoCount();
        failing->throwOnUndo = row.throwOnUndo;
        failing->throwOnRedo = !row.throwOnUndo;
        log.take();

        EXPECT_THROW(row.throwOnUndo ? stack.undoLastAction() : stack.redoLastAction(), Exception);
        // B's own line only. A notification here would report a step that did not complete.
        EXPECT_EQ(log.take(), (Names{row.throwOnUndo ? "undo B" : "redo B"}));
        EXPECT_EQ(stack.getUndoCount(), undoCount);
        EXPECT_EQ(stack.getRedoCount(), redoCount);
        // Still next in line on the same list, so the user could try the same step again.
        EXPECT_EQ(row.throwOnUndo ? stack.getUndoDescription() : stack.getRedoDescription(), "B");

        // The busy flag is down again: a new edit is kept (and replaces the
        // redo history as any edit does), and undo works.
        stack.addAction(std::make_shared<RecordingUndoEntry>("C", log));
        EXPECT_EQ(log.take(), (Names{"added"}));
        EXPECT_EQ(stack.getUndoDescription(), "C");
        // Matters in the redo case, where B was still waiting on this list until C was added.
        EXPECT_EQ(stack.getRedoCount(), 0u);
        // Takes C, which has no throw flag set; B is not called again.
        EXPECT_TRUE(stack.undoLastAction());
        EXPECT_EQ(log.take(), (Names{"undo C", "undone"}));
    }
}

TEST(UndoStack, AsAnEntryUndoesNewestFirstAndRedoesOldestFirst)
{
    CallLog log;
    UndoStack outer;
    auto inner = std::make_shared<UndoStack>("Group");
    // An empty stack does not count as a valid entry, which is how a group without edits is kept
    // out of a history.
    EXPECT_FALSE(inner->isValid());
    EXPECT_EQ(inner->getDescription(), "Group");
    for (const char* name : {"A", "B", "C"}) {
        auto entry = std::make_shared<RecordingUndoEntry>(name, log);
        // Whatever the nested entries add to the enclosing stack while it
        // undoes or redoes the group is dropped.
        entry->duringUndo = [&] { outer.addAction(std::make_shared<RecordingUndoEntry>("echo", log)); };
        entry->duringRedo = entry->duringUndo;
        // Adding does not run the hooks; they fire only when the group is undone or redone below.
        inner->addAction(entry);
    }
    EXPECT_TRUE(inner->isValid());
    outer.addAction(inner);
    EXPECT_EQ(outer.getUndoDescription(), "Group");
    // Looks inside the group for its newest entry, while the undo description above is the group's
    // own name.
    EXPECT_EQ(outer.getLastAction()->getDescription(), "C");

    EXPECT_TRUE(outer.undoLastAction());
    // Neither stack has a listener, so these lines come from the entries alone. Later edits may
    // build on earlier ones, hence C before A.
    EXPECT_EQ(log.take(), (Names{"undo C", "undo B", "undo A"}));
    EXPECT_EQ(outer.getUndoCount(), 0u);
    EXPECT_EQ(outer.getRedoDescription(), "Group");
    // One undo of the outer stack moved all three entries to the inner stack's redo list, and the
    // redo below depends on finding them there.
    EXPECT_EQ(inner->getRedoCount(), 3u);

    EXPECT_TRUE(outer.redoLastAction());
    EXPECT_EQ(log.take(), (Names{"redo A", "redo B", "redo C"}));
    EXPECT_EQ(outer.getUndoCount(), 1u);
    // The group is back in the state it was added in, with C newest, so it can be undone again in
    // the same order.
    EXPECT_EQ(inner->getUndoDescription(), "C");
    EXPECT_EQ(inner->getUndoCount(), 3u);
}

TEST(UndoStack, TellsListenersInOrderOfRegistrationAndForgetsDestroyedOnes)
{
    CallLog firstLog;
    CallLog secondLog;
    CallLog order;
    // Adds its tag to a log shared by both listeners before the base class writes to the
    // listener's own log. The shared log thus shows who was called first, which separate logs
    // could not.
    struct Ordered : RecordingUndoListener
    {
        Ordered(CallLog& own, CallLog& order, std::string tag) : RecordingUndoListener(own), order(order), tag(tag) {}
        void actionAdded(GUI::UndoStack* stack) override
        {
            order.write(tag);
            RecordingUndoListener::actionAdded(stack);
        }
        CallLog& order;
        std::string tag;
    };

    UndoStack stack;
    // Created before the other listener but registered after it, so the order checked below can
    // only come from registration. It lives on the heap so that it can be destroyed in the middle
    // of the test.
    auto second = std::make_unique<Ordered>(secondLog, order, "second");
    Ordered first(firstLog, order, "first");
    stack.addListener(&first);
    stack.addListener(second.get());
    stack.addAction(std::make_shared<RecordingUndoEntry>("A", firstLog));
    EXPECT_EQ(order.take(), (Names{"first", "second"}));

    // Destroyed without being removed from the stack first; the next add must not reach it.
    second.reset();
    stack.addAction(std::make_shared<RecordingUndoEntry>("B", firstLog));
    EXPECT_EQ(order.take(), (Names{"first"}));
    EXPECT_EQ(stack.getListenerCount(), 1u);

    // A stack that goes first leaves its listener unlinked.
    {
        UndoStack shortLived;
        shortLived.addListener(&first);
        // Linked to both stack and shortLived at this point.
        EXPECT_EQ(first.getEmitterCount(), 2u);
    }
    EXPECT_EQ(first.getEmitterCount(), 1u);
}

} // namespace
