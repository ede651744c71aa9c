#pragma once

#include "foundation/WeakSlotLists.h"

#include <GL/glew.h>

#include <cstddef>
#include <memory>

namespace ProcessingEngine
{
class GLFrameBuffer;

/// One user's memo of the frame buffers it got from the frame-buffer pool,
/// so that it gets the same ones again: one slot per size class, each a list
/// of weak pointers that never keep a frame buffer alive. Slots out of range
/// throw `Exception` kind `ET_INVALID_PARAMETERS` naming the operation. Used
/// from the engine's OpenGL thread only.
class GLFrameBufferCacheContext
{
public:
    explicit GLFrameBufferCacheContext(std::size_t slotCount)
        : slots(slotCount, "ProcessingEngine::GLFrameBufferCacheContext")
    {}
    virtual ~GLFrameBufferCacheContext() = default;

    std::size_t getSlotCount() const { return slots.size(); }

    /// The first idle frame buffer of the slot that matches a pool request of
    /// that size (`GLFrameBufferCache::matches`); empty when there is none.
    std::shared_ptr<GLFrameBuffer> findFrameBuffer(std::size_t slot, int width, int height, GLenum colourFormat);

    /// Records the frame buffer in the slot unless it is there already.
    void addFrameBuffer(const std::shared_ptr<GLFrameBuffer>& frameBuffer, std::size_t slot);

private:
    WeakSlotLists<GLFrameBuffer> slots;
};
} // namespace ProcessingEngine
