#pragma once

#include "GUI/colourmapping/ColourMappingPanelView.h"
#include "GUI/project/ImageProjectListener.h"

#include <wx/panel.h>
#include <wx/weakref.h>

#include <memory>

class wxButton;

namespace ProcessingEngine
{
class ColourAdjustController;
}

namespace GUI
{

class ColourMappingEditorDialog;
class ColourMappingListCtrl;
class ColourMappingPanelModel;
class CommonPrompt;
class RecalcEventListener;

/// The main window's side panel of the open photograph's colour mappings: the
/// buttons Add, Delete and Edit above the mapping list, and the one editor
/// window. Its decisions (buttons, the switch question, OK, Cancel, delete)
/// and keeping the registered colour controllers in step with the list (row
/// i is solver entry i) are a `ColourMappingPanelModel`; the panel builds the
/// windows, forwards their events and shows what the model decides.
///
/// A child window owned by its parent; the editor is a child of the panel's
/// top-level window, hidden between edits. Controllers are shared; recalc
/// listeners are plain pointers that must outlive the panel. Questions go
/// through the prompt (message boxes over the panel unless replaced). GUI
/// thread only.
class ColourMappingPanel : public wxPanel, public ImageProjectListener, public ColourMappingPanelView
{
public:
    ColourMappingPanel(wxWindow* parent, wxWindowID id, const wxString& name);
    ~ColourMappingPanel() override;

    void addColourAdjustController(const std::shared_ptr<ProcessingEngine::ColourAdjustController>& controller);
    void addRecalcEventListener(RecalcEventListener* listener);
    /// The open photograph's source image (empty: none); the list starts
    /// empty, an open edit ends, Add is enabled exactly with an image.
    void setImage(const std::shared_ptr<ProcessingEngine::Image>& image);
    /// Hides the editor and ends its visit, keeping its entries, when it is
    /// shown; the main window calls it before the history is emptied or its
    /// sub-stacks are closed.
    void endEditorVisit();
    /// Replaces the prompt (tests script answers through it); null is ignored.
    void setPrompt(std::shared_ptr<CommonPrompt> prompt);

    // ImageProjectListener
    void imageOpened(ImageProject* project) override;
    void imageClosed(ImageProject* project) override;

    ColourMappingListCtrl* getList() const { return list; }
    ColourMappingEditorDialog* getEditor() const { return editor.get(); }
    ColourMappingPanelModel* getModel() const { return model.get(); }
    wxButton* getAddButton() const { return addButton; }
    wxButton* getDeleteButton() const { return deleteButton; }
    wxButton* getEditButton() const { return editButton; }

    // ColourMappingPanelView
    bool isEditorShown() const override;
    void showEditor(const std::shared_ptr<ColourMapping>& mapping, int row, bool isNew,
                    const std::shared_ptr<ProcessingEngine::Image>& image) override;
    void hideEditor() override;
    void endEditorEdit() override;
    void refreshEditor() override;
    int getSelectedRow() const override;
    void selectRow(int row) override;
    void setListImage(const std::shared_ptr<ProcessingEngine::Image>& image) override;
    void clearList() override;
    void showButtonStates(bool addEnabled, bool deleteEnabled, bool editEnabled) override;
    void focusPanel() override;

private:
    wxButton* makeButton(const char* label, const char* bitmap, const char* tooltip);

    wxButton* addButton = nullptr;
    wxButton* deleteButton = nullptr;
    wxButton* editButton = nullptr;
    ColourMappingListCtrl* list = nullptr;
    /// A child of the top-level window; it may go first when that window is
    /// destroyed.
    wxWeakRef<ColourMappingEditorDialog> editor;
    std::unique_ptr<ColourMappingPanelModel> model;
};

} // namespace GUI
