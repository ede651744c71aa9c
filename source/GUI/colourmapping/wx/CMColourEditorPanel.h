#pragma once

#include "GUI/colourmapping/ColourMappingListener.h"
#include "GUI/colourmapping/wx/CMColourListCtrlListener.h"

#include <wx/panel.h>

#include <memory>
#include <vector>

namespace GUI
{

class CMColourEditorPanelListener;
class CMColourListCtrl;
class ColourMapping;

/// Edits one side of a mapping through a colour list: choosing a row applies
/// its colour to the side (one undo entry), a colour dragged in the custom
/// colour pop-up follows live and makes one entry at the drag's end; when the
/// side changes elsewhere the list's editable entries follow it.
///
/// A child window owned by its parent; it listens to its mapping (user value
/// 0) and leaves it when it gets another or dies. Listeners are plain pointers
/// that must outlive it. GUI thread only.
class CMColourEditorPanel : public wxPanel, public ColourMappingListener, public CMColourListCtrlListener
{
public:
    /// `side`: 0 source, 1 target.
    CMColourEditorPanel(wxWindow* parent, int side, const wxString& name);
    ~CMColourEditorPanel() override;

    /// The mapping to edit (may be empty); the list shows the entry its side
    /// came from.
    void setColourMapping(const std::shared_ptr<ColourMapping>& mapping);
    void addListener(CMColourEditorPanelListener* listener);

    void colourMappingChanged(ColourMapping* mapping, bool sourceChanged, bool targetChanged, int userValue) override;
    void colourEntrySelected(CMColourListCtrl* list, CMColourListEntry* entry, int row) override;
    void colourEntryChanged(CMColourListCtrl* list, CMColourListEntry* entry, int row, bool final) override;

    int getSide() const { return side; }
    CMColourListCtrl* getColourList() const { return colourList; }
    const std::shared_ptr<ColourMapping>& getColourMapping() const { return mapping; }

private:
    void applyEntry(CMColourListEntry* entry, bool final);

    int side;
    CMColourListCtrl* colourList = nullptr;
    std::shared_ptr<ColourMapping> mapping;
    std::vector<CMColourEditorPanelListener*> listeners;
};

} // namespace GUI
