/*
 * Describes where one region lies in the tiled inputs and outputs of an operator, and fetches the
 * input pixels for it. `setInput` and `setOutput` turn an image position into a tile index and an
 * offset, and note whether the rectangle crosses into another tile. `getSourceRegion` follows that
 * note: it returns the tile itself, or a pooled buffer into which the pixels are gathered. An
 * input must therefore be set before it is fetched, and its source offset refers to whichever of
 * the two images comes back.
 */
#include "engine/operators/ImOpTIDRegion.h"

#include "foundation/Exception.h"
#include "foundation/ImageBufferCache.h"
#include "foundation/ImageGPU.h"
#include "foundation/TiledImage.h"

#include <algorithm>
#include <new>

namespace ProcessingEngine
{
ImOpTIDRegion::ImOpTIDRegion(unsigned numInputs, unsigned numOutputs)
{
    // Running out of memory reaches the caller as the engine's own exception type rather than as
    // `std::bad_alloc`.
    try {
        inputs.resize(numInputs);
        outputs.resize(numOutputs);
    } catch (const std::bad_alloc&) {
        throw Exception(ET_OUT_OF_MEMORY, "");
    }
}

ImOpTIDRegion::~ImOpTIDRegion() = default;

void ImOpTIDRegion::setInput(unsigned index, unsigned x, unsigned y, unsigned width, unsigned height, int left,
                             int right, int top, int bottom, double xScale, double yScale,
                             const ImOpTIDImageGeometry& input)
{
    if (index >= inputs.size()) {
        throw Exception(ET_INVALID_PARAMETERS, "Index out of bounds");
    }
    ImOpTIDRegionInput& entry = inputs[index];
    entry.position = {x, y};
    // With tiles 256 wide, x = 300 lies in tile column 1 at offset 300 - 256 = 44. The tile sizes
    // must not be zero.
    entry.tileIndex = {x / input.tileWidth, y / input.tileHeight};
    entry.sourceOffsetX = static_cast<int>(x - entry.tileIndex.x * input.tileWidth);
    entry.sourceOffsetY = static_cast<int>(y - entry.tileIndex.y * input.tileHeight);
    entry.size = {width, height};
    // Assigns just the window part of the entry; the position, tile index and size set above stay
    // as they are.
    static_cast<ImOpTIDInputWindow&>(entry) = ImOpTIDInputWindow{left, right, top, bottom, xScale, yScale};

    // The rectangle alone decides, not its reaches: at offset 200 a width of 56 still fits a 256
    // tile, while 100 ends at 300 and needs gathering.
    if (entry.sourceOffsetX + width <= input.tileWidth && entry.sourceOffsetY + height <= input.tileHeight) {
        entry.multiTile = false;
        return;
    }
    // The rectangle is gathered into a buffer of its own. The reach cannot
    // look further back than the image's first pixel, and the window starts
    // as far inside the buffer as the reach looks back.
    entry.multiTile = true;
    // The source offset is still the offset within the tile here, so a left reach of -16 at offset
    // 10 is cut to -10. This also keeps the start of the copy in `getSourceRegion` from going
    // negative.
    if (-std::min(entry.left, 0) > entry.sourceOffsetX) {
        entry.left = -entry.sourceOffsetX;
    }
    if (-std::min(entry.top, 0) > entry.sourceOffsetY) {
        entry.top = -entry.sourceOffsetY;
    }
    // Comes after both cuts because they read the old offset. A left reach of -10 now puts the
    // rectangle at column 10 of the buffer, and a reach of zero or more puts it at column 0.
    entry.sourceOffsetX = -std::min(entry.left, 0);
    entry.sourceOffsetY = -std::min(entry.top, 0);
}

void ImOpTIDRegion::setOutput(unsigned index, const ImOpTIDImageGeometry& output, unsigned x, unsigned y,
                              unsigned width, unsigned height)
{
    if (index >= outputs.size()) {
        throw Exception(ET_INVALID_PARAMETERS, "Index out of bounds");
    }
    ImOpTIDRegionOutput& entry = outputs[index];
    entry.position = {x, y};
    entry.tileIndex = {x / output.tileWidth, y / output.tileHeight};
    entry.tileOffset = {x - entry.tileIndex.x * output.tileWidth, y - entry.tileIndex.y * output.tileHeight};
    entry.size = {width, height};
    // True when the rectangle runs past the right or bottom edge of its first tile; one ending
    // exactly on the edge still counts as a single tile.
    entry.multiTile = output.tileWidth < width + entry.tileOffset.x || output.tileHeight < height + entry.tileOffset.y;
}

void ImOpTIDRegion::setInput(unsigned index, unsigned x, unsigned y, unsigned width, unsigned height, int left,
                             int right, int top, int bottom, double xScale, double yScale, TiledImage* input)
{
    if (!input) {
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to ProcessingEngine::ImOpTIDRegion::setInput");
    }
    // Takes the tile sizes from the image, hence the null check before it is dereferenced.
    setInput(index, x, y, width, height, left, right, top, bottom, xScale, yScale, ImOpTIDImageGeometry::of(*input));
}

void ImOpTIDRegion::setOutput(unsigned index, TiledImage* output, unsigned x, unsigned y, unsigned width,
                              unsigned height)
{
    if (!output) {
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to ProcessingEngine::ImOpTIDRegion::setOutput");
    }
    setOutput(index, ImOpTIDImageGeometry::of(*output), x, y, width, height);
}

std::shared_ptr<ImageGPU>
ImOpTIDRegion::getSourceRegion(TiledImage* input, const std::shared_ptr<ImageBufferCache<ImageGPU>>& pool,
                               const std::shared_ptr<ImageBufferCacheContext<ImageGPU>>& context, unsigned index) const
{
    if (index >= inputs.size()) {
        throw Exception(ET_INVALID_PARAMETERS, "Index out of bounds");
    }
    if (!input) {
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to ProcessingEngine::ImOpTIDRegion::getSourceRegion");
    }
    const ImOpTIDRegionInput& entry = inputs[index];
    if (entry.multiTile) {
        // The pool is needed only for gathering, so a region within one tile can be fetched with a
        // null pool.
        if (!pool) {
            throw Exception(ET_NULL_POINTER, "NULL pointer passed to ProcessingEngine::ImOpTIDRegion::getSourceRegion");
        }
        // The rectangle widened by the reaches, at most one tile cell, copied
        // to the origin of a pooled buffer.
        const int reachLeft = std::min(entry.left, 0);
        const int reachTop = std::min(entry.top, 0);
        const int x = static_cast<int>(entry.position.x) + reachLeft;
        const int y = static_cast<int>(entry.position.y) + reachTop;
        // For x = 200, width 100 and reaches -2 and 2, the copy starts at 198 and is 2 + 100 + 2 =
        // 104 wide, so pixel 200 lands in column 2, the stored source offset. The sum is signed
        // because the reaches may be negative.
        const auto width = std::min<unsigned>(
            static_cast<unsigned>(entry.right + static_cast<int>(entry.size.x) - reachLeft), input->getStepX());
        const auto height = std::min<unsigned>(
            static_cast<unsigned>(entry.bottom + static_cast<int>(entry.size.y) - reachTop), input->getStepY());
        std::shared_ptr<ImageGPU> buffer =
            pool->getImageBuffer(input->getPixelFormat(), width, height, input->getPixelElementType(), false, context);
        // Reads in image coordinates, so the copy can span several tiles.
        buffer->copyRegion(*input, x, y, static_cast<int>(width), static_cast<int>(height), 0, 0);
        return buffer;
    }
    // The whole tile is returned, not just the rectangle; the stored source offset tells where the
    // rectangle begins in it.
    std::shared_ptr<ImageGPU> tile =
        std::dynamic_pointer_cast<ImageGPU>(input->getTile(entry.tileIndex.x, entry.tileIndex.y, TA_READ));
    if (!tile) {
        throw Exception(
            ET_INVALID_PARAMETERS,
            "A tiled image of the wrong type was passed to ProcessingEngine::ImOpTIDRegion::getSourceRegion");
    }
    return tile;
}

const ImOpTIDRegionInput& ImOpTIDRegion::checkedInput(unsigned index) const
{
    if (index >= inputs.size()) {
        throw Exception(ET_INVALID_PARAMETERS, "Index out of bounds");
    }
    return inputs[index];
}

const ImOpTIDRegionOutput& ImOpTIDRegion::checkedOutput(unsigned index) const
{
    if (index >= outputs.size()) {
        throw Exception(ET_INVALID_PARAMETERS, "Index out of bounds");
    }
    return outputs[index];
}

ImOpTIDPair ImOpTIDRegion::getInputPosition(unsigned index) const
{
    return checkedInput(index).position;
}

// Returns a reference into the region: it shows later `setInput` calls for this index and must not
// outlive the region.
const ImOpTIDRegionInput& ImOpTIDRegion::getInput(unsigned index) const
{
    return checkedInput(index);
}

ImOpTIDPair ImOpTIDRegion::getOutputPosition(unsigned index) const
{
    return checkedOutput(index).position;
}

// For an output that spans several tiles this is the tile holding the top left pixel.
ImOpTIDPair ImOpTIDRegion::getOutputTileIndex(unsigned index) const
{
    return checkedOutput(index).tileIndex;
}

ImOpTIDPair ImOpTIDRegion::getOutputTileOffset(unsigned index) const
{
    return checkedOutput(index).tileOffset;
}

ImOpTIDPair ImOpTIDRegion::getOutputSize(unsigned index) const
{
    return checkedOutput(index).size;
}

bool ImOpTIDRegion::isOutputMultiTile(unsigned index) const
{
    return checkedOutput(index).multiTile;
}
} // namespace ProcessingEngine
