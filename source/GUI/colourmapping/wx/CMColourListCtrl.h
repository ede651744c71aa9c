#pragma once

#include "GUI/colourmapping/wx/CMColourListEntryListener.h"

#include <wx/dataview.h>

#include <memory>
#include <string>
#include <vector>

namespace GUI
{

class CMColourListCtrlListener;
class CMColourListEntry;
class CMColourListEntryIR;
class ColourMapping;

/// The colours one side of a mapping can take, one entry a row: "White",
/// "Black", "Skin (any ethnicity)", "Custom colour" and "Image region"
/// (`addPresetEntries`); the row number is the colour entry id a side keeps.
/// Selecting a row tells the listeners (which apply the entry); showing a
/// mapping side selects the entry its colour came from without telling them.
/// Double-click or Enter on an editable row opens (or closes) its pop-up.
///
/// A child window owned by its parent; it owns its entries. Listeners are
/// plain pointers that must outlive it. GUI thread only.
class CMColourListCtrl : public wxDataViewListCtrl, public CMColourListEntryListener
{
public:
    /// No header, alternating row colours, one "Colour" column; no entries.
    explicit CMColourListCtrl(wxWindow* parent);
    ~CMColourListCtrl() override;

    /// Appends the five preset entries in row order.
    void addPresetEntries();
    /// Throws `Exception` `ET_NULL_POINTER` "A NULL pointer was passed to
    /// GUI::CMColourListCtrl::appendColourEntry" for an empty entry.
    void appendColourEntry(const std::shared_ptr<CMColourListEntry>& entry);
    /// Empty for a row outside the list.
    std::shared_ptr<CMColourListEntry> getColourEntry(int row) const;

    /// Loads the editable entries from the mapping side and selects the entry
    /// the side's colour came from, as the current entry, without telling the
    /// listeners. No mapping: nothing is selected.
    virtual void setColourMapping(const std::shared_ptr<ColourMapping>& mapping, bool target);
    /// Loads "Custom colour" and "Image region" from the mapping side without
    /// reports from them, and repaints.
    virtual void loadColourMapping(const std::shared_ptr<ColourMapping>& mapping, bool target);
    /// Selects "Image region", opens its pop-up under the row and loads the
    /// file into it; when the file cannot be loaded the pop-up is hidden
    /// again. Throws `Exception` `ET_UNKNOWN` "Image region editor is
    /// missing" without that entry.
    bool openImageRegion(const std::string& fileName);

    void addListener(CMColourListCtrlListener* listener);

    /// The current entry's changes reach the listeners (not while loading).
    void colourEntryChanged(CMColourListEntry* entry, bool final) override;

    int getSelectedRowIndex() const;
    const std::shared_ptr<CMColourListEntry>& getCurrentEntry() const { return currentEntry; }
    const std::shared_ptr<CMColourListEntry>& getCustomColourEntry() const { return customEntry; }
    const std::shared_ptr<CMColourListEntryIR>& getImageRegionEntry() const { return regionEntry; }
    /// The rectangle of the row in the list's client coordinates.
    wxRect getRowRect(int row) const;
    /// The width the list needs to show its widest row whole: the row's cell
    /// as the renderer asks for it, the view's padding around the cell and
    /// room for a vertical scroll bar.
    int getWidestRowWidth() const;

private:
    void onSelectionChanged(wxDataViewEvent& event);
    void onItemActivated(wxDataViewEvent& event);
    void selectQuietly(int row);

    std::vector<std::shared_ptr<CMColourListEntry>> entries;
    std::shared_ptr<CMColourListEntry> currentEntry;
    std::shared_ptr<CMColourListEntry> customEntry;
    std::shared_ptr<CMColourListEntryIR> regionEntry;
    std::vector<CMColourListCtrlListener*> listeners;
    bool updating = false;
    /// Set while the list selects a row itself: the toolkit may report that
    /// as a user's selection.
    bool selecting = false;
};

} // namespace GUI
