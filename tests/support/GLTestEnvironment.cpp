#include "support/GLTestEnvironment.h"

#include "foundation/BufferPools.h"

#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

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
} // namespace

void GLTestEnvironment::SetUp()
{
    gDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(gDisplay, nullptr) << "cannot open X display " << describeDisplay()
                                 << "; GL tests run under xvfb-run";

    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                              GLX_RED_SIZE,      8,               GLX_GREEN_SIZE,  8,
                              GLX_BLUE_SIZE,     8,               GLX_ALPHA_SIZE,  0,
                              GLX_DEPTH_SIZE,    24,              GLX_STENCIL_SIZE, 8,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(gDisplay, DefaultScreen(gDisplay), attributes, &count);
    ASSERT_TRUE(configs != nullptr && count > 0) << "no RGBA8 pbuffer configuration on " << describeDisplay();
    GLXFBConfig config = configs[0];
    XFree(configs);

    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, kPbufferSize, GLX_PBUFFER_HEIGHT, kPbufferSize, None};
    gPbuffer = glXCreatePbuffer(gDisplay, config, pbufferAttributes);
    ASSERT_NE(gPbuffer, 0u) << "glXCreatePbuffer failed";

    // glXCreateNewContext gives a legacy context, which Mesa serves as the
    // compatibility profile.
    gContext = glXCreateNewContext(gDisplay, config, GLX_RGBA_TYPE, nullptr, True);
    ASSERT_NE(gContext, nullptr) << "glXCreateNewContext failed";
    ASSERT_TRUE(glXMakeContextCurrent(gDisplay, gPbuffer, gPbuffer, gContext)) << "glXMakeContextCurrent failed";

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
