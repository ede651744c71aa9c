#pragma once

#include <string>

namespace GUI
{

/// One change that the user can take back: the editor that made the change
/// builds the entry and hands it, held by shared pointer, to an `UndoStack`
/// (usually `globalUndoStack`). Entries are never copied; one lives as long as
/// a stack list or a caller holds it.
///
/// `undo` and `redo` run on the GUI thread while the stack that holds the
/// entry is busy, so whatever they add to that stack meanwhile is dropped.
/// Either may throw; the stack then leaves the entry where it was.
class UndoStackEntry
{
public:
    UndoStackEntry() = default;
    explicit UndoStackEntry(std::string description) : description(std::move(description)) {}
    virtual ~UndoStackEntry() = default;

    UndoStackEntry(const UndoStackEntry&) = delete;
    UndoStackEntry& operator=(const UndoStackEntry&) = delete;

    /// True when the entry would change something; a stack drops an entry
    /// that is not valid.
    virtual bool isValid() = 0;
    /// The text shown after "Undo " and "Redo ", such as "Brightness Adjust".
    virtual const std::string& getDescription() const { return description; }
    virtual void undo() = 0;
    virtual void redo() = 0;

protected:
    /// Set by the derived class, at construction or later.
    std::string description;
};

} // namespace GUI
