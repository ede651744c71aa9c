#include "foundation/DecoderBandSource.h"

#include "foundation/BitmapMemory.h"
#include "foundation/DecoderRowStream.h"
#include "foundation/FileLoadException.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageFileReader.h"
#include "foundation/TimeLeft.h"

#include <FreeImage.h>

#include <algorithm>

namespace ProcessingEngine
{
DecoderBandSource::DecoderBandSource(std::string path, std::chrono::steady_clock::duration stallLimit)
    : path(std::move(path)),
      stallLimit((stallLimit != std::chrono::steady_clock::duration{}
                      ? stallLimit
                      : std::chrono::steady_clock::duration(std::chrono::seconds(ImageFileReader::kDecodeSeconds)))
                     .count())
{}

DecoderBandSource::~DecoderBandSource() = default;

bool DecoderBandSource::open(Header& header)
{
    ImageFileReader::Control control;
    control.timeLimit = std::chrono::milliseconds(
        std::max<std::int64_t>(1, TimeLeft::wholeMilliseconds(std::chrono::steady_clock::duration(stallLimit.load()))));
    control.cancelled = &stopped;
    control.delivered = delivered;
    {
        const ImageFileReader::ControlScope scope(control);
        stream = ImageFileReader::openRows(path);
    }
    const DecoderRowStream::Layout& layout = stream->readLayout();
    // The layout as `ImageCPU` takes a bitmap of it, read off a bitmap of one
    // pixel of that layout.
    const BitmapMemory::Pointer shape(FreeImage_AllocateT(static_cast<FREE_IMAGE_TYPE>(layout.imageType), 1, 1,
                                                          static_cast<int>(layout.bitsPerPixel), layout.redMask,
                                                          layout.greenMask, layout.blueMask));
    header.width = layout.width;
    header.height = layout.height;
    header.format = ImageCPU::pixelFormatOf(shape.get());
    header.type = ImageCPU::elementTypeOf(shape.get());
    header.holdsWholePicture = false;
    header.orientation = stream->getOrientation();
    // Rows of whole bytes a pixel, as every layout `ImageCPU` takes has:
    // anything else is a decoder that lost its way.
    if (header.format == PF_UNKNOWN || header.type == PET_UNKNOWN || layout.bitsPerPixel % 8 != 0 ||
        std::uint64_t{layout.bitsPerPixel / 8} * layout.width != layout.rowBytes)
        throw FileLoadException(FileLoadException::CORRUPT);
    return true;
}

bool DecoderBandSource::read(std::uint8_t* const* rows, unsigned count)
{
    stream->readRows(rows, count);
    return true;
}

bool DecoderBandSource::finish()
{
    stream->finish();
    return true;
}

void DecoderBandSource::end()
{
    // A decoder still running is killed.
    stream.reset();
}
} // namespace ProcessingEngine
