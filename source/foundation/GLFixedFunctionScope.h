#pragma once

#include "foundation/GLShaderProgram.h"

namespace ProcessingEngine
{
/// Runs the fixed-function pipeline for the life of the object: the
/// constructor puts the empty entry on the `GLShaderProgram` use stack
/// (`beginUseNone`), the destructor takes it off (`endUseNone`), so whatever
/// program the caller had active is active again afterwards, also when an
/// exception unwinds the scope. For the thread with the current OpenGL
/// context.
class GLFixedFunctionScope
{
public:
    GLFixedFunctionScope() { GLShaderProgram::beginUseNone(); }
    ~GLFixedFunctionScope() { GLShaderProgram::endUseNone(); }

    GLFixedFunctionScope(const GLFixedFunctionScope&) = delete;
    GLFixedFunctionScope& operator=(const GLFixedFunctionScope&) = delete;
};
} // namespace ProcessingEngine
