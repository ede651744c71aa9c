/*
 * Checks on a live GL context that image handles take their lock when built and undo their GL
 * changes when destroyed. Use handles hold a shared lock and unbind the texture unit they bound;
 * write handles hold an exclusive lock and detach the image from the frame buffer. Where a draw
 * runs its normal course, the draw handle is built first, so reverse destruction detaches while
 * the draw is still open. The last two tests follow pixels from CPU to GPU, by a direct copy and
 * through a sync group.
 */
#include "foundation/ImageGPUWriteHandle.h"

#include "foundation/GLException.h"
#include "foundation/GLFrameBuffer.h"
#include "foundation/GLFrameBufferUseHandle.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageCPUWriteHandle.h"
#include "foundation/ImageGPU.h"
#include "foundation/ImageGPUUseHandle.h"
#include "foundation/ImageSyncGroup.h"
#include "foundation/ImageSyncGroupEntry.h"
#include "support/GLStateProbe.h"
#include "support/GLTestEnvironment.h"

#include <GL/glew.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
using namespace ProcessingEngine;
namespace probe = GLStateProbe;

using ImageHandleTest = GLContextFixture;

// GL answers the binding query for the active unit alone, so the unit is switched for the query
// and put back. Tests can therefore check GL_ACTIVE_TEXTURE after calling this.
GLint boundOn(GLenum unit)
{
    const GLint active = probe::integer(GL_ACTIVE_TEXTURE);
    glActiveTexture(unit);
    const GLint bound = probe::integer(GL_TEXTURE_BINDING_RECTANGLE_ARB);
    glActiveTexture(static_cast<GLenum>(active));
    return bound;
}

TEST_F(ImageHandleTest, UseHandleLocksSharedAndUnbindsItsUnitAtTheEnd)
{
    ImageGPU image(4, 4, PF_RGBA, PET_UINT8, false, nullptr);
    {
        ImageGPUUseHandle handle(image);
        EXPECT_TRUE(handle.isLocked());
        EXPECT_EQ(image.getThreadSharedCount(), 1);
        EXPECT_EQ(image.getExclusiveDepth(), 0);
        handle.bindTexture(GL_TEXTURE2);
        EXPECT_EQ(probe::integer(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
        EXPECT_EQ(boundOn(GL_TEXTURE2), static_cast<GLint>(image.getTexture()));
        // Another unit is made active so that the destructor has to go back to unit 2 to unbind,
        // and then return to unit 0.
        glActiveTexture(GL_TEXTURE0);
    }
    EXPECT_EQ(boundOn(GL_TEXTURE2), 0);
    EXPECT_EQ(probe::integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(image.getHoldCount(), 0);
}

TEST_F(ImageHandleTest, HandlesBoundToSeveralUnitsGoInAnyOrder)
{
    ImageGPU a(4, 4, PF_RGBA, PET_UINT8, false, nullptr);
    ImageGPU b(4, 4, PF_RGBA, PET_UINT8, false, nullptr);
    auto first = std::make_unique<ImageGPUUseHandle>(a);
    auto second = std::make_unique<ImageGPUUseHandle>(b);
    first->bindTexture(GL_TEXTURE0);
    second->bindTexture(GL_TEXTURE1);
    first.reset();
    // Unit 1 became active with the second bind; releasing the handle of unit 0 must not change
    // that.
    EXPECT_EQ(probe::integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(boundOn(GL_TEXTURE0), 0);
    EXPECT_EQ(boundOn(GL_TEXTURE1), static_cast<GLint>(b.getTexture()));
    second.reset();
    EXPECT_EQ(probe::integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(boundOn(GL_TEXTURE1), 0);
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(ImageHandleTest, UnboundUseHandleChangesNoTextureState)
{
    ImageGPU image(4, 4, PF_RGBA, PET_UINT8, false, nullptr);
    glActiveTexture(GL_TEXTURE3);
    // Bound by hand, not through the handle: a destructor that unbinds without having bound would
    // show up as 0 below.
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, image.getTexture());
    {
        ImageGPUUseHandle handle(image);
    }
    EXPECT_EQ(probe::integer(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(boundOn(GL_TEXTURE3), static_cast<GLint>(image.getTexture()));
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(ImageHandleTest, WriteHandleLocksExclusivelyAndDetachesInsideTheDraw)
{
    struct Row
    {
        const char* name;
        int colourBuffers;
    };
    // What must be left at attachment 0 depends on the frame buffer: nothing for a bare one, its
    // own render buffer for one that has a colour buffer.
    for (const Row row : {Row{"bare frame buffer", 0}, Row{"frame buffer with a colour buffer", 1}}) {
        SCOPED_TRACE(row.name);
        ImageGPU image(4, 4, PF_RGBA, PET_UINT8, false, nullptr);
        GLFrameBuffer frameBuffer(0, 0, 4, 4, row.colourBuffers, GL_RGBA);
        // Outlives the write handle below, so the attachment queries after the inner block still
        // see this frame buffer bound.
        GLFrameBufferUseHandle draw(frameBuffer);
        {
            ImageGPUWriteHandle write(image);
            EXPECT_TRUE(image.isOwnedByThisThread());
            write.attachToFrameBuffer(&draw);
            EXPECT_TRUE(write.isAttached());
            EXPECT_EQ(probe::attachedObject(GL_COLOR_ATTACHMENT0_EXT), image.getTexture());
            // Saves the clear colour, so the green set here does not leak into later clears.
            glPushAttrib(GL_COLOR_BUFFER_BIT);
            glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glPopAttrib();
        }
        EXPECT_EQ(image.getHoldCount(), 0);
        if (row.colourBuffers == 0) {
            EXPECT_EQ(probe::attachedType(GL_COLOR_ATTACHMENT0_EXT), GL_NONE);
        } else {
            EXPECT_EQ(probe::attachedObject(GL_COLOR_ATTACHMENT0_EXT), frameBuffer.getColourRenderBuffer(0));
        }
        const auto texels = probe::readTexture<GLubyte>(image.getTexture(), image.getTarget(), 4, 4);
        EXPECT_EQ(texels[1], 255);
        EXPECT_EQ(texels[0], 0);
    }
}

TEST_F(ImageHandleTest, AttachRefusesANullHandleAndAFrameBufferOutsideItsDraw)
{
    ImageGPU image(4, 4, PF_RGBA, PET_UINT8, false, nullptr);
    GLFrameBuffer frameBuffer(0, 0, 4, 4, 0, GL_RGBA);
    ImageGPUWriteHandle write(image);
    try {
        write.attachToFrameBuffer(nullptr);
        FAIL() << "attached to a null handle";
    } catch (const GLException&) {
        // A null handle must give an Exception of kind ET_NULL_POINTER, while the ended draw below
        // must give a GLException with code 9.
        FAIL() << "expected a null-pointer Exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
    }
    {
        GLFrameBufferUseHandle draw(frameBuffer);
        // The draw is over but its handle still exists, so the refusal has to come from the state
        // of the draw.
        draw.endDraw();
        try {
            write.attachToFrameBuffer(&draw);
            FAIL() << "attached outside the draw";
        } catch (const GLException& e) {
            EXPECT_EQ(e.getCode(), 9);
            EXPECT_EQ(e.getDetails(), "AttachTexture() calls must occur within beginDraw()/endDraw() calls for "
                                      "the target framebuffer");
        }
    }
    // Neither refusal may cost the handle its state: it is still unattached and still holds its
    // lock.
    EXPECT_FALSE(write.isAttached());
    EXPECT_TRUE(write.isLocked());
}

TEST_F(ImageHandleTest, WriteHandleOutlivingTheDrawStillDetaches)
{
    ImageGPU image(4, 4, PF_RGBA, PET_UINT8, false, nullptr);
    GLFrameBuffer frameBuffer(0, 0, 4, 4, 0, GL_RGBA);
    {
        GLFrameBufferUseHandle draw(frameBuffer);
        // Held by pointer so that it can be destroyed at a chosen point, after endDraw() but
        // before the draw handle goes.
        auto write = std::make_unique<ImageGPUWriteHandle>(image);
        write->attachToFrameBuffer(&draw);
        draw.endDraw();
        write.reset();
        EXPECT_EQ(probe::frameBufferBinding(), 0u);
    }
    // The attachment can be queried only while the frame buffer is bound, hence a new draw.
    frameBuffer.beginDraw();
    EXPECT_EQ(probe::attachedType(GL_COLOR_ATTACHMENT0_EXT), GL_NONE);
    frameBuffer.endDraw();
    EXPECT_EQ(image.getHoldCount(), 0);
}

TEST_F(ImageHandleTest, ExceptionUnwindsDetachEndOfDrawAndLocks)
{
    ImageGPU image(4, 4, PF_RGBA, PET_UINT8, false, nullptr);
    GLFrameBuffer frameBuffer(0, 0, 4, 4, 0, GL_RGBA);
    try {
        GLFrameBufferUseHandle draw(frameBuffer);
        ImageGPUWriteHandle write(image);
        write.attachToFrameBuffer(&draw);
        // Unwinding destroys the write handle first and the draw handle second, so the image is
        // detached before the draw ends.
        throw Exception("An unknown error occurred", "thrown by the test");
    } catch (const Exception&) {
    }
    EXPECT_EQ(probe::frameBufferBinding(), 0u);
    EXPECT_EQ(frameBuffer.getLockCount(), 0);
    EXPECT_EQ(image.getHoldCount(), 0);
    EXPECT_FALSE(image.isOwnedByThisThread());
    frameBuffer.beginDraw();
    EXPECT_EQ(probe::attachedType(GL_COLOR_ATTACHMENT0_EXT), GL_NONE);
    frameBuffer.endDraw();
}

// A CPU image whose pixels are written through its write handle, then
// copied to the GPU: directly, and by its sync group when the GPU twin is
// locked.
void writeRGBA(ImageCPU& image, std::uint8_t seed)
{
    ImageCPUWriteHandle write(image);
    for (unsigned y = 0; y < image.getHeight(); ++y) {
        // Rows are stepped by the pitch, which may be larger than width * 4.
        std::uint8_t* row = write.getImage().getPixels() + static_cast<std::ptrdiff_t>(y) * image.getPitch();
        // Neighbouring bytes and rows differ, so shifted or swapped pixels show. The sum wraps at
        // 256: seed 40, x 19, y 2 gives 349, stored as 93.
        for (unsigned x = 0; x < image.getWidth() * 4; ++x)
            row[x] = static_cast<std::uint8_t>(seed + 13 * x + 31 * y);
    }
}

// Drops any padding between rows to match the tightly packed texels read back from GL: a 5 x 3
// image gives 60 bytes.
std::vector<GLubyte> packedRGBA(const ImageCPU& image)
{
    std::vector<GLubyte> texels;
    for (unsigned y = 0; y < image.getHeight(); ++y) {
        const std::uint8_t* row = image.getPixels() + static_cast<std::ptrdiff_t>(y) * image.getPitch();
        texels.insert(texels.end(), row, row + image.getWidth() * 4);
    }
    return texels;
}

TEST_F(ImageHandleTest, GPUCopyFromACPUSourceTakesItsPixels)
{
    ImageCPU cpu(5, 3, PF_RGBA, PET_UINT8, nullptr);
    writeRGBA(cpu, 7);
    ImageGPU gpu(5, 3, PF_RGBA, PET_UINT8, false, nullptr);
    // White is neutral where fixed-function texturing multiplies texels by the current colour.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    gpu.copy(cpu);
    EXPECT_EQ(probe::readTexture<GLubyte>(gpu.getTexture(), gpu.getTarget(), 5, 3), packedRGBA(cpu));
}

TEST_F(ImageHandleTest, LockingTheGPUTwinBringsInTheCPUWrites)
{
    auto cpu = std::make_shared<ImageCPU>(5, 3, PF_RGBA, PET_UINT8, nullptr);
    auto gpu = std::make_shared<ImageGPU>(5, 3, PF_RGBA, PET_UINT8, false, nullptr);
    auto group = std::make_shared<ImageSyncGroup>();
    group->setImageCPU(cpu);
    group->setImageGPU(gpu);

    writeRGBA(*cpu, 40);
    EXPECT_EQ(cpu->getSyncGroupEntry()->getModificationCount(), 1u);
    {
        // No copy is called here: taking the lock must bring the texture up to date before the
        // constructor returns.
        ImageGPUUseHandle use(*gpu);
        EXPECT_EQ(probe::readTexture<GLubyte>(gpu->getTexture(), gpu->getTarget(), 5, 3), packedRGBA(*cpu));
    }
    // The GPU entry has caught up with the one modification counted for the CPU image.
    EXPECT_EQ(gpu->getSyncGroupEntry()->getModificationCount(), 1u);
}
} // namespace
