#pragma once

#include "GUI/colourmapping/ColourMappingListener.h"
#include "GUI/colourmapping/ColourMappingRowList.h"

#include <wx/dataview.h>
#include <wx/longlong.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

class wxSpinDoubleEvent;
class wxWindowDestroyEvent;

namespace GUI
{

class CMLCUpdateListener;
class ColourMappingGGUIELayer;
class ColourMappingListModel;
class ImageDisplayPanel;

/// The list of the open image's colour mappings: a single-selection data
/// view with a "Colour Mapping" column (two swatches and an arrow per row)
/// and an editable "Weight" column. It is the one place through which
/// mappings are added to, inserted into, replaced in and removed from the
/// image's list; it tells its update listeners about every change and about
/// the selected row, turns every change of a listed mapping into a modified
/// report for its row (it listens to each with the row as user value), and
/// records adding and deleting on `globalUndoStack`.
///
/// A click on the selected row's weight starts the in-place weight editor
/// once the toolkit's double-click time has passed without a second click, so
/// that a double click anywhere on a row activates the row (which opens the
/// mapping editor) rather than starting the weight editor with its first
/// click and losing its second to it.
///
/// It owns the region picking layer (list mode), which is its first update
/// listener, and installs it on the display panel given by
/// `setImageDisplayPanel`. Owned by its parent window; update listeners are
/// plain pointers that must remove themselves before they die. GUI thread
/// only.
class ColourMappingListCtrl : public wxDataViewCtrl, public ColourMappingListener, public ColourMappingRowList
{
public:
    /// An empty list with no image; the window name is "dataviewCtrl".
    explicit ColourMappingListCtrl(wxWindow* parent);
    ~ColourMappingListCtrl() override;

    // ---- ColourMappingRowList

    int addColourMapping(const std::shared_ptr<ColourMapping>& mapping, bool makeUndo) override;
    int insertColourMapping(const std::shared_ptr<ColourMapping>& mapping, int row) override;
    /// Nothing for a row outside the list.
    void removeColourMapping(int row, bool makeUndo) override;
    /// Empty for a row outside the list.
    std::shared_ptr<ColourMappingListModelNode> getColourMapping(int row) override;
    int getRowCount() const override;
    const std::shared_ptr<ProcessingEngine::Image>& getImage() const override { return image; }
    void addUpdateListener(CMLCUpdateListener* listener) override;
    bool removeUpdateListener(CMLCUpdateListener* listener) override;

    /// Stores the row object at `row` and reports the row modified; nothing
    /// for a row outside the list. The control keeps listening to the mapping
    /// it registered for that row.
    void updateColourMapping(const std::shared_ptr<ColourMappingListModelNode>& node, int row) override;
    /// Drops every row (one cleared report, no selection report) and stops
    /// listening to their mappings.
    void clearColourMappings();
    /// Takes the image and `model` (a new empty model when null); the
    /// selection is cleared without a report and every update listener hears
    /// `listModelChanged`.
    void setImage(const std::shared_ptr<ProcessingEngine::Image>& newImage, ColourMappingListModel* newModel);
    /// Moves the region picking layer from the previous panel to this one
    /// (none: it is only removed). The panel must outlive the control or be
    /// destroyed as a window (the control forgets it then).
    void setImageDisplayPanel(ImageDisplayPanel* panel);
    ImageDisplayPanel* getImageDisplayPanel() const { return displayPanel; }

    /// Selects the item and reports the selection when it changed.
    void Select(const wxDataViewItem& item) override;
    /// Unselects every row and reports the selection when it changed.
    void UnselectAll() override;
    /// The selected row, -1 for none.
    int getSelectedRow() const;
    int getReportedRow() const { return reportedRow; }
    ColourMappingListModel* getModel() const { return model.get(); }
    const std::shared_ptr<ColourMappingGGUIELayer>& getLayer() const { return layer; }
    /// Closes an in-place editor without taking its value once more (the
    /// weight follows the editor as it changes) and drops an edit a click
    /// asked for: the window is going.
    void endInPlaceEditing();
    /// The in-place weight editor the weight column made last; null before.
    wxWindow* getWeightEditor() const { return weightEditor; }

    /// A mapping of the list changed: its row is reported modified.
    void colourMappingChanged(ColourMapping* mapping, bool sourceChanged, bool targetChanged, int userValue) override;

    // ---- Called by the model and the weight column.

    void reportAdded(const std::shared_ptr<ColourMapping>& mapping, int row);
    void reportRemoved(int row);
    void reportModified(const std::shared_ptr<ColourMapping>& mapping, int row);
    void reportCleared();
    /// Registers again with every row's mapping from `row` on, under its
    /// current row number.
    void reindexFrom(int row);
    /// The weight column made a new in-place editor: its value changes reach
    /// the selected row's weight while the user spins or types.
    void setWeightEditor(wxWindow* editor);

private:
    void checkSelection();
    /// The toolkit starts an in-place editor: a start this list did not ask
    /// for waits out the double-click time (`deferredEdit`).
    void onStartEditing(wxDataViewEvent& event);
    void onDeferredEdit(wxTimerEvent& event);
    void onSelectionChanged(wxDataViewEvent& event);
    void onWeightEditorChanged(wxSpinDoubleEvent& event);
    void onDisplayPanelDestroyed(wxWindowDestroyEvent& event);
    void listenTo(int row);
    void stopListening(const std::shared_ptr<ColourMapping>& mapping);

    std::shared_ptr<ProcessingEngine::Image> image;
    wxObjectDataPtr<ColourMappingListModel> model;
    std::vector<CMLCUpdateListener*> updateListeners;
    wxWindow* weightEditor = nullptr;
    int reportedRow = -1;
    /// Set while rows are added, inserted or removed: the toolkit reports
    /// selection changes from inside its row updates, and the list's own
    /// check runs once its structural report has gone out.
    bool changingRows = false;
    ImageDisplayPanel* displayPanel = nullptr;
    std::shared_ptr<ColourMappingGGUIELayer> layer;
    /// Runs the in-place edit a click asked for, unless a second click made
    /// it a double click first.
    wxTimer deferredEdit;
    wxDataViewItem deferredItem;
    wxDataViewColumn* deferredColumn = nullptr;
    bool editingOnPurpose = false; // the start comes from onDeferredEdit
    wxLongLong selectedAt = 0;     // when a person last changed the selection (ms)
};

} // namespace GUI
