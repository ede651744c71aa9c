#include "GUI/wizard/ColourPageUndoSession.h"

#include "GUI/undo/BaseUndoStack.h"
#include "GUI/undo/UndoStack.h"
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
        addVisit = outer->getSubStack();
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
    if (outer) {
        outer->finish();
        // A group that holds anything became an entry of the level around it
        // (whoever closed it).
        if (outer->getSubStack() && outer->getSubStack()->canUndo())
            visits.push_back(outer->getSubStack());
    }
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

bool ColourPageUndoSession::takeBackVisits()
{
    const std::shared_ptr<UndoStack> adding = addVisit.lock();
    if (!adding)
        return false;
    for (;;) {
        // The newest entry of the current level is a visit when its name and
        // its newest plain entry are the visit's.
        std::shared_ptr<UndoStack> newest;
        for (auto it = visits.rbegin(); it != visits.rend() && !newest; ++it) {
            const std::shared_ptr<UndoStack> visit = it->lock();
            if (visit && visit->canUndo() && base.getUndoDescription() == visit->getDescription() &&
                base.getLastActionConst() == visit->getLastActionConst())
                newest = visit;
        }
        if (!newest || !base.undoLastAction())
            return false;
        if (newest == adding) {
            addEntry.reset();
            addVisit.reset();
            visits.clear();
            return true;
        }
    }
}

bool ColourPageUndoSession::isOpen() const
{
    return outer && outer->isOpen();
}

} // namespace GUI
