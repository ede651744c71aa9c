#pragma once

#include "GUI/undo/BaseUndoStack.h"

namespace TestSupport
{
/// Leaves the program-wide undo history empty between tests: every open group
/// is closed, and the undo and redo lists are both dropped, so that nothing a
/// previous test did can be undone or redone in the next.
inline void emptyGlobalHistory()
{
    while (GUI::globalUndoStack.popSubStack()) {
    }
    GUI::globalUndoStack.discardAll();
}
} // namespace TestSupport
