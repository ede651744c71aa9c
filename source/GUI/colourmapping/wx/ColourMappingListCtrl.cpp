/*
 * Keeps a view of colour mappings in step with the model's rows, the mappings, the update
 * listeners and the undo stack. Adding, inserting and removing run in one order: the model changes
 * while `changingRows` is set, the views of that model send their reports, the selection is
 * checked, and mappings are registered under their present row numbers. That number is the link
 * back: a mapping that changes hands it to `colourMappingChanged`, which sends a modified report
 * for the row. Clicks on a weight cell go through `deferredEdit`, which tells a single from a
 * double click before an editor opens.
 */
#include "GUI/colourmapping/wx/ColourMappingListCtrl.h"

#include "GUI/colourmapping/wx/ColourMappingListModel.h"
#include "GUI/colourmapping/wx/ColourMappingRenderer.h"
#include "GUI/colourmapping/wx/ColourMappingWeightRenderer.h"
#include "GUI/colourmapping/CMLCUpdateListener.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingGGUIELayer.h"
#include "GUI/colourmapping/ColourMappingListCtrlUndo.h"
#include "GUI/colourmapping/ColourMappingListModelNode.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/undo/BaseUndoStack.h"

#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/time.h>
#include <wx/spinctrl.h>

#include <algorithm>

namespace GUI
{

ColourMappingListCtrl::ColourMappingListCtrl(wxWindow* parent)
    : wxDataViewCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxDV_ROW_LINES, wxDefaultValidator,
                     "dataviewCtrl"),
      model(new ColourMappingListModel())
{
    model->addView(this);
    AssociateModel(model.get());
    // The layer reads the rows when it is handed the list, so the model comes
    // first; the layer is then the first update listener.
    layer = std::make_shared<ColourMappingGGUIELayer>();
    layer->setColourMappingListCtrl(this);

    auto* mappingRenderer = new ColourMappingRenderer();
    // Each column at least as wide as its title in the header's (bold) font
    // with the header button's padding and a sort arrow's room, so that a
    // larger font shows the whole title too.
    const auto wideEnough = [this](const wxString& title, int width) {
        int textWidth = 0;
        const wxFont bold = GetFont().Bold();
        GetTextExtent(title, &textWidth, nullptr, nullptr, nullptr, &bold);
        return std::max(width, textWidth + FromDIP(32));
    };
    const wxString mappingTitle = _("Colour Mapping");
    AppendColumn(new wxDataViewColumn(mappingTitle, mappingRenderer, 0,
                                      wideEnough(mappingTitle, mappingRenderer->GetSize().GetWidth()), wxALIGN_LEFT,
                                      wxDATAVIEW_COL_RESIZABLE | wxDATAVIEW_COL_REORDERABLE));
    const wxString weightTitle = _("Weight");
    AppendColumn(new wxDataViewColumn(weightTitle, new ColourMappingWeightRenderer(this), 1,
                                      wideEnough(weightTitle, 60), wxALIGN_LEFT,
                                      wxDATAVIEW_COL_SORTABLE | wxDATAVIEW_COL_REORDERABLE));
    Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &ColourMappingListCtrl::onSelectionChanged, this);
    Bind(wxEVT_DATAVIEW_ITEM_START_EDITING, &ColourMappingListCtrl::onStartEditing, this);
    // SetOwner comes first: it gives the timer the id by which the next line picks out its events.
    deferredEdit.SetOwner(this);
    Bind(wxEVT_TIMER, &ColourMappingListCtrl::onDeferredEdit, this, deferredEdit.GetId());
    // A double click is the row's: the edit its first click asked for is off.
    Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent& event) {
        event.Skip();
        deferredEdit.Stop();
    });
}

ColourMappingListCtrl::~ColourMappingListCtrl()
{
    // The layer may outlive the control in the display panel's engine: it
    // must neither reach the control nor stay on the panel.
    setImageDisplayPanel(nullptr);
    layer->setColourMappingListCtrl(nullptr);
    for (const auto& node : model->getRows())
        stopListening(node->mapping);
    model->removeView(this);
}

int ColourMappingListCtrl::getRowCount() const
{
    return static_cast<int>(model->getRows().size());
}

std::shared_ptr<ColourMappingListModelNode> ColourMappingListCtrl::getColourMapping(int row)
{
    return model->getRow(row);
}

// The row goes along as the user value that `colourMappingChanged` gets back, so a registration is
// right only as long as the mapping stays at that row. A row without a mapping, or outside the
// list, registers nothing.
void ColourMappingListCtrl::listenTo(int row)
{
    std::shared_ptr<ColourMappingListModelNode> node = model->getRow(row);
    if (node && node->mapping)
        node->mapping->addListener(this, row);
}

void ColourMappingListCtrl::stopListening(const std::shared_ptr<ColourMapping>& mapping)
{
    if (mapping)
        mapping->removeListener(this);
}

// Takes each mapping's old registration away and makes a new one. After row 1 of four is removed,
// the mappings once at 2 and 3 sit at 1 and 2, and `reindexFrom(1)` gives them these numbers. A
// negative start counts as 0, and a start at or past the end does nothing.
void ColourMappingListCtrl::reindexFrom(int row)
{
    const int count = getRowCount();
    for (int r = std::max(row, 0); r < count; ++r) {
        stopListening(model->getRow(r)->mapping);
        listenTo(r);
    }
}

int ColourMappingListCtrl::addColourMapping(const std::shared_ptr<ColourMapping>& mapping, bool makeUndo)
{
    changingRows = true;
    model->appendRow(std::make_shared<ColourMappingListModelNode>(mapping));
    changingRows = false;
    const int row = getRowCount() - 1;
    for (ColourMappingListCtrl* view : std::list<ColourMappingListCtrl*>(model->getViews()))
        view->reportAdded(mapping, row);
    checkSelection();
    listenTo(row);
    if (makeUndo)
        globalUndoStack.addAction(
            std::make_shared<ColourMappingListCtrlUndo>(ColourMappingListCtrlUndo::KIND_ADD, this, row, mapping));
    return row;
}

// Makes no undo entry, and returns the row really used, since the model brings a row outside the
// list back into range.
int ColourMappingListCtrl::insertColourMapping(const std::shared_ptr<ColourMapping>& mapping, int row)
{
    changingRows = true;
    const int used = model->insertRow(std::make_shared<ColourMappingListModelNode>(mapping), row);
    changingRows = false;
    for (ColourMappingListCtrl* view : std::list<ColourMappingListCtrl*>(model->getViews()))
        view->reportAdded(mapping, used);
    checkSelection();
    listenTo(used);
    reindexFrom(used + 1);
    return used;
}

// The mapping is held in a local pointer from before the row goes, because the undo entry at the
// end still needs it; a row without a mapping leaves no undo entry.
void ColourMappingListCtrl::removeColourMapping(int row, bool makeUndo)
{
    deferredEdit.Stop();
    std::shared_ptr<ColourMappingListModelNode> node = model->getRow(row);
    if (!node)
        return;
    std::shared_ptr<ColourMapping> mapping = node->mapping;
    stopListening(mapping);
    if (mapping)
        mapping->dropMeasurements();
    changingRows = true;
    model->removeRow(row);
    changingRows = false;
    for (ColourMappingListCtrl* view : std::list<ColourMappingListCtrl*>(model->getViews())) {
        // Each view renumbers its registrations before its listeners hear of the removal, so a
        // mapping they change in response already reports its new row.
        view->reindexFrom(row);
        view->reportRemoved(row);
    }
    checkSelection();
    reindexFrom(row);
    if (makeUndo && mapping)
        globalUndoStack.addAction(
            std::make_shared<ColourMappingListCtrlUndo>(ColourMappingListCtrlUndo::KIND_DELETE, this, row, mapping));
}

// Also serves to announce a change inside a mapping: `colourMappingChanged` passes the node that
// is already stored, and replacing it with itself makes the toolkit refresh the row and the
// listeners hear of it.
void ColourMappingListCtrl::updateColourMapping(const std::shared_ptr<ColourMappingListModelNode>& node, int row)
{
    if (row < 0 || row >= getRowCount() || !node)
        return;
    changingRows = true;
    model->replaceRow(node, row);
    changingRows = false;
    for (ColourMappingListCtrl* view : std::list<ColourMappingListCtrl*>(model->getViews()))
        view->reportModified(node->mapping, row);
    checkSelection();
}

void ColourMappingListCtrl::clearColourMappings()
{
    deferredEdit.Stop();
    if (model->getRows().empty())
        return;
    // Dropped mappings may live on (in undo entries, in editors): they must
    // not report their old rows as changes of the rows that come next.
    for (const auto& node : model->getRows()) {
        stopListening(node->mapping);
        if (node->mapping)
            node->mapping->dropMeasurements();
    }
    model->clearRows();
}

void ColourMappingListCtrl::setImage(const std::shared_ptr<ProcessingEngine::Image>& newImage,
                                     ColourMappingListModel* newModel)
{
    deferredEdit.Stop();
    image = newImage;
    for (const auto& node : model->getRows()) {
        stopListening(node->mapping);
        if (node->mapping)
            node->mapping->dropMeasurements();
    }
    model->removeView(this);
    wxObjectDataPtr<ColourMappingListModel> taken;
    if (newModel) {
        // wxObjectDataPtr takes over a reference without adding one, so a model that comes from
        // the caller needs its own IncRef. A new model already starts with the one reference that
        // the pointer takes over.
        newModel->IncRef();
        taken = wxObjectDataPtr<ColourMappingListModel>(newModel);
    } else
        taken = wxObjectDataPtr<ColourMappingListModel>(new ColourMappingListModel());
    // This has to come before `model` changes, because `getSelectedRow` asks `model` which row a
    // selected item stands for.
    UnselectAll();
    reportedRow = -1;
    model = taken;
    model->addView(this);
    AssociateModel(model.get());
    for (int row = 0; row < getRowCount(); ++row)
        listenTo(row);
    for (CMLCUpdateListener* listener : std::vector<CMLCUpdateListener*>(updateListeners))
        listener->listModelChanged(this);
}

void ColourMappingListCtrl::setImageDisplayPanel(ImageDisplayPanel* panel)
{
    if (displayPanel) {
        displayPanel->Unbind(wxEVT_DESTROY, &ColourMappingListCtrl::onDisplayPanelDestroyed, this);
        displayPanel->removeGestureGUILayer(layer);
    }
    displayPanel = panel;
    if (panel) {
        panel->Bind(wxEVT_DESTROY, &ColourMappingListCtrl::onDisplayPanelDestroyed, this);
        panel->addGestureGUILayer(layer, false);
    }
}

void ColourMappingListCtrl::onDisplayPanelDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    // Destroy events travel up from child windows, so the panel is forgotten only when it is
    // itself the window being destroyed.
    if (event.GetEventObject() == displayPanel)
        displayPanel = nullptr;
}

void ColourMappingListCtrl::addUpdateListener(CMLCUpdateListener* listener)
{
    updateListeners.push_back(listener);
}

// Takes out the first matching entry only. `addUpdateListener` does not look for duplicates, so a
// listener added twice has to be removed twice.
bool ColourMappingListCtrl::removeUpdateListener(CMLCUpdateListener* listener)
{
    auto it = std::find(updateListeners.begin(), updateListeners.end(), listener);
    if (it == updateListeners.end())
        return false;
    updateListeners.erase(it);
    return true;
}

// Like the other report functions, walks a copy of the listeners, so that adding or removing one
// during the call does not invalidate the loop; a listener added meanwhile is first called at the
// next report.
void ColourMappingListCtrl::reportAdded(const std::shared_ptr<ColourMapping>& mapping, int row)
{
    for (CMLCUpdateListener* listener : std::vector<CMLCUpdateListener*>(updateListeners))
        listener->colourMappingAdded(this, mapping, row);
}

void ColourMappingListCtrl::reportRemoved(int row)
{
    for (CMLCUpdateListener* listener : std::vector<CMLCUpdateListener*>(updateListeners))
        listener->colourMappingRemoved(this, row);
}

void ColourMappingListCtrl::reportModified(const std::shared_ptr<ColourMapping>& mapping, int row)
{
    for (CMLCUpdateListener* listener : std::vector<CMLCUpdateListener*>(updateListeners))
        listener->colourMappingModified(this, mapping, row);
}

void ColourMappingListCtrl::reportCleared()
{
    for (CMLCUpdateListener* listener : std::vector<CMLCUpdateListener*>(updateListeners))
        listener->colourMappingsCleared(this);
}

void ColourMappingListCtrl::Select(const wxDataViewItem& item)
{
    wxDataViewCtrl::Select(item);
    checkSelection();
}

void ColourMappingListCtrl::UnselectAll()
{
    wxDataViewCtrl::UnselectAll();
    checkSelection();
}

int ColourMappingListCtrl::getSelectedRow() const
{
    wxDataViewItemArray selected;
    if (GetSelections(selected) != 1 || !selected[0].IsOk())
        return -1;
    return static_cast<int>(model->GetRow(selected[0]));
}

void ColourMappingListCtrl::checkSelection()
{
    const int row = getSelectedRow();
    if (row == reportedRow)
        return;
    // Stored before the listeners run, so a listener that changes the selection again is compared
    // with this row and not with the previous one.
    reportedRow = row;
    for (CMLCUpdateListener* listener : std::vector<CMLCUpdateListener*>(updateListeners))
        listener->selectionChanged(this, row);
}

// Holds back each editor start the toolkit asks for and decides between two outcomes: a double
// click, sent on as an activation, or a lone click, whose edit waits for the timer. Only a start
// made by `onDeferredEdit` passes straight through.
void ColourMappingListCtrl::onStartEditing(wxDataViewEvent& event)
{
    event.Skip();
    if (editingOnPurpose)
        return;
    event.Veto();
    // GTK asks to edit at each press on the selected row's weight, the second
    // press of a double click too, and then activates nothing: that second
    // press, or the first on the weight right after a press selected the row,
    // makes the double click, which is the row's.
    const wxLongLong now = wxGetUTCTimeMillis();
    const int doubleClick = std::max(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC, this), 1);
    const bool sameItem = event.GetItem() == deferredItem;
    // With a double-click time of 500 ms, a press 200 ms after the selection changed counts as the
    // second one. So does a press on the same item 300 ms after an earlier one, since the timer
    // still runs; after 600 ms it has ended and a new wait begins.
    const bool secondPress = (deferredEdit.IsRunning() && sameItem) || now - selectedAt <= doubleClick;
    deferredEdit.Stop();
    if (secondPress) {
        deferredItem = wxDataViewItem();
        const wxDataViewItem item = event.GetItem();
        CallAfter([this, item] {
            wxDataViewEvent activated(wxEVT_DATAVIEW_ITEM_ACTIVATED, this, item);
            ProcessWindowEvent(activated);
        });
        return;
    }
    deferredItem = event.GetItem();
    deferredColumn = event.GetDataViewColumn();
    deferredEdit.StartOnce(doubleClick);
}

void ColourMappingListCtrl::endInPlaceEditing()
{
    deferredEdit.Stop();
    for (unsigned int column = 0; column < GetColumnCount(); ++column)
        if (wxDataViewRenderer* renderer = GetColumn(column)->GetRenderer(); renderer && renderer->GetEditorCtrl())
            renderer->CancelEditing();
}

// By the time the timer fires the selection may have moved or the item may be gone, so the edit
// goes ahead only if its row is still the single selected one.
void ColourMappingListCtrl::onDeferredEdit(wxTimerEvent&)
{
    if (!deferredItem.IsOk() || !deferredColumn || getSelectedRow() != static_cast<int>(model->GetRow(deferredItem)))
        return;
    // EditItem raises the start-editing event again; without the flag `onStartEditing` would veto
    // it and set the timer anew.
    editingOnPurpose = true;
    EditItem(deferredItem, deferredColumn);
    editingOnPurpose = false;
}

// A selection change calls off a waiting edit and notes the time, by which `onStartEditing`
// recognises a press that comes right after the one that selected the row. During a row change the
// method making it calls `checkSelection` itself, after its reports.
void ColourMappingListCtrl::onSelectionChanged(wxDataViewEvent& event)
{
    event.Skip();
    deferredEdit.Stop();
    selectedAt = wxGetUTCTimeMillis();
    if (!changingRows)
        checkSelection();
}

void ColourMappingListCtrl::colourMappingChanged(ColourMapping* mapping, bool, bool, int userValue)
{
    // A registration whose row no longer holds the mapping (it moved, or the
    // list was cleared) is not a change of whatever holds that row now.
    std::shared_ptr<ColourMappingListModelNode> node = model->getRow(userValue);
    if (!node || node->mapping.get() != mapping)
        return;
    updateColourMapping(node, userValue);
}

void ColourMappingListCtrl::setWeightEditor(wxWindow* editor)
{
    weightEditor = editor;
    if (!editor)
        return;
    editor->Bind(wxEVT_SPINCTRLDOUBLE, &ColourMappingListCtrl::onWeightEditorChanged, this, editor->GetId());
    // The data view destroys its editor when editing ends; the editor is a
    // child of this control, so it never outlives it.
    editor->Bind(wxEVT_DESTROY, [this, editor](wxWindowDestroyEvent& event) {
        event.Skip();
        // The next editor may already be registered when the old one is destroyed, so only the
        // editor still on record clears the pointer.
        if (event.GetEventObject() == editor && weightEditor == editor)
            weightEditor = nullptr;
    });
}

void ColourMappingListCtrl::onWeightEditorChanged(wxSpinDoubleEvent& event)
{
    event.Skip();
    if (!weightEditor || event.GetEventObject() != weightEditor)
        return;
    auto* spin = wxDynamicCast(weightEditor, wxSpinCtrlDouble);
    const int row = getSelectedRow();
    if (!spin || row < 0)
        return;
    // The variant is built from a double and so has the type "double" that `SetValueByRow` demands
    // for column 1.
    model->SetValueByRow(wxVariant(spin->GetValue()), static_cast<unsigned int>(row), 1);
}

} // namespace GUI
