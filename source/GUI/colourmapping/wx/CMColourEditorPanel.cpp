#include "GUI/colourmapping/wx/CMColourEditorPanel.h"

#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/wx/CMColourEditorPanelListener.h"
#include "GUI/colourmapping/wx/CMColourListCtrl.h"
#include "GUI/colourmapping/wx/CMColourListEntry.h"

#include <wx/sizer.h>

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
    colourList->addListener(this);
}

CMColourEditorPanel::~CMColourEditorPanel()
{
    listeners.clear();
}

void CMColourEditorPanel::setColourMapping(const std::shared_ptr<ColourMapping>& newMapping)
{
    if (mapping)
        mapping->removeListener(this);
    mapping = newMapping;
    if (mapping)
        mapping->addListener(this, 0);
    colourList->setColourMapping(mapping, side == 1);
}

void CMColourEditorPanel::addListener(CMColourEditorPanelListener* listener)
{
    if (listener)
        listeners.push_back(listener);
}

void CMColourEditorPanel::colourMappingChanged(ColourMapping* changed, bool sourceChanged, bool targetChanged, int)
{
    if (side == 0 ? sourceChanged : targetChanged)
        colourList->loadColourMapping(changed->sharedFromThis(), side == 1);
}

void CMColourEditorPanel::applyEntry(CMColourListEntry* entry, bool final)
{
    if (!mapping || !entry)
        return;
    entry->apply(mapping, side == 1, final);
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
