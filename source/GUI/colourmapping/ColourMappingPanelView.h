#pragma once

#include <memory>

namespace ProcessingEngine
{
class Image;
}

namespace GUI
{

class ColourMapping;

/// What `ColourMappingPanelModel` asks of the windows around it: the editor
/// window, the list's selection and image, and the button row. The panel
/// window implements it; tests use a double that records the calls. GUI
/// thread only.
class ColourMappingPanelView
{
public:
    virtual ~ColourMappingPanelView() = default;

    virtual bool isEditorShown() const = 0;
    /// Begins a visit of the editor on the mapping (its model's `beginEdit`),
    /// shows the mapping in its controls and shows the window.
    virtual void showEditor(const std::shared_ptr<ColourMapping>& mapping, int row, bool isNew,
                            const std::shared_ptr<ProcessingEngine::Image>& image) = 0;
    virtual void hideEditor() = 0;
    /// Ends the editor's visit (its model's `endEdit`) and empties its
    /// controls.
    virtual void endEditorEdit() = 0;
    /// Shows the edited mapping's current state in the editor's controls.
    virtual void refreshEditor() = 0;

    /// The list's selected row, -1 for none.
    virtual int getSelectedRow() const = 0;
    /// Selects the row (-1: none) without a selection event of the toolkit.
    virtual void selectRow(int row) = 0;
    /// Hands the image to the list, which starts a new empty list of mappings.
    virtual void setListImage(const std::shared_ptr<ProcessingEngine::Image>& image) = 0;
    /// Empties the list (one cleared report).
    virtual void clearList() = 0;

    virtual void showButtonStates(bool addEnabled, bool deleteEnabled, bool editEnabled) = 0;
    /// Gives the panel the keyboard focus.
    virtual void focusPanel() = 0;
};

} // namespace GUI
