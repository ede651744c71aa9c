#pragma once

#include "foundation/ImageGPUUseHandle.h"

namespace ProcessingEngine
{
class GLFrameBuffer;
class GLFrameBufferUseHandle;

/// Write access to an `ImageGPU` for the handle's life: as
/// `ImageGPUUseHandle`, but the lock is exclusive (an image in a sync group
/// counts it as a modification), and the texture can be made the render
/// target of a frame buffer, from which the destructor detaches it.
///
/// An attached handle must be destroyed while its frame buffer's draw is
/// still begun, that is before the `GLFrameBufferUseHandle` it was attached
/// through ends the draw; handles declared in one scope do so. Should the draw
/// have ended first, the destructor still detaches the texture (binding the
/// frame buffer for the moment) and throws nothing.
class ImageGPUWriteHandle : public ImageGPUUseHandle
{
public:
    explicit ImageGPUWriteHandle(ImageGPU& image);
    ~ImageGPUWriteHandle() override;

    /// Attaches level 0 of the texture as colour attachment 0 of the handle's
    /// frame buffer. Throws `Exception` kind `ET_NULL_POINTER` for a null
    /// handle and `GLException` code 9 when that frame buffer is not the bound
    /// one; the handle then stays unattached.
    void attachToFrameBuffer(GLFrameBufferUseHandle* frameBufferHandle);

    bool isAttached() const { return attachedTo != nullptr; }

private:
    // The frame buffer itself rather than the use handle it came through: the
    // frame buffer outlives its handles, so the detach never reaches through a
    // handle that has already gone.
    GLFrameBuffer* attachedTo = nullptr;
    GLenum attachmentPoint = 0;
};
} // namespace ProcessingEngine
