#include "GUI/wizard/WizardUndoSession.h"

#include "GUI/undo/BaseUndoStack.h"

namespace GUI
{

WizardUndoSession::WizardUndoSession(BaseUndoStack& base, std::function<void()> endPendingEdits)
    : base(base), endPendingEdits(std::move(endPendingEdits))
{}

WizardUndoSession::~WizardUndoSession()
{
    if (listening)
        base.removeListener(this);
}

void WizardUndoSession::begin(const std::string& name)
{
    if (subStack || ended)
        return;
    subStack = std::make_shared<UndoStack>(name);
    if (!listening) {
        base.addListener(this);
        listening = true;
    }
    // Marked open before the push, whose own notification brings the count
    // of sub-stacks inside it to 0.
    open = true;
    innerDepth = -1;
    base.pushSubStack(subStack);
}

void WizardUndoSession::subStackPushed(UndoStack*)
{
    if (open)
        ++innerDepth;
}

void WizardUndoSession::subStackPopped(UndoStack*)
{
    if (!open)
        return;
    if (innerDepth > 0)
        --innerDepth;
    else
        open = false;
}

void WizardUndoSession::close(bool takeBack)
{
    if (endPendingEdits)
        endPendingEdits();
    // The sub-stacks opened inside the own one first, so their entries land
    // in it.
    while (open && innerDepth > 0)
        if (!base.popSubStack())
            open = false;
    if (takeBack)
        // Taken back inside the own sub-stack, newest first, while it is
        // still the open one: it is then empty, so closing it adds nothing to
        // the level around it, whose undo and redo lists stay as they were
        // before the run. A cancelled run leaves nothing to redo.
        while (open && subStack->canUndo())
            if (!base.undoLastAction())
                break;
    while (open)
        if (!base.popSubStack())
            // The stack has no sub-stack left although the session thought
            // its own was open: nothing more to close.
            open = false;
}

void WizardUndoSession::finish()
{
    if (ended)
        return;
    ended = true;
    if (open)
        close(false);
}

void WizardUndoSession::cancel()
{
    if (ended)
        return;
    ended = true;
    if (open)
        close(true);
}

void WizardUndoSession::resume()
{
    if (!subStack || open || ended)
        return;
    if (subStack->canUndo()) {
        // The popped sub-stack became the newest entry of the level around
        // it; the newest plain entry seen from there is then its own newest.
        if (base.getUndoDescription() != subStack->getDescription() ||
            base.getLastActionConst() != subStack->getLastActionConst()) {
            // Someone has added after it (or emptied the history): the run's
            // entry stays where it is and the wizard collects anew.
            subStack = std::make_shared<UndoStack>(subStack->getDescription());
        } else
            base.discardLastAction();
    }
    open = true;
    innerDepth = -1;
    base.pushSubStack(subStack);
}

} // namespace GUI
