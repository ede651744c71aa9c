#include "GUI/wizard/ColourPageUndoSession.h"

#include "GUI/undo/BaseUndoStack.h"
#include "GUI/wizard/WizardUndoSession.h"

namespace GUI
{

ColourPageUndoSession::ColourPageUndoSession(BaseUndoStack& base) : base(base) {}

ColourPageUndoSession::~ColourPageUndoSession() = default;

void ColourPageUndoSession::enter(const std::string& name, const std::function<bool()>& addMapping)
{
    leave(false);
    outer = std::make_unique<WizardUndoSession>(base, nullptr);
    outer->begin(name);
    if (addMapping && addMapping()) {
        addEntry = base.getLastAction();
        addVisitName = name;
    }
    inner = std::make_unique<WizardUndoSession>(base, nullptr);
    inner->begin(name);
}

bool ColourPageUndoSession::leave(bool takeBackUnused)
{
    // Inner first: the groups nest, and either may already have been closed
    // by someone else.
    if (inner)
        inner->finish();
    if (outer)
        outer->finish();
    inner.reset();
    outer.reset();
    return takeBackUnused && takeBackUnusedMapping();
}

bool ColourPageUndoSession::takeBackUnusedMapping()
{
    const std::shared_ptr<UndoStackEntry> added = addEntry.lock();
    if (!added || base.getLastAction() != added)
        return false;
    // The newest entry must be the visit itself (or the bare adding), not a
    // larger group around it that holds older edits too.
    const std::string newest = base.getUndoDescription();
    if (newest != addVisitName && newest != added->getDescription())
        return false;
    addEntry.reset();
    // The newest entry of the current level is the visit (or the adding
    // itself) that holds nothing after the adding: undoing it removes the
    // mapping and nothing else.
    return base.undoLastAction();
}

bool ColourPageUndoSession::isOpen() const
{
    return outer && outer->isOpen();
}

} // namespace GUI
