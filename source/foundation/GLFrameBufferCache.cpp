/*
 * Supplies bare frame buffers of an exact size, reusing idle ones before making new ones. A
 * request is reduced to a size class, which picks both the slot in the caller's context and the
 * list in the pool. The context is searched first, then the pool's list, and a frame buffer is
 * constructed only when both fail. Whichever way it was found, the result goes to the back of its
 * class list, and one that did not come from the context is recorded there for next time.
 */
#include "foundation/GLFrameBufferCache.h"

#include "foundation/Exception.h"
#include "foundation/GLFrameBuffer.h"
#include "foundation/ImageBufferCacheBase.h"

#include <algorithm>

namespace ProcessingEngine
{
std::shared_ptr<GLFrameBuffer> GLFrameBufferCache::createFrameBuffer(int stencilBits, int depthBits, int width,
                                                                     int height, int colourBufferCount,
                                                                     GLenum colourFormat)
{
    return std::make_shared<GLFrameBuffer>(stencilBits, depthBits, width, height, colourBufferCount, colourFormat);
}

unsigned GLFrameBufferCache::calcSizeClass(unsigned width, unsigned height)
{
    return ImageBufferCacheBase::calcSizeClass(width, height);
}

std::shared_ptr<GLFrameBufferCacheContext> GLFrameBufferCache::createContext()
{
    return std::make_shared<GLFrameBufferCacheContext>(kClassCount);
}

// Different sizes can share a class, so the exact size is compared here. The context's search and
// the pool's search both use this test and so agree on what fits.
bool GLFrameBufferCache::matches(const GLFrameBuffer& frameBuffer, int width, int height, GLenum /*colourFormat*/)
{
    return frameBuffer.getWidth() == width && frameBuffer.getHeight() == height && frameBuffer.getStencilBits() == 0 &&
           frameBuffer.getColourBufferCount() == 0 && frameBuffer.getDepthBits() == 0;
}

std::shared_ptr<GLFrameBuffer>
GLFrameBufferCache::getFrameBuffer(GLenum colourFormat, int width, int height,
                                   const std::shared_ptr<GLFrameBufferCacheContext>& context)
{
    // Negative sizes fall in class 0; the frame buffer's constructor refuses them.
    const unsigned k =
        calcSizeClass(static_cast<unsigned>(std::max(width, 0)), static_cast<unsigned>(std::max(height, 0)));
    // A frame buffer found through the context is already filed in the pool, so its entry is moved
    // rather than appended a second time.
    if (context) {
        if (std::shared_ptr<GLFrameBuffer> frameBuffer = context->findFrameBuffer(k, width, height, colourFormat)) {
            recordUse(frameBuffer);
            return frameBuffer;
        }
    }

    std::shared_ptr<GLFrameBuffer> frameBuffer = classLists.takeIdle(
        k, [&](const GLFrameBuffer& candidate) { return matches(candidate, width, height, colourFormat); });
    if (!frameBuffer) {
        frameBuffer = createFrameBuffer(0, 0, width, height, 0, colourFormat);
        // `createFrameBuffer` is virtual, so an override may return an empty pointer;
        // `make_shared` would throw instead.
        if (!frameBuffer)
            throw Exception(ET_OUT_OF_MEMORY, "Could not allocate a frame-buffer");
    }
    // Reused and new frame buffers are both filed here, under the class that the next request of
    // this size computes.
    classLists.append(k, frameBuffer);

    if (context)
        context->addFrameBuffer(frameBuffer, k);
    return frameBuffer;
}

void GLFrameBufferCache::recordUse(const std::shared_ptr<GLFrameBuffer>& frameBuffer)
{
    if (!frameBuffer)
        return;
    classLists.moveToBack(
        calcSizeClass(static_cast<unsigned>(frameBuffer->getWidth()), static_cast<unsigned>(frameBuffer->getHeight())),
        frameBuffer);
}

std::size_t GLFrameBufferCache::getFrameBufferCount() const
{
    return classLists.count();
}

void GLFrameBufferCache::releaseFrameBuffers()
{
    classLists.clear();
}

std::shared_ptr<GLFrameBufferCache> GLFrameBufferCache::getInstance()
{
    static const std::shared_ptr<GLFrameBufferCache> instance = std::make_shared<GLFrameBufferCache>();
    return instance;
}

namespace
{
// The program-wide pool exists from static initialisation on.
[[maybe_unused]] const bool kPoolMade = (GLFrameBufferCache::getInstance(), true);
} // namespace
} // namespace ProcessingEngine
