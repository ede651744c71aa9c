/*
 * Tracks which windows of a progressive run have been read, and frees each tile of the
 * intermediate image once the last window over it is done. A run starts in
 * `beginProgressiveProcess`, which settles the image, lays the window grid and counts for every
 * tile the windows that touch it. Later status changes move those counts between pending and done,
 * and a tile whose done count reaches its total is deallocated. Counting and updating share
 * `forEachTileOfWindow`, so both see the same tiles for a window as long as the grid fields stay
 * unchanged during the run.
 */
#include "engine/operators/IOIntBufferManager.h"

#include "foundation/Exception.h"
#include "foundation/Image.h"
#include "foundation/RGBColourSpace.h"
#include "foundation/TiledImage.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace ProcessingEngine
{
IOIntBufferManager::IOIntBufferManager() = default;

IOIntBufferManager::~IOIntBufferManager() = default;

std::shared_ptr<TiledImage> IOIntBufferManager::beginProgressiveProcess(unsigned width, unsigned height,
                                                                        Image* reference, PixelFormat pixelFormat,
                                                                        PixelElementType elementType,
                                                                        double newWindowWidth, double newWindowHeight)
{
    if (!reference) {
        throw Exception(ET_NULL_POINTER,
                        "NULL pointer passed to ProcessingEngine::IOIntBufferManager::beginProgressiveProcess");
    }
    // A window of no size would make the grid infinite.
    if (!(newWindowWidth >= 1.0) || !(newWindowHeight >= 1.0)) {
        // The comparisons are negated so that a NaN size, for which every comparison is false, is
        // rejected as well.
        throw Exception(ET_INVALID_PARAMETERS,
                        "Invalid window size passed to ProcessingEngine::IOIntBufferManager::beginProgressiveProcess");
    }
    const bool reusable = intermediate && typeid(*intermediate) == typeid(*reference) &&
                          intermediate->getWidth() == width && intermediate->getHeight() == height &&
                          intermediate->getPixelFormat() == pixelFormat &&
                          intermediate->getPixelElementType() == elementType;
    if (!reusable) {
        // The old image is let go before the new one is made, so this object does not keep both
        // alive at once.
        intermediate.reset();
        std::shared_ptr<Image> made =
            reference->createImage(width, height, pixelFormat, elementType, RGBColourSpace::getColourSpace("sRGB"));
        intermediate = std::dynamic_pointer_cast<TiledImage>(made);
        if (!intermediate) {
            throw Exception(ET_UNKNOWN, "Image allocation failed");
        }
    }

    imageWidth = width;
    imageHeight = height;
    windowWidth = newWindowWidth;
    windowHeight = newWindowHeight;
    // Rounds up for a partial last window: width 1000 with windows of 256 gives (256 + 999) / 256
    // = 4.9, so 4 columns. The sum is formed in double, so a width of 0 gives 0 columns instead of
    // wrapping.
    windowColumns = static_cast<unsigned>(std::trunc((std::trunc(windowWidth) + width - 1) / windowWidth));
    windowRows = static_cast<unsigned>(std::trunc((std::trunc(windowHeight) + height - 1) / windowHeight));
    windowStatus.assign(static_cast<std::size_t>(windowColumns) * windowRows, WS_PENDING);

    tileColumns = intermediate->getColumns();
    tileRows = intermediate->getRows();
    tileWidth = intermediate->getStepX();
    tileHeight = intermediate->getStepY();
    // Starts from fresh zero counts, since a reused image still has the counts of its previous
    // run. The grid and tile fields must be set by now because `forEachTileOfWindow` reads them.
    tiles.assign(intermediate->getTileCount(), TileCounts());
    for (unsigned row = 0; row < windowRows; ++row) {
        for (unsigned column = 0; column < windowColumns; ++column) {
            forEachTileOfWindow(column, row, [this](unsigned tile) { ++tiles[tile].total; });
        }
    }
    for (TileCounts& counts : tiles) {
        counts.pending = counts.total;
    }
    return intermediate;
}

// Windows start at multiples of the truncated size but extend by the full one, so with a size of
// 256.5 window 0 ends at 256.5 while window 1 starts at 256, and a tile there counts both.
template <class Visit>
void IOIntBufferManager::forEachTileOfWindow(unsigned column, unsigned row, Visit&& visit) const
{
    // The window and the tile cells, clipped to the image, in pixels.
    const double x0 = column * std::trunc(windowWidth);
    const double y0 = row * std::trunc(windowHeight);
    const double x1 = std::min(x0 + windowWidth, static_cast<double>(imageWidth));
    const double y1 = std::min(y0 + windowHeight, static_cast<double>(imageHeight));
    // Leaves before the divisions below, which need nonzero tile sizes.
    if (x0 >= x1 || y0 >= y1 || tileWidth == 0 || tileHeight == 0) {
        return;
    }
    const unsigned firstColumn = static_cast<unsigned>(x0) / tileWidth;
    const unsigned firstRow = static_cast<unsigned>(y0) / tileHeight;
    // The end is exclusive, so the last pixel is ceil(x1) - 1. With tiles of 256 and windows of
    // 300, window 0 ends at pixel 299 and visits tiles 0 and 1; window 1 covers 300 to 599 and
    // visits tiles 1 and 2, so tile 1 waits for both.
    const unsigned lastColumn = std::min(tileColumns - 1, static_cast<unsigned>(std::ceil(x1) - 1) / tileWidth);
    const unsigned lastRow = std::min(tileRows - 1, static_cast<unsigned>(std::ceil(y1) - 1) / tileHeight);
    for (unsigned tr = firstRow; tr <= lastRow; ++tr) {
        for (unsigned tc = firstColumn; tc <= lastColumn; ++tc) {
            visit(tc + tr * tileColumns);
        }
    }
}

void IOIntBufferManager::windowProcessed(unsigned column, unsigned row)
{
    if (column >= windowColumns || row >= windowRows) {
        throw Exception(ET_INVALID_PARAMETERS, "Indices out of range");
    }
    setWindowStatus(column, row, WS_DONE);
}

void IOIntBufferManager::setWindowStatus(unsigned column, unsigned row, int status)
{
    if (column >= windowColumns || row >= windowRows) {
        throw Exception(ET_INVALID_PARAMETERS, "Invalid indices");
    }
    int& current = windowStatus[column + row * windowColumns];
    // Without this early return, reporting a window twice would move its tile counts twice and
    // could free a tile another window still needs.
    if (status == current) {
        return;
    }
    if (status != WS_PENDING && status != WS_DONE) {
        throw Exception(ET_INVALID_PARAMETERS, "Corrupt data");
    }
    current = status;
    forEachTileOfWindow(column, row, [&](unsigned tile) {
        TileCounts& counts = tiles[tile];
        if (status == WS_DONE) {
            --counts.pending;
            ++counts.done;
        } else {
            ++counts.pending;
            --counts.done;
        }
        // Setting a window back to pending restores the counts only; a tile already freed is not
        // brought back here.
        if (status == WS_DONE && counts.done == counts.total) {
            intermediate->deallocateTile(tile);
        }
    });
}

// An index past the last tile answers 0, as does every index before the first run, when there are
// no tiles.
unsigned IOIntBufferManager::getTilePendingCount(unsigned tileIndex) const
{
    return tileIndex < tiles.size() ? tiles[tileIndex].pending : 0;
}

unsigned IOIntBufferManager::getTileDoneCount(unsigned tileIndex) const
{
    return tileIndex < tiles.size() ? tiles[tileIndex].done : 0;
}

unsigned IOIntBufferManager::getTileTotalCount(unsigned tileIndex) const
{
    return tileIndex < tiles.size() ? tiles[tileIndex].total : 0;
}
} // namespace ProcessingEngine
