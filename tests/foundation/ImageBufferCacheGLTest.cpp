/*
 * Runs the shared pool of GPU images with real textures, checking reuse, texture set-up and
 * release. A buffer is idle once its last outside pointer is gone, and the tests steer the pool by
 * keeping or dropping those pointers.
 */
#include "foundation/ImageBufferCache.h"

#include "foundation/BufferPools.h"
#include "foundation/ImageGPU.h"
#include "foundation/RGBColourSpace.h"
#include "support/GLTestEnvironment.h"

#include <GL/glew.h>

#include <memory>

namespace
{
using namespace ProcessingEngine;

using ImageBufferCacheGLTest = GLContextFixture;

TEST_F(ImageBufferCacheGLTest, GPUPoolHandsOutHeldBuffersOnceAndIdleOnesAgain)
{
    const auto pool = ImageBufferCache<ImageGPU>::getInstance();
    auto first = pool->getImageBuffer(PF_RGBA, 512, 512, PET_FLOAT, true, nullptr);
    ImageGPU* const firstAddress = first.get();
    auto second = pool->getImageBuffer(PF_RGBA, 512, 512, PET_FLOAT, true, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getInternalFormat(), GL_RGBA32F_ARB);
    EXPECT_EQ(first->getColourSpace(), RGBColourSpace::getColourSpace(nullptr));

    GLint minFilter = 0;
    // Texture parameters are read from the bound texture, so it is bound for the query and unbound
    // again afterwards.
    glBindTexture(first->getTarget(), first->getTexture());
    glGetTexParameteriv(first->getTarget(), GL_TEXTURE_MIN_FILTER, &minFilter);
    glBindTexture(first->getTarget(), 0);
    EXPECT_EQ(minFilter, GL_LINEAR);

    first.reset();
    EXPECT_EQ(pool->getImageBuffer(PF_RGBA, 512, 512, PET_FLOAT, true, nullptr).get(), firstAddress);
}

TEST_F(ImageBufferCacheGLTest, ReleasingThePoolsDeletesIdleTexturesOnly)
{
    const auto pool = ImageBufferCache<ImageGPU>::getInstance();
    auto held = pool->getImageBuffer(PF_RGBA, 70, 70, PET_UINT8, true, nullptr);
    GLuint idleTexture = 0;
    {
        // The inner scope drops the only outside pointer, yet the texture survives because the
        // pool still owns the buffer.
        auto idle = pool->getImageBuffer(PF_RGBA, 70, 70, PET_UINT8, true, nullptr);
        idleTexture = idle->getTexture();
    }
    ASSERT_TRUE(glIsTexture(idleTexture));

    // The pool gives up both buffers: the idle one dies with its texture, while `held` lives on
    // through the test's pointer.
    releaseBufferPools();

    EXPECT_EQ(pool->getBufferCount(), 0u);
    EXPECT_FALSE(glIsTexture(idleTexture));
    EXPECT_TRUE(glIsTexture(held->getTexture()));
    // The pool fills again on demand.
    auto again = pool->getImageBuffer(PF_RGBA, 70, 70, PET_UINT8, true, nullptr);
    EXPECT_NE(again, held);
    // Only the new buffer is counted, since `held` no longer belongs to the pool.
    EXPECT_EQ(pool->getBufferCount(), 1u);
}
} // namespace
