#pragma once

#include "foundation/TiledImage.h"

#include <cstdint>
#include <memory>

namespace ProcessingEngine
{
class ImageCPU;
class TiledImageGPU;

/// A `TiledImage` whose tiles are `ImageCPU` images in main memory, with the
/// image's pixel format, element type and colour space: the form in which a
/// loaded photograph is split before it goes to the graphics card and the form
/// a tiled GPU image is read back into.
///
/// Made without a pool it holds every tile from construction on, the tiles
/// of the last column and row cut to the image edge; made with a pool it holds
/// only the tiles accessed so far (the pool is tried once by the constructor).
/// Border refresh copies through the tiles' `copyRegion`. The conversions
/// produce independent pixel copies.
class TiledImageCPU : public TiledImage
{
public:
    /// Tiles of 1024 x 1024 with an overlap of 2. With a pool, the last tile
    /// is taken from it and given back at once, so that a pool that cannot
    /// supply tiles fails here; without one every tile is made now.
    TiledImageCPU(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat, PixelElementType elementType,
                  std::shared_ptr<RGBColourSpace> colourSpace, std::shared_ptr<ImageBufferCacheBase> pool);
    /// The same with a caller-chosen grid; fails as `allocTileArray` for an
    /// overlap not below the tile size.
    TiledImageCPU(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat, PixelElementType elementType,
                  std::uint32_t tileWidth, std::uint32_t tileHeight, std::uint32_t overlap,
                  std::shared_ptr<RGBColourSpace> colourSpace, std::shared_ptr<ImageBufferCacheBase> pool);
    /// The source split into 1024 x 1024 tiles with an overlap of 2, no pool;
    /// each tile's own part is copied, the borders are refreshed on first
    /// read.
    explicit TiledImageCPU(ImageCPU& source);
    /// A read-back of a tiled GPU image: the same grid (tile i holds exactly
    /// tile i of the source, borders included), the source's colour space, no
    /// pool. The source's tiles are taken for reading, so missing ones are
    /// allocated and stale borders refreshed first. A tile that is not an
    /// `ImageGPU` throws `Exception` kind `ET_INVALID_PARAMETERS`.
    explicit TiledImageCPU(TiledImageGPU& source);

    ~TiledImageCPU() override;

    /// A `TiledImageCPU` with the registered `ImageCPU` pool (none when no
    /// such pool is registered).
    std::shared_ptr<Image> createImage(unsigned width, unsigned height, PixelFormat pixelFormat,
                                       PixelElementType elementType,
                                       std::shared_ptr<RGBColourSpace> colourSpace) override;
    /// Throws `Exception` kind `ET_INVALID_PARAMETERS` "ImageBufferCache of the
    /// wrong type" unless the pool keeps `ImageCPU` images.
    std::shared_ptr<Image> createImageWithCache(unsigned width, unsigned height, PixelFormat pixelFormat,
                                                PixelElementType elementType,
                                                std::shared_ptr<ImageBufferCacheBase> pool,
                                                std::shared_ptr<RGBColourSpace> colourSpace) override;

    ImageLocation getLocation() const override { return IL_CPU; }

protected:
    /// Makes every tile as a new `ImageCPU`, the last column and row cut to
    /// the image edge (also with overlap 0).
    void allocateAllTiles(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat,
                          PixelElementType elementType, std::uint32_t stepX, std::uint32_t stepY, std::uint32_t overlap,
                          std::shared_ptr<RGBColourSpace> colourSpace);
};
} // namespace ProcessingEngine
