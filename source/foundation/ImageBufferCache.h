#pragma once

#include "foundation/Exception.h"
#include "foundation/ImageBufferCacheBase.h"

#include <memory>
#include <typeindex>

namespace ProcessingEngine
{
class ImageCPU;
class ImageGPU;

/// The image pool of one image class T (`ImageGPU` or `ImageCPU`): new
/// buffers are T with the shared "sRGB" colour space (GPU images with their
/// texture parameters set). One pool of each class exists program-wide,
/// registered in the registry of `ImageBufferCacheBase`; `getInstance`
/// answers it. See `ImageBufferCacheBase` for the pool rules.
template <class T>
class ImageBufferCache : public ImageBufferCacheBase
{
public:
    std::type_index getImageType() const override { return typeid(T); }

    std::shared_ptr<Image> createImage(unsigned width, unsigned height, PixelFormat format,
                                       PixelElementType type) override;
    bool isNewBufferReady(unsigned width, unsigned height, PixelFormat format, PixelElementType type) const override;

    /// A typed context with one slot per size class.
    std::shared_ptr<ImageBufferCacheContext<T>> createContext()
    {
        return std::make_shared<ImageBufferCacheContext<T>>(kClassCount);
    }

    /// As `ImageBufferCacheBase::getImageBuffer` (which this form hides; reach
    /// it through a reference to the base), with the typed context asked first
    /// and told the result. Throws `Exception` kind `ET_OUT_OF_MEMORY`
    /// "Could not allocate an image buffer" when no T can be had.
    std::shared_ptr<T> getImageBuffer(PixelFormat format, unsigned width, unsigned height, PixelElementType type,
                                      bool exact, const std::shared_ptr<ImageBufferCacheContext<T>>& context)
    {
        const unsigned k = calcSizeClass(width, height);
        if (context) {
            if (std::shared_ptr<T> buffer = context->findImageBuffer(k, width, height, format, type, exact)) {
                recordUse(buffer);
                return buffer;
            }
        }
        std::shared_ptr<T> buffer = std::dynamic_pointer_cast<T>(
            ImageBufferCacheBase::getImageBuffer(format, width, height, type, exact, nullptr));
        if (!buffer)
            throw Exception(ET_OUT_OF_MEMORY, "Could not allocate an image buffer");
        if (context)
            context->addImageBuffer(buffer, k);
        return buffer;
    }

    /// The program-wide pool of T, made and registered on first use (static
    /// initialisation asks for both pools, so they exist before the main
    /// program starts).
    static std::shared_ptr<ImageBufferCache<T>> getInstance();
};

template <>
std::shared_ptr<Image> ImageBufferCache<ImageGPU>::createImage(unsigned width, unsigned height, PixelFormat format,
                                                               PixelElementType type);
template <>
bool ImageBufferCache<ImageGPU>::isNewBufferReady(unsigned width, unsigned height, PixelFormat format,
                                                  PixelElementType type) const;
template <>
std::shared_ptr<ImageBufferCache<ImageGPU>> ImageBufferCache<ImageGPU>::getInstance();
template <>
std::shared_ptr<Image> ImageBufferCache<ImageCPU>::createImage(unsigned width, unsigned height, PixelFormat format,
                                                               PixelElementType type);
template <>
bool ImageBufferCache<ImageCPU>::isNewBufferReady(unsigned width, unsigned height, PixelFormat format,
                                                  PixelElementType type) const;
template <>
std::shared_ptr<ImageBufferCache<ImageCPU>> ImageBufferCache<ImageCPU>::getInstance();

extern template class ImageBufferCache<ImageGPU>;
extern template class ImageBufferCache<ImageCPU>;
} // namespace ProcessingEngine
