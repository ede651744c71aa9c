/*
 * Keeps a picture together with a chain of smaller copies, each about half the size of the one
 * before, and draws a reduced view from the copy nearest above the wanted size. Level 0 is the
 * picture itself; the others are created when first asked for and computed one from the next.
 * `validUpTo` tells how far down the chain the levels agree, and `level0Serial` is compared with
 * level 0's write serial to notice writes made directly to it. Writes lower `validUpTo`, and
 * `updateLevels` raises it after recomputing. `RegionRefresh` recomputes just a rectangle, in
 * small steps a caller can spread out.
 */
#include "foundation/MipMappedImage.h"

#include "foundation/Exception.h"
#include "foundation/ImageBufferCacheBase.h"
#include "foundation/ImageGPU.h"
#include "foundation/ImageSyncGroupEntry.h"
#include "foundation/LockKey.h"
#include "foundation/TiledImageGPU.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

namespace ProcessingEngine
{
namespace
{
// Below this scale the drawing methods draw nothing, and `calcMipmapIndex` answers with the last
// level instead of taking a reciprocal.
constexpr double kMipMinScale = 2.220446049250313e-13;
constexpr const char* kOutOfBounds = "Mipmap index out of bounds";
constexpr const char* kNullDownsample = "NULL pointer passed to ProcessingEngine::MipMappedImage::downsample";

/// Checks a range of level indices against the number of levels and puts a
/// negative end at the first or last level.
void resolveLevelRange(int count, int& first, int& last)
{
    // Only indices past the end are errors. With 8 levels, (-1, -1) becomes 0 to 7 and (2, -1)
    // becomes 2 to 7, while 8 at either end throws before anything is changed.
    if (first >= count || last >= count)
        throw Exception(ET_INVALID_PARAMETERS, kOutOfBounds);
    if (first < 0)
        first = 0;
    if (last < 0)
        last = count - 1;
}

/// The base-2 exponent of a value taken as single precision; sizes and
/// reciprocal scales are compared in that precision.
int exponentOf(double value)
{
    const float single = static_cast<float>(value);
    // Written as a negated test so that NaN gives -1 as well as zero and negative values; `ilogb`
    // of those would return special values unfit for use as a level.
    if (!(single > 0.0f))
        return -1;
    return std::ilogb(single);
}

/// scale * 2^level, the shift taken modulo 32 as an unsigned shift would.
double shifted(double scale, int level)
{
    return scale * static_cast<double>(1u << (static_cast<unsigned>(level) & 31u));
}

/// A rectangle of destination pixels [x0, x1) x [y0, y1).
struct PixelRect
{
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};
} // namespace

// The base class is initialised before the body can test `level0`, so each argument guards against
// null itself and the exception follows from the body.
MipMappedImage::MipMappedImage(std::shared_ptr<TiledImage> level0, bool autoUpdate)
    : Image(level0 ? level0->getWidth() : 0, level0 ? level0->getHeight() : 0,
            level0 ? level0->getPixelFormat() : PF_UNKNOWN, level0 ? level0->getPixelElementType() : PET_UNKNOWN,
            level0 ? level0->getColourSpace() : nullptr),
      autoUpdate(autoUpdate)
{
    if (!level0)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to ProcessingEngine::MipMappedImage::MipMappedImage");
    // Reduced levels are computed on the graphics card; a picture kept in
    // main memory has its one level.
    const std::uint32_t count = level0->getLocation() == IL_GPU ? calcMipmapCount(width, height) : 1;
    // Writes made before this point belong to the starting state and must not count as new ones in
    // `noticeLevel0Writes`.
    level0Serial = level0->getWriteSerial();
    // Entries above 0 start as null pointers. Level 0 is set here and stays set, which the other
    // methods rely on when they use `levels[0]` without a test.
    levels.resize(count);
    levels[0] = std::move(level0);
}

// Callers may write to level 0 directly, without passing through this object, so the later of both
// times counts.
std::uint64_t MipMappedImage::getLastModification() const
{
    return std::max(Image::getLastModification(), levels.front()->getLastModification());
}

MipMappedImage::~MipMappedImage()
{
    scratch.reset();
    levels.clear();
}

// Goes by the longer side and stops the chain before its smallest sizes: 800 x 600 has exponent 9,
// giving 8 levels, the last of them 6 x 4. An empty picture gives -2 and still gets one level.
std::uint32_t MipMappedImage::calcMipmapCount(std::uint32_t width, std::uint32_t height)
{
    // Signed: a 1 x 1 picture gives 0 - 1 before the maximum with 1.
    const int count = std::max(exponentOf(width), exponentOf(height)) - 1;
    return static_cast<std::uint32_t>(std::max(1, count));
}

// Works from the full size, not from the previous level, and never goes below 1 on a side. 800 x
// 600 at index 3 gives 100 x 75; a width of 5 at index 1 gives floor(5.5 / 2) = 2. Either output
// pointer may be null.
void MipMappedImage::calcMipmapSize(std::uint32_t width, std::uint32_t height, std::uint32_t index,
                                    std::uint32_t* levelWidth, std::uint32_t* levelHeight)
{
    const double divisor = std::ldexp(1.0, static_cast<int>(index));
    if (levelWidth)
        *levelWidth = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::floor((width + 0.5) / divisor)));
    if (levelHeight)
        *levelHeight = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::floor((height + 0.5) / divisor)));
}

int MipMappedImage::calcMipmapIndex(double scale, double* remainingScale) const
{
    const int last = static_cast<int>(levels.size()) - 1;
    int level = 0;
    if (scale < kMipMinScale)
        level = last;
    else if (scale > 0.5)
        level = 0;
    else
        level = std::min(exponentOf(1.0 / scale), last);
    if (remainingScale)
        *remainingScale = shifted(scale, level);
    return level;
}

// One level has to serve both axes, so their mean chooses it. Scales 0.2 and 0.6 average 0.4,
// which gives level 1 and remaining scales 0.4 and 1.2: the less reduced axis may then be
// enlarged.
int MipMappedImage::calcMipmapIndex(double scaleX, double scaleY, double* remainingScaleX,
                                    double* remainingScaleY) const
{
    const int level = calcMipmapIndex((scaleX + scaleY) / 2.0, nullptr);
    if (remainingScaleX)
        *remainingScaleX = shifted(scaleX, level);
    if (remainingScaleY)
        *remainingScaleY = shifted(scaleY, level);
    return level;
}

// ---- Levels

std::shared_ptr<TiledImage> MipMappedImage::createMipmap(std::uint32_t index)
{
    if (index >= levels.size())
        throw Exception(ET_INVALID_PARAMETERS, kOutOfBounds);
    std::uint32_t w = 0, h = 0;
    calcMipmapSize(width, height, index, &w, &h);
    // Level 0 makes the new level, so it is of the kind level 0 creates. Its pixels are not
    // computed here; `updateLevels` or the caller has to fill it.
    auto level =
        std::dynamic_pointer_cast<TiledImage>(levels[0]->createImage(w, h, pixelFormat, elementType, getColourSpace()));
    if (!level)
        throw Exception(ET_UNKNOWN,
                        "INTERNAL ERROR: level 0 of a ProcessingEngine::MipMappedImage made an untiled level");
    levels[index] = level;
    return level;
}

// Returns a level, brought up to date first where automatic updating applies. With `validUpTo` at
// 0, reading level 3 computes 1, 2 and 3; writing level 1 afterwards lowers `validUpTo` to 1, so
// the next read of 3 recomputes 2 and 3. The write itself happens after the return, so the level
// is marked in advance.
std::shared_ptr<TiledImage> MipMappedImage::getMipmap(std::uint32_t index, TileAccess access)
{
    if (index >= levels.size())
        throw Exception(ET_INVALID_PARAMETERS, kOutOfBounds);
    if (!levels[index])
        createMipmap(index);
    // Must come before the tests of `blank` and `validUpTo`, since it may change both. A request
    // for level 0 skips it: nothing coarser is read, and the next request for a reduced level
    // catches up.
    if (index > 0)
        noticeLevel0Writes();
    if (blank && access == TA_WRITE) {
        // Nothing to catch up from: this level is the first written.
        blank = false;
        validUpTo = index;
        return levels[index];
    }
    // Starts at the last level that agrees, so levels that are still good are not computed again.
    // Levels up to `minAutoLevel` are handed out as they are.
    if (autoUpdate && index > minAutoLevel && validUpTo < index)
        updateLevels(static_cast<int>(validUpTo), static_cast<int>(index));
    // The caller writes this level: the coarser ones no longer agree with it.
    if (access == TA_WRITE)
        validUpTo = std::min(validUpTo, index);
    return levels[index];
}

// Compares serials to find writes that did not go through this object. Taking the tile locks may
// wait for a thread that holds one exclusively.
void MipMappedImage::noticeLevel0Writes()
{
    TiledImage& level0 = *levels[0];
    // A sync group brings a tile up to date when it is locked; the reduced
    // levels are computed from level 0, so its tiles catch up first.
    for (std::uint32_t i = 0; i < level0.getTileCount(); ++i) {
        const std::shared_ptr<Image> tile = level0.peekTile(i);
        if (tile && tile->getSyncGroupEntry()) {
            // The lock is wanted only for its effect on the tile and ends with this block. It must
            // precede the serial comparison, so that a write it causes is seen now and not after
            // the levels were computed.
            LockKey key(*tile, LT_SHARED);
        }
    }
    if (level0.getWriteSerial() != level0Serial) {
        blank = false;
        level0Serial = level0.getWriteSerial();
        // When automatic updating starts at a higher level, a write of level 0 leaves `validUpTo`
        // alone.
        if (minAutoLevel == 0)
            validUpTo = 0;
    }
}

// Follows each write this object passes on to level 0. Recording the new serial keeps
// `noticeLevel0Writes` from counting the same write a second time.
void MipMappedImage::level0Written()
{
    blank = false;
    level0Serial = levels[0]->getWriteSerial();
    if (minAutoLevel == 0)
        validUpTo = 0;
}

// Computes the levels after `first` up to `last`, each from its predecessor. Level `first` is the
// source and is only created when absent, not recomputed. Negative ends mean the first and last
// level.
void MipMappedImage::updateLevels(int first, int last)
{
    resolveLevelRange(static_cast<int>(levels.size()), first, last);
    noticeLevel0Writes();
    if (!levels[static_cast<std::size_t>(first)])
        createMipmap(static_cast<std::uint32_t>(first));
    for (int i = first + 1; i <= last; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (!levels[index])
            createMipmap(static_cast<std::uint32_t>(i));
        // Ascending order matters: each result is the source of the next pass.
        downsample(levels[index - 1].get(), levels[index].get());
    }
    if (!(last < static_cast<int>(minAutoLevel))) {
        // The range counts as agreeing only if it began at a level that did. With `validUpTo` at
        // 1, updating 3 to 5 derives 4 and 5 from a level 3 that may be stale, so `validUpTo`
        // stays 1.
        if (first <= static_cast<int>(validUpTo) && static_cast<int>(validUpTo) < last)
            validUpTo = static_cast<std::uint32_t>(last);
    }
}

// Runs a `RegionRefresh` to its end in one call. A step that reports waiting is simply tried again
// at once, so this returns normally only when the region is finished.
void MipMappedImage::updateRegion(unsigned x, unsigned y, unsigned regionWidth, unsigned regionHeight, int start,
                                  int last)
{
    RegionRefresh refresh(*this, x, y, regionWidth, regionHeight, start, last);
    while (!refresh.step()) {
    }
}

// Settles the bookkeeping after a region was carried from `start` to `last`. A start at or above
// `minAutoLevel` leaves `validUpTo` as it was, because refreshing the changed part keeps agreeing
// levels in agreement.
void MipMappedImage::regionRefreshed(int start, int last)
{
    if (start < static_cast<int>(minAutoLevel)) {
        // With `minAutoLevel` 2 and `validUpTo` 4, refreshing 0 to 1 lowers `validUpTo` to 0,
        // while refreshing 0 to 3 sets it to 2.
        if (last < static_cast<int>(minAutoLevel) && start < static_cast<int>(validUpTo))
            validUpTo = static_cast<std::uint32_t>(start);
        if (last >= static_cast<int>(minAutoLevel))
            validUpTo = minAutoLevel;
    }
    // The caller brought the levels up to date with its write of level 0.
    if (start == 0)
        level0Serial = levels[0]->getWriteSerial();
}

// ---- A region refreshed a piece at a time

MipMappedImage::RegionRefresh::RegionRefresh(MipMappedImage& image, unsigned x, unsigned y, unsigned width,
                                             unsigned height, int start, int last)
    : image(image), start(start), last(last)
{
    // Resolves the members, not the parameters of the same names, since later steps read the
    // members. The region's ends are then added in 64 bits, so a huge width is capped instead of
    // wrapping round to a small end.
    resolveLevelRange(static_cast<int>(image.levels.size()), this->start, this->last);
    level = this->start;
    regionX0 = x;
    regionY0 = y;
    // Cut to the start level once it exists (the first step).
    regionX1 = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{x} + width, std::numeric_limits<std::uint32_t>::max()));
    regionY1 = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{y} + height, std::numeric_limits<std::uint32_t>::max()));
}

// True means this step is used up, either by creating the level or by finding its buffer not ready
// (`waiting` is then set). The caller returns and comes back later; once the level exists the
// answer is false and work goes on.
bool MipMappedImage::RegionRefresh::makeLevel()
{
    if (image.levels[static_cast<std::size_t>(level)])
        return false;
    std::uint32_t w = 0, h = 0;
    calcMipmapSize(image.width, image.height, static_cast<std::uint32_t>(level), &w, &h);
    waiting = !image.levels[0]->isNewImageReady(w, h);
    if (!waiting)
        image.createMipmap(static_cast<std::uint32_t>(level));
    return true;
}

// Carries the region over to the level just finished, where it is the source region of the next.
// Rounding is outward: halving 100 pixels to 50 turns 3 to 10 into 1 to 5. Must run before `level`
// advances, as both sizes come from the current pair.
void MipMappedImage::RegionRefresh::nextLevel()
{
    // The next region is the destination rectangle the region reached,
    // whether or not anything was drawn into it.
    const TiledImage& source = *image.levels[static_cast<std::size_t>(level) - 1];
    const TiledImage& destination = *image.levels[static_cast<std::size_t>(level)];
    const double rx = double(destination.getWidth()) / source.getWidth();
    const double ry = double(destination.getHeight()) / source.getHeight();
    regionX0 = static_cast<std::uint32_t>(std::floor(regionX0 * rx));
    regionY0 = static_cast<std::uint32_t>(std::floor(regionY0 * ry));
    regionX1 = std::min(destination.getWidth(), static_cast<std::uint32_t>(std::ceil(regionX1 * rx)));
    regionY1 = std::min(destination.getHeight(), static_cast<std::uint32_t>(std::ceil(regionY1 * ry)));
    ++level;
    rectReady = false;
    if (level > last || regionX0 >= regionX1 || regionY0 >= regionY1) {
        image.regionRefreshed(start, last);
        done = true;
    }
}

// Does at most one costly piece per call: creating a level, the scratch image or a tile, or
// drawing one tile's part. Returns true when the whole refresh is finished; after false, `waiting`
// tells whether the piece was put off. Position and rectangle live in members, so the next call
// resumes there.
bool MipMappedImage::RegionRefresh::step()
{
    waiting = false;
    if (done)
        return true;
    // Passed only once, because `level` moves beyond `start` at its end. From then on `level` is
    // the destination and `level - 1` its source.
    if (level == start) {
        // The start level itself, then the region cut to it.
        if (makeLevel())
            return false;
        const TiledImage& startLevel = *image.levels[static_cast<std::size_t>(start)];
        // A region wholly outside the start level ends the refresh without `regionRefreshed`, so
        // `validUpTo` and the serial stay untouched.
        if (regionX0 >= startLevel.getWidth() || regionY0 >= startLevel.getHeight()) {
            done = true;
            return true;
        }
        regionX1 = std::min(regionX1, startLevel.getWidth());
        regionY1 = std::min(regionY1, startLevel.getHeight());
        ++level;
        if (level > last || regionX0 >= regionX1 || regionY0 >= regionY1) {
            image.regionRefreshed(start, last);
            done = true;
            return true;
        }
    }
    if (makeLevel())
        return false;
    TiledImage& source = *image.levels[static_cast<std::size_t>(level) - 1];
    TiledImage& destination = *image.levels[static_cast<std::size_t>(level)];
    // Worked out once per level and kept over the calls that draw its tiles; `nextLevel` clears
    // the flag.
    if (!rectReady) {
        rectReady = true;
        const std::uint32_t sW = source.getWidth();
        const std::uint32_t sH = source.getHeight();
        rectX0 = rectY0 = rectX1 = rectY1 = 0;
        // As `downsample` of a region: nothing for a region outside level 0
        // or the source.
        if (regionX0 < image.width && regionY0 < image.height && regionX0 < sW && regionY0 < sH) {
            const double rx = double(destination.getWidth()) / sW;
            const double ry = double(destination.getHeight()) / sH;
            rectX0 = static_cast<std::uint32_t>(std::floor(regionX0 * rx));
            rectY0 = static_cast<std::uint32_t>(std::floor(regionY0 * ry));
            rectX1 = std::min(destination.getWidth(),
                              static_cast<std::uint32_t>(std::ceil(std::min<std::uint64_t>(regionX1, sW) * rx)));
            rectY1 = std::min(destination.getHeight(),
                              static_cast<std::uint32_t>(std::ceil(std::min<std::uint64_t>(regionY1, sH) * ry)));
        }
        if (rectX0 >= rectX1 || rectY0 >= rectY1) {
            nextLevel();
            return done;
        }
        // The tile holding the rectangle's first pixel. Tiles are then visited row by row.
        column = rectX0 / destination.getStepX();
        row = rectY0 / destination.getStepY();
        // A level made through the scratch image: its texture is a piece of
        // its own, made before the first tile's part.
        if (source.getWidth() % 2 != 0 || source.getHeight() % 2 != 0) {
            if (!image.isScratchReady(destination, rectX1 - rectX0, rectY1 - rectY0)) {
                // The scratch check must be repeated at the next call, so the rectangle is marked
                // as not ready and computed afresh.
                rectReady = false;
                waiting = true;
                return false;
            }
            if (image.prepareScratch(destination, rectX1 - rectX0, rectY1 - rectY0))
                return false;
        }
    }
    // One tile's part: its texture first, as a piece of its own.
    const std::uint32_t stepX = destination.getStepX();
    const std::uint32_t stepY = destination.getStepY();
    // Once allocated, the tile is found here by the next call, which then draws into it.
    if (!destination.peekTile(destination.calcTileArrayIndex(column, row))) {
        // A texture still being made ahead: the piece comes at a later call.
        waiting = !destination.isTileBufferReady(column, row);
        if (!waiting)
            destination.allocateTile(column, row);
        return false;
    }
    // Draws the overlap of tile and rectangle. With a step of 256 and a rectangle from 100 to 600,
    // columns 0, 1 and 2 draw 100 to 256, 256 to 512 and 512 to 600.
    image.downsampleRect(source, destination, std::max(rectX0, column * stepX), std::max(rectY0, row * stepY),
                         std::min(rectX1, (column + 1) * stepX), std::min(rectY1, (row + 1) * stepY));
    if ((column + 1) * stepX < rectX1) {
        ++column;
        return false;
    }
    // Back to the rectangle's first column, not to column 0, for the next row.
    column = rectX0 / stepX;
    if ((row + 1) * stepY < rectY1) {
        ++row;
        return false;
    }
    nextLevel();
    return done;
}

// Tells how far the chain goes before an odd side forces the detour through the scratch image. 800
// x 600 passes 400 x 300 and 200 x 150 and stops at 100 x 75, giving 3; level 4 would be the first
// to need the scratch.
std::uint32_t MipMappedImage::lastEvenlyHalvedLevel(std::uint32_t width, std::uint32_t height)
{
    const std::uint32_t count = calcMipmapCount(width, height);
    std::uint32_t last = 0;
    std::uint32_t w = width;
    std::uint32_t h = height;
    while (last + 1 < count && w % 2 == 0 && h % 2 == 0) {
        ++last;
        calcMipmapSize(width, height, last, &w, &h);
    }
    return last;
}

// Takes the unbroken run of existing levels as agreeing: with 0, 1, 2 and 4 present the result is
// 2. Existence is the only test, so the caller must have refreshed them all.
void MipMappedImage::markRegionsRefreshed()
{
    std::uint32_t last = 0;
    while (last + 1 < levels.size() && levels[last + 1])
        ++last;
    validUpTo = last;
    level0Serial = levels[0]->getWriteSerial();
}

// Accepts the caller's word that the levels up to `level` match the current level 0. Storing the
// serial keeps earlier writes from resetting that.
void MipMappedImage::keepValidUpTo(std::uint32_t level)
{
    validUpTo = std::min(level, static_cast<std::uint32_t>(levels.size() - 1));
    level0Serial = levels[0]->getWriteSerial();
}

// Drops this object's references only; a level somebody else still holds lives on.
void MipMappedImage::releaseReducedLevels()
{
    for (std::size_t i = 1; i < levels.size(); ++i)
        levels[i].reset();
    // Without this, `getMipmap` would create a released level anew and hand it out unfilled as up
    // to date.
    validUpTo = 0;
}

void MipMappedImage::downsample(TiledImage* source, TiledImage* destination)
{
    if (!source || !destination)
        throw Exception(ET_NULL_POINTER, kNullDownsample);
    const std::uint32_t sW = source->getWidth();
    const std::uint32_t sH = source->getHeight();
    if (sW % 2 == 0 && sH % 2 == 0) {
        // Drawn at exactly 0.5, each destination pixel's sample falls on the
        // corner of the 2 x 2 source pixels it covers: linear filtering gives
        // their mean.
        destination->copyScaled(*source, double(destination->getWidth()) / sW, double(destination->getHeight()) / sH);
        return;
    }
    downsampleThroughScratch(*source, *destination, 0, 0, destination->getWidth(), destination->getHeight());
}

// The region is given in source pixels. Going from 75 to 37 wide, source pixels 10 to 20 map to
// 4.93 and 9.87, so destination pixels 4 to 10 are redrawn.
void MipMappedImage::downsample(TiledImage* source, TiledImage* destination, unsigned x, unsigned y,
                                unsigned regionWidth, unsigned regionHeight)
{
    if (!source || !destination)
        throw Exception(ET_NULL_POINTER, kNullDownsample);
    // The start must lie inside both level 0 and the source; anything else, like an empty region,
    // is quietly ignored.
    if (x >= width || y >= height || x >= source->getWidth() || y >= source->getHeight() || regionWidth == 0 ||
        regionHeight == 0)
        return;
    const std::uint32_t sW = source->getWidth();
    const std::uint32_t sH = source->getHeight();
    const double rx = double(destination->getWidth()) / sW;
    const double ry = double(destination->getHeight()) / sH;
    const std::uint64_t endX = std::min<std::uint64_t>(std::uint64_t{x} + regionWidth, sW);
    const std::uint64_t endY = std::min<std::uint64_t>(std::uint64_t{y} + regionHeight, sH);
    // The destination pixels whose samples reach into the region, rounded
    // outward.
    PixelRect rect{static_cast<std::uint32_t>(std::floor(x * rx)), static_cast<std::uint32_t>(std::floor(y * ry)),
                   std::min(destination->getWidth(), static_cast<std::uint32_t>(std::ceil(endX * rx))),
                   std::min(destination->getHeight(), static_cast<std::uint32_t>(std::ceil(endY * ry)))};
    if (rect.empty())
        return;
    downsampleRect(*source, *destination, rect.x0, rect.y0, rect.x1, rect.y1);
}

// The rectangle is in destination pixels and must not be empty. Dividing by the ratios finds its
// source part: at 0.5, destination 10 to 20 reads source 20 to 40.
void MipMappedImage::downsampleRect(TiledImage& source, TiledImage& destination, std::uint32_t x0, std::uint32_t y0,
                                    std::uint32_t x1, std::uint32_t y1)
{
    const std::uint32_t sW = source.getWidth();
    const std::uint32_t sH = source.getHeight();
    if (sW % 2 == 0 && sH % 2 == 0) {
        const double rx = double(destination.getWidth()) / sW;
        const double ry = double(destination.getHeight()) / sH;
        destination.copyRegionScaled(source, x0 / rx, y0 / ry, (x1 - x0) / rx, (y1 - y0) / ry, x0, y0, rx, ry);
        return;
    }
    downsampleThroughScratch(source, destination, x0, y0, x1, y1);
}

void MipMappedImage::downsampleThroughScratch(TiledImage& source, TiledImage& destination, std::uint32_t x0,
                                              std::uint32_t y0, std::uint32_t x1, std::uint32_t y1)
{
    // The source is resampled to exactly twice the destination's resolution,
    // then halved as an even level would be. A quarter of a destination tile
    // at a time, so the scratch image (of floats, four times the bytes of a
    // picture pixel) never exceeds one tile: a whole tile's scratch would hold
    // four, made on the first draw of a picture of odd size. Each destination
    // tile receives its own parts, the borders follow through the refresh.
    const double rx = double(destination.getWidth()) / source.getWidth();
    const double ry = double(destination.getHeight()) / source.getHeight();
    const std::uint32_t stepX = std::max<std::uint32_t>(1, destination.getStepX() / 2);
    const std::uint32_t stepY = std::max<std::uint32_t>(1, destination.getStepY() / 2);
    // The differences are unsigned, so the rectangle must not be empty. The scratch may come back
    // larger than asked; just its corner at 0, 0 is used.
    const std::shared_ptr<TiledImageGPU> work =
        getScratchImage(2 * std::min(stepX, x1 - x0), 2 * std::min(stepY, y1 - y0));
    try {
        for (std::uint32_t r = y0 / stepY; r * stepY < y1; ++r) {
            for (std::uint32_t c = x0 / stepX; c * stepX < x1; ++c) {
                const std::uint32_t ax = std::max(x0, c * stepX);
                const std::uint32_t bx = std::min(x1, (c + 1) * stepX);
                const std::uint32_t ay = std::max(y0, r * stepY);
                const std::uint32_t by = std::min(y1, (r + 1) * stepY);
                if (ax >= bx || ay >= by)
                    continue;
                // The source part starts exactly where destination pixel ax
                // does; a start rounded to whole source pixels would shift
                // every tile but the first.
                work->copyRegionScaled(source, ax / rx, ay / ry, (bx - ax) / rx, (by - ay) / ry, 0, 0, 2.0 * rx,
                                       2.0 * ry);
                // The part now holds exactly two scratch pixels per destination pixel: for 75 to
                // 37, 75 source pixels became 74 and are halved to 37.
                destination.copyRegionScaled(*work, 0.0, 0.0, 2.0 * (bx - ax), 2.0 * (by - ay), ax, ay, 0.5, 0.5);
            }
        }
    } catch (...) {
        // The scratch image itself stays for reuse; its tiles are given back after a failure as
        // well as after success.
        work->deallocateAllTiles();
        throw;
    }
    work->deallocateAllTiles();
}

// Asks for the size that `prepareScratch` and `downsampleThroughScratch` compute, so the three
// formulas must change together. With a step of 256, a rectangle 100 wide needs 200 and one 500
// wide needs 256. With no pool there is nothing to wait for, and the answer is true.
bool MipMappedImage::isScratchReady(const TiledImage& destination, std::uint32_t rectWidth,
                                    std::uint32_t rectHeight) const
{
    const std::uint32_t width = 2 * std::min(std::max<std::uint32_t>(1, destination.getStepX() / 2), rectWidth);
    const std::uint32_t height = 2 * std::min(std::max<std::uint32_t>(1, destination.getStepY() / 2), rectHeight);
    if (scratch && scratch->getWidth() >= width && scratch->getHeight() >= height)
        return true;
    const auto pool = ImageBufferCacheBase::findCache(typeid(ImageGPU));
    return !pool || TiledImage::isFirstTileReady(*pool, width, height, pixelFormat, PET_FLOAT, 1024, 1024, 0);
}

// True when a scratch image was made, which ends the caller's step; false when the present one is
// large enough.
bool MipMappedImage::prepareScratch(const TiledImage& destination, std::uint32_t rectWidth, std::uint32_t rectHeight)
{
    // The largest scratch `downsampleThroughScratch` asks for over such a
    // rectangle; its buffer stays in the pool after it is made.
    const std::uint32_t width = 2 * std::min(std::max<std::uint32_t>(1, destination.getStepX() / 2), rectWidth);
    const std::uint32_t height = 2 * std::min(std::max<std::uint32_t>(1, destination.getStepY() / 2), rectHeight);
    if (scratch && scratch->getWidth() >= width && scratch->getHeight() >= height)
        return false;
    getScratchImage(width, height);
    return true;
}

// Reuses the scratch image if it is large enough in both directions, otherwise replaces it with
// one of exactly the requested size. The member changes only after construction has succeeded.
std::shared_ptr<TiledImageGPU> MipMappedImage::getScratchImage(std::uint32_t scratchWidth, std::uint32_t scratchHeight)
{
    if (scratch && scratch->getWidth() >= scratchWidth && scratch->getHeight() >= scratchHeight)
        return scratch;
    const auto pool = ImageBufferCacheBase::findCache(typeid(ImageGPU));
    try {
        scratch = std::make_shared<TiledImageGPU>(scratchWidth, scratchHeight, pixelFormat, PET_FLOAT, 1024, 1024, 0,
                                                  false, getColourSpace(), pool);
    } catch (const Exception&) {
        // No float textures here: the image's own element type will do.
        scratch = std::make_shared<TiledImageGPU>(scratchWidth, scratchHeight, pixelFormat, elementType, 1024, 1024, 0,
                                                  false, getColourSpace(), pool);
    }
    return scratch;
}

// ---- Drawing

void MipMappedImage::drawGL(double x, double y, double scale)
{
    if (scale < kMipMinScale)
        return;
    double remaining = 0.0;
    const int level = calcMipmapIndex(scale, &remaining);
    // Read access, so drawing may compute levels but does not mark coarser ones as outdated.
    getMipmap(static_cast<std::uint32_t>(level), TA_READ)->drawGL(x, y, remaining);
}

// The source position is in level 0 pixels and has to be converted. `scale / remaining` is 1 /
// 2^level: at scale 0.2 the level is 2 and 400 becomes 100. Destination values pass through
// unchanged.
void MipMappedImage::drawGL(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY, double scale)
{
    if (scale < kMipMinScale)
        return;
    double remaining = 0.0;
    const int level = calcMipmapIndex(scale, &remaining);
    getMipmap(static_cast<std::uint32_t>(level), TA_READ)
        ->drawGL(srcX * scale / remaining, srcY * scale / remaining, dstW, dstH, dstX, dstY, remaining);
}

void MipMappedImage::drawGL(double x, double y, double scaleX, double scaleY)
{
    if (scaleX < kMipMinScale || scaleY < kMipMinScale)
        return;
    double remainingX = 0.0, remainingY = 0.0;
    const int level = calcMipmapIndex(scaleX, scaleY, &remainingX, &remainingY);
    getMipmap(static_cast<std::uint32_t>(level), TA_READ)->drawGL(x, y, remainingX, remainingY);
}

// Both quotients equal 1 / 2^level even when the scales differ, because one level serves both
// axes.
void MipMappedImage::drawGL(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY, double scaleX,
                            double scaleY)
{
    if (scaleX < kMipMinScale || scaleY < kMipMinScale)
        return;
    double remainingX = 0.0, remainingY = 0.0;
    const int level = calcMipmapIndex(scaleX, scaleY, &remainingX, &remainingY);
    getMipmap(static_cast<std::uint32_t>(level), TA_READ)
        ->drawGL(srcX * scaleX / remainingX, srcY * scaleY / remainingY, dstW, dstH, dstX, dstY, remainingX,
                 remainingY);
}

// Only `scale` chooses the level; the matrix is handed on as it is and does not influence the
// choice.
void MipMappedImage::drawGLMatrix2x2(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY,
                                     const double matrix[4], double scale, bool clip)
{
    if (scale < kMipMinScale)
        return;
    double remaining = 0.0;
    const int level = calcMipmapIndex(scale, &remaining);
    getMipmap(static_cast<std::uint32_t>(level), TA_READ)
        ->drawGLMatrix2x2(srcX * scale / remaining, srcY * scale / remaining, dstW, dstH, dstX, dstY, matrix, remaining,
                          clip);
}

// ---- Other image operations

std::shared_ptr<Image> MipMappedImage::createImage(unsigned newWidth, unsigned newHeight, PixelFormat newFormat,
                                                   PixelElementType newType,
                                                   std::shared_ptr<RGBColourSpace> colourSpace)
{
    // A new level 0: sharing this one would let writes to the "new" image
    // overwrite this picture.
    auto level0 = std::dynamic_pointer_cast<TiledImage>(
        levels[0]->createImage(newWidth, newHeight, newFormat, newType, std::move(colourSpace)));
    if (!level0)
        throw Exception(ET_UNKNOWN,
                        "INTERNAL ERROR: level 0 of a ProcessingEngine::MipMappedImage made an untiled image");
    // The new image updates its levels automatically, whatever the setting of this one.
    return std::make_shared<MipMappedImage>(std::move(level0), true);
}

void MipMappedImage::setColourSpace(std::shared_ptr<RGBColourSpace> colourSpace)
{
    Image::setColourSpace(std::move(colourSpace));
    // Levels not yet created are skipped; `createMipmap` gives them the current colour space.
    // `getColourSpace` is used because the parameter has been moved from.
    for (const auto& level : levels) {
        if (level)
            level->setColourSpace(getColourSpace());
    }
}

ImageLocation MipMappedImage::getLocation() const
{
    return levels[0]->getLocation();
}

bool MipMappedImage::isTiled() const
{
    return levels[0]->isTiled();
}

// As with the other writing operations below, only level 0 is written, and `level0Written` must
// follow the write because it records the serial the write left behind.
void MipMappedImage::copy(Image& source)
{
    levels[0]->copy(source);
    level0Written();
}

void MipMappedImage::copyRegion(Image& source, int srcX, int srcY, int regionWidth, int regionHeight, int dstX,
                                int dstY)
{
    levels[0]->copyRegion(source, srcX, srcY, regionWidth, regionHeight, dstX, dstY);
    level0Written();
}

void MipMappedImage::copyScaled(Image& source, double scaleX, double scaleY)
{
    levels[0]->copyScaled(source, scaleX, scaleY);
    level0Written();
}

// Destination coordinates refer to level 0 pixels, as nothing is converted on the way.
void MipMappedImage::copyRegionScaled(Image& source, double srcX, double srcY, double srcW, double srcH, unsigned dstX,
                                      unsigned dstY, double scaleX, double scaleY)
{
    levels[0]->copyRegionScaled(source, srcX, srcY, srcW, srcH, dstX, dstY, scaleX, scaleY);
    level0Written();
}

void MipMappedImage::copyTransformed(Image& source, double x, double y, const double matrix[4], double scale,
                                     bool clearFirst)
{
    levels[0]->copyTransformed(source, x, y, matrix, scale, clearFirst);
    level0Written();
}

void MipMappedImage::copyRegionTransformed(Image& source, double srcX, double srcY, double srcW, double srcH,
                                           double dstX, double dstY, const double matrix[4], double scale,
                                           bool clearFirst)
{
    levels[0]->copyRegionTransformed(source, srcX, srcY, srcW, srcH, dstX, dstY, matrix, scale, clearFirst);
    level0Written();
}

// Reduced levels keep their old pixels until they are recomputed from the cleared level 0.
void MipMappedImage::clear()
{
    levels[0]->clear();
    level0Written();
}
} // namespace ProcessingEngine
