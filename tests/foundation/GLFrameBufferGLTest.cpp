/*
 * Compares what a frame buffer does with the state of the OpenGL context itself: the binding, the
 * viewport, the attribute stack, the attachments and the pixels. beginDraw() binds the frame
 * buffer, sets the viewport to its size and saves the state before it one level up the attribute
 * stack; endDraw() takes that back, so nested draws must end in reverse order. Textures can be
 * attached and detached only between the two calls. The use handle ties a lock and a draw to a
 * scope, and a refused call has to leave the context as it was.
 */
#include "foundation/GLFrameBuffer.h"

#include "foundation/GLException.h"
#include "foundation/GLFrameBufferUseHandle.h"
#include "support/GLStateProbe.h"
#include "support/GLTestEnvironment.h"

#include <GL/glew.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
using ProcessingEngine::GLException;
using ProcessingEngine::GLFrameBuffer;
using ProcessingEngine::GLFrameBufferUseHandle;
namespace probe = GLStateProbe;

using GLFrameBufferTest = GLContextFixture;

const std::string kEndMisuse =
    "endDraw() call without corresponding beginDraw() call for the target framebuffer. Possible order inversion.";

// A texture of the rectangle target, RGBA8, contents undefined.
class ScratchTexture
{
public:
    ScratchTexture(int width, int height)
    {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, name);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Leaves no rectangle texture bound, so that the texture is reached only through the
        // attachment a test makes.
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    }
    ~ScratchTexture() { glDeleteTextures(1, &name); }
    GLuint name = 0;
};

TEST_F(GLFrameBufferTest, ZeroSizeIsRefusedAndBindsNothing)
{
    struct Row
    {
        int width, height;
    };
    // Zero in either direction and a negative size meet the same refusal, with the same text.
    for (const Row row : {Row{0, 600}, Row{600, 0}, Row{-4, 8}}) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        try {
            GLFrameBuffer frameBuffer(0, 0, row.width, row.height, 0, GL_RGBA);
            FAIL() << "a frame buffer without area was made";
        } catch (const GLException&) {
            // GLException is itself an Exception, so this handler has to come first; the next one
            // would otherwise accept it.
            FAIL() << "expected a plain Exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_UNKNOWN);
            EXPECT_EQ(e.getTitle(), "An unknown error occurred");
            EXPECT_EQ(e.getDetails(), "ERROR: Cannot create a framebuffer with zero width and/or height");
        }
        EXPECT_EQ(probe::frameBufferBinding(), 0u);
    }
}

TEST_F(GLFrameBufferTest, InvalidRenderBufferSizesThrowCode9AndRestoreTheBinding)
{
    struct Row
    {
        const char* name;
        int stencilBits, depthBits;
        const char* details;
    };
    const Row rows[] = {
        {"stencil 2", 2, 0,
         "ERROR: This application tried to create a GLFrameBuffer object with a stencil buffer with an invalid "
         "number of bits"},
        {"depth 8", 0, 8,
         "INTERNAL ERROR: This application tried to create a GLFrameBuffer object with a depth buffer with an "
         "invalid number of bits"},
    };
    // Provides a binding other than 0 to restore. With nothing bound, a constructor that simply
    // bound 0 on failure would pass.
    GLFrameBuffer outer(0, 0, 8, 8, 1, GL_RGBA);
    outer.beginDraw();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            GLFrameBuffer frameBuffer(row.stencilBits, row.depthBits, 16, 16, 0, GL_RGBA);
            FAIL() << "no exception";
        } catch (const GLException& e) {
            EXPECT_EQ(e.getCode(), 9);
            EXPECT_EQ(e.getTitle(), "An unknown OpenGL error occurred");
            EXPECT_EQ(e.getDetails(), row.details);
        }
        EXPECT_EQ(probe::frameBufferBinding(), outer.getName());
        // The render buffer has a binding of its own, which the failing constructor must clear as
        // well.
        EXPECT_EQ(probe::integer(GL_RENDERBUFFER_BINDING_EXT), 0);
    }
    outer.endDraw();
}

TEST_F(GLFrameBufferTest, RenderBuffersReportTheSizesTheDriverGave)
{
    struct Row
    {
        const char* name;
        // 0 asks for no buffer, and a depth of -1 for one of the default size.
        int stencilBits, depthBits;
        // The depth is a minimum because a driver may give more bits than asked for; 0 means that
        // there must be no depth buffer.
        int expectStencil, minDepth;
    };
    const Row rows[] = {
        {"bare", 0, 0, 0, 0},       {"default depth", 0, -1, 0, 16}, {"depth 16", 0, 16, 0, 16},
        {"depth 24", 0, 24, 0, 24}, {"stencil 8", 8, 0, 8, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GLFrameBuffer frameBuffer(row.stencilBits, row.depthBits, 32, 16, 0, GL_RGBA);
        EXPECT_EQ(frameBuffer.getStencilBits(), row.expectStencil);
        if (row.minDepth == 0)
            EXPECT_EQ(frameBuffer.getDepthBits(), 0);
        else
            EXPECT_GE(frameBuffer.getDepthBits(), row.minDepth);
        // The default depth of -1 differs from 0, so that row expects a render buffer too.
        EXPECT_EQ(frameBuffer.getDepthRenderBuffer() != 0, row.depthBits != 0);
        EXPECT_EQ(frameBuffer.getStencilRenderBuffer() != 0, row.stencilBits != 0);

        frameBuffer.beginDraw();
        // The attachments are read from the bound frame buffer, hence the draw around these
        // checks. Where a row has no such buffer, both sides are 0.
        EXPECT_EQ(probe::attachedObject(GL_DEPTH_ATTACHMENT_EXT), frameBuffer.getDepthRenderBuffer());
        EXPECT_EQ(probe::attachedObject(GL_STENCIL_ATTACHMENT_EXT), frameBuffer.getStencilRenderBuffer());
        frameBuffer.endDraw();
        EXPECT_EQ(probe::integer(GL_RENDERBUFFER_BINDING_EXT), 0);
    }
}

TEST_F(GLFrameBufferTest, CreatingLeavesTheBoundFrameBufferBound)
{
    GLFrameBuffer outer(0, 0, 8, 8, 1, GL_RGBA);
    outer.beginDraw();
    const auto viewport = probe::viewport();
    {
        // Depth, stencil and two colour buffers give the constructor several things to attach,
        // work that could easily leave its own frame buffer bound.
        GLFrameBuffer inner(8, 24, 64, 64, 2, GL_RGBA);
        EXPECT_EQ(probe::frameBufferBinding(), outer.getName());
        EXPECT_EQ(probe::viewport(), viewport);
    }
    // inner has just been destroyed. Had that changed the binding, this call would throw, since
    // endDraw() demands that its own frame buffer is the bound one.
    outer.endDraw();
    EXPECT_EQ(probe::frameBufferBinding(), 0u);
}

TEST_F(GLFrameBufferTest, ColourRenderBufferRendersAndReadsBack)
{
    GLFrameBuffer frameBuffer(0, 0, 20, 10, 1, GL_RGBA8);
    frameBuffer.beginDraw();
    EXPECT_EQ(probe::viewport(), (std::array<GLint, 4>{0, 0, 20, 10}));
    // The clear colour is state of the context, not of the frame buffer, so it is saved here and
    // put back after the clear.
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
    // The far corner of the 20 x 10 area, read before endDraw() while this frame buffer is still
    // the bound one.
    const auto pixel = probe::readPixel(19, 9);
    frameBuffer.endDraw();
    // 0.2 x 255 = 51, and likewise 102, 153 and 204; the tolerance of 1 allows for the driver's
    // rounding.
    EXPECT_NEAR(pixel[0], 51, 1);
    EXPECT_NEAR(pixel[1], 102, 1);
    EXPECT_NEAR(pixel[2], 153, 1);
    EXPECT_NEAR(pixel[3], 204, 1);
}

TEST_F(GLFrameBufferTest, AttachedTextureReceivesTheDrawAndDetachRestoresTheRenderBuffer)
{
    struct Row
    {
        const char* name;
        int colourBuffers;
    };
    // Without colour buffers the detach must leave the attachment empty; with two, the first one
    // has to come back.
    for (const Row row : {Row{"no colour buffers", 0}, Row{"two colour buffers", 2}}) {
        SCOPED_TRACE(row.name);
        ScratchTexture texture(4, 3);
        GLFrameBuffer frameBuffer(0, 0, 4, 3, row.colourBuffers, GL_RGBA);
        frameBuffer.beginDraw();
        for (int i = 0; i < row.colourBuffers; ++i) {
            EXPECT_EQ(probe::attachedObject(GL_COLOR_ATTACHMENT0_EXT + i), frameBuffer.getColourRenderBuffer(i));
        }

        frameBuffer.AttachTexture(texture.name, GL_TEXTURE_RECTANGLE_ARB);
        EXPECT_EQ(probe::attachedType(GL_COLOR_ATTACHMENT0_EXT), GL_TEXTURE);
        EXPECT_EQ(probe::attachedObject(GL_COLOR_ATTACHMENT0_EXT), texture.name);
        glPushAttrib(GL_COLOR_BUFFER_BIT);
        // Only 0 and 1 are used, which become exactly 0 and 255, so the texels can be compared
        // without a tolerance.
        glClearColor(1.0f, 0.0f, 1.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glPopAttrib();

        // Has to come before endDraw(), as detaching is refused outside a draw.
        frameBuffer.DetachTexture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB);
        if (row.colourBuffers == 0) {
            EXPECT_EQ(probe::attachedType(GL_COLOR_ATTACHMENT0_EXT), GL_NONE);
        } else {
            EXPECT_EQ(probe::attachedType(GL_COLOR_ATTACHMENT0_EXT), GL_RENDERBUFFER_EXT);
            EXPECT_EQ(probe::attachedObject(GL_COLOR_ATTACHMENT0_EXT), frameBuffer.getColourRenderBuffer(0));
        }
        frameBuffer.endDraw();

        // 4 bytes for each of 4 x 3 texels. They start as zeros, so a read that delivered nothing
        // fails on the expected 255.
        std::array<GLubyte, 4 * 4 * 3> texels{};
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture.name);
        glGetTexImage(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
        for (std::size_t i = 0; i < texels.size(); i += 4) {
            EXPECT_EQ(texels[i], 255);
            EXPECT_EQ(texels[i + 1], 0);
            EXPECT_EQ(texels[i + 2], 255);
            EXPECT_EQ(texels[i + 3], 0);
        }
    }
}

TEST_F(GLFrameBufferTest, AttachAndDetachOutsideTheDrawThrowAndChangeNothing)
{
    ScratchTexture texture(4, 4);
    // One colour buffer of its own gives the refused calls an attachment that they could wrongly
    // replace.
    GLFrameBuffer frameBuffer(0, 0, 4, 4, 1, GL_RGBA);
    try {
        frameBuffer.AttachTexture(texture.name, GL_TEXTURE_RECTANGLE_ARB);
        FAIL() << "attached outside a draw";
    } catch (const GLException& e) {
        EXPECT_EQ(e.getCode(), 9);
        EXPECT_EQ(e.getDetails(),
                  "AttachTexture() calls must occur within beginDraw()/endDraw() calls for the target framebuffer");
    }
    try {
        frameBuffer.DetachTexture(GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB);
        FAIL() << "detached outside a draw";
    } catch (const GLException& e) {
        EXPECT_EQ(e.getCode(), 9);
        EXPECT_EQ(e.getDetails(),
                  "DetachTexture() calls must occur within beginDraw()/endDraw() calls for the target framebuffer");
    }
    // The attachment can be looked at only while the frame buffer is bound, so this draw serves to
    // show that render buffer 0 is still in place.
    frameBuffer.beginDraw();
    EXPECT_EQ(probe::attachedType(GL_COLOR_ATTACHMENT0_EXT), GL_RENDERBUFFER_EXT);
    EXPECT_EQ(probe::attachedObject(GL_COLOR_ATTACHMENT0_EXT), frameBuffer.getColourRenderBuffer(0));
    frameBuffer.endDraw();
}

TEST_F(GLFrameBufferTest, DrawsNestAndAMisorderedEndChangesNothing)
{
    GLFrameBuffer a(0, 0, 30, 20, 0, GL_RGBA);
    GLFrameBuffer b(0, 0, 7, 5, 0, GL_RGBA);
    const auto windowViewport = probe::viewport();
    // Taken as the base for the expected depths, so the test does not depend on how many levels
    // are already on the stack.
    const GLint depth = probe::attribStackDepth();

    struct State
    {
        GLuint binding;
        std::array<GLint, 4> viewport;
        GLint depth;
    };
    auto expectState = [](const State& expected) {
        EXPECT_EQ(probe::frameBufferBinding(), expected.binding);
        EXPECT_EQ(probe::viewport(), expected.viewport);
        EXPECT_EQ(probe::attribStackDepth(), expected.depth);
    };
    // Each open draw adds one level: depth + 1 inside a, depth + 2 inside b nested in a.
    const State inA{a.getName(), {0, 0, 30, 20}, depth + 1};
    const State inB{b.getName(), {0, 0, 7, 5}, depth + 2};
    const State outside{0, windowViewport, depth};

    a.beginDraw();
    expectState(inA);
    b.beginDraw();
    expectState(inB);
    try {
        // The top level of the stack belongs to b here. If this call went ahead it would pop b's
        // saved state, so it must throw before it changes anything, which the check against inB
        // confirms.
        a.endDraw();
        FAIL() << "ended A while B was bound";
    } catch (const GLException& e) {
        EXPECT_EQ(e.getCode(), 9);
        EXPECT_EQ(e.getTitle(), "An unknown OpenGL error occurred");
        EXPECT_EQ(e.getDetails(), kEndMisuse);
    }
    expectState(inB);
    b.endDraw();
    expectState(inA);
    a.endDraw();
    expectState(outside);
}

TEST_F(GLFrameBufferTest, RepeatedBeginKeepsOneSavedStateAndASecondEndThrows)
{
    GLFrameBuffer a(0, 0, 30, 20, 0, GL_RGBA);
    const auto windowViewport = probe::viewport();
    const GLint depth = probe::attribStackDepth();
    a.beginDraw();
    // A viewport set between the two begins shows both halves of the rule: the second beginDraw()
    // sets 30 x 20 again, but does not save 1, 2, 3, 4 as the state to return to.
    glViewport(1, 2, 3, 4);
    a.beginDraw();
    EXPECT_EQ(probe::viewport(), (std::array<GLint, 4>{0, 0, 30, 20}));
    EXPECT_EQ(probe::attribStackDepth(), depth + 1);
    // One end is enough for two begins, because only one level was saved.
    a.endDraw();
    EXPECT_EQ(probe::frameBufferBinding(), 0u);
    EXPECT_EQ(probe::viewport(), windowViewport);
    EXPECT_EQ(probe::attribStackDepth(), depth);
    EXPECT_THROW(a.endDraw(), GLException);
    // An end that popped first and threw afterwards would have disturbed this.
    EXPECT_EQ(probe::viewport(), windowViewport);
}

TEST_F(GLFrameBufferTest, DestroyingABoundFrameBufferEndsItsDraw)
{
    GLFrameBuffer outer(0, 0, 8, 8, 0, GL_RGBA);
    outer.beginDraw();
    // Includes the level of the outer draw, which has to survive the inner one.
    const GLint depth = probe::attribStackDepth();
    {
        auto inner = std::make_unique<GLFrameBuffer>(0, 0, 3, 3, 1, GL_RGBA);
        inner->beginDraw();
        // Destroyed with its draw still open. OpenGL falls back to binding 0 when the bound frame
        // buffer is deleted, so without an end of the draw first, outer would lose its binding and
        // the inner level would stay on the stack.
        inner.reset();
    }
    EXPECT_EQ(probe::frameBufferBinding(), outer.getName());
    EXPECT_EQ(probe::viewport(), (std::array<GLint, 4>{0, 0, 8, 8}));
    EXPECT_EQ(probe::attribStackDepth(), depth);
    outer.endDraw();
}

TEST_F(GLFrameBufferTest, UseHandleHoldsTheLockAndTheDrawForItsLife)
{
    GLFrameBuffer frameBuffer(0, 0, 9, 9, 0, GL_RGBA);
    const auto windowViewport = probe::viewport();
    {
        GLFrameBufferUseHandle handle(frameBuffer);
        EXPECT_TRUE(handle.isLocked());
        EXPECT_EQ(frameBuffer.getLockCount(), 1);
        EXPECT_EQ(probe::frameBufferBinding(), frameBuffer.getName());
        // A second attempt is refused even on the thread that made the handle.
        EXPECT_FALSE(frameBuffer.attemptLock());
    }
    EXPECT_EQ(frameBuffer.getLockCount(), 0);
    EXPECT_EQ(probe::frameBufferBinding(), 0u);
    EXPECT_EQ(probe::viewport(), windowViewport);
}

TEST_F(GLFrameBufferTest, UseHandleEndedEarlyOnlyUnlocksWhenDestroyed)
{
    GLFrameBuffer outer(0, 0, 8, 8, 0, GL_RGBA);
    GLFrameBuffer frameBuffer(0, 0, 9, 9, 0, GL_RGBA);
    {
        GLFrameBufferUseHandle handle(frameBuffer);
        // Ends the draw but keeps the lock, which goes only with the handle.
        handle.endDraw();
        EXPECT_EQ(probe::frameBufferBinding(), 0u);
        EXPECT_EQ(frameBuffer.getLockCount(), 1);
        // Another frame buffer is bound when the handle goes: it stays bound.
        outer.beginDraw();
    }
    EXPECT_EQ(frameBuffer.getLockCount(), 0);
    // A handle that ended its draw a second time would do so with outer bound, the misuse that
    // endDraw() answers with an exception.
    EXPECT_EQ(probe::frameBufferBinding(), outer.getName());
    outer.endDraw();
}

TEST_F(GLFrameBufferTest, WithoutCurrentContextThrowsCode6)
{
    GLTestEnvironment::releaseCurrent();
    try {
        GLFrameBuffer frameBuffer(0, 0, 4, 4, 0, GL_RGBA);
        // FAIL() leaves the test at once, so the context has to be current again before it, also
        // for the destructor of the frame buffer.
        GLTestEnvironment::makeCurrent();
        FAIL() << "a frame buffer was made without a context";
    } catch (const GLException& e) {
        // Restored before the checks, so that the code after the test finds a current context
        // whatever they report.
        GLTestEnvironment::makeCurrent();
        EXPECT_EQ(e.getCode(), 6);
        EXPECT_EQ(e.getTitle(), "No valid OpenGL context");
    }
}
} // namespace
