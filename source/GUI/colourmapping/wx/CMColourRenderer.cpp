/*
 * Passes a colour entry from the list's cell value to the drawing code. `SetValue` turns the raw
 * pointer into shared ownership, and `GetSize` and `Render` then work on that entry until the next
 * value arrives.
 */
#include "GUI/colourmapping/wx/CMColourRenderer.h"

#include "GUI/colourmapping/wx/CMColourListEntry.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>

CMColourRenderer::CMColourRenderer() : wxDataViewCustomRenderer("void*", wxDATAVIEW_CELL_INERT) {}

bool CMColourRenderer::SetValue(const wxVariant& value)
{
    auto* pointer = value.GetType() == "void*" ? static_cast<GUI::CMColourListEntry*>(value.GetVoidPtr()) : nullptr;
    if (!pointer) {
        entry.reset();
        return false;
    }
    // The entry must already be held by a shared pointer, because this takes a share in that
    // ownership.
    entry = pointer->sharedFromThis();
    return true;
}

bool CMColourRenderer::GetValue(wxVariant& value) const
{
    if (!entry)
        return false;
    value = wxVariant(static_cast<void*>(entry.get()));
    return true;
}

wxSize CMColourRenderer::GetSize() const
{
    if (!entry)
        return wxSize(60, 16);
    wxMemoryDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    wxCoord width = 0, height = 0, descent = 0, leading = 0;
    dc.GetTextExtent(entry->getName(), &width, &height, &descent, &leading);
    const int row = height + descent + leading;
    // The extra width matches the text offset in the entry's `render`: a name 80 wide with a row
    // height of 18 asks for 99 x 18, and the text starts at 19.
    return wxSize(width + row + 1, row);
}

bool CMColourRenderer::Render(wxRect cell, wxDC* dc, int state)
{
    return entry ? entry->render(cell, dc, state) : false;
}
