/*
 * Builds the buttons, the list and the editor window, and stands between them and a model that
 * takes the decisions. Button, selection and row activation events go to the model, which has this
 * panel as its view and can answer through methods such as showEditor and showButtonStates. Calls
 * from the main window, such as setImage and endEditorVisit, are passed on to the model too. The
 * editor can be destroyed before the panel, so the methods that use it test the weak reference
 * first.
 */
#include "GUI/colourmapping/wx/ColourMappingPanel.h"

#include "GUI/colourmapping/ColourMappingPanelModel.h"
#include "GUI/colourmapping/wx/ColourMappingEditorDialog.h"
#include "GUI/colourmapping/wx/ColourMappingListCtrl.h"
#include "GUI/colourmapping/wx/ColourMappingListModel.h"
#include "GUI/common/wx/IconLoader.h"
#include "GUI/common/wx/WxCommonPrompt.h"
#include "GUI/common/wx/WindowHelpers.h"
#include "GUI/undo/BaseUndoStack.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>

namespace GUI
{

ColourMappingPanel::ColourMappingPanel(wxWindow* parent, wxWindowID id, const wxString& name)
{
    // The base was default-constructed, so the window itself comes into being here; the buttons
    // and the list need it as their parent.
    Create(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxSUNKEN_BORDER, name);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    addButton = makeButton("Add colour mapping", "icons/22x22/edit_add.png", "Add a colour mapping");
    deleteButton =
        makeButton("Delete colour mapping", "icons/22x22/editdelete.png", "Delete the selected colour mapping");
    editButton = makeButton("Edit colour mapping", "icons/22x22/edit.png", "Edit the selected colour mapping");
    for (wxButton* button : {addButton, deleteButton, editButton})
        buttons->Add(button, 0);
    sizer->Add(buttons, 0);
    list = new ColourMappingListCtrl(this);
    list->SetToolTip(_("Maps source colours to desired (target) colours"));
    list->SetHelpText(_("Maps source colours to desired (target) colours. A colour transformation is calculated "
                        "that best matches these colour mappings."));
    sizer->Add(list, 1, wxEXPAND);
    SetSizer(sizer);

    // The dialog's parent is the top-level window, so it may go before or after this panel; the
    // weak reference turns null when it is destroyed.
    auto* dialog = new ColourMappingEditorDialog(getBaseWindow(this));
    editor = dialog;
    // The model takes references to the list and to the editor's own model, so both must exist by
    // now.
    model = std::make_unique<ColourMappingPanelModel>(*list, dialog->getModel(), *this, globalUndoStack);
    model->setPrompt(std::make_shared<WxCommonPrompt>(this));
    // The handler holds a plain pointer to this panel, which is why the destructor takes it back.
    dialog->setCloseHandler([this] { model->onEditorClosed(); });

    addButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { model->onAdd(); });
    deleteButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { model->onDelete(); });
    editButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { model->onEdit(); });
    list->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent& event) {
        event.Skip();
        model->onSelectionChanged(list->getSelectedRow());
    });
    list->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent& event) {
        event.Skip();
        model->onRowActivated();
    });
    model->updateButtons();
}

ColourMappingPanel::~ColourMappingPanel()
{
    // An editor that outlives the panel would otherwise call a handler whose panel and model are
    // gone.
    if (editor)
        editor->setCloseHandler(nullptr);
    // The model refers to the list, a child window that the base destructor destroys later, so the
    // model goes first.
    model.reset();
}

// Label and tooltip are translated at run time. wxBU_NOTEXT keeps the label from being drawn, and
// a picture that fails to load leaves the button without one.
wxButton* ColourMappingPanel::makeButton(const char* label, const char* bitmap, const char* tooltip)
{
    auto* button = new wxButton(this, wxID_ANY, wxGetTranslation(label), wxDefaultPosition, wxDefaultSize,
                                wxBU_EXACTFIT | wxBU_NOTEXT, wxDefaultValidator, "button");
    const wxBitmap picture = loadDataBitmap(bitmap);
    if (picture.IsOk())
        button->SetBitmap(picture);
    button->SetToolTip(wxGetTranslation(tooltip));
    return button;
}

void ColourMappingPanel::addColourAdjustController(
    const std::shared_ptr<ProcessingEngine::ColourAdjustController>& controller)
{
    model->addColourAdjustController(controller);
}

void ColourMappingPanel::addRecalcEventListener(RecalcEventListener* listener)
{
    model->addRecalcEventListener(listener);
}

void ColourMappingPanel::setImage(const std::shared_ptr<ProcessingEngine::Image>& image)
{
    model->setImage(image);
}

void ColourMappingPanel::endEditorVisit()
{
    model->endEditorVisit();
}

void ColourMappingPanel::setPrompt(std::shared_ptr<CommonPrompt> prompt)
{
    if (prompt)
        model->setPrompt(std::move(prompt));
}

// Opening and closing are handled alike, and the project is not read: the image itself comes
// through setImage.
void ColourMappingPanel::imageOpened(ImageProject*)
{
    model->imageReplaced();
}

void ColourMappingPanel::imageClosed(ImageProject*)
{
    model->imageReplaced();
}

// ---- ColourMappingPanelView

bool ColourMappingPanel::isEditorShown() const
{
    // A destroyed editor counts as not shown.
    return editor && editor->IsShown();
}

void ColourMappingPanel::showEditor(const std::shared_ptr<ColourMapping>& mapping, int row, bool isNew,
                                    const std::shared_ptr<ProcessingEngine::Image>& image)
{
    if (editor)
        editor->editColourMapping(mapping, row, isNew, image);
}

void ColourMappingPanel::hideEditor()
{
    if (editor)
        editor->Hide();
}

void ColourMappingPanel::endEditorEdit()
{
    if (editor)
        editor->endEdit();
}

void ColourMappingPanel::refreshEditor()
{
    if (editor)
        editor->refresh();
}

int ColourMappingPanel::getSelectedRow() const
{
    return list->getSelectedRow();
}

// A row outside the list clears the selection: with 3 rows, 0 to 2 select a row, while -1 and 3
// select nothing.
void ColourMappingPanel::selectRow(int row)
{
    if (row < 0 || row >= list->getRowCount())
        list->UnselectAll();
    else
        list->Select(list->getModel()->GetItem(static_cast<unsigned>(row)));
}

void ColourMappingPanel::setListImage(const std::shared_ptr<ProcessingEngine::Image>& image)
{
    list->setImage(image, nullptr);
}

void ColourMappingPanel::clearList()
{
    list->clearColourMappings();
}

void ColourMappingPanel::showButtonStates(bool addEnabled, bool deleteEnabled, bool editEnabled)
{
    addButton->Enable(addEnabled);
    deleteButton->Enable(deleteEnabled);
    editButton->Enable(editEnabled);
}

void ColourMappingPanel::focusPanel()
{
    SetFocus();
}

} // namespace GUI
