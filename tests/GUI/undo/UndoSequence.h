#pragma once

#include "GUI/undo/RecordingUndoEntry.h"

#include "GUI/undo/BaseUndoStack.h"
#include "GUI/undo/UndoStack.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace UndoTesting
{

using Names = std::vector<std::string>;

/// One step of a scripted history and the whole state expected after it.
struct UndoStep
{
    /// "add A" (a valid entry described "A"), "add !A" (one that is not
    /// valid), "undo", "redo", "discard", "clear" (discard everything),
    /// "push W" (a sub-stack named "W") or "pop".
    std::string op;
    /// What undo, redo, discard, clear and pop return; ignored for add and push.
    bool result;
    /// The lists of the level that edits go to, front first.
    Names undo;
    Names redo;
    /// Description of `getLastAction`; empty for none.
    std::string last;
    /// Entry calls and notifications of this step, in order.
    Names heard;
    /// `canUndo` and `canRedo` of the stack itself (only the base level's own
    /// lists); -1 means "the same as the lists above say".
    int baseCanUndo = -1;
    int baseCanRedo = -1;
};

/// The descriptions of a stack's current undo list, newest first, read by
/// undoing everything and redoing it again with the log paused. The stack is
/// left as it was.
inline Names readUndoList(GUI::UndoStack& stack, CallLog& log)
{
    log.recording = false;
    Names names;
    while (stack.getUndoCount() > 0 && names.size() < 100) {
        names.push_back(stack.getUndoDescription());
        stack.undoLastAction();
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        stack.redoLastAction();
    }
    log.recording = true;
    return names;
}

/// The mirror image of `readUndoList` for the redo list.
inline Names readRedoList(GUI::UndoStack& stack, CallLog& log)
{
    log.recording = false;
    Names names;
    while (stack.getRedoCount() > 0 && names.size() < 100) {
        names.push_back(stack.getRedoDescription());
        stack.redoLastAction();
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        stack.undoLastAction();
    }
    log.recording = true;
    return names;
}

/// Runs the steps on `stack` (which must be a `BaseUndoStack` when they push
/// or pop) with one recording listener on it and on every pushed sub-stack,
/// and checks the full state after each step.
inline void runUndoSequence(GUI::UndoStack& stack, const std::vector<UndoStep>& steps)
{
    CallLog log;
    RecordingUndoListener listener(log);
    stack.addListener(&listener);
    auto* base = dynamic_cast<GUI::BaseUndoStack*>(&stack);

    for (std::size_t i = 0; i < steps.size(); ++i) {
        const UndoStep& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + ": " + step.op);

        bool result = true;
        if (step.op.rfind("add ", 0) == 0) {
            const bool valid = step.op[4] != '!';
            stack.addAction(std::make_shared<RecordingUndoEntry>(step.op.substr(valid ? 4 : 5), log, valid));
        } else if (step.op == "undo") {
            result = stack.undoLastAction();
        } else if (step.op == "redo") {
            result = stack.redoLastAction();
        } else if (step.op == "discard") {
            result = stack.discardLastAction();
        } else if (step.op == "clear") {
            result = stack.discardAll();
        } else if (step.op.rfind("push ", 0) == 0) {
            ASSERT_NE(base, nullptr);
            auto sub = std::make_shared<GUI::UndoStack>(step.op.substr(5));
            sub->addListener(&listener);
            base->pushSubStack(sub);
        } else if (step.op == "pop") {
            ASSERT_NE(base, nullptr);
            result = base->popSubStack();
        } else {
            FAIL() << "unknown step";
        }

        EXPECT_EQ(result, step.result);
        EXPECT_EQ(log.take(), step.heard);
        EXPECT_EQ(stack.getUndoCount(), step.undo.size());
        EXPECT_EQ(stack.getRedoCount(), step.redo.size());
        EXPECT_EQ(stack.getUndoDescription(), step.undo.empty() ? "" : step.undo.front());
        EXPECT_EQ(stack.getRedoDescription(), step.redo.empty() ? "" : step.redo.front());
        EXPECT_EQ(readUndoList(stack, log), step.undo);
        EXPECT_EQ(readRedoList(stack, log), step.redo);

        const std::shared_ptr<GUI::UndoStackEntry> last = stack.getLastAction();
        EXPECT_EQ(last ? last->getDescription() : "", step.last);
        EXPECT_EQ(stack.getLastActionConst(), last);

        const bool canUndo = step.baseCanUndo < 0 ? !step.undo.empty() : step.baseCanUndo != 0;
        const bool canRedo = step.baseCanRedo < 0 ? !step.redo.empty() : step.baseCanRedo != 0;
        EXPECT_EQ(stack.canUndo(), canUndo);
        EXPECT_EQ(stack.canRedo(), canRedo);
        EXPECT_EQ(stack.isValid(), canUndo);
        if (base) {
            EXPECT_EQ(base->canUndoCurrent(), !step.undo.empty());
            EXPECT_EQ(base->canRedoCurrent(), !step.redo.empty());
        }
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

} // namespace UndoTesting
