/*
 * Clears the window, draws the layer chosen by the display mode, clipped to the crop rectangle if
 * there is one, and then draws the surround. A mode change is stored before the listeners are
 * told, so a listener that reads the mode back gets the new one.
 */
#include "GUI/display/wx/IDPBasicRenderer.h"

#include "GUI/display/wx/IDPBasicRendererCP.h"
#include "foundation/GLAttribScope.h"
#include "foundation/Image.h"

#include <GL/glew.h>

namespace GUI
{

void IDPBasicRenderer::draw(double originX, double originY, const double* matrix, double scale, int windowWidth,
                            int windowHeight, const Layers& layers)
{
    glClear(GL_COLOR_BUFFER_BIT);
    if (displayMode < 0 || displayMode >= static_cast<int>(layers.size()) || !layers[displayMode])
        return;
    double x = 0, y = 0, w = 0, h = 0;
    const bool cropped = getCropRect(&x, &y, &w, &h);
    {
        // This block closes before the surround is drawn, because the surround lies outside the
        // rectangle that the scissor test lets through.
        ProcessingEngine::GLAttribScope scissor(cropped ? GL_SCISSOR_BIT : 0);
        if (cropped) {
            glScissor(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w), static_cast<GLsizei>(h));
            glEnable(GL_SCISSOR_TEST);
        }
        drawPicture(*layers[displayMode], originX, originY, windowWidth, windowHeight, 0.0, 0.0, matrix, scale);
    }
    if (cropped) {
        // With fewer than two layers the surround is drawn from a null source.
        const std::shared_ptr<ProcessingEngine::Image> source = layers.size() > 1 ? layers[1] : nullptr;
        drawCropSurround(originX, originY, matrix, scale, windowWidth, windowHeight, source);
    }
}

IDPRendererControlPanel* IDPBasicRenderer::createControlPanel(wxWindow* parent)
{
    return new IDPBasicRendererCP(this, parent);
}

void IDPBasicRenderer::setDisplayMode(int mode)
{
    displayMode = mode;
    notifyListeners([this, mode](IDPRendererUpdateListener& l) { l.rendererUpdated(this, mode, nullptr); });
}

} // namespace GUI
