/*
 * Draws image regions through one picture program in the current picture style, and marks the crop
 * rectangle with dimmed bands and a white outline. The rectangle is plain state: setCropRect
 * stores it, getCropRect decides whether it counts, and drawCropSurround starts from that answer.
 * The bands take the same drawPicture path as any other picture, so their style matches, and only
 * the brightness differs.
 */
#include "GUI/display/wx/ImageDisplayPanelRenderer.h"

#include "GUI/display/IDPCropSurround.h"
#include "GUI/display/wx/IDPPictureProgram.h"
#include "foundation/GLAttribScope.h"
#include "foundation/GLMatrixScope.h"
#include "foundation/GLSupport.h"
#include "foundation/Image.h"

#include <GL/glew.h>
#include <GL/glu.h>

namespace GUI
{

ImageDisplayPanelRenderer::ImageDisplayPanelRenderer() : pictureProgram(std::make_unique<IDPPictureProgram>()) {}

// Defined here, where IDPPictureProgram is a complete type, because the header only
// forward-declares it and unique_ptr needs the full type to delete it.
ImageDisplayPanelRenderer::~ImageDisplayPanelRenderer() = default;

void ImageDisplayPanelRenderer::drawPicture(ProcessingEngine::Image& image, double srcX, double srcY, double dstW,
                                            double dstH, double dstX, double dstY, const double* matrix, double scale,
                                            float brightness)
{
    pictureProgram->draw(pictureStyle, brightness,
                         [&] { image.drawGLMatrix2x2(srcX, srcY, dstW, dstH, dstX, dstY, matrix, scale, true); });
}

void ImageDisplayPanelRenderer::attachToPanel(ImageDisplayPanel* /*panel*/) {}

void ImageDisplayPanelRenderer::detachFromPanel(ImageDisplayPanel* /*panel*/) {}

bool ImageDisplayPanelRenderer::getCropRect(double* x, double* y, double* width, double* height) const
{
    // Only a negative size means no rectangle: a width of 0 still returns true, and a negative x
    // or y is a valid position. On false the outputs stay untouched.
    if (cropWidth < 0.0 || cropHeight < 0.0)
        return false;
    if (x)
        *x = cropX;
    if (y)
        *y = cropY;
    if (width)
        *width = cropWidth;
    if (height)
        *height = cropHeight;
    return true;
}

void ImageDisplayPanelRenderer::setCropRect(double x, double y, double width, double height)
{
    cropX = x;
    cropY = y;
    cropWidth = width;
    cropHeight = height;
}

bool ImageDisplayPanelRenderer::drawCropSurround(double originX, double originY, const double* matrix, double scale,
                                                 int windowWidth, int windowHeight,
                                                 const std::shared_ptr<ProcessingEngine::Image>& layer)
{
    IDPWindowRect crop;
    if (!getCropRect(&crop.x, &crop.y, &crop.width, &crop.height))
        return false;
    if (!layer)
        return true;
    const IDPCropSurround surround = calcCropSurround(crop, windowWidth, windowHeight);
    if (surround.kind != IDPCropSurround::CS_DRAW)
        return true;

    // The matrix is (cos, -sin, sin, cos), so index 2 gives the sine with a positive sign.
    const double c = matrix[0];
    const double s = matrix[2];
    {
        // A quarter of the picture, checkerboard included: the picture
        // program's brightness, or, drawn without it, the current colour
        // that modulates the texture.
        constexpr float kDimmed = 0.25f;
        ProcessingEngine::GLAttribScope saved(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TEXTURE_BIT);
        glColor4f(kDimmed, kDimmed, kDimmed, 1.0f);
        // Mesa (22.x) keeps a glColor pending in its vertex module, and the
        // draws' own attribute pushes below would then keep the pop from
        // bringing the caller's colour back: reading it settles it.
        GLfloat settled[4];
        glGetFloatv(GL_CURRENT_COLOR, settled);
        for (const IDPWindowRect& band : surround.bands) {
            // Turns the band's window corner back by the view angle and divides by the scale to
            // find the image point under it. With angle 0, scale 2 and originX 10, a band at x 100
            // starts at image x 10 + 100 / 2 = 60.
            const double sx = originX + (c * band.x + s * band.y) / scale;
            const double sy = originY + (-s * band.x + c * band.y) / scale;
            drawPicture(*layer, sx, sy, band.width, band.height, band.x, band.y, matrix, scale, kDimmed);
        }
    }

    // The outline is plain untextured geometry, so depth testing and both texture targets are
    // switched off below.
    ProcessingEngine::GLAttribScope saved(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT,
                                          GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    ProcessingEngine::GLMatrixScope matrices;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit becomes one viewport pixel with the origin at bottom left, so the outline's window
    // coordinates can be used unchanged.
    gluOrtho2D(0.0, viewport[2], 0.0, viewport[3]);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ProcessingEngine::setOpaqueWhite();
    glBegin(GL_LINE_LOOP);
    // Eight values are four x, y corners; the line loop joins the last to the first.
    for (int i = 0; i < 8; i += 2)
        glVertex2d(surround.outline[i], surround.outline[i + 1]);
    glEnd();
    return true;
}

} // namespace GUI
