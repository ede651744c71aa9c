/*
 * Paints one colour mapping by lending the whole client area to a renderer the control owns. The
 * mapping is kept here for the paint handler's check and also handed to the renderer.
 */
#include "GUI/colourmapping/wx/ColourMappingDisplayCtrl.h"

#include "GUI/colourmapping/wx/ColourMappingRenderer.h"

#include <wx/dcbuffer.h>

namespace GUI
{

ColourMappingDisplayCtrl::ColourMappingDisplayCtrl(wxWindow* parent)
    : renderer(std::make_unique<ColourMappingRenderer>())
{
    // The control paints every pixel itself; set before the window exists.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const wxSize size = parent->FromDIP(wxSize(150, 50));
    Create(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_NONE, wxDefaultValidator, "control");
    SetMinSize(size);
    Bind(wxEVT_PAINT, &ColourMappingDisplayCtrl::onPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &ColourMappingDisplayCtrl::onEraseBackground, this);
}

// Defined here, where ColourMappingRenderer is complete, as the unique_ptr has to delete it.
ColourMappingDisplayCtrl::~ColourMappingDisplayCtrl() = default;

void ColourMappingDisplayCtrl::setColourMapping(const std::shared_ptr<ColourMapping>& newMapping)
{
    mapping = newMapping;
    renderer->setColourMapping(newMapping);
    Refresh(true);
}

void ColourMappingDisplayCtrl::onPaint(wxPaintEvent&)
{
    // Constructed before the check, because wxWidgets requires a paint DC in every paint handler,
    // even one that draws nothing.
    wxAutoBufferedPaintDC dc(this);
    if (!mapping)
        return;
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxSize size = GetClientSize();
    renderer->Render(wxRect(0, 0, size.GetWidth(), size.GetHeight()), &dc, 0);
}

// Left empty without Skip(), so no default erase flickers before the buffered paint.
void ColourMappingDisplayCtrl::onEraseBackground(wxEraseEvent&) {}

} // namespace GUI
