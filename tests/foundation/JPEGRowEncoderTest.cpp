/*
 * Checks the row-wise JPEG encoder against FreeImage as a reference and then at its limits. One
 * formula fills both an image of the program and a FreeImage bitmap, and the two encoded files
 * must be equal byte for byte. The other tests cover which flags and pixel layouts are taken, and
 * that bad sizes, a failing sink or a wrong number of rows end in a save exception.
 */
#include "foundation/JPEGRowEncoder.h"

#include "foundation/FileSaveException.h"
#include "foundation/ImageCPU.h"
#include "foundation/InRAMImageFile.h"
#include "support/CodedImages.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using ProcessingEngine::ImageCPU;
using ProcessingEngine::JPEGRowEncoder;
using ProcessingEngine::PixelFormat;

namespace
{
/// Red, green and blue of the test picture at (x, y): varied enough that
/// every 8 x 8 block compresses differently.
std::uint8_t component(unsigned x, unsigned y, int c)
{
    // The sum wraps at 256, and the factors differ for each component, so swapped channels change
    // the picture. For example x = 2, y = 3, c = 0 gives 74 + 69 + 6 = 149.
    return static_cast<std::uint8_t>((x * (37 + 11 * c) + y * (23 + 5 * c) + (x * y) % (7 + c)) & 0xFF);
}

/// The picture in a FreeImage 24-bit bitmap filled pixel by pixel through
/// FreeImage's own component positions: the second route to the bytes.
std::vector<std::uint8_t> freeImageJPEG(unsigned width, unsigned height, int flags)
{
    FIBITMAP* bitmap = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 24);
    for (unsigned y = 0; y < height; ++y) {
        // Each row is looked up through FreeImage because its scan lines are padded to four bytes;
        // 3 * width would be the wrong step for a width such as 37.
        BYTE* row = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x) {
            row[3 * x + FI_RGBA_RED] = component(x, y, 0);
            row[3 * x + FI_RGBA_GREEN] = component(x, y, 1);
            row[3 * x + FI_RGBA_BLUE] = component(x, y, 2);
        }
    }
    std::vector<std::uint8_t> bytes = CodedImages::encodeWithFreeImage(bitmap, FIF_JPEG, flags);
    // The bitmap must be freed by hand, and only after encoding; the returned bytes are a separate
    // vector.
    FreeImage_Unload(bitmap);
    return bytes;
}

/// The picture in an `ImageCPU` of the given layout (a fourth component
/// holds a pattern of its own, which the JPEG must ignore).
std::shared_ptr<ImageCPU> picture(unsigned width, unsigned height, PixelFormat format)
{
    auto image = std::make_shared<ImageCPU>(width, height, format, ProcessingEngine::PET_UINT8, nullptr);
    const bool redFirst = format == ProcessingEngine::PF_RGB || format == ProcessingEngine::PF_RGBA;
    for (unsigned y = 0; y < height; ++y) {
        // Steps by the image's own pitch, not by width times pixel size. Memory row y gets the
        // same colours as scan line y of the bitmap, so both encoders see the picture the same way
        // up.
        std::uint8_t* row = image->getPixels() + static_cast<std::ptrdiff_t>(y) * image->getPitch();
        for (unsigned x = 0; x < width; ++x) {
            std::uint8_t* p = row + x * image->getBytesPerPixel();
            // Red goes to byte 0 in the RGB layouts and to byte 2 in the BGR ones; green stays in
            // the middle.
            p[redFirst ? 0 : 2] = component(x, y, 0);
            p[1] = component(x, y, 1);
            p[redFirst ? 2 : 0] = component(x, y, 2);
            if (image->getBytesPerPixel() == 4)
                p[3] = static_cast<std::uint8_t>(x * 91 + y);
        }
    }
    return image;
}

} // namespace

TEST(JPEGRowEncoderTest, SaveToMemory_WritesTheBytesFreeImageWrites)
{
    struct Row
    {
        const char* name;
        unsigned width, height;
        PixelFormat format;
        int flags;
        int freeImageFlags;
    };
    // Flags of 0 must give the same file as FreeImage at quality 86; the other rows pass the same
    // quality to both. Sizes such as 37 x 23 aren't multiples of 8, so the blocks at the edges are
    // only partly filled and their padding has to match too.
    const Row rows[] = {
        {"RGB 1 x 1", 1, 1, ProcessingEngine::PF_RGB, 0, 86},
        {"BGR odd sizes", 37, 23, ProcessingEngine::PF_BGR, 0, 86},
        {"RGB odd sizes, quality 50", 45, 17, ProcessingEngine::PF_RGB, 50, 50},
        {"RGBA (alpha dropped)", 33, 40, ProcessingEngine::PF_RGBA, 90, 90},
        {"BGRA quality 100", 16, 9, ProcessingEngine::PF_BGRA, 100, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto image = picture(row.width, row.height, row.format);
        const std::vector<std::uint8_t> ours = CodedImages::bytesOf(*image->saveToMemory(FIF_JPEG, row.flags));
        const std::vector<std::uint8_t> theirs = freeImageJPEG(row.width, row.height, row.freeImageFlags);
        // Without this, two empty results would compare as equal.
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(ours, theirs);
    }
}

TEST(JPEGRowEncoderTest, TakesOnlyPlainQualities)
{
    // A plain number from 0 to 100 is taken. Progressive or optimised coding asks for more than a
    // quality, so those flags are turned down, as is a negative value.
    EXPECT_TRUE(JPEGRowEncoder::takesFlags(0));
    EXPECT_TRUE(JPEGRowEncoder::takesFlags(100));
    EXPECT_FALSE(JPEGRowEncoder::takesFlags(JPEG_PROGRESSIVE | 80));
    EXPECT_FALSE(JPEGRowEncoder::takesFlags(JPEG_QUALITYSUPERB | JPEG_OPTIMIZE));
    EXPECT_FALSE(JPEGRowEncoder::takesFlags(-1));
    EXPECT_TRUE(JPEGRowEncoder::canEncode(ProcessingEngine::PF_BGRA, ProcessingEngine::PET_UINT8));
    EXPECT_FALSE(JPEGRowEncoder::canEncode(ProcessingEngine::PF_GRAYSCALE, ProcessingEngine::PET_UINT8));
    EXPECT_FALSE(JPEGRowEncoder::canEncode(ProcessingEngine::PF_RGB, ProcessingEngine::PET_UINT16));
}

TEST(JPEGRowEncoderTest, RefusesWhatItCannotWrite)
{
    // This sink accepts everything, so an exception can only come from the constructor's own
    // checks.
    const auto sink = [](const std::uint8_t*, std::size_t) { return true; };
    struct Row
    {
        const char* name;
        unsigned width, height;
        int quality;
    };
    // One fault in each row: no width, a width one past libjpeg's limit of 65500, and a quality
    // one past 100.
    const Row rows[] = {{"empty", 0, 4, 86}, {"too wide", 65501, 1, 86}, {"quality past 100", 4, 4, 101}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            JPEGRowEncoder encoder(row.width, row.height, ProcessingEngine::PF_RGB, row.quality, sink);
            FAIL() << "no exception";
        } catch (const FileSaveException& e) {
            EXPECT_EQ(e.getCode(), 4);
        }
    }
}

TEST(JPEGRowEncoderTest, SinkThatFailsFailsTheSave)
{
    auto image = picture(300, 200, ProcessingEngine::PF_BGR);
    try {
        // The sink reports failure by returning false, and the encoder has to turn that into an
        // exception; otherwise a save cut short would look complete to the caller.
        JPEGRowEncoder::encodeBottomUp(image->getPixels(), image->getPitch(), 300, 200, ProcessingEngine::PF_BGR, 86,
                                       72, 72, [](const std::uint8_t*, std::size_t) { return false; });
        FAIL() << "no exception";
    } catch (const FileSaveException& e) {
        EXPECT_EQ(e.getCode(), 4);
        EXPECT_EQ(e.getTitle(),
                  "Saving failed. Possibly there is not enough disk space, or you lack access permissions.");
    }
}

TEST(JPEGRowEncoderTest, RowsPastThePictureAndAnEarlyFinishThrow)
{
    std::vector<std::uint8_t> row(3 * 8, 128);
    // Eight RGB pixels need 24 bytes. The same row serves three times, since only the number of
    // rows matters here.
    const std::uint8_t* rows[] = {row.data(), row.data(), row.data()};
    const auto sink = [](const std::uint8_t*, std::size_t) { return true; };
    JPEGRowEncoder early(8, 2, ProcessingEngine::PF_RGB, 86, sink);
    // One row of the two declared, so finishing now would leave the picture incomplete.
    early.writeRows(rows, 1);
    EXPECT_THROW(early.finish(), FileSaveException);
    JPEGRowEncoder past(8, 2, ProcessingEngine::PF_RGB, 86, sink);
    // Three rows for a picture of two. Neither encoder gets to finish, so their destructors also
    // have to cope with an unfinished picture.
    EXPECT_THROW(past.writeRows(rows, 3), FileSaveException);
}
