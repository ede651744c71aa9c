#pragma once

#include "foundation/JPEGRowEncoder.h"

namespace ProcessingEngine
{
class Image;
class TiledImageGPU;

/// Writes a rectangle of a tiled GPU image as a JPEG without a flat copy of
/// the picture: the rectangle is read back in bands of a few dozen rows from
/// the top (each tile's part straight from its texture, four bytes a pixel),
/// and while the next band is read back a worker thread compresses the
/// previous one with `JPEGRowEncoder`. Two bands exist at a time.
///
/// Runs on the thread with the OpenGL context, which also calls the sink
/// (while it waits for the worker, so the file is written alongside the
/// encoding). The file is what `ImageCPU::saveToMemory` writes for a copy of
/// the rectangle at the same quality. Throws `FileSaveException` code 4 when
/// encoding or the sink fails, and what the read-back and the sink throw;
/// the worker has stopped by then and nothing more reaches the sink.
namespace TiledJPEGWriter
{
/// Whether `image` is a tiled GPU image of 8-bit colour (RGB or BGR, with or
/// without alpha).
bool canWrite(const Image& image);

/// Writes the rectangle (x, y, width, height), which must lie inside the
/// image, at `quality` (1 to 100; 0 means 86).
void write(TiledImageGPU& source, unsigned x, unsigned y, unsigned width, unsigned height, int quality,
           const JPEGRowEncoder::Sink& sink);
} // namespace TiledJPEGWriter
} // namespace ProcessingEngine
