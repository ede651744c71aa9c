#pragma once

#include "GUI/undo/UndoStackListener.h"

#include <functional>
#include <memory>
#include <string>

namespace GUI
{

class BaseUndoStack;

/// The undo side of one wizard run: every change made while the wizard is
/// open, in it or in the main window, goes into one sub-stack of a
/// `BaseUndoStack` (the program's `globalUndoStack`), which Finish keeps as
/// one entry and Cancel takes back without a trace.
///
/// The session follows the stack's sub-stack notifications, so it knows how
/// many sub-stacks were opened inside its own and whether someone else
/// closed its own (the main window closes every sub-stack before it saves,
/// opens or closes an image). `finish`, `cancel` and `drop` first call the
/// pending-edits callback (edits still being made, such as a slider drag,
/// are recorded then), then close the sub-stacks opened inside its own, so
/// their entries land in it, then its own.
///
/// The base stack outlives the session. GUI thread only.
class WizardUndoSession : public UndoStackListener
{
public:
    /// `endPendingEdits` may be empty.
    WizardUndoSession(BaseUndoStack& base, std::function<void()> endPendingEdits);
    ~WizardUndoSession() override;

    WizardUndoSession(const WizardUndoSession&) = delete;
    WizardUndoSession& operator=(const WizardUndoSession&) = delete;

    /// Opens the sub-stack named `name`. Does nothing when the session has
    /// begun before.
    void begin(const std::string& name);
    /// Closes the sub-stack; what it holds becomes one entry of the level
    /// around it.
    void finish();
    /// Undoes what the sub-stack holds and closes it, so the level around it
    /// gets back what it had, with its undo and redo lists as they were: the
    /// run leaves nothing to redo. Nothing is undone when the run changed
    /// nothing.
    void cancel();
    /// The wizard goes without Finish or Cancel (another image is opened,
    /// the image is closed): closes the sub-stack as `finish` does, at once.
    void drop() { finish(); }

    /// After the main window closed every sub-stack for an operation that
    /// left the wizard running (a save, an open or a close the user
    /// cancelled): opens the same sub-stack again, taking its entry back off
    /// the level around it when that entry is still the newest there. Does
    /// nothing while the sub-stack is open, or once the session has ended.
    void resume();

    /// True from `begin` until the sub-stack is closed by anyone.
    bool isOpen() const { return open; }
    /// True once `finish`, `cancel` or `drop` ran.
    bool hasEnded() const { return ended; }
    const std::shared_ptr<UndoStack>& getSubStack() const { return subStack; }

    // UndoStackListener
    void subStackPushed(UndoStack* stack) override;
    void subStackPopped(UndoStack* stack) override;

private:
    /// Ends pending edits, closes the sub-stacks opened inside the own one,
    /// undoes what the own one holds when `takeBack` is set, and closes it.
    void close(bool takeBack);

    BaseUndoStack& base;
    std::function<void()> endPendingEdits;
    std::shared_ptr<UndoStack> subStack;
    bool open = false;
    bool ended = false;
    bool listening = false;
    /// Sub-stacks open inside the own one.
    int innerDepth = 0;
};

} // namespace GUI
