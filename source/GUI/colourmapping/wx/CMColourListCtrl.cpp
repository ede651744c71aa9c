/*
 * Shows the colour presets as rows of a single-selection list and tells listeners which entry was
 * chosen or changed. Rows and the entries vector are filled together, so a row number is also an
 * index into entries. Two flags keep the program's own actions from looking like the user's: one
 * mutes selection events, the other mutes reports while entries are loaded from a mapping. Changes
 * are passed on only for the current entry, so code that selects a row quietly must also set
 * currentEntry.
 */
#include "GUI/colourmapping/wx/CMColourListCtrl.h"

#include "GUI/colourmapping/CMColourPreset.h"
#include "GUI/colourmapping/wx/CMColourListCtrlListener.h"
#include "GUI/colourmapping/wx/CMColourListEntry.h"
#include "GUI/colourmapping/wx/CMColourListEntryIR.h"
#include "GUI/colourmapping/wx/CMColourRenderer.h"
#include "GUI/colourmapping/wx/CMPopupFrame.h"
#include "foundation/Exception.h"

#include <wx/intl.h>
#include <wx/settings.h>

#include <algorithm>

namespace GUI
{

CMColourListCtrl::CMColourListCtrl(wxWindow* parent)
    : wxDataViewListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxDV_NO_HEADER | wxDV_ROW_LINES | wxDV_SINGLE)
{
    AppendColumn(new wxDataViewColumn(_("Colour"), new CMColourRenderer(), 0, wxCOL_WIDTH_AUTOSIZE, wxALIGN_LEFT,
                                      wxDATAVIEW_COL_RESIZABLE | wxDATAVIEW_COL_REORDERABLE));
    Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &CMColourListCtrl::onSelectionChanged, this);
    Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &CMColourListCtrl::onItemActivated, this);
}

CMColourListCtrl::~CMColourListCtrl()
{
    listeners.clear();
}

void CMColourListCtrl::addPresetEntries()
{
    const auto& presets = CMColourPreset::presets();
    for (int row = 0; row < static_cast<int>(presets.size()); ++row) {
        const wxString name = wxGetTranslation(wxString::FromUTF8(presets[row].name));
        // The region and custom entries are remembered separately because loadColourMapping
        // refills just these two from the mapping.
        if (row == CMColourPreset::ROW_IMAGE_REGION) {
            regionEntry = std::make_shared<CMColourListEntryIR>(this, name, presets[row], row);
            appendColourEntry(regionEntry);
            continue;
        }
        auto entry = std::make_shared<CMColourListEntry>(this, name, presets[row], row);
        if (row == CMColourPreset::ROW_CUSTOM)
            customEntry = entry;
        appendColourEntry(entry);
    }
}

void CMColourListCtrl::appendColourEntry(const std::shared_ptr<CMColourListEntry>& entry)
{
    if (!entry)
        throw Exception(ET_NULL_POINTER, "A NULL pointer was passed to GUI::CMColourListCtrl::appendColourEntry");
    // The row carries only a raw pointer, so this vector must own the entry for as long as the row
    // exists.
    entries.push_back(entry);
    wxVector<wxVariant> values;
    values.push_back(wxVariant(static_cast<void*>(entry.get())));
    AppendItem(values);
}

std::shared_ptr<CMColourListEntry> CMColourListCtrl::getColourEntry(int row) const
{
    // wxNOT_FOUND is negative and so gives null here, which lets callers pass a selected row
    // unchecked.
    if (row < 0 || row >= static_cast<int>(entries.size()))
        return nullptr;
    return entries[row];
}

int CMColourListCtrl::getSelectedRowIndex() const
{
    return GetSelectedRow();
}

int CMColourListCtrl::getWidestRowWidth() const
{
    int widest = 0;
    for (const auto& entry : entries) {
        CMColourRenderer renderer;
        renderer.SetValue(wxVariant(static_cast<void*>(entry.get())));
        widest = std::max(widest, renderer.GetSize().x);
    }
    // Adds a margin and room for the vertical scrollbar. At 100 % scaling, a widest row of 120
    // pixels and a 17 pixel bar give 120 + 16 + 17 = 153.
    return widest + FromDIP(16) + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
}

wxRect CMColourListCtrl::getRowRect(int row) const
{
    return GetItemRect(RowToItem(row));
}

void CMColourListCtrl::selectQuietly(int row)
{
    // While this is set, onSelectionChanged returns early, so a selection made by the program is
    // not applied to the mapping as if the user had clicked.
    selecting = true;
    if (row < 0)
        UnselectAll();
    else
        SelectRow(row);
    selecting = false;
}

void CMColourListCtrl::setColourMapping(const std::shared_ptr<ColourMapping>& mapping, bool target)
{
    if (!mapping) {
        selectQuietly(-1);
        return;
    }
    loadColourMapping(mapping, target);
    const int row = CMColourPreset::rowForSide(*mapping, target);
    const auto entry = getColourEntry(row);
    if (!entry) {
        selectQuietly(-1);
        return;
    }
    selectQuietly(row);
    // The quiet selection bypasses the handler that normally sets this, and without it
    // colourEntryChanged would drop the entry's later changes.
    currentEntry = entry;
}

void CMColourListCtrl::loadColourMapping(const std::shared_ptr<ColourMapping>& mapping, bool target)
{
    // Entries may report changes while they are filled; passing those on would write the mapping's
    // own colour back to it as a new edit.
    updating = true;
    try {
        if (customEntry)
            customEntry->setFromColourMapping(mapping, target);
        if (regionEntry)
            regionEntry->setFromColourMapping(mapping, target);
    } catch (...) {
        // The flag must be cleared on failure too, or every later report would be swallowed.
        updating = false;
        throw;
    }
    updating = false;
    Refresh();
}

bool CMColourListCtrl::openImageRegion(const std::string& fileName)
{
    if (!regionEntry)
        throw Exception(ET_UNKNOWN, "Image region editor is missing");
    const int row = regionEntry->getColourEntryId();
    // No listener hears of this selection. The region entry still becomes current, so that changes
    // it reports from here on, such as during the loading below, pass the test in
    // colourEntryChanged.
    selectQuietly(row);
    currentEntry = regionEntry;
    // Opening toggles: a pop-up already shown stays open for the file.
    if (!regionEntry->getEditorWindow() || !regionEntry->getEditorWindow()->IsShown())
        regionEntry->openEditor(this, getRowRect(row));
    const bool loaded = regionEntry->openImage(fileName);
    // If the file cannot be loaded the pop-up is closed, but the region row stays selected.
    if (!loaded)
        regionEntry->hideEditor();
    return loaded;
}

void CMColourListCtrl::addListener(CMColourListCtrlListener* listener)
{
    if (listener)
        listeners.push_back(listener);
}

void CMColourListCtrl::colourEntryChanged(CMColourListEntry* entry, bool final)
{
    if (updating || !currentEntry || entry != currentEntry.get())
        return;
    const int row = GetSelectedRow();
    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i]->colourEntryChanged(this, entry, row, final);
}

void CMColourListCtrl::onSelectionChanged(wxDataViewEvent& event)
{
    event.Skip();
    if (selecting)
        return;
    const int row = GetSelectedRow();
    if (row == wxNOT_FOUND) {
        // Losing the selection is reported as a null entry with row -1.
        if (!updating)
            for (size_t i = 0; i < listeners.size(); ++i)
                listeners[i]->colourEntrySelected(this, nullptr, -1);
        if (currentEntry && currentEntry->isEditable())
            currentEntry->hideEditor();
        currentEntry.reset();
        return;
    }
    const auto entry = getColourEntry(row);
    // A repeated event for the current entry stops here; otherwise it would close the entry's open
    // editor and apply its colour again.
    if (entry == currentEntry)
        return;
    if (currentEntry && currentEntry->isEditable())
        currentEntry->hideEditor();
    currentEntry = entry;
    // Listeners are told last, when the old editor is hidden and currentEntry is already the new
    // one, so a change the entry reports during their calls is not dropped.
    if (!updating)
        for (size_t i = 0; i < listeners.size(); ++i)
            listeners[i]->colourEntrySelected(this, entry.get(), entry ? row : -1);
}

void CMColourListCtrl::onItemActivated(wxDataViewEvent& event)
{
    const int row = GetSelectedRow();
    const auto entry = getColourEntry(row);
    // The row's rectangle is handed over with the open request; for rows without an editor the
    // event goes on to the default handling.
    if (entry && entry->isEditable())
        entry->openEditor(this, getRowRect(row));
    else
        event.Skip();
}

} // namespace GUI
