#pragma once

#include "foundation/Mutexable.h"

#include <GL/glew.h>

#include <vector>

namespace ProcessingEngine
{
/// One frame-buffer object of the GL_EXT_framebuffer_object extension, with
/// optional stencil, depth and colour render buffers of its own, all owned
/// and deleted by the destructor (which must run with the context current).
///
/// Once constructed the GL objects exist and the buffer is unbound. Drawing
/// into it is bracketed by `beginDraw` / `endDraw`, which bind it and set the
/// viewport to its size, then give back the previous binding and viewport.
/// Draws of different frame buffers nest strictly: ends come in the reverse
/// order of the begins, and an end that finds another frame buffer bound
/// throws without changing anything.
///
/// The `Mutexable` part gives the frame buffer to one user at a time (see
/// `GLFrameBufferUseHandle`). All GL calls run on the thread with the current
/// context.
///
/// Misuse of the binding (end, attach or detach while another frame buffer
/// is bound) throws `GLException` code 9 "An unknown OpenGL error occurred".
class GLFrameBuffer : public Mutexable
{
public:
    /// stencilBits: 0 (none), 1, 4, 8 or 16. depthBits: 0 (none), -1 (the
    /// driver's default depth format), 16, 24 or 32. colourBufferCount colour
    /// render buffers of internal format colourFormat (callers that want none
    /// pass GL_RGBA). The bindings are the same afterwards as before.
    ///
    /// Throws `GLException` code 8 without the frame-buffer extension,
    /// `Exception` "An unknown error occurred" for a zero (or negative) width or
    /// height, `GLException` code 6 without a current context, code 5 when an
    /// object cannot be made, code 9 for an invalid number of stencil or depth
    /// bits or too many colour buffers, code 0 for other GL errors, and
    /// `Exception` kind `ET_OUT_OF_MEMORY`. A failed construction deletes what
    /// it made and leaves the bindings as they were.
    GLFrameBuffer(int stencilBits, int depthBits, int width, int height, int colourBufferCount, GLenum colourFormat);

    /// Ends an open draw of this frame buffer (when it is the bound one), then
    /// deletes the GL objects.
    ~GLFrameBuffer() override;

    /// Binds this frame buffer and sets the viewport to (0, 0, width, height),
    /// saving the previous binding and, on the attribute stack, the viewport.
    /// A second begin while this frame buffer is bound keeps the first saved
    /// binding and viewport.
    void beginDraw();

    /// Restores the viewport and the binding saved by `beginDraw`. Throws
    /// (changing nothing) when this frame buffer is not the bound one.
    void endDraw();

    /// Attaches level 0 of the texture as colour attachment 0. Only while this
    /// frame buffer is bound; otherwise throws and attaches nothing.
    void AttachTexture(GLuint texture, GLenum target);

    /// Removes the texture at the attachment point and puts this frame
    /// buffer's own render buffer for that point back (`attachRenderBuffer`).
    /// Only while this frame buffer is bound; otherwise throws.
    void DetachTexture(GLenum attachmentPoint, GLenum target);

    /// As `DetachTexture`, but also when this frame buffer is not bound: it is
    /// bound for the detach and the binding found is restored. For clean-up
    /// paths that must not throw on a misordered end of the draw.
    void detachTextureOutsideDraw(GLenum attachmentPoint, GLenum target);

    /// Puts this frame buffer's own render buffer back at the attachment
    /// point: colour render buffer i at GL_COLOR_ATTACHMENT0_EXT + i, the depth
    /// and stencil render buffers (0 when none) at their points; any other
    /// point is left alone. Acts on the bound frame buffer.
    void attachRenderBuffer(GLenum attachmentPoint);

    /// True when this frame buffer is the one bound in the current context.
    bool isBound() const;

    GLuint getName() const { return name; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    /// The sizes the driver gave the stencil and depth render buffers; 0 when
    /// there is none.
    int getStencilBits() const { return stencilBits; }
    int getDepthBits() const { return depthBits; }
    int getColourBufferCount() const { return static_cast<int>(colourRenderBuffers.size()); }
    GLenum getColourFormat() const { return colourFormat; }
    /// Colour render buffer i (0 <= i < count).
    GLuint getColourRenderBuffer(int i) const { return colourRenderBuffers.at(static_cast<std::size_t>(i)); }
    GLuint getStencilRenderBuffer() const { return stencilRenderBuffer; }
    GLuint getDepthRenderBuffer() const { return depthRenderBuffer; }

private:
    void create(int stencilBitsRequested, int depthBitsRequested, int width, int height, int colourBufferCount,
                GLenum colourFormat);
    void deleteObjects();

    GLuint name = 0;
    GLuint previousBinding = 0;
    int width = 0;
    int height = 0;
    GLuint stencilRenderBuffer = 0;
    GLuint depthRenderBuffer = 0;
    std::vector<GLuint> colourRenderBuffers;
    int stencilBits = 0;
    int depthBits = 0;
    GLenum colourFormat = GL_RGBA;
    bool viewportPushed = false;
};

/// The name of the frame buffer bound in the current context (0 for the
/// window's own).
GLuint currentFrameBufferBinding();
} // namespace ProcessingEngine
