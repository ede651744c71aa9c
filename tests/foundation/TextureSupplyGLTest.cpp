#include "foundation/TextureSupply.h"

#include "foundation/GLException.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "support/GLTestEnvironment.h"

#include <GL/glew.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
using namespace ProcessingEngine;

/// The supply started beside the test context, stopped at the end; counts
/// its calls back, which come from its own thread.
class TextureSupplyGLTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        GLContextFixture::SetUp();
        ASSERT_TRUE(TextureSupply::start([this] {
            std::lock_guard<std::mutex> lock(mutex);
            ++calls;
            called.notify_all();
        })) << "Mesa's software renderer gives the supply its context";
        supply = TextureSupply::running();
        ASSERT_NE(supply, nullptr);
    }
    void TearDown() override
    {
        TextureSupply::stop();
        EXPECT_EQ(TextureSupply::running(), nullptr);
        GLContextFixture::TearDown();
    }

    /// Waits for the supply's next call after `seen` calls (the event that a
    /// step left for later waits for).
    int waitForCallAfter(int seen)
    {
        std::unique_lock<std::mutex> lock(mutex);
        called.wait(lock, [&] { return calls > seen; });
        return calls;
    }
    int callsSoFar()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

    TextureSupply* supply = nullptr;
    std::mutex mutex;
    std::condition_variable called;
    int calls = 0;
};

/// An 8-bit colour-with-alpha picture, a different value in every byte.
std::unique_ptr<ImageCPU> pattern(unsigned width, unsigned height)
{
    auto image = std::make_unique<ImageCPU>(width, height, PF_RGBA, PET_UINT8, nullptr);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < static_cast<unsigned>(image->getPitch()); ++x)
            image->getPixels()[static_cast<std::size_t>(y) * image->getPitch() + x] =
                static_cast<std::uint8_t>(x * 7 + y * 13);
    return image;
}

TEST_F(TextureSupplyGLTest, MakesTheTexturesOfALayoutAheadForImagesOfIt)
{
    constexpr unsigned kWidth = 300;
    constexpr unsigned kHeight = 200;
    // Asked for the first time: nothing is made yet, and the supply says
    // it is awaited until it has made one.
    EXPECT_FALSE(ImageGPU::isTextureReady(kWidth, kHeight, PF_RGBA, PET_UINT8));
    waitForCallAfter(0);
    EXPECT_TRUE(ImageGPU::isTextureReady(kWidth, kHeight, PF_RGBA, PET_UINT8));

    // Images of the layout, one after the other, each on a texture of its
    // own that holds what is uploaded into it.
    const std::unique_ptr<ImageCPU> source = pattern(kWidth, kHeight);
    std::vector<std::unique_ptr<ImageGPU>> images;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        images.push_back(std::make_unique<ImageGPU>(kWidth, kHeight, PF_RGBA, PET_UINT8, false, nullptr));
        ImageGPU& image = *images.back();
        image.uploadRows(*source, 0, kHeight);
        ImageCPU back(image);
        ASSERT_EQ(back.getPitch(), source->getPitch());
        EXPECT_EQ(0, std::memcmp(back.getPixels(), source->getPixels(),
                                 static_cast<std::size_t>(source->getPitch()) * kHeight));
        GLint filter = 0;
        glBindTexture(image.getTarget(), image.getTexture());
        glGetTexParameteriv(image.getTarget(), GL_TEXTURE_MIN_FILTER, &filter);
        glBindTexture(image.getTarget(), 0);
        EXPECT_EQ(filter, GL_LINEAR) << "a texture made ahead gets the image's parameters";
    }
    EXPECT_NE(images[0]->getTexture(), images[1]->getTexture());
    EXPECT_NE(images[1]->getTexture(), images[2]->getTexture());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureSupplyGLTest, KeepsMakingALayoutAsItIsTaken)
{
    const TextureSupply::Layout layout{GL_TEXTURE_RECTANGLE_ARB, GL_RGBA, GL_RGBA, 64, 64};
    EXPECT_EQ(supply->take(layout), 0u);
    EXPECT_TRUE(supply->isAwaited());
    int seen = waitForCallAfter(0);
    // More are taken than the supply keeps ahead of a small layout at
    // once: each miss is made good, and a texture taken is the taker's.
    std::vector<GLuint> taken;
    while (taken.size() < 80) {
        if (const GLuint texture = supply->take(layout)) {
            EXPECT_TRUE(glIsTexture(texture));
            taken.push_back(texture);
        } else {
            seen = waitForCallAfter(seen);
        }
    }
    glDeleteTextures(static_cast<GLsizei>(taken.size()), taken.data());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureSupplyGLTest, LeavesALayoutTheDriverRefusesToItsUser)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB, &largest);
    const auto tooWide = static_cast<unsigned>(largest) + 1;
    EXPECT_FALSE(ImageGPU::isTextureReady(tooWide, 1, PF_RGBA, PET_UINT8));
    waitForCallAfter(0);
    // Ready in the sense that the supply will not make it: the image makes
    // its own texture and fails as it always did.
    EXPECT_TRUE(ImageGPU::isTextureReady(tooWide, 1, PF_RGBA, PET_UINT8));
    EXPECT_FALSE(supply->isAwaited());
    EXPECT_THROW(ImageGPU(tooWide, 1, PF_RGBA, PET_UINT8, false, nullptr), GLException);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(TextureSupplyStoppedGLTest, EveryTextureIsMadeWhereItIsNeeded)
{
    ASSERT_EQ(TextureSupply::running(), nullptr);
    EXPECT_TRUE(ImageGPU::isTextureReady(300, 200, PF_RGBA, PET_UINT8));
    const ImageGPU image(300, 200, PF_RGBA, PET_UINT8, false, nullptr);
    EXPECT_NE(image.getTexture(), 0u);
}

} // namespace
