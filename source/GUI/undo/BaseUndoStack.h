#pragma once

#include "GUI/undo/UndoStack.h"

#include <list>
#include <memory>
#include <vector>

namespace GUI
{

class PendingEditOwner;

/// The application's top-level history: an `UndoStack` with a stack of open
/// sub-stacks (innermost first) that group edits. While a sub-stack is open,
/// `addAction`, `undoLastAction`, `redoLastAction`, `discardLastAction` and
/// `discardAll` act on the innermost one and then tell this stack's own listeners, whatever
/// the sub-stack did (also when it dropped the entry or found nothing to do);
/// the descriptions, counts and `getLastAction` answer for that sub-stack.
/// With none open it is a plain `UndoStack`.
///
/// `canUndo` and `canRedo` always answer for the base level's own lists;
/// `canUndoCurrent` and `canRedoCurrent` for the level that edits go to,
/// which is what enables Undo and Redo in the Edit menu and toolbar.
///
/// Editors that hold unfinished edits register as `PendingEditOwner`s: undo,
/// redo, opening and closing a sub-stack first finish every pending edit, so
/// the edit lands in the history where it was made before the history moves.
///
/// Sub-stacks nest strictly: the last pushed is the first popped. GUI thread
/// only.
class BaseUndoStack : public UndoStack
{
public:
    explicit BaseUndoStack(const std::string& name = std::string());
    ~BaseUndoStack() override;

    void addAction(const std::shared_ptr<UndoStackEntry>& entry) override;
    bool undoLastAction() override;
    bool redoLastAction() override;
    bool discardLastAction() override;
    /// On the innermost open sub-stack when there is one (then this stack's
    /// listeners hear `lastActionDiscarded` whatever it did), else on the
    /// base level.
    bool discardAll() override;
    std::string getUndoDescription() const override;
    std::string getRedoDescription() const override;
    std::size_t getUndoCount() const override;
    std::size_t getRedoCount() const override;
    std::shared_ptr<const UndoStackEntry> getLastActionConst() const override;
    std::shared_ptr<UndoStackEntry> getLastAction() override;

    virtual bool canUndoCurrent() const;
    virtual bool canRedoCurrent() const;

    /// Opens a sub-stack (callers pass a new, named `UndoStack`): every edit
    /// goes into it until it is popped. A null sub-stack throws `Exception`
    /// kind `ET_NULL_POINTER` and changes nothing.
    void pushSubStack(const std::shared_ptr<UndoStack>& subStack);
    /// Closes the innermost sub-stack. When it has something to undo it
    /// becomes one entry of the level around it (through `addAction`, so that
    /// level's redo list is emptied), and forgets its own redo list: what was
    /// undone inside the group stays undone when the group is undone and
    /// redone. Otherwise it is dropped together with its redo list. Listeners hear `subStackPopped` either way. False, with no
    /// notification, when no sub-stack is open. To abandon grouped edits, pop
    /// and then `undoLastAction`.
    bool popSubStack();

    /// Registers an editor (not owned; it removes itself before it is
    /// destroyed). Registering the same editor twice keeps one registration.
    void addPendingEditOwner(PendingEditOwner* owner);
    void removePendingEditOwner(PendingEditOwner* owner);
    /// Asks every registered editor, in the order of registration, to finish
    /// its edit in progress.
    void finishPendingEdits();

protected:
    virtual void notifySubStackPushed();
    virtual void notifySubStackPopped();

private:
    /// The innermost open sub-stack, or null.
    UndoStack* current() const;

    std::list<std::shared_ptr<UndoStack>> subStacks;
    std::vector<PendingEditOwner*> pendingEditOwners;
};

/// The one history of the application, with an empty name. Built during
/// static initialisation, before any window, and destroyed at program exit;
/// a listener that is still registered then is unlinked, not called.
extern BaseUndoStack globalUndoStack;

} // namespace GUI
