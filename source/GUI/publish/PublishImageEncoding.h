#pragma once

#include "foundation/PixelFormat.h"

#include <cstddef>
#include <memory>
#include <string>

namespace ProcessingEngine
{
class Image;
class InRAMImageFile;
} // namespace ProcessingEngine

namespace GUI
{

/// How a picture is encoded for publishing: a FreeImage format id and its
/// save flags.
struct PublishEncoding
{
    int format;
    int flags;
};

/// PNG at best compression (format 13, flags 9) when `pixelFormat` has an
/// alpha channel (RGBA or BGRA); else JPEG (format 2) with `quality` as the
/// flags, clamped: above 99 gives 100, below 1 gives 0 (the encoder's
/// default quality).
PublishEncoding choosePublishEncoding(ProcessingEngine::PixelFormat pixelFormat, int quality);

/// Encodes `image` in memory as `choosePublishEncoding` says. An image in
/// main memory is encoded as it is; any other is first copied into one of the
/// same size, format, type and colour space (a graphics-card image is read
/// back, so its OpenGL context must be current). A null image throws
/// `Exception` of kind `ET_NULL_POINTER`; encoding failures pass on as the
/// encoder's `FileSaveException`.
std::shared_ptr<ProcessingEngine::InRAMImageFile>
encodeImageForPublishing(int quality, const std::shared_ptr<ProcessingEngine::Image>& image);

/// The encoded bytes of `file` and their count, straight from its memory
/// (valid while the file lives and is not written to); a null pointer and 0
/// when they cannot be had.
struct EncodedBytes
{
    const char* data;
    std::size_t length;
};
EncodedBytes getEncodedBytes(const ProcessingEngine::InRAMImageFile& file);

/// The name a published picture is sent under: `imageName`'s last path
/// component (folders stay on this machine) without the part from its last
/// "." on, "image" when that leaves nothing, then "." and `extension`. So
/// "holiday.photo.png" with "jpg" gives "holiday.photo.jpg" and ".png" gives
/// "image.jpg".
std::string makePublishFileName(const std::string& imageName, const std::string& extension);

} // namespace GUI
