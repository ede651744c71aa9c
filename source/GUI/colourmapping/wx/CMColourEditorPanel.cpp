/*
 * Ties a colour list to one side of a mapping in both directions. Entries chosen or changed in the
 * list go through applyEntry to the mapping and then to the panel's listeners, while changes of
 * the mapping arrive in colourMappingChanged and reload the list. Nothing is applied until
 * setColourMapping has supplied a mapping.
 */
#include "GUI/colourmapping/wx/CMColourEditorPanel.h"

#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/wx/CMColourEditorPanelListener.h"
#include "GUI/colourmapping/wx/CMColourListCtrl.h"
#include "GUI/colourmapping/wx/CMColourListEntry.h"

#include <wx/sizer.h>

#include <algorithm>

namespace GUI
{

CMColourEditorPanel::CMColourEditorPanel(wxWindow* parent, int theSide, const wxString& name) : side(theSide)
{
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    colourList = new CMColourListCtrl(this);
    colourList->SetMinSize(FromDIP(wxSize(100, 150)));
    sizer->Add(colourList, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    colourList->addPresetEntries();
    // At least as wide as the widest row, so that no name is cut.
    colourList->SetMinSize(wxSize(std::max(FromDIP(100), colourList->getWidestRowWidth()), FromDIP(150)));
    colourList->addListener(this);
}

CMColourEditorPanel::~CMColourEditorPanel()
{
    listeners.clear();
}

void CMColourEditorPanel::setColourMapping(const std::shared_ptr<ColourMapping>& newMapping)
{
    // Leaving before joining keeps the panel registered once even when the same mapping is set
    // again.
    if (mapping)
        mapping->removeListener(this);
    mapping = newMapping;
    if (mapping)
        mapping->addListener(this, 0);
    // An empty mapping is passed on too, which makes the list drop its selection.
    colourList->setColourMapping(mapping, side == 1);
}

void CMColourEditorPanel::addListener(CMColourEditorPanelListener* listener)
{
    if (listener)
        listeners.push_back(listener);
}

void CMColourEditorPanel::colourMappingChanged(ColourMapping* changed, bool sourceChanged, bool targetChanged, int)
{
    // A change of the other side alone leaves the list as it is.
    if (side == 0 ? sourceChanged : targetChanged)
        colourList->loadColourMapping(changed->sharedFromThis(), side == 1);
}

void CMColourEditorPanel::applyEntry(CMColourListEntry* entry, bool final)
{
    // The entry is null when the list lost its selection; the mapping then keeps its colour and no
    // listener is told.
    if (!mapping || !entry)
        return;
    entry->apply(mapping, side == 1, final);
    // Going by index stays valid if a listener adds another one during its call, which could
    // invalidate iterators.
    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i]->colourApplied(this, side, final);
}

void CMColourEditorPanel::colourEntrySelected(CMColourListCtrl*, CMColourListEntry* entry, int)
{
    applyEntry(entry, true);
}

void CMColourEditorPanel::colourEntryChanged(CMColourListCtrl*, CMColourListEntry* entry, int, bool final)
{
    applyEntry(entry, final);
}

} // namespace GUI
