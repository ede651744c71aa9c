#pragma once

#include <memory>

namespace ProcessingEngine
{
class Image;
}

namespace GUI
{

class BaseUndoStack;
class ColourMapping;

/// What the colour-mapping editor window decides, without the window: which
/// mapping one visit edits, the state it had when the visit began, and the
/// visit's undo sub-stack "Colour Mapping Edit" on the history, which keeping
/// the visit closes as one entry and cancelling closes and drops.
///
/// The editor works on the live mapping; the start state is a mapping of its
/// own that only `beginEdit` writes. At most one sub-stack of this editor is
/// open at a time, and only between `beginEdit` and `closeEditSubStack` or
/// `endEdit`. The history must outlive the model. GUI thread only.
class ColourMappingEditorModel
{
public:
    explicit ColourMappingEditorModel(BaseUndoStack& history);

    /// Begins a visit: closes the previous visit's sub-stack keeping its
    /// entries, takes the mapping and the image, copies the mapping's state as
    /// the start state, takes row and new flag (discard on close true,
    /// modified false) and opens a new sub-stack. A null mapping throws
    /// `Exception` `ET_NULL_POINTER` before anything changes.
    void beginEdit(const std::shared_ptr<ColourMapping>& mapping, int row, bool isNew,
                   const std::shared_ptr<ProcessingEngine::Image>& image);
    /// When the visit's sub-stack is open: closes it (it becomes one entry of
    /// the level around it when it holds any) and, unless `keep`, drops that
    /// entry again.
    void closeEditSubStack(bool keep);
    /// Closes the sub-stack keeping its entries and forgets the mapping: row
    /// -1, discard on close true, modified false.
    void endEdit();

    /// The weight control's change: the weight, rounded to single precision,
    /// with `final`. Nothing without a mapping.
    void setWeight(double weight, bool final);
    /// The "Ignore brightness" box: one undo entry. Nothing without a mapping.
    void setIgnoreBrightness(bool ignore);
    /// A colour was applied to a side during this visit.
    void colourApplied() { modified = true; }
    /// OK clears it before asking the window to close.
    void setDiscardOnClose(bool discard) { discardOnClose = discard; }

    /// The weight the controls show: the published record's (0 while a side
    /// is missing), 0 without a mapping.
    double getShownWeight() const;

    enum Note
    {
        NOTE_SELECT_IN_MAIN_WINDOW, ///< the source has no region yet
        NOTE_EDIT_IN_MAIN_WINDOW,   ///< the source is a region of the opened image
        NOTE_NONE                   ///< the source lies in another image, or no mapping
    };
    Note getNote() const;

    const std::shared_ptr<ColourMapping>& getColourMapping() const { return mapping; }
    const std::shared_ptr<ColourMapping>& getStartState() const { return startState; }
    const std::shared_ptr<ProcessingEngine::Image>& getImage() const { return image; }
    int getRow() const { return row; }
    bool isModified() const { return modified; }
    bool isNewMapping() const { return newMapping; }
    bool isDiscardOnClose() const { return discardOnClose; }
    bool isSubStackOpen() const { return subStackOpen; }

private:
    BaseUndoStack& history;
    std::shared_ptr<ColourMapping> mapping;
    std::shared_ptr<ColourMapping> startState;
    std::shared_ptr<ProcessingEngine::Image> image;
    int row = -1;
    bool discardOnClose = true;
    bool modified = false;
    bool newMapping = false;
    bool subStackOpen = false;
};

} // namespace GUI
