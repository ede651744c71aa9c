/*
 * Builds an off-screen framebuffer with optional stencil, depth and colour renderbuffers, and
 * switches drawing to it and back. beginDraw remembers the current binding in previousBinding and
 * saves the viewport; endDraw restores both, so draws on several framebuffers must nest. A texture
 * can take the place of a renderbuffer during a draw, and detaching it puts the renderbuffer back.
 * The calls need the OpenGL context in which the objects were made to be current.
 */
#include "foundation/GLFrameBuffer.h"

#include "foundation/Exception.h"
#include "foundation/GLException.h"
#include "foundation/GLSupport.h"

#include <new>

namespace ProcessingEngine
{
namespace
{
GLException bindingMisuse(const char* details)
{
    return GLException("An unknown OpenGL error occurred", details, 9);
}

// Keeps the details of the GL error but replaces its title and code, so that callers see a failed
// creation (code 5).
GLException creationFailure(GLenum error)
{
    const GLException glu = glErrorException(error);
    return GLException("Could not create a framebuffer object", glu.getDetails(), 5);
}

// Returns 0 for a bit count without a format, which create turns into a failure.
GLenum stencilFormat(int bits)
{
    switch (bits) {
    case 1:
        return GL_STENCIL_INDEX1_EXT;
    case 4:
        return GL_STENCIL_INDEX4_EXT;
    case 8:
        return GL_STENCIL_INDEX8_EXT;
    case 16:
        return GL_STENCIL_INDEX16_EXT;
    default:
        return 0;
    }
}

// -1 leaves the precision to OpenGL, which is one reason why create asks for the real size
// afterwards. 0 marks an unsupported count.
GLenum depthFormat(int bits)
{
    switch (bits) {
    case -1:
        return GL_DEPTH_COMPONENT;
    case 16:
        return GL_DEPTH_COMPONENT16;
    case 24:
        return GL_DEPTH_COMPONENT24;
    case 32:
        return GL_DEPTH_COMPONENT32;
    default:
        return 0;
    }
}

// Leaves the renderbuffer bound; create clears that binding after its queries.
GLint renderBufferParameter(GLuint renderBuffer, GLenum parameter)
{
    GLint value = 0;
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderBuffer);
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, parameter, &value);
    return value;
}
} // namespace

// glGetIntegerv only fills signed integers, hence the cast. A result of 0 is the default
// framebuffer.
GLuint currentFrameBufferBinding()
{
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &binding);
    return static_cast<GLuint>(binding);
}

// When create throws, the destructor does not run, so create has to delete its own objects on
// failure.
GLFrameBuffer::GLFrameBuffer(int stencilBits, int depthBits, int width, int height, int colourBufferCount,
                             GLenum colourFormat)
{
    create(stencilBits, depthBits, width, height, colourBufferCount, colourFormat);
}

// Ends a draw that is still open first, so that the caller's binding and viewport return before
// the objects are deleted. No exception may leave a destructor, hence the catch.
GLFrameBuffer::~GLFrameBuffer()
{
    try {
        if (name != 0 && isBound())
            endDraw();
    } catch (...) {
        // endDraw only throws when another frame buffer is bound, which was
        // ruled out just before.
    }
    deleteObjects();
}

// Makes the framebuffer, attaches the requested buffers and leaves the caller's framebuffer bound
// again. A request of 0 bits or 0 colour buffers means no such buffer.
void GLFrameBuffer::create(int stencilBitsRequested, int depthBitsRequested, int width, int height,
                           int colourBufferCount, GLenum colourFormat)
{
    viewportPushed = false;
    GlewInit();
    if (!GLEW_EXT_framebuffer_object) {
        throw GLException("A required OpenGL feature is unavailable for your graphics hardware",
                          "ERROR: Your OpenGL system does not support off-screen framebuffers  (the "
                          "GL_EXT_framebuffer_object extension).",
                          8);
    }
    // Read before anything is bound, since both the failure path and the normal end return to this
    // binding.
    previousBinding = currentFrameBufferBinding();
    this->width = width;
    this->height = height;
    this->colourFormat = colourFormat;
    stencilRenderBuffer = 0;
    depthRenderBuffer = 0;
    colourRenderBuffers.clear();

    // A negative size would only surface later as a GL error of glViewport.
    if (width <= 0 || height <= 0) {
        throw Exception("An unknown error occurred",
                        "ERROR: Cannot create a framebuffer with zero width and/or height");
    }
    checkGLContext();

    // Every failure from here on gives back the bindings and deletes what was
    // made, so that a failed construction leaks no GL object.
    bool frameBufferBound = false;
    // Never returns, so the code after a call to it can rely on the step having succeeded. The
    // bindings are given back before the objects are deleted.
    auto fail = [&](const Exception& exception) {
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        if (frameBufferBound)
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, previousBinding);
        deleteObjects();
        // Rethrown as its own class so that catch clauses see the right type.
        if (auto gl = dynamic_cast<const GLException*>(&exception))
            throw *gl;
        throw exception;
    };

    glGenFramebuffersEXT(1, &name);
    GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        fail(creationFailure(error));
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, name);
    frameBufferBound = true;
    error = glGetError();
    if (error != GL_NO_ERROR)
        fail(creationFailure(error));

    if (stencilBitsRequested != 0) {
        const GLenum format = stencilFormat(stencilBitsRequested);
        if (format == 0) {
            fail(GLException("An unknown OpenGL error occurred",
                             "ERROR: This application tried to create a GLFrameBuffer object with a stencil buffer "
                             "with an invalid number of bits",
                             9));
        }
        glGenRenderbuffersEXT(1, &stencilRenderBuffer);
        error = glGetError();
        if (error != GL_NO_ERROR)
            fail(creationFailure(error));
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, stencilRenderBuffer);
        // This extension requires all attached images to have the same size, so the stencil, depth
        // and colour storage share width and height.
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, width, height);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                     stencilRenderBuffer);
        error = glGetError();
        if (error != GL_NO_ERROR)
            fail(glErrorException(error));
    }

    if (depthBitsRequested != 0) {
        const GLenum format = depthFormat(depthBitsRequested);
        if (format == 0) {
            fail(GLException("An unknown OpenGL error occurred",
                             "INTERNAL ERROR: This application tried to create a GLFrameBuffer object with a depth "
                             "buffer with an invalid number of bits",
                             9));
        }
        glGenRenderbuffersEXT(1, &depthRenderBuffer);
        error = glGetError();
        if (error != GL_NO_ERROR)
            fail(creationFailure(error));
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthRenderBuffer);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, width, height);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                     depthRenderBuffer);
        error = glGetError();
        if (error != GL_NO_ERROR)
            fail(creationFailure(error));
    }

    if (colourBufferCount > 0) {
        GLint maxAttachments = 0;
        glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS_EXT, &maxAttachments);
        // Attachment points run from 0 to maxAttachments - 1, so a count equal to the limit still
        // fits.
        if (colourBufferCount > maxAttachments) {
            fail(GLException("An unknown OpenGL error occurred",
                             "INTERNAL ERROR: This application tried to create a GLFrameBuffer object with more "
                             "colour buffers than your OpenGL system allows",
                             9));
        }
        std::vector<GLuint> names;
        try {
            names.assign(static_cast<std::size_t>(colourBufferCount), 0);
        } catch (const std::bad_alloc&) {
            fail(Exception(ET_OUT_OF_MEMORY, "ERROR: Could not allocate memory for a GLFrameBuffer object"));
        }
        glGenRenderbuffersEXT(colourBufferCount, names.data());
        error = glGetError();
        if (error != GL_NO_ERROR) {
            // Names that failed to generate are not ours to delete.
            fail(creationFailure(error));
        }
        // From here deleteObjects knows the names, so a failure in the loop below also frees the
        // buffers that have no storage yet.
        colourRenderBuffers = std::move(names);
        for (int i = 0; i < colourBufferCount; ++i) {
            glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colourRenderBuffers[static_cast<std::size_t>(i)]);
            glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, colourFormat, width, height);
            // Buffer i sits at colour attachment i; attachRenderBuffer relies on the same mapping
            // to put it back.
            glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + i, GL_RENDERBUFFER_EXT,
                                         colourRenderBuffers[static_cast<std::size_t>(i)]);
            error = glGetError();
            if (error != GL_NO_ERROR)
                fail(glErrorException(error));
        }
    }

    error = glGetError();
    if (error != GL_NO_ERROR)
        fail(glErrorException(error));

    // OpenGL may choose another precision than the one requested, so the real sizes are read back.
    // A missing buffer counts as 0 bits.
    depthBits = depthRenderBuffer ? renderBufferParameter(depthRenderBuffer, GL_RENDERBUFFER_DEPTH_SIZE_EXT) : 0;
    stencilBits =
        stencilRenderBuffer ? renderBufferParameter(stencilRenderBuffer, GL_RENDERBUFFER_STENCIL_SIZE_EXT) : 0;

    // The error is fetched before the bindings are restored, so that it tells of the queries, but
    // acted on only afterwards.
    error = glGetError();
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, previousBinding);
    // Keeps fail from restoring the framebuffer binding a second time.
    frameBufferBound = false;
    if (error != GL_NO_ERROR)
        fail(glErrorException(error));
    // Outside a draw previousBinding holds this framebuffer's own name; endDraw sets it back to
    // that as well.
    previousBinding = name;
}

// Shared by the destructor and a failed create. Names are zeroed or cleared once deleted, so a
// second call does nothing, and a half-built object loses just what it has.
void GLFrameBuffer::deleteObjects()
{
    if (name != 0) {
        glDeleteFramebuffersEXT(1, &name);
        name = 0;
    }
    if (stencilRenderBuffer != 0) {
        glDeleteRenderbuffersEXT(1, &stencilRenderBuffer);
        stencilRenderBuffer = 0;
    }
    if (depthRenderBuffer != 0) {
        glDeleteRenderbuffersEXT(1, &depthRenderBuffer);
        depthRenderBuffer = 0;
    }
    if (!colourRenderBuffers.empty()) {
        glDeleteRenderbuffersEXT(static_cast<GLsizei>(colourRenderBuffers.size()), colourRenderBuffers.data());
        colourRenderBuffers.clear();
    }
}

// Without the test for 0, an object with no framebuffer would count as bound whenever the default
// framebuffer is.
bool GLFrameBuffer::isBound() const
{
    return name != 0 && currentFrameBufferBinding() == name;
}

void GLFrameBuffer::beginDraw()
{
    // When already bound, the saved binding must stay: overwriting it with this framebuffer's own
    // name would make endDraw return to itself. Nested, A saves 0 and B saves A; ending B binds A,
    // and ending A binds 0.
    if (!isBound()) {
        previousBinding = currentFrameBufferBinding();
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, name);
    }
    // A repeated begin keeps the one viewport push it made first: popping and
    // pushing again would pop whatever the caller pushed in between.
    if (!viewportPushed) {
        glPushAttrib(GL_VIEWPORT_BIT);
        viewportPushed = true;
    }
    // Set on a repeated begin too, because the caller may have changed the viewport since the
    // first one.
    glViewport(0, 0, width, height);
}

void GLFrameBuffer::endDraw()
{
    // Checked first, so that a misordered end leaves the attribute stack and
    // the binding untouched and the draws stay strictly nested.
    if (!isBound()) {
        throw bindingMisuse("endDraw() call without corresponding beginDraw() call for the target framebuffer. "
                            "Possible order inversion.");
    }
    // glPopAttrib takes the top of the stack, so whatever the caller pushed during the draw must
    // be popped before this.
    if (viewportPushed) {
        glPopAttrib();
        viewportPushed = false;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, previousBinding);
    previousBinding = name;
}

void GLFrameBuffer::AttachTexture(GLuint texture, GLenum target)
{
    if (!isBound())
        throw bindingMisuse("AttachTexture() calls must occur within beginDraw()/endDraw() calls for the target "
                            "framebuffer");
    // Uses mipmap level 0 and takes colour attachment 0 over from any renderbuffer there, which is
    // detached but not deleted.
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target, texture, 0);
}

void GLFrameBuffer::DetachTexture(GLenum attachmentPoint, GLenum target)
{
    if (!isBound())
        throw bindingMisuse("DetachTexture() calls must occur within beginDraw()/endDraw() calls for the target "
                            "framebuffer");
    // Texture 0 empties the attachment point, and the renderbuffer that belongs there then goes
    // back.
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachmentPoint, target, 0, 0);
    attachRenderBuffer(attachmentPoint);
}

// Works without an open draw: it binds the framebuffer just for the change and leaves
// previousBinding and the viewport alone, so it can also run while another framebuffer is being
// drawn to. Does nothing when there is no framebuffer.
void GLFrameBuffer::detachTextureOutsideDraw(GLenum attachmentPoint, GLenum target)
{
    if (name == 0)
        return;
    const GLuint found = currentFrameBufferBinding();
    if (found != name)
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, name);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachmentPoint, target, 0, 0);
    attachRenderBuffer(attachmentPoint);
    if (found != name)
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, found);
}

// Acts on the bound framebuffer, so callers bind this one first. With two colour buffers,
// attachment 1 gets the second of them, while attachment 2 matches no branch and is left empty.
void GLFrameBuffer::attachRenderBuffer(GLenum attachmentPoint)
{
    GLuint renderBuffer = 0;
    if (attachmentPoint >= GL_COLOR_ATTACHMENT0_EXT &&
        attachmentPoint < GL_COLOR_ATTACHMENT0_EXT + colourRenderBuffers.size()) {
        renderBuffer = colourRenderBuffers[attachmentPoint - GL_COLOR_ATTACHMENT0_EXT];
    } else if (attachmentPoint == GL_DEPTH_ATTACHMENT_EXT) {
        // This is 0 when no depth buffer was requested, and attaching 0 leaves the point empty;
        // the stencil case works the same way.
        renderBuffer = depthRenderBuffer;
    } else if (attachmentPoint == GL_STENCIL_ATTACHMENT_EXT) {
        renderBuffer = stencilRenderBuffer;
    } else {
        return;
    }
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachmentPoint, GL_RENDERBUFFER_EXT, renderBuffer);
}
} // namespace ProcessingEngine
