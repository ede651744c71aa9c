/*
 * Checks the GL context the fixture provides: it is current, offers the needed extensions and
 * fixed-function state, and returns through readPixel what was cleared or drawn.
 */
#include "support/GLStateProbe.h"
#include "support/GLTestEnvironment.h"

#include <GL/glew.h>
#include <GL/glx.h>

#include <array>
#include <string>

namespace
{
using GLHarness = GLContextFixture;

using GLStateProbe::readPixel;

TEST_F(GLHarness, ContextIsCurrentWithTheFeaturesTheEngineNeeds)
{
    EXPECT_NE(glXGetCurrentContext(), nullptr);
    EXPECT_TRUE(GLEW_VERSION_2_0);
    EXPECT_TRUE(GLEW_ARB_shader_objects);
    EXPECT_TRUE(GLEW_EXT_framebuffer_object);
    EXPECT_TRUE(GLEW_ARB_texture_rectangle);
    EXPECT_TRUE(GLEW_ARB_texture_float);
    // Fixed-function state must exist: a core profile would refuse this.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glPopMatrix();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLHarness, ClearsToAColourAndReadsItBack)
{
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto pixel = readPixel(10, 20);
    EXPECT_EQ(pixel[0], 255);
    // 0.5 x 255 is 127.5, which may be stored as 127 or 128, hence the tolerance of one step.
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255); // no alpha plane: reads back as opaque
}

TEST_F(GLHarness, DrawsAFixedFunctionQuadWhereItWasPlaced)
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The projection spreads 0 to 256 over the whole viewport, so in a 256 x 256 viewport one unit
    // is one pixel and the quad covers pixels 64 to 127 both ways.
    glOrtho(0.0, 256.0, 0.0, 256.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(64.0f, 64.0f);
    glVertex2f(128.0f, 64.0f);
    glVertex2f(128.0f, 128.0f);
    glVertex2f(64.0f, 128.0f);
    glEnd();
    // The modelview stack is still selected here, so it is popped before the switch back to
    // projection.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();

    const auto inside = readPixel(100, 100);
    const auto outside = readPixel(10, 10);
    EXPECT_EQ(inside[2], 255);
    EXPECT_EQ(inside[0], 0);
    EXPECT_EQ(outside[2], 0);
}
} // namespace
