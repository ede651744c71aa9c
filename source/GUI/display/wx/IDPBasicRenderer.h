#pragma once

#include "GUI/display/wx/ImageDisplayPanelRenderer.h"

namespace GUI
{

/// The renderer that shows one of the panel's layers, chosen by its display
/// mode: 0 shows layer 0 (the processed image in the main frame's use), 1
/// layer 1 (the source image). With a crop rectangle only the inside shows
/// the chosen layer; the surround shows layer 1 dimmed. A mode that names no
/// layer, or an empty layer, leaves the window cleared.
class IDPBasicRenderer : public ImageDisplayPanelRenderer
{
public:
    IDPBasicRenderer() = default;

    void draw(double originX, double originY, const double* matrix, double scale, int windowWidth, int windowHeight,
              const Layers& layers) override;
    /// A new `IDPBasicRendererCP` under `parent`.
    IDPRendererControlPanel* createControlPanel(wxWindow* parent) override;

    int getDisplayMode() const { return displayMode; }
    /// Stores the mode and tells every listener (this renderer, the mode, a
    /// null data pointer), also when the mode is unchanged.
    void setDisplayMode(int mode);

private:
    int displayMode = 0;
};

} // namespace GUI
