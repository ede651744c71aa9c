#pragma once

namespace ProcessingEngine
{
class ImageCPU;
class TiledImageGPU;

/// Reads a rectangle of a tiled GPU image back into a CPU image tile by
/// tile, each tile whole through its texture (OpenGL converting format and
/// type to the destination's), its own part then copied into place. The
/// tiles are only held shared, as `ImageCPU::copyFromImageGPU` holds its
/// source: a read-back is no modification in their sync group. One scratch
/// image per tile size is kept for the call, so memory beyond the
/// destination stays at a few tiles.
///
/// Runs on the thread with the OpenGL context. Throws `Exception` kind
/// `ET_INVALID_PARAMETERS` when the rectangle does not lie inside both images
/// and what the tile read-backs throw.
namespace TiledImageGPUReadBack
{
void copy(TiledImageGPU& source, ImageCPU& destination, unsigned srcX, unsigned srcY, unsigned width,
          unsigned height, unsigned dstX, unsigned dstY);
} // namespace TiledImageGPUReadBack
} // namespace ProcessingEngine
