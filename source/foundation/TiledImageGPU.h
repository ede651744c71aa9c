#pragma once

#include "foundation/MipMappedImage.h"
#include "foundation/TiledImage.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace ProcessingEngine
{
class TiledImageCPU;

/// A `TiledImage` whose tiles are `ImageGPU` textures with the image's pixel
/// format, element type and colour space: the form in which the engine keeps
/// pictures on the graphics card (the uploaded photograph, every level of a
/// mip-mapped image, the operators' intermediate buffers).
///
/// Writing into the tiles is done by rendering: a tile is attached to a
/// frame buffer of its size through a write handle and the source is drawn
/// into it with no shader program active, no scissor test and an opaque white
/// colour (blending stays as the caller has it). Frame buffers come from the
/// frame-buffer pool and tiles of equal size share one; frame buffers and
/// handles live only for the operation and are released in reverse order,
/// also when a failure unwinds it.
///
/// The texture-setup flag of the constructors is handed to every tile made
/// here (`ImageGPU`'s skip-parameters flag: false gives linear filtering and
/// clamp-to-edge wrapping); tiles from a pool always have the parameters set.
/// Everything runs on the thread with the OpenGL context.
class TiledImageGPU : public TiledImage
{
public:
    /// The tile size (borders included) and overlap of the constructors
    /// that do not take them.
    static constexpr std::uint32_t kTileSize = 1024;
    static constexpr std::uint32_t kTileOverlap = 2;

    /// Tiles of 1024 x 1024 with an overlap of 2. With a pool, the last tile
    /// is taken from it and given back at once; without one every tile is made
    /// now, the last column and row cut to the image edge.
    TiledImageGPU(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat, PixelElementType elementType,
                  bool skipTextureParameters, std::shared_ptr<RGBColourSpace> colourSpace,
                  std::shared_ptr<ImageBufferCacheBase> pool);
    /// The same with a caller-chosen grid.
    TiledImageGPU(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat, PixelElementType elementType,
                  std::uint32_t tileWidth, std::uint32_t tileHeight, std::uint32_t overlap, bool skipTextureParameters,
                  std::shared_ptr<RGBColourSpace> colourSpace, std::shared_ptr<ImageBufferCacheBase> pool);
    /// A copy of any image that can draw itself: its size, format, type and
    /// colour space, tiles of 1024 x 1024 with an overlap of 2, no pool, filled
    /// by `copy`.
    explicit TiledImageGPU(Image& source);
    /// An upload of a tiled CPU image: the same grid, tile i holding exactly
    /// tile i of the source, borders included (the source's tiles are taken
    /// for reading, so stale borders are refreshed first); the source's colour
    /// space, no pool. A tile that is not an `ImageCPU` throws `Exception` kind
    /// `ET_INVALID_PARAMETERS`.
    explicit TiledImageGPU(TiledImageCPU& source);
    /// The same upload a tile row at a time from the uppermost row (highest
    /// index) down, for a source that is still being filled from the top, as
    /// a photograph is decoded: before the tiles of row r are taken,
    /// `beforeRow(r)` runs and must return only once the source's pixels from
    /// row r * stepY to the top are final. What `beforeRow` throws passes
    /// through.
    TiledImageGPU(TiledImageCPU& source, const std::function<void(std::uint32_t row)>& beforeRow);

    class Upload;

    /// Marks the constructor below.
    struct TileRowsLater
    {};
    /// Tiles of 1024 x 1024 with an overlap of 2, cut to the image edge as
    /// without a pool, but none made yet: `makeTileRow` makes them a tile row
    /// at a time, for a picture that arrives a few rows at a time (the memory
    /// of each row's textures is then taken when it is needed). No pool; until
    /// every row is made the image is only written through its tiles.
    TiledImageGPU(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat, PixelElementType elementType,
                  std::shared_ptr<RGBColourSpace> colourSpace, TileRowsLater);
    /// Makes the tiles of tile row `row` as the pool-less constructor does,
    /// unless they exist. Fails as `calcTileArrayIndex` outside the grid.
    void makeTileRow(std::uint32_t row);
    /// The same for the one tile of that column and row.
    void makeTile(std::uint32_t column, std::uint32_t row);
    /// Whether `makeTile` of that tile can be done now without allocating its
    /// texture's memory here (`ImageGPU::isTextureReady`): a caller that
    /// steps an event loop leaves the tile for later while it is false.
    /// True for a tile that exists. Fails as `calcTileArrayIndex`.
    bool isTileTextureReady(std::uint32_t column, std::uint32_t row) const;

    ~TiledImageGPU() override;

    /// A `TiledImageGPU` (1024 x 1024, overlap 2) with the registered
    /// `ImageGPU` pool.
    std::shared_ptr<Image> createImage(unsigned width, unsigned height, PixelFormat pixelFormat,
                                       PixelElementType elementType,
                                       std::shared_ptr<RGBColourSpace> colourSpace) override;
    bool isNewImageReady(unsigned width, unsigned height) const override;
    /// Throws `Exception` kind `ET_INVALID_PARAMETERS` "ImageBufferCache of the
    /// wrong type" unless the pool keeps `ImageGPU` images.
    std::shared_ptr<Image> createImageWithCache(unsigned width, unsigned height, PixelFormat pixelFormat,
                                                PixelElementType elementType,
                                                std::shared_ptr<ImageBufferCacheBase> pool,
                                                std::shared_ptr<RGBColourSpace> colourSpace) override;

    ImageLocation getLocation() const override { return IL_GPU; }

    /// Renders the whole source (any class that can draw itself, at scale 1)
    /// into every tile, borders included, so that afterwards no border is
    /// stale except those reaching past the picture (left to the refresh,
    /// which repeats the picture's edge there). Takes the source's colour
    /// space. Copying the image into itself does nothing.
    void copy(Image& source) override;
    /// Renders the scaled source rectangle into the tiles it covers (only
    /// their own parts; the borders follow through the refresh protocol).
    /// Clipping as `TiledImage::copyRegionScaled`.
    void copyRegionScaled(Image& source, double srcX, double srcY, double srcW, double srcH, unsigned dstX,
                          unsigned dstY, double scaleX, double scaleY) override;
    /// Refreshes the stale borders by drawing the neighbours' first columns
    /// and rows into them (repeating a narrow neighbour's edge as
    /// `TiledImage::syncTileBorders` does); no frame buffer and no OpenGL call
    /// when nothing is stale or the tile is not allocated. Fails as
    /// `calcTileArrayIndex`.
    void syncTileBorders(std::uint32_t column, std::uint32_t row) override;

protected:
    /// The grid of a tiled CPU image (as the upload constructor makes it),
    /// no tile made yet: for `Upload`.
    struct SameGrid
    {};
    TiledImageGPU(TiledImageCPU& source, SameGrid);

    /// Makes every tile as a new `ImageGPU`, the last column and row cut to
    /// the image edge.
    void allocateAllTiles(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat,
                          PixelElementType elementType, std::uint32_t stepX, std::uint32_t stepY, std::uint32_t overlap,
                          bool skipTextureParameters, std::shared_ptr<RGBColourSpace> colourSpace);
};

/// The upload of a tiled CPU image (as `TiledImageGPU(TiledImageCPU&)`: the
/// same grid, tile i holding exactly tile i of the source, borders included,
/// the source's colour space) made a piece at a time, so that a caller on an
/// event loop's thread is never held for long: a piece is one tile's texture
/// made, or the next rows of a tile uploaded into it, up to `kPieceBytes` of
/// them (one row at least). A source tile is taken for reading when its
/// texture is made (stale borders refreshed then). Nothing is held twice:
/// the rows go from the source's tiles straight into the textures.
///
/// With reduced levels asked for, a `MipMappedImage` is made over the
/// result and, once every tile is there, its levels made from levels of even
/// sizes alone (`MipMappedImage::lastEvenlyHalvedLevel`) are brought up to
/// date over one tile's part after the other, a piece of
/// `MipMappedImage::RegionRefresh` a piece, so that the picture can be drawn
/// reduced as soon as the upload is done, without a pass over the whole of
/// it then.
///
/// The source is shared, and nobody may write it while the upload runs. The
/// thread with the OpenGL context only. Failures of the textures and of the
/// source's tiles pass through; a tile that is not an `ImageCPU` throws
/// `Exception` kind `ET_INVALID_PARAMETERS`. After a failure the upload must
/// not be stepped again.
class TiledImageGPU::Upload
{
public:
    /// The most bytes of picture rows one piece uploads.
    static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

    /// The grid is made; no texture yet.
    explicit Upload(std::shared_ptr<TiledImageCPU> source, bool reducedLevels = false);
    ~Upload();
    Upload(const Upload&) = delete;
    Upload& operator=(const Upload&) = delete;

    /// Does the next piece, then more while `budget` (from the call's start)
    /// has not run out; true once every tile is uploaded (at once, after
    /// that).
    bool step(std::chrono::steady_clock::duration budget);
    bool isDone() const;
    /// The pieces done so far.
    std::uint64_t getPiecesDone() const { return piecesDone; }
    /// The uploaded picture; whole once `isDone`, its tiles partly undefined
    /// until then.
    const std::shared_ptr<TiledImageGPU>& getImage() const { return image; }
    /// With reduced levels: the image over `getImage`, its levels valid up
    /// to the last one made once `isDone`; null otherwise.
    const std::shared_ptr<MipMappedImage>& getMipMapped() const { return mipMapped; }

private:
    void piece();
    void levelPiece();

    std::shared_ptr<TiledImageCPU> source;
    std::shared_ptr<TiledImageGPU> image;
    std::uint32_t nextTile = 0;
    /// The tile being uploaded (null before its texture is made) and its next
    /// row.
    std::shared_ptr<Image> sourceTile;
    unsigned nextRow = 0;
    std::shared_ptr<MipMappedImage> mipMapped;
    std::uint32_t lastLevel = 0;
    /// The next tile whose part the levels are brought up to date over, and
    /// that refresh once it is under way.
    std::uint32_t nextLevelTile = 0;
    std::unique_ptr<MipMappedImage::RegionRefresh> levelRefresh;
    std::uint64_t piecesDone = 0;
};
} // namespace ProcessingEngine
