#pragma once

namespace GUI
{

/// The program's shared OpenGL context as the preview controller and the
/// image project see it: something that can be made current before GPU work.
/// The display panel provides the real one (its context on its canvas); GL
/// tests provide one over their own context.
class PreviewGLContext
{
public:
    virtual ~PreviewGLContext() = default;
    /// Makes the shared context current on the calling (GUI) thread. Throws
    /// `GLException` when that is impossible.
    virtual void makeCurrent() = 0;
};

} // namespace GUI
