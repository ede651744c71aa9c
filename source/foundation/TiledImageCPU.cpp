#include "foundation/TiledImageCPU.h"

#include "foundation/BitmapMemory.h"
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

ImageCPU& present(const std::unique_ptr<ImageCPU>& source)
{
    if (!source)
        throw Exception(ET_INVALID_PARAMETERS,
                        "A null image was passed to ProcessingEngine::TiledImageCPU::TiledImageCPU");
    return *source;
}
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

TiledImageCPU::TiledImageCPU(std::unique_ptr<ImageCPU> source)
    // Each argument checks: the order they are evaluated in is not fixed.
    : TiledImage(present(source).getWidth(), present(source).getHeight(), present(source).getPixelFormat(),
                 present(source).getPixelElementType(), kTileSize, kTileSize, kOverlap,
                 present(source).getColourSpace(), nullptr)
{
    allocateAllTiles(getWidth(), getHeight(), getPixelFormat(), getPixelElementType(), getStepX(), getStepY(),
                     getOverlap(), getColourSpace());
    // Image row y lies at pixels + y * pitch (bottom row first), so the
    // strips leave the source front to back. Tiles take only their own rows
    // from the source; their borders come from the neighbouring tiles, never
    // from the source, so a strip's rows are not read again once it is
    // copied. Strips of a row of tiles at most, and of a few MiB for a wide
    // picture, keep what is held twice small however wide the picture is.
    constexpr std::size_t kStripBytes = std::size_t{4} << 20;
    const std::size_t pitch = static_cast<std::size_t>(source->getPitch());
    const auto stripRows = static_cast<std::uint32_t>(
        std::clamp<std::size_t>(kStripBytes / std::max<std::size_t>(pitch, 1), 1, getStepY()));
    std::uint8_t* const pixels = source->getPixels();
    std::uint8_t* kept = pixels;
    for (std::uint32_t top = 0; top < getHeight(); top += stripRows) {
        const std::uint32_t strip = std::min(stripRows, getHeight() - top);
        copyRegion(*source, 0, static_cast<int>(top), static_cast<int>(getWidth()), static_cast<int>(strip), 0,
                   static_cast<int>(top));
        // The page the strip ends in is kept until the next strip has been
        // copied off it too.
        if (pixels)
            kept = BitmapMemory::giveBack(kept,
                                          static_cast<std::size_t>(pixels + (std::size_t{top} + strip) * pitch - kept));
    }
    source.reset();
}

TiledImageCPU::TiledImageCPU(TiledImageGPU& source)
    : TiledImage(source.getWidth(), source.getHeight(), source.getPixelFormat(), source.getPixelElementType(),
                 source.getStepX() + source.getOverlap(), source.getStepY() + source.getOverlap(), source.getOverlap(),
                 source.getColourSpace(), nullptr)
{
    convertTiles(
        source,
        [](Image& tile) -> std::shared_ptr<Image> {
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
    if (!pool || pool->getImageType() != typeid(ImageCPU))
        throw Exception(ET_INVALID_PARAMETERS, "ImageBufferCache of the wrong type");
    return std::make_shared<TiledImageCPU>(width, height, pixelFormat, elementType, std::move(colourSpace),
                                           std::move(pool));
}
} // namespace ProcessingEngine
