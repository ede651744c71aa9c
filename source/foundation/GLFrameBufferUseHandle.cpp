/*
 * Ties a frame buffer's draw to a scope, inside the lock that the base class holds.
 */
#include "foundation/GLFrameBufferUseHandle.h"

#include "foundation/GLFrameBuffer.h"

namespace ProcessingEngine
{
GLFrameBufferUseHandle::GLFrameBufferUseHandle(GLFrameBuffer& frameBuffer)
    : MutexableKey(frameBuffer), frameBuffer(frameBuffer)
{
    frameBuffer.beginDraw();
}

// This body runs before the base class's destructor, so the draw ends while the mutex is still
// held.
GLFrameBufferUseHandle::~GLFrameBufferUseHandle()
{
    try {
        if (frameBuffer.isBound())
            frameBuffer.endDraw();
    } catch (...) {
        // The binding was checked just before, so endDraw cannot refuse.
    }
}

void GLFrameBufferUseHandle::beginDraw()
{
    if (!isLocked())
        lock();
    frameBuffer.beginDraw();
}

void GLFrameBufferUseHandle::endDraw()
{
    frameBuffer.endDraw();
}
} // namespace ProcessingEngine
