#include "foundation/GLFrameBufferCacheContext.h"

#include "foundation/Exception.h"
#include "foundation/GLFrameBuffer.h"
#include "foundation/GLFrameBufferCache.h"

#include <string>

namespace ProcessingEngine
{
std::list<std::weak_ptr<GLFrameBuffer>>& GLFrameBufferCacheContext::slotAt(std::size_t slot, const char* operation)
{
    if (slot >= slots.size()) {
        throw Exception(ET_INVALID_PARAMETERS,
                        std::string("Index out of range in ProcessingEngine::GLFrameBufferCacheContext::") + operation);
    }
    return slots[slot];
}

std::shared_ptr<GLFrameBuffer> GLFrameBufferCacheContext::findFrameBuffer(std::size_t slot, int width, int height,
                                                                          GLenum colourFormat)
{
    auto& entries = slotAt(slot, "findFrameBuffer");
    for (auto it = entries.begin(); it != entries.end();) {
        std::shared_ptr<GLFrameBuffer> frameBuffer = it->lock();
        if (!frameBuffer) {
            it = entries.erase(it);
            continue;
        }
        // Held by the pool and by `frameBuffer` just made here: nobody else.
        if (frameBuffer.use_count() == 2 && GLFrameBufferCache::matches(*frameBuffer, width, height, colourFormat))
            return frameBuffer;
        ++it;
    }
    return nullptr;
}

void GLFrameBufferCacheContext::addFrameBuffer(const std::shared_ptr<GLFrameBuffer>& frameBuffer, std::size_t slot)
{
    auto& entries = slotAt(slot, "addFrameBuffer");
    for (auto it = entries.begin(); it != entries.end();) {
        std::shared_ptr<GLFrameBuffer> known = it->lock();
        if (!known) {
            it = entries.erase(it);
            continue;
        }
        if (known == frameBuffer)
            return;
        ++it;
    }
    entries.push_back(frameBuffer);
}
} // namespace ProcessingEngine
