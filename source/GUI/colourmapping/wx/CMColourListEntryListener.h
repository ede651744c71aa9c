#pragma once

namespace GUI
{

class CMColourListEntry;

/// Told by a colour-list entry that its colour changed (through its pop-up
/// editor); `final` is false while the change goes on. The colour list
/// implements it.
class CMColourListEntryListener
{
public:
    virtual ~CMColourListEntryListener() = default;
    virtual void colourEntryChanged(CMColourListEntry* entry, bool final) = 0;
};

} // namespace GUI
