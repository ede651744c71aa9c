#pragma once

#include <wx/panel.h>

namespace GUI
{

/// Base of every renderer's settings window. Made by
/// `ImageDisplayPanelRenderer::createControlPanel` under a parent that owns it
/// (the toolkit's window tree); it has nothing of its own.
class IDPRendererControlPanel : public wxPanel
{
public:
    IDPRendererControlPanel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                            const wxString& name)
        : wxPanel(parent, id, position, size, style, name)
    {}
};

} // namespace GUI
