#include "GUI/common/wx/GLContextMaker.h"

#include <wx/glcanvas.h>
#include <wx/utils.h>

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

namespace GUI
{
namespace
{
GLContextMaker::Retry& retrySetting()
{
    static GLContextMaker::Retry setting;
    return setting;
}

/// The X errors raised while one context is made (GUI thread only).
int gXErrors = 0;
int gLastXError = 0;

int recordXError(Display*, XErrorEvent* error)
{
    ++gXErrors;
    gLastXError = error->error_code;
    return 0;
}

wxString gLastAssert;

void recordAssert(const wxString&, int, const wxString&, const wxString& condition, const wxString& message)
{
    gLastAssert = message.empty() ? condition : message;
}

/// Catches X errors and, while another try follows, the toolkit's asserts for
/// the life of one try.
class Trap
{
public:
    explicit Trap(bool quietAsserts) : display(wxGetX11Display()), quiet(quietAsserts)
    {
        gXErrors = 0;
        gLastXError = 0;
        gLastAssert.clear();
        if (display)
            XSync(display, False);
        previousXHandler = XSetErrorHandler(recordXError);
        if (quiet)
            previousAssertHandler = wxSetAssertHandler(recordAssert);
    }

    ~Trap()
    {
        // Errors of the requests just sent arrive while the trap is set.
        if (display)
            XSync(display, False);
        XSetErrorHandler(previousXHandler);
        if (quiet)
            wxSetAssertHandler(previousAssertHandler);
    }

private:
    Display* display;
    bool quiet;
    int (*previousXHandler)(Display*, XErrorEvent*) = nullptr;
    wxAssertHandler_t previousAssertHandler = nullptr;
};
} // namespace

void GLContextMaker::setRetry(Retry retry)
{
    if (retry.attempts < 1)
        retry.attempts = 1;
    retrySetting() = std::move(retry);
}

std::shared_ptr<wxGLContext> GLContextMaker::make(wxGLCanvas* canvas, const wxGLContext* shared,
                                                  const wxGLContextAttrs& attributes)
{
    // Every context of the program is a direct RGBA one: X servers that
    // disable indirect GLX (Xvfb, Xorg by default) refuse any other kind with
    // BadValue, and nothing here draws in colour-index mode. The toolkit sets
    // these two flags only in PlatformDefaults() and leaves them undefined
    // otherwise, so they are not taken from the caller.
    wxGLContextAttrs asked = attributes;
    asked.x11Direct = true;
    asked.renderTypeRGBA = true;
    const Retry& retry = retrySetting();
    int backOffMs = retry.firstBackOffMs;
    for (int attempt = 1;; ++attempt) {
        const bool last = attempt >= retry.attempts;
        std::shared_ptr<wxGLContext> context;
        {
            Trap trap(!last);
            context = std::make_shared<wxGLContext>(canvas, shared, &asked);
        }
        const bool refused = !context->IsOK() || gXErrors > 0;
        if (!refused || last)
            return context;
        if (retry.log) {
            std::string why = gXErrors > 0 ? "X error " + std::to_string(gLastXError) : std::string("no context");
            if (!gLastAssert.empty())
                why += " (" + gLastAssert.ToStdString() + ")";
            retry.log("OpenGL context refused on try " + std::to_string(attempt) + " of " +
                      std::to_string(retry.attempts) + ": " + why + "; trying again in " + std::to_string(backOffMs) +
                      " ms");
        }
        context.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(backOffMs));
        backOffMs *= 2;
    }
}
} // namespace GUI
