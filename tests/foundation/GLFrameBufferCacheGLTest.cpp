/*
 * Checks when the cache reuses a frame buffer and when it makes a new one: one still held is not
 * handed out again, one let go serves the next request of its size, and a context gets back the
 * one it had. Reuse is recognised by comparing addresses.
 */
#include "foundation/GLFrameBufferCache.h"

#include "foundation/GLFrameBuffer.h"
#include "support/GLTestEnvironment.h"

#include <GL/glew.h>

#include <memory>

namespace
{
using namespace ProcessingEngine;

using GLFrameBufferCacheTest = GLContextFixture;

TEST_F(GLFrameBufferCacheTest, HandsOutBareFrameBuffersOfTheExactSize)
{
    GLFrameBufferCache pool;
    auto first = pool.getFrameBuffer(GL_RGBA, 100, 50, nullptr);
    // Only the address is kept, since a second shared pointer would go on holding the frame buffer
    // after first.reset().
    GLFrameBuffer* const firstAddress = first.get();
    auto second = pool.getFrameBuffer(GL_RGBA, 100, 50, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getWidth(), 100);
    EXPECT_EQ(first->getHeight(), 50);
    EXPECT_EQ(first->getColourBufferCount(), 0);
    EXPECT_EQ(first->getDepthBits(), 0);
    EXPECT_EQ(first->getStencilBits(), 0);

    first.reset();
    EXPECT_EQ(pool.getFrameBuffer(GL_RGBA, 100, 50, nullptr).get(), firstAddress);
    // Same class, other size: a new one.
    EXPECT_NE(pool.getFrameBuffer(GL_RGBA, 101, 50, nullptr).get(), firstAddress);
    // Two of 100 x 50 and one of 101 x 50; the reuse in between added none.
    EXPECT_EQ(pool.getFrameBufferCount(), 3u);
}

TEST_F(GLFrameBufferCacheTest, MatchesOnlyBareFrameBuffersOfTheSize)
{
    struct Row
    {
        const char* name;
        int stencil, depth, width, height, colourBuffers;
        bool matches;
    };
    const Row rows[] = {
        {"bare, same size", 0, 0, 64, 32, 0, true},     {"other width", 0, 0, 65, 32, 0, false},
        {"own colour buffer", 0, 0, 64, 32, 1, false},  {"own depth buffer", 0, 24, 64, 32, 0, false},
        {"own stencil buffer", 8, 0, 64, 32, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each later row differs from the bare one in a single property, so a wrong result names
        // its cause.
        GLFrameBuffer frameBuffer(row.stencil, row.depth, row.width, row.height, row.colourBuffers, GL_RGBA);
        EXPECT_EQ(GLFrameBufferCache::matches(frameBuffer, 64, 32, GL_RGBA8), row.matches);
    }
}

TEST_F(GLFrameBufferCacheTest, ContextGetsBackTheFrameBufferItHadBefore)
{
    GLFrameBufferCache pool;
    const auto context = pool.createContext();
    auto other = pool.getFrameBuffer(GL_RGBA, 80, 80, nullptr);
    auto mine = pool.getFrameBuffer(GL_RGBA, 80, 80, context);
    GLFrameBuffer* const mineAddress = mine.get();
    // Both are now free and of the right size. The other one was made and let go first, so taking
    // the oldest would fail.
    other.reset();
    mine.reset();
    EXPECT_EQ(pool.getFrameBuffer(GL_RGBA, 80, 80, context).get(), mineAddress);

    // The returned shared pointer dies with this statement, so from here on only the pool can keep
    // the frame buffer alive.
    std::weak_ptr<GLFrameBuffer> weak = pool.getFrameBuffer(GL_RGBA, 80, 80, nullptr);
    pool.releaseFrameBuffers();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(pool.getFrameBufferCount(), 0u);
}

} // namespace
