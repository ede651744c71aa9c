/*
 * Keeps a two-item radio box and the renderer's display mode in step, in both directions. A click
 * sets the mode on the renderer, and a mode set elsewhere comes back as a listener call that moves
 * the selection. Items and modes run in opposite order: item 0 is mode 1 and item 1 is mode 0. The
 * renderer may be null from the start or become null later, so it is tested before use.
 */
#include "GUI/display/wx/IDPBasicRendererCP.h"

#include "GUI/display/wx/IDPBasicRenderer.h"

#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>

namespace GUI
{
namespace
{
// Item 0 shows the source image (mode 1), item 1 the processed one (mode 0).
int itemForMode(int mode)
{
    // Every mode other than 1 selects item 1.
    return mode == 1 ? 0 : 1;
}
} // namespace

IDPBasicRendererCP::IDPBasicRendererCP(IDPBasicRenderer* renderer, wxWindow* parent)
    : IDPRendererControlPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel"),
      renderer(renderer)
{
    if (renderer)
        renderer->addListener(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const wxString items[] = {_("&Original Image"), _("&Processed Image")};
    radioBox = new wxRadioBox(this, wxID_ANY, _("Show"), wxDefaultPosition, wxDefaultSize, 2, items, 1,
                              wxRA_SPECIFY_COLS, wxDefaultValidator, "radioBox");
    radioBox->SetSelection(itemForMode(renderer ? renderer->getDisplayMode() : 0));
    radioBox->SetHelpText(_("Selects whether the display shows the input or processed (output) images"));
    radioBox->SetToolTip(_("Select whether the input or processed (output) image is displayed"));
    sizer->Add(radioBox, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    radioBox->Bind(wxEVT_RADIOBOX, &IDPBasicRendererCP::onSelection, this);
    Centre();
}

IDPBasicRendererCP::~IDPBasicRendererCP()
{
    radioBox->Unbind(wxEVT_RADIOBOX, &IDPBasicRendererCP::onSelection, this);
    // Once removeEmitter has cleared the pointer there is no renderer left to unlink from.
    if (renderer)
        renderer->removeListener(static_cast<IDPRendererUpdateListener*>(this));
}

void IDPBasicRendererCP::onSelection(wxCommandEvent& event)
{
    if (!renderer)
        return;
    renderer->setDisplayMode(event.GetSelection() == 0 ? 1 : 0);
}

void IDPBasicRendererCP::rendererUpdated(ImageDisplayPanelRenderer* /*renderer*/, int value, void* /*data*/)
{
    const int wanted = value == 1 ? 0 : 1;
    // SetSelection sends no wxEVT_RADIOBOX, so following the renderer does not call setDisplayMode
    // again.
    if (radioBox->GetSelection() != wanted)
        radioBox->SetSelection(wanted);
}

bool IDPBasicRendererCP::removeEmitter(Emitter* emitter)
{
    // The renderer is going (or dropped us): forget it.
    if (renderer && emitter == renderer)
        renderer = nullptr;
    return IDPRendererUpdateListener::removeEmitter(emitter);
}

} // namespace GUI
