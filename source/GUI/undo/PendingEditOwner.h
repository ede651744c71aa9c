#pragma once

namespace GUI
{

/// An editor that can hold an edit in progress whose entry is not on the
/// history yet: a slider still being dragged, an arrow key still held, a crop
/// handle still moving. It registers with `BaseUndoStack::addPendingEditOwner`
/// so that the stack can end that edit before anything moves through the
/// history; otherwise the entry would arrive while an undo runs, when the busy
/// stack drops it, and the edit could never be undone.
class PendingEditOwner
{
public:
    virtual ~PendingEditOwner() = default;

    /// Ends the edit in progress as if the person had let go: its entry goes
    /// onto the history now (or is dropped when it changes nothing). Nothing
    /// happens when no edit is in progress.
    virtual void finishPendingEdit() = 0;
};

} // namespace GUI
