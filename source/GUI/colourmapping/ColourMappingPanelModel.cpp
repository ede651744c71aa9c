/*
 * Coordinates the mapping list, the editor and the panel's view, and keeps the colour controllers
 * in step with the list. User actions come in through the on... methods, which change the list;
 * the list then reports back through the listener methods, where the controllers are updated first
 * and a recalculation is requested after. An editor visit starts in startEdit() and ends in
 * onEditorClosed(), or in closeEditor() when the list or image changes under it. The button flags
 * are shared state that reaches the view only through updateButtons().
 */
#include "GUI/colourmapping/ColourMappingPanelModel.h"

#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingEditorModel.h"
#include "GUI/colourmapping/ColourMappingListModelNode.h"
#include "GUI/common/CommonPrompt.h"
#include "GUI/colourmapping/ColourMappingPanelView.h"
#include "GUI/colourmapping/ColourMappingRowList.h"
#include "GUI/project/RecalcEventListener.h"
#include "GUI/undo/BaseUndoStack.h"
#include "engine/colour/ColourAdjustController.h"

namespace GUI
{

namespace
{

// A row without a mapping gives a null record, which is still passed on, so the controllers keep
// one entry per list row and their indices match the list's.
std::shared_ptr<ProcessingEngine::CACColourMapping> publishedRecord(const std::shared_ptr<ColourMapping>& mapping)
{
    return mapping ? mapping->getPublishedCACColourMapping() : nullptr;
}

} // namespace

ColourMappingPanelModel::ColourMappingPanelModel(ColourMappingRowList& theList, ColourMappingEditorModel& theEditor,
                                                 ColourMappingPanelView& theView, BaseUndoStack& theHistory)
    : list(theList), editor(theEditor), view(theView), history(theHistory)
{
    // The list must outlive this model, because the destructor calls it again to unregister.
    list.addUpdateListener(this);
}

ColourMappingPanelModel::~ColourMappingPanelModel()
{
    list.removeUpdateListener(this);
}

int ColourMappingPanelModel::getSelectedRow() const
{
    return view.getSelectedRow();
}

void ColourMappingPanelModel::selectRow(int row)
{
    view.selectRow(row);
}

void ColourMappingPanelModel::setPrompt(std::shared_ptr<CommonPrompt> thePrompt)
{
    prompt = std::move(thePrompt);
}

void ColourMappingPanelModel::addColourAdjustController(
    const std::shared_ptr<ProcessingEngine::ColourAdjustController>& controller)
{
    // Null controllers are dropped here, so the notification loops can call every entry unchecked.
    if (controller)
        controllers.push_back(controller);
}

void ColourMappingPanelModel::addRecalcEventListener(RecalcEventListener* listener)
{
    if (listener)
        recalcListeners.push_back(listener);
}

void ColourMappingPanelModel::setImage(const std::shared_ptr<ProcessingEngine::Image>& newImage)
{
    image = newImage;
    view.setListImage(image);
    closeEditor();
    addEnabled = image != nullptr;
    updateButtons();
}

void ColourMappingPanelModel::imageReplaced()
{
    view.clearList();
    closeEditor();
    // The main window hands the panel the new image (or none) before the
    // panel hears of it as a project listener; Add stays off without one.
    addEnabled = image != nullptr;
    updateButtons();
}

void ColourMappingPanelModel::endEditorVisit()
{
    closeEditor();
    updateButtons();
}

void ColourMappingPanelModel::recalculate(bool duringEdit)
{
    // Without an image no listener is told, although the controllers have already been brought up
    // to date.
    if (!image)
        return;
    for (RecalcEventListener* listener : recalcListeners) {
        if (duringEdit)
            listener->recalculateDuringEdit();
        else
            listener->recalculateEventOccurred();
    }
}

// Ends a visit without applying or reverting anything, so the mapping keeps the values it has at
// that moment. Does nothing while the editor is hidden, which lets onEditorClosed() hide it first
// and then change the list without this running halfway through.
void ColourMappingPanelModel::closeEditor()
{
    if (!view.isEditorShown())
        return;
    view.hideEditor();
    view.endEditorEdit();
    addEnabled = image != nullptr;
    editEnabled = view.getSelectedRow() >= 0;
}

// Works out the delete and edit flags afresh from the selection, but only passes on addEnabled, so
// callers must set that one beforehand.
void ColourMappingPanelModel::updateButtons()
{
    const int selected = view.getSelectedRow();
    deleteEnabled = selected >= 0;
    editEnabled = selected >= 0 && !view.isEditorShown();
    view.showButtonStates(addEnabled, deleteEnabled, editEnabled);
}

void ColourMappingPanelModel::applyEdit()
{
    const std::shared_ptr<ColourMapping> mapping = editor.getColourMapping();
    if (!mapping)
        return;
    const int row = editor.getRow();
    // A negative row means that the mapping is not in the list yet, so it is appended; otherwise
    // the row gets a new node around the same mapping object.
    if (row < 0)
        list.addColourMapping(mapping, true);
    else
        list.updateColourMapping(std::make_shared<ColourMappingListModelNode>(mapping), row);
}

void ColourMappingPanelModel::removeNewMapping()
{
    // Both rows are read before the removal, since its report closes a shown editor and the list's
    // rows move up.
    const int removed = editor.getRow();
    const int selected = view.getSelectedRow();
    if (removed >= 0)
        list.removeColourMapping(removed, false);
    // Restores the user's selection, corrected for the missing row: with row 2 removed, a selected
    // row 4 becomes 3, while row 1 stays 1. If the removed row was itself the selected one,
    // nothing is selected again.
    if (selected >= 0 && selected != removed)
        view.selectRow(removed >= 0 && selected > removed ? selected - 1 : selected);
}

// Settles any pending edit, then opens the editor on the selected row. Returns false only when the
// user cancels, in which case the running edit is untouched; true does not promise that an editor
// was opened, as there may be no selected row.
bool ColourMappingPanelModel::startEdit(bool isNew)
{
    if (view.isEditorShown() && editor.getColourMapping() && (editor.isModified() || editor.isNewMapping())) {
        // Without a prompt the answer counts as cancel, so unsaved changes are never dropped
        // unasked.
        const CommonPrompt::Answer answer =
            prompt ? prompt->askYesNoCancel(
                         "Save changes to the current colour mapping before switching to a different one?",
                         "Colour Mapping Modified", false)
                   : CommonPrompt::ANSWER_CANCEL;
        if (answer == CommonPrompt::ANSWER_CANCEL)
            return false;
        if (answer == CommonPrompt::ANSWER_YES) {
            applyEdit();
        } else if (editor.isNewMapping()) {
            // Removing the row ends the edit (keeping its entries), so the
            // edit's entry and the "Add Colour Mapping" entry go first, while
            // they are still the newest entries.
            editor.closeEditSubStack(false);
            history.discardLastAction();
            removeNewMapping();
        } else {
            // An existing mapping is put back in place from the state saved at the start, so the
            // list keeps the same object.
            editor.getColourMapping()->assign(*editor.getStartState());
            editor.closeEditSubStack(false);
        }
    }
    // Read only now, because discarding a new mapping above may have shifted the selection.
    const int row = view.getSelectedRow();
    if (row >= 0) {
        addEnabled = false;
        editEnabled = false;
        const auto node = list.getColourMapping(row);
        if (node && node->mapping)
            view.showEditor(node->mapping, row, isNew, image);
    }
    return true;
}

void ColourMappingPanelModel::onAdd()
{
    view.selectRow(-1);
    // The mapping enters the list, with an undo entry, before it is edited. Discarding the edit
    // therefore has to take back both the row and that entry.
    const int row = list.addColourMapping(std::make_shared<ColourMapping>(), true);
    view.selectRow(row);
    startEdit(true);
    addEnabled = false;
    updateButtons();
}

void ColourMappingPanelModel::onDelete()
{
    const int row = view.getSelectedRow();
    if (row < 0)
        return;
    // A missing prompt counts as a refusal, so nothing is deleted without confirmation.
    if (!prompt || !prompt->askYesNo("Are you sure that you want to delete the selected colour mapping?",
                                     "Deleting Colour Mapping"))
        return;
    if (view.isEditorShown()) {
        // As if OK had been pressed: the edit stays as one entry.
        editor.setDiscardOnClose(false);
        editor.closeEditSubStack(true);
        onEditorClosed();
    }
    list.removeColourMapping(row, true);
    updateButtons();
}

void ColourMappingPanelModel::onEdit()
{
    startEdit(false);
    updateButtons();
}

bool ColourMappingPanelModel::onSelectionChanged(int row)
{
    bool allowed = true;
    // The view has already moved its selection when this is called, so a cancelled switch has to
    // move it back to the edited row. Should that call report here again, the row equals the
    // editor's and no second question is asked.
    if (view.isEditorShown() && row != editor.getRow() && !startEdit(false)) {
        view.selectRow(editor.getRow());
        allowed = false;
    }
    updateButtons();
    return allowed;
}

void ColourMappingPanelModel::onRowActivated()
{
    if (view.isEditorShown())
        return;
    startEdit(false);
    updateButtons();
}

void ColourMappingPanelModel::onEditorClosed()
{
    // Hidden first, so that the list reports below do not end the visit
    // halfway and the buttons come out as for a hidden editor.
    view.hideEditor();
    view.focusPanel();
    addEnabled = image != nullptr;
    editEnabled = view.getSelectedRow() >= 0;
    if (const std::shared_ptr<ColourMapping> mapping = editor.getColourMapping()) {
        // Three outcomes: keep the edit by applying it to the list, return an existing mapping to
        // its start state, or take a new mapping out of the list again.
        if (!editor.isDiscardOnClose()) {
            applyEdit();
        } else if (!editor.isNewMapping()) {
            mapping->assign(*editor.getStartState());
        } else {
            removeNewMapping();
            history.discardLastAction();
        }
    }
    updateButtons();
    view.endEditorEdit();
}

// ---- CMLCUpdateListener

void ColourMappingPanelModel::colourMappingAdded(ColourMappingRowList*, const std::shared_ptr<ColourMapping>& mapping,
                                                 int row)
{
    for (const auto& controller : controllers)
        controller->insertColourMapping(row, publishedRecord(mapping));
    recalculate(false);
}

void ColourMappingPanelModel::colourMappingRemoved(ColourMappingRowList*, int row)
{
    // Removing any row ends the visit, not just the edited one, because rows below the removed one
    // move up and the editor's stored row could then name a different mapping.
    closeEditor();
    updateButtons();
    for (const auto& controller : controllers)
        controller->removeColourMapping(row);
    recalculate(false);
}

void ColourMappingPanelModel::colourMappingModified(ColourMappingRowList*,
                                                    const std::shared_ptr<ColourMapping>& mapping, int row)
{
    for (const auto& controller : controllers)
        controller->modifyColourMapping(row, publishedRecord(mapping));
    // A drag's steps may be shown approximately; its final change, and every
    // change outside a drag, leaves the whole output current.
    recalculate(mapping && mapping->isChangeDuringEdit());
    // Only a change to the edited row refreshes the editor; changes to other rows leave its
    // display alone.
    if (view.isEditorShown() && editor.getRow() == row)
        view.refreshEditor();
}

void ColourMappingPanelModel::colourMappingsCleared(ColourMappingRowList*)
{
    closeEditor();
    for (const auto& controller : controllers)
        controller->clearColourMappings();
    recalculate(false);
}

void ColourMappingPanelModel::selectionChanged(ColourMappingRowList*, int) {}

void ColourMappingPanelModel::listModelChanged(ColourMappingRowList*)
{
    // The rows may have changed entirely, so the controllers are emptied and refilled from row 0
    // upward, which makes their order equal the list's. A missing node adds a null record to hold
    // its place. Listeners are told once, after the whole refill.
    if (!controllers.empty()) {
        for (const auto& controller : controllers)
            controller->clearColourMappings();
        const int count = list.getRowCount();
        for (int row = 0; row < count; ++row) {
            const auto node = list.getColourMapping(row);
            const auto record = publishedRecord(node ? node->mapping : nullptr);
            for (const auto& controller : controllers)
                controller->addColourMapping(record);
        }
    }
    recalculate(false);
}

} // namespace GUI
