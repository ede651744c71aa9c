#include "GUI/display/wx/SimpleImagePreview.h"

#include "GUI/common/wx/GLContextMaker.h"
#include "GUI/common/wx/WindowHelpers.h"
#include "GUI/display/wx/IDPPictureProgram.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "foundation/Exception.h"
#include "foundation/GLException.h"
#include "foundation/GLSupport.h"
#include "foundation/Image.h"
#include "foundation/TiledImageGPU.h"

#include <GL/glew.h>

#include <wx/dcclient.h>
#include <wx/log.h>

#include <algorithm>
#include <exception>

namespace GUI
{
namespace
{
const int kPreviewGLAttributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, 0};

/// The shared context, or the exception that says there is none.
std::shared_ptr<wxGLContext> requireSharedContext()
{
    std::shared_ptr<wxGLContext> shared = getSharedGLContext();
    if (!shared)
        throw Exception(ET_NULL_POINTER, "No OpenGL context provided");
    return shared;
}
} // namespace

SimpleImagePreview::SimpleImagePreview(wxWindow* parent, const wxString& name)
    // The context is checked before the window exists, so that a refusal
    // leaves nothing behind in the parent.
    : wxGLCanvas((requireSharedContext(), parent), wxID_ANY, kPreviewGLAttributes, wxDefaultPosition, wxDefaultSize,
                 wxFULL_REPAINT_ON_RESIZE, name)
{
    // As the panels': PlatformDefaults for a direct context on X11, and a
    // compatibility profile (fixed-function drawing).
    wxGLContextAttrs attributes;
    attributes.PlatformDefaults().CompatibilityProfile().EndList();
    context = GLContextMaker::make(this, requireSharedContext().get(), attributes);
    pictureProgram = std::make_unique<IDPPictureProgram>();
    Bind(wxEVT_PAINT, &SimpleImagePreview::onPaint, this);
    Bind(wxEVT_SIZE, &SimpleImagePreview::onSize, this);
}

SimpleImagePreview::~SimpleImagePreview() = default;

void SimpleImagePreview::setImage(std::shared_ptr<ProcessingEngine::Image> newImage)
{
    image = std::move(newImage);
    displayImage = std::dynamic_pointer_cast<ProcessingEngine::TiledImageGPU>(image);
    if (image)
        refit();
}

void SimpleImagePreview::clearImage()
{
    image.reset();
    displayImage.reset();
}

void SimpleImagePreview::refit()
{
    // In the canvas's device pixels, which OpenGL draws (twice the toolkit's
    // on a screen GTK scales by 2).
    const wxSize client = ToPhys(GetClientSize());
    fit = calcSimpleImagePreviewFit(client.x, client.y, image->getWidth(), image->getHeight());
}

void SimpleImagePreview::onSize(wxSizeEvent& event)
{
    if (image) {
        refit();
        // A copy made for the old size is made again at the next repaint.
        if (displayImage != image)
            displayImage.reset();
    }
    event.Skip();
}

void SimpleImagePreview::makeScaledCopy()
{
    const unsigned cw = std::max(1u, static_cast<unsigned>(image->getWidth() * fit.scale + 0.5));
    const unsigned ch = std::max(1u, static_cast<unsigned>(image->getHeight() * fit.scale + 0.5));
    auto copy = std::make_shared<ProcessingEngine::TiledImageGPU>(
        cw, ch, image->getPixelFormat(), image->getPixelElementType(), false, image->getColourSpace(), nullptr);
    copy->copyScaled(*image, fit.scale, fit.scale);
    displayImage = copy;
}

void SimpleImagePreview::render()
{
    draw();
    SwapBuffers();
}

void SimpleImagePreview::draw()
{
    if (!context || !SetCurrent(*context))
        throw ProcessingEngine::GLException("No valid OpenGL context", "", 6);
    ProcessingEngine::GlewInit();
    const wxSize client = ToPhys(GetClientSize());
    glViewport(0, 0, client.x, client.y);
    glScissor(0, 0, client.x, client.y);
    const wxColour background = GetBackgroundColour();
    glClearColor(background.Red() / 255.0f, background.Green() / 255.0f, background.Blue() / 255.0f,
                 background.Alpha() / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (image) {
        if (!displayImage)
            makeScaledCopy();
        if (displayImage) {
            const double s = displayImage == image ? fit.scale : 1.0;
            // Textures are modulated by the current colour.
            ProcessingEngine::setOpaqueWhite();
            IDPPictureStyle style;
            style.checkerOriginX = fit.offsetX;
            style.checkerOriginY = fit.offsetY;
            style.checkSize =
                IDPPictureStyle::kCheckSize * std::max(1, static_cast<int>(GetContentScaleFactor() + 0.5));
            pictureProgram->draw(style, 1.0f, [&] { displayImage->drawGL(fit.offsetX, fit.offsetY, s); });
        }
    }
    glFinish();
}

void SimpleImagePreview::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!IsShownOnScreen())
        return;
    // An error here cannot go through a dialog inside the paint: the log
    // shows it once the paint is over.
    try {
        render();
    } catch (...) {
        logErrorAfterEvent(this, std::current_exception());
    }
}

} // namespace GUI
