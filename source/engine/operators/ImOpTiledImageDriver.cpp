/*
 * Cuts the area an operator has to cover into a grid of rectangles whose edges follow the tile
 * boundaries of its inputs. run turns tiled images into plain geometry and hands it to
 * layoutRegions, which gathers the input windows, converts tile steps, reaches and sizes to output
 * pixels, and picks one of two layouts. Both build the first row band column by column, record
 * those columns, and repeat them for every further band, so a region can be found as row times
 * regions per row plus column. The layout methods share scratch members that layoutRegions must
 * set first.
 */
#include "engine/operators/ImOpTiledImageDriver.h"

#include "engine/operators/ImOpTIDRegion.h"
#include "foundation/Exception.h"
#include "foundation/TiledImage.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ProcessingEngine
{
namespace
{
// The next multiple of any step after p, in output pixels.
int nextBoundary(const std::vector<int>& steps, int p)
{
    // A position already on a boundary moves on by a full step, so repeated calls make progress.
    // With steps 256 and 100, p = 200 leaves distances 56 and 100, giving 256. Steps must be above
    // 0, and an empty list would overflow the sum, which is why the callers test for it.
    int best = std::numeric_limits<int>::max();
    for (int step : steps) {
        best = std::min(best, step - p % step);
    }
    return p + best;
}

// ceil(tile / scale) in output pixels. A step beyond any image size acts as
// no boundary at all; capping it keeps the boundary arithmetic inside int.
int stepOf(unsigned tile, double scale)
{
    // Rounding up gives the first output pixel that reads from the next tile: tiles of 256 at
    // scale 3 give 85.33, so 86, which reads column 258 while 85 still reads 255.
    const double step = std::ceil(tile / scale);
    constexpr double kLargest = std::numeric_limits<int>::max() / 4;
    return static_cast<int>(std::min(step, kLargest));
}

unsigned outputExtent(unsigned inputExtent, double scale)
{
    // An input 100 wide at scale 3 gives 34 output columns: column 33 reads input column 99, and
    // column 34 would read 102, outside the image.
    const double extent = std::ceil(inputExtent / scale);
    constexpr double kLargest = std::numeric_limits<int>::max() / 4;
    return static_cast<unsigned>(std::min(extent, kLargest));
}

int readMaxTextureSize()
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}
} // namespace

// The per-input arrays get their final length here and are indexed by socket from then on. Steps
// start at 0 and nextBoundary divides by them, so layoutRegions has to fill them before either
// layout runs.
ImOpTiledImageDriver::ImOpTiledImageDriver(unsigned numInputs, unsigned numOutputs)
    : numInputs(numInputs), numOutputs(numOutputs), inputWindows(numInputs), inputStepX(numInputs, 0),
      inputStepY(numInputs, 0), sourceHolders(numInputs)
{}

ImOpTiledImageDriver::~ImOpTiledImageDriver() = default;

// Answering false makes layoutRegions give up at the first input. A driver with no inputs is not
// asked at all, so its layout can still succeed, over the first output.
bool ImOpTiledImageDriver::getFixedInputWindow(unsigned, ImOpTIDInputWindow*)
{
    return false;
}

const std::shared_ptr<ImOpTIDRegion>& ImOpTiledImageDriver::getRegion(unsigned index) const
{
    if (index >= regions.size()) {
        throw Exception(ET_INVALID_PARAMETERS, "Index out of bounds");
    }
    return regions[index];
}

const ImOpTIDInputWindow& ImOpTiledImageDriver::getInputWindow(unsigned index) const
{
    if (index >= numInputs) {
        throw Exception(ET_INVALID_PARAMETERS, "Index out of bounds");
    }
    return inputWindows[index];
}

int ImOpTiledImageDriver::getInputStepX(unsigned index) const
{
    if (index >= numInputs) {
        throw Exception(ET_INVALID_PARAMETERS, "Index out of bounds");
    }
    return inputStepX[index];
}

int ImOpTiledImageDriver::getInputStepY(unsigned index) const
{
    if (index >= numInputs) {
        throw Exception(ET_INVALID_PARAMETERS, "Index out of bounds");
    }
    return inputStepY[index];
}

// Returns a reference so that the caller can store an image in the slot or reset it; laying out
// regions leaves the slots alone.
std::shared_ptr<Image>& ImOpTiledImageDriver::sourceHolder(unsigned index)
{
    if (index >= numInputs) {
        throw Exception(ET_INVALID_PARAMETERS, "Index out of bounds");
    }
    return sourceHolders[index];
}

bool ImOpTiledImageDriver::layoutRegions(const ImOpTIDImageGeometry* inputs, const ImOpTIDImageGeometry* outputs,
                                         int maxTextureSize)
{
    if ((numInputs > 0 && !inputs) || (numOutputs > 0 && !outputs)) {
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to ProcessingEngine::ImOpTiledImageDriver::run");
    }
    if (numOutputs > 0 && (outputs[0].tileWidth == 0 || outputs[0].tileHeight == 0)) {
        return false;
    }
    // The window walk splits pieces using the cell spacing and tile indices of output 0 alone, so
    // all outputs must share one cell size.
    for (unsigned j = 1; j < numOutputs; ++j) {
        if (outputs[j].tileWidth != outputs[0].tileWidth || outputs[j].tileHeight != outputs[0].tileHeight) {
            return false;
        }
    }

    bool identity = true;
    int xl = 0;
    int xr = 0;
    int yt = 0;
    int yb = 0;
    double smallestScale = 1.0;
    unsigned smallestWidth = std::numeric_limits<unsigned>::max();
    unsigned smallestHeight = std::numeric_limits<unsigned>::max();
    for (unsigned i = 0; i < numInputs; ++i) {
        ImOpTIDInputWindow& window = inputWindows[i];
        if (!getFixedInputWindow(i, &window)) {
            return false;
        }
        // A scale of 0 or below would put the tile boundaries at infinity;
        // such a window cannot be laid out.
        if (!(window.xScale > 0.0) || !(window.yScale > 0.0) || inputs[i].tileWidth == 0 || inputs[i].tileHeight == 0) {
            return false;
        }
        // Scale plays no part in this choice: an input read at scale 2 without reach still takes
        // the simple layout, just with steps half as long.
        if (window.left != 0 || window.right != 0 || window.top != 0 || window.bottom != 0) {
            identity = false;
        }
        // Reaches go from input to output pixels and are rounded away from zero so that no sampled
        // pixel is lost: left -3 and right 3 at scale 2 become -2 and 2. The widest reach over all
        // inputs wins, and starting from 0 keeps left and top at or below 0, right and bottom at
        // or above 0.
        xl = std::min(xl, static_cast<int>(std::floor(window.left / window.xScale)));
        xr = std::max(xr, static_cast<int>(std::ceil(window.right / window.xScale)));
        yt = std::min(yt, static_cast<int>(std::floor(window.top / window.yScale)));
        yb = std::max(yb, static_cast<int>(std::ceil(window.bottom / window.yScale)));
        smallestScale = std::min({smallestScale, window.xScale, window.yScale});
        // The regions are laid out in output pixels, so each input's size is
        // taken to output pixels: output column x reads input column
        // trunc(x * scale), which exists for x below ceil(width / scale).
        smallestWidth = std::min(smallestWidth, outputExtent(inputs[i].width, window.xScale));
        // The smallest input decides the covered area, so that each covered output pixel has a
        // matching position in every input. Output sizes count only when there are no inputs.
        smallestHeight = std::min(smallestHeight, outputExtent(inputs[i].height, window.yScale));
    }
    if (numInputs == 0) {
        // An operator without inputs covers its first output; there are no
        // input tile boundaries to respect.
        smallestWidth = numOutputs > 0 ? outputs[0].width : 0;
        smallestHeight = numOutputs > 0 ? outputs[0].height : 0;
    }
    for (unsigned i = 0; i < numInputs; ++i) {
        inputStepX[i] = stepOf(inputs[i].tileWidth, inputWindows[i].xScale);
        inputStepY[i] = stepOf(inputs[i].tileHeight, inputWindows[i].yScale);
    }

    // Every check that answers false comes before this point, so a refused layout leaves the
    // earlier region list standing. Callers must go by the return value, not by the number of
    // regions.
    regions.clear();
    bandColumns.clear();
    regionsPerRow = 0;
    if (smallestWidth == 0 || smallestHeight == 0) {
        // Nothing to cover: an empty layout.
        return true;
    }

    layoutInputs = inputs;
    layoutOutputs = outputs;
    coveredWidth = static_cast<int>(smallestWidth);
    coveredHeight = static_cast<int>(smallestHeight);
    reachLeft = xl;
    reachRight = xr;
    reachTop = yt;
    reachBottom = yb;
    if (identity) {
        layoutIdentity();
    } else {
        if (maxTextureSize < 0) {
            maxTextureSize = readMaxTextureSize();
        }
        // Half the largest texture size, taken to output pixels at the smallest scale: 16384 at
        // scale 0.5 gives 32768, halved to 16384. Scales above 1 do not lower the limit, because
        // smallestScale starts at 1.
        searchLimit = static_cast<int>(std::trunc(std::floor(maxTextureSize / smallestScale))) / 2;
        layoutWithReach();
    }
    layoutInputs = nullptr;
    layoutOutputs = nullptr;
    return true;
}

int ImOpTiledImageDriver::nextBoundaryX(int position) const
{
    // Without inputs there are no boundaries, and the largest int lies beyond any covered area, so
    // the layout ends up as one region.
    if (inputStepX.empty()) {
        return std::numeric_limits<int>::max();
    }
    return nextBoundary(inputStepX, position);
}

int ImOpTiledImageDriver::nextBoundaryY(int position) const
{
    if (inputStepY.empty()) {
        return std::numeric_limits<int>::max();
    }
    return nextBoundary(inputStepY, position);
}

void ImOpTiledImageDriver::layoutIdentity()
{
    // Row band 0 and its columns; every further band repeats the columns.
    int bandEnd = nextBoundaryY(0);
    const bool moreBands = bandEnd < coveredHeight;
    if (!moreBands) {
        bandEnd = coveredHeight;
    }
    int start = 0;
    // Bounds are inclusive, hence cb - 1. For width 600 and step 256 the columns are 0 to 255, 256
    // to 511 and, after the loop, 512 to 599. A boundary equal to the covered width ends the loop,
    // so the last column is not empty.
    for (int cb = nextBoundaryX(start); cb < coveredWidth; cb = nextBoundaryX(start)) {
        makeFirstBandRegion(start, cb - 1, 0, bandEnd - 1);
        start = cb;
    }
    makeFirstBandRegion(start, coveredWidth - 1, 0, bandEnd - 1);
    // Must be read before further bands are added, while the list still holds the first band
    // alone.
    regionsPerRow = static_cast<unsigned>(regions.size());

    for (int bandStart = bandEnd; moreBands && bandStart < coveredHeight;) {
        const int next = nextBoundaryY(bandStart);
        const int last = next < coveredHeight ? next - 1 : coveredHeight - 1;
        addRegionRow(bandStart, last);
        bandStart = last + 1;
    }
}

int ImOpTiledImageDriver::findNextBoundary(int boundary) const
{
    if (boundary <= 0) {
        return -1;
    }
    // reachLeft is 0 or negative, so a left reach shortens the search. The distance is tested
    // before each step, so a returned boundary may lie past the limit by part of a step.
    const int limit = reachLeft >= 0 ? searchLimit : searchLimit + reachLeft;
    int r = boundary;
    for (;;) {
        if (r - boundary >= limit) {
            return -1;
        }
        r = nextBoundaryX(r);
        if (r >= coveredWidth) {
            return -1;
        }
        // Boundaries still inside the strip around the current one are skipped. With steps 256 and
        // 258 and a right reach of 4, the search from 256 passes over 258 and returns 512. A
        // result of -1 makes the caller close the row with one region up to the covered width.
        if (r - boundary > reachRight) {
            return r;
        }
    }
}

void ImOpTiledImageDriver::layoutWithReach()
{
    // Regions at the right and bottom edge may come out empty or reach past
    // the covered area: they are clipped to it, and empty ones are left out.
    auto clippedRegion = [this](int x0, int x1, int y0, int y1) {
        x1 = std::min(x1, coveredWidth - 1);
        y1 = std::min(y1, coveredHeight - 1);
        if (x0 <= x1 && y0 <= y1) {
            makeFirstBandRegion(x0, x1, y0, y1);
        }
    };
    auto clippedRow = [this](int y0, int y1) {
        y1 = std::min(y1, coveredHeight - 1);
        if (y0 <= y1) {
            addRegionRow(y0, y1);
        }
    };

    int rb = nextBoundaryY(0);
    const bool moreBands = rb < coveredHeight;
    const int band0End = moreBands ? rb + reachTop - 1 : coveredHeight - 1;

    int start = 0;
    int cb = nextBoundaryX(0);
    if (cb >= coveredWidth) {
        cb = -1;
    }
    // Each round adds the span before a boundary and then the strip around it. For width 600, step
    // 256 and a reach of 2 on both sides the columns are 0 to 253, 254 to 258, 259 to 509, 510 to
    // 514 and 515 to 599.
    while (cb > 0) {
        clippedRegion(start, cb + reachLeft - 1, 0, band0End);
        clippedRegion(cb + reachLeft, cb + reachRight, 0, band0End);
        start = cb + reachRight + 1;
        cb = findNextBoundary(cb);
    }
    clippedRegion(start, coveredWidth - 1, 0, band0End);
    regionsPerRow = static_cast<unsigned>(regions.size());
    // Further rows repeat the recorded columns, so without any there is nothing to add.
    if (regionsPerRow == 0) {
        return;
    }

    while (moreBands) {
        // Rows follow the same pattern of strip and span. clippedRow drops or adds a whole row at
        // once, which keeps the region count a multiple of regionsPerRow, as the window walk
        // needs.
        clippedRow(rb + reachTop, rb + reachBottom);
        const int next = nextBoundaryY(rb);
        if (next < coveredHeight) {
            clippedRow(rb + reachBottom + 1, next + reachTop - 1);
            rb = next;
        } else {
            clippedRow(rb + reachBottom + 1, coveredHeight - 1);
            break;
        }
    }
}

void ImOpTiledImageDriver::makeRegion(int x0, int x1, int y0, int y1)
{
    auto region = std::make_shared<ImOpTIDRegion>(numInputs, numOutputs);
    for (unsigned i = 0; i < numInputs; ++i) {
        const ImOpTIDInputWindow& w = inputWindows[i];
        // Both corners are scaled and truncated the way a single pixel is, and the size follows
        // from them: x 128 to 255 at scale 2 reads columns 256 to 510, 255 in all. The reaches are
        // not part of this rectangle; they are passed on separately.
        const auto ix0 = static_cast<unsigned>(std::trunc(w.xScale * x0));
        const auto iy0 = static_cast<unsigned>(std::trunc(w.yScale * y0));
        const auto ix1 = static_cast<unsigned>(std::trunc(w.xScale * x1));
        const auto iy1 = static_cast<unsigned>(std::trunc(w.yScale * y1));
        region->setInput(i, ix0, iy0, ix1 - ix0 + 1, iy1 - iy0 + 1, w.left, w.right, w.top, w.bottom, w.xScale,
                         w.yScale, layoutInputs[i]);
    }
    for (unsigned j = 0; j < numOutputs; ++j) {
        region->setOutput(j, layoutOutputs[j], static_cast<unsigned>(x0), static_cast<unsigned>(y0),
                          static_cast<unsigned>(x1 - x0 + 1), static_cast<unsigned>(y1 - y0 + 1));
    }
    regions.push_back(std::move(region));
}

void ImOpTiledImageDriver::addRegionRow(int y0, int y1)
{
    for (const auto& column : bandColumns) {
        makeRegion(column.first, column.second, y0, y1);
    }
}

void ImOpTiledImageDriver::makeFirstBandRegion(int x0, int x1, int y0, int y1)
{
    // Recording the column together with its region keeps both lists in step, so addRegionRow
    // yields exactly regionsPerRow regions.
    bandColumns.emplace_back(x0, x1);
    makeRegion(x0, x1, y0, y1);
}

bool ImOpTiledImageDriver::run(TiledImage** inputs, TiledImage** outputs)
{
    const auto geometryOf = [](TiledImage** images, unsigned count) {
        if (count > 0 && !images) {
            throw Exception(ET_NULL_POINTER, "NULL pointer passed to ProcessingEngine::ImOpTiledImageDriver::run");
        }
        std::vector<ImOpTIDImageGeometry> geometry(count);
        for (unsigned k = 0; k < count; ++k) {
            if (!images[k]) {
                throw Exception(ET_NULL_POINTER, "NULL pointer passed to ProcessingEngine::ImOpTiledImageDriver::run");
            }
            geometry[k] = ImOpTIDImageGeometry::of(*images[k]);
        }
        return geometry;
    };
    // layoutRegions keeps pointers into these arrays while it works, so they must outlive that
    // call. A side without sockets may pass a null array, and its empty geometry is accepted there
    // too.
    const std::vector<ImOpTIDImageGeometry> inputGeometry = geometryOf(inputs, numInputs);
    const std::vector<ImOpTIDImageGeometry> outputGeometry = geometryOf(outputs, numOutputs);
    return layoutRegions(inputGeometry.data(), outputGeometry.data());
}

ImOpTIDImageGeometry ImOpTIDImageGeometry::of(const TiledImage& image)
{
    // Values fill the struct in declaration order, so the steps must stay third and fourth to land
    // in tileWidth and tileHeight.
    return {image.getWidth(), image.getHeight(), image.getStepX(), image.getStepY()};
}
} // namespace ProcessingEngine
