#include "foundation/GLSupport.h"

#include "foundation/GLException.h"

#include <GL/glu.h>
#include <GL/glx.h>

#include <algorithm>
#include <string>

namespace ProcessingEngine
{
namespace
{
bool gGlewInitialised = false;

// A context with a broken error state keeps reporting errors; after this many
// further reads the context is taken to be unusable.
constexpr int kMaxStaleErrors = 10000;

GLint rowAlignment(int pitch)
{
    for (GLint alignment : {8, 4, 2}) {
        if (pitch % alignment == 0)
            return alignment;
    }
    return 1;
}
} // namespace

void GlewInit()
{
    if (gGlewInitialised)
        return;
    // glewInit cannot tell a missing context from an old driver; report the
    // missing context as such.
    if (glXGetCurrentContext() == nullptr)
        throw GLException("No valid OpenGL context", "", 6);
    // Without this GLEW skips the entry points of extensions that the
    // driver exposes only through its extension string (Mesa's compatibility
    // profile reports some ARB objects that way).
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    if (result != GLEW_OK) {
        throw GLException(
            "An unknown OpenGL error occurred",
            std::string("GlewInit() failed: ") + reinterpret_cast<const char*>(glewGetErrorString(result)), 9);
    }
    // glewInit can leave GL_INVALID_ENUM behind on drivers that no longer know
    // GL_EXTENSIONS as a glGetString argument.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
    gGlewInitialised = true;
}

void checkGLContext()
{
    // Mesa's glGetError answers GL_NO_ERROR when no context is current, so the
    // error flag alone cannot tell a missing context: ask GLX.
    if (glXGetCurrentContext() == nullptr)
        throw GLException("No valid OpenGL context", "", 6);
    if (glGetError() == GL_NO_ERROR)
        return;
    for (int further = 1;; ++further) {
        const GLenum error = glGetError();
        if (further > kMaxStaleErrors)
            throw GLException("No valid OpenGL context", "", 6);
        if (error == GL_NO_ERROR)
            return;
    }
}

void setOpaqueWhite()
{
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Reading the colour back settles the pending value.
    GLfloat settled[4];
    glGetFloatv(GL_CURRENT_COLOR, settled);
}

bool scissorRectangle(double x, double y, double width, double height, const GLint box[4], GLint result[4])
{
    const int x0 = static_cast<int>(x);
    const int y0 = static_cast<int>(y);
    const int w = static_cast<int>(x - x0 + width + 0.5);
    const int h = static_cast<int>(y - y0 + height + 0.5);
    const int left = std::max(x0, box[0]);
    const int bottom = std::max(y0, box[1]);
    const int right = std::min(x0 + w, box[0] + box[2]);
    const int top = std::min(y0 + h, box[1] + box[3]);
    if (right <= left || top <= bottom)
        return false;
    result[0] = left;
    result[1] = bottom;
    result[2] = right - left;
    result[3] = top - bottom;
    return true;
}

void setUnpackRows(int pitch, GLint rowLength, GLint skipPixels, GLint skipRows)
{
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, rowAlignment(pitch));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
}

void setPackRows(int pitch, unsigned bytesPerPixel)
{
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_PACK_ALIGNMENT, rowAlignment(pitch));
    glPixelStorei(GL_PACK_ROW_LENGTH, bytesPerPixel > 0 ? pitch / static_cast<int>(bytesPerPixel) : 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
}

GLException glErrorException(GLenum error)
{
    const GLubyte* text = gluErrorString(error);
    return GLException("An OpenGL error occurred", text ? reinterpret_cast<const char*>(text) : "", 0);
}
} // namespace ProcessingEngine
