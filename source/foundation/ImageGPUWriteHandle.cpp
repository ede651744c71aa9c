#include "foundation/ImageGPUWriteHandle.h"

#include "foundation/Exception.h"
#include "foundation/GLFrameBuffer.h"
#include "foundation/GLFrameBufferUseHandle.h"
#include "foundation/ImageGPU.h"

namespace ProcessingEngine
{
ImageGPUWriteHandle::ImageGPUWriteHandle(ImageGPU& image) : ImageGPUUseHandle(image, LT_EXCLUSIVE) {}

ImageGPUWriteHandle::~ImageGPUWriteHandle()
{
    if (!attachedTo)
        return;
    GLFrameBuffer& frameBuffer = *attachedTo;
    try {
        frameBuffer.DetachTexture(attachmentPoint, getImage().getTarget());
    } catch (...) {
        // The draw ended before this handle went. Leaving the texture attached
        // would let a pooled frame buffer keep rendering into this image.
        frameBuffer.detachTextureOutsideDraw(attachmentPoint, getImage().getTarget());
    }
    attachedTo = nullptr;
}

void ImageGPUWriteHandle::attachToFrameBuffer(GLFrameBufferUseHandle* frameBufferHandle)
{
    if (!frameBufferHandle)
        throw Exception(ET_NULL_POINTER, "");
    GLFrameBuffer& frameBuffer = frameBufferHandle->getFrameBuffer();
    frameBuffer.AttachTexture(getImage().getTexture(), getImage().getTarget());
    attachedTo = &frameBuffer;
    attachmentPoint = GL_COLOR_ATTACHMENT0_EXT;
}
} // namespace ProcessingEngine
