/*
 * Checks how a picture is turned into the bytes and the file name that are published.
 * choosePublishEncoding picks the format and encoder flags from the pixel format and quality,
 * encodeImageForPublishing applies them to an image in memory, and makePublishFileName gives the
 * name the extension of the encoded file. Small generated gradients serve as pictures, so no files
 * are needed.
 */
#include "GUI/publish/PublishImageEncoding.h"

#include "foundation/Exception.h"
#include "foundation/ImageCPU.h"
#include "foundation/InRAMImageFile.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using ProcessingEngine::ImageCPU;
using ProcessingEngine::PixelFormat;

namespace
{

/// A small gradient of `format` (three or four 8-bit components).
std::shared_ptr<ImageCPU> makeGradient(PixelFormat format)
{
    auto image = std::make_shared<ImageCPU>(40, 30, format, ProcessingEngine::PET_UINT8, nullptr);
    for (unsigned y = 0; y < 30; ++y)
        for (unsigned x = 0; x < 40; ++x) {
            // Rows are addressed by the pitch, which may be larger than the width times the bytes
            // per pixel.
            std::uint8_t* pixel = image->getPixels() + y * image->getPitch() + x * image->getBytesPerPixel();
            // The largest values are 39 * 6 = 234 and 29 * 8 = 232, so no component wraps around
            // in its byte.
            const std::uint8_t values[4] = {static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8), 90,
                                            200};
            // Copies three bytes for RGB, leaving out the 200, and four with alpha. A format of
            // more than four bytes per pixel would read past the array.
            std::memcpy(pixel, values, image->getBytesPerPixel());
        }
    return image;
}

std::string bytesOf(const ProcessingEngine::InRAMImageFile& file)
{
    const GUI::EncodedBytes bytes = GUI::getEncodedBytes(file);
    // The length is passed because encoded data holds zero bytes. The string is a copy, so callers
    // may hand in a temporary file object.
    return std::string(bytes.data, bytes.length);
}

} // namespace

TEST(PublishImageEncoding, Format_PNGWithAlphaElseJPEGWithClampedQuality)
{
    // The quality is clamped to 0 to 100 and becomes the JPEG flags: 150 gives 100 and -5 gives 0.
    // With alpha the quality plays no part, and the flags are 9, the highest zlib level of
    // FreeImage's PNG encoder.
    const struct
    {
        PixelFormat format;
        int quality;
        int fif;
        int flags;
    } rows[] = {
        {ProcessingEngine::PF_RGB, 90, FIF_JPEG, 90},     {ProcessingEngine::PF_BGR, 150, FIF_JPEG, 100},
        {ProcessingEngine::PF_RGB, 100, FIF_JPEG, 100},   {ProcessingEngine::PF_RGB, 99, FIF_JPEG, 99},
        {ProcessingEngine::PF_RGB, 1, FIF_JPEG, 1},       {ProcessingEngine::PF_RGB, -5, FIF_JPEG, 0},
        {ProcessingEngine::PF_GRAYSCALE, 0, FIF_JPEG, 0}, {ProcessingEngine::PF_RGBA, 90, FIF_PNG, 9},
        {ProcessingEngine::PF_BGRA, 150, FIF_PNG, 9},     {ProcessingEngine::PF_BGRA, 0, FIF_PNG, 9},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.format) + " at " + std::to_string(row.quality));
        const GUI::PublishEncoding encoding = GUI::choosePublishEncoding(row.format, row.quality);
        EXPECT_EQ(encoding.format, row.fif);
        EXPECT_EQ(encoding.flags, row.flags);
    }
}

TEST(PublishImageEncoding, CPUImages_EncodedAsJPEGOrPNG)
{
    const auto rgb = GUI::encodeImageForPublishing(90, makeGradient(ProcessingEngine::PF_RGB));
    EXPECT_EQ(rgb->getMIMEType(), "image/jpeg");
    EXPECT_EQ(rgb->getExtension(), "jpg");
    const auto bgra = GUI::encodeImageForPublishing(90, makeGradient(ProcessingEngine::PF_BGRA));
    EXPECT_EQ(bgra->getMIMEType(), "image/png");
    EXPECT_EQ(bgra->getExtension(), "png");

    // Quality 150 is quality 100: the same bytes as the encoder gives at 100,
    // and not those of its default quality.
    const auto picture = makeGradient(ProcessingEngine::PF_RGB);
    const std::string over = bytesOf(*GUI::encodeImageForPublishing(150, picture));
    EXPECT_EQ(over, bytesOf(*picture->saveToMemory(FIF_JPEG, 100)));
    // Without this line the test would also pass if the encoder ignored the quality and gave the
    // same bytes for both settings.
    EXPECT_NE(over, bytesOf(*picture->saveToMemory(FIF_JPEG, 0)));
}

TEST(PublishImageEncoding, NullImage_Refused)
{
    try {
        GUI::encodeImageForPublishing(90, nullptr);
        // Reached when the null pointer is accepted; FAIL ends the test there.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
    }
}

TEST(PublishImageEncoding, FileName_BaseNameWithTheEncodedExtension)
{
    // What follows the last dot is replaced, so "holiday.photo.png" keeps its first dot. Folders
    // are dropped, which keeps private folder names out of what is sent. If nothing is left before
    // the dot or after the last slash, "image" is used.
    const struct
    {
        const char* imageName;
        const char* extension;
        const char* sent;
    } rows[] = {
        {"holiday.photo.png", "jpg", "holiday.photo.jpg"},
        {"photo.tif", "jpg", "photo.jpg"},
        {".png", "jpg", "image.jpg"},
        {".jpg", "png", "image.png"},
        {"", "jpg", "image.jpg"},
        {"no extension", "jpg", "no extension.jpg"},
        {"/home/someone/Private Trips/beach.png", "jpg", "beach.jpg"},
        {"/home/someone/.hidden/", "jpg", "image.jpg"},
        {"Été à Zürich.png", "png", "Été à Zürich.png"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.imageName);
        EXPECT_EQ(GUI::makePublishFileName(row.imageName, row.extension), row.sent);
    }
}
