#pragma once

#include "foundation/MutexableKey.h"

namespace ProcessingEngine
{
class GLFrameBuffer;

/// The scoped key of one user of a `GLFrameBuffer`: it holds the frame
/// buffer's mutex for its whole life and keeps the frame buffer's draw open
/// from construction until `endDraw` or its destruction. The frame buffer is
/// not owned and must outlive the handle. The mutex is not recursive: a thread
/// must not open a second handle on a frame buffer it already holds.
///
/// Handles of different frame buffers must be destroyed (or ended) in the
/// reverse order of their construction, as scopes do.
class GLFrameBufferUseHandle : public MutexableKey
{
public:
    /// Locks the frame buffer (waiting), then begins its draw.
    explicit GLFrameBufferUseHandle(GLFrameBuffer& frameBuffer);

    /// Ends the draw when the frame buffer is still the bound one, then
    /// unlocks it.
    ~GLFrameBufferUseHandle() override;

    /// Takes the lock again if the handle no longer holds it, then begins the
    /// draw.
    void beginDraw();

    /// Ends the draw (`GLFrameBuffer::endDraw`, which throws when another frame
    /// buffer is bound); the lock stays.
    void endDraw();

    GLFrameBuffer& getFrameBuffer() const { return frameBuffer; }

private:
    GLFrameBuffer& frameBuffer;
};
} // namespace ProcessingEngine
