#pragma once

#include "foundation/Image.h"
#include "foundation/TiledImage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ProcessingEngine
{
class TiledImageGPU;

/// A picture with reduced copies of itself for drawing at small zoom
/// factors: a chain of levels, level 0 the picture itself (a `TiledImageGPU`,
/// or a `TiledImageCPU` for a picture kept in main memory) and each further
/// level about half the size of the one before, computed on the graphics card
/// from level 0. Reduced levels exist only over a GPU level 0; over a CPU
/// level 0 the image has that one level.
///
/// Levels are made on first use and recomputed lazily: `getValidUpTo` is the
/// last level known to agree with level 0. Every write to level 0 (through
/// this image's operations, through level 0's own write accessor, or by a
/// sync group bringing level 0 up to date) makes the reduced levels stale, and
/// reading a stale level with automatic update recomputes it from the finer
/// ones. A sync group treats a mip-mapped member through its level 0.
///
/// Common rules of the operations below:
/// - Level indices at or beyond the level count throw `Exception` kind
///   `ET_INVALID_PARAMETERS` "Mipmap index out of bounds".
/// - Draws pick the level whose resolution is the closest one at or above
///   what the scale needs (`calcMipmapIndex`) and let it draw with the
///   remaining scale; source coordinates are converted to that level,
///   destination coordinates pass unchanged.
/// - Copies and clearing apply to level 0.
/// - Reading a level may recompute levels, so reads change the image; the
///   image takes no lock of its own (callers lock it as `Image` requires).
///   Everything runs on the thread with the OpenGL context.
class MipMappedImage : public Image
{
public:
    /// Takes level 0 (shared with the caller); the `Image` part takes its
    /// size, format, type and colour space. No reduced level exists yet and
    /// level 0 counts as the only valid one. Throws `Exception` kind
    /// `ET_NULL_POINTER` for an empty level 0.
    explicit MipMappedImage(std::shared_ptr<TiledImage> level0, bool autoUpdate = true);
    ~MipMappedImage() override;

    /// The level count of a picture on the graphics card:
    /// max(1, max(e(width), e(height)) - 1) with e(n) the base-2 exponent of n
    /// (3000 x 2000 has 10 levels, 4 x 4 and 1 x 1 one).
    static std::uint32_t calcMipmapCount(std::uint32_t width, std::uint32_t height);
    /// The size of level `index` of a picture: each side
    /// max(1, floor((side + 0.5) / 2^index)).
    static void calcMipmapSize(std::uint32_t width, std::uint32_t height, std::uint32_t index,
                               std::uint32_t* levelWidth, std::uint32_t* levelHeight);

    std::uint32_t getMipmapCount() const { return static_cast<std::uint32_t>(levels.size()); }
    std::uint32_t getValidUpTo() const { return validUpTo; }
    bool getAutoUpdate() const { return autoUpdate; }
    std::uint32_t getMinAutoLevel() const { return minAutoLevel; }

    /// The level to draw at `scale` and, optionally, the scale that remains
    /// for it: level 0 above 0.5, otherwise floor(log2(1 / scale)) capped at
    /// the last level, the last level below 2.220446049250313e-13; the
    /// remaining scale is scale * 2^level.
    int calcMipmapIndex(double scale, double* remainingScale) const;
    /// The same for the mean of two scales; each remaining scale is its own
    /// scale * 2^level.
    int calcMipmapIndex(double scaleX, double scaleY, double* remainingScaleX, double* remainingScaleY) const;

    /// Level `index`, made when missing. Reading (`TA_READ`) with automatic
    /// update recomputes it first when it is stale. Writing (`TA_WRITE`)
    /// catches up the same way and then makes every coarser level stale, so
    /// no level keeps showing the old pixels.
    std::shared_ptr<TiledImage> getMipmap(std::uint32_t index, TileAccess access);
    /// Level 0, as it is.
    const std::shared_ptr<TiledImage>& getLevel0() const { return levels.front(); }

    /// Recomputes levels first + 1 to last, each from the one before (making
    /// missing ones); a negative first means 0, a negative last the last
    /// level. Afterwards level `last` counts as valid when `first` was.
    void updateLevels(int first, int last);
    /// Refreshes, in levels start + 1 to last (negative: the last level), the
    /// part that the region (x, y, width, height) of level `start` maps to,
    /// halving the region (rounded outward) from level to level. Nothing when
    /// the region starts outside level `start`. Leaves `getValidUpTo` as it
    /// is: a caller that wrote a region of level 0 and refreshed it this way
    /// keeps the levels valid.
    void updateRegion(unsigned x, unsigned y, unsigned width, unsigned height, int start, int last);

    class RegionRefresh;
    /// The last level that is made from levels of even sizes alone (each
    /// pixel the mean of four of the finer level's), starting at level 0:
    /// the levels worth bringing up to date piece by piece as a picture
    /// arrives (`updateRegion`), while the first level of odd size, resampled
    /// through a scratch image, and the small ones after it are made when
    /// first used. 0 when level 0 itself has an odd side.
    static std::uint32_t lastEvenlyHalvedLevel(std::uint32_t width, std::uint32_t height);
    /// For a caller that wrote the whole of level 0 piece by piece (without
    /// this image's write accessors) and refreshed every piece through all
    /// levels with `updateRegion` from level 0 as it went: every level now
    /// agrees with level 0 and counts as valid. Levels not made yet stay
    /// out: validity stops before the first missing one.
    void markRegionsRefreshed();
    /// For a caller that has written a part of level 0 (without this
    /// image's write accessors) and brings the levels over that part up to
    /// date itself, piece by piece: the levels keep counting as valid as far
    /// as `level`, where they counted before the write, so that what they
    /// hold elsewhere (a preview of the whole) is drawn as it is meanwhile,
    /// not made again from a level 0 that is only partly written.
    void keepValidUpTo(std::uint32_t level);
    /// Level 0 holds nothing yet (a fresh buffer that a run is to fill):
    /// until something is written, a level obtained for writing is not first
    /// brought up to date from the finer ones, whose pixels mean nothing.
    /// The first write of any kind ends this.
    void startBlank() { blank = true; }
    /// Lets the reduced levels go (their memory with them); they are made
    /// again, from level 0, when next used.
    void releaseReducedLevels();

    /// Recomputes the whole of `destination` (level i + 1) from `source`
    /// (level i): a half-scale copy when both sides of the source are even,
    /// otherwise through a scratch image at twice the destination's
    /// resolution, halved tile by tile. Throws `Exception` kind
    /// `ET_NULL_POINTER` "NULL pointer passed to
    /// ProcessingEngine::MipMappedImage::downsample" for a null image.
    void downsample(TiledImage* source, TiledImage* destination);
    /// The same for the part of `destination` that the region (in source
    /// pixels) maps to, rounded outward; nothing for a region starting
    /// outside the source or outside level 0.
    void downsample(TiledImage* source, TiledImage* destination, unsigned x, unsigned y, unsigned width,
                    unsigned height);

    using Image::drawGL;
    void drawGL(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY, double scale) override;
    void drawGL(double x, double y, double scale) override;
    void drawGL(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY, double scaleX,
                double scaleY) override;
    void drawGL(double x, double y, double scaleX, double scaleY) override;
    void drawGLMatrix2x2(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY,
                         const double matrix[4], double scale, bool clip) override;

    /// A new mip-mapped image (automatic update) over a new level 0 made by
    /// level 0's `createImage` with the size, format, type and colour space
    /// given; it shares nothing with this image.
    std::shared_ptr<Image> createImage(unsigned width, unsigned height, PixelFormat pixelFormat,
                                       PixelElementType elementType,
                                       std::shared_ptr<RGBColourSpace> colourSpace) override;
    /// Sets it on this image and on every level made so far; later levels
    /// take it when they are made.
    void setColourSpace(std::shared_ptr<RGBColourSpace> colourSpace) override;

    ImageLocation getLocation() const override;
    bool isTiled() const override;
    bool isMipMapped() const override { return true; }
    /// The latest of this image's own and its level 0's: the reduced levels
    /// follow level 0.
    std::uint64_t getLastModification() const override;

    void copy(Image& source) override;
    void copyRegion(Image& source, int srcX, int srcY, int width, int height, int dstX, int dstY) override;
    void copyScaled(Image& source, double scaleX, double scaleY) override;
    void copyRegionScaled(Image& source, double srcX, double srcY, double srcW, double srcH, unsigned dstX,
                          unsigned dstY, double scaleX, double scaleY) override;
    using Image::copyTransformed;
    void copyTransformed(Image& source, double x, double y, const double matrix[4], double scale,
                         bool clearFirst) override;
    using Image::copyRegionTransformed;
    void copyRegionTransformed(Image& source, double srcX, double srcY, double srcW, double srcH, double dstX,
                               double dstY, const double matrix[4], double scale, bool clearFirst) override;
    void clear() override;

private:
    std::shared_ptr<TiledImage> createMipmap(std::uint32_t index);
    /// The kept scratch image when it is at least width x height; otherwise a
    /// new float one (the image's own element type when float cannot be
    /// made) of that size, tiles from the `ImageGPU` pool.
    std::shared_ptr<TiledImageGPU> getScratchImage(std::uint32_t width, std::uint32_t height);
    /// Makes the scratch image that the odd-size downsample of a rectangle
    /// of `destination` of the given size needs, unless a large enough one
    /// is kept: true when it made one.
    bool prepareScratch(const TiledImage& destination, std::uint32_t rectWidth, std::uint32_t rectHeight);
    /// Whether `prepareScratch` of the same arguments can be done now
    /// without a tile buffer that is not ready yet.
    bool isScratchReady(const TiledImage& destination, std::uint32_t rectWidth, std::uint32_t rectHeight) const;
    /// Lets level 0 catch up with its sync group and, when it was written
    /// since the levels were last brought up to date, makes them stale.
    void noticeLevel0Writes();
    /// After a write through this image's own operations.
    void level0Written();
    /// The odd-size downsample of the destination rectangle [x0, x1) x
    /// [y0, y1), tile by tile through the scratch image.
    void downsampleThroughScratch(TiledImage& source, TiledImage& destination, std::uint32_t x0, std::uint32_t y0,
                                  std::uint32_t x1, std::uint32_t y1);

    /// `downsample` of a region, the destination pixels [x0, x1) x [y0, y1)
    /// given (the rectangle the region reaches, or a part of it).
    void downsampleRect(TiledImage& source, TiledImage& destination, std::uint32_t x0, std::uint32_t y0,
                        std::uint32_t x1, std::uint32_t y1);
    /// What `updateRegion` leaves behind once every level is refreshed.
    void regionRefreshed(int start, int last);

    std::vector<std::shared_ptr<TiledImage>> levels;
    bool autoUpdate;
    std::uint32_t minAutoLevel = 0;
    std::uint32_t validUpTo = 0;
    std::shared_ptr<TiledImageGPU> scratch;
    /// Level 0's write serial when the levels were last known to agree.
    std::uint64_t level0Serial = 0;
    bool blank = false;
};

/// `MipMappedImage::updateRegion` carried out a piece at a time, for a caller
/// on an event loop's thread that must never be held for long: a piece is a
/// missing level made (its first texture taken from the pool), or the part
/// of one tile of one level that the region reaches, recomputed (with the
/// texture of that tile when it is missing). Levels are refreshed in
/// increasing order, each tile's part row by row; once the last piece is
/// done the image is left as `updateRegion` leaves it, pixel for pixel.
///
/// Refers to the image, which must outlive it; nobody may write the
/// region's pixels in level `start` meanwhile. The thread with the OpenGL
/// context only. Failures pass through as from `updateRegion`; after one the
/// refresh must not be stepped again.
class MipMappedImage::RegionRefresh
{
public:
    /// The arguments as `updateRegion` takes them; throws its "Mipmap index
    /// out of bounds" here. No OpenGL work until the first step.
    RegionRefresh(MipMappedImage& image, unsigned x, unsigned y, unsigned width, unsigned height, int start, int last);

    /// Does the next piece; true once none is left (at once, after that). A
    /// piece whose tile texture is still being made ahead
    /// (`TiledImage::isTileBufferReady`) does nothing and comes at a later
    /// call.
    bool step();
    bool isDone() const { return done; }
    /// Whether the last step did nothing for a tile texture not made yet.
    bool isWaiting() const { return waiting; }

private:
    /// Moves on to the level after `level`, or ends the refresh.
    void nextLevel();
    /// Makes the image's level `level` when it is missing: true when it did.
    bool makeLevel();

    MipMappedImage& image;
    int start;
    int last;
    /// The level being refreshed (from start + 1 up).
    int level;
    /// The region in the pixels of level `level` - 1, and the destination
    /// pixels of level `level` that it reaches.
    std::uint32_t regionX0 = 0, regionY0 = 0, regionX1 = 0, regionY1 = 0;
    std::uint32_t rectX0 = 0, rectY0 = 0, rectX1 = 0, rectY1 = 0;
    /// The tile of level `level` whose part comes next.
    std::uint32_t column = 0, row = 0;
    bool rectReady = false;
    bool done = false;
    bool waiting = false;
};
} // namespace ProcessingEngine
