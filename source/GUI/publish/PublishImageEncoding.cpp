/*
 * Turns a picture into a PNG or JPEG file in memory and supplies what sending it takes: the bytes
 * with their length, and a file name. The bytes belong to the file object, so a caller must hold
 * that object for as long as it reads them.
 */
#include "GUI/publish/PublishImageEncoding.h"

#include "foundation/Exception.h"
#include "foundation/Image.h"
#include "foundation/ImageCPU.h"
#include "foundation/InRAMImageFile.h"

#include <FreeImage.h>

namespace GUI
{

PublishEncoding choosePublishEncoding(ProcessingEngine::PixelFormat pixelFormat, int quality)
{
    // JPEG cannot store an alpha channel, so these two formats go to PNG and ignore the quality.
    if (pixelFormat == ProcessingEngine::PF_RGBA || pixelFormat == ProcessingEngine::PF_BGRA)
        return {FIF_PNG, PNG_Z_BEST_COMPRESSION};
    // Staying within 0 to 100 matters: FreeImage reads larger values, such as 128, as named option
    // bits.
    if (quality > 99)
        quality = 100;
    else if (quality < 1)
        quality = 0;
    return {FIF_JPEG, quality};
}

std::shared_ptr<ProcessingEngine::InRAMImageFile>
encodeImageForPublishing(int quality, const std::shared_ptr<ProcessingEngine::Image>& image)
{
    if (!image)
        throw Exception(ET_NULL_POINTER, "");
    // The cast gives null for a picture that is not held in main memory.
    auto cpuImage = std::dynamic_pointer_cast<ProcessingEngine::ImageCPU>(image);
    if (!cpuImage) {
        cpuImage =
            std::make_shared<ProcessingEngine::ImageCPU>(image->getWidth(), image->getHeight(), image->getPixelFormat(),
                                                         image->getPixelElementType(), image->getColourSpace());
        cpuImage->copy(*image);
    }
    const PublishEncoding encoding = choosePublishEncoding(cpuImage->getPixelFormat(), quality);
    return cpuImage->saveToMemory(encoding.format, encoding.flags);
}

EncodedBytes getEncodedBytes(const ProcessingEngine::InRAMImageFile& file)
{
    BYTE* data = nullptr;
    DWORD length = 0;
    if (!file.getMemory() || !FreeImage_AcquireMemory(file.getMemory(), &data, &length))
        return {nullptr, 0};
    return {reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)};
}

std::string makePublishFileName(const std::string& imageName, const std::string& extension)
{
    std::string base = imageName;
    // Folders go before the extension, so that a "." in a folder name does not count:
    // "trip.2/photo" gives "photo".
    const std::size_t slash = base.find_last_of('/');
    if (slash != std::string::npos)
        base.erase(0, slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos)
        base.erase(dot);
    if (base.empty())
        base = "image";
    return base + "." + extension;
}

} // namespace GUI
