/*
 * Binds a locked image's texture to a chosen texture unit and unbinds it in the destructor, while
 * the base class still holds the lock.
 */
#include "foundation/ImageGPUUseHandle.h"

#include "foundation/ImageGPU.h"

namespace ProcessingEngine
{
ImageGPUUseHandle::ImageGPUUseHandle(ImageGPU& image) : ImageGPUUseHandle(image, LT_SHARED) {}

ImageGPUUseHandle::ImageGPUUseHandle(ImageGPU& image, LockType type) : LockKey(image, type), image(image) {}

ImageGPUUseHandle::~ImageGPUUseHandle()
{
    if (bound) {
        // Remembered because unbinding has to switch to the handle's own unit, which may no longer
        // be the active one.
        GLint active = GL_TEXTURE0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(textureUnit);
        glBindTexture(image.getTarget(), 0);
        if (static_cast<GLenum>(active) != textureUnit)
            glActiveTexture(static_cast<GLenum>(active));
        bound = false;
    }
}

void ImageGPUUseHandle::bindTexture(GLenum unit)
{
    glActiveTexture(unit);
    glBindTexture(image.getTarget(), image.getTexture());
    textureUnit = unit;
    bound = true;
}
} // namespace ProcessingEngine
