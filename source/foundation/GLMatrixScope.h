#pragma once

#include <GL/glew.h>

namespace ProcessingEngine
{
/// Saves the projection and model-view matrices for the life of the object
/// and starts both from the identity; the matrix mode is GL_MODELVIEW once it
/// is constructed. The destructor pops both and leaves the matrix mode at
/// GL_PROJECTION (callers that must keep the caller's mode save
/// GL_TRANSFORM_BIT around it). For the thread with the current OpenGL
/// context.
class GLMatrixScope
{
public:
    GLMatrixScope()
    {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }

    ~GLMatrixScope()
    {
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
    }

    GLMatrixScope(const GLMatrixScope&) = delete;
    GLMatrixScope& operator=(const GLMatrixScope&) = delete;
};
} // namespace ProcessingEngine
