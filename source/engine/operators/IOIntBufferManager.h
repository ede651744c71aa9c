#pragma once

#include "foundation/PixelFormat.h"

#include <memory>
#include <vector>

namespace ProcessingEngine
{
class Image;
class TiledImage;

/// The intermediate image of one connection between two operators of a
/// network during a progressive run, in which the network's output is
/// computed window by window. Every tile of the intermediate image goes back
/// to the image pool as soon as every window that covers it is done.
///
/// Made empty by its connection and held by it by shared pointer; each run
/// rebuilds the window grid and the tile counts. Tiles given back during a
/// run are made again by the next write into the image. Failures are plain
/// `Exception`s. GUI thread only.
class IOIntBufferManager
{
public:
    enum WindowStatus : int
    {
        WS_PENDING = 0,
        WS_DONE = 1
    };

    IOIntBufferManager();
    virtual ~IOIntBufferManager();

    IOIntBufferManager(const IOIntBufferManager&) = delete;
    IOIntBufferManager& operator=(const IOIntBufferManager&) = delete;

    /// The intermediate image for a run over an image of width x height cut
    /// into windows of windowWidth x windowHeight: the one held, when it has
    /// the reference's class, this size, format and element type; otherwise a
    /// new one made like the reference (colour space "sRGB"). Every window
    /// starts pending. A null reference throws `ET_NULL_POINTER`; a reference
    /// that makes no tiled image throws `ET_UNKNOWN` "Image allocation failed".
    std::shared_ptr<TiledImage> beginProgressiveProcess(unsigned width, unsigned height, Image* reference,
                                                        PixelFormat pixelFormat, PixelElementType elementType,
                                                        double windowWidth, double windowHeight);

    /// Records that every reader has processed window (column, row). Throws
    /// `ET_INVALID_PARAMETERS` "Indices out of range" outside the grid.
    void windowProcessed(unsigned column, unsigned row);

    /// Sets the status of window (column, row) and moves the counts of every
    /// tile it overlaps; a tile whose windows are all done is given back to
    /// the pool. Throws `ET_INVALID_PARAMETERS` "Invalid indices" outside the
    /// grid and "Corrupt data" for a status other than pending or done; a
    /// failure changes nothing.
    void setWindowStatus(unsigned column, unsigned row, int status);

    const std::shared_ptr<TiledImage>& getIntermediateImage() const { return intermediate; }
    unsigned getNumWindowColumns() const { return windowColumns; }
    unsigned getNumWindowRows() const { return windowRows; }
    /// Per tile: windows over it that are pending, that are done, and in all.
    unsigned getTilePendingCount(unsigned tileIndex) const;
    unsigned getTileDoneCount(unsigned tileIndex) const;
    unsigned getTileTotalCount(unsigned tileIndex) const;

private:
    /// Of one tile of the intermediate image: how many of the windows over
    /// it are pending and done, and how many there are.
    struct TileCounts
    {
        unsigned pending = 0;
        unsigned done = 0;
        unsigned total = 0;
    };

    // Calls visit(tileIndex) for every tile whose cell overlaps the window.
    template <class Visit>
    void forEachTileOfWindow(unsigned column, unsigned row, Visit&& visit) const;

    std::shared_ptr<TiledImage> intermediate;
    unsigned imageWidth = 0;
    unsigned imageHeight = 0;
    double windowWidth = 0.0;
    double windowHeight = 0.0;
    unsigned windowColumns = 0;
    unsigned windowRows = 0;
    std::vector<int> windowStatus;
    unsigned tileColumns = 0;
    unsigned tileRows = 0;
    unsigned tileWidth = 0;
    unsigned tileHeight = 0;
    std::vector<TileCounts> tiles;
};
} // namespace ProcessingEngine
