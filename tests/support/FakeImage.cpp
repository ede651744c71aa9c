/*
 * Stands in for a real image by sorting its overrides into three kinds. Draws and matrix-based
 * transformed copies append an entry to `calls` in the order made, leaving `value` and `copyCount`
 * alone. `copy` and `clear` change `value`, and the remaining copies throw, so a test that reaches
 * one by surprise fails loudly. `calls` is never emptied here, so a test that reuses an image sees
 * its earlier entries too.
 */
#include "support/FakeImage.h"

#include "foundation/Exception.h"
#include "foundation/LockKey.h"

using namespace ProcessingEngine;

namespace
{
[[noreturn]] void notUsed(const char* operation)
{
    throw Exception("An unknown error occurred", std::string("FakeImage does not implement ") + operation);
}
} // namespace

FakeImage::FakeImage(ImageLocation location, std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat,
                     PixelElementType elementType, bool tiled, std::shared_ptr<RGBColourSpace> colourSpace)
    : Image(width, height, pixelFormat, elementType, std::move(colourSpace)), location(location), tiled(tiled)
{}

std::shared_ptr<FakeImage> FakeImage::cpu(std::uint32_t width, std::uint32_t height)
{
    return std::make_shared<FakeImage>(IL_CPU, width, height);
}

std::shared_ptr<FakeImage> FakeImage::gpu(std::uint32_t width, std::uint32_t height)
{
    return std::make_shared<FakeImage>(IL_GPU, width, height);
}

void FakeImage::drawGL(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY, double scaleX,
                       double scaleY)
{
    calls.push_back({"drawGL region", {srcX, srcY, dstW, dstH, dstX, dstY, scaleX, scaleY}});
}

void FakeImage::drawGL(double x, double y, double scaleX, double scaleY)
{
    calls.push_back({"drawGL whole", {x, y, scaleX, scaleY}});
}

void FakeImage::drawGLMatrix2x2(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY,
                                const double matrix[4], double scale, bool clip)
{
    // The four matrix entries are stored by value, so the caller's array may change or go away
    // afterwards. They sit at indices 6 to 9, with the scale at 10.
    calls.push_back({"drawGLMatrix2x2",
                     {srcX, srcY, dstW, dstH, dstX, dstY, matrix[0], matrix[1], matrix[2], matrix[3], scale},
                     clip});
}

// The new image takes its location and tiled flag from this one and the rest from the arguments;
// its `value` starts at 0, not at this image's value.
std::shared_ptr<Image> FakeImage::createImage(unsigned width, unsigned height, PixelFormat pixelFormat,
                                              PixelElementType elementType, std::shared_ptr<RGBColourSpace> colourSpace)
{
    return std::make_shared<FakeImage>(location, width, height, pixelFormat, elementType, tiled,
                                       std::move(colourSpace));
}

void FakeImage::copy(Image& source)
{
    LockKey targetKey(*this, LT_EXCLUSIVE);
    LockKey sourceKey(source, LT_SHARED);
    // Thrown with both locks held but before `value` or `copyCount` changes, so a failed copy
    // leaves the target as it was.
    if (throwOnCopy) {
        throw Exception("An unknown error occurred", "FakeImage::copy was told to fail");
    }
    // A source of another class makes the reference cast throw std::bad_cast, and the copy is then
    // not counted.
    value = dynamic_cast<FakeImage&>(source).value;
    ++copyCount;
}

void FakeImage::copyRegion(Image&, int, int, int, int, int, int)
{
    notUsed("copyRegion");
}

void FakeImage::copyScaled(Image&, double, double)
{
    notUsed("copyScaled");
}

void FakeImage::copyRegionScaled(Image&, double, double, double, double, unsigned, unsigned, double, double)
{
    notUsed("copyRegionScaled");
}

void FakeImage::copyTransformed(Image&, double x, double y, const double matrix[4], double scale, bool clear)
{
    calls.push_back({"copyTransformed", {x, y, matrix[0], matrix[1], matrix[2], matrix[3], scale}, clear});
}

void FakeImage::copyRegionTransformed(Image&, double srcX, double srcY, double srcW, double srcH, double dstX,
                                      double dstY, const double matrix[4], double scale, bool clear)
{
    calls.push_back({"copyRegionTransformed",
                     {srcX, srcY, srcW, srcH, dstX, dstY, matrix[0], matrix[1], matrix[2], matrix[3], scale},
                     clear});
}

void FakeImage::clear()
{
    value = 0;
}

SyncedFakes::SyncedFakes()
{
    // The member initialisers in the header have already made all three objects when this body
    // runs.
    group->setImageCPU(cpu);
    group->setImageGPU(gpu);
}
