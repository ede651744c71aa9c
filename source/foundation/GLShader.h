#pragma once

#include <GL/glew.h>

#include <string>

namespace ProcessingEngine
{
/// True when the driver offers GLSL through the ARB shader objects (both
/// GL_ARB_vertex_shader and GL_ARB_fragment_shader). Runs `GlewInit`, so it
/// needs a current OpenGL context.
bool isGLSLAvailable();

/// One compiled shader object of the ARB shader-object interface, owned by
/// this object: deleted by the destructor, which must run with the context
/// current. The compile status is not checked here: a shader that does not
/// compile makes the link of its program fail, and its compile log is part of
/// the program log (`GLShaderProgram::getLog`).
class GLShader
{
public:
    /// Creates and compiles a shader of the given type (GL_VERTEX_SHADER_ARB or
    /// GL_FRAGMENT_SHADER_ARB) from a zero-terminated source text.
    /// Throws `GLException`: code 6 without a current context, 1 without GLSL,
    /// 2 when the driver makes no shader object, 0 (GLU text) when giving it
    /// the source or compiling raises a GL error; nothing is left allocated.
    /// A null source throws `Exception` kind `ET_NULL_POINTER`.
    GLShader(const char* source, GLenum type);
    GLShader(const GLShader&) = delete;
    GLShader& operator=(const GLShader&) = delete;
    virtual ~GLShader();

    GLhandleARB getHandle() const { return handle; }

    /// The heading of this shader's part of a program log; empty.
    const std::string& getName() const { return name; }

private:
    std::string name;
    GLhandleARB handle = 0;
};

/// A `GLShader` of type GL_VERTEX_SHADER_ARB.
class GLVertexShader : public GLShader
{
public:
    explicit GLVertexShader(const char* source) : GLShader(source, GL_VERTEX_SHADER_ARB) {}
    ~GLVertexShader() override = default;
};

/// A `GLShader` of type GL_FRAGMENT_SHADER_ARB.
class GLFragmentShader : public GLShader
{
public:
    explicit GLFragmentShader(const char* source) : GLShader(source, GL_FRAGMENT_SHADER_ARB) {}
    ~GLFragmentShader() override = default;
};
} // namespace ProcessingEngine
