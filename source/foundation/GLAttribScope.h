#pragma once

#include <GL/glew.h>

namespace ProcessingEngine
{
/// Saves attribute groups of the current OpenGL context and client attribute
/// groups for the life of the object (an empty mask pushes nothing on its
/// stack): pushed by the constructor, popped by the destructor (client groups
/// first), so the saved state comes back also when an exception unwinds the
/// scope. Lives on the stack of the thread with the current context, nested
/// with the other pushes of that thread.
class GLAttribScope
{
public:
    explicit GLAttribScope(GLbitfield mask, GLbitfield clientMask = 0) : mask(mask), clientMask(clientMask)
    {
        if (mask != 0)
            glPushAttrib(mask);
        if (clientMask != 0)
            glPushClientAttrib(clientMask);
    }

    ~GLAttribScope()
    {
        if (clientMask != 0)
            glPopClientAttrib();
        if (mask != 0)
            glPopAttrib();
    }

    GLAttribScope(const GLAttribScope&) = delete;
    GLAttribScope& operator=(const GLAttribScope&) = delete;

private:
    GLbitfield mask;
    GLbitfield clientMask;
};
} // namespace ProcessingEngine
