/*
 * Routes history operations to the innermost open group, or to the inherited plain stack when none
 * is open; current() makes that choice from the front of subStacks. In the plain case the
 * inherited method tells the listeners itself, while in the group case the group tells its own
 * listeners and this stack then tells its own. Undo, redo, push and pop finish pending edits
 * first, while the level those edits belong to is still the current one.
 */
#include "GUI/undo/BaseUndoStack.h"

#include "GUI/undo/PendingEditOwner.h"
#include "foundation/Exception.h"

#include <algorithm>

namespace GUI
{

BaseUndoStack globalUndoStack;

BaseUndoStack::BaseUndoStack(const std::string& name) : UndoStack(name) {}

BaseUndoStack::~BaseUndoStack() = default;

UndoStack* BaseUndoStack::current() const
{
    return subStacks.empty() ? nullptr : subStacks.front().get();
}

void BaseUndoStack::addAction(const std::shared_ptr<UndoStackEntry>& entry)
{
    UndoStack* sub = current();
    if (!sub) {
        // The qualified call runs the inherited version; an unqualified one would come back here
        // without end.
        UndoStack::addAction(entry);
        return;
    }
    sub->addAction(entry);
    notifyActionAdded();
}

bool BaseUndoStack::undoLastAction()
{
    // With entry A on the history and edit B still in progress, B is added first and then undone,
    // so A stays in place.
    finishPendingEdits();
    UndoStack* sub = current();
    if (!sub) {
        return UndoStack::undoLastAction();
    }
    const bool done = sub->undoLastAction();
    notifyActionUndone();
    return done;
}

bool BaseUndoStack::redoLastAction()
{
    // If finishing an edit adds an entry, addAction empties the redo list and the redo below
    // returns false.
    finishPendingEdits();
    UndoStack* sub = current();
    if (!sub) {
        return UndoStack::redoLastAction();
    }
    const bool done = sub->redoLastAction();
    notifyActionRedone();
    return done;
}

bool BaseUndoStack::discardLastAction()
{
    UndoStack* sub = current();
    if (!sub) {
        return UndoStack::discardLastAction();
    }
    const bool done = sub->discardLastAction();
    notifyLastActionDiscarded();
    return done;
}

bool BaseUndoStack::discardAll()
{
    UndoStack* sub = current();
    if (!sub) {
        return UndoStack::discardAll();
    }
    // Only the open group is emptied; the entries of the levels around it stay.
    const bool done = sub->discardAll();
    notifyLastActionDiscarded();
    return done;
}

std::string BaseUndoStack::getUndoDescription() const
{
    const UndoStack* sub = current();
    return sub ? sub->getUndoDescription() : UndoStack::getUndoDescription();
}

std::string BaseUndoStack::getRedoDescription() const
{
    const UndoStack* sub = current();
    return sub ? sub->getRedoDescription() : UndoStack::getRedoDescription();
}

std::size_t BaseUndoStack::getUndoCount() const
{
    const UndoStack* sub = current();
    return sub ? sub->getUndoCount() : UndoStack::getUndoCount();
}

std::size_t BaseUndoStack::getRedoCount() const
{
    const UndoStack* sub = current();
    return sub ? sub->getRedoCount() : UndoStack::getRedoCount();
}

std::shared_ptr<const UndoStackEntry> BaseUndoStack::getLastActionConst() const
{
    // An open group that is still empty answers null, even when the base level has entries.
    const UndoStack* sub = current();
    return sub ? sub->getLastActionConst() : UndoStack::getLastActionConst();
}

std::shared_ptr<UndoStackEntry> BaseUndoStack::getLastAction()
{
    UndoStack* sub = current();
    return sub ? sub->getLastAction() : UndoStack::getLastAction();
}

bool BaseUndoStack::canUndoCurrent() const
{
    const UndoStack* sub = current();
    // For a group just opened over three base entries, canUndo() is true but this is false, since
    // an undo would go to the empty group.
    return sub ? sub->canUndo() : canUndo();
}

bool BaseUndoStack::canRedoCurrent() const
{
    const UndoStack* sub = current();
    return sub ? sub->canRedo() : canRedo();
}

void BaseUndoStack::pushSubStack(const std::shared_ptr<UndoStack>& subStack)
{
    if (!subStack) {
        throw Exception(ET_NULL_POINTER, "A null pointer was passed to GUI::BaseUndoStack::pushSubStack");
    }
    // An edit begun before the group belongs to the level around it.
    finishPendingEdits();
    // The front is what current() returns, so the new group is already in effect when the
    // listeners are told.
    subStacks.push_front(subStack);
    notifySubStackPushed();
}

bool BaseUndoStack::popSubStack()
{
    if (subStacks.empty()) {
        return false;
    }
    // An edit made inside the group belongs to it.
    finishPendingEdits();
    // Kept alive here and unlinked before addAction runs; were it still at the front, the group
    // would be added to itself.
    const std::shared_ptr<UndoStack> closed = subStacks.front();
    subStacks.pop_front();
    // A group holding A and B, with C undone, loses C and becomes one entry, so a single undo
    // outside takes back both B and A.
    if (closed->canUndo()) {
        // Undoing and redoing the group as one entry would otherwise bring
        // back what was undone inside it.
        closed->clearRedoList();
        // Through our own addAction, so it lands in the next enclosing open
        // sub-stack, or on the base level when none is left.
        addAction(closed);
    }
    notifySubStackPopped();
    return true;
}

void BaseUndoStack::addPendingEditOwner(PendingEditOwner* owner)
{
    // A null or already registered owner is ignored, so each owner is asked once per pass.
    if (owner && std::find(pendingEditOwners.begin(), pendingEditOwners.end(), owner) == pendingEditOwners.end()) {
        pendingEditOwners.push_back(owner);
    }
}

void BaseUndoStack::removePendingEditOwner(PendingEditOwner* owner)
{
    pendingEditOwners.erase(std::remove(pendingEditOwners.begin(), pendingEditOwners.end(), owner),
                            pendingEditOwners.end());
}

void BaseUndoStack::finishPendingEdits()
{
    // A copy: an owner's commit reaches the listeners, which may register or
    // remove owners.
    const std::vector<PendingEditOwner*> owners = pendingEditOwners;
    for (PendingEditOwner* owner : owners) {
        // Checked against the live list, because an owner removed by an earlier commit may already
        // be destroyed. One registered during the loop is not in the copy and waits for the next
        // call.
        if (std::find(pendingEditOwners.begin(), pendingEditOwners.end(), owner) != pendingEditOwners.end()) {
            owner->finishPendingEdit();
        }
    }
}

void BaseUndoStack::notifySubStackPushed()
{
    notifyListeners([this](UndoStackListener& listener) { listener.subStackPushed(this); });
}

void BaseUndoStack::notifySubStackPopped()
{
    notifyListeners([this](UndoStackListener& listener) { listener.subStackPopped(this); });
}

} // namespace GUI
