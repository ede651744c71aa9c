#pragma once

#include <functional>
#include <memory>
#include <string>

class wxGLCanvas;
class wxGLContext;
class wxGLContextAttrs;

namespace GUI
{
/// Makes the OpenGL contexts of the program's canvases. An X server under
/// heavy load now and then refuses a new GLX context with BadValue, raised
/// inside the toolkit where no X error trap is set, which would end the
/// program through GTK's X error handler; here the refusal is caught and the
/// context comes back not OK (`IsOK()` false, the toolkit's assert raised as
/// usual).
///
/// How often a refused context is asked for again is one setting for the
/// process, one try by default: the test harnesses raise it and log every
/// retry, so that a loaded test machine does not fail a test over it. GUI
/// thread only.
class GLContextMaker
{
public:
    struct Retry
    {
        /// Tries in all, at least 1.
        int attempts = 1;
        /// The wait before the second try; doubled before each further one.
        int firstBackOffMs = 0;
        /// Told of each refusal that is tried again.
        std::function<void(const std::string&)> log;
    };

    /// Replaces the process's retry setting.
    static void setRetry(Retry retry);

    /// A context for `canvas`, sharing its objects with `shared` when given.
    /// It is always a direct RGBA context, whatever `attributes` hold in
    /// their X11 rendering flags. The result always exists; it is not OK
    /// when every try was refused.
    static std::shared_ptr<wxGLContext> make(wxGLCanvas* canvas, const wxGLContext* shared,
                                             const wxGLContextAttrs& attributes);
};
} // namespace GUI
