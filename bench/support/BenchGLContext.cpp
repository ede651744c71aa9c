/*
 * Builds one offscreen context on demand and tells callers only whether that worked. The
 * constructor goes step by step and returns early on a failure, leaving ready false. ensure holds
 * the single instance, ensureFor turns its answer into a skipped benchmark, and the destructor
 * undoes the steps that were reached.
 */
#include "support/BenchGLContext.h"

#include "foundation/BufferPools.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace
{
class Context
{
public:
    Context()
    {
        display = XOpenDisplay(nullptr);
        if (!display) {
            std::fprintf(stderr, "cannot open the X display; run the benchmark under xvfb-run\n");
            return;
        }
        const int attributes[] = {GLX_DRAWABLE_TYPE,
                                  GLX_PBUFFER_BIT,
                                  GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,
                                  GLX_RED_SIZE,
                                  8,
                                  GLX_GREEN_SIZE,
                                  8,
                                  GLX_BLUE_SIZE,
                                  8,
                                  None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        if (!configs || count == 0) {
            std::fprintf(stderr, "no RGBA8 pbuffer configuration\n");
            return;
        }
        // The handle is copied out before the array goes; XFree releases the list, not the
        // configurations.
        const GLXFBConfig config = configs[0];
        XFree(configs);
        const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 64, GLX_PBUFFER_HEIGHT, 64, None};
        pbuffer = glXCreatePbuffer(display, config, pbufferAttributes);
        // A legacy context: the engine uses fixed-function state.
        context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
        if (!pbuffer || !context || !glXMakeContextCurrent(display, pbuffer, pbuffer, context)) {
            std::fprintf(stderr, "cannot make a GLX context current\n");
            return;
        }
        // Without this, GLEW may leave out entry points that the driver has but does not
        // advertise.
        glewExperimental = GL_TRUE;
        if (glewInit() != GLEW_OK) {
            std::fprintf(stderr, "glewInit failed\n");
            return;
        }
        // glewInit can leave an error queued, which a benchmark's first glGetError would otherwise
        // take for its own.
        while (glGetError() != GL_NO_ERROR) {
        }
        ready = true;
    }

    ~Context()
    {
        // Has to run before the context is let go below, and only if GLEW was loaded.
        if (ready)
            ProcessingEngine::releaseBufferPools();
        if (display) {
            glXMakeContextCurrent(display, None, None, nullptr);
            if (context)
                glXDestroyContext(display, context);
            if (pbuffer)
                glXDestroyPbuffer(display, pbuffer);
            XCloseDisplay(display);
        }
    }

    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    bool ready = false;

private:
    Display* display = nullptr;
    GLXContext context = nullptr;
    GLXPbuffer pbuffer = 0;
};
} // namespace

namespace BenchGLContext
{
bool ensure()
{
    // Constructed once, so a failure is not retried and later calls return the same false. They do
    // not make the context current again either, so they belong on the first caller's thread.
    static Context context;
    return context.ready;
}

bool ensureFor(benchmark::State& state)
{
    if (ensure())
        return true;
    state.SkipWithError("no OpenGL context (run under xvfb-run)");
    return false;
}
} // namespace BenchGLContext
