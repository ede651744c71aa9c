/*
 * Locks an image for the handle's life, shared unless a derived class passes another type.
 */
#include "foundation/ImageCPUUseHandle.h"

#include "foundation/ImageCPU.h"

namespace ProcessingEngine
{
ImageCPUUseHandle::ImageCPUUseHandle(ImageCPU& image) : ImageCPUUseHandle(image, LT_SHARED) {}

// The base is built first, so `image` is bound only once the lock is held.
ImageCPUUseHandle::ImageCPUUseHandle(ImageCPU& image, LockType type) : LockKey(image, type), image(image) {}
} // namespace ProcessingEngine
