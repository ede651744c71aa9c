#pragma once

#include "GUI/display/wx/IDPRendererControlPanel.h"
#include "GUI/display/wx/IDPRendererUpdateListener.h"

class wxRadioBox;
class wxCommandEvent;

namespace GUI
{

class IDPBasicRenderer;

/// The basic renderer's control panel: a radio box "Show" choosing between
/// the original (source, display mode 1) and the processed image (mode 0).
/// It follows the renderer's changes as its update listener. The renderer is
/// known by a plain pointer that it clears itself when the renderer dies
/// first; the panel is owned by its parent window.
class IDPBasicRendererCP : public IDPRendererControlPanel, public IDPRendererUpdateListener
{
public:
    /// Starts with the renderer's own display mode selected.
    IDPBasicRendererCP(IDPBasicRenderer* renderer, wxWindow* parent);
    ~IDPBasicRendererCP() override;

    void rendererUpdated(ImageDisplayPanelRenderer* renderer, int value, void* data) override;
    bool removeEmitter(Emitter* emitter) override;

    wxRadioBox* getRadioBox() const { return radioBox; }

private:
    void onSelection(wxCommandEvent& event);

    IDPBasicRenderer* renderer;
    wxRadioBox* radioBox = nullptr;
};

} // namespace GUI
