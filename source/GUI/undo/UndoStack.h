#pragma once

#include "GUI/undo/UndoStackEntry.h"
#include "GUI/undo/UndoStackListener.h"
#include "foundation/EventEmitter.h"

#include <cstddef>
#include <list>
#include <memory>
#include <string>

namespace GUI
{

/// A history of undoable changes: an undo list (newest entry first) and a
/// redo list (the entry undone last first). A stack is itself an entry, named
/// by its constructor argument, so a whole stack can become one entry of
/// another; undoing it undoes its entries newest first, redoing it redoes
/// them oldest first. The stack never merges entries and has no depth limit.
///
/// While one entry's `undo` or `redo` runs the stack is busy and drops every
/// entry added to it, so undo and redo never create history. The busy flag is
/// cleared on every path out of `undoLastAction` and `redoLastAction`,
/// including an exception from the entry, which then propagates with the
/// entry left at the front of its list and no listener told.
///
/// Listeners hear of every change after it is complete, in the order of
/// registration. GUI thread only; there are no locks, and the busy flag
/// guards only against re-entrance from the same thread.
class UndoStack : public UndoStackEntry, public EventEmitter<UndoStack, UndoStackListener>
{
public:
    explicit UndoStack(const std::string& name = std::string());
    ~UndoStack() override;

    /// True while there is something to undo (`canUndo`, through the virtual
    /// table).
    bool isValid() override;
    /// Undoes every entry, newest first.
    void undo() override;
    /// Redoes every entry, oldest first.
    void redo() override;

    /// Puts a valid entry at the front of the undo list, empties the redo list
    /// and tells the listeners. An entry that is not valid, or any entry that
    /// arrives while the stack is busy, is dropped without a word. A null
    /// entry throws `Exception` kind `ET_NULL_POINTER`.
    virtual void addAction(const std::shared_ptr<UndoStackEntry>& entry);
    /// Undoes the newest entry and moves it to the redo list; false (and no
    /// notification) when there is nothing to undo.
    virtual bool undoLastAction();
    /// Redoes the entry undone last and moves it back to the undo list; false
    /// (and no notification) when there is nothing to redo.
    virtual bool redoLastAction();
    /// Drops the newest entry without undoing it and empties the redo list;
    /// false (and no notification) when there is nothing to undo.
    virtual bool discardLastAction();
    /// Forgets the whole history, both lists, without undoing anything (the
    /// image the entries were made on is gone): after it nothing can be
    /// undone or redone. Tells the listeners `lastActionDiscarded` once and
    /// returns true when there was anything to forget; false and no
    /// notification otherwise.
    virtual bool discardAll();
    /// Forgets the redo list without telling the listeners: used when the
    /// stack is closed as a group whose undone entries must stay undone.
    void clearRedoList();
    /// The description of the newest entry (a nested stack's is its name);
    /// empty when there is nothing to undo.
    virtual std::string getUndoDescription() const;
    /// The description of the entry undone last; empty when there is none.
    virtual std::string getRedoDescription() const;
    virtual bool canUndo() const;
    virtual std::size_t getUndoCount() const;
    virtual bool canRedo() const;
    virtual std::size_t getRedoCount() const;
    /// The newest plain entry: when the newest entry is itself a stack, that
    /// stack's own `getLastAction`. Null when there is nothing to undo.
    virtual std::shared_ptr<const UndoStackEntry> getLastActionConst() const;
    virtual std::shared_ptr<UndoStackEntry> getLastAction();

protected:
    virtual void notifyActionAdded();
    virtual void notifyActionUndone();
    virtual void notifyActionRedone();
    virtual void notifyLastActionDiscarded();

private:
    using EntryList = std::list<std::shared_ptr<UndoStackEntry>>;

    /// Runs `operation` of the front entry of `from` while busy and then moves
    /// that entry to the front of `to`.
    template <class Operation>
    void runAndMove(EntryList& from, EntryList& to, Operation operation);

    EntryList undoList;
    EntryList redoList;
    bool busy = false;
};

} // namespace GUI
