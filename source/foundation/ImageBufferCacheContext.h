#pragma once

#include "foundation/Image.h"
#include "foundation/WeakSlotLists.h"

#include <cstddef>
#include <memory>

namespace ProcessingEngine
{
class ImageCPU;
class ImageGPU;

/// The qualified class name that the messages of a context of T carry.
template <class T>
struct ImageBufferCacheContextName;

template <>
struct ImageBufferCacheContextName<Image>
{
    static constexpr const char* value = "ProcessingEngine::ImageBufferCacheContext<class ProcessingEngine::Image>";
};

template <>
struct ImageBufferCacheContextName<ImageGPU>
{
    static constexpr const char* value = "ProcessingEngine::ImageBufferCacheContext<class ProcessingEngine::ImageGPU>";
};

template <>
struct ImageBufferCacheContextName<ImageCPU>
{
    static constexpr const char* value = "ProcessingEngine::ImageBufferCacheContext<class ProcessingEngine::ImageCPU>";
};

/// One user's memo of the buffers it got from an image pool, so that it gets
/// the same buffers again: one slot per size class of the pool, each a list
/// of weak pointers. It never keeps a buffer alive; entries whose buffer has
/// gone are dropped as the slot is walked. T is `Image`, `ImageGPU` or
/// `ImageCPU`.
///
/// A buffer is idle when nobody but its pool holds it. Slots out of range
/// throw `Exception` kind `ET_INVALID_PARAMETERS` naming the operation.
/// Used from the engine's OpenGL thread only.
template <class T>
class ImageBufferCacheContext
{
public:
    explicit ImageBufferCacheContext(std::size_t slotCount) : slots(slotCount, ImageBufferCacheContextName<T>::value) {}
    virtual ~ImageBufferCacheContext() = default;

    std::size_t getSlotCount() const { return slots.size(); }

    /// The first idle buffer of the slot that has the format and type and,
    /// when exact, the size asked for, or otherwise at least that size; empty
    /// when there is none.
    std::shared_ptr<T> findImageBuffer(std::size_t slot, unsigned width, unsigned height, PixelFormat format,
                                       PixelElementType type, bool exact)
    {
        return slots.find(slot, "findImageBuffer", [&](const std::shared_ptr<T>& buffer) {
            // Held by the pool and by `buffer`, made by the walk: nobody else.
            return buffer.use_count() == 2 && fits(*buffer, width, height, format, type, exact);
        });
    }

    /// Records the buffer in the slot unless it is there already.
    void addImageBuffer(const std::shared_ptr<T>& buffer, std::size_t slot)
    {
        slots.add(buffer, slot, "addImageBuffer");
    }

    /// Whether a buffer has the format and type asked for and, when exact,
    /// the size, or otherwise at least the size.
    static bool fits(const Image& buffer, unsigned width, unsigned height, PixelFormat format, PixelElementType type,
                     bool exact)
    {
        if (buffer.getPixelFormat() != format || buffer.getPixelElementType() != type)
            return false;
        if (exact)
            return buffer.getWidth() == width && buffer.getHeight() == height;
        return buffer.getWidth() >= width && buffer.getHeight() >= height;
    }

private:
    WeakSlotLists<T> slots;
};
} // namespace ProcessingEngine
