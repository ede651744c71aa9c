// TIFF files of strips read a band of strips at a time: the picture the
// image library loads from the whole file, layout and every byte, for the
// layouts and codings taken, and the same refusal of a file damaged in a
// strip; every other file is left to the library whole.
#include "foundation/TIFFBandFile.h"

#include "foundation/BitmapMemory.h"
#include "foundation/FileLoadException.h"
#include "foundation/ImageFileReader.h"
#include "support/VariedBitmaps.h"

#include "support/LibraryBitmaps.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace ProcessingEngine;
using Bytes = std::vector<std::uint8_t>;

Bytes encodeTIFF(FIBITMAP* bitmap, int flags)
{
    FIMEMORY* memory = FreeImage_OpenMemory();
    Bytes out;
    if (FreeImage_SaveToMemory(FIF_TIFF, bitmap, memory, flags)) {
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        out.assign(data, data + size);
    }
    FreeImage_CloseMemory(memory);
    return out;
}

unsigned bandsOf(const Bytes& file)
{
    TIFFBandFile bands(JPEGEntropyCounter::readerOf(file.data(), file.size()), file.size());
    return bands.open() ? bands.getBandCount() : 0;
}

TEST(TIFFBandFileTest, BandsReadAsTheImageLibraryLoadsTheWholeFile)
{
    struct Row
    {
        const char* name;
        FREE_IMAGE_TYPE type;
        int bitsPerPixel;
        int flags;
        /// Wide enough for more than one band of about 4 MiB of rows.
        unsigned width;
    };
    const Row rows[] = {
        {"8-bit colour, LZW", FIT_BITMAP, 24, TIFF_LZW, 1400},
        {"8-bit colour, Deflate", FIT_BITMAP, 24, TIFF_DEFLATE, 1400},
        {"8-bit colour, PackBits", FIT_BITMAP, 24, TIFF_PACKBITS, 1400},
        {"8-bit colour, not compressed", FIT_BITMAP, 24, TIFF_NONE, 1400},
        {"8-bit colour and alpha", FIT_BITMAP, 32, TIFF_LZW, 1100},
        {"16-bit colour", FIT_RGB16, 48, TIFF_LZW, 700},
        {"16-bit colour and alpha", FIT_RGBA16, 64, TIFF_NONE, 520},
        {"8-bit grey", FIT_BITMAP, 8, TIFF_LZW, 4000},
        {"16-bit grey", FIT_UINT16, 16, TIFF_DEFLATE, 2000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const BitmapMemory::Pointer picture =
            TestSupport::makeVariedBitmap(row.type, row.bitsPerPixel, row.width, 1100);
        ASSERT_TRUE(picture);
        if (row.bitsPerPixel == 8) {
            RGBQUAD* palette = FreeImage_GetPalette(picture.get());
            for (int i = 0; i < 256; ++i)
                palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
        }
        const Bytes file = encodeTIFF(picture.get(), row.flags);
        ASSERT_FALSE(file.empty());
        EXPECT_GE(bandsOf(file), 2u) << "read in bands";
        const BitmapMemory::Pointer wanted = TestSupport::libraryLoad(file, FIF_TIFF);
        ASSERT_TRUE(wanted);
        const BitmapMemory::Pointer got = ImageFileReader::decodeInProcess(file.data(), file.size(), "");
        ASSERT_TRUE(got);
        TestSupport::expectSameBitmaps(got.get(), wanted.get());
    }
    // Through the decoder process, the bands' rows passed on as they come.
    const BitmapMemory::Pointer picture = TestSupport::makeVariedBitmap(FIT_BITMAP, 24, 1400, 1100);
    const Bytes file = encodeTIFF(picture.get(), TIFF_LZW);
    const BitmapMemory::Pointer decoded = ImageFileReader::decode(file.data(), file.size(), "");
    TestSupport::expectSameBitmaps(decoded.get(), TestSupport::libraryLoad(file, FIF_TIFF).get());
}

/// An uncompressed 8-bit RGB TIFF in big-endian ("MM") order, of strips of
/// `rowsPerStrip` rows, written here as the image library writes only its
/// machine's order.
Bytes bigEndianTIFF(unsigned width, unsigned height, unsigned rowsPerStrip)
{
    const unsigned strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    const std::uint32_t rowBytes = width * 3;
    Bytes file;
    const auto put16 = [&](std::uint32_t v) {
        file.push_back(static_cast<std::uint8_t>(v >> 8));
        file.push_back(static_cast<std::uint8_t>(v));
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(v >> 16);
        put16(v & 0xFFFF);
    };
    const std::uint32_t entries = 9;
    const std::uint32_t directory = 8;
    const std::uint32_t bitsAt = directory + 2 + entries * 12 + 4;
    const std::uint32_t offsetsAt = bitsAt + 6;
    const std::uint32_t countsAt = offsetsAt + 4 * strips;
    const std::uint32_t pixelsAt = countsAt + 4 * strips;
    file = {'M', 'M'};
    put16(42);
    put32(directory);
    put16(entries);
    const auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t count, std::uint32_t value) {
        put16(tag);
        put16(type);
        put32(count);
        if (type == 3 && count == 1) {
            put16(value); // a SHORT sits in the first two bytes
            put16(0);
        } else {
            put32(value);
        }
    };
    entry(256, 4, 1, width);
    entry(257, 4, 1, height);
    entry(258, 3, 3, bitsAt);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    entry(273, 4, strips, offsetsAt);
    entry(277, 3, 1, 3);
    entry(278, 4, 1, rowsPerStrip);
    entry(279, 4, strips, countsAt);
    put32(0);
    for (int i = 0; i < 3; ++i)
        put16(8);
    for (unsigned i = 0; i < strips; ++i)
        put32(pixelsAt + i * rowsPerStrip * rowBytes);
    for (unsigned i = 0; i < strips; ++i)
        put32(std::min(rowsPerStrip, height - i * rowsPerStrip) * rowBytes);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            file.push_back(static_cast<std::uint8_t>(x * 7 + y));
            file.push_back(static_cast<std::uint8_t>(y * 3));
            file.push_back(static_cast<std::uint8_t>(x ^ y));
        }
    return file;
}

// A file in big-endian order is read in bands as one in little-endian order
// is, to the same picture the library loads from it whole.
TEST(TIFFBandFileTest, ABigEndianFileIsReadInBands)
{
    const Bytes file = bigEndianTIFF(1400, 1100, 16);
    EXPECT_GE(bandsOf(file), 2u) << "read in bands";
    const BitmapMemory::Pointer wanted = TestSupport::libraryLoad(file, FIF_TIFF);
    ASSERT_TRUE(wanted);
    const BitmapMemory::Pointer got = ImageFileReader::decodeInProcess(file.data(), file.size(), "");
    ASSERT_TRUE(got);
    TestSupport::expectSameBitmaps(got.get(), wanted.get());
}

TEST(TIFFBandFileTest, AFileDamagedInAStripIsRefusedAsTheWholeFileIs)
{
    const BitmapMemory::Pointer picture = TestSupport::makeVariedBitmap(FIT_BITMAP, 24, 1400, 1100);
    Bytes file = encodeTIFF(picture.get(), TIFF_LZW);
    ASSERT_GE(bandsOf(file), 2u);
    // LZW codes in the second half of the pixels made invalid: the library
    // says so while it loads the file (whole or in bands), which the
    // program's reading takes as the file's damage.
    for (std::size_t i = file.size() * 3 / 5; i < file.size() * 3 / 5 + 64; ++i)
        file[i] = 0xFF;
    try {
        ImageFileReader::decodeInProcess(file.data(), file.size(), "");
        ADD_FAILURE() << "read";
    } catch (const FileLoadException& e) {
        EXPECT_EQ(e.getCode(), 2);
    }
}

TEST(TIFFBandFileTest, FilesOfOtherShapesAreLeftToTheLibraryWhole)
{
    const BitmapMemory::Pointer picture = TestSupport::makeVariedBitmap(FIT_BITMAP, 24, 64, 40);
    const Bytes small = encodeTIFF(picture.get(), TIFF_LZW);
    // One strip: nothing to band.
    EXPECT_EQ(bandsOf(small), 0u);
    // A float picture.
    const BitmapMemory::Pointer floats = TestSupport::makeVariedBitmap(FIT_FLOAT, 32, 900, 1100);
    EXPECT_EQ(bandsOf(encodeTIFF(floats.get(), TIFF_NONE)), 0u);
    // JPEG-coded strips, in a file of many strips.
    const BitmapMemory::Pointer large = TestSupport::makeVariedBitmap(FIT_BITMAP, 24, 1400, 1100);
    const Bytes jpeg = encodeTIFF(large.get(), TIFF_JPEG);
    ASSERT_FALSE(jpeg.empty());
    EXPECT_EQ(bandsOf(jpeg), 0u);
    // Not a TIFF file.
    const Bytes other{'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 0, 0, 0};
    EXPECT_EQ(bandsOf(other), 0u);
}
} // namespace
