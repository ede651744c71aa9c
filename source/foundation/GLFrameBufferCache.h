#pragma once

#include "foundation/GLFrameBufferCacheContext.h"
#include "foundation/ImageBufferCacheBase.h"
#include "foundation/SizeClassLists.h"

#include <GL/glew.h>

#include <cstddef>
#include <memory>

namespace ProcessingEngine
{
class GLFrameBuffer;

/// The program-wide pool of bare frame buffers (no stencil, depth or colour
/// render buffers of their own: users attach a texture). It keeps every frame
/// buffer it made, filed by size class on the same 6 x 6 grid as the image
/// pools, and hands out again any frame buffer that nobody but the pool holds.
/// Requests are always for an exact size. Users give a frame buffer back by
/// dropping their shared pointers. The pool only grows until
/// `releaseFrameBuffers` (at exit, before the OpenGL context goes). Used from
/// the engine's OpenGL thread only; it takes no lock.
class GLFrameBufferCache
{
public:
    static constexpr unsigned kWidthClasses = ImageBufferCacheBase::kWidthClasses;
    static constexpr unsigned kHeightClasses = ImageBufferCacheBase::kHeightClasses;
    static constexpr unsigned kMinWidth = ImageBufferCacheBase::kMinWidth;
    static constexpr unsigned kMinHeight = ImageBufferCacheBase::kMinHeight;
    static constexpr std::size_t kClassCount = ImageBufferCacheBase::kClassCount;

    GLFrameBufferCache() = default;
    GLFrameBufferCache(const GLFrameBufferCache&) = delete;
    GLFrameBufferCache& operator=(const GLFrameBufferCache&) = delete;
    virtual ~GLFrameBufferCache() = default;

    /// Constructs a `GLFrameBuffer` with these arguments.
    virtual std::shared_ptr<GLFrameBuffer> createFrameBuffer(int stencilBits, int depthBits, int width, int height,
                                                             int colourBufferCount, GLenum colourFormat);

    /// As `ImageBufferCacheBase::calcSizeClass`.
    static unsigned calcSizeClass(unsigned width, unsigned height);

    /// A context with one slot per size class.
    std::shared_ptr<GLFrameBufferCacheContext> createContext();

    /// A bare frame buffer of exactly this size: from the context (may be
    /// empty) first, then the pool's list of the size class, else a new one.
    /// Throws `Exception` kind `ET_OUT_OF_MEMORY` "Could not allocate a
    /// frame-buffer" when none can be made; failures of the `GLFrameBuffer`
    /// constructor pass through.
    std::shared_ptr<GLFrameBuffer> getFrameBuffer(GLenum colourFormat, int width, int height,
                                                  const std::shared_ptr<GLFrameBufferCacheContext>& context);

    /// Whether a frame buffer serves a pool request of that size: equal size
    /// and no stencil, depth or colour render buffers (so the colour format is
    /// not compared).
    static bool matches(const GLFrameBuffer& frameBuffer, int width, int height, GLenum colourFormat);

    /// Moves the frame buffer to the back of the list of its size class.
    void recordUse(const std::shared_ptr<GLFrameBuffer>& frameBuffer);

    /// The number of frame buffers the pool holds.
    std::size_t getFrameBufferCount() const;

    /// Drops every frame buffer the pool holds; those in use live on with
    /// their users. For the end of the program, while the OpenGL context is
    /// still current.
    void releaseFrameBuffers();

    /// The program-wide pool (made before the main program starts).
    static std::shared_ptr<GLFrameBufferCache> getInstance();

private:
    SizeClassLists<GLFrameBuffer, kClassCount> classLists;
};
} // namespace ProcessingEngine
