#include "support/BenchGLContext.h"

#include "foundation/GLSupport.h"
#include "foundation/Exception.h"

#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
struct BenchContext
{
    Display* display = nullptr;
    GLXContext context = nullptr;
    GLXPbuffer pbuffer = 0;
    std::string failure;

    BenchContext() { failure = create(); }

    std::string create()
    {
        display = XOpenDisplay(nullptr);
        if (!display) {
            const char* name = std::getenv("DISPLAY");
            return std::string("cannot open X display ") + (name ? name : "(DISPLAY is not set)") +
                   "; run under xvfb-run";
        }
        const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                                  GLX_RED_SIZE,      8,               GLX_GREEN_SIZE,  8,
                                  GLX_BLUE_SIZE,     8,               None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        if (!configs || count == 0) {
            return "no RGB8 pbuffer configuration";
        }
        const GLXFBConfig config = configs[0];
        XFree(configs);
        const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 64, GLX_PBUFFER_HEIGHT, 64, None};
        pbuffer = glXCreatePbuffer(display, config, pbufferAttributes);
        // A legacy context, which Mesa serves as the compatibility profile
        // that the engine's fixed-function state and ARB shaders need.
        context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
        if (!pbuffer || !context || !glXMakeContextCurrent(display, pbuffer, pbuffer, context)) {
            return "cannot make a GLX context current";
        }
        try {
            ProcessingEngine::GlewInit();
        } catch (const Exception& error) {
            return error.getTitle() + ": " + error.getDetails();
        }
        return {};
    }
};
} // namespace

std::string ensureBenchGLContext()
{
    // Made on first use and kept for the program's life: the engine's pools
    // hold GL objects of this context until exit.
    static BenchContext context;
    return context.failure;
}
