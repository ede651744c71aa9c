#pragma once

#include "foundation/Image.h"
#include "foundation/ImageBufferCacheContext.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ProcessingEngine
{
class ImageBufferCacheBase;
class RGBColourSpace;

/// How a tile is taken out of a `TiledImage`: to read it or to write it.
enum TileAccess : int
{
    TA_READ = 1, ///< a missing tile is allocated, stale borders are refreshed first
    TA_WRITE = 2 ///< as TA_READ; then the neighbours that repeat the tile's pixels are marked stale
};

/// An image kept as a grid of tiles, each a complete image of one class
/// (`ImageCPU` tiles in `TiledImageCPU`, `ImageGPU` tiles in `TiledImageGPU`).
/// Neighbouring tiles share `overlap` pixel columns and rows, so that
/// filtering across a seam sees real neighbour pixels.
///
/// Grid: with a nominal tile of T_w x T_h, the step is T_w - overlap by
/// T_h - overlap; the tile of column c and row r has index c + r * columns and
/// its origin at image pixel (c * stepX, r * stepY). Its local columns and rows
/// below the step are its own part; its right border (local columns stepX to
/// stepX + overlap) repeats the first columns of tile (c + 1, r), its bottom
/// border (local rows stepY to stepY + overlap) the first rows of tile
/// (c, r + 1), its corner those of tile (c + 1, r + 1). Here and below right
/// and bottom mean towards higher column and row indices, left and upper
/// towards lower ones. With an overlap, the last column and row of tiles end
/// at the image edge; a tile before them may reach past it (an image 1023
/// wide with tiles of 1024 and overlap 2 has tiles 1024 and 1 wide).
///
/// Border protocol: a write access to a tile marks the borders of its left,
/// upper and upper-left neighbours stale; a stale tile refreshes its borders
/// from its neighbours the next time it is handed out. Border pixels that lie
/// past the picture repeat its edge (as an untiled texture clamped at its
/// edge would show it); a write to a tile that reaches past the picture marks
/// those borders of its own stale too. Reading accessors therefore change the
/// image: callers that share a tiled image lock it as for writing.
///
/// Tiles come from a buffer pool when one is given (allocated on first access,
/// given back by `deallocateTile`, `deallocateAllTiles` or destruction); a
/// tile given back leaves any sync group first, so a recycled buffer is never
/// synchronised for its former owner.
///
/// Common rules of the operations below:
/// - Index operations and tile accessors throw `Exception` kind
///   `ET_INVALID_PARAMETERS` for positions outside the grid, with the details
///   the operation names; nothing is changed before such a throw.
/// - Draws and copies split the work over the tiles they touch and let each
///   tile do its part with its own operation; degenerate requests (empty
///   sizes, scales below 2.220446049250313e-13, rectangles wholly clipped
///   away) return without effect. Failures of the tiles and of the pool pass
///   through.
/// - The tiled image takes no lock of its own; its tiles lock themselves in
///   their operations. Everything runs on the thread with the OpenGL context
///   (CPU tiles need it only for drawing and for GPU sources).
class TiledImage : public Image
{
public:
    static constexpr std::uint8_t kStaleRight = 0x01;
    static constexpr std::uint8_t kStaleBottom = 0x02;
    static constexpr std::uint8_t kStaleCorner = 0x04;

    ~TiledImage() override;

    // ---- Grid

    /// column + row * columns. Throws "Invalid index/indices in
    /// ProcessingEngine::TiledImage::calcTileArrayIndex" outside the grid.
    std::uint32_t calcTileArrayIndex(std::uint32_t column, std::uint32_t row) const;
    /// Column and row of a tile index; null outputs are skipped. Throws
    /// "Invalid index in ProcessingEngine::TiledImage::calc2DIndices" outside
    /// the grid.
    void calc2DIndices(std::uint32_t index, std::uint32_t* column, std::uint32_t* row) const;
    /// The tile that owns image pixel (x, y); fails as `calcTileArrayIndex`.
    std::uint32_t calcTileIndexAt(std::uint32_t x, std::uint32_t y) const;

    std::uint32_t getTileCount() const { return tileCount; }
    std::uint32_t getColumns() const { return columns; }
    std::uint32_t getRows() const { return rows; }
    std::uint32_t getStepX() const { return stepX; }
    std::uint32_t getStepY() const { return stepY; }
    std::uint32_t getOverlap() const { return overlap; }
    double getHalfOverlap() const { return halfOverlap; }
    /// The pool the tiles come from; empty when there is none.
    const std::shared_ptr<ImageBufferCacheBase>& getCache() const { return cache; }

    // ---- Tiles

    /// The tile at an index (see `TileAccess`), allocated from the pool when
    /// missing. Throws "Invalid index in
    /// ProcessingEngine::TiledImage::getTileByIdx" outside the grid, and
    /// `allocateTile`'s failures.
    std::shared_ptr<Image> getTileByIdx(std::uint32_t index, TileAccess access);
    /// The same by column and row; fails as `calcTileArrayIndex` outside the
    /// grid.
    std::shared_ptr<Image> getTile(std::uint32_t column, std::uint32_t row, TileAccess access);
    /// The tile as it is, without allocating or refreshing anything; empty
    /// when not allocated. For inspection and for the border refresh, which
    /// reads only the neighbours' own parts.
    std::shared_ptr<Image> peekTile(std::uint32_t index) const;

    /// The size a tile of this column or row has (or gets from the pool): the
    /// nominal size, with an overlap cut at the image edge in the last column
    /// and row.
    std::uint32_t nominalTileWidth(std::uint32_t column) const;
    std::uint32_t nominalTileHeight(std::uint32_t row) const;

    /// Takes a tile of exactly the size above from the pool (with this image's
    /// format, type and pool context) and stores it, replacing an allocated
    /// one. Its content is whatever the pool hands out. Throws kind
    /// `ET_UNKNOWN` "No image buffer cache was provided" without a pool and
    /// "Invalid index/indices in ProcessingEngine::TiledImage::allocateTile"
    /// outside the grid.
    void allocateTile(std::uint32_t column, std::uint32_t row);
    /// Whether `allocateTile` of that tile can be answered now without a
    /// buffer that is not ready yet (`ImageBufferCacheBase::isBufferReady`);
    /// true without a pool (allocating fails then as always).
    bool isTileBufferReady(std::uint32_t column, std::uint32_t row) const;
    /// Releases the tile (the buffer returns to the pool once nobody holds
    /// it); its border flags stay. Throws "No image buffer cache was provided"
    /// without a pool, "Invalid index in
    /// ProcessingEngine::TiledImage::deallocateTile" outside the grid.
    void deallocateTile(std::uint32_t index);
    /// Releases every tile; throws "No image buffer cache was provided"
    /// without a pool.
    void deallocateAllTiles();
    /// Takes the missing tiles from the pool as `allocateTile` does, in
    /// index order, until every tile is there or `deadline` has passed (one
    /// at least while any is missing) or the next one's buffer is not ready
    /// (`isTileBufferReady`); true once every tile is there. For an
    /// image whose tiles are all taken at once later (a sync group holds an
    /// entry of each), so that making them is spread over the turns of an
    /// event loop. Fails as `allocateTile`, without a pool too.
    bool allocateMissingTiles(std::chrono::steady_clock::time_point deadline);

    /// The stale-border bits of a tile (`kStaleRight`, `kStaleBottom`,
    /// `kStaleCorner`); always 0 without an overlap. Throws as `getTileByIdx`
    /// outside the grid.
    std::uint8_t getBorderFlags(std::uint32_t index) const;

    /// Refreshes the stale borders of a tile from its neighbours and clears
    /// its flags. Nothing happens without an overlap, with clean flags or for
    /// a tile not allocated; a border whose neighbour is not allocated is
    /// skipped (it has no content to give). A neighbour narrower than the
    /// border (the last column of an image 1023 wide with tiles of 1024)
    /// gives what it has and its edge is repeated over the rest, which lies
    /// past the picture: the tile then samples there as an untiled texture
    /// clamped at its edge would. Nothing is read past a neighbour. Fails as
    /// `calcTileArrayIndex`. This form copies through `copyRegion` of the
    /// tile.
    virtual void syncTileBorders(std::uint32_t column, std::uint32_t row);

    /// Counts the writes to the image: every write access to a tile, every
    /// tile replaced by a sync group and every whole-image rendering or
    /// clearing adds one. Border refreshes do not count: they change no
    /// pixel of the picture. Lets a mip-mapped image see that its level 0
    /// changed behind its back.
    std::uint64_t getWriteSerial() const { return writeSerial; }

    /// Called by a sync group after it replaced the whole content of a tile
    /// from its counterpart: the tile's own borders count as stale and so do
    /// those of the neighbours that repeat its pixels. Throws as
    /// `getTileByIdx` outside the grid.
    void markTileReplaced(std::uint32_t index);

    /// One tile's part of a region draw: the tile's column and row, the
    /// source corner in the tile's pixels and the destination rectangle.
    struct DrawPiece
    {
        std::uint32_t column;
        std::uint32_t row;
        double srcX;
        double srcY;
        double dstW;
        double dstH;
        double dstX;
        double dstY;
    };

    /// The pieces in which the tiles of this grid draw a region (arguments as
    /// `drawGL`), row by row: the destination is clipped to
    /// [0, viewportWidth) x [0, viewportHeight), the source to the image.
    /// Neighbouring tiles meet in the middle of their overlap: the first
    /// destination pixel whose centre samples at or past that middle belongs
    /// to the next tile, so seams fall on whole destination pixels and no
    /// tile is sampled at its clamped edge where a neighbour has real pixels.
    /// Empty when nothing is left. Fails as `calcTileArrayIndex`.
    std::vector<DrawPiece> planRegionDraw(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY,
                                          double scaleX, double scaleY, double viewportWidth,
                                          double viewportHeight) const;

    /// How the tiles of this grid draw a request through a matrix (arguments
    /// as `drawGLMatrix2x2`), for a viewport of the given size and the current
    /// scissor box. Either one tile draws the whole request clipped
    /// (`oneTile`; its piece holds the source point in the tile's pixels and
    /// the clipped destination rectangle), or each piece is drawn unclipped
    /// with its source corner in its tile's pixels, its destination size and
    /// origin, inside `scissorBox` when `scissor` is set. Pieces overlap
    /// where tiles share pixels; drawn in order, each tile but the first
    /// covers its neighbour from half the overlap on, so no tile is sampled at
    /// its clamped edge where a neighbour has real pixels. Without clipping,
    /// pieces whose quad lies wholly outside the viewport are left out.
    struct MatrixDrawPlan
    {
        bool oneTile = false;
        bool scissor = false;
        int scissorBox[4] = {0, 0, 0, 0};
        std::vector<DrawPiece> pieces;
    };
    MatrixDrawPlan planMatrixDraw(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY,
                                  const double matrix[4], double scale, bool clip, double viewportWidth,
                                  double viewportHeight, const int scissorBox[4]) const;
    /// Carries out `planMatrixDraw` for the current viewport and scissor box:
    /// `drawPiece` gets each piece with the clip flag to draw it with (true
    /// only for a one-tile plan), and runs inside the planned scissor box
    /// (the caller's scissor state saved and restored around the pieces)
    /// when the plan has one.
    void runMatrixDraw(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY,
                       const double matrix[4], double scale, bool clip,
                       const std::function<void(const DrawPiece& piece, bool clipPiece)>& drawPiece) const;

    // ---- Image operations

    using Image::drawGL;
    /// Each covered tile (taken for reading) draws its piece of
    /// `planRegionDraw` for the current viewport's size, enlarged by half a
    /// pixel in each axis.
    void drawGL(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY, double scaleX,
                double scaleY) override;
    /// The whole image in ceil(scaleX W) x ceil(scaleY H) pixels at (x, y).
    void drawGL(double x, double y, double scaleX, double scaleY) override;
    /// Each covered tile draws its part through the matrix. Without clip the
    /// source rectangle is clipped to the image and pieces that lie wholly
    /// outside the viewport are skipped; with clip the destination rectangle
    /// (clipped to the viewport and the current scissor box) scissors the
    /// pieces.
    void drawGLMatrix2x2(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY,
                         const double matrix[4], double scale, bool clip) override;

    bool isTiled() const override { return true; }
    bool isMipMapped() const override { return false; }
    /// The latest of this image's own, its tiles' and the last time a tile
    /// was set or released.
    std::uint64_t getLastModification() const override;

    /// Width, height, format and type must equal this image's, else kind
    /// `ET_UNKNOWN` "Image dimensions and pixel format/type do not match.
    /// Cannot perform a simple copy."; each tile copies its own part, the
    /// borders follow through the refresh protocol. The colour space is not
    /// copied.
    void copy(Image& source) override;
    /// The rectangle is clipped to both images; each covered tile copies its
    /// share of it. A zero size copies nothing; a negative one throws kind
    /// `ET_INVALID_PARAMETERS` "Negative region size passed to
    /// ProcessingEngine::TiledImage::copyRegion" and changes nothing.
    void copyRegion(Image& source, int srcX, int srcY, int width, int height, int dstX, int dstY) override;
    /// `copyRegionScaled` of the whole source to (0, 0); takes the source's
    /// colour space.
    void copyScaled(Image& source, double scaleX, double scaleY) override;
    /// The scaled source rectangle, clipped to both images; each covered tile
    /// copies its share. Takes the source's colour space.
    void copyRegionScaled(Image& source, double srcX, double srcY, double srcW, double srcH, unsigned dstX,
                          unsigned dstY, double scaleX, double scaleY) override;
    using Image::copyTransformed;
    /// `copyRegionTransformed` of W / scale x H / scale source pixels to
    /// (0, 0).
    void copyTransformed(Image& source, double x, double y, const double matrix[4], double scale,
                         bool clearFirst) override;
    using Image::copyRegionTransformed;
    /// Every tile the destination rectangle touches renders the whole request
    /// in its own coordinates, clipped to that rectangle; with clearFirst the
    /// whole image is cleared first. Takes the source's colour space.
    void copyRegionTransformed(Image& source, double srcX, double srcY, double srcW, double srcH, double dstX,
                               double dstY, const double matrix[4], double scale, bool clearFirst) override;
    /// Every tile clears itself (allocating missing ones); afterwards no
    /// border is stale.
    void clear() override;

    /// Whether `createImage` of that size, in this image's layout, can be
    /// answered now without a tile buffer that is not ready yet (see
    /// `isTileBufferReady`); true unless the class says otherwise.
    virtual bool isNewImageReady(unsigned width, unsigned height) const;

    /// Whether an image of that size and layout cut into tiles of that size
    /// and overlap, tiles from `pool`, can be constructed now: its
    /// constructor takes its last tile from the pool once.
    static bool isFirstTileReady(const ImageBufferCacheBase& pool, unsigned width, unsigned height,
                                 PixelFormat pixelFormat, PixelElementType elementType, std::uint32_t tileWidth,
                                 std::uint32_t tileHeight, std::uint32_t overlap);

    /// A new tiled image of the same class, tiles from `pool`.
    virtual std::shared_ptr<Image> createImageWithCache(unsigned width, unsigned height, PixelFormat pixelFormat,
                                                        PixelElementType elementType,
                                                        std::shared_ptr<ImageBufferCacheBase> pool,
                                                        std::shared_ptr<RGBColourSpace> colourSpace) = 0;

protected:
    /// The `Image` part, the pool (with a context of its own) and an empty
    /// grid of tiles (`allocTileArray`); the subclass allocates the tiles.
    TiledImage(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat, PixelElementType elementType,
               std::uint32_t tileWidth, std::uint32_t tileHeight, std::uint32_t overlap,
               std::shared_ptr<RGBColourSpace> colourSpace, std::shared_ptr<ImageBufferCacheBase> cache);

    /// Replaces the grid by an empty one of the given geometry (all flags
    /// clean). Throws kind `ET_INVALID_PARAMETERS` "ERROR: Image tile overlap
    /// exceeds tile dimensions." when the overlap is not below both tile
    /// sizes, and kind `ET_OUT_OF_MEMORY` "Out of memory in
    /// ProcessingEngine::TiledImage::allocTileArray" (leaving an empty grid)
    /// when the arrays cannot be had.
    void allocTileArray(std::uint32_t width, std::uint32_t height, std::uint32_t tileWidth, std::uint32_t tileHeight,
                        std::uint32_t overlap);

    /// Stores a tile made by a subclass.
    void setTile(std::uint32_t index, std::shared_ptr<Image> tile);
    /// The tile, allocated when missing, without refreshing or marking
    /// anything: for operations that rewrite the whole tile.
    std::shared_ptr<Image> obtainTile(std::uint32_t index);
    void clearBorderFlags(std::uint32_t index);
    /// Counts a write that does not go through the write accessor.
    void noteWritten() { ++writeSerial; }
    /// Sets the bits again after a refresh that failed.
    void restoreBorderFlags(std::uint32_t index, std::uint8_t flags);
    /// For a tile just written whole, borders included: only the borders
    /// that reach past the picture stay stale, to be filled by repeating the
    /// picture's edge.
    void settleBorderFlags(std::uint32_t index);
    /// The borders of a tile that reach past the picture (a tile before a
    /// last column or row narrower than the overlap).
    std::uint8_t bordersPastPicture(std::uint32_t column, std::uint32_t row) const;

    /// A scaled copy request: the source rectangle (x, y, width, height), its
    /// destination corner and, once clipped, its destination size.
    struct ScaledCopy
    {
        double x;
        double y;
        double width;
        double height;
        std::int64_t dstX;
        std::int64_t dstY;
        std::int64_t dstW;
        std::int64_t dstH;
        double scaleX;
        double scaleY;
    };
    /// Clips a scaled copy to this image and to the source; false when
    /// nothing is left (or the request is degenerate).
    bool clipScaledCopy(const Image& source, ScaledCopy& copy) const;

    /// Where a tile's borders lie: its own part is ownW x ownH, its right
    /// border fillW columns wide and its bottom border fillH rows high (less
    /// than the overlap only where the tile itself is cut).
    struct BorderGeometry
    {
        std::uint32_t ownW = 0;
        std::uint32_t ownH = 0;
        std::uint32_t fillW = 0;
        std::uint32_t fillH = 0;
    };
    BorderGeometry borderGeometry(const Image& tile) const;
    /// The tile dc columns and dr rows on, as it is; empty outside the grid or
    /// when not allocated.
    std::shared_ptr<Image> neighbourTile(std::uint32_t column, std::uint32_t row, std::uint32_t dc,
                                         std::uint32_t dr) const;

    /// The tile size of the column (row) when the tiles are cut to the image
    /// edge, as the subclasses build them without a pool.
    static std::uint32_t cutTileSize(std::uint32_t imageSize, std::uint32_t step, std::uint32_t overlap,
                                     std::uint32_t index);

    /// Makes a tile of the given size for the tile-building helpers below.
    using TileMaker = std::function<std::shared_ptr<Image>(std::uint32_t width, std::uint32_t height)>;

    /// The tiles a subclass constructor starts with: none for an empty grid;
    /// with a pool, the last tile is taken from it and given back at once, so
    /// that a pool that cannot supply tiles fails here; without one
    /// `allocateAll` makes every tile.
    void allocateInitialTiles(const std::function<void()>& allocateAll);
    /// Stores a tile from `makeTile` at every grid position, cut to the image
    /// edge (`cutTileSize` of the sizes and steps given).
    void allocateCutTiles(std::uint32_t width, std::uint32_t height, std::uint32_t stepX, std::uint32_t stepY,
                          std::uint32_t overlap, const TileMaker& makeTile);
    /// Fills a grid equal to the source's: tile i is `convert` of the
    /// source's tile i, taken for reading (so missing tiles are allocated and
    /// stale borders refreshed first). `convert` answers empty for a tile of
    /// a class it cannot take, which throws `Exception` kind
    /// `ET_INVALID_PARAMETERS` with `wrongTileDetails`.
    void convertTiles(TiledImage& source, const std::function<std::shared_ptr<Image>(Image& tile)>& convert,
                      const char* wrongTileDetails);

private:
    /// Marks the borders of the left, upper and upper-left neighbours stale.
    void markNeighboursStale(std::uint32_t column, std::uint32_t row);
    /// Lets a tile (and the neighbours its borders repeat) catch up with a
    /// sync group before its flags are read: a counterpart's newer pixels
    /// arrive with stale borders that the flags must show.
    void catchUpWithSyncGroup(std::uint32_t column, std::uint32_t row);
    /// Takes a tile out of its sync group before the image lets go of it.
    static void leaveSyncGroup(const std::shared_ptr<Image>& tile);

    std::vector<std::shared_ptr<Image>> tiles;
    /// The `ModificationClock` stamp of the last tile set or released.
    std::uint64_t tilesReplaced = 0;
    std::vector<std::uint8_t> borderFlags;
    std::uint32_t tileCount = 0;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::uint32_t stepX = 0;
    std::uint32_t stepY = 0;
    std::uint32_t overlap = 0;
    double halfOverlap = 0.0;
    std::shared_ptr<ImageBufferCacheBase> cache;
    std::shared_ptr<ImageBufferCacheContext<Image>> cacheContext;
    std::uint64_t writeSerial = 0;
};
} // namespace ProcessingEngine
