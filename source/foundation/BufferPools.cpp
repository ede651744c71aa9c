/*
 * Empties each registered image cache in turn, then the one frame-buffer cache.
 */
#include "foundation/BufferPools.h"

#include "foundation/GLFrameBufferCache.h"
#include "foundation/ImageBufferCacheBase.h"

namespace ProcessingEngine
{
void releaseBufferPools()
{
    // An empty registry leaves only the frame-buffer step.
    for (const auto& cache : ImageBufferCacheBase::getRegistry())
        cache->releaseBuffers();
    GLFrameBufferCache::getInstance()->releaseFrameBuffers();
}
} // namespace ProcessingEngine
