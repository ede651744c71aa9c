#pragma once

#include "engine/operators/ImOpTIDRegion.h"
#include "engine/operators/ImOpTiledImageDriver.h"

#include <cmath>
#include <vector>

namespace ProcessingEngine
{
/// A per-socket array that lives on the stack for the usual few sockets and
/// falls back on the heap for operators with many.
template <class T, unsigned kInline = 8>
class ImOpSocketArray
{
public:
    explicit ImOpSocketArray(unsigned count) : count(count)
    {
        if (count > kInline) {
            heap.resize(count);
        }
        for (unsigned i = 0; i < count; ++i) {
            data()[i] = T();
        }
    }
    /// The first `count` entries of `items`, each converted to T (for
    /// example images of one kind as plain `Image*`).
    template <class U>
    ImOpSocketArray(U* const* items, unsigned count) : ImOpSocketArray(count)
    {
        for (unsigned i = 0; i < count; ++i) {
            data()[i] = items[i];
        }
    }
    ImOpSocketArray(const ImOpSocketArray&) = delete;
    ImOpSocketArray& operator=(const ImOpSocketArray&) = delete;

    T* data() { return count > kInline ? heap.data() : local; }
    const T* data() const { return count > kInline ? heap.data() : local; }
    T& operator[](unsigned i) { return data()[i]; }
    unsigned size() const { return count; }

private:
    unsigned count;
    T local[kInline] = {};
    std::vector<T> heap;
};

/// The walk of a window of tiled images over the regions of a tiled-image
/// driver's layout, as the GPU operator processes it: which part of which
/// region is processed, from where each input is read and where in which
/// output tile it is written. Pure arithmetic on the driver's regions; the
/// caller fetches tiles and runs the GPU work in the callbacks.
///
/// Tiled processing reads every input at the position that corresponds to
/// the output position (output pixels scaled by the input's window), so only
/// the destination of a window is walked.
class ImOpTIDWindowWalk
{
public:
    /// Covers the destination rectangle (destX, destY, width, height) of the
    /// driver's last layout region by region, row by row and left to right,
    /// calling onPiece(region, sourceX, sourceY, pieceWidth, pieceHeight,
    /// pieceX, pieceY) once per covered region: sourceX/sourceY hold one
    /// origin per input inside the buffer that `ImOpTIDRegion::getSourceRegion`
    /// returns, (pieceX, pieceY) is the piece's origin inside the cell of the
    /// output tile at the region's output tile index.
    ///
    /// False, with no call made, when the rectangle is not empty and its first
    /// or last pixel lies in no region (the window does not fit the images
    /// the layout was made for). True when done, also for an empty rectangle
    /// and for a driver without outputs, which has nothing to write.
    template <class OnPiece>
    static bool walk(const ImOpTiledImageDriver& driver, int destX, int destY, int width, int height,
                     OnPiece&& onPiece);

    /// Splits a region piece that reaches beyond its first output tile at the
    /// output tile cells (of size tileWidth x tileHeight, the cell spacing of
    /// output 0), calling onSubPiece(tileColumn, tileRow, sourceX, sourceY,
    /// subWidth, subHeight, xInTile, yInTile) once per output tile, row by row.
    /// Each input's source origin advances by the sub-piece size times that
    /// input's scale.
    template <class OnSubPiece>
    static void split(const ImOpTIDRegion& region, const int* sourceX, const int* sourceY, int pieceWidth,
                      int pieceHeight, int pieceX, int pieceY, unsigned tileWidth, unsigned tileHeight,
                      OnSubPiece&& onSubPiece);

private:
    static bool contains(const ImOpTIDRegion& region, int x, int y, bool onXAxis);
};

inline bool ImOpTIDWindowWalk::contains(const ImOpTIDRegion& region, int x, int y, bool onXAxis)
{
    const ImOpTIDPair position = region.getOutputPosition(0);
    const ImOpTIDPair size = region.getOutputSize(0);
    if (onXAxis) {
        return x >= static_cast<int>(position.x) && x < static_cast<int>(position.x + size.x);
    }
    return y >= static_cast<int>(position.y) && y < static_cast<int>(position.y + size.y);
}

template <class OnPiece>
bool ImOpTIDWindowWalk::walk(const ImOpTiledImageDriver& driver, int destX, int destY, int width, int height,
                             OnPiece&& onPiece)
{
    if (width <= 0 || height <= 0 || driver.getNumOutputs() == 0) {
        return true;
    }
    const unsigned perRow = driver.getRegionsPerRow();
    if (perRow == 0 || driver.getNumRegions() == 0) {
        return false;
    }
    const unsigned rows = driver.getNumRegions() / perRow;
    auto regionAt = [&](unsigned column, unsigned row) -> const ImOpTIDRegion& {
        return *driver.getRegion(row * perRow + column);
    };

    // Move right, then down, from (column, row) until the region holds (x, y).
    auto find = [&](unsigned& column, unsigned& row, int x, int y) {
        while (column + 1 < perRow && !contains(regionAt(column, row), x, y, true) &&
               x >= static_cast<int>(regionAt(column, row).getOutputPosition(0).x)) {
            ++column;
        }
        while (row + 1 < rows && !contains(regionAt(column, row), x, y, false) &&
               y >= static_cast<int>(regionAt(column, row).getOutputPosition(0).y)) {
            ++row;
        }
        const ImOpTIDRegion& region = regionAt(column, row);
        return contains(region, x, y, true) && contains(region, x, y, false);
    };

    unsigned startColumn = 0;
    unsigned startRow = 0;
    if (!find(startColumn, startRow, destX, destY)) {
        return false;
    }
    unsigned endColumn = startColumn;
    unsigned endRow = startRow;
    if (!find(endColumn, endRow, destX + width - 1, destY + height - 1)) {
        return false;
    }

    const unsigned numInputs = driver.getNumInputs();
    ImOpSocketArray<int> sourceX(numInputs);
    ImOpSocketArray<int> sourceY(numInputs);
    const ImOpTIDRegion& start = regionAt(startColumn, startRow);
    const int offsetX = destX - static_cast<int>(start.getOutputPosition(0).x);
    const int offsetY = destY - static_cast<int>(start.getOutputPosition(0).y);

    int heightLeft = height;
    for (unsigned row = startRow; row <= endRow && heightLeft > 0; ++row) {
        const bool firstRow = row == startRow;
        int widthLeft = width;
        int rowHeight = 0;
        for (unsigned column = startColumn; column <= endColumn && widthLeft > 0; ++column) {
            const bool firstColumn = column == startColumn;
            const ImOpTIDRegion& region = regionAt(column, row);
            const ImOpTIDPair size = region.getOutputSize(0);
            const ImOpTIDPair tileOffset = region.getOutputTileOffset(0);
            int pieceWidth = static_cast<int>(size.x) - (firstColumn ? offsetX : 0);
            int pieceHeight = static_cast<int>(size.y) - (firstRow ? offsetY : 0);
            pieceWidth = pieceWidth < widthLeft ? pieceWidth : widthLeft;
            pieceHeight = pieceHeight < heightLeft ? pieceHeight : heightLeft;
            const int pieceX = static_cast<int>(tileOffset.x) + (firstColumn ? offsetX : 0);
            const int pieceY = static_cast<int>(tileOffset.y) + (firstRow ? offsetY : 0);
            // A window that starts inside a region reads its inputs as far
            // into the region as it starts, scaled to each input.
            for (unsigned i = 0; i < numInputs; ++i) {
                const ImOpTIDRegionInput& input = region.getInput(i);
                sourceX[i] =
                    input.sourceOffsetX + (firstColumn ? static_cast<int>(std::trunc(offsetX * input.xScale)) : 0);
                sourceY[i] =
                    input.sourceOffsetY + (firstRow ? static_cast<int>(std::trunc(offsetY * input.yScale)) : 0);
            }
            onPiece(region, sourceX.data(), sourceY.data(), pieceWidth, pieceHeight, pieceX, pieceY);
            widthLeft -= pieceWidth;
            rowHeight = pieceHeight;
        }
        heightLeft -= rowHeight;
    }
    return true;
}

template <class OnSubPiece>
void ImOpTIDWindowWalk::split(const ImOpTIDRegion& region, const int* sourceX, const int* sourceY, int pieceWidth,
                              int pieceHeight, int pieceX, int pieceY, unsigned tileWidth, unsigned tileHeight,
                              OnSubPiece&& onSubPiece)
{
    const unsigned numInputs = region.getNumInputs();
    ImOpSocketArray<int> currentX(numInputs);
    ImOpSocketArray<int> currentY(numInputs);
    for (unsigned i = 0; i < numInputs; ++i) {
        currentX[i] = sourceX[i];
        currentY[i] = sourceY[i];
    }
    const ImOpTIDPair first = region.getOutputTileIndex(0);
    const auto cellWidth = static_cast<int>(tileWidth);
    const auto cellHeight = static_cast<int>(tileHeight);
    const unsigned lastColumn = first.x + static_cast<unsigned>((pieceX + pieceWidth - 1) / cellWidth);
    const unsigned lastRow = first.y + static_cast<unsigned>((pieceY + pieceHeight - 1) / cellHeight);

    int yInTile = pieceY;
    int heightLeft = pieceHeight;
    for (unsigned row = first.y; row <= lastRow && heightLeft > 0; ++row) {
        const int subHeight = cellHeight - yInTile < heightLeft ? cellHeight - yInTile : heightLeft;
        int xInTile = pieceX;
        int widthLeft = pieceWidth;
        for (unsigned column = first.x; column <= lastColumn && widthLeft > 0; ++column) {
            // Each tile is written only in its own cell; its border columns
            // repeat the next tile and are refreshed from there. Advancing by
            // the cell keeps the next sub-piece on the next cell's first pixel.
            const int subWidth = cellWidth - xInTile < widthLeft ? cellWidth - xInTile : widthLeft;
            onSubPiece(column, row, currentX.data(), currentY.data(), subWidth, subHeight, xInTile, yInTile);
            xInTile = 0;
            widthLeft -= subWidth;
            for (unsigned i = 0; i < numInputs; ++i) {
                currentX[i] += static_cast<int>(std::trunc(subWidth * region.getInput(i).xScale));
            }
        }
        yInTile = 0;
        heightLeft -= subHeight;
        for (unsigned i = 0; i < numInputs; ++i) {
            currentY[i] += static_cast<int>(std::trunc(subHeight * region.getInput(i).yScale));
            currentX[i] = sourceX[i];
        }
    }
}
} // namespace ProcessingEngine
