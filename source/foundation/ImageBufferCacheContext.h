#pragma once

#include "foundation/Exception.h"
#include "foundation/Image.h"

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <vector>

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
    static constexpr const char* value =
        "ProcessingEngine::ImageBufferCacheContext<class ProcessingEngine::ImageGPU>";
};

template <>
struct ImageBufferCacheContextName<ImageCPU>
{
    static constexpr const char* value =
        "ProcessingEngine::ImageBufferCacheContext<class ProcessingEngine::ImageCPU>";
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
    explicit ImageBufferCacheContext(std::size_t slotCount) : slots(slotCount) {}
    virtual ~ImageBufferCacheContext() = default;

    std::size_t getSlotCount() const { return slots.size(); }

    /// The first idle buffer of the slot that has the format and type and,
    /// when exact, the size asked for, or otherwise at least that size; empty
    /// when there is none.
    std::shared_ptr<T> findImageBuffer(std::size_t slot, unsigned width, unsigned height, PixelFormat format,
                                       PixelElementType type, bool exact)
    {
        auto& entries = slotAt(slot, "findImageBuffer");
        for (auto it = entries.begin(); it != entries.end();) {
            std::shared_ptr<T> buffer = it->lock();
            if (!buffer) {
                it = entries.erase(it);
                continue;
            }
            // Held by the pool and by `buffer` just made here: nobody else.
            if (buffer.use_count() == 2 && fits(*buffer, width, height, format, type, exact))
                return buffer;
            ++it;
        }
        return nullptr;
    }

    /// Records the buffer in the slot unless it is there already.
    void addImageBuffer(const std::shared_ptr<T>& buffer, std::size_t slot)
    {
        auto& entries = slotAt(slot, "addImageBuffer");
        for (auto it = entries.begin(); it != entries.end();) {
            std::shared_ptr<T> known = it->lock();
            if (!known) {
                it = entries.erase(it);
                continue;
            }
            if (known == buffer)
                return;
            ++it;
        }
        entries.push_back(buffer);
    }

    /// Whether a buffer has the format and type asked for and, when exact,
    /// the size, or otherwise at least the size.
    static bool fits(const Image& buffer, unsigned width, unsigned height, PixelFormat format,
                     PixelElementType type, bool exact)
    {
        if (buffer.getPixelFormat() != format || buffer.getPixelElementType() != type)
            return false;
        if (exact)
            return buffer.getWidth() == width && buffer.getHeight() == height;
        return buffer.getWidth() >= width && buffer.getHeight() >= height;
    }

private:
    std::list<std::weak_ptr<T>>& slotAt(std::size_t slot, const char* operation)
    {
        if (slot >= slots.size()) {
            throw Exception(ET_INVALID_PARAMETERS, std::string("Index out of range in ") +
                                                       ImageBufferCacheContextName<T>::value + "::" + operation);
        }
        return slots[slot];
    }

    std::vector<std::list<std::weak_ptr<T>>> slots;
};
} // namespace ProcessingEngine
