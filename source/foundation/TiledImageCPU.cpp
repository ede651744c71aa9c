#include "foundation/TiledImageCPU.h"

#include "foundation/Exception.h"
#include "foundation/ImageBufferCacheBase.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/TiledImageGPU.h"

#include <typeinfo>

namespace ProcessingEngine
{
namespace
{
constexpr std::uint32_t kTileSize = 1024;
constexpr std::uint32_t kOverlap = 2;
} // namespace

TiledImageCPU::TiledImageCPU(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat,
                             PixelElementType elementType, std::shared_ptr<RGBColourSpace> colourSpace,
                             std::shared_ptr<ImageBufferCacheBase> pool)
    : TiledImageCPU(width, height, pixelFormat, elementType, kTileSize, kTileSize, kOverlap, std::move(colourSpace),
                    std::move(pool))
{
}

TiledImageCPU::TiledImageCPU(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat,
                             PixelElementType elementType, std::uint32_t tileWidth, std::uint32_t tileHeight,
                             std::uint32_t overlap, std::shared_ptr<RGBColourSpace> colourSpace,
                             std::shared_ptr<ImageBufferCacheBase> pool)
    : TiledImage(width, height, pixelFormat, elementType, tileWidth, tileHeight, overlap, std::move(colourSpace),
                 std::move(pool))
{
    allocateInitialTiles();
}

TiledImageCPU::TiledImageCPU(ImageCPU& source)
    : TiledImage(source.getWidth(), source.getHeight(), source.getPixelFormat(), source.getPixelElementType(),
                 kTileSize, kTileSize, kOverlap, source.getColourSpace(), nullptr)
{
    allocateInitialTiles();
    copy(source);
}

TiledImageCPU::TiledImageCPU(TiledImageGPU& source)
    : TiledImage(source.getWidth(), source.getHeight(), source.getPixelFormat(), source.getPixelElementType(),
                 source.getStepX() + source.getOverlap(), source.getStepY() + source.getOverlap(),
                 source.getOverlap(), source.getColourSpace(), nullptr)
{
    for (std::uint32_t i = 0; i < getTileCount(); ++i) {
        const std::shared_ptr<Image> from = source.getTileByIdx(i, TA_READ);
        auto* gpuTile = dynamic_cast<ImageGPU*>(from.get());
        if (!gpuTile) {
            throw Exception(ET_INVALID_PARAMETERS,
                            "A tile that is not an ImageGPU was passed to ProcessingEngine::TiledImageCPU::TiledImageCPU");
        }
        setTile(i, std::make_shared<ImageCPU>(*gpuTile));
    }
}

TiledImageCPU::~TiledImageCPU() = default;

void TiledImageCPU::allocateInitialTiles()
{
    if (getTileCount() == 0)
        return;
    if (getCache()) {
        const std::uint32_t last = getTileCount() - 1;
        allocateTile(last % getColumns(), last / getColumns());
        deallocateTile(last);
        return;
    }
    allocateAllTiles(getWidth(), getHeight(), getPixelFormat(), getPixelElementType(), getStepX(), getStepY(),
                     getOverlap(), getColourSpace());
}

void TiledImageCPU::allocateAllTiles(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat,
                                     PixelElementType elementType, std::uint32_t stepX, std::uint32_t stepY,
                                     std::uint32_t overlap, std::shared_ptr<RGBColourSpace> colourSpace)
{
    for (std::uint32_t r = 0; r < getRows(); ++r) {
        const std::uint32_t tileHeight = cutTileSize(height, stepY, overlap, r);
        for (std::uint32_t c = 0; c < getColumns(); ++c) {
            const std::uint32_t tileWidth = cutTileSize(width, stepX, overlap, c);
            setTile(calcTileArrayIndex(c, r),
                    std::make_shared<ImageCPU>(tileWidth, tileHeight, pixelFormat, elementType, colourSpace));
        }
    }
}

std::shared_ptr<Image> TiledImageCPU::createImage(unsigned width, unsigned height, PixelFormat pixelFormat,
                                                  PixelElementType elementType,
                                                  std::shared_ptr<RGBColourSpace> colourSpace)
{
    return std::make_shared<TiledImageCPU>(width, height, pixelFormat, elementType, std::move(colourSpace),
                                           ImageBufferCacheBase::findCache(typeid(ImageCPU)));
}

std::shared_ptr<Image> TiledImageCPU::createImageWithCache(unsigned width, unsigned height, PixelFormat pixelFormat,
                                                           PixelElementType elementType,
                                                           std::shared_ptr<ImageBufferCacheBase> pool,
                                                           std::shared_ptr<RGBColourSpace> colourSpace)
{
    if (!pool || pool->getImageType() != typeid(ImageCPU))
        throw Exception(ET_INVALID_PARAMETERS, "ImageBufferCache of the wrong type");
    return std::make_shared<TiledImageCPU>(width, height, pixelFormat, elementType, std::move(colourSpace),
                                           std::move(pool));
}
} // namespace ProcessingEngine
