#pragma once

#include "foundation/EnableSharedFromThis.h"
#include "foundation/Image.h"
#include "foundation/ImageBufferCacheContext.h"
#include "foundation/SizeClassLists.h"

#include <cstddef>
#include <memory>
#include <typeindex>
#include <vector>

namespace ProcessingEngine
{
template <class T>
class ImageBufferCache;

/// A pool of reusable image buffers of one image class. It keeps every buffer
/// it ever made, filed by size class on a 6 x 6 grid (width and height
/// classes by powers of two from 64 up), least recently handed out first,
/// and hands out again any buffer that nobody but the pool holds (an idle
/// buffer). Users give a buffer back by dropping their shared pointers; its
/// contents are whatever its last user left. Pools only grow until
/// `releaseBuffers` (at exit, before the OpenGL context goes).
///
/// One pool per image class is registered program-wide (`registerCache`,
/// `findCache`). Pools are held by shared pointer and used from the engine's
/// OpenGL thread only; they take no lock.
class ImageBufferCacheBase : public EnableSharedFromThis<ImageBufferCacheBase>
{
public:
    static constexpr unsigned kWidthClasses = 6;
    static constexpr unsigned kHeightClasses = 6;
    static constexpr unsigned kMinWidth = 64;
    static constexpr unsigned kMinHeight = 64;
    static constexpr std::size_t kClassCount = kWidthClasses * kHeightClasses;

    ImageBufferCacheBase() = default;
    ImageBufferCacheBase(const ImageBufferCacheBase&) = delete;
    ImageBufferCacheBase& operator=(const ImageBufferCacheBase&) = delete;
    ~ImageBufferCacheBase() override = default;

    /// The image class this pool keeps.
    virtual std::type_index getImageType() const = 0;

    /// A new buffer of that class; empty when it cannot be made.
    virtual std::shared_ptr<Image> createImage(unsigned width, unsigned height, PixelFormat format,
                                               PixelElementType type) = 0;

    /// Class index x * 6 + y of a size: x = floor(log2 width) - 6 and
    /// y = floor(log2 height) - 6, each kept within 0..5 (0 for a size of 0).
    static unsigned calcSizeClass(unsigned width, unsigned height);

    /// A context with one slot per size class.
    std::shared_ptr<ImageBufferCacheContext<Image>> createContext();

    /// A buffer of the format and type, of exactly the size asked for or, when
    /// not exact, at least that size. The context (may be empty) is asked
    /// first and told the buffer afterwards; then the size class of the
    /// request is searched and, when not exact, the classes one step wider,
    /// one step higher and both; only then is a new buffer made.
    /// Throws `Exception` kind `ET_OUT_OF_MEMORY` "Could not allocate an image
    /// buffer" when none can be made; failures of the image constructor pass
    /// through.
    std::shared_ptr<Image> getImageBuffer(PixelFormat format, unsigned width, unsigned height, PixelElementType type,
                                          bool exact, const std::shared_ptr<ImageBufferCacheContext<Image>>& context);

    /// Whether an exact `getImageBuffer` of that size and layout can be
    /// answered now without making a buffer that is not ready: an idle
    /// buffer fits, or `isNewBufferReady`.
    bool isBufferReady(PixelFormat format, unsigned width, unsigned height, PixelElementType type) const;

    /// Whether a new buffer of that size and layout can be made now at no
    /// more than its usual cost (see `ImageGPU::isTextureReady`); true unless
    /// the image class says otherwise.
    virtual bool isNewBufferReady(unsigned width, unsigned height, PixelFormat format, PixelElementType type) const;

    /// Moves the buffer to the back of the list of its size class.
    void recordUse(const std::shared_ptr<Image>& buffer);

    /// The number of buffers the pool holds.
    std::size_t getBufferCount() const;

    /// Drops every buffer the pool holds; buffers still in use live on with
    /// their users. For the end of the program, while the OpenGL context that
    /// owns the textures is still current.
    void releaseBuffers();

    /// The registered pool that keeps images of the given class, in
    /// registration order; empty when there is none.
    static std::shared_ptr<ImageBufferCacheBase> findCache(std::type_index imageType);

    /// The registered pool of image class T (`ImageCPU` or `ImageGPU`).
    template <class T>
    static std::shared_ptr<ImageBufferCache<T>> getCache()
    {
        return std::dynamic_pointer_cast<ImageBufferCache<T>>(findCache(typeid(T)));
    }

    /// Appends the pool to the registry; false (and nothing added) when a
    /// pool for the same image class is registered already.
    static bool registerCache(const std::shared_ptr<ImageBufferCacheBase>& cache);

    /// The program-wide registry, made on first use.
    static std::vector<std::shared_ptr<ImageBufferCacheBase>>& getRegistry();

private:
    SizeClassLists<Image, kClassCount> classLists;
};
} // namespace ProcessingEngine
