/*
 * Copies a rectangle of a tiled texture image into client memory. The copy entry point checks both
 * rectangles, locks the destination and passes its pixel layout to readRows, which does the
 * transfer for both entry points. There forEachPart cuts the rectangle along the tile grid, and a
 * lambda reads each piece, either straight into place or through a scratch buffer holding the
 * whole tile. The route is chosen once per call, from the driver's abilities and a process-wide
 * switch.
 */
#include "foundation/TiledImageGPUReadBack.h"

#include "foundation/Exception.h"
#include "foundation/GLAttribScope.h"
#include "foundation/GLException.h"
#include "foundation/GLSupport.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageCPUWriteHandle.h"
#include "foundation/ImageGPU.h"
#include "foundation/ImageGPUUseHandle.h"
#include "foundation/TiledImageGPU.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace ProcessingEngine
{
namespace
{
// The 64-bit parameters keep the sum of two 32-bit values from wrapping: 4294967295 + 2 would
// become 1 in 32 bits and pass. An empty range that starts exactly at the limit is inside.
bool inside(std::uint64_t start, std::uint64_t size, std::uint64_t limit)
{
    return start + size <= limit;
}

void throwReadBackGLError()
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        throw glErrorException(error);
}

// Atomic because the setter may run on another thread than the one reading back.
std::atomic<bool> wholeTileReadsForced{false};

bool readsTextureParts()
{
    return !wholeTileReadsForced && (GLEW_VERSION_4_5 || GLEW_ARB_get_texture_sub_image) && glGetTextureSubImage;
}

/// The tile at (column, row) as an `ImageGPU`. An allocated tile is taken as
/// it is: the border refresh `getTile` would run draws into the tile, and
/// only its own part is read.
std::shared_ptr<ImageGPU> tileAt(TiledImageGPU& source, std::uint32_t column, std::uint32_t row)
{
    std::shared_ptr<Image> tile = source.peekTile(source.calcTileArrayIndex(column, row));
    if (!tile)
        tile = source.getTile(column, row, TA_READ);
    auto gpuTile = std::dynamic_pointer_cast<ImageGPU>(tile);
    if (!gpuTile)
        throw Exception(ET_INVALID_PARAMETERS,
                        "A tile of the wrong class was passed to ProcessingEngine::TiledImageGPUReadBack::copy");
    return gpuTile;
}

/// Calls `part(tile, left, bottom, right, top)` for every tile's own part of
/// the rectangle, in image pixels, bottom tile row first.
template <class Part>
void forEachPart(TiledImageGPU& source, unsigned srcX, unsigned srcY, unsigned width, unsigned height, Part part)
{
    // Width and height must not be 0, or the last-tile expressions below could wrap. With a step
    // of 100, srcX 150 and width 100, columns 1 to 249 / 100 = 2 are visited: column 1 gives x 150
    // to 200 at tile offset 50, column 2 gives 200 to 250 at offset 0.
    const std::uint32_t stepX = source.getStepX();
    const std::uint32_t stepY = source.getStepY();
    for (std::uint32_t row = srcY / stepY; row <= (srcY + height - 1) / stepY; ++row) {
        const std::uint32_t top = std::min(srcY + height, (row + 1) * stepY);
        const std::uint32_t bottom = std::max(srcY, row * stepY);
        for (std::uint32_t column = srcX / stepX; column <= (srcX + width - 1) / stepX; ++column) {
            const std::uint32_t right = std::min(srcX + width, (column + 1) * stepX);
            const std::uint32_t left = std::max(srcX, column * stepX);
            // The part receives its corner inside the tile, the same corner in image pixels, then
            // its width and height.
            part(*tileAt(source, column, row), left - column * stepX, bottom - row * stepY, left, bottom, right - left,
                 top - bottom);
        }
    }
}
} // namespace

void TiledImageGPUReadBack::readRows(TiledImageGPU& source, unsigned srcX, unsigned srcY, unsigned width,
                                     unsigned height, GLenum format, GLenum type, unsigned bytesPerPixel,
                                     std::uint8_t* firstRow, std::size_t pitch)
{
    // bytesPerPixel is tested before it divides. Dividing the pitch avoids a product that could
    // overflow: 10 pixels of 3 bytes fit a pitch of 32 (32 / 3 = 10) but not one of 29 (9). The
    // upper bound is there because setPackRows takes an int.
    if (!inside(srcX, width, source.getWidth()) || !inside(srcY, height, source.getHeight()) || bytesPerPixel < 1 ||
        pitch / bytesPerPixel < width || pitch > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw Exception(ET_INVALID_PARAMETERS,
                        "Invalid region passed to ProcessingEngine::TiledImageGPUReadBack::readRows");
    }
    // Comes after the check, so an empty rectangle outside the image still throws, and before any
    // OpenGL use.
    if (width == 0 || height == 0)
        return;
    checkGLContext();
    GLAttribScope state(0, GL_CLIENT_PIXEL_STORE_BIT);
    // The pack pitch is that of the whole destination, not of one part, so a part's rows land one
    // pitch apart and leave the bytes of neighbouring parts alone.
    setPackRows(static_cast<int>(pitch), bytesPerPixel);
    const std::size_t available = pitch * height;
    if (readsTextureParts()) {
        forEachPart(
            source, srcX, srcY, width, height,
            [&](ImageGPU& tile, unsigned tileX, unsigned tileY, unsigned x, unsigned y, unsigned w, unsigned h) {
                ImageGPUUseHandle read(tile);
                // With srcX 150, a pitch of 400 and 4 bytes a pixel, a part at x 200 and two rows
                // above srcY starts at 2 * 400 + 50 * 4 = 1000.
                const std::size_t offset = (y - srcY) * pitch + std::size_t(x - srcX) * bytesPerPixel;
                // The size argument is the room left after the offset, clamped because GLsizei is
                // a signed 32-bit type.
                glGetTextureSubImage(tile.getTexture(), 0, static_cast<GLint>(tileX), static_cast<GLint>(tileY), 0,
                                     static_cast<GLsizei>(w), static_cast<GLsizei>(h), 1, format, type,
                                     static_cast<GLsizei>(std::min<std::size_t>(available - offset,
                                                                                std::numeric_limits<GLsizei>::max())),
                                     firstRow + offset);
                throwReadBackGLError();
            });
        return;
    }
    // Without reads of texture parts each tile comes back whole, through a
    // scratch buffer per tile size.
    std::vector<std::pair<std::pair<unsigned, unsigned>, std::vector<std::uint8_t>>> scratch;
    forEachPart(source, srcX, srcY, width, height,
                [&](ImageGPU& tile, unsigned tileX, unsigned tileY, unsigned x, unsigned y, unsigned w, unsigned h) {
                    const std::size_t tilePitch = std::size_t(tile.getWidth()) * bytesPerPixel;
                    auto found = std::find_if(scratch.begin(), scratch.end(), [&](const auto& entry) {
                        return entry.first == std::make_pair(tile.getWidth(), tile.getHeight());
                    });
                    if (found == scratch.end()) {
                        scratch.emplace_back(std::make_pair(tile.getWidth(), tile.getHeight()),
                                             std::vector<std::uint8_t>(tilePitch * tile.getHeight()));
                        // Adding an entry may move the vector's storage, so the iterator is taken
                        // anew.
                        found = scratch.end() - 1;
                    }
                    std::uint8_t* whole = found->second.data();
                    {
                        // This block restores the texture binding and releases the tile before the
                        // copying below, which needs only the scratch buffer.
                        GLAttribScope texture(GL_TEXTURE_BIT);
                        ImageGPUUseHandle read(tile);
                        read.bindTexture(GL_TEXTURE0);
                        // glGetTexImage delivers the full level, borders included, so rows are
                        // packed at the tile's own pitch here.
                        setPackRows(static_cast<int>(tilePitch), bytesPerPixel);
                        glGetTexImage(tile.getTarget(), 0, format, type, whole);
                        throwReadBackGLError();
                    }
                    // Picks the tile's own part out of the scratch buffer row by row; padding at
                    // the end of destination rows is not touched.
                    for (unsigned i = 0; i < h; ++i)
                        std::copy_n(whole + (tileY + i) * tilePitch + std::size_t(tileX) * bytesPerPixel,
                                    std::size_t(w) * bytesPerPixel,
                                    firstRow + (y - srcY + i) * pitch + std::size_t(x - srcX) * bytesPerPixel);
                });
}

void TiledImageGPUReadBack::setWholeTileReadsForced(bool forced)
{
    wholeTileReadsForced = forced;
}

void TiledImageGPUReadBack::copy(TiledImageGPU& source, ImageCPU& destination, unsigned srcX, unsigned srcY,
                                 unsigned width, unsigned height, unsigned dstX, unsigned dstY)
{
    if (!inside(srcX, width, source.getWidth()) || !inside(srcY, height, source.getHeight()) ||
        !inside(dstX, width, destination.getWidth()) || !inside(dstY, height, destination.getHeight())) {
        throw Exception(ET_INVALID_PARAMETERS,
                        "Invalid region passed to ProcessingEngine::TiledImageGPUReadBack::copy");
    }
    // An empty rectangle skips the lock and the read, yet the destination still takes the colour
    // space below.
    if (width > 0 && height > 0) {
        ImageCPUWriteHandle write(destination);
        const std::size_t pitch = static_cast<std::size_t>(destination.getPitch());
        const unsigned bytesPerPixel = destination.getBytesPerPixel();
        readRows(source, srcX, srcY, width, height, destination.getPixelFormat(), destination.getPixelElementType(),
                 bytesPerPixel, destination.getPixels() + dstY * pitch + std::size_t(dstX) * bytesPerPixel, pitch);
    }
    // Reached only when the read succeeded; after an exception the destination keeps its former
    // colour space.
    destination.setColourSpace(source.getColourSpace());
}
} // namespace ProcessingEngine
