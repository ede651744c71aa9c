#pragma once

#include "GUI/display/SimpleImagePreviewFit.h"

// GLEW must come before the toolkit's OpenGL headers.
#include <GL/glew.h>

#include <wx/glcanvas.h>

#include <memory>

class wxPaintEvent;
class wxSizeEvent;

namespace ProcessingEngine
{
class Image;
class TiledImageGPU;
} // namespace ProcessingEngine

namespace GUI
{

class IDPPictureProgram;

/// A small OpenGL canvas that shows one whole image, scaled to fit with its
/// aspect ratio kept and centred, on the window's background colour, its
/// transparent parts over the display's checkerboard; no
/// scrolling, zoom, overlays or input. Its context shares objects with the
/// program's shared context (the first image display panel's), so the
/// engine's GPU images draw here directly.
///
/// A `TiledImageGPU` is drawn as it is; any other image is copied once into a
/// GPU image of preview size at the first repaint that needs it, and the copy
/// is dropped when the canvas is resized or the image replaced. The owner
/// refreshes the canvas after setting or clearing the image. A child window
/// owned by its parent; GUI thread only. Errors of the engine while copying
/// or drawing leave the repaint through the toolkit's log.
class SimpleImagePreview : public wxGLCanvas
{
public:
    /// Throws `Exception` ET_NULL_POINTER "No OpenGL context provided" when
    /// no display panel has made the shared context yet, before any window
    /// is made.
    SimpleImagePreview(wxWindow* parent, const wxString& name);
    ~SimpleImagePreview() override;

    /// Shows `image` (may be empty) from the next repaint; fits it now.
    void setImage(std::shared_ptr<ProcessingEngine::Image> image);
    void clearImage();

    std::shared_ptr<ProcessingEngine::Image> getImage() const { return image; }
    /// The image drawn: the image itself, a scaled copy, or empty until the
    /// next repaint makes one.
    std::shared_ptr<ProcessingEngine::TiledImageGPU> getDisplayImage() const { return displayImage; }
    const SimpleImagePreviewFit& getFit() const { return fit; }
    wxGLContext* getContext() const { return context.get(); }

    /// The repaint's drawing, with the preview's context made current: throws
    /// `GLException` code 6 when it cannot be (the canvas is not on screen)
    /// and whatever the engine throws.
    void render();
    /// What `render` draws, into the back buffer without showing it (its
    /// content stays defined until the next swap); throws as `render`.
    void draw();

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void refit();
    void makeScaledCopy();

    std::shared_ptr<wxGLContext> context;
    std::shared_ptr<ProcessingEngine::Image> image;
    std::shared_ptr<ProcessingEngine::TiledImageGPU> displayImage;
    SimpleImagePreviewFit fit;
    std::unique_ptr<IDPPictureProgram> pictureProgram;
};

} // namespace GUI
