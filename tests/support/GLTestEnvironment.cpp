#include "support/GLTestEnvironment.h"

#include "foundation/BufferPools.h"
#include "support/SetUpFailure.h"

#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace
{
Display* gDisplay = nullptr;
GLXContext gContext = nullptr;
GLXPbuffer gPbuffer = 0;
bool gReady = false;

constexpr int kPbufferSize = 256;

std::string describeDisplay()
{
    const char* name = std::getenv("DISPLAY");
    return name ? std::string(name) : std::string("(DISPLAY is not set)");
}

int gXErrors = 0;
int gLastXError = 0;

int recordXError(Display*, XErrorEvent* error)
{
    ++gXErrors;
    gLastXError = error->error_code;
    return 0;
}

/// Makes the pbuffer and the context and makes them current, with X errors
/// caught (Xlib's own handler would end the program). Empty on success, else
/// what was refused, with nothing left behind.
std::string tryToMakeContext(GLXFBConfig config)
{
    gXErrors = 0;
    XSync(gDisplay, False);
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(recordXError);
    std::string refusal;
    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, kPbufferSize, GLX_PBUFFER_HEIGHT, kPbufferSize, None};
    gPbuffer = glXCreatePbuffer(gDisplay, config, pbufferAttributes);
    XSync(gDisplay, False);
    if (!gPbuffer || gXErrors)
        refusal = "glXCreatePbuffer failed";
    if (refusal.empty()) {
        // glXCreateNewContext gives a legacy context, which Mesa serves as
        // the compatibility profile.
        gContext = glXCreateNewContext(gDisplay, config, GLX_RGBA_TYPE, nullptr, True);
        XSync(gDisplay, False);
        if (!gContext || gXErrors)
            refusal = "glXCreateNewContext failed";
    }
    if (refusal.empty()) {
        const bool current = glXMakeContextCurrent(gDisplay, gPbuffer, gPbuffer, gContext);
        XSync(gDisplay, False);
        if (!current || gXErrors)
            refusal = "glXMakeContextCurrent failed";
    }
    if (!refusal.empty()) {
        if (gXErrors)
            refusal += " (X error " + std::to_string(gLastXError) + ")";
        glXMakeContextCurrent(gDisplay, None, None, nullptr);
        if (gContext)
            glXDestroyContext(gDisplay, gContext);
        if (gPbuffer)
            glXDestroyPbuffer(gDisplay, gPbuffer);
        gContext = nullptr;
        gPbuffer = 0;
        XSync(gDisplay, False);
    }
    XSetErrorHandler(previous);
    return refusal;
}
} // namespace

void GLTestEnvironment::SetUp()
{
    makeContext();
    TestSupport::endIfSetUpFailed("the OpenGL context");
}

void GLTestEnvironment::makeContext()
{
    gDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(gDisplay, nullptr) << "cannot open X display " << describeDisplay() << "; GL tests run under xvfb-run";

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
                              GLX_ALPHA_SIZE,
                              0,
                              GLX_DEPTH_SIZE,
                              24,
                              GLX_STENCIL_SIZE,
                              8,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(gDisplay, DefaultScreen(gDisplay), attributes, &count);
    ASSERT_TRUE(configs != nullptr && count > 0) << "no RGBA8 pbuffer configuration on " << describeDisplay();
    GLXFBConfig config = configs[0];
    XFree(configs);

    // Mesa's GLX on a heavily loaded X server now and then refuses a new
    // pbuffer or context (BadValue); the harness asks again a few times with
    // a growing pause, saying so, rather than failing every test of the
    // program. The tests themselves are never run again.
    constexpr int kAttempts = 5;
    int backOffMs = 50;
    std::string refusal;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        refusal = tryToMakeContext(config);
        if (refusal.empty())
            break;
        if (attempt < kAttempts) {
            std::cerr << "GL test harness: OpenGL context refused on try " << attempt << " of " << kAttempts << ": "
                      << refusal << "; trying again in " << backOffMs << " ms" << std::endl;
            std::this_thread::sleep_for(std::chrono::milliseconds(backOffMs));
            backOffMs *= 2;
        }
    }
    ASSERT_TRUE(refusal.empty()) << refusal << " on " << describeDisplay() << ", " << kAttempts << " tries";

    glewExperimental = GL_TRUE;
    const GLenum glewResult = glewInit();
    ASSERT_EQ(glewResult, static_cast<GLenum>(GLEW_OK))
        << "glewInit failed: " << reinterpret_cast<const char*>(glewGetErrorString(glewResult));
    // glewInit may leave GL_INVALID_ENUM behind on some drivers.
    while (glGetError() != GL_NO_ERROR) {
    }
    glViewport(0, 0, kPbufferSize, kPbufferSize);
    gReady = true;
}

void GLTestEnvironment::TearDown()
{
    // The program-wide pools hold textures and frame-buffer objects of this
    // context: they go while it is still current.
    if (gReady && makeCurrent())
        ProcessingEngine::releaseBufferPools();
    gReady = false;
    if (gDisplay) {
        glXMakeContextCurrent(gDisplay, None, None, nullptr);
        if (gContext)
            glXDestroyContext(gDisplay, gContext);
        if (gPbuffer)
            glXDestroyPbuffer(gDisplay, gPbuffer);
        XCloseDisplay(gDisplay);
    }
    gContext = nullptr;
    gPbuffer = 0;
    gDisplay = nullptr;
}

bool GLTestEnvironment::isReady()
{
    return gReady;
}

bool GLTestEnvironment::makeCurrent()
{
    return gReady && glXMakeContextCurrent(gDisplay, gPbuffer, gPbuffer, gContext);
}

void GLTestEnvironment::releaseCurrent()
{
    if (gDisplay)
        glXMakeContextCurrent(gDisplay, None, None, nullptr);
}

void GLContextFixture::SetUp()
{
    ASSERT_TRUE(GLTestEnvironment::isReady()) << "no OpenGL context";
    ASSERT_TRUE(GLTestEnvironment::makeCurrent());
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "stale OpenGL error before the test";
}

void GLContextFixture::TearDown()
{
    GLTestEnvironment::makeCurrent();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "OpenGL error left behind by the test";
}
