#pragma once

namespace GUI
{

class CMColourListCtrl;
class CMColourListEntry;

/// Observers of a colour list: the user selected an entry (none: -1), or the
/// current entry's colour changed in its pop-up. Not owned by the list;
/// registered listeners must outlive it.
class CMColourListCtrlListener
{
public:
    virtual ~CMColourListCtrlListener() = default;
    virtual void colourEntrySelected(CMColourListCtrl* list, CMColourListEntry* entry, int row) = 0;
    virtual void colourEntryChanged(CMColourListCtrl* list, CMColourListEntry* entry, int row, bool final) = 0;
};

} // namespace GUI
