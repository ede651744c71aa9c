/*
 * Answers image requests from the cheapest source first: the caller's memo, then an idle pooled
 * buffer, then a newly made image. Each of these routes leaves the buffer at the back of its class
 * list, which keeps the lists in order of use. The lists file a buffer by its own dimensions,
 * while the memo files it by those of the request.
 */
#include "foundation/ImageBufferCacheBase.h"

#include "foundation/Exception.h"

#include <algorithm>

namespace ProcessingEngine
{
namespace
{
unsigned sizeClassOf(unsigned size, unsigned classes)
{
    // The base-2 exponent of the size minus 6 (64 = 2^6 is the minimum size).
    int exponent = 0;
    // Stops at 31 because shifting a 32-bit value by 32 is undefined. For 1920, a shift by 10
    // leaves 1 and by 11 leaves 0, so the exponent is 10 and the class 4.
    while (exponent < 31 && (size >> (exponent + 1)) != 0)
        ++exponent;
    const int cls = exponent - 6;
    if (cls < 0)
        return 0;
    return std::min(static_cast<unsigned>(cls), classes - 1);
}
} // namespace

unsigned ImageBufferCacheBase::calcSizeClass(unsigned width, unsigned height)
{
    return sizeClassOf(width, kWidthClasses) * kHeightClasses + sizeClassOf(height, kHeightClasses);
}

std::shared_ptr<ImageBufferCacheContext<Image>> ImageBufferCacheBase::createContext()
{
    return std::make_shared<ImageBufferCacheContext<Image>>(kClassCount);
}

std::shared_ptr<Image>
ImageBufferCacheBase::getImageBuffer(PixelFormat format, unsigned width, unsigned height, PixelElementType type,
                                     bool exact, const std::shared_ptr<ImageBufferCacheContext<Image>>& context)
{
    const unsigned k = calcSizeClass(width, height);
    if (context) {
        if (std::shared_ptr<Image> buffer = context->findImageBuffer(k, width, height, format, type, exact)) {
            recordUse(buffer);
            return buffer;
        }
    }

    // One class spans sizes such as 64 to 127, so being in it does not prove a buffer large
    // enough.
    const auto fitting = [&](const Image& buffer) {
        return ImageBufferCacheContext<Image>::fits(buffer, width, height, format, type, exact);
    };
    std::shared_ptr<Image> buffer = classLists.takeIdle(k, fitting);
    unsigned foundIn = k;
    if (!buffer && !exact) {
        const unsigned ex = k / kHeightClasses;
        const unsigned ey = k % kHeightClasses;
        const unsigned steps[3][2] = {{ex + 1, ey}, {ex, ey + 1}, {ex + 1, ey + 1}};
        for (const auto& step : steps) {
            // Unchecked, a height step from class 5 would land on the lowest height class of the
            // next width, and a width step would pass the last index.
            if (step[0] >= kWidthClasses || step[1] >= kHeightClasses)
                continue;
            const unsigned cls = step[0] * kHeightClasses + step[1];
            buffer = classLists.takeIdle(cls, fitting);
            if (buffer) {
                foundIn = cls;
                break;
            }
        }
    }
    if (!buffer) {
        buffer = createImage(width, height, format, type);
        if (!buffer)
            throw Exception(ET_OUT_OF_MEMORY, "Could not allocate an image buffer");
    }
    // A 1000 x 1000 request (class 21) met by a 1920 x 1080 buffer (class 28) files it under 28,
    // where recordUse looks for it.
    classLists.append(foundIn, buffer);

    // Slot k, not foundIn, because a repeat of this request searches only slot k.
    if (context)
        context->addImageBuffer(buffer, k);
    return buffer;
}

bool ImageBufferCacheBase::isBufferReady(PixelFormat format, unsigned width, unsigned height,
                                         PixelElementType type) const
{
    // An exact fit has the same dimensions and so the same class; no neighbouring class can hold
    // one.
    const bool idle = classLists.hasIdle(calcSizeClass(width, height), [&](const Image& buffer) {
        return ImageBufferCacheContext<Image>::fits(buffer, width, height, format, type, true);
    });
    return idle || isNewBufferReady(width, height, format, type);
}

bool ImageBufferCacheBase::isNewBufferReady(unsigned, unsigned, PixelFormat, PixelElementType) const
{
    return true;
}

void ImageBufferCacheBase::recordUse(const std::shared_ptr<Image>& buffer)
{
    if (!buffer)
        return;
    classLists.moveToBack(calcSizeClass(buffer->getWidth(), buffer->getHeight()), buffer);
}

std::size_t ImageBufferCacheBase::getBufferCount() const
{
    return classLists.count();
}

void ImageBufferCacheBase::releaseBuffers()
{
    classLists.clear();
}

std::vector<std::shared_ptr<ImageBufferCacheBase>>& ImageBufferCacheBase::getRegistry()
{
    // Built on the first call, so pools can register during static initialisation in whatever
    // order it runs.
    static std::vector<std::shared_ptr<ImageBufferCacheBase>> registry;
    return registry;
}

std::shared_ptr<ImageBufferCacheBase> ImageBufferCacheBase::findCache(std::type_index imageType)
{
    for (const auto& cache : getRegistry()) {
        if (cache->getImageType() == imageType)
            return cache;
    }
    return nullptr;
}

bool ImageBufferCacheBase::registerCache(const std::shared_ptr<ImageBufferCacheBase>& cache)
{
    if (!cache || findCache(cache->getImageType()))
        return false;
    getRegistry().push_back(cache);
    return true;
}
} // namespace ProcessingEngine
