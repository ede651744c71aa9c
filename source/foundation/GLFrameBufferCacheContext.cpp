/*
 * Remembers, by size class, which frame buffers one user received, and offers one again only while
 * nobody is using it.
 */
#include "foundation/GLFrameBufferCacheContext.h"

#include "foundation/GLFrameBuffer.h"
#include "foundation/GLFrameBufferCache.h"

namespace ProcessingEngine
{
std::shared_ptr<GLFrameBuffer> GLFrameBufferCacheContext::findFrameBuffer(std::size_t slot, int width, int height,
                                                                          GLenum colourFormat)
{
    // The count is exact: the pool's pointer and the walk's make 2, and one user still holding the
    // frame buffer makes 3, so it is passed over.
    return slots.find(slot, "findFrameBuffer", [&](const std::shared_ptr<GLFrameBuffer>& frameBuffer) {
        // Held by the pool and by `frameBuffer`, made by the walk: nobody else.
        return frameBuffer.use_count() == 2 && GLFrameBufferCache::matches(*frameBuffer, width, height, colourFormat);
    });
}

void GLFrameBufferCacheContext::addFrameBuffer(const std::shared_ptr<GLFrameBuffer>& frameBuffer, std::size_t slot)
{
    slots.add(frameBuffer, slot, "addFrameBuffer");
}
} // namespace ProcessingEngine
