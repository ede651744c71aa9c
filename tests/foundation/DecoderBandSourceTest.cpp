// The rows the image decoder hands on for an open: for every kind of
// picture, the layout and the bytes that the program's plain load of the
// same file holds, a picture converted on its way in (grey, palette) as it
// is converted there; and a decoder that fails after some rows fails the
// reading with the file's error.
#include "foundation/DecoderBandSource.h"

#include "foundation/BitmapMemory.h"
#include "foundation/DecoderRowWriter.h"
#include "foundation/FileLoadException.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageFileReader.h"
#include "support/ScratchFolder.h"
#include "support/StandInDecoder.h"
#include "support/VariedBitmaps.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{
using namespace ProcessingEngine;

struct Kind
{
    const char* name;
    FREE_IMAGE_TYPE type;
    int bitsPerPixel;
    FREE_IMAGE_FORMAT format;
    int flags;
    bool colourPalette;
    /// Two tile columns, or one narrow one where the kind's rows add nothing
    /// but decoding time.
    unsigned width;
};

const Kind kKinds[] = {
    {"grey 8-bit PNG", FIT_BITMAP, 8, FIF_PNG, PNG_Z_BEST_SPEED, false, 37},
    {"palette PNG", FIT_BITMAP, 8, FIF_PNG, PNG_Z_BEST_SPEED, true, 1030},
    {"RGB PNG", FIT_BITMAP, 24, FIF_PNG, PNG_Z_BEST_SPEED, false, 37},
    {"RGBA PNG", FIT_BITMAP, 32, FIF_PNG, PNG_Z_BEST_SPEED, false, 1030},
    {"RGB BMP", FIT_BITMAP, 24, FIF_BMP, 0, false, 37},
    {"grey 16-bit PNG", FIT_UINT16, 16, FIF_PNG, PNG_Z_BEST_SPEED, false, 37},
    {"RGB 16-bit PNG", FIT_RGB16, 48, FIF_PNG, PNG_Z_BEST_SPEED, false, 37},
    {"RGBA 16-bit TIFF", FIT_RGBA16, 64, FIF_TIFF, TIFF_NONE, false, 37},
    {"RGB LZW TIFF", FIT_BITMAP, 24, FIF_TIFF, TIFF_LZW, false, 1030},
    {"grey float TIFF", FIT_FLOAT, 32, FIF_TIFF, TIFF_NONE, false, 37},
    {"RGB float TIFF", FIT_RGBF, 96, FIF_TIFF, TIFF_NONE, false, 37},
    {"grey double TIFF", FIT_DOUBLE, 64, FIF_TIFF, TIFF_NONE, false, 37},
};

/// A picture of the kind.
BitmapMemory::Pointer makePicture(const Kind& kind, unsigned width, unsigned height)
{
    return TestSupport::makeVariedBitmap(kind.type, kind.bitsPerPixel, width, height, kind.colourPalette);
}

/// Reads every row of `path` through a decoder band source into an image of
/// the layout its header gives, bottom row first as `ImageCPU` holds rows.
std::unique_ptr<ImageCPU> readRows(const std::string& path, BandSource::Header& header)
{
    DecoderBandSource source(path, std::chrono::minutes(4));
    if (!source.open(header) || !source.start())
        return nullptr;
    auto image = std::make_unique<ImageCPU>(header.width, header.height, header.format, header.type, nullptr);
    // In the band road's pieces: a few rows at a time, from the top.
    constexpr unsigned kRows = 7;
    std::uint8_t* rows[kRows];
    for (unsigned top = 0; top < header.height;) {
        const unsigned count = std::min(kRows, header.height - top);
        for (unsigned r = 0; r < count; ++r)
            rows[r] = image->getPixels() + static_cast<std::ptrdiff_t>(header.height - 1 - top - r) * image->getPitch();
        if (!source.read(rows, count))
            return nullptr;
        top += count;
    }
    if (!source.finish())
        return nullptr;
    source.end();
    return image;
}

TEST(DecoderBandSourceTest, RowsHoldWhatThePlainLoadHoldsForEveryKind)
{
    // Two rows of tiles' height; a kind two tiles wide where its rows are
    // worth the decoding time.
    constexpr unsigned kHeight = 1100;
    TestSupport::ScratchFolder scratch;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const std::string path = (scratch.path / (std::string(kind.name) + ".img")).string();
        {
            const BitmapMemory::Pointer picture = makePicture(kind, kind.width, kHeight);
            ASSERT_TRUE(picture);
            ASSERT_TRUE(FreeImage_Save(kind.format, picture.get(), path.c_str(), kind.flags));
        }
        const ImageCPU plain(path);
        ASSERT_NE(plain.getPixelFormat(), PF_UNKNOWN);
        BandSource::Header header;
        const std::unique_ptr<ImageCPU> read = readRows(path, header);
        ASSERT_TRUE(read);
        EXPECT_FALSE(header.holdsWholePicture);
        ASSERT_EQ(header.width, plain.getWidth());
        ASSERT_EQ(header.height, plain.getHeight());
        ASSERT_EQ(header.format, plain.getPixelFormat());
        ASSERT_EQ(header.type, plain.getPixelElementType());
        const std::size_t rowBytes = std::size_t{plain.getWidth()} * plain.getBytesPerPixel();
        unsigned wrongRows = 0;
        for (unsigned y = 0; y < plain.getHeight(); ++y) {
            if (std::memcmp(read->getPixels() + std::size_t{y} * read->getPitch(),
                            plain.getPixels() + std::size_t{y} * plain.getPitch(), rowBytes) != 0 &&
                ++wrongRows == 1)
                ADD_FAILURE() << "differs first in row " << y;
        }
        EXPECT_EQ(wrongRows, 0u);
    }
}

TEST(DecoderBandSourceTest, AFileDamagedInItsPixelsFailsTheReadingWithTheFilesError)
{
    // A PNG damaged two thirds of the way into its pixels (a byte of its
    // data changed, which its chunk's check sum gives away): the decoder
    // hands on the rows before, then says the file is damaged.
    TestSupport::ScratchFolder scratch;
    const std::string whole = (scratch.path / "whole.png").string();
    {
        const BitmapMemory::Pointer picture = makePicture(kKinds[2], 600, 400);
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, picture.get(), whole.c_str(), PNG_Z_BEST_SPEED));
    }
    std::ifstream in(whole, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes[bytes.size() * 2 / 3] ^= 0x55;
    const std::string damaged = (scratch.path / "damaged.png").string();
    std::ofstream(damaged, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    DecoderBandSource source(damaged, std::chrono::minutes(4));
    BandSource::Header header;
    try {
        ASSERT_TRUE(source.open(header));
    } catch (const FileLoadException& e) {
        FAIL() << "refused before its rows: " << e.getTitle() << ": " << e.getDetails();
    }
    EXPECT_EQ(header.width, 600u);
    ImageCPU image(header.width, header.height, header.format, header.type, nullptr);
    std::vector<std::uint8_t*> rows(header.height);
    for (unsigned r = 0; r < header.height; ++r)
        rows[r] = image.getPixels() + static_cast<std::ptrdiff_t>(header.height - 1 - r) * image.getPitch();
    unsigned read = 0;
    try {
        for (; read < header.height; ++read)
            source.read(&rows[read], 1);
        source.finish();
        ADD_FAILURE() << "a damaged file was read whole";
    } catch (const FileLoadException& e) {
        EXPECT_GT(read, header.height / 3) << "the rows before the damage came first";
        EXPECT_LT(read, header.height);
        EXPECT_EQ(e.getTitle(), "File appears to be corrupt");
        EXPECT_EQ(e.getCode(), 2);
    }
}

// A decoder that says, after the picture's layout (before any row, or after
// some), why it cannot finish is heard with its own title and details, as
// it gave them: the reading fails with its reason, not as a damaged file.
TEST(DecoderBandSourceTest, AFailureTheDecoderSendsAfterTheLayoutKeepsItsOwnTitle)
{
    const std::string title = "Not enough memory to decode the picture";
    const std::string details = "The image library asked for more than it may have.";
    for (const unsigned rowsFirst : {0u, 3u}) {
        SCOPED_TRACE(rowsFirst);
        TestSupport::StandInDecoder decoder("cat \"$(dirname \"$0\")/output\"",
                                            TestSupport::StandInDecoder::Takes::ItsFile);
        {
            const int output = ::open(decoder.file("output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ASSERT_GE(output, 0);
            DecoderRowWriter writer(output);
            ASSERT_TRUE(
                writer.writeLayout(FIT_BITMAP, 24, 8, 6, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
            const std::vector<std::uint8_t> rows(8 * 3 * 6, 0x80);
            if (rowsFirst > 0) {
                ASSERT_TRUE(writer.writeRows(rows.data(), 8 * 3, rowsFirst));
            }
            ASSERT_TRUE(writer.writeFailure(2, title, details));
            ::close(output);
        }
        TestSupport::ScratchFolder scratch;
        const std::string picture = (scratch.path / "picture.png").string();
        {
            const BitmapMemory::Pointer bitmap = makePicture(kKinds[2], 8, 6);
            ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap.get(), picture.c_str(), PNG_Z_BEST_SPEED));
        }
        DecoderBandSource source(picture, std::chrono::minutes(4));
        BandSource::Header header;
        ASSERT_TRUE(source.open(header));
        EXPECT_EQ(header.width, 8u);
        ImageCPU image(header.width, header.height, header.format, header.type, nullptr);
        std::vector<std::uint8_t*> rows(header.height);
        for (unsigned r = 0; r < header.height; ++r)
            rows[r] = image.getPixels() + static_cast<std::ptrdiff_t>(header.height - 1 - r) * image.getPitch();
        unsigned read = 0;
        try {
            for (; read < header.height; ++read)
                source.read(&rows[read], 1);
            source.finish();
            ADD_FAILURE() << "read whole";
        } catch (const FileLoadException& e) {
            EXPECT_EQ(read, rowsFirst);
            EXPECT_EQ(e.getTitle(), title);
            EXPECT_EQ(e.getDetails(), details);
            EXPECT_EQ(e.getCode(), 2);
        }
        source.end();
    }
}

// A file the image library reads whole before the decoder has a row to hand
// on (a float TIFF): while the library reads it, the decoder says now and
// then that it goes on reading, and each time counts as a delivery, so that
// a slow read of a large file under a short stall limit is not taken for a
// stalled one. A large file gives more such deliveries before its layout than
// a small one of the same kind.
TEST(DecoderBandSourceTest, WhileTheLibraryReadsAFileWholeTheDecoderSaysItGoesOn)
{
    TestSupport::ScratchFolder scratch;
    const auto deliveriesBeforeLayout = [&](unsigned side) -> std::uint64_t {
        const std::string path = (scratch.path / ("floats" + std::to_string(side) + ".tif")).string();
        {
            const BitmapMemory::Pointer picture = TestSupport::makeVariedBitmap(FIT_FLOAT, 32, side, side);
            EXPECT_TRUE(FreeImage_Save(FIF_TIFF, picture.get(), path.c_str(), TIFF_NONE));
        }
        std::atomic<std::uint64_t> delivered{0};
        DecoderBandSource source(path, std::chrono::minutes(4));
        source.watch(&delivered);
        BandSource::Header header;
        EXPECT_TRUE(source.open(header));
        EXPECT_EQ(header.width, side);
        const std::uint64_t count = delivered;
        source.end();
        return count;
    };
    const std::uint64_t small = deliveriesBeforeLayout(64);   // 16 KiB of pixels
    const std::uint64_t large = deliveriesBeforeLayout(2048); // 16 MiB
    EXPECT_GT(small, 0u);
    EXPECT_GT(large, small) << "no word from the decoder while the library read the large file";
}
} // namespace
