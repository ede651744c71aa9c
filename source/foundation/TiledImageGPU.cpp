/*
 * Keeps an image as a grid of `ImageGPU` tiles and fills it by uploading CPU tiles or by drawing
 * into the tiles with OpenGL. Uploads run in one go in a constructor, row by row with a callback,
 * or in small timed pieces through `Upload`, which can go on to refresh the reduced levels. Copies
 * and border refreshes cut their target into per-tile rectangles and draw each through
 * `TileRenderer`, which binds a tile to a pooled frame buffer. Border flags from the base tell
 * which overlap strips must be redrawn from the right, lower and diagonal neighbours.
 */
#include "foundation/TiledImageGPU.h"

#include "foundation/Exception.h"
#include "foundation/GLCopyState.h"
#include "foundation/GLFrameBuffer.h"
#include "foundation/GLFrameBufferCache.h"
#include "foundation/GLFrameBufferUseHandle.h"
#include "foundation/ImageBufferCacheBase.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/ImageGPUWriteHandle.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageCPU.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <typeinfo>

namespace ProcessingEngine
{
namespace
{
constexpr std::uint32_t kGPUTileSize = TiledImageGPU::kTileSize;
constexpr std::uint32_t kGPUOverlap = TiledImageGPU::kTileOverlap;

/// Renders into tiles one after the other through pooled frame buffers of the
/// tiles' sizes; consecutive tiles of one size share the frame buffer, which
/// stays open between them.
class TileRenderer
{
public:
    TileRenderer() : pool(GLFrameBufferCache::getInstance()) {}
    ~TileRenderer() { close(); }
    TileRenderer(const TileRenderer&) = delete;
    TileRenderer& operator=(const TileRenderer&) = delete;

    /// Attaches the tile (locked exclusively by its write handle) and lets
    /// `draw` render into it; the viewport is the tile.
    template <class Draw>
    void render(ImageGPU& tile, Draw draw)
    {
        // The frame buffer must be open before the tile is attached to it. The write handle is
        // local, so the tile's lock ends with this call, while the frame buffer stays open for the
        // next tile.
        open(static_cast<int>(tile.getWidth()), static_cast<int>(tile.getHeight()));
        ImageGPUWriteHandle write(tile);
        write.attachToFrameBuffer(&*handle);
        draw();
    }

    void close()
    {
        // The handle was built on `*frameBuffer`, so it must go before the reference that keeps
        // the frame buffer alive.
        handle.reset();
        frameBuffer.reset();
    }

private:
    void open(int width, int height)
    {
        // Tiles of 1000 x 1000 in sequence keep one frame buffer; a last column cut to 500 x 1000
        // needs another, and the start of the next row changes back.
        if (frameBuffer && frameBuffer->getWidth() == width && frameBuffer->getHeight() == height)
            return;
        close();
        frameBuffer = pool->getFrameBuffer(GL_RGBA, width, height, nullptr);
        handle.emplace(*frameBuffer);
    }

    std::shared_ptr<GLFrameBufferCache> pool;
    std::shared_ptr<GLFrameBuffer> frameBuffer;
    std::optional<GLFrameBufferUseHandle> handle;
};

// Returns a plain reference that owns nothing: the tile must be kept alive by the caller's pointer
// or by the image for as long as the result is used. A null pointer fails the cast and throws as
// well.
ImageGPU& asImageGPU(const std::shared_ptr<Image>& tile, const char* operation)
{
    auto* gpu = dynamic_cast<ImageGPU*>(tile.get());
    if (!gpu)
        throw Exception(ET_INVALID_PARAMETERS, std::string("A tile that is not an ImageGPU was met in ") + operation);
    return *gpu;
}
} // namespace

TiledImageGPU::TiledImageGPU(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat,
                             PixelElementType elementType, bool skipTextureParameters,
                             std::shared_ptr<RGBColourSpace> colourSpace, std::shared_ptr<ImageBufferCacheBase> pool)
    : TiledImageGPU(width, height, pixelFormat, elementType, kGPUTileSize, kGPUTileSize, kGPUOverlap,
                    skipTextureParameters, std::move(colourSpace), std::move(pool))
{}

TiledImageGPU::TiledImageGPU(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat,
                             PixelElementType elementType, std::uint32_t tileWidth, std::uint32_t tileHeight,
                             std::uint32_t overlap, bool skipTextureParameters,
                             std::shared_ptr<RGBColourSpace> colourSpace, std::shared_ptr<ImageBufferCacheBase> pool)
    : TiledImage(width, height, pixelFormat, elementType, tileWidth, tileHeight, overlap, std::move(colourSpace),
                 std::move(pool))
{
    // `skipTextureParameters` is captured because the base is not given it; the colour space is
    // read back from the base, as the parameter has been moved from.
    allocateInitialTiles([this, skipTextureParameters] {
        allocateAllTiles(getWidth(), getHeight(), getPixelFormat(), getPixelElementType(), getStepX(), getStepY(),
                         getOverlap(), skipTextureParameters, getColourSpace());
    });
}

TiledImageGPU::TiledImageGPU(Image& source)
    : TiledImage(source.getWidth(), source.getHeight(), source.getPixelFormat(), source.getPixelElementType(),
                 kGPUTileSize, kGPUTileSize, kGPUOverlap, source.getColourSpace(), nullptr)
{
    // The tiles have to exist before `copy` draws the source into them. The `false` makes the
    // textures with their parameters set up as usual.
    allocateAllTiles(getWidth(), getHeight(), getPixelFormat(), getPixelElementType(), getStepX(), getStepY(),
                     getOverlap(), false, getColourSpace());
    copy(source);
}

TiledImageGPU::TiledImageGPU(TiledImageCPU& source)
    : TiledImage(source.getWidth(), source.getHeight(), source.getPixelFormat(), source.getPixelElementType(),
                 source.getStepX() + source.getOverlap(), source.getStepY() + source.getOverlap(), source.getOverlap(),
                 source.getColourSpace(), nullptr)
{
    // Converts the whole source within the constructor; `Upload` is the way to spread the same
    // work over several calls.
    convertTiles(
        source,
        [](Image& tile) -> std::shared_ptr<Image> {
            auto* cpuTile = dynamic_cast<ImageCPU*>(&tile);
            return cpuTile ? std::make_shared<ImageGPU>(*cpuTile) : nullptr;
        },
        "A tile that is not an ImageCPU was passed to ProcessingEngine::TiledImageGPU::TiledImageGPU");
}

// Sets up only the grid and leaves the tile slots unfilled; `Upload` puts the tiles in one by one.
TiledImageGPU::TiledImageGPU(TiledImageCPU& source, SameGrid)
    : TiledImage(source.getWidth(), source.getHeight(), source.getPixelFormat(), source.getPixelElementType(),
                 source.getStepX() + source.getOverlap(), source.getStepY() + source.getOverlap(), source.getOverlap(),
                 source.getColourSpace(), nullptr)
{}

// `uploaded` must not be null, since it is dereferenced here. Members are initialised in the order
// of their declaration, so `source` has to be declared ahead of `image`, which is built from it.
TiledImageGPU::Upload::Upload(std::shared_ptr<TiledImageCPU> uploaded, bool reducedLevels)
    : source(std::move(uploaded)), image(new TiledImageGPU(*source, SameGrid{}))
{
    if (reducedLevels) {
        mipMapped = std::make_shared<MipMappedImage>(image);
        lastLevel = MipMappedImage::lastEvenlyHalvedLevel(image->getWidth(), image->getHeight());
    }
    // Without levels to make there is no piece of them.
    if (lastLevel == 0)
        nextLevelTile = image->getTileCount();
}

// Two counters run to the tile count, one for the uploaded tiles and one for the tiles whose
// levels are refreshed. An image without tiles is done from the start.
bool TiledImageGPU::Upload::isDone() const
{
    return nextTile == image->getTileCount() && nextLevelTile == image->getTileCount();
}

TiledImageGPU::Upload::~Upload() = default;

// Works until the budget is used up, nothing is left or a texture is not ready, and returns
// whether the upload is complete. The clock is read only between pieces, so even a zero budget
// tries one piece, and a call can overrun by the length of its last piece.
bool TiledImageGPU::Upload::step(std::chrono::steady_clock::duration budget)
{
    const auto deadline = std::chrono::steady_clock::now() + budget;
    if (isDone())
        return true;
    do {
        // An unchanged count after the call means that the piece had to wait. Without this test
        // the loop would spin on the same texture until the deadline.
        const std::uint64_t before = piecesDone;
        if (nextTile < image->getTileCount())
            piece();
        else
            levelPiece();
        // A texture still being made ahead: the next step comes back for it.
        if (piecesDone == before)
            break;
    } while (!isDone() && std::chrono::steady_clock::now() < deadline);
    // Reached at most once, since later calls return at the top. The CPU source is let go here,
    // and the levels are declared fresh only after the last region has been computed.
    if (isDone()) {
        source.reset();
        if (mipMapped)
            mipMapped->markRegionsRefreshed();
    }
    return isDone();
}

// Advances the level refresh of one tile's region by one step. `levelRefresh` carries the state
// between calls: it is made when a region starts and dropped when the region is finished.
void TiledImageGPU::Upload::levelPiece()
{
    // The levels are refreshed only once every tile is there: a region's
    // reduced pixels that straddle a later tile's part are computed again,
    // from final pixels, when that tile's part is refreshed.
    if (!levelRefresh) {
        std::uint32_t column = 0;
        std::uint32_t row = 0;
        image->calc2DIndices(nextLevelTile, &column, &row);
        // The region is the tile's own part without the overlap, so regions meet without covering
        // each other. With a step of 1000 and a picture 1500 wide, column 1 starts at x = 1000 and
        // is min(1000, 500) = 500 wide.
        const std::uint32_t x = column * image->getStepX();
        const std::uint32_t y = row * image->getStepY();
        levelRefresh = std::make_unique<MipMappedImage::RegionRefresh>(
            *mipMapped, x, y, std::min(image->getStepX(), image->getWidth() - x),
            std::min(image->getStepY(), image->getHeight() - y), 0, static_cast<int>(lastLevel));
    }
    const bool levelDone = levelRefresh->step();
    // A waiting refresh is left in place and not counted as a piece, which makes `step` stop and
    // resume it on the next call.
    if (levelRefresh->isWaiting())
        return;
    ++piecesDone;
    if (!levelDone)
        return;
    levelRefresh.reset();
    ++nextLevelTile;
}

// Works in two phases told apart by `sourceTile`. While it is null, a call fetches the next CPU
// tile and makes an empty texture for it; while it is set, each call sends one block of rows.
// After the last row it becomes null again and `nextTile` moves on.
void TiledImageGPU::Upload::piece()
{
    auto* cpuTile = dynamic_cast<ImageCPU*>(sourceTile.get());
    if (!sourceTile) {
        sourceTile = source->getTileByIdx(nextTile, TA_READ);
        cpuTile = dynamic_cast<ImageCPU*>(sourceTile.get());
        if (!cpuTile) {
            // Must be cleared before the throw: were it kept, the next call would take it for a
            // tile already begun and use the null `cpuTile`. `nextTile` stays, so a new call meets
            // the same tile again.
            sourceTile.reset();
            throw Exception(ET_INVALID_PARAMETERS, "A tile that is not an ImageCPU was passed to "
                                                   "ProcessingEngine::TiledImageGPU::Upload");
        }
        // Its texture still being made ahead: the piece comes later.
        if (!ImageGPU::isTextureReady(cpuTile->getWidth(), cpuTile->getHeight(), cpuTile->getPixelFormat(),
                                      cpuTile->getPixelElementType())) {
            // Forgetting the tile without raising `piecesDone` lets the next call fetch the same
            // index and ask again.
            sourceTile.reset();
            return;
        }
        // Making the texture counts as a piece of its own, so that the deadline is looked at
        // before the first rows are sent.
        image->setTile(nextTile,
                       std::make_shared<ImageGPU>(cpuTile->getWidth(), cpuTile->getHeight(), cpuTile->getPixelFormat(),
                                                  cpuTile->getPixelElementType(), false, cpuTile->getColourSpace()));
        nextRow = 0;
        ++piecesDone;
        return;
    }
    // The product is formed in `std::size_t` to keep it from wrapping in 32 bits, and the lower
    // bound of 1 prevents a division by zero for a tile without width.
    const std::size_t rowBytes =
        std::max<std::size_t>(1, std::size_t{cpuTile->getWidth()} * cpuTile->getBytesPerPixel());
    // At least one row is offered even if a row is larger than `kPieceBytes`, and no more than
    // remain. For example, with rows of 8000 bytes and a piece size of 100000, a tile 30 rows high
    // goes up as 12, 12 and 6 rows.
    const auto rows = static_cast<unsigned>(
        std::min<std::size_t>(cpuTile->getHeight() - nextRow, std::max<std::size_t>(1, kPieceBytes / rowBytes)));
    // The static cast relies on the slot still holding the `ImageGPU` that an earlier call of this
    // method put there.
    static_cast<ImageGPU&>(*image->peekTile(nextTile)).uploadRows(*cpuTile, nextRow, rows);
    nextRow += rows;
    ++piecesDone;
    // The test for equality is enough because `rows` was capped at what remained, so `nextRow`
    // cannot pass the height.
    if (nextRow == cpuTile->getHeight()) {
        sourceTile.reset();
        ++nextTile;
    }
}

TiledImageGPU::TiledImageGPU(TiledImageCPU& source, const std::function<void(std::uint32_t row)>& beforeRow)
    : TiledImage(source.getWidth(), source.getHeight(), source.getPixelFormat(), source.getPixelElementType(),
                 source.getStepX() + source.getOverlap(), source.getStepY() + source.getOverlap(), source.getOverlap(),
                 source.getColourSpace(), nullptr)
{
    // A tile's borders repeat pixels of the tile rows with higher indices,
    // which are final by the time its own row is taken.
    for (std::uint32_t row = getRows(); row-- > 0;) {
        // Called before any source tile of this row is read, so the callback can still finish the
        // row's pixels. With three rows it is called for 2, 1 and 0.
        beforeRow(row);
        for (std::uint32_t column = 0; column < getColumns(); ++column) {
            const std::uint32_t index = calcTileArrayIndex(column, row);
            auto* cpuTile = dynamic_cast<ImageCPU*>(source.getTileByIdx(index, TA_READ).get());
            if (!cpuTile)
                throw Exception(
                    ET_INVALID_PARAMETERS,
                    "A tile that is not an ImageCPU was passed to ProcessingEngine::TiledImageGPU::TiledImageGPU");
            setTile(index, std::make_shared<ImageGPU>(*cpuTile));
        }
    }
}

// Leaves the tile slots unfilled; `makeTileRow` and `makeTile` fill them later, in whatever order
// the caller needs.
TiledImageGPU::TiledImageGPU(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat,
                             PixelElementType elementType, std::shared_ptr<RGBColourSpace> colourSpace, TileRowsLater)
    : TiledImage(width, height, pixelFormat, elementType, kGPUTileSize, kGPUTileSize, kGPUOverlap,
                 std::move(colourSpace), nullptr)
{}

void TiledImageGPU::makeTileRow(std::uint32_t row)
{
    calcTileArrayIndex(0, row);
    for (std::uint32_t column = 0; column < getColumns(); ++column)
        makeTile(column, row);
}

void TiledImageGPU::makeTile(std::uint32_t column, std::uint32_t row)
{
    const std::uint32_t index = calcTileArrayIndex(column, row);
    // A tile already there is kept with its pixels, so a repeated call, or `makeTileRow` after
    // single calls of `makeTile`, does no harm to what was drawn.
    if (peekTile(index))
        return;
    setTile(index, std::make_shared<ImageGPU>(cutTileSize(getWidth(), getStepX(), getOverlap(), column),
                                              cutTileSize(getHeight(), getStepY(), getOverlap(), row), getPixelFormat(),
                                              getPixelElementType(), false, getColourSpace()));
}

// Tells whether `makeTile` could go ahead without waiting for a texture; a tile that exists needs
// none. The sizes and format asked for must stay the same as those `makeTile` uses, or the answer
// is about a different texture.
bool TiledImageGPU::isTileTextureReady(std::uint32_t column, std::uint32_t row) const
{
    if (peekTile(calcTileArrayIndex(column, row)))
        return true;
    return ImageGPU::isTextureReady(cutTileSize(getWidth(), getStepX(), getOverlap(), column),
                                    cutTileSize(getHeight(), getStepY(), getOverlap(), row), getPixelFormat(),
                                    getPixelElementType());
}

TiledImageGPU::~TiledImageGPU() = default;

void TiledImageGPU::allocateAllTiles(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat,
                                     PixelElementType elementType, std::uint32_t stepX, std::uint32_t stepY,
                                     std::uint32_t overlap, bool skipTextureParameters,
                                     std::shared_ptr<RGBColourSpace> colourSpace)
{
    allocateCutTiles(width, height, stepX, stepY, overlap, [&](std::uint32_t tileWidth, std::uint32_t tileHeight) {
        return std::make_shared<ImageGPU>(tileWidth, tileHeight, pixelFormat, elementType, skipTextureParameters,
                                          colourSpace);
    });
}

std::shared_ptr<Image> TiledImageGPU::createImage(unsigned width, unsigned height, PixelFormat pixelFormat,
                                                  PixelElementType elementType,
                                                  std::shared_ptr<RGBColourSpace> colourSpace)
{
    return std::make_shared<TiledImageGPU>(width, height, pixelFormat, elementType, false, std::move(colourSpace),
                                           ImageBufferCacheBase::findCache(typeid(ImageGPU)));
}

// Meant for a caller about to use `createImage`, so it looks up the same pool and names the same
// default grid. Format and element type are taken from this image, so the answer fits only a new
// image that shares them. With no pool registered the answer is true.
bool TiledImageGPU::isNewImageReady(unsigned width, unsigned height) const
{
    const auto pool = ImageBufferCacheBase::findCache(typeid(ImageGPU));
    return !pool || isFirstTileReady(*pool, width, height, getPixelFormat(), getPixelElementType(), kGPUTileSize,
                                     kGPUTileSize, kGPUOverlap);
}

std::shared_ptr<Image> TiledImageGPU::createImageWithCache(unsigned width, unsigned height, PixelFormat pixelFormat,
                                                           PixelElementType elementType,
                                                           std::shared_ptr<ImageBufferCacheBase> pool,
                                                           std::shared_ptr<RGBColourSpace> colourSpace)
{
    if (!pool || pool->getImageType() != typeid(ImageGPU))
        throw Exception(ET_INVALID_PARAMETERS, "ImageBufferCache of the wrong type");
    return std::make_shared<TiledImageGPU>(width, height, pixelFormat, elementType, false, std::move(colourSpace),
                                           std::move(pool));
}

// Redraws each tile from the source at scale 1. Copying an image onto itself returns early, as
// does an image without tiles.
void TiledImageGPU::copy(Image& source)
{
    if (&source == this || getTileCount() == 0)
        return;
    const std::uint32_t stepX = getStepX();
    const std::uint32_t stepY = getStepY();
    const double sourceWidth = source.getWidth();
    const double sourceHeight = source.getHeight();
    noteWritten();
    {
        GLCopyState state;
        // Declared after `state`, so at the end of the block the renderer closes its frame buffer
        // first and `state` is destroyed after it.
        TileRenderer renderer;
        for (std::uint32_t r = 0; r < getRows(); ++r) {
            for (std::uint32_t c = 0; c < getColumns(); ++c) {
                const std::uint32_t index = calcTileArrayIndex(c, r);
                ImageGPU& tile = asImageGPU(obtainTile(index), "ProcessingEngine::TiledImageGPU::copy");
                // The source part this tile covers, borders included, drawn
                // unscaled to the tile's corner. Drawing only that part (not
                // the whole source moved by the tile's origin) keeps a CPU
                // source from being sent whole for every tile; it stops at the
                // source's edge, where a tile may reach past the picture.
                const double x = double(c) * stepX;
                const double y = double(r) * stepY;
                // Doubles let the difference go negative where unsigned values would wrap. For a
                // source 1800 wide, a tile starting at x = 2000 gets w = -200 and nothing is
                // drawn; one starting at 1000 gets at most 800.
                const double w = std::min<double>(tile.getWidth(), sourceWidth - x);
                const double h = std::min<double>(tile.getHeight(), sourceHeight - y);
                renderer.render(tile, [&] {
                    if (w > 0.0 && h > 0.0)
                        source.drawGL(x, y, w, h, 0.0, 0.0, 1.0);
                });
                // The drawing covered the border strips too, so this tile's flags are settled once
                // it has been rendered, not left for `syncTileBorders` to redraw.
                settleBorderFlags(index);
            }
        }
    }
    setColourSpace(source.getColourSpace());
}

// Clips the request, finds the tiles under the target rectangle and draws the matching piece of
// the source into each. A request with nothing left after clipping returns before the colour space
// is changed.
void TiledImageGPU::copyRegionScaled(Image& source, double srcX, double srcY, double srcW, double srcH, unsigned dstX,
                                     unsigned dstY, double scaleX, double scaleY)
{
    // The two zeros are the target width and height; `clipScaledCopy` fills them in and trims the
    // other values, so the code below must read `copy` and not the parameters.
    ScaledCopy copy{srcX, srcY, srcW, srcH, dstX, dstY, 0, 0, scaleX, scaleY};
    if (!clipScaledCopy(source, copy))
        return;
    setColourSpace(source.getColourSpace());
    const std::int64_t stepX = getStepX();
    const std::int64_t stepY = getStepY();
    const auto firstColumn = static_cast<std::uint32_t>(copy.dstX / stepX);
    // The last pixel counts, not the one after it. With a step of 1000, a target at 900 that is
    // 100 wide ends at pixel 999 and stays in column 0; at 300 wide it ends at 1199 and reaches
    // column 1.
    const auto lastColumn = static_cast<std::uint32_t>((copy.dstX + copy.dstW - 1) / stepX);
    const auto firstRow = static_cast<std::uint32_t>(copy.dstY / stepY);
    const auto lastRow = static_cast<std::uint32_t>((copy.dstY + copy.dstH - 1) / stepY);
    calcTileArrayIndex(firstColumn, firstRow);
    calcTileArrayIndex(lastColumn, lastRow);

    if (firstColumn == lastColumn && firstRow == lastRow) {
        ImageGPU& tile =
            asImageGPU(getTile(firstColumn, firstRow, TA_WRITE), "ProcessingEngine::TiledImageGPU::copyRegionScaled");
        // The tile expects positions relative to its own corner: with a step of 1000, a target x
        // of 1300 lies in column 1 at 300.
        tile.copyRegionScaled(source, copy.x, copy.y, copy.width, copy.height,
                              static_cast<unsigned>(copy.dstX - firstColumn * stepX),
                              static_cast<unsigned>(copy.dstY - firstRow * stepY), scaleX, scaleY);
        return;
    }

    GLCopyState state(GL_VIEWPORT_BIT);
    TileRenderer renderer;
    double curY = copy.y;
    std::int64_t remainingH = copy.dstH;
    for (std::uint32_t r = firstRow; r <= lastRow; ++r) {
        // Only the first row starts inside a tile; later rows start at 0. With a step of 1000, a
        // target y of 900, a height of 300 and a scale of 2, the first row takes 100 target rows
        // from 50 source rows, and the second takes 200 from 100.
        const std::int64_t yIn = r == firstRow ? copy.dstY - r * stepY : 0;
        const std::int64_t rowDstH = std::min(stepY - yIn, remainingH);
        const double rowSrcH = rowDstH / scaleY;
        double curX = copy.x;
        std::int64_t remainingW = copy.dstW;
        for (std::uint32_t c = firstColumn; c <= lastColumn; ++c) {
            const std::int64_t xIn = c == firstColumn ? copy.dstX - c * stepX : 0;
            const std::int64_t colDstW = std::min(stepX - xIn, remainingW);
            const double colSrcW = colDstW / scaleX;
            // Taken for writing: the neighbours that repeat this tile's own
            // part go stale; its own borders are left to the refresh.
            ImageGPU& tile = asImageGPU(getTile(c, r, TA_WRITE), "ProcessingEngine::TiledImageGPU::copyRegionScaled");
            // The pieces are whole pixels: nothing is added to their size, so
            // that a source drawn with glDrawPixels, whose scissor box rounds
            // half a pixel up, writes nothing outside the rectangle.
            renderer.render(tile, [&] {
                // `drawGL` takes the size in target pixels, and the scale relates it to the
                // source, hence `colDstW` and not `colSrcW`.
                source.drawGL(curX, curY, double(colDstW), double(rowDstH), double(xIn), double(yIn), scaleX, scaleY);
            });
            // The source position keeps its fraction: at a scale of 3, 100 target pixels advance
            // it by 33.33, and the next tile continues from there without a seam. The target count
            // stays in whole pixels.
            curX += colSrcW;
            remainingW -= colDstW;
        }
        curY += rowSrcH;
        remainingH -= rowDstH;
    }
}

namespace
{
/// Draws into the attached tile at (dstX, dstY) a fillW x fillH block from the
/// corner of `neighbour`, pixel for pixel: what the neighbour has, its last
/// column and row repeated over the rest. The repeats sample between the
/// centre of the last texel and the texture's edge, where linear filtering
/// gives that texel alone.
void drawClamped(Image& neighbour, std::uint32_t fillW, std::uint32_t fillH, double dstX, double dstY)
{
    const double nW = neighbour.getWidth();
    const double nH = neighbour.getHeight();
    if (fillW == 0 || fillH == 0 || nW == 0 || nH == 0)
        return;
    // For a strip 2 wide beside a neighbour 1 wide, `copyW` is 1 and `restW` is 1. The repeat then
    // starts at source x = 0.5 with a scale of 1 / 0.5 = 2, so its single pixel samples at 0.75,
    // past the texel's centre.
    const double copyW = std::min<double>(fillW, nW);
    const double copyH = std::min<double>(fillH, nH);
    const double restW = fillW - copyW;
    const double restH = fillH - copyH;
    neighbour.drawGL(0.0, 0.0, copyW, copyH, dstX, dstY, 1.0, 1.0);
    if (restW > 0.0)
        neighbour.drawGL(nW - 0.5, 0.0, restW, copyH, dstX + copyW, dstY, restW / 0.5, 1.0);
    if (restH > 0.0)
        neighbour.drawGL(0.0, nH - 0.5, copyW, restH, dstX, dstY + copyH, 1.0, restH / 0.5);
    // Where the neighbour is too small both ways, its last texel alone fills the remaining block.
    if (restW > 0.0 && restH > 0.0)
        neighbour.drawGL(nW - 0.5, nH - 0.5, restW, restH, dstX + copyW, dstY + copyH, restW / 0.5, restH / 0.5);
}
} // namespace

// Redraws the stale overlap strips of one tile from its neighbours, and only those whose flag is
// set.
void TiledImageGPU::syncTileBorders(std::uint32_t column, std::uint32_t row)
{
    const std::uint32_t index = calcTileArrayIndex(column, row);
    const std::uint8_t flags = getBorderFlags(index);
    if (flags == 0)
        return;
    // A tile that does not exist is not created just for its borders; its flags stay set for
    // later.
    const std::shared_ptr<Image> tilePointer = peekTile(index);
    if (!tilePointer)
        return;
    ImageGPU& tile = asImageGPU(tilePointer, "ProcessingEngine::TiledImageGPU::syncTileBorders");
    // In the draws below, `ownW` and `ownH` are where the tile's own part ends and the strips
    // begin, while `fillW` and `fillH` are the strips' thickness.
    const BorderGeometry border = borderGeometry(tile);

    // Cleared first: a neighbour that catches up with its sync group while it
    // is drawn marks this tile again, and that mark must stay.
    clearBorderFlags(index);
    try {
        TileRenderer renderer;
        renderer.render(tile, [&] {
            GLCopyState state;
            if (flags & kStaleRight) {
                // Where `neighbourTile` yields null, nothing is drawn and the flag remains
                // cleared.
                if (const auto right = neighbourTile(column, row, 1, 0))
                    drawClamped(*right, border.fillW, border.ownH, border.ownW, 0.0);
            }
            if (flags & kStaleBottom) {
                if (const auto lower = neighbourTile(column, row, 0, 1))
                    drawClamped(*lower, border.ownW, border.fillH, 0.0, border.ownH);
            }
            // The corner block touches neither of the two strips above, whose lengths stop at
            // `ownH` and `ownW`, so the diagonal neighbour has to supply it.
            if (flags & kStaleCorner) {
                if (const auto corner = neighbourTile(column, row, 1, 1))
                    drawClamped(*corner, border.fillW, border.fillH, border.ownW, border.ownH);
            }
        });
    } catch (...) {
        // A failed draw may have left strips undone, so the flags cleared above are handed back
        // and a later refresh can try again.
        restoreBorderFlags(index, flags);
        throw;
    }
}
} // namespace ProcessingEngine
