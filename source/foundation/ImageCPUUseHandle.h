#pragma once

#include "foundation/LockKey.h"

namespace ProcessingEngine
{
class ImageCPU;

/// Read access to an `ImageCPU` for the handle's life: the constructor takes
/// the image's lock shared (through `Image::lock`, so an image in a sync
/// group is brought up to date first) and the destructor releases it. The
/// image is not owned and must outlive the handle. A failing lock throws out
/// of the constructor and leaves nothing locked.
class ImageCPUUseHandle : public LockKey
{
public:
    explicit ImageCPUUseHandle(ImageCPU& image);

    ImageCPU& getImage() const { return image; }

protected:
    ImageCPUUseHandle(ImageCPU& image, LockType type);

private:
    ImageCPU& image;
};
} // namespace ProcessingEngine
