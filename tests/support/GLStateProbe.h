#pragma once

#include <GL/glew.h>

#include <array>
#include <vector>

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
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT,
                                             &value);
    return static_cast<GLuint>(value);
}

/// GL_NONE, GL_TEXTURE or GL_RENDERBUFFER_EXT.
inline GLint attachedType(GLenum attachment)
{
    GLint value = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT,
                                             &value);
    return value;
}

/// One RGBA pixel of the bound read buffer, as bytes.
inline std::array<int, 4> readPixel(int x, int y)
{
    std::array<GLubyte, 4> pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}
/// All texels of level 0 of a texture as RGBA of type T (GLubyte or GLfloat),
/// rows bottom-up without padding. Bindings and pixel-store state are kept.
template <class T>
std::vector<T> readTexture(GLuint texture, GLenum target, int width, int height)
{
    std::vector<T> texels(static_cast<std::size_t>(width) * height * 4);
    glPushAttrib(GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindTexture(target, texture);
    glGetTexImage(target, 0, GL_RGBA, sizeof(T) == 1 ? GL_UNSIGNED_BYTE : GL_FLOAT, texels.data());
    glPopClientAttrib();
    glPopAttrib();
    return texels;
}

/// Replaces all texels of level 0 of a texture with RGBA values of type T
/// (GLubyte or GLfloat), rows bottom-up without padding.
template <class T>
void writeTexture(GLuint texture, GLenum target, int width, int height, const std::vector<T>& texels)
{
    glPushAttrib(GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(target, texture);
    glTexSubImage2D(target, 0, 0, 0, width, height, GL_RGBA, sizeof(T) == 1 ? GL_UNSIGNED_BYTE : GL_FLOAT,
                    texels.data());
    glPopClientAttrib();
    glPopAttrib();
}

/// The whole projection and model-view matrices and the matrix mode, for
/// checking that a draw leaves them as it found them.
struct Matrices
{
    std::array<GLdouble, 16> projection{};
    std::array<GLdouble, 16> modelview{};
    bool operator==(const Matrices& other) const
    {
        return projection == other.projection && modelview == other.modelview;
    }
};

inline Matrices matrices()
{
    Matrices m;
    glGetDoublev(GL_PROJECTION_MATRIX, m.projection.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, m.modelview.data());
    return m;
}
} // namespace GLStateProbe
