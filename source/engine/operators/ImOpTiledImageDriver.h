#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace ProcessingEngine
{
class Image;
class ImOpTIDRegion;
class TiledImage;

/// What an operator reads of one input for one output pixel: the reach of the
/// input pixels it samples around the matching input position (left and top
/// 0 or negative, right and bottom 0 or positive, in input pixels) and the
/// number of input pixels per output pixel on each axis.
struct ImOpTIDInputWindow
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    double xScale = 1.0;
    double yScale = 1.0;
};

/// The size and tile cells of one tiled image as the driver lays regions out
/// over it. `tileWidth` and `tileHeight` are the spacing of the tile cells
/// (cell c covers x from c × tileWidth), not the size of the tile images,
/// which may be larger by the tiles' overlap. Both must be at least 1.
struct ImOpTIDImageGeometry
{
    unsigned width = 0;
    unsigned height = 0;
    unsigned tileWidth = 0;
    unsigned tileHeight = 0;

    /// The size and tile cells (the step between tile origins) of a tiled
    /// image.
    static ImOpTIDImageGeometry of(const TiledImage& image);
};

/// The tiled-image driver of an image operator: cuts the output area of one
/// run into a grid of regions such that every region reads each input either
/// from inside one input tile or, for the narrow strips around tile
/// boundaries, from a gathered buffer.
///
/// This base knows nothing of what its operator reads, so it can lay out no
/// regions: its operator can process tiled images only when they consist of a
/// single tile ("random access" operators). `ImOpTIDFixedInputWindow` supplies
/// a window that holds for every input.
///
/// Owned by shared pointer by one or several operators. The region list
/// belongs to the last `run` and stays until the next one. Not thread-safe:
/// used on the thread that holds the OpenGL context.
class ImOpTiledImageDriver
{
public:
    ImOpTiledImageDriver(unsigned numInputs, unsigned numOutputs);
    virtual ~ImOpTiledImageDriver();

    ImOpTiledImageDriver(const ImOpTiledImageDriver&) = delete;
    ImOpTiledImageDriver& operator=(const ImOpTiledImageDriver&) = delete;

    /// Rebuilds the region list for these images (arrays of one entry per
    /// socket). False, before any region is made, when there is no fixed input
    /// window for some input or when the outputs' tile cells differ in size.
    /// A null array or entry throws `Exception` `ET_NULL_POINTER`. Reads
    /// GL_MAX_TEXTURE_SIZE from the current context when some reach is not 0.
    virtual bool run(TiledImage** inputs, TiledImage** outputs);

    /// Copies the window that the operator reads of input `index` into `out`
    /// and answers true, or answers false and writes nothing. The base has no
    /// window.
    virtual bool getFixedInputWindow(unsigned index, ImOpTIDInputWindow* out);

    /// `run` on the geometry of the images rather than the images themselves
    /// (arrays of one entry per socket). `maxTextureSize` bounds the search for
    /// the next tile boundary when some reach is not 0; a negative value reads
    /// GL_MAX_TEXTURE_SIZE from the current OpenGL context when it is needed.
    bool layoutRegions(const ImOpTIDImageGeometry* inputs, const ImOpTIDImageGeometry* outputs,
                       int maxTextureSize = -1);

    unsigned getNumInputs() const { return numInputs; }
    unsigned getNumOutputs() const { return numOutputs; }

    /// Regions row by row, left to right; `getRegionsPerRow` of them per row.
    unsigned getNumRegions() const { return static_cast<unsigned>(regions.size()); }
    /// Throws `Exception` `ET_INVALID_PARAMETERS` "Index out of bounds" for an
    /// index not below `getNumRegions`.
    const std::shared_ptr<ImOpTIDRegion>& getRegion(unsigned index) const;
    unsigned getRegionsPerRow() const { return regionsPerRow; }

    /// The input window of input `index` as found by the last `run`.
    const ImOpTIDInputWindow& getInputWindow(unsigned index) const;

    /// The distance in output pixels between the tile boundaries of input
    /// `index` on each axis, as found by the last `run` (0 before).
    int getInputStepX(unsigned index) const;
    int getInputStepY(unsigned index) const;

    /// Where the GPU operator keeps the source images of the region piece it
    /// is processing, one per input, so that they stay referenced while the
    /// piece runs. Empty otherwise.
    std::shared_ptr<Image>& sourceHolder(unsigned index);

private:
    int nextBoundaryX(int position) const;
    int nextBoundaryY(int position) const;
    int findNextBoundary(int boundary) const;
    void makeRegion(int x0, int x1, int y0, int y1);
    void addRegionRow(int y0, int y1);
    void makeFirstBandRegion(int x0, int x1, int y0, int y1);
    void layoutIdentity();
    void layoutWithReach();

    unsigned numInputs;
    unsigned numOutputs;
    std::vector<std::shared_ptr<ImOpTIDRegion>> regions;
    unsigned regionsPerRow = 0;
    // The output columns (first, last) of the regions of row band 0, which
    // every further band repeats.
    std::vector<std::pair<int, int>> bandColumns;
    std::vector<ImOpTIDInputWindow> inputWindows;
    std::vector<int> inputStepX;
    std::vector<int> inputStepY;
    std::vector<std::shared_ptr<Image>> sourceHolders;

    // State of the layout in progress; valid only inside `layoutRegions`.
    const ImOpTIDImageGeometry* layoutInputs = nullptr;
    const ImOpTIDImageGeometry* layoutOutputs = nullptr;
    int coveredWidth = 0;
    int coveredHeight = 0;
    int reachLeft = 0;
    int reachRight = 0;
    int reachTop = 0;
    int reachBottom = 0;
    int searchLimit = 0;
};
} // namespace ProcessingEngine
