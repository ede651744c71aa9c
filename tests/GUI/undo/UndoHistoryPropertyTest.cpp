// Random histories on the real stack against a small model of what the user
// expects of Undo and Redo, closing the image included: after a close nothing
// of the closed image can be undone or redone.

#include "GUI/undo/BaseUndoStack.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

using Applied = std::set<int>;

/// An edit that is in effect (its number in the set) or not.
class Toggle : public GUI::UndoStackEntry
{
public:
    // Changes nothing itself: the caller has already put the number in the set, as an edit is made
    // before it is recorded.
    Toggle(Applied* applied, int id) : UndoStackEntry("edit " + std::to_string(id)), applied(applied), id(id) {}
    bool isValid() override { return true; }
    void undo() override { applied->erase(id); }
    void redo() override { applied->insert(id); }

private:
    // Not owned, and followed only by undo and redo. In the test the set is destroyed before the
    // stack, which works because destroying a Toggle does not touch it.
    Applied* applied;
    int id;
};

/// The expected history: levels of edits and groups, each with an undo and a
/// redo list (newest last).
struct Level
{
    // A non-null group decides the kind; id then stays -1 and is not read.
    struct Entry
    {
        int id = -1;                  // an edit
        std::shared_ptr<Level> group; // or a closed group
    };
    std::vector<Entry> undo;
    std::vector<Entry> redo;
};

void undoEntry(const Level::Entry& entry, Applied& applied);
void redoEntry(const Level::Entry& entry, Applied& applied);

// Takes the entry out of effect but leaves it in its list, which the caller has to update. A group
// is changed through its shared pointer, although the entry itself is const.
void undoEntry(const Level::Entry& entry, Applied& applied)
{
    if (!entry.group) {
        applied.erase(entry.id);
        return;
    }
    Level& level = *entry.group;
    // Newest first. A group with undo [1, 2] ends with redo [2, 1], so redoing from the back
    // applies 1 before 2 again.
    while (!level.undo.empty()) {
        undoEntry(level.undo.back(), applied);
        level.redo.push_back(level.undo.back());
        level.undo.pop_back();
    }
}

void redoEntry(const Level::Entry& entry, Applied& applied)
{
    if (!entry.group) {
        applied.insert(entry.id);
        return;
    }
    Level& level = *entry.group;
    while (!level.redo.empty()) {
        redoEntry(level.redo.back(), applied);
        level.undo.push_back(level.redo.back());
        level.redo.pop_back();
    }
}

// The last level is the one edits go to. There is always at least one, because pop refuses to
// close the outermost.
class Model
{
public:
    Model() : levels{std::make_shared<Level>()} {}

    Level& current() { return *levels.back(); }
    void add(int id)
    {
        applied.insert(id);
        current().undo.push_back({id, nullptr});
        current().redo.clear();
    }
    bool undo()
    {
        if (current().undo.empty())
            return false;
        undoEntry(current().undo.back(), applied);
        current().redo.push_back(current().undo.back());
        current().undo.pop_back();
        return true;
    }
    bool redo()
    {
        if (current().redo.empty())
            return false;
        redoEntry(current().redo.back(), applied);
        current().undo.push_back(current().redo.back());
        current().redo.pop_back();
        return true;
    }
    bool discard()
    {
        if (current().undo.empty())
            return false;
        // The edit stays in effect, so applied is left alone; only the means to undo it is
        // forgotten.
        current().undo.pop_back();
        current().redo.clear();
        return true;
    }
    void push() { levels.push_back(std::make_shared<Level>()); }
    bool pop()
    {
        if (levels.size() < 2)
            return false;
        std::shared_ptr<Level> closed = levels.back();
        levels.pop_back();
        // A group with nothing left to undo disappears, and the redo list around it survives.
        if (!closed->undo.empty()) {
            // Without this, redoing the group would bring back edits undone before it closed: undo
            // [1] and redo [2] would become redo [2, 1] after undoing the group, and a redo would
            // apply 2 as well.
            closed->redo.clear();
            current().undo.push_back({-1, closed});
            current().redo.clear();
        }
        return true;
    }
    /// What closing the image does: every group closed, then the history
    /// forgotten (the edits of the closed image stay as they are).
    void close()
    {
        while (pop()) {
        }
        current().undo.clear();
        current().redo.clear();
    }

    Applied applied;
    std::vector<std::shared_ptr<Level>> levels;
};

TEST(UndoHistoryProperty, RandomHistoriesWithClosesMatchTheModel)
{
    // The fixed seed makes a failing sequence come back on the next run.
    std::mt19937 random(20261216u);
    for (int sequence = 0; sequence < 3000; ++sequence) {
        GUI::BaseUndoStack stack;
        Applied applied;
        Model model;
        int nextId = 0;
        std::vector<std::string> done;
        for (int step = 0; step < 30; ++step) {
            // Of the ten values three add, two undo, and redo, discard, push, pop and close get
            // one each, so histories tend to have something to work on.
            const int op = std::uniform_int_distribution<int>(0, 9)(random);
            // Adding, pushing and closing have no result to compare and leave both values true.
            bool result = true;
            bool expected = true;
            switch (op) {
            case 0:
            case 1:
            case 2:
                applied.insert(nextId);
                stack.addAction(std::make_shared<Toggle>(&applied, nextId));
                model.add(nextId);
                ++nextId;
                done.push_back("add");
                break;
            case 3:
            case 4:
                result = stack.undoLastAction();
                expected = model.undo();
                done.push_back("undo");
                break;
            case 5:
                result = stack.redoLastAction();
                expected = model.redo();
                done.push_back("redo");
                break;
            case 6:
                result = stack.discardLastAction();
                expected = model.discard();
                done.push_back("discard");
                break;
            case 7:
                stack.pushSubStack(std::make_shared<GUI::UndoStack>("group"));
                model.push();
                done.push_back("push");
                break;
            case 8:
                result = stack.popSubStack();
                expected = model.pop();
                done.push_back("pop");
                break;
            default:
                // discardAll clears only the level that edits go to, so every sub-stack is closed
                // first; the groups this adds to the base level are then forgotten with the rest.
                while (stack.popSubStack()) {
                }
                stack.discardAll();
                model.close();
                done.push_back("close");
                break;
            }
            // Lists the operations so far, so a failure can be replayed by hand.
            std::string trace;
            for (const std::string& d : done)
                trace += d + " ";
            // Stops at the first difference, since later steps would only compare histories that
            // have already parted.
            ASSERT_EQ(result, expected) << trace;
            // Two separate sets: one is changed by the Toggle entries, the other by the model's
            // own bookkeeping.
            ASSERT_EQ(applied, model.applied) << trace;
            ASSERT_EQ(stack.getUndoCount(), model.current().undo.size()) << trace;
            ASSERT_EQ(stack.getRedoCount(), model.current().redo.size()) << trace;
            ASSERT_EQ(stack.canUndoCurrent(), !model.current().undo.empty()) << trace;
            ASSERT_EQ(stack.canRedoCurrent(), !model.current().redo.empty()) << trace;
            // 9 is the one value without a case label, which the default branch handles as a
            // close.
            if (op == 9) {
                // Right after a close the Edit menu offers nothing.
                ASSERT_FALSE(stack.canUndoCurrent()) << trace;
                ASSERT_FALSE(stack.canRedoCurrent()) << trace;
            }
        }
    }
}

} // namespace
