#include "foundation/ImageBufferCache.h"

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
    static const std::shared_ptr<ImageBufferCache<ImageGPU>> instance = makeRegisteredCache<ImageGPU>();
    return instance;
}

template class ImageBufferCache<ImageGPU>;

namespace
{
// The program-wide pools exist from static initialisation on.
[[maybe_unused]] const bool kPoolsMade = (ImageBufferCache<ImageGPU>::getInstance(), true);
} // namespace
} // namespace ProcessingEngine
