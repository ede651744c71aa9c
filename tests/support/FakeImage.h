#pragma once

#include "foundation/Image.h"
#include "foundation/ImageSyncGroup.h"

#include <memory>
#include <string>
#include <vector>

/// An image without pixels for tests of the image base class and of sync
/// groups: it has a location, a tiled flag and one int `value` standing for
/// its pixels. `copy` locks both images as real images do (target exclusive,
/// source shared), takes the source's value and counts the call; it can be
/// told to throw instead. The base-class forwards (one-scale draws, rotated
/// draw, angle forms of the transformed copies) are recorded as calls.
class FakeImage : public ProcessingEngine::Image
{
public:
    struct Call
    {
        std::string name;
        std::vector<double> arguments;
        bool flag = false;
    };

    FakeImage(ProcessingEngine::ImageLocation location, std::uint32_t width = 4, std::uint32_t height = 3,
              ProcessingEngine::PixelFormat pixelFormat = ProcessingEngine::PF_RGBA,
              ProcessingEngine::PixelElementType elementType = ProcessingEngine::PET_UINT8, bool tiled = false,
              std::shared_ptr<ProcessingEngine::RGBColourSpace> colourSpace = nullptr);

    static std::shared_ptr<FakeImage> cpu(std::uint32_t width = 4, std::uint32_t height = 3);
    static std::shared_ptr<FakeImage> gpu(std::uint32_t width = 4, std::uint32_t height = 3);

    int value = 0;
    int copyCount = 0;
    bool throwOnCopy = false;
    std::vector<Call> calls;

    void drawGL(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY, double scaleX,
                double scaleY) override;
    void drawGL(double x, double y, double scaleX, double scaleY) override;
    void drawGLMatrix2x2(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY,
                         const double matrix[4], double scale, bool clip) override;
    std::shared_ptr<Image> createImage(unsigned width, unsigned height, ProcessingEngine::PixelFormat pixelFormat,
                                       ProcessingEngine::PixelElementType elementType,
                                       std::shared_ptr<ProcessingEngine::RGBColourSpace> colourSpace) override;
    ProcessingEngine::ImageLocation getLocation() const override { return location; }
    bool isTiled() const override { return tiled; }
    bool isMipMapped() const override { return false; }
    void copy(Image& source) override;
    void copyRegion(Image& source, int srcX, int srcY, int width, int height, int dstX, int dstY) override;
    void copyScaled(Image& source, double scaleX, double scaleY) override;
    void copyRegionScaled(Image& source, double srcX, double srcY, double srcW, double srcH, unsigned dstX,
                          unsigned dstY, double scaleX, double scaleY) override;
    using Image::copyRegionTransformed;
    using Image::copyTransformed;
    void copyTransformed(Image& source, double x, double y, const double matrix[4], double scale, bool clear) override;
    void copyRegionTransformed(Image& source, double srcX, double srcY, double srcW, double srcH, double dstX,
                               double dstY, const double matrix[4], double scale, bool clear) override;
    void clear() override;

    using Image::drawGL;

private:
    ProcessingEngine::ImageLocation location;
    bool tiled;
};

/// A sync group holding one CPU and one GPU `FakeImage` of the default shape.
struct SyncedFakes
{
    SyncedFakes();

    std::shared_ptr<ProcessingEngine::ImageSyncGroup> group = std::make_shared<ProcessingEngine::ImageSyncGroup>();
    std::shared_ptr<FakeImage> cpu = FakeImage::cpu();
    std::shared_ptr<FakeImage> gpu = FakeImage::gpu();
};
