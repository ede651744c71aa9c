#pragma once

#include "GUI/colourmapping/CMLCUpdateListener.h"

#include <memory>
#include <vector>

namespace ProcessingEngine
{
class ColourAdjustController;
class Image;
} // namespace ProcessingEngine

namespace GUI
{

class BaseUndoStack;
class ColourMappingEditorModel;
class CommonPrompt;
class ColourMappingPanelView;
class ColourMappingRowList;
class RecalcEventListener;

/// What the colour-mapping panel decides, without its windows: which buttons
/// are enabled, when an edit starts and what becomes of the edit in progress
/// (the switch question's three answers, OK, Cancel, the close box, delete),
/// and keeping the colour adjustment engine in step with the list, whose row
/// i is solver entry i of every registered controller. Every change of the
/// mappings is followed by a recalculation of the registered listeners while
/// an image is set: a mapping's change that is a step of an edit going on
/// (`ColourMapping::isChangeDuringEdit`) as `recalculateDuringEdit`, every
/// other change as `recalculateEventOccurred`.
///
/// It is the list's update listener from construction to destruction. List,
/// editor model, view and history must outlive it; controllers are shared,
/// recalc listeners are plain pointers that must outlive it. Questions go
/// through the prompt; without one, questions answer Cancel (or No). GUI
/// thread only.
class ColourMappingPanelModel : public CMLCUpdateListener
{
public:
    ColourMappingPanelModel(ColourMappingRowList& list, ColourMappingEditorModel& editor, ColourMappingPanelView& view,
                            BaseUndoStack& history);
    ~ColourMappingPanelModel() override;
    ColourMappingPanelModel(const ColourMappingPanelModel&) = delete;
    ColourMappingPanelModel& operator=(const ColourMappingPanelModel&) = delete;

    void setPrompt(std::shared_ptr<CommonPrompt> prompt);
    /// Mappings already listed reach it with the next list model change.
    void addColourAdjustController(const std::shared_ptr<ProcessingEngine::ColourAdjustController>& controller);
    void addRecalcEventListener(RecalcEventListener* listener);

    /// A new image (or none): the list starts empty, an open edit ends, Add
    /// is enabled exactly when there is an image.
    void setImage(const std::shared_ptr<ProcessingEngine::Image>& image);
    /// An image was opened or closed: the list is emptied and an open edit
    /// ends.
    void imageReplaced();
    /// Hides the editor and ends its visit, keeping its entries, when it is
    /// shown (before the history is emptied or its sub-stacks closed).
    void endEditorVisit();

    // ---- The windows' events

    void onAdd();
    void onDelete();
    void onEdit();
    /// The user selected `row` (-1 for none). False when the switch was
    /// refused; the selection is then back on the edited row.
    bool onSelectionChanged(int row);
    /// A row was double-clicked; ignored while the editor is shown.
    void onRowActivated();
    /// The editor closes (OK, Cancel, the close box), after it closed its
    /// sub-stack and before it hides.
    void onEditorClosed();

    /// Starts editing the selected row, first settling an edit in progress
    /// (asking when it is modified or of a new mapping). False when the user
    /// cancelled the switch.
    bool startEdit(bool isNew);
    /// Delete follows the selection; Edit the selection while the editor is
    /// hidden; Add is switched by the operations themselves.
    void updateButtons();

    /// The list's selected row (-1: none), and selecting a row (-1: none)
    /// as a programmatic selection of the list does (the region picking
    /// follows it).
    int getSelectedRow() const;
    void selectRow(int row);

    bool isAddEnabled() const { return addEnabled; }
    bool isDeleteEnabled() const { return deleteEnabled; }
    bool isEditEnabled() const { return editEnabled; }
    const std::shared_ptr<ProcessingEngine::Image>& getImage() const { return image; }

    // ---- CMLCUpdateListener

    void colourMappingAdded(ColourMappingRowList* control, const std::shared_ptr<ColourMapping>& mapping,
                            int row) override;
    void colourMappingRemoved(ColourMappingRowList* control, int row) override;
    void colourMappingModified(ColourMappingRowList* control, const std::shared_ptr<ColourMapping>& mapping,
                               int row) override;
    void colourMappingsCleared(ColourMappingRowList* control) override;
    void selectionChanged(ColourMappingRowList* control, int row) override;
    void listModelChanged(ColourMappingRowList* control) override;

private:
    /// Tells the recalc listeners of a change: as a step of an edit that
    /// goes on when `duringEdit`, otherwise as a change that leaves the
    /// whole output current.
    void recalculate(bool duringEdit);
    /// Hides the editor, ends its visit and enables Add (and Edit on a
    /// selected row); nothing while it is hidden.
    void closeEditor();
    /// The edit in progress reaches the list: an edited mapping without a row
    /// is appended (recorded), a listed one is reported changed.
    void applyEdit();
    /// Removes the edited new mapping's row without an undo entry and selects
    /// again the row that was selected before.
    void removeNewMapping();

    ColourMappingRowList& list;
    ColourMappingEditorModel& editor;
    ColourMappingPanelView& view;
    BaseUndoStack& history;
    std::shared_ptr<CommonPrompt> prompt;
    std::vector<std::shared_ptr<ProcessingEngine::ColourAdjustController>> controllers;
    std::vector<RecalcEventListener*> recalcListeners;
    std::shared_ptr<ProcessingEngine::Image> image;
    bool addEnabled = false;
    bool deleteEnabled = false;
    bool editEnabled = false;
};

} // namespace GUI
