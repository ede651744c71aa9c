#pragma once

#include <GL/glew.h>

#include <array>

/// Small readers of OpenGL state for GL tests: each answers one value of the
/// current context, so that a test can compare the state before and after an
/// operation.
namespace GLStateProbe
{
inline GLint integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

inline std::array<GLint, 4> viewport()
{
    std::array<GLint, 4> box{};
    glGetIntegerv(GL_VIEWPORT, box.data());
    return box;
}

inline GLuint frameBufferBinding()
{
    return static_cast<GLuint>(integer(GL_FRAMEBUFFER_BINDING_EXT));
}

inline GLint attribStackDepth()
{
    return integer(GL_ATTRIB_STACK_DEPTH);
}

inline GLint clientAttribStackDepth()
{
    return integer(GL_CLIENT_ATTRIB_STACK_DEPTH);
}

/// The object attached at a point of the bound frame buffer, 0 when none.
inline GLuint attachedObject(GLenum attachment)
{
    GLint value = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, attachment,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &value);
    return static_cast<GLuint>(value);
}

/// GL_NONE, GL_TEXTURE or GL_RENDERBUFFER_EXT.
inline GLint attachedType(GLenum attachment)
{
    GLint value = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, attachment,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &value);
    return value;
}

/// One RGBA pixel of the bound read buffer, as bytes.
inline std::array<int, 4> readPixel(int x, int y)
{
    std::array<GLubyte, 4> pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}
} // namespace GLStateProbe
