#pragma once

#include "foundation/ImageCPUUseHandle.h"

namespace ProcessingEngine
{
/// Write access to an `ImageCPU` for the handle's life: as
/// `ImageCPUUseHandle` with the lock exclusive, which an image in a sync group
/// counts as a modification.
class ImageCPUWriteHandle : public ImageCPUUseHandle
{
public:
    explicit ImageCPUWriteHandle(ImageCPU& image);
};
} // namespace ProcessingEngine
