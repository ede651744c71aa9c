#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>

namespace ProcessingEngine
{
class ImageCPU;
class TiledImageGPU;

/// Reads rectangles of a tiled GPU image back into client memory, tile by
/// tile, each tile's own part (never the borders it repeats from its
/// neighbours) straight from its texture into place, OpenGL converting to
/// the format and type asked for. Drivers without reads of texture parts
/// (OpenGL 4.5 or ARB_get_texture_sub_image) read each tile whole into a
/// scratch image first, one per tile size for the call.
///
/// The tiles are only held shared, as `ImageCPU::copyFromImageGPU` holds its
/// source: a read-back is no modification in their sync group, and a tile
/// whose borders are stale is read as it is (its own part is always
/// current). A tile not allocated yet is taken from the pool as `getTile`
/// does.
///
/// Runs on the thread with the OpenGL context. Throws `Exception` kind
/// `ET_INVALID_PARAMETERS` when the rectangle does not lie inside the images,
/// `GLException` for a format or type OpenGL cannot deliver, and what
/// locking the tiles throws.
namespace TiledImageGPUReadBack
{
/// Into `destination` at (dstX, dstY); it then carries the source's colour
/// space.
void copy(TiledImageGPU& source, ImageCPU& destination, unsigned srcX, unsigned srcY, unsigned width, unsigned height,
          unsigned dstX, unsigned dstY);

/// Into rows `pitch` bytes apart, the rectangle's lowest row (smallest y)
/// first at `firstRow`, each pixel `bytesPerPixel` bytes of `format` and
/// `type` (GL pixel-transfer enums). The pitch is at least a row's pixels
/// and may be padded as FreeImage pads rows (see `setPackRows`).
void readRows(TiledImageGPU& source, unsigned srcX, unsigned srcY, unsigned width, unsigned height, GLenum format,
              GLenum type, unsigned bytesPerPixel, std::uint8_t* firstRow, std::size_t pitch);

/// With true, every read takes the whole-tile route even where the driver
/// reads texture parts (tests force it so that both routes stay covered).
/// Process-wide; false at start.
void setWholeTileReadsForced(bool forced);
} // namespace TiledImageGPUReadBack
} // namespace ProcessingEngine
