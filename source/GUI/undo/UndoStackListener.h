#pragma once

#include "foundation/EventListener.h"

namespace GUI
{

class UndoStack;

/// What an `UndoStack` tells about changes of its history.
///
/// Common rules: every operation has an empty default body and receives the
/// stack that notifies. A stack calls them on the GUI thread after the change
/// is complete, in the order of registration. A listener registers with
/// `EventEmitter::addListener` of the stack and, when it is destroyed, leaves
/// every stack it listens to; a stack that is destroyed first unlinks its
/// listeners, so neither side is left with a dangling pointer.
class UndoStackListener : public EventListener<UndoStack, UndoStackListener>
{
public:
    ~UndoStackListener() override = default;

    virtual void actionAdded(UndoStack* /*stack*/) {}
    virtual void actionUndone(UndoStack* /*stack*/) {}
    virtual void actionRedone(UndoStack* /*stack*/) {}
    virtual void lastActionDiscarded(UndoStack* /*stack*/) {}
    /// Sent by a `BaseUndoStack` only.
    virtual void subStackPushed(UndoStack* /*stack*/) {}
    /// Sent by a `BaseUndoStack` only.
    virtual void subStackPopped(UndoStack* /*stack*/) {}
};

} // namespace GUI
