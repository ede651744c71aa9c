#pragma once

#include "GUI/undo/UndoStackEntry.h"

#include <memory>

namespace GUI
{

class ColourMapping;
class ColourMappingRowList;

/// The undo entry of adding a colour mapping to the list, inserting one or
/// deleting one. It keeps the mapping alive (so a deleted mapping comes back
/// as the same object) and the row it was at. Undo and redo go through the
/// list's own operations without making new entries.
///
/// The list is a plain pointer: the list lives as long as the main window,
/// and the entries die with `globalUndoStack`'s history, which is emptied
/// whenever the image (and with it the list's rows) is closed. Not copyable.
/// GUI thread only.
class ColourMappingListCtrlUndo : public UndoStackEntry
{
public:
    enum Kind
    {
        KIND_ADD = 0,
        KIND_INSERT = 1,
        KIND_DELETE = 2
    };

    /// Descriptions "Add Colour Mapping", "Insert Colour Mapping", "Delete
    /// Colour Mapping". Throws `Exception` `ET_INVALID_PARAMETERS` "Corrupt
    /// internal data" for any other kind (checked first), then
    /// `ET_NULL_POINTER` for a null list or mapping.
    ColourMappingListCtrlUndo(int kind, ColourMappingRowList* list, int row,
                              const std::shared_ptr<ColourMapping>& mapping);
    ColourMappingListCtrlUndo(const ColourMappingListCtrlUndo&) = delete;
    ColourMappingListCtrlUndo& operator=(const ColourMappingListCtrlUndo&) = delete;
    ~ColourMappingListCtrlUndo() override = default;

    /// Always true: every add, insert or delete changed the list.
    bool isValid() override { return true; }
    /// Add and insert remove the stored row; delete inserts the mapping back
    /// at the stored row.
    void undo() override;
    /// Add appends the mapping; insert inserts it at the stored row; delete
    /// removes the stored row.
    void redo() override;

    int getKind() const { return kind; }
    int getRow() const { return row; }
    const std::shared_ptr<ColourMapping>& getMapping() const { return mapping; }

private:
    int kind;
    ColourMappingRowList* list;
    std::shared_ptr<ColourMapping> mapping;
    int row;
};

} // namespace GUI
