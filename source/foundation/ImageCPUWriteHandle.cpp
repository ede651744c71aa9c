/*
 * Fixes the base handle's lock type to exclusive and adds nothing else.
 */
#include "foundation/ImageCPUWriteHandle.h"

#include "foundation/ImageCPU.h"

namespace ProcessingEngine
{
ImageCPUWriteHandle::ImageCPUWriteHandle(ImageCPU& image) : ImageCPUUseHandle(image, LT_EXCLUSIVE) {}
} // namespace ProcessingEngine
