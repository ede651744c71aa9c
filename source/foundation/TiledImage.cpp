/*
 * Keeps one picture as a grid of smaller tiles and copies, scales, transforms and draws across
 * them as if they were one image. A tile owns a step-sized part; with an overlap, its right and
 * lower borders repeat the neighbours' first pixels, so that filtering can cross a seam. The
 * copies take tiles through getTile with TA_WRITE, which marks the borders that repeat the tile as
 * stale, and a later TA_READ refreshes them. Drawing first plans pieces as plain numbers, then
 * fetches and draws the tiles. With a cache, a missing tile gets its buffer when it is first asked
 * for.
 */
#include "foundation/TiledImage.h"

#include "foundation/Exception.h"
#include "foundation/GLAttribScope.h"
#include "foundation/GLSupport.h"
#include "foundation/ImageBufferCacheBase.h"
#include "foundation/ImageSyncGroupEntry.h"
#include "foundation/LockKey.h"
#include "foundation/ModificationClock.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <optional>

namespace ProcessingEngine
{
namespace
{
// Lower bound for the scales the copies and draws accept. They test it as !(scale >=
// kTiledMinScale), so zero, negative and NaN scales are turned away as well, before the code
// divides by the scale.
constexpr double kTiledMinScale = 2.220446049250313e-13;
constexpr const char* kNoCache = "No image buffer cache was provided";
// Every index check of a tile names the accessor the callers know it by.
constexpr const char* kInvalidTileIndex = "Invalid index in ProcessingEngine::TiledImage::getTileByIdx";
constexpr const char* kBadArrayIndex = "Invalid index/indices in ProcessingEngine::TiledImage::calcTileArrayIndex";

struct ViewportSize
{
    double width;
    double height;
};

// Needs a current GL context. GL_VIEWPORT yields x, y, width and height, of which only the size is
// used, because the draws work in the viewport's own coordinates. The zeros matter if GL writes
// nothing: the planners then see an empty viewport.
ViewportSize currentViewportSize()
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return {static_cast<double>(viewport[2]), static_cast<double>(viewport[3])};
}

/// One tile's share of a source range along one axis, in the tile's local
/// coordinates.
struct AxisPiece
{
    std::uint32_t index;
    double begin;
    double end;
};

/// Splits the source range [s0, s1) over the tiles of one axis for the draws
/// through a matrix. Pieces are drawn in increasing index, so where two
/// overlap the later one wins: every tile but the first starts half the
/// overlap into its own part (never at its edge texels, which linear filtering
/// would clamp), and every tile but the last runs to the end of its border
/// (at least one pixel past its own part, so that neighbouring quads, whose
/// corners are computed separately, never leave a crack between them).
std::vector<AxisPiece> axisPieces(double s0, double s1, std::uint32_t count, std::uint32_t step, std::uint32_t overlap,
                                  double half)
{
    std::vector<AxisPiece> pieces;
    // For tiles 256 wide with an overlap of 16, step is 240 and half is 8. The range [100, 500)
    // gives tile 0 [100, 256), tile 1 [8, 256) and tile 2 [8, 20), which in picture coordinates is
    // [100, 256), [248, 496) and [488, 500). The max with 1 keeps a pixel of reach when there is
    // no overlap.
    const double reach = static_cast<double>(step) + std::max(overlap, 1u);
    for (std::uint32_t i = 0; i < count; ++i) {
        const double origin = static_cast<double>(i) * step;
        if (origin >= s1)
            break;
        double begin = i > 0 ? half : 0.0;
        // The last tile has no neighbour to hand over to, so its end is left open and the min with
        // s1 below closes it.
        double end = i + 1 < count ? reach : std::numeric_limits<double>::infinity();
        begin = std::max(begin, s0 - origin);
        end = std::min(end, s1 - origin);
        // A tile whose share is empty is dropped. With step 240, half 8 and s1 = 485, tile 2 would
        // begin at 8 and end at 5; tile 1 already reaches 485 through its border, so nothing is
        // lost.
        if (begin < end)
            pieces.push_back({i, begin, end});
    }
    return pieces;
}

/// The inverse of a 2x2 matrix; false when it has none.
bool invert(const double m[4], double inverse[4])
{
    // The matrix is stored row by row: m[0] and m[1] form the first row. For {0, 1, -1, 0} the
    // determinant is 1 and the inverse is {0, -1, 1, 0}. On failure `inverse` stays unwritten, so
    // callers must test the result before they use it.
    const double det = m[0] * m[3] - m[1] * m[2];
    if (std::fabs(det) < 1e-300)
        return false;
    inverse[0] = m[3] / det;
    inverse[1] = -m[1] / det;
    inverse[2] = -m[2] / det;
    inverse[3] = m[0] / det;
    return true;
}
} // namespace

// Sets up the grid only: the tile pointers start out null. Buffers come later, through
// allocateInitialTiles, allocateCutTiles, setTile or the first access to a tile. Throws when the
// overlap is not smaller than both tile dimensions.
TiledImage::TiledImage(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat, PixelElementType elementType,
                       std::uint32_t tileWidth, std::uint32_t tileHeight, std::uint32_t overlap,
                       std::shared_ptr<RGBColourSpace> colourSpace, std::shared_ptr<ImageBufferCacheBase> cache)
    : Image(width, height, pixelFormat, elementType, std::move(colourSpace)), cache(std::move(cache))
{
    // The parameter has the member's name and has been moved from, so the test has to go through
    // this->. The context must exist before the first allocateTile, which passes it along with the
    // buffer request.
    if (this->cache)
        cacheContext = this->cache->createContext();
    allocTileArray(width, height, tileWidth, tileHeight, overlap);
}

// Tiles are shared pointers and may outlive this image, so they are taken out of their sync groups
// before the references are dropped. The cache reference goes last, after the tiles that may have
// come from it.
TiledImage::~TiledImage()
{
    cacheContext.reset();
    borderFlags.clear();
    for (const auto& tile : tiles)
        leaveSyncGroup(tile);
    tiles.clear();
    cache.reset();
}

void TiledImage::allocTileArray(std::uint32_t width, std::uint32_t height, std::uint32_t tileWidth,
                                std::uint32_t tileHeight, std::uint32_t newOverlap)
{
    // Checked before anything is changed, so a bad overlap leaves the old grid intact. It also
    // guarantees steps of at least 1, on which the divisions below and in the index calculations
    // depend.
    if (newOverlap >= tileWidth || newOverlap >= tileHeight)
        throw Exception(ET_INVALID_PARAMETERS, "ERROR: Image tile overlap exceeds tile dimensions.");
    const std::uint64_t newStepX = tileWidth - newOverlap;
    const std::uint64_t newStepY = tileHeight - newOverlap;
    // Rounded up, in 64 bits so that the sum cannot wrap. A width of 1000 with step 240 gives
    // (1000 + 239) / 240 = 5 columns, the last one starting at 960. A width or height of 0 gives
    // an empty grid.
    const std::uint64_t newColumns = (static_cast<std::uint64_t>(width) + newStepX - 1) / newStepX;
    const std::uint64_t newRows = (static_cast<std::uint64_t>(height) + newStepY - 1) / newStepY;

    for (const auto& tile : tiles)
        leaveSyncGroup(tile);
    tiles.clear();
    borderFlags.clear();
    // From here until the new arrays are in place the image counts as having no tiles. If memory
    // runs out, it stays that way and the index checks reject every tile number, instead of
    // letting old counts index cleared arrays.
    columns = rows = tileCount = 0;
    try {
        const std::uint64_t count = newColumns * newRows;
        // Tile numbers are 32 bits wide, so a larger grid could not be addressed. It is reported
        // the same way as a failed allocation.
        if (count > std::numeric_limits<std::uint32_t>::max())
            throw std::bad_alloc();
        std::vector<std::shared_ptr<Image>> newTiles(static_cast<std::size_t>(count));
        std::vector<std::uint8_t> newFlags;
        // Without an overlap there are no borders and the flag array stays empty. Code that
        // indexes borderFlags therefore has to check overlap first.
        if (newOverlap != 0)
            newFlags.assign(static_cast<std::size_t>(count), 0);
        tiles.swap(newTiles);
        borderFlags.swap(newFlags);
    } catch (const std::bad_alloc&) {
        throw Exception(ET_OUT_OF_MEMORY, "Out of memory in ProcessingEngine::TiledImage::allocTileArray");
    }
    columns = static_cast<std::uint32_t>(newColumns);
    rows = static_cast<std::uint32_t>(newRows);
    tileCount = columns * rows;
    stepX = static_cast<std::uint32_t>(newStepX);
    stepY = static_cast<std::uint32_t>(newStepY);
    overlap = newOverlap;
    halfOverlap = newOverlap * 0.5;
}

// ---- Grid

std::uint32_t TiledImage::calcTileArrayIndex(std::uint32_t column, std::uint32_t row) const
{
    // Copies and draws also call this just for the check, ignoring the result, before they walk a
    // range of tiles. Column and row are tested separately, because a column that is too large
    // could still give a valid number in the next row.
    if (column >= columns || row >= rows)
        throw Exception(ET_INVALID_PARAMETERS, kBadArrayIndex);
    return column + row * columns;
}

void TiledImage::calc2DIndices(std::uint32_t index, std::uint32_t* column, std::uint32_t* row) const
{
    // Also protects the divisions below: when columns is 0, tileCount is 0 too and every index is
    // refused. Either output pointer may be null if the caller does not want that value.
    if (index >= tileCount)
        throw Exception(ET_INVALID_PARAMETERS, "Invalid index in ProcessingEngine::TiledImage::calc2DIndices");
    if (column)
        *column = index % columns;
    if (row)
        *row = index / columns;
}

std::uint32_t TiledImage::calcTileIndexAt(std::uint32_t x, std::uint32_t y) const
{
    // Finds the tile that owns the pixel, not one that merely repeats it. With step 240, x = 250
    // belongs to column 1, although tile 0 also holds it in its border when the overlap is 16.
    return calcTileArrayIndex(x / stepX, y / stepY);
}

std::uint32_t TiledImage::cutTileSize(std::uint32_t imageSize, std::uint32_t step, std::uint32_t overlap,
                                      std::uint32_t index)
{
    // The index must lie within the grid, or the subtraction wraps. For size 1000, step 240 and
    // overlap 16, index 3 has 280 pixels left and gets 256, while index 4 gets the remaining 40.
    // Unlike nominalTileWidth, this cuts the last tile even when the overlap is 0.
    const std::uint64_t remaining = imageSize - static_cast<std::uint64_t>(index) * step;
    return step < remaining ? step + overlap : static_cast<std::uint32_t>(remaining);
}

void TiledImage::allocateInitialTiles(const std::function<void()>& allocateAll)
{
    if (tileCount == 0)
        return;
    // With a cache, one tile is allocated and given up again, so a buffer that cannot be had shows
    // up here and not at the first access. The last tile is the one whose size isFirstTileReady
    // asks about. The others are allocated on demand; without a cache the callback has to create
    // them all.
    if (cache) {
        const std::uint32_t last = tileCount - 1;
        allocateTile(last % columns, last / columns);
        deallocateTile(last);
        return;
    }
    allocateAll();
}

void TiledImage::allocateCutTiles(std::uint32_t width, std::uint32_t height, std::uint32_t stepX, std::uint32_t stepY,
                                  std::uint32_t overlap, const TileMaker& makeTile)
{
    // Fills the grid that allocTileArray has already laid out, so the sizes and steps passed in
    // must be the ones that grid was built from. Only the tile sizes are worked out here; makeTile
    // supplies the images.
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint32_t tileHeight = cutTileSize(height, stepY, overlap, r);
        for (std::uint32_t c = 0; c < columns; ++c)
            setTile(calcTileArrayIndex(c, r), makeTile(cutTileSize(width, stepX, overlap, c), tileHeight));
    }
}

void TiledImage::convertTiles(TiledImage& source, const std::function<std::shared_ptr<Image>(Image& tile)>& convert,
                              const char* wrongTileDetails)
{
    // Both images need the same tile layout, since tiles are paired by number alone. Reading with
    // TA_READ refreshes stale borders before the conversion sees them. If a tile fails to convert,
    // the exception leaves the tiles before it already replaced.
    for (std::uint32_t i = 0; i < tileCount; ++i) {
        const std::shared_ptr<Image> from = source.getTileByIdx(i, TA_READ);
        std::shared_ptr<Image> converted = from ? convert(*from) : nullptr;
        if (!converted)
            throw Exception(ET_INVALID_PARAMETERS, wrongTileDetails);
        setTile(i, std::move(converted));
    }
}

std::uint32_t TiledImage::nominalTileWidth(std::uint32_t column) const
{
    // With an overlap, the last column is cut to what is left of the picture: width 1000 and step
    // 240 leave 1000 - 960 = 40. Without one, every column keeps the full tile width, even where
    // the last tile reaches past the picture.
    if (overlap != 0 && column + 1 == columns)
        return width - column * stepX;
    return stepX + overlap;
}

std::uint32_t TiledImage::nominalTileHeight(std::uint32_t row) const
{
    if (overlap != 0 && row + 1 == rows)
        return height - row * stepY;
    return stepY + overlap;
}

// ---- Tiles

std::shared_ptr<Image> TiledImage::getTileByIdx(std::uint32_t index, TileAccess access)
{
    if (index >= tileCount)
        throw Exception(ET_INVALID_PARAMETERS, kInvalidTileIndex);
    const std::uint32_t column = index % columns;
    const std::uint32_t row = index / columns;
    // A missing tile is allocated here, which throws when there is no cache. For a tile that
    // exists, the sync group has to come first: catching up can itself mark borders stale, and the
    // flag test below must see those marks.
    if (!tiles[index]) {
        allocateTile(column, row);
    } else if (overlap != 0) {
        catchUpWithSyncGroup(column, row);
        // Borders only repeat the neighbours' own pixels, so a tile handed
        // out for writing keeps its stale flags and is refreshed when it is
        // next read. Refreshing here cost an operator pass over a tiled
        // output one small render per border, only to be overwritten.
        if (access == TA_READ && borderFlags[index] != 0)
            syncTileBorders(column, row);
    }
    if (access == TA_WRITE) {
        // Counted when the tile is handed out, before the caller has written a pixel. Someone who
        // keeps the returned pointer and writes again later gets neither a new count nor new marks
        // on the neighbours, so each round of writing needs its own TA_WRITE access.
        ++writeSerial;
        markNeighboursStale(column, row);
        // Whatever is written past the picture is not the picture's edge.
        if (overlap != 0)
            borderFlags[index] |= bordersPastPicture(column, row);
    }
    return tiles[index];
}

std::shared_ptr<Image> TiledImage::getTile(std::uint32_t column, std::uint32_t row, TileAccess access)
{
    return getTileByIdx(calcTileArrayIndex(column, row), access);
}

std::shared_ptr<Image> TiledImage::peekTile(std::uint32_t index) const
{
    // Looks without side effects: no allocation, no catching up with the sync group, no border
    // refresh. The result may be null or have stale borders.
    if (index >= tileCount)
        throw Exception(ET_INVALID_PARAMETERS, kInvalidTileIndex);
    return tiles[index];
}

std::shared_ptr<Image> TiledImage::obtainTile(std::uint32_t index)
{
    if (index >= tileCount)
        throw Exception(ET_INVALID_PARAMETERS, kInvalidTileIndex);
    // Allocates if needed, but neither refreshes borders nor records a write. clear uses it
    // because it overwrites every pixel and settles the serial and the flags itself.
    if (!tiles[index])
        allocateTile(index % columns, index / columns);
    return tiles[index];
}

std::uint64_t TiledImage::getLastModification() const
{
    // The tiles' own times are not enough. When the newest tile is dropped or exchanged for an
    // older one, their maximum could fall back, and the change would go unnoticed; tilesReplaced
    // keeps the result from doing so.
    std::uint64_t latest = std::max(Image::getLastModification(), tilesReplaced);
    for (const auto& tile : tiles)
        if (tile)
            latest = std::max(latest, tile->getLastModification());
    return latest;
}

void TiledImage::setTile(std::uint32_t index, std::shared_ptr<Image> tile)
{
    // The old tile leaves its sync group before its pointer is overwritten. Border flags are left
    // as they are: markTileReplaced is the call that raises them for new content. An index outside
    // the grid throws std::out_of_range from at().
    tilesReplaced = ModificationClock::tick();
    leaveSyncGroup(tiles.at(index));
    tiles.at(index) = std::move(tile);
}

void TiledImage::allocateTile(std::uint32_t column, std::uint32_t row)
{
    // Only the cache can supply buffers here, so an image without one must have been given all its
    // tiles beforehand. The buffer size is the nominal one, the same that isTileBufferReady asks
    // about.
    if (!cache)
        throw Exception(ET_UNKNOWN, kNoCache);
    if (column >= columns || row >= rows)
        throw Exception(ET_INVALID_PARAMETERS, "Invalid index/indices in ProcessingEngine::TiledImage::allocateTile");
    std::shared_ptr<Image> tile = cache->getImageBuffer(pixelFormat, nominalTileWidth(column), nominalTileHeight(row),
                                                        elementType, true, cacheContext);
    // Pool buffers carry the pool's colour space; a tile is part of this
    // picture.
    tile->setColourSpace(getColourSpace());
    setTile(column + row * columns, std::move(tile));
}

bool TiledImage::isNewImageReady(unsigned, unsigned) const
{
    return true;
}

bool TiledImage::isFirstTileReady(const ImageBufferCacheBase& pool, unsigned width, unsigned height,
                                  PixelFormat pixelFormat, PixelElementType elementType, std::uint32_t tileWidth,
                                  std::uint32_t tileHeight, std::uint32_t overlap)
{
    // Answers true for sizes that give no tiles or that allocTileArray refuses, so that a caller
    // waiting for a buffer does not wait for one that will never be requested.
    if (width == 0 || height == 0 || overlap >= tileWidth || overlap >= tileHeight)
        return true;
    // The last tile's nominal size, as the constructor cuts it.
    const std::uint32_t stepX = tileWidth - overlap;
    const std::uint32_t stepY = tileHeight - overlap;
    // Start of the last column's own part: for width 1000 and step 240, 999 / 240 * 240 = 960,
    // which leaves 40 pixels. This must stay in line with nominalTileWidth and nominalTileHeight,
    // or the pool is asked about a different buffer than the one allocateInitialTiles takes.
    const std::uint32_t lastX = (width - 1) / stepX * stepX;
    const std::uint32_t lastY = (height - 1) / stepY * stepY;
    return pool.isBufferReady(pixelFormat, overlap != 0 ? width - lastX : tileWidth,
                              overlap != 0 ? height - lastY : tileHeight, elementType);
}

bool TiledImage::isTileBufferReady(std::uint32_t column, std::uint32_t row) const
{
    // True here means there is nothing to wait for. Without a cache, or outside the grid,
    // allocateTile throws at once.
    if (!cache || column >= columns || row >= rows)
        return true;
    return cache->isBufferReady(pixelFormat, nominalTileWidth(column), nominalTileHeight(row), elementType);
}

void TiledImage::deallocateTile(std::uint32_t index)
{
    if (!cache)
        throw Exception(ET_UNKNOWN, kNoCache);
    if (index >= tileCount)
        throw Exception(ET_INVALID_PARAMETERS, "Invalid index in ProcessingEngine::TiledImage::deallocateTile");
    // The sync group is left while the pointer is still valid. The clock tick makes
    // getLastModification report the loss even though no pixel was written. A tile that is already
    // null is accepted.
    leaveSyncGroup(tiles[index]);
    tiles[index].reset();
    tilesReplaced = ModificationClock::tick();
}

void TiledImage::deallocateAllTiles()
{
    if (!cache)
        throw Exception(ET_UNKNOWN, kNoCache);
    for (auto& tile : tiles) {
        leaveSyncGroup(tile);
        tile.reset();
    }
    tilesReplaced = ModificationClock::tick();
}

bool TiledImage::allocateMissingTiles(std::chrono::steady_clock::time_point deadline)
{
    // The deadline is ignored for the first missing tile, so each call makes some progress even if
    // its time is already up, provided the pool has the buffer ready. False means tiles are still
    // missing; calling again skips those already there and carries on.
    bool first = true;
    for (std::uint32_t index = 0; index < tileCount; ++index) {
        if (tiles[index])
            continue;
        if (!first && std::chrono::steady_clock::now() >= deadline)
            return false;
        if (!isTileBufferReady(index % columns, index / columns))
            return false;
        allocateTile(index % columns, index / columns);
        first = false;
    }
    return true;
}

void TiledImage::leaveSyncGroup(const std::shared_ptr<Image>& tile)
{
    if (tile && tile->getSyncGroupEntry())
        tile->setSyncGroupEntry(nullptr);
}

std::uint8_t TiledImage::getBorderFlags(std::uint32_t index) const
{
    if (index >= tileCount)
        throw Exception(ET_INVALID_PARAMETERS, kInvalidTileIndex);
    // Without an overlap the flag array is empty and must not be indexed; 0 then means that no
    // border is stale.
    return overlap != 0 ? borderFlags[index] : 0;
}

void TiledImage::clearBorderFlags(std::uint32_t index)
{
    if (overlap != 0)
        borderFlags.at(index) = 0;
}

void TiledImage::restoreBorderFlags(std::uint32_t index, std::uint8_t flags)
{
    // Adds to the flags instead of assigning them, so a mark that arrived after they were cleared
    // survives the restore.
    if (overlap != 0)
        borderFlags.at(index) |= flags;
}

std::uint8_t TiledImage::bordersPastPicture(std::uint32_t column, std::uint32_t row) const
{
    if (overlap == 0)
        return 0;
    // True when a neighbour exists but is narrower than the overlap. With width 970, step 240 and
    // overlap 16, column 3 reaches to 4 * 240 + 16 = 976, six pixels past the picture, because
    // column 4 is only 10 wide. The last column has no right border and never counts.
    const bool right = column + 1 < columns && std::uint64_t{column + 1} * stepX + overlap > width;
    const bool bottom = row + 1 < rows && std::uint64_t{row + 1} * stepY + overlap > height;
    // The corner needs both neighbours, and it is affected as soon as either side runs past the
    // picture.
    const bool corner = (right || bottom) && column + 1 < columns && row + 1 < rows;
    return static_cast<std::uint8_t>((right ? kStaleRight : 0) | (bottom ? kStaleBottom : 0) |
                                     (corner ? kStaleCorner : 0));
}

void TiledImage::settleBorderFlags(std::uint32_t index)
{
    // Assigns, unlike restoreBorderFlags: older marks are dropped and only the borders that run
    // past the picture remain to be filled in again.
    if (overlap != 0)
        borderFlags.at(index) = bordersPastPicture(index % columns, index / columns);
}

void TiledImage::markNeighboursStale(std::uint32_t column, std::uint32_t row)
{
    if (overlap == 0)
        return;
    // Borders lie to the right and below, so a tile's pixels are repeated by the tiles to its
    // left, above it and diagonally up and left. Those three are all that a write can make stale;
    // each gets the flag for the side on which it touches the written tile.
    if (column > 0)
        borderFlags[(column - 1) + row * columns] |= kStaleRight;
    if (row > 0)
        borderFlags[column + (row - 1) * columns] |= kStaleBottom;
    if (column > 0 && row > 0)
        borderFlags[(column - 1) + (row - 1) * columns] |= kStaleCorner;
}

void TiledImage::markTileReplaced(std::uint32_t index)
{
    if (index >= tileCount)
        throw Exception(ET_INVALID_PARAMETERS, kInvalidTileIndex);
    ++writeSerial;
    if (overlap == 0)
        return;
    const std::uint32_t column = index % columns;
    const std::uint32_t row = index / columns;
    const bool right = column + 1 < columns;
    const bool bottom = row + 1 < rows;
    // The tile's whole content is new, its borders included, so every border that has a neighbour
    // is marked and older flags are overwritten. The tiles that repeat this one are marked as
    // well, just as after a write.
    borderFlags[index] = static_cast<std::uint8_t>((right ? kStaleRight : 0) | (bottom ? kStaleBottom : 0) |
                                                   (right && bottom ? kStaleCorner : 0));
    markNeighboursStale(column, row);
}

void TiledImage::catchUpWithSyncGroup(std::uint32_t column, std::uint32_t row)
{
    // Locking a tile that is a sync-group member brings it up to date and,
    // when that copies its counterpart in, marks the flags through
    // `markTileReplaced`. The tile's own borders repeat its right, lower and
    // lower-right neighbours, so those catch up too.
    const std::uint32_t candidates[4][2] = {{column, row}, {column + 1, row}, {column, row + 1}, {column + 1, row + 1}};
    for (const auto& cell : candidates) {
        if (cell[0] >= columns || cell[1] >= rows)
            continue;
        const std::shared_ptr<Image>& tile = tiles[cell[0] + cell[1] * columns];
        if (tile && tile->getSyncGroupEntry()) {
            // The lock is released at the end of this block. It is taken for the update that
            // locking triggers, not to protect the reads that follow.
            LockKey key(*tile, LT_SHARED);
        }
    }
}

namespace
{
/// Copies into `tile` at (dstX, dstY) a fillW x fillH block from the corner of
/// `neighbour`: what the neighbour has, its last column and row repeated over
/// the rest.
void copyClamped(Image& tile, Image& neighbour, std::uint32_t fillW, std::uint32_t fillH, std::uint32_t dstX,
                 std::uint32_t dstY)
{
    const std::uint32_t nW = neighbour.getWidth();
    const std::uint32_t nH = neighbour.getHeight();
    if (fillW == 0 || fillH == 0 || nW == 0 || nH == 0)
        return;
    // If the neighbour is smaller than the border, the rest repeats its edge. With a border of 16
    // and a neighbour 10 pixels wide, columns 0 to 9 are copied and column 9 is repeated six
    // times. Without this, filtering near the picture's edge would pick up whatever the buffer
    // held before.
    const int copyW = static_cast<int>(std::min(fillW, nW));
    const int copyH = static_cast<int>(std::min(fillH, nH));
    const int x = static_cast<int>(dstX);
    const int y = static_cast<int>(dstY);
    tile.copyRegion(neighbour, 0, 0, copyW, copyH, x, y);
    for (int i = copyW; i < static_cast<int>(fillW); ++i)
        tile.copyRegion(neighbour, static_cast<int>(nW) - 1, 0, 1, copyH, x + i, y);
    // Rows below the neighbour's end repeat its last row, and where columns are missing too, its
    // last pixel fills the corner.
    for (int j = copyH; j < static_cast<int>(fillH); ++j) {
        tile.copyRegion(neighbour, 0, static_cast<int>(nH) - 1, copyW, 1, x, y + j);
        for (int i = copyW; i < static_cast<int>(fillW); ++i)
            tile.copyRegion(neighbour, static_cast<int>(nW) - 1, static_cast<int>(nH) - 1, 1, 1, x + i, y + j);
    }
}
} // namespace

void TiledImage::syncTileBorders(std::uint32_t column, std::uint32_t row)
{
    // Fills the stale borders from the neighbours' top left corners, where the pixels just past
    // this tile's own part lie. It writes to the tile directly and not through getTile, so
    // writeSerial does not move and no neighbour is marked for a mere refresh.
    const std::uint32_t index = calcTileArrayIndex(column, row);
    if (overlap == 0 || borderFlags[index] == 0)
        return;
    // A copy of the pointer, not a reference, so the tile stays alive until the borders are
    // filled.
    const std::shared_ptr<Image> tile = tiles[index];
    if (!tile)
        return;
    const std::uint8_t flags = borderFlags[index];
    // Cleared first: a neighbour that catches up with its sync group while
    // it is read marks this tile again, and that mark must stay.
    borderFlags[index] = 0;
    try {
        const BorderGeometry border = borderGeometry(*tile);
        if (flags & kStaleRight) {
            // A neighbour without a buffer is skipped and the border keeps its content. Taking
            // that neighbour for writing later marks the border again.
            if (const auto right = neighbourTile(column, row, 1, 0))
                copyClamped(*tile, *right, border.fillW, border.ownH, border.ownW, 0);
        }
        if (flags & kStaleBottom) {
            if (const auto lower = neighbourTile(column, row, 0, 1))
                copyClamped(*tile, *lower, border.ownW, border.fillH, 0, border.ownH);
        }
        if (flags & kStaleCorner) {
            if (const auto corner = neighbourTile(column, row, 1, 1))
                copyClamped(*tile, *corner, border.fillW, border.fillH, border.ownW, border.ownH);
        }
    } catch (...) {
        // All the saved flags come back, even for borders already copied. Copying one of them
        // twice does no harm, whereas a lost flag would leave old pixels in place.
        restoreBorderFlags(index, flags);
        throw;
    }
}

TiledImage::BorderGeometry TiledImage::borderGeometry(const Image& tile) const
{
    BorderGeometry border;
    // Splits the tile's real size into its own part and the borders. With step 240 and overlap 16,
    // a 256 wide tile has 240 of its own and 16 to fill, while a last tile of 40 has 40 and 0.
    // Since ownW never exceeds the width, the subtraction cannot wrap.
    border.ownW = std::min(stepX, tile.getWidth());
    border.ownH = std::min(stepY, tile.getHeight());
    border.fillW = std::min(overlap, tile.getWidth() - border.ownW);
    border.fillH = std::min(overlap, tile.getHeight() - border.ownH);
    return border;
}

std::shared_ptr<Image> TiledImage::neighbourTile(std::uint32_t column, std::uint32_t row, std::uint32_t dc,
                                                 std::uint32_t dr) const
{
    if (column + dc >= columns || row + dr >= rows)
        return nullptr;
    return tiles[(column + dc) + (row + dr) * columns];
}

// ---- Copies

void TiledImage::copy(Image& source)
{
    // There is no conversion or clipping in this path, so size and format have to match exactly.
    // The check comes before the first tile is taken, so a refused copy changes nothing.
    if (source.getWidth() != width || source.getHeight() != height || source.getPixelFormat() != pixelFormat ||
        source.getPixelElementType() != elementType) {
        throw Exception(ET_UNKNOWN,
                        "Image dimensions and pixel format/type do not match. Cannot perform a simple copy.");
    }
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            const std::shared_ptr<Image> tile = getTile(c, r, TA_WRITE);
            // Only the tile's own part is copied. Since every tile is taken for writing, each
            // border that has a neighbour ends up marked stale and is filled on a later read.
            const std::uint32_t w = std::min(stepX, width - c * stepX);
            const std::uint32_t h = std::min(stepY, height - r * stepY);
            tile->copyRegion(source, static_cast<int>(c * stepX), static_cast<int>(r * stepY), static_cast<int>(w),
                             static_cast<int>(h), 0, 0);
        }
    }
}

void TiledImage::copyRegion(Image& source, int srcX, int srcY, int regionWidth, int regionHeight, int dstX, int dstY)
{
    // As the CPU and GPU images do: a negative size is a caller's mistake,
    // not an empty copy.
    if (regionWidth < 0 || regionHeight < 0)
        throw Exception(ET_INVALID_PARAMETERS,
                        "Negative region size passed to ProcessingEngine::TiledImage::copyRegion");
    if (regionWidth == 0 || regionHeight == 0)
        return;
    // Widened to 64 bits so that negating a coordinate or adding a size to it cannot overflow an
    // int.
    std::int64_t sx = srcX, sy = srcY, w = regionWidth, h = regionHeight, dx = dstX, dy = dstY;
    // Columns and rows before the start of either image are skipped in both.
    const std::int64_t skipX = std::max({std::int64_t{0}, -sx, -dx});
    const std::int64_t skipY = std::max({std::int64_t{0}, -sy, -dy});
    sx += skipX;
    dx += skipX;
    w -= skipX;
    sy += skipY;
    dy += skipY;
    h -= skipY;
    if (dx >= width || dy >= height || sx >= source.getWidth() || sy >= source.getHeight())
        return;
    w = std::min({w, std::int64_t{width} - dx, std::int64_t{source.getWidth()} - sx});
    h = std::min({h, std::int64_t{height} - dy, std::int64_t{source.getHeight()} - sy});
    if (w <= 0 || h <= 0)
        return;

    const std::uint32_t firstColumn = static_cast<std::uint32_t>(dx / stepX);
    const std::uint32_t lastColumn = static_cast<std::uint32_t>((dx + w - 1) / stepX);
    const std::uint32_t firstRow = static_cast<std::uint32_t>(dy / stepY);
    const std::uint32_t lastRow = static_cast<std::uint32_t>((dy + h - 1) / stepY);
    calcTileArrayIndex(lastColumn, lastRow);

    std::int64_t curSrcY = sy;
    std::int64_t remainingH = h;
    for (std::uint32_t r = firstRow; r <= lastRow; ++r) {
        // Only the first tile is entered part way; the others start at 0. With step 240, a copy of
        // 300 columns to dx = 230 becomes 10 columns at 230 in tile 0, 240 in tile 1 and 50 in
        // tile 2. Borders are not written here but left to the stale flags.
        const std::int64_t yIn = r == firstRow ? dy - std::int64_t{r} * stepY : 0;
        const std::int64_t rowH = std::min(std::int64_t{stepY} - yIn, remainingH);
        std::int64_t curSrcX = sx;
        std::int64_t remainingW = w;
        for (std::uint32_t c = firstColumn; c <= lastColumn; ++c) {
            const std::int64_t xIn = c == firstColumn ? dx - std::int64_t{c} * stepX : 0;
            const std::int64_t colW = std::min(std::int64_t{stepX} - xIn, remainingW);
            const std::shared_ptr<Image> tile = getTile(c, r, TA_WRITE);
            tile->copyRegion(source, static_cast<int>(curSrcX), static_cast<int>(curSrcY), static_cast<int>(colW),
                             static_cast<int>(rowH), static_cast<int>(xIn), static_cast<int>(yIn));
            curSrcX += colW;
            remainingW -= colW;
        }
        curSrcY += rowH;
        remainingH -= rowH;
    }
}

void TiledImage::copyScaled(Image& source, double scaleX, double scaleY)
{
    copyRegionScaled(source, 0.0, 0.0, source.getWidth(), source.getHeight(), 0, 0, scaleX, scaleY);
    // copyRegionScaled returns before it takes over the colour space when the source is empty or
    // the scale is refused. Setting it here covers those cases too.
    setColourSpace(source.getColourSpace());
}

bool TiledImage::clipScaledCopy(const Image& source, ScaledCopy& copy) const
{
    // Trims the request in place and returns false when nothing is left. The destination start
    // must not be negative, as only the far edges of this image are clipped. Written as a negated
    // test so that NaN sizes and scales fail it too.
    if (!(copy.width > 0.0 && copy.height > 0.0 && copy.scaleX >= kTiledMinScale && copy.scaleY >= kTiledMinScale))
        return false;
    // Rounded up, so a destination pixel that is only partly covered still counts.
    copy.dstW = static_cast<std::int64_t>(std::ceil(copy.width * copy.scaleX));
    copy.dstH = static_cast<std::int64_t>(std::ceil(copy.height * copy.scaleY));
    // Clip to this image.
    if (copy.dstX + copy.dstW > width) {
        if (copy.dstX >= width)
            return false;
        copy.dstW = width - copy.dstX;
        copy.width = copy.dstW / copy.scaleX;
    }
    if (copy.dstY + copy.dstH > height) {
        if (copy.dstY >= height)
            return false;
        copy.dstH = height - copy.dstY;
        copy.height = copy.dstH / copy.scaleY;
    }
    // A source rectangle starting before the source: the destination moves
    // on by the whole pixels skipped, the source start by what remains of the
    // first of them.
    if (copy.x < 0.0) {
        if (-copy.x >= copy.width)
            return false;
        // For x = -1.25, width 10 and scale 2, the skip is 2.5 destination pixels, rounded up to
        // 3. The source start becomes 0.5 / 2 = 0.25, the width 10 - 1.25 - 0.25 = 8.5 and dstW
        // 17, which is the original 20 less the 3 skipped. The whole step keeps the destination on
        // pixel boundaries.
        const double skip = -copy.x * copy.scaleX;
        const double wholeSkip = std::ceil(skip);
        const double newX = (wholeSkip - skip) / copy.scaleX;
        copy.dstX += static_cast<std::int64_t>(wholeSkip);
        copy.width = copy.width + copy.x - newX;
        copy.x = newX;
        copy.dstW = static_cast<std::int64_t>(std::ceil(copy.width * copy.scaleX));
    }
    if (copy.y < 0.0) {
        if (-copy.y >= copy.height)
            return false;
        const double skip = -copy.y * copy.scaleY;
        const double wholeSkip = std::ceil(skip);
        const double newY = (wholeSkip - skip) / copy.scaleY;
        copy.dstY += static_cast<std::int64_t>(wholeSkip);
        copy.height = copy.height + copy.y - newY;
        copy.y = newY;
        copy.dstH = static_cast<std::int64_t>(std::ceil(copy.height * copy.scaleY));
    }
    // Clip to the source.
    if (copy.x + copy.width > source.getWidth()) {
        if (copy.x >= source.getWidth())
            return false;
        copy.width = source.getWidth() - copy.x;
        copy.dstW = static_cast<std::int64_t>(std::ceil(copy.width * copy.scaleX));
    }
    if (copy.y + copy.height > source.getHeight()) {
        if (copy.y >= source.getHeight())
            return false;
        copy.height = source.getHeight() - copy.y;
        copy.dstH = static_cast<std::int64_t>(std::ceil(copy.height * copy.scaleY));
    }
    // Rounding up may have reached past this image again.
    if (copy.dstX >= width || copy.dstY >= height)
        return false;
    copy.dstW = std::min(copy.dstW, std::int64_t{width} - copy.dstX);
    copy.dstH = std::min(copy.dstH, std::int64_t{height} - copy.dstY);
    return copy.width > 0.0 && copy.height > 0.0 && copy.dstW > 0 && copy.dstH > 0;
}

void TiledImage::copyRegionScaled(Image& source, double srcX, double srcY, double srcW, double srcH, unsigned dstX,
                                  unsigned dstY, double scaleX, double scaleY)
{
    if (!(srcW > 0.0 && srcH > 0.0 && scaleX >= kTiledMinScale && scaleY >= kTiledMinScale))
        return;
    // Taken over before the clipping, so the colour space changes even when the request turns out
    // to lie outside one of the images.
    setColourSpace(source.getColourSpace());
    ScaledCopy copy{srcX, srcY, srcW, srcH, dstX, dstY, 0, 0, scaleX, scaleY};
    if (!clipScaledCopy(source, copy))
        return;

    const std::uint32_t firstColumn = static_cast<std::uint32_t>(copy.dstX / stepX);
    const std::uint32_t lastColumn = static_cast<std::uint32_t>((copy.dstX + copy.dstW - 1) / stepX);
    const std::uint32_t firstRow = static_cast<std::uint32_t>(copy.dstY / stepY);
    const std::uint32_t lastRow = static_cast<std::uint32_t>((copy.dstY + copy.dstH - 1) / stepY);
    calcTileArrayIndex(firstColumn, firstRow);
    calcTileArrayIndex(lastColumn, lastRow);

    // Within one tile the exact clipped source size is passed on, without the detour through whole
    // destination pixels that the split below needs.
    if (firstColumn == lastColumn && firstRow == lastRow) {
        const std::shared_ptr<Image> tile = getTile(firstColumn, firstRow, TA_WRITE);
        tile->copyRegionScaled(source, copy.x, copy.y, copy.width, copy.height,
                               static_cast<unsigned>(copy.dstX - std::int64_t{firstColumn} * stepX),
                               static_cast<unsigned>(copy.dstY - std::int64_t{firstRow} * stepY), scaleX, scaleY);
        return;
    }
    double curY = copy.y;
    std::int64_t remainingH = copy.dstH;
    for (std::uint32_t r = firstRow; r <= lastRow; ++r) {
        const std::int64_t yIn = r == firstRow ? copy.dstY - std::int64_t{r} * stepY : 0;
        const std::int64_t rowDstH = std::min(std::int64_t{stepY} - yIn, remainingH);
        // Source sizes follow from whole destination pixels, so each tile resumes sampling exactly
        // where the previous one stopped. At scale 2, 100 pixels written to dstX = 200 with step
        // 240 split into 40 and 60, which read 20 and 30 source columns. The last piece may ask
        // for up to a destination pixel more than the clipped source size, because dstW was
        // rounded up.
        const double rowSrcH = rowDstH / scaleY;
        double curX = copy.x;
        std::int64_t remainingW = copy.dstW;
        for (std::uint32_t c = firstColumn; c <= lastColumn; ++c) {
            const std::int64_t xIn = c == firstColumn ? copy.dstX - std::int64_t{c} * stepX : 0;
            const std::int64_t colDstW = std::min(std::int64_t{stepX} - xIn, remainingW);
            const double colSrcW = colDstW / scaleX;
            const std::shared_ptr<Image> tile = getTile(c, r, TA_WRITE);
            tile->copyRegionScaled(source, curX, curY, colSrcW, rowSrcH, static_cast<unsigned>(xIn),
                                   static_cast<unsigned>(yIn), scaleX, scaleY);
            curX += colSrcW;
            remainingW -= colDstW;
        }
        curY += rowSrcH;
        remainingH -= rowDstH;
    }
}

void TiledImage::copyTransformed(Image& source, double x, double y, const double matrix[4], double scale,
                                 bool clearFirst)
{
    // Must come before the divisions by the scale. Dividing the size by the scale makes the
    // destination rectangle come out as the whole image.
    if (!(scale >= kTiledMinScale))
        return;
    copyRegionTransformed(source, x, y, width / scale, height / scale, 0.0, 0.0, matrix, scale, clearFirst);
}

void TiledImage::copyRegionTransformed(Image& source, double srcX, double srcY, double srcW, double srcH, double dstX,
                                       double dstY, const double matrix[4], double scale, bool clearFirst)
{
    if (!(srcW > 0.0 && srcH > 0.0 && scale >= kTiledMinScale))
        return;
    setColourSpace(source.getColourSpace());
    // The tiles the unrotated destination rectangle touches: each renders the
    // request clipped to that rectangle, so nothing outside it is written.
    const auto range = [](double dst, double extent, std::uint32_t size, std::int64_t& start, std::int64_t& span) {
        // Finds the whole pixels touched. For dst = -2.5 and an extent of 10, the floor is -3 and
        // the rounded span 11, covering -3 to 7; taking off the 3 pixels before the image leaves
        // start 0 and span 8.
        const double whole = std::floor(dst);
        start = std::max<std::int64_t>(static_cast<std::int64_t>(whole), 0);
        span = static_cast<std::int64_t>(std::ceil((dst - whole) + extent));
        if (whole < 0.0)
            span -= static_cast<std::int64_t>(-whole);
        span = std::min<std::int64_t>(span, std::int64_t{size} - start);
    };
    std::int64_t startX = 0, spanX = 0, startY = 0, spanY = 0;
    range(dstX, srcW * scale, width, startX, spanX);
    range(dstY, srcH * scale, height, startY, spanY);
    // Cleared before the range test, so a request that falls outside the image still leaves it
    // empty. The tiles below are passed false, as clearing them there would come too late for
    // tiles that the rectangle does not touch.
    if (clearFirst)
        clear();
    if (spanX <= 0 || spanY <= 0)
        return;
    const std::uint32_t firstColumn = static_cast<std::uint32_t>(startX / stepX);
    const std::uint32_t lastColumn = static_cast<std::uint32_t>((startX + spanX - 1) / stepX);
    const std::uint32_t firstRow = static_cast<std::uint32_t>(startY / stepY);
    const std::uint32_t lastRow = static_cast<std::uint32_t>((startY + spanY - 1) / stepY);
    calcTileArrayIndex(lastColumn, lastRow);
    for (std::uint32_t r = firstRow; r <= lastRow; ++r) {
        for (std::uint32_t c = firstColumn; c <= lastColumn; ++c) {
            const std::shared_ptr<Image> tile = getTile(c, r, TA_WRITE);
            // Only the destination origin moves into the tile's coordinates, and it may become
            // negative. The source rectangle and the matrix stay the same, so all tiles render
            // parts of one and the same transformation.
            tile->copyRegionTransformed(source, srcX, srcY, srcW, srcH, dstX - double(c) * stepX,
                                        dstY - double(r) * stepY, matrix, scale, false);
        }
    }
}

void TiledImage::clear()
{
    // Counted once for the whole image, since obtainTile does not count writes. Missing tiles are
    // allocated so that they hold zeros as well.
    ++writeSerial;
    for (std::uint32_t i = 0; i < tileCount; ++i)
        obtainTile(i)->clear();
    // Every pixel, borders included, is 0 now: no border is stale.
    std::fill(borderFlags.begin(), borderFlags.end(), std::uint8_t{0});
}

// ---- Drawing

void TiledImage::drawGL(double x, double y, double scaleX, double scaleY)
{
    drawGL(0.0, 0.0, std::ceil(scaleX * width), std::ceil(scaleY * height), x, y, scaleX, scaleY);
}

std::vector<TiledImage::DrawPiece> TiledImage::planRegionDraw(double srcX, double srcY, double dstW, double dstH,
                                                              double dstX, double dstY, double scaleX, double scaleY,
                                                              double viewportWidth, double viewportHeight) const
{
    std::vector<DrawPiece> pieces;
    // Plans without touching tiles or GL state; the viewport size comes in as numbers. The steps
    // build on each other: the rectangle is clipped to the viewport, then to the image, and only
    // then divided among tiles. An empty result means there is nothing to draw.
    if (!(dstW > 0.0 && dstH > 0.0 && scaleX >= kTiledMinScale && scaleY >= kTiledMinScale) || tileCount == 0)
        return pieces;
    double srcW = dstW / scaleX;
    double srcH = dstH / scaleY;

    // Clip the destination to the viewport.
    if (dstX < 0.0) {
        if (dstW <= -dstX)
            return pieces;
        // dstX is negative here, so this moves the source start forward. With dstX = -10 and scale
        // 2, srcX grows by 5 and dstW shrinks by 10, and the visible pixels stay where they were.
        srcX -= dstX / scaleX;
        dstW += dstX;
        srcW = dstW / scaleX;
        dstX = 0.0;
    }
    if (dstY < 0.0) {
        if (dstH <= -dstY)
            return pieces;
        srcY -= dstY / scaleY;
        dstH += dstY;
        srcH = dstH / scaleY;
        dstY = 0.0;
    }
    if (dstX + dstW > viewportWidth) {
        dstW = viewportWidth - dstX;
        if (dstW < 1.0)
            return pieces;
        srcW = dstW / scaleX;
    }
    if (dstY + dstH > viewportHeight) {
        dstH = viewportHeight - dstY;
        if (dstH < 1.0)
            return pieces;
        srcH = dstH / scaleY;
    }
    // Clip the source to the image.
    if (srcX < 0.0) {
        if (srcW <= -srcX)
            return pieces;
        // The mirror case: the source starts before the image, so the destination moves on
        // instead. With srcX = -3 and scale 2, srcW loses 3 and dstX gains 6.
        srcW += srcX;
        dstW = std::ceil(srcW * scaleX);
        dstX -= srcX * scaleX;
        srcX = 0.0;
    }
    if (srcY < 0.0) {
        if (srcH <= -srcY)
            return pieces;
        srcH += srcY;
        dstH = std::ceil(srcH * scaleY);
        dstY -= srcY * scaleY;
        srcY = 0.0;
    }
    if (srcX + srcW > width) {
        if (srcX >= width)
            return pieces;
        srcW = width - srcX;
        dstW = std::ceil(srcW * scaleX);
    }
    if (srcY + srcH > height) {
        if (srcY >= height)
            return pieces;
        srcH = height - srcY;
        dstH = std::ceil(srcH * scaleY);
    }

    // Whole source pixels touched; the last one counts from the true end of
    // the rectangle, which may start inside a pixel. A pixel within half the
    // overlap after a tile's own part is drawn by that tile from its border.
    const std::int64_t x0 = static_cast<std::int64_t>(srcX);
    const std::int64_t y0 = static_cast<std::int64_t>(srcY);
    // For a start of 0.5 and a width of 3, the rectangle ends at 3.5 and the last pixel touched is
    // 3. Rounding the width alone would miss that pixel.
    const std::int64_t x1 = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(srcX + srcW)) - 1, width - 1);
    const std::int64_t y1 = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(srcY + srcH)) - 1, height - 1);
    // With step 240 and a half overlap of 8, a start at pixel 245 gives 237 / 240 = 0, so tile 0
    // still draws it from its border. A start at 250 gives column 1.
    const std::uint32_t firstColumn = static_cast<std::uint32_t>(std::max(0.0, x0 - halfOverlap)) / stepX;
    const std::uint32_t firstRow = static_cast<std::uint32_t>(std::max(0.0, y0 - halfOverlap)) / stepY;
    calcTileArrayIndex(firstColumn, firstRow);
    const std::uint32_t lastIndex = calcTileIndexAt(static_cast<std::uint32_t>(x1), static_cast<std::uint32_t>(y1));
    const std::uint32_t lastColumn = std::max(firstColumn, lastIndex % columns);
    const std::uint32_t lastRow = std::max(firstRow, lastIndex / columns);

    // The extent of the piece of tile `index` along one axis: up to the first
    // destination pixel whose centre samples at or past the middle of the
    // overlap with the next tile; the last tile takes the rest.
    const auto extent = [](std::uint32_t index, std::uint32_t last, std::uint32_t step, double half, double curSrc,
                           double curDst, double scale, double remaining) {
        if (index >= last)
            return remaining;
        // With step 240, half 8 and scale 0.3, drawing from 0, the middle is at source 248 and the
        // seam at ceil(74.4 - 0.5) = 74. Pixel 74 has its centre at source 248.3 and goes to the
        // next tile; pixel 73, at 245, stays. Changing tiles in mid-overlap leaves both with real
        // neighbours to filter from.
        const double middle = (index + 1.0) * step + half;
        const double seam = std::ceil(curDst + (middle - curSrc) * scale - 0.5);
        return std::clamp(seam - curDst, 0.0, remaining);
    };
    double curSrcY = srcY;
    double curDstY = dstY;
    double remainingH = dstH;
    for (std::uint32_t r = firstRow; r <= lastRow && remainingH > 0.0; ++r) {
        const double rowDstH = extent(r, lastRow, stepY, halfOverlap, curSrcY, curDstY, scaleY, remainingH);
        // An extent of 0 means the seam lies at or before the current position. No piece is made
        // and the position does not move, so the next tile starts there.
        if (rowDstH > 0.0) {
            double curSrcX = srcX;
            double curDstX = dstX;
            double remainingW = dstW;
            for (std::uint32_t c = firstColumn; c <= lastColumn && remainingW > 0.0; ++c) {
                const double colDstW = extent(c, lastColumn, stepX, halfOverlap, curSrcX, curDstX, scaleX, remainingW);
                if (colDstW > 0.0) {
                    pieces.push_back({c, r, curSrcX - double(c) * stepX, curSrcY - double(r) * stepY, colDstW, rowDstH,
                                      curDstX, curDstY});
                }
                curSrcX += colDstW / scaleX;
                curDstX += colDstW;
                remainingW -= colDstW;
            }
        }
        curSrcY += rowDstH / scaleY;
        curDstY += rowDstH;
        remainingH -= rowDstH;
    }
    return pieces;
}

void TiledImage::drawGL(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY, double scaleX,
                        double scaleY)
{
    // Repeats the planner's own test so that GL is not queried for a draw that cannot show
    // anything.
    if (!(dstW > 0.0 && dstH > 0.0 && scaleX >= kTiledMinScale && scaleY >= kTiledMinScale) || tileCount == 0)
        return;
    const ViewportSize viewport = currentViewportSize();
    for (const DrawPiece& piece :
         planRegionDraw(srcX, srcY, dstW, dstH, dstX, dstY, scaleX, scaleY, viewport.width, viewport.height)) {
        // TA_READ matters here: pieces run into the tile's borders, and this access is what brings
        // stale ones up to date.
        getTile(piece.column, piece.row, TA_READ)
            ->drawGL(piece.srcX, piece.srcY, piece.dstW + 0.5, piece.dstH + 0.5, piece.dstX, piece.dstY, scaleX,
                     scaleY);
    }
}

TiledImage::MatrixDrawPlan TiledImage::planMatrixDraw(double srcX, double srcY, double dstW, double dstH, double dstX,
                                                      double dstY, const double matrix[4], double scale, bool clip,
                                                      double viewportWidth, double viewportHeight,
                                                      const int scissorBox[4]) const
{
    MatrixDrawPlan plan;
    if (!(dstW > 0.0 && dstH > 0.0 && scale >= kTiledMinScale) || tileCount == 0)
        return plan;
    double inverse[4];
    // A matrix without an inverse squeezes the picture to a line or a point, so there is nothing
    // to draw and no way back from destination to source.
    if (!invert(matrix, inverse))
        return plan;
    const double m0 = matrix[0], m1 = matrix[1], m2 = matrix[2], m3 = matrix[3];
    // Source point (anchorX, anchorY) lands on (dstX, dstY); source point s
    // lands on (dstX, dstY) + scale * M * (s - anchor).
    double anchorX = srcX;
    double anchorY = srcY;
    double s0x, s1x, s0y, s1y;

    if (!clip) {
        // Without clipping, the rectangle is measured in the source and drawn as a turned quad, so
        // it only has to be cut to the image.
        s0x = std::max(srcX, 0.0);
        s1x = std::min(srcX + dstW / scale, double(width));
        s0y = std::max(srcY, 0.0);
        s1y = std::min(srcY + dstH / scale, double(height));
    } else {
        // Clip the destination rectangle to the viewport, moving the anchor
        // along the matrix.
        if (dstX < 0.0) {
            if (dstW <= -dstX)
                return plan;
            // Moving the destination start by -dstX along x moves the source anchor by the first
            // column of the inverse. For the matrix {0, 1, -1, 0}, scale 2 and dstX = -10, the
            // anchor moves by 0 in x and by 1 * 10 / 2 = 5 in y. Every source point still lands
            // where it did before.
            anchorX += inverse[0] * -dstX / scale;
            anchorY += inverse[2] * -dstX / scale;
            dstW += dstX;
            dstX = 0.0;
        }
        if (dstY < 0.0) {
            if (dstH <= -dstY)
                return plan;
            anchorX += inverse[1] * -dstY / scale;
            anchorY += inverse[3] * -dstY / scale;
            dstH += dstY;
            dstY = 0.0;
        }
        if (dstX + dstW > viewportWidth) {
            dstW = viewportWidth - dstX;
            if (dstW < 1.0)
                return plan;
        }
        if (dstY + dstH > viewportHeight) {
            dstH = viewportHeight - dstY;
            if (dstH < 1.0)
                return plan;
        }
        // The source box of the destination rectangle, a pixel wider on each
        // side for the filter, within the image.
        double minX = anchorX, maxX = anchorX, minY = anchorY, maxY = anchorY;
        // Three corners are enough, because the fourth is the anchor, from which the minima and
        // maxima start.
        const double corners[3][2] = {{dstW, 0.0}, {0.0, dstH}, {dstW, dstH}};
        for (const auto& corner : corners) {
            const double x = anchorX + (inverse[0] * corner[0] + inverse[1] * corner[1]) / scale;
            const double y = anchorY + (inverse[2] * corner[0] + inverse[3] * corner[1]) / scale;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        s0x = std::max(std::floor(minX) - 1.0, 0.0);
        s1x = std::min(std::ceil(maxX) + 1.0, double(width));
        s0y = std::max(std::floor(minY) - 1.0, 0.0);
        s1y = std::min(std::ceil(maxY) + 1.0, double(height));
    }
    if (!(s0x < s1x && s0y < s1y))
        return plan;
    const std::vector<AxisPiece> piecesX = axisPieces(s0x, s1x, columns, stepX, overlap, halfOverlap);
    const std::vector<AxisPiece> piecesY = axisPieces(s0y, s1y, rows, stepY, overlap, halfOverlap);
    if (piecesX.empty() || piecesY.empty())
        return plan;

    // Only with clipping: the size handed to the tile is then the destination rectangle, to which
    // the tile cuts its own drawing. The anchor is merely moved into the tile's coordinates and
    // may lie outside the tile.
    if (clip && piecesX.size() == 1 && piecesY.size() == 1) {
        // One tile holds everything the destination shows: it draws the
        // request itself, clipped to the destination.
        const std::uint32_t c = piecesX.front().index;
        const std::uint32_t r = piecesY.front().index;
        plan.oneTile = true;
        plan.pieces.push_back({c, r, anchorX - double(c) * stepX, anchorY - double(r) * stepY, dstW, dstH, dstX, dstY});
        return plan;
    }
    if (clip) {
        // The destination rectangle, in whole pixels and within the current
        // scissor box, scissors every piece.
        if (!scissorRectangle(dstX, dstY, dstW, dstH, scissorBox, plan.scissorBox))
            return plan;
        plan.scissor = true;
    }
    for (const AxisPiece& py : piecesY) {
        for (const AxisPiece& px : piecesX) {
            // Where the piece's first corner lands: its distance from the anchor, scaled, then
            // turned by the matrix. For {0, 1, -1, 0}, scale 2, an anchor at 0 and dst (100, 100),
            // a piece starting at source (248, 0) has u = 496 and v = 0 and lands on (100, -396).
            const double u = (double(px.index) * stepX + px.begin - anchorX) * scale;
            const double v = (double(py.index) * stepY + py.begin - anchorY) * scale;
            const double originX = dstX + u * m0 + v * m1;
            const double originY = dstY + u * m2 + v * m3;
            const double pieceW = (px.end - px.begin) * scale;
            const double pieceH = (py.end - py.begin) * scale;
            if (!clip) {
                // Skip a piece whose quad, as the tile draws it, lies wholly
                // outside the viewport (whose own coordinates the draws use).
                const double xs[4] = {originX, originX + pieceW * m0, originX + pieceH * m1,
                                      originX + pieceW * m0 + pieceH * m1};
                const double ys[4] = {originY, originY + pieceW * m2, originY + pieceH * m3,
                                      originY + pieceW * m2 + pieceH * m3};
                if (*std::max_element(xs, xs + 4) < 0.0 || *std::min_element(xs, xs + 4) > viewportWidth ||
                    *std::max_element(ys, ys + 4) < 0.0 || *std::min_element(ys, ys + 4) > viewportHeight)
                    continue;
            }
            // Pieces are added in increasing row and column. axisPieces counts on that order,
            // since where two pieces overlap the later one has to end up on top.
            plan.pieces.push_back({px.index, py.index, px.begin, py.begin, pieceW, pieceH, originX, originY});
        }
    }
    return plan;
}

void TiledImage::runMatrixDraw(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY,
                               const double matrix[4], double scale, bool clip,
                               const std::function<void(const DrawPiece& piece, bool clipPiece)>& drawPiece) const
{
    // Reads the GL state, has the plan made and passes the pieces to drawPiece in plan order. The
    // callback runs before this function returns, so it may capture the caller's locals by
    // reference.
    const ViewportSize viewport = currentViewportSize();
    GLint scissorBox[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    const MatrixDrawPlan plan = planMatrixDraw(srcX, srcY, dstW, dstH, dstX, dstY, matrix, scale, clip, viewport.width,
                                               viewport.height, scissorBox);
    // The single tile clips for itself, hence true and no change to the scissor. All other pieces
    // get false, because the scissor box set below does the clipping for them.
    if (plan.oneTile) {
        drawPiece(plan.pieces.front(), true);
        return;
    }
    // Declared outside the if so that the scope object lives until the last piece is drawn. Inside
    // the block it would end before the first draw.
    std::optional<GLAttribScope> saved;
    if (plan.scissor) {
        saved.emplace(GL_SCISSOR_BIT);
        glScissor(plan.scissorBox[0], plan.scissorBox[1], plan.scissorBox[2], plan.scissorBox[3]);
        glEnable(GL_SCISSOR_TEST);
    }
    for (const DrawPiece& piece : plan.pieces)
        drawPiece(piece, false);
}

void TiledImage::drawGLMatrix2x2(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY,
                                 const double matrix[4], double scale, bool clip)
{
    // Tested before runMatrixDraw so that an empty request makes no GL query.
    if (!(dstW > 0.0 && dstH > 0.0 && scale >= kTiledMinScale) || tileCount == 0)
        return;
    runMatrixDraw(srcX, srcY, dstW, dstH, dstX, dstY, matrix, scale, clip, [&](const DrawPiece& piece, bool clipPiece) {
        // The matrix and scale go to every tile unchanged; only the piece's source start, size and
        // landing point differ. Reading with TA_READ refreshes the borders, into which
        // neighbouring pieces reach to cover each other's edges.
        getTile(piece.column, piece.row, TA_READ)
            ->drawGLMatrix2x2(piece.srcX, piece.srcY, piece.dstW, piece.dstH, piece.dstX, piece.dstY, matrix, scale,
                              clipPiece);
    });
}
} // namespace ProcessingEngine
