/*
 * Covers how the image buffer pools choose between handing out an idle buffer and making a new
 * one. Most tests use a fake pool that counts its creations, and make buffers busy or idle by
 * keeping or dropping shared pointers. A request may carry a context, which remembers earlier
 * buffers without owning them and is preferred over the pool's own order. The remaining tests
 * cover slot checks in the contexts, the registry with one pool per image class, and a pool of
 * real CPU images.
 */
#include "foundation/ImageBufferCache.h"

#include "foundation/Exception.h"
#include "foundation/GLFrameBufferCache.h"
#include "foundation/GLFrameBufferCacheContext.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/RGBColourSpace.h"
#include "support/FakeImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace
{
using namespace ProcessingEngine;

// A pool of pixel-less images that counts what it makes and can be told to
// fail.
class FakeImagePool : public ImageBufferCacheBase
{
public:
    std::type_index getImageType() const override { return typeid(FakeImage); }

    std::shared_ptr<Image> createImage(unsigned width, unsigned height, PixelFormat format,
                                       PixelElementType type) override
    {
        // A null result stands for a failed allocation. It returns before the counter, so
        // `created` counts only images that were really made.
        if (failCreate)
            return nullptr;
        ++created;
        return std::make_shared<FakeImage>(IL_GPU, width, height, format, type);
    }

    int created = 0;
    bool failCreate = false;
};

struct Size
{
    unsigned width, height;
};

// Puts the pool and size first and defaults the rest to an exact float RGBA request without a
// context, so a test spells out only what it varies.
std::shared_ptr<Image> request(ImageBufferCacheBase& pool, Size size, bool exact = true, PixelFormat format = PF_RGBA,
                               PixelElementType type = PET_FLOAT,
                               const std::shared_ptr<ImageBufferCacheContext<Image>>& context = nullptr)
{
    return pool.getImageBuffer(format, size.width, size.height, type, exact, context);
}

// Makes idle buffers of these sizes (all held at once, then dropped), so that
// each has its own buffer.
std::vector<Image*> prime(ImageBufferCacheBase& pool, const std::vector<Size>& sizes, PixelFormat format = PF_RGBA)
{
    // The raw pointers in `made` remain usable after `held` is gone, because the pool keeps its
    // own share of each buffer. They are good until the pool releases its buffers or is destroyed.
    std::vector<std::shared_ptr<Image>> held;
    std::vector<Image*> made;
    for (const Size size : sizes) {
        held.push_back(request(pool, size, true, format));
        made.push_back(held.back().get());
    }
    return made;
}

TEST(ImageBufferCache, SizeClassesArePowersOfTwoFrom64)
{
    struct Row
    {
        unsigned width, height, sizeClass;
    };
    // Class index = 6 x (width class) + (height class); a class per doubling
    // from 64, with everything below 128 in class 0 and 2048 up in class 5.
    const Row rows[] = {
        {1000, 1000, 3 * 6 + 3}, {1024, 100, 4 * 6 + 0}, {50, 5000, 0 * 6 + 5}, {0, 0, 0},
        {127, 128, 0 * 6 + 1},   {128, 255, 1 * 6 + 1},  {256, 511, 2 * 6 + 2}, {2047, 2048, 4 * 6 + 5},
        {65535, 64, 5 * 6 + 0},
    };
    for (const Row row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        // For 1000 x 1000 both sides lie between 512 and 1023, class 3, which gives 3 x 6 + 3 =
        // 21. The frame buffer cache must give the same index for the same size.
        EXPECT_EQ(ImageBufferCacheBase::calcSizeClass(row.width, row.height), row.sizeClass);
        EXPECT_EQ(GLFrameBufferCache::calcSizeClass(row.width, row.height), row.sizeClass);
    }
}

TEST(ImageBufferCache, ExactRequestsReuseOnlyIdleBuffers)
{
    FakeImagePool pool;
    auto first = request(pool, {512, 512});
    // The address is noted as an identity, since the shared pointer is about to be dropped.
    Image* const firstAddress = first.get();
    auto second = request(pool, {512, 512});
    EXPECT_NE(second, first);
    EXPECT_EQ(pool.created, 2);

    first.reset();
    // `second` is still held, so the buffer `first` gave back is the only candidate and nothing
    // new is made.
    auto third = request(pool, {512, 512});
    EXPECT_EQ(third.get(), firstAddress);
    EXPECT_EQ(pool.created, 2);
    EXPECT_EQ(pool.getBufferCount(), 2u);
}

// A non-exact request searches its own size class, then one class up in width, in height, or in
// both. The request for 300 x 300 is in class 2 x 6 + 2 = 14, so 600 x 300 (20), 300 x 600 (15)
// and 600 x 600 (21) are within reach, but 1200 x 300 (26) is not. Being in reach is not enough:
// the format must match and neither side may be smaller.
TEST(ImageBufferCache, NonExactRequestsTakeLargerNeighboursNeverSmallerBuffers)
{
    struct Row
    {
        const char* name;
        std::vector<Size> idle;
        bool exact;
        PixelFormat idleFormat;
        int expectIdle; // index into idle, or -1 for a new 300 x 300 buffer
    };
    const Row rows[] = {
        {"same class, wider", {{400, 300}}, false, PF_RGBA, 0},
        {"one width class up", {{600, 300}}, false, PF_RGBA, 0},
        {"one height class up", {{300, 600}}, false, PF_RGBA, 0},
        {"one class up both ways", {{600, 600}}, false, PF_RGBA, 0},
        {"width step before height step", {{300, 600}, {600, 300}}, false, PF_RGBA, 1},
        {"smaller height", {{300, 200}}, false, PF_RGBA, -1},
        {"two width classes up", {{1200, 300}}, false, PF_RGBA, -1},
        {"other format", {{400, 300}}, false, PF_RGB, -1},
        {"exact request", {{400, 300}}, true, PF_RGBA, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has its own pool, so buffers left idle by one row cannot answer the request of
        // another.
        FakeImagePool pool;
        const std::vector<Image*> idle = prime(pool, row.idle, row.idleFormat);
        // Priming has already raised the counter, so only the difference tells whether this
        // request made a buffer.
        const int createdBefore = pool.created;
        const auto buffer = request(pool, {300, 300}, row.exact);
        if (row.expectIdle >= 0) {
            EXPECT_EQ(buffer.get(), idle[static_cast<std::size_t>(row.expectIdle)]);
            EXPECT_EQ(pool.created, createdBefore);
        } else {
            EXPECT_EQ(pool.created, createdBefore + 1);
            EXPECT_EQ(buffer->getWidth(), 300u);
            EXPECT_EQ(buffer->getHeight(), 300u);
        }
        EXPECT_GE(buffer->getWidth(), 300u);
        EXPECT_GE(buffer->getHeight(), 300u);
    }
}

TEST(ImageBufferCache, LeastRecentlyHandedOutBufferComesFirst)
{
    FakeImagePool pool;
    const std::vector<Image*> made = prime(pool, {{100, 100}, {100, 100}});
    // Each returned pointer is a temporary that dies with its statement, so the buffer is idle
    // again at once. Handing out made[0] moves it behind made[1], which is why the second request
    // gets made[1] and the third made[0] again.
    EXPECT_EQ(request(pool, {100, 100}).get(), made[0]);
    EXPECT_EQ(request(pool, {100, 100}).get(), made[1]);
    EXPECT_EQ(request(pool, {100, 100}).get(), made[0]);
}

TEST(ImageBufferCache, ContextGetsBackTheBufferItHadBefore)
{
    FakeImagePool pool;
    const auto context = pool.createContext();
    // One slot per size class: six width classes times six height classes.
    EXPECT_EQ(context->getSlotCount(), 36u);
    // This buffer is requested without the context, so the context knows only the second one.
    auto other = request(pool, {100, 100});
    auto mine = request(pool, {100, 100}, true, PF_RGBA, PET_FLOAT, context);
    Image* const mineAddress = mine.get();
    other.reset();
    mine.reset();
    // The pool alone would hand out `other` first (it was made first).
    EXPECT_EQ(request(pool, {100, 100}, true, PF_RGBA, PET_FLOAT, context).get(), mineAddress);
    EXPECT_EQ(pool.created, 2);
}

TEST(ImageBufferCache, ContextKeepsNoBufferAlive)
{
    FakeImagePool pool;
    const auto context = pool.createContext();
    // The temporary shared pointer ends with this statement, leaving the pool as the only owner.
    // The weak pointer then tells whether the context held a share too: if it did, the buffer
    // would survive the release.
    std::weak_ptr<Image> weak = request(pool, {64, 64}, true, PF_RGBA, PET_FLOAT, context);
    pool.releaseBuffers();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(pool.getBufferCount(), 0u);
    // The context may still remember the buffer that is gone. It has to pass over it, so the pool
    // makes a second one.
    const auto again = request(pool, {64, 64}, true, PF_RGBA, PET_FLOAT, context);
    EXPECT_EQ(pool.created, 2);
    EXPECT_EQ(pool.getBufferCount(), 1u);
}

TEST(ImageBufferCache, ReleasingTheBuffersLeavesThoseInUseWithTheirUsers)
{
    FakeImagePool pool;
    auto held = request(pool, {64, 64});
    std::weak_ptr<Image> idle = request(pool, {64, 64});
    pool.releaseBuffers();
    EXPECT_TRUE(idle.expired());
    // A count of 1 means that the pool has dropped its share and the test is the sole owner.
    EXPECT_EQ(held.use_count(), 1);
}

TEST(ImageBufferCache, FailedCreationThrowsOutOfMemory)
{
    FakeImagePool pool;
    pool.failCreate = true;
    try {
        request(pool, {64, 64});
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_OUT_OF_MEMORY);
        EXPECT_EQ(e.getDetails(), "Could not allocate an image buffer");
    }
    // The null image must not be stored in the pool, where a later request would come across it.
    EXPECT_EQ(pool.getBufferCount(), 0u);
}

TEST(ImageBufferCache, ContextSlotsOutOfRangeThrow)
{
    struct Row
    {
        const char* name;
        std::function<void()> call;
        const char* details;
    };
    // With 36 slots the valid indexes are 0 to 35, so 36 is the first one that must be refused.
    auto imageContext = std::make_shared<ImageBufferCacheContext<Image>>(36);
    auto gpuContext = std::make_shared<ImageBufferCacheContext<ImageGPU>>(36);
    auto frameBufferContext = std::make_shared<GLFrameBufferCacheContext>(36);
    // The lambdas capture the contexts by reference, which works because the contexts are declared
    // before the table and outlive it. The rows that add pass a null buffer as well, yet the index
    // is what must be reported. The messages name the image class, so the two instantiations are
    // told apart.
    const Row rows[] = {
        {"image find", [&] { imageContext->findImageBuffer(36, 1, 1, PF_RGBA, PET_UINT8, true); },
         "Index out of range in ProcessingEngine::ImageBufferCacheContext<class ProcessingEngine::Image>::"
         "findImageBuffer"},
        {"image add", [&] { imageContext->addImageBuffer(nullptr, 99); },
         "Index out of range in ProcessingEngine::ImageBufferCacheContext<class ProcessingEngine::Image>::"
         "addImageBuffer"},
        {"GPU image find", [&] { gpuContext->findImageBuffer(36, 1, 1, PF_RGBA, PET_UINT8, false); },
         "Index out of range in ProcessingEngine::ImageBufferCacheContext<class ProcessingEngine::ImageGPU>::"
         "findImageBuffer"},
        {"GPU image add", [&] { gpuContext->addImageBuffer(nullptr, 36); },
         "Index out of range in ProcessingEngine::ImageBufferCacheContext<class ProcessingEngine::ImageGPU>::"
         "addImageBuffer"},
        {"frame buffer find", [&] { frameBufferContext->findFrameBuffer(36, 1, 1, 0x1908); },
         "Index out of range in ProcessingEngine::GLFrameBufferCacheContext::findFrameBuffer"},
        {"frame buffer add", [&] { frameBufferContext->addFrameBuffer(nullptr, 40); },
         "Index out of range in ProcessingEngine::GLFrameBufferCacheContext::addFrameBuffer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.call();
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
            EXPECT_EQ(e.getDetails(), row.details);
        }
    }
}

TEST(ImageBufferCache, RegistryHoldsOnePoolPerImageClass)
{
    // Both instances are fetched first, so that the two pools are registered before the lookups by
    // type.
    const auto gpuPool = ImageBufferCache<ImageGPU>::getInstance();
    const auto cpuPool = ImageBufferCache<ImageCPU>::getInstance();
    EXPECT_EQ(ImageBufferCache<ImageGPU>::getInstance(), gpuPool);
    EXPECT_EQ(ImageBufferCacheBase::findCache(typeid(ImageGPU)), gpuPool);
    EXPECT_EQ(ImageBufferCacheBase::findCache(typeid(ImageCPU)), cpuPool);
    EXPECT_EQ(ImageBufferCacheBase::getCache<ImageGPU>(), gpuPool);
    // Looking up a type without a pool gives null and does not create one.
    EXPECT_EQ(ImageBufferCacheBase::findCache(typeid(int)), nullptr);

    // The registry is shared by the whole process and may hold pools from elsewhere, so the size
    // is compared with itself and not with a fixed number.
    const std::size_t registered = ImageBufferCacheBase::getRegistry().size();
    // A second pool for the same image class is refused, and the first stays in place. Replacing
    // it would leave earlier users of getInstance with a different pool from later ones.
    EXPECT_FALSE(ImageBufferCacheBase::registerCache(std::make_shared<ImageBufferCache<ImageGPU>>()));
    EXPECT_EQ(ImageBufferCacheBase::getRegistry().size(), registered);
    EXPECT_EQ(ImageBufferCacheBase::findCache(typeid(ImageGPU)), gpuPool);
}

TEST(ImageBufferCache, CPUPoolMakesSRGBImagesAndItsTypedContextFindsThemAgain)
{
    // A local pool, apart from the registered one, so the buffer count at the end depends on this
    // test alone.
    ImageBufferCache<ImageCPU> pool;
    const auto context = pool.createContext();
    auto image = pool.getImageBuffer(PF_RGB, 3, 2, PET_UINT8, true, context);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getPixelFormat(), PF_RGB);
    EXPECT_EQ(image->getWidth(), 3u);
    EXPECT_EQ(image->getColourSpace(), RGBColourSpace::getColourSpace(nullptr));
    ImageCPU* const address = image.get();
    // `image` is still held, so this request has to make a second buffer. After both are dropped,
    // two equal buffers are idle and the context must lead back to its own.
    auto other = pool.getImageBuffer(PF_RGB, 3, 2, PET_UINT8, true, nullptr);
    image.reset();
    other.reset();
    EXPECT_EQ(pool.getImageBuffer(PF_RGB, 3, 2, PET_UINT8, true, context).get(), address);
    // Still two buffers: the last request was met by reuse.
    EXPECT_EQ(pool.getBufferCount(), 2u);
}
} // namespace
