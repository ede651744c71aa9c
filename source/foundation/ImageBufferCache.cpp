/*
 * Fits the buffer cache template to GPU and CPU images and creates one shared pool for each. The
 * specialisations decide how a pool makes a buffer and whether a new one is ready. getInstance
 * builds its pool on first use and registers it with the common base, and a static initialiser at
 * the end requests both pools. Specialisations must stay above the code that would instantiate the
 * same members.
 */
#include "foundation/ImageBufferCache.h"

#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/RGBColourSpace.h"

namespace ProcessingEngine
{
template <>
std::shared_ptr<Image> ImageBufferCache<ImageGPU>::createImage(unsigned width, unsigned height, PixelFormat format,
                                                               PixelElementType type)
{
    return std::make_shared<ImageGPU>(width, height, format, type, false, RGBColourSpace::getColourSpace(nullptr));
}

template <>
bool ImageBufferCache<ImageGPU>::isNewBufferReady(unsigned width, unsigned height, PixelFormat format,
                                                  PixelElementType type) const
{
    return ImageGPU::isTextureReady(width, height, format, type);
}

template <>
bool ImageBufferCache<ImageCPU>::isNewBufferReady(unsigned width, unsigned height, PixelFormat format,
                                                  PixelElementType type) const
{
    // The qualified call runs the base class's answer; unqualified, it would call this function
    // again.
    return ImageBufferCacheBase::isNewBufferReady(width, height, format, type);
}

template <>
std::shared_ptr<Image> ImageBufferCache<ImageCPU>::createImage(unsigned width, unsigned height, PixelFormat format,
                                                               PixelElementType type)
{
    return std::make_shared<ImageCPU>(width, height, format, type, RGBColourSpace::getColourSpace(nullptr));
}

namespace
{
template <class T>
std::shared_ptr<ImageBufferCache<T>> makeRegisteredCache()
{
    auto cache = std::make_shared<ImageBufferCache<T>>();
    ImageBufferCacheBase::registerCache(cache);
    return cache;
}
} // namespace

template <>
std::shared_ptr<ImageBufferCache<ImageGPU>> ImageBufferCache<ImageGPU>::getInstance()
{
    // The initialiser runs once even when threads race for it, so each pool is registered once. If
    // it throws, the next call tries again.
    static const std::shared_ptr<ImageBufferCache<ImageGPU>> instance = makeRegisteredCache<ImageGPU>();
    return instance;
}

template <>
std::shared_ptr<ImageBufferCache<ImageCPU>> ImageBufferCache<ImageCPU>::getInstance()
{
    static const std::shared_ptr<ImageBufferCache<ImageCPU>> instance = makeRegisteredCache<ImageCPU>();
    return instance;
}

// Emits the remaining members for both image types here; the ones specialised above are kept as
// written.
template class ImageBufferCache<ImageGPU>;
template class ImageBufferCache<ImageCPU>;

namespace
{
// The program-wide pools exist from static initialisation on.
[[maybe_unused]] const bool kPoolsMade =
    (ImageBufferCache<ImageGPU>::getInstance(), ImageBufferCache<ImageCPU>::getInstance(), true);
} // namespace
} // namespace ProcessingEngine
