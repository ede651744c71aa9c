#include "GUI/undo/UndoStack.h"

#include "foundation/Exception.h"

#include <algorithm>

namespace GUI
{

namespace
{
// Sets a busy flag for its own lifetime, so that the flag is cleared on every
// path out of an entry's undo or redo, an exception included: a flag left set
// would silently drop every later edit from the history.
class BusyScope
{
public:
    explicit BusyScope(bool& flag) : flag(flag) { flag = true; }
    ~BusyScope() { flag = false; }

    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag;
};
} // namespace

UndoStack::UndoStack(const std::string& name) : UndoStackEntry(name) {}

UndoStack::~UndoStack() = default;

bool UndoStack::isValid()
{
    return canUndo();
}

void UndoStack::undo()
{
    while (undoLastAction()) {
    }
}

void UndoStack::redo()
{
    while (redoLastAction()) {
    }
}

void UndoStack::addAction(const std::shared_ptr<UndoStackEntry>& entry)
{
    if (!entry) {
        throw Exception(ET_NULL_POINTER, "A null pointer was passed to GUI::UndoStack::addAction");
    }
    if (busy || !entry->isValid()) {
        return;
    }
    undoList.push_front(entry);
    redoList.clear();
    notifyActionAdded();
}

template <class Operation>
void UndoStack::runAndMove(EntryList& from, EntryList& to, Operation operation)
{
    // Held here so that the entry outlives its own operation even if that
    // operation reaches this stack and takes the entry off the list.
    const std::shared_ptr<UndoStackEntry> entry = from.front();
    BusyScope scope(busy);
    operation(*entry);
    const auto found = std::find(from.begin(), from.end(), entry);
    if (found != from.end()) {
        from.erase(found);
        to.push_front(entry);
    }
}

bool UndoStack::undoLastAction()
{
    if (!canUndo()) {
        return false;
    }
    runAndMove(undoList, redoList, [](UndoStackEntry& entry) { entry.undo(); });
    notifyActionUndone();
    return true;
}

bool UndoStack::redoLastAction()
{
    if (!canRedo()) {
        return false;
    }
    runAndMove(redoList, undoList, [](UndoStackEntry& entry) { entry.redo(); });
    notifyActionRedone();
    return true;
}

bool UndoStack::discardLastAction()
{
    if (!canUndo()) {
        return false;
    }
    undoList.pop_front();
    redoList.clear();
    notifyLastActionDiscarded();
    return true;
}

bool UndoStack::discardAll()
{
    // Discarding entry by entry stops at an empty undo list and would leave
    // the redo list, whose entries belong to the same gone image.
    if (undoList.empty() && redoList.empty()) {
        return false;
    }
    undoList.clear();
    redoList.clear();
    notifyLastActionDiscarded();
    return true;
}

void UndoStack::clearRedoList()
{
    redoList.clear();
}

std::string UndoStack::getUndoDescription() const
{
    return undoList.empty() ? std::string() : undoList.front()->getDescription();
}

std::string UndoStack::getRedoDescription() const
{
    return redoList.empty() ? std::string() : redoList.front()->getDescription();
}

bool UndoStack::canUndo() const
{
    return !undoList.empty();
}

std::size_t UndoStack::getUndoCount() const
{
    return undoList.size();
}

bool UndoStack::canRedo() const
{
    return !redoList.empty();
}

std::size_t UndoStack::getRedoCount() const
{
    return redoList.size();
}

std::shared_ptr<const UndoStackEntry> UndoStack::getLastActionConst() const
{
    if (undoList.empty()) {
        return nullptr;
    }
    const std::shared_ptr<const UndoStackEntry> newest = undoList.front();
    if (const auto nested = std::dynamic_pointer_cast<const UndoStack>(newest)) {
        return nested->getLastActionConst();
    }
    return newest;
}

std::shared_ptr<UndoStackEntry> UndoStack::getLastAction()
{
    if (undoList.empty()) {
        return nullptr;
    }
    const std::shared_ptr<UndoStackEntry>& newest = undoList.front();
    if (const auto nested = std::dynamic_pointer_cast<UndoStack>(newest)) {
        return nested->getLastAction();
    }
    return newest;
}

void UndoStack::notifyActionAdded()
{
    notifyListeners([this](UndoStackListener& listener) { listener.actionAdded(this); });
}

void UndoStack::notifyActionUndone()
{
    notifyListeners([this](UndoStackListener& listener) { listener.actionUndone(this); });
}

void UndoStack::notifyActionRedone()
{
    notifyListeners([this](UndoStackListener& listener) { listener.actionRedone(this); });
}

void UndoStack::notifyLastActionDiscarded()
{
    notifyListeners([this](UndoStackListener& listener) { listener.lastActionDiscarded(this); });
}

} // namespace GUI
