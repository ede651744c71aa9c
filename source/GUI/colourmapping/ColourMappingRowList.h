#pragma once

#include <memory>

namespace ProcessingEngine
{
class Image;
}

namespace GUI
{

class CMLCUpdateListener;
class ColourMapping;
class ColourMappingListModelNode;

/// The list of the open image's colour mappings as the window-free code sees
/// it: the rows, the image whose regions they measure, the only operations
/// that add, insert and remove rows, and the observers of every change. The
/// list control of the colour-mapping panel implements it; the region picking
/// layer and the list's undo entries use it, so both work (and are tested)
/// without a window.
///
/// Shared rules: rows are numbered from 0 in display order; `row` arguments
/// of `getColourMapping` and `removeColourMapping` must lie within the list
/// (callers pass rows the list gave them). Observers are plain pointers that
/// the list does not own and that must remove themselves before they die.
/// GUI thread only.
class ColourMappingRowList
{
public:
    virtual ~ColourMappingRowList() = default;

    /// Appends a row; with makeUndo the step is recorded on
    /// `globalUndoStack`. Returns the new row.
    virtual int addColourMapping(const std::shared_ptr<ColourMapping>& mapping, bool makeUndo) = 0;
    /// Inserts before `row`, or appends when `row` is at or past the end;
    /// never recorded. Returns the row used.
    virtual int insertColourMapping(const std::shared_ptr<ColourMapping>& mapping, int row) = 0;
    /// Removes the row; with makeUndo the step is recorded.
    virtual void removeColourMapping(int row, bool makeUndo) = 0;
    /// The row object; its mapping may be empty.
    virtual std::shared_ptr<ColourMappingListModelNode> getColourMapping(int row) = 0;
    virtual int getRowCount() const = 0;
    /// Stores the row object at `row` and reports the row modified; nothing
    /// for a row outside the list.
    virtual void updateColourMapping(const std::shared_ptr<ColourMappingListModelNode>& node, int row) = 0;
    /// The source image of the open photograph; empty while none is open.
    virtual const std::shared_ptr<ProcessingEngine::Image>& getImage() const = 0;

    /// Appends an observer (duplicates are not prevented).
    virtual void addUpdateListener(CMLCUpdateListener* listener) = 0;
    /// Removes the first occurrence; false when it was not there.
    virtual bool removeUpdateListener(CMLCUpdateListener* listener) = 0;
};

} // namespace GUI
