#pragma once

#include "engine/operators/ImOpTiledImageDriver.h"

#include <memory>
#include <vector>

namespace ProcessingEngine
{
class ImageGPU;
template <class T>
class ImageBufferCache;
template <class T>
class ImageBufferCacheContext;

/// A pair of unsigned image coordinates: a position, a tile index (column,
/// row) or a size (width, height).
struct ImOpTIDPair
{
    unsigned x = 0;
    unsigned y = 0;
};

/// What one region of a driver's layout reads of one input. The inherited
/// input window has its reaches cut to what a gathered buffer holds.
struct ImOpTIDRegionInput : ImOpTIDInputWindow
{
    /// The input rectangle, in input pixels.
    ImOpTIDPair position;
    ImOpTIDPair size;
    /// The input tile that holds `position`.
    ImOpTIDPair tileIndex;
    /// Where the input rectangle starts inside the buffer that
    /// `ImOpTIDRegion::getSourceRegion` returns for this input.
    int sourceOffsetX = 0;
    int sourceOffsetY = 0;
    /// The rectangle reaches beyond the tile that holds its position.
    bool multiTile = false;
};

/// Where one region of a driver's layout lies in one output.
struct ImOpTIDRegionOutput
{
    ImOpTIDPair position;
    ImOpTIDPair tileIndex;
    /// Offset of `position` inside that tile's cell.
    ImOpTIDPair tileOffset;
    ImOpTIDPair size;
    /// The region reaches beyond the cell of the tile that holds its position.
    bool multiTile = false;
};

/// One region of a tiled-image driver's layout: a rectangle of the output area
/// with, for every input, the rectangle it reads and whether that lies inside
/// one input tile, and for every output, where it lies among the output tiles.
///
/// Made and filled by `ImOpTiledImageDriver`, held by it by shared pointer and
/// read by the GPU operator. Its socket counts are fixed at construction.
///
/// Accessors taking a socket index throw `Exception` `ET_INVALID_PARAMETERS`
/// with details "Index out of bounds" for an index not below the number of
/// sockets of that side.
class ImOpTIDRegion
{
public:
    /// Throws `Exception` `ET_OUT_OF_MEMORY` with empty details when the
    /// per-socket entries cannot be allocated.
    ImOpTIDRegion(unsigned numInputs, unsigned numOutputs);
    virtual ~ImOpTIDRegion();

    /// Records the rectangle (x, y, width, height) that the region reads of
    /// input `index` and the input window, for an input whose geometry is
    /// given. A rectangle reaching beyond its tile is marked multi-tile and
    /// its reaches and source offset are set for a gathered buffer.
    void setInput(unsigned index, unsigned x, unsigned y, unsigned width, unsigned height, int left, int right, int top,
                  int bottom, double xScale, double yScale, const ImOpTIDImageGeometry& input);
    /// The same for a tiled input image.
    void setInput(unsigned index, unsigned x, unsigned y, unsigned width, unsigned height, int left, int right, int top,
                  int bottom, double xScale, double yScale, TiledImage* input);

    /// Records where the region lies in output `index`.
    void setOutput(unsigned index, const ImOpTIDImageGeometry& output, unsigned x, unsigned y, unsigned width,
                   unsigned height);
    void setOutput(unsigned index, TiledImage* output, unsigned x, unsigned y, unsigned width, unsigned height);

    unsigned getNumInputs() const { return static_cast<unsigned>(inputs.size()); }
    unsigned getNumOutputs() const { return static_cast<unsigned>(outputs.size()); }

    ImOpTIDPair getInputPosition(unsigned index) const;
    const ImOpTIDRegionInput& getInput(unsigned index) const;

    ImOpTIDPair getOutputPosition(unsigned index) const;
    ImOpTIDPair getOutputTileIndex(unsigned index) const;
    ImOpTIDPair getOutputTileOffset(unsigned index) const;
    ImOpTIDPair getOutputSize(unsigned index) const;
    bool isOutputMultiTile(unsigned index) const;

    /// The region's input rectangle of input `index` as a GPU image: the input
    /// tile that holds it (fetched for reading), or, for a multi-tile input, a
    /// buffer from `pool` through `context` into which the rectangle widened by
    /// the reaches (at most one tile cell in size) is copied at (0, 0).
    /// A single-tile input whose tile is not an `ImageGPU` throws `Exception`
    /// `ET_INVALID_PARAMETERS` "A tiled image of the wrong type was passed to
    /// ProcessingEngine::ImOpTIDRegion::getSourceRegion".
    std::shared_ptr<ImageGPU> getSourceRegion(TiledImage* input,
                                              const std::shared_ptr<ImageBufferCache<ImageGPU>>& pool,
                                              const std::shared_ptr<ImageBufferCacheContext<ImageGPU>>& context,
                                              unsigned index) const;

private:
    const ImOpTIDRegionInput& checkedInput(unsigned index) const;
    const ImOpTIDRegionOutput& checkedOutput(unsigned index) const;

    std::vector<ImOpTIDRegionInput> inputs;
    std::vector<ImOpTIDRegionOutput> outputs;
};
} // namespace ProcessingEngine
