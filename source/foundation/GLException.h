#pragma once

#include "foundation/Exception.h"

namespace ProcessingEngine
{
/// An OpenGL failure. Codes and the titles their throw sites use:
/// 0 "An OpenGL error occurred" (details: the GLU error text),
/// 1 "GLSL is unavailable for your graphics hardware",
/// 2 "Could not create shader object", 3 "Could not create a shader program",
/// 4 "Shader linking failed" (details: the link log),
/// 5 "Could not create a framebuffer object", 6 "No valid OpenGL context",
/// 7 "The desired image format was unsupported",
/// 8 "A required OpenGL feature is unavailable for your graphics hardware",
/// 9 "An unknown OpenGL error occurred".
/// The kind is always `ET_UNKNOWN`.
class GLException : public Exception
{
public:
    GLException(const char* title, const char* details, int code) : Exception(title, details), code(code) {}
    GLException(const std::string& title, const std::string& details, int code) : Exception(title, details), code(code)
    {}

    int getCode() const { return code; }

private:
    int code;
};
} // namespace ProcessingEngine
