/*
 * Builds tiled images whose tiles are `ImageCPU` objects and makes further ones through its
 * factory methods. The size-and-format constructors hand their arguments to the `TiledImage` base
 * and leave it to `allocateInitialTiles` whether the tiles are made at once. The converting
 * constructors work without a pool: from a plain image the tiles are made first and then filled by
 * `copy`, from a tiled GPU image `convertTiles` turns each source tile into one of this image.
 * Both factory methods end in the pooled constructor and differ in where the pool comes from.
 */
#include "foundation/TiledImageCPU.h"

#include "foundation/Exception.h"
#include "foundation/ImageBufferCacheBase.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/TiledImageGPU.h"

#include <algorithm>
#include <cstddef>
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
{}

TiledImageCPU::TiledImageCPU(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat,
                             PixelElementType elementType, std::uint32_t tileWidth, std::uint32_t tileHeight,
                             std::uint32_t overlap, std::shared_ptr<RGBColourSpace> colourSpace,
                             std::shared_ptr<ImageBufferCacheBase> pool)
    : TiledImage(width, height, pixelFormat, elementType, tileWidth, tileHeight, overlap, std::move(colourSpace),
                 std::move(pool))
{
    // `colourSpace` and `pool` were moved into the base and are empty by now, so the lambda must
    // read the colour space back through its getter.
    allocateInitialTiles([this] {
        allocateAllTiles(getWidth(), getHeight(), getPixelFormat(), getPixelElementType(), getStepX(), getStepY(),
                         getOverlap(), getColourSpace());
    });
}

TiledImageCPU::TiledImageCPU(ImageCPU& source)
    : TiledImage(source.getWidth(), source.getHeight(), source.getPixelFormat(), source.getPixelElementType(),
                 kTileSize, kTileSize, kOverlap, source.getColourSpace(), nullptr)
{
    allocateAllTiles(getWidth(), getHeight(), getPixelFormat(), getPixelElementType(), getStepX(), getStepY(),
                     getOverlap(), getColourSpace());
    copy(source);
}

// The base wants a tile size, while the source offers its step, which is the tile size less the
// overlap. Adding the overlap gives the same grid: a step of 1022 and an overlap of 2 make tiles
// of 1024.
TiledImageCPU::TiledImageCPU(TiledImageGPU& source)
    : TiledImage(source.getWidth(), source.getHeight(), source.getPixelFormat(), source.getPixelElementType(),
                 source.getStepX() + source.getOverlap(), source.getStepY() + source.getOverlap(), source.getOverlap(),
                 source.getColourSpace(), nullptr)
{
    convertTiles(
        source,
        [](Image& tile) -> std::shared_ptr<Image> {
            // The pointer cast yields null for a foreign tile type; that null is how the lambda
            // reports the tile to `convertTiles`, which is given the error text for it.
            auto* gpuTile = dynamic_cast<ImageGPU*>(&tile);
            return gpuTile ? std::make_shared<ImageCPU>(*gpuTile) : nullptr;
        },
        "A tile that is not an ImageGPU was passed to ProcessingEngine::TiledImageCPU::TiledImageCPU");
}

TiledImageCPU::~TiledImageCPU() = default;

void TiledImageCPU::allocateAllTiles(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat,
                                     PixelElementType elementType, std::uint32_t stepX, std::uint32_t stepY,
                                     std::uint32_t overlap, std::shared_ptr<RGBColourSpace> colourSpace)
{
    // `colourSpace` is copied into each tile, not moved: a move would leave the tiles after the
    // first without one.
    allocateCutTiles(width, height, stepX, stepY, overlap, [&](std::uint32_t tileWidth, std::uint32_t tileHeight) {
        return std::make_shared<ImageCPU>(tileWidth, tileHeight, pixelFormat, elementType, colourSpace);
    });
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
    // The null test has to come first, because the type is asked through the pointer.
    if (!pool || pool->getImageType() != typeid(ImageCPU))
        throw Exception(ET_INVALID_PARAMETERS, "ImageBufferCache of the wrong type");
    return std::make_shared<TiledImageCPU>(width, height, pixelFormat, elementType, std::move(colourSpace),
                                           std::move(pool));
}
} // namespace ProcessingEngine
