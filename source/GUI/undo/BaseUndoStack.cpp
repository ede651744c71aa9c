#include "GUI/undo/BaseUndoStack.h"

#include "foundation/Exception.h"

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
        UndoStack::addAction(entry);
        return;
    }
    sub->addAction(entry);
    notifyActionAdded();
}

bool BaseUndoStack::undoLastAction()
{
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
    subStacks.push_front(subStack);
    notifySubStackPushed();
}

bool BaseUndoStack::popSubStack()
{
    if (subStacks.empty()) {
        return false;
    }
    const std::shared_ptr<UndoStack> closed = subStacks.front();
    subStacks.pop_front();
    if (closed->canUndo()) {
        // Through our own addAction, so it lands in the next enclosing open
        // sub-stack, or on the base level when none is left.
        addAction(closed);
    }
    notifySubStackPopped();
    return true;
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
