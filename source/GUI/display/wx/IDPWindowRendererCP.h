#pragma once

#include "GUI/display/wx/IDPRendererControlPanel.h"
#include "GUI/display/wx/IDPRendererUpdateListener.h"

class CustomSpinCtrl;
class wxCommandEvent;
class wxMouseEvent;
class wxSpinEvent;
class wxToggleButton;

namespace GUI
{

class IDPWindowRenderer;

/// The see-through renderer's control panel: "Show Original Image" to hold
/// down for the source image (as the SPACE bar), the window radius, and
/// "Hide Overlay" to hold down for the image without the tools' overlays (as
/// the H key). The two toggle buttons act while the left mouse button is held
/// on them and never stay pressed; the panel follows the renderer's changes,
/// the keyboard's included, as its update listener.
///
/// The renderer is known by a plain pointer that the panel clears itself when
/// the renderer dies first; the panel is owned by its parent window. GUI
/// thread only.
class IDPWindowRendererCP : public IDPRendererControlPanel, public IDPRendererUpdateListener
{
public:
    IDPWindowRendererCP(IDPWindowRenderer* renderer, wxWindow* parent);
    ~IDPWindowRendererCP() override;

    void rendererUpdated(ImageDisplayPanelRenderer* renderer, int value, void* data) override;
    bool removeEmitter(Emitter* emitter) override;

    wxToggleButton* getShowSourceButton() const { return showSourceButton; }
    wxToggleButton* getHideOverlayButton() const { return hideOverlayButton; }
    CustomSpinCtrl* getRadiusSpin() const { return radiusSpin; }
    bool isShowSourceHeld() const { return showSourceHeld; }
    bool isHideOverlayHeld() const { return hideOverlayHeld; }

private:
    void onShowSourceClicked(wxCommandEvent& event);
    void onShowSourceDown(wxMouseEvent& event);
    void onShowSourceEnter(wxMouseEvent& event);
    void onShowSourceUp(wxMouseEvent& event);
    void onShowSourceLeave(wxMouseEvent& event);
    void onHideOverlayClicked(wxCommandEvent& event);
    void onHideOverlayDown(wxMouseEvent& event);
    void onHideOverlayEnter(wxMouseEvent& event);
    void onHideOverlayUp(wxMouseEvent& event);
    void onHideOverlayLeave(wxMouseEvent& event);
    void onRadius(wxSpinEvent& event);

    /// Layer 1 outside the window (true) or layer 0.
    void showSource(bool show);
    void hideOverlay(bool hide);

    IDPWindowRenderer* renderer;
    wxToggleButton* showSourceButton = nullptr;
    bool showSourceHeld = false;
    CustomSpinCtrl* radiusSpin = nullptr;
    wxToggleButton* hideOverlayButton = nullptr;
    bool hideOverlayHeld = false;
};

} // namespace GUI
