#pragma once

#include <wx/dataview.h>

#include <memory>

namespace GUI
{
class CMColourListEntry;
}

/// The inert cell of a colour list's one column: the entry's name beside its
/// swatch, drawn by the entry. The cell value is a plain pointer to the entry
/// ("void*"); the renderer keeps the entry alive while it holds it. GUI
/// thread only.
class CMColourRenderer : public wxDataViewCustomRenderer
{
public:
    CMColourRenderer();

    /// False (and no entry) for a null pointer or another type.
    bool SetValue(const wxVariant& value) override;
    bool GetValue(wxVariant& value) const override;
    /// 60 x 16 without an entry; else the name's width plus one row height
    /// (for the swatch) plus 1, by one row height (text height, descent and
    /// leading of the name in the default font).
    wxSize GetSize() const override;
    bool Render(wxRect cell, wxDC* dc, int state) override;

    const std::shared_ptr<GUI::CMColourListEntry>& getEntry() const { return entry; }

private:
    std::shared_ptr<GUI::CMColourListEntry> entry;
};
