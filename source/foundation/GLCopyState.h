#pragma once

#include "foundation/GLAttribScope.h"
#include "foundation/GLFixedFunctionScope.h"
#include "foundation/GLSupport.h"

#include <GL/glew.h>

namespace ProcessingEngine
{
/// The state in which a source is drawn into a target so that its pixels
/// arrive unchanged, for the life of the object: the fixed-function pipeline,
/// the scissor test off and opaque white as the current colour (blending
/// stays as the caller has it). Saves GL_CURRENT_BIT, GL_SCISSOR_BIT and the
/// `extraAttribs` groups, so that callers can change those (viewport,
/// blending) after constructing it; everything comes back when it goes, also
/// when an exception unwinds the scope. For the thread with the current
/// OpenGL context.
class GLCopyState
{
public:
    explicit GLCopyState(GLbitfield extraAttribs = 0) : saved(GL_CURRENT_BIT | GL_SCISSOR_BIT | extraAttribs)
    {
        glDisable(GL_SCISSOR_TEST);
        setOpaqueWhite();
    }

    GLCopyState(const GLCopyState&) = delete;
    GLCopyState& operator=(const GLCopyState&) = delete;

private:
    GLFixedFunctionScope fixedFunction;
    GLAttribScope saved;
};
} // namespace ProcessingEngine
