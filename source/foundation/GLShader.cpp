/*
 * Turns GLSL source text into a compiled shader object, checking the context and the driver's GLSL
 * support before any object is made.
 */
#include "foundation/GLShader.h"

#include "foundation/GLException.h"
#include "foundation/GLSupport.h"

namespace ProcessingEngine
{
bool isGLSLAvailable()
{
    // The GLEW extension flags mean nothing until GLEW is initialised.
    GlewInit();
    return GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader;
}

GLShader::GLShader(const char* source, GLenum type)
{
    // The driver would read the text through the pointer.
    if (source == nullptr)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to ProcessingEngine::GLShader::GLShader");
    checkGLContext();
    if (!isGLSLAvailable())
        throw GLException("GLSL is unavailable for your graphics hardware", "", 1);
    handle = glCreateShaderObjectARB(type);
    if (handle == 0)
        throw GLException("Could not create shader object", "", 2);

    // The null length array tells the driver that the text is zero-terminated.
    glShaderSourceARB(handle, 1, &source, nullptr);
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) {
        glCompileShaderARB(handle);
        error = glGetError();
    }
    // The destructor does not run when the constructor throws, so the object is deleted here.
    if (error != GL_NO_ERROR) {
        glDeleteObjectARB(handle);
        handle = 0;
        throw glErrorException(error);
    }
}

GLShader::~GLShader()
{
    if (handle != 0) {
        glDeleteObjectARB(handle);
        handle = 0;
    }
}
} // namespace ProcessingEngine
