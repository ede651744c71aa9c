#pragma once

#include "GUI/display/IDPPictureStyle.h"
#include "GUI/display/wx/IDPRendererUpdateListener.h"
#include "foundation/EventEmitter.h"

#include <memory>
#include <vector>

class wxWindow;

namespace ProcessingEngine
{
class Image;
}

namespace GUI
{

class ImageDisplayPanel;
class IDPPictureProgram;
class IDPRendererControlPanel;

/// How the image display panel puts its two layers on screen. A renderer is
/// held by shared pointer, exists independently of any panel and may be handed
/// from panel to panel; the base does not remember the panel.
///
/// The view arguments of `draw` and `drawCropSurround` are those of the
/// panel's repaint: (originX, originY) is the source-image point under the
/// window's bottom-left corner, `matrix` the four doubles (cos, -sin, sin,
/// cos) of the view's angle, `scale` window pixels per image pixel and the
/// window size the canvas's client size. Both run inside the panel's repaint
/// with its OpenGL context current, on the GUI thread.
///
/// The crop rectangle is kept in window pixels (origin bottom left); a
/// negative width or height means there is none. The panel writes it, and
/// the picture style (the checkerboard under transparent parts, whole
/// pixels), before every draw; layers are drawn in that style.
///
/// Listeners (`IDPRendererUpdateListener`) are told of every change, in
/// registration order; a listener registered twice is told twice.
class ImageDisplayPanelRenderer : public EventEmitter<ImageDisplayPanelRenderer, IDPRendererUpdateListener>
{
public:
    using Layers = std::vector<std::shared_ptr<ProcessingEngine::Image>>;

    ImageDisplayPanelRenderer();
    ~ImageDisplayPanelRenderer() override;

    /// Called by a panel that starts (stops) using this renderer; nothing in
    /// the base.
    virtual void attachToPanel(ImageDisplayPanel* panel);
    virtual void detachFromPanel(ImageDisplayPanel* panel);

    virtual void draw(double originX, double originY, const double* matrix, double scale, int windowWidth,
                      int windowHeight, const Layers& layers) = 0;

    /// A new control panel for this renderer under `parent`, which owns it
    /// (toolkit window tree); null when the renderer has none.
    virtual IDPRendererControlPanel* createControlPanel(wxWindow* parent) = 0;

    /// Dims everything outside the crop rectangle to a quarter of `layer` and
    /// outlines the rectangle in white, one pixel outside it. False when there
    /// is no crop rectangle; true otherwise (also when the layer is empty or
    /// the rectangle covers the window, drawing nothing).
    virtual bool drawCropSurround(double originX, double originY, const double* matrix, double scale, int windowWidth,
                                  int windowHeight, const std::shared_ptr<ProcessingEngine::Image>& layer);

    /// False when width or height is negative; otherwise writes through the
    /// pointers that are not null.
    bool getCropRect(double* x, double* y, double* width, double* height) const;
    void setCropRect(double x, double y, double width, double height);

    const IDPPictureStyle& getPictureStyle() const { return pictureStyle; }
    void setPictureStyle(const IDPPictureStyle& style) { pictureStyle = style; }

protected:
    /// Draws a region of `image` in the picture style:
    /// `Image::drawGLMatrix2x2` (srcX, srcY, dstW, dstH, dstX, dstY, matrix,
    /// scale, clip true), over the checkerboard, its colour times
    /// `brightness`.
    void drawPicture(ProcessingEngine::Image& image, double srcX, double srcY, double dstW, double dstH, double dstX,
                     double dstY, const double* matrix, double scale, float brightness = 1.0f);

private:
    IDPPictureStyle pictureStyle;
    std::unique_ptr<IDPPictureProgram> pictureProgram;
    double cropX = 0.0;
    double cropY = 0.0;
    double cropWidth = -1.0;
    double cropHeight = -1.0;
};

} // namespace GUI
