// PNG files read a few rows at a time: for the layouts taken, exactly the
// bitmap the image library loads from the same file (layout and every
// byte, the file's gamma applied as it applies it, the chunks after the
// pixels read and damage found as it finds it); every other layout is left
// to the library.
#include "foundation/PNGRowReader.h"

#include "foundation/BitmapMemory.h"
#include "foundation/FileLoadException.h"
#include "foundation/ImageFileReader.h"

#include "support/LibraryBitmaps.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace ProcessingEngine;
using Bytes = std::vector<std::uint8_t>;

/// What a test file holds besides its pixels.
struct Shape
{
    const char* name;
    int colourType;
    int bitDepth;
    bool interlaced = false;
    /// The file's gamma (0: no gAMA chunk).
    double gamma = 0.0;
    bool transparency = false;
    /// Whether the row reader takes it.
    bool taken = true;
};

void appendBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

/// A PNG of the shape, 45 x 33, every sample different from its neighbours,
/// with a text chunk after its pixels; written by libpng itself.
Bytes writePNG(const Shape& shape, unsigned width = 45, unsigned height = 33)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test file";
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, width, height, shape.bitDepth, shape.colourType,
                 shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (shape.gamma > 0.0)
        png_set_gAMA(png, info, shape.gamma);
    png_color_16 transparent{};
    transparent.red = 7;
    if (shape.transparency)
        png_set_tRNS(png, info, nullptr, 0, &transparent);
    png_color palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<png_byte>(i), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 7)};
    if (shape.colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, 1 << shape.bitDepth);
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    Bytes row(rowBytes);
    std::uint32_t state = 12345;
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        state = 12345;
        for (unsigned y = 0; y < height; ++y) {
            for (std::size_t i = 0; i < rowBytes; ++i) {
                state = state * 1664525u + 1013904223u;
                row[i] = static_cast<std::uint8_t>(state >> 24);
            }
            (void)channels;
            png_write_row(png, row.data());
        }
    }
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>("after the pixels");
    png_set_text(png, info, &text, 1);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

/// Whether the row reader takes the bytes.
bool taken(const Bytes& file)
{
    std::size_t at = 0;
    PNGRowReader reader([&](std::uint8_t* buffer, std::size_t size) {
        const std::size_t n = std::min(size, file.size() - at);
        std::memcpy(buffer, file.data() + at, n);
        at += n;
        return n;
    });
    return reader.open();
}

TEST(PNGRowReaderTest, TakenLayoutsReadAsTheImageLibraryLoadsThemAndTheRestIsLeftToIt)
{
    const Shape shapes[] = {
        {"8-bit colour", PNG_COLOR_TYPE_RGB, 8},
        {"8-bit colour and alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"16-bit colour", PNG_COLOR_TYPE_RGB, 16},
        {"16-bit colour and alpha", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        {"8-bit colour with a gamma", PNG_COLOR_TYPE_RGB, 8, false, 0.45455},
        {"16-bit colour with another gamma", PNG_COLOR_TYPE_RGB, 16, false, 0.8},
        {"interlaced", PNG_COLOR_TYPE_RGB, 8, true},
        {"interlaced with alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
        {"a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, 0.0, true},
        {"grey", PNG_COLOR_TYPE_GRAY, 8},
        {"2-bit grey, interlaced", PNG_COLOR_TYPE_GRAY, 2, true},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8},
        {"4-bit palette", PNG_COLOR_TYPE_PALETTE, 4},
        {"16-bit grey", PNG_COLOR_TYPE_GRAY, 16, false, 0.0, false, false},
        {"16-bit colour, interlaced", PNG_COLOR_TYPE_RGB, 16, true, 0.0, false, false},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const Bytes file = writePNG(shape);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(taken(file), shape.taken);
        const BitmapMemory::Pointer wanted = TestSupport::libraryLoad(file, FIF_PNG);
        ASSERT_TRUE(wanted);
        const BitmapMemory::Pointer got = ImageFileReader::decodeInProcess(file.data(), file.size(), "");
        ASSERT_TRUE(got);
        TestSupport::expectSameBitmaps(got.get(), wanted.get());
        // Through the decoder process, rows passed on as they come.
        const BitmapMemory::Pointer decoded = ImageFileReader::decode(file.data(), file.size(), "");
        TestSupport::expectSameBitmaps(decoded.get(), wanted.get());
    }
}

TEST(PNGRowReaderTest, DamagedFilesAreReadOrRefusedAsTheImageLibraryReadsThem)
{
    struct Damage
    {
        const char* name;
        /// Changes the file; the offset of the pixels' chunk is given.
        void (*apply)(Bytes& file, std::size_t pixels);
        /// Whether the image library still reads it.
        bool read;
    };
    const Damage damages[] = {
        // A critical chunk's check sum: fatal.
        {"a byte of the pixels changed", [](Bytes& file, std::size_t pixels) { file[pixels + 40] ^= 0x5A; }, false},
        // An ancillary chunk's: the chunk is dropped, the picture stands.
        {"the text after the pixels changed", [](Bytes& file, std::size_t) { file[file.size() - 20] ^= 0x5A; }, true},
        // No end chunk: libpng's end of the file is an error.
        {"the end chunk cut off", [](Bytes& file, std::size_t) { file.resize(file.size() - 12); }, false},
    };
    const Shape shape{"8-bit colour", PNG_COLOR_TYPE_RGB, 8};
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        Bytes file = writePNG(shape, 200, 120);
        std::size_t pixels = 0;
        for (std::size_t i = 8; i + 8 < file.size(); ++i)
            if (std::memcmp(file.data() + i, "IDAT", 4) == 0) {
                pixels = i + 4;
                break;
            }
        ASSERT_NE(pixels, 0u);
        damage.apply(file, pixels);
        const BitmapMemory::Pointer wanted = TestSupport::libraryLoad(file, FIF_PNG);
        ASSERT_EQ(bool(wanted), damage.read);
        try {
            const BitmapMemory::Pointer got = ImageFileReader::decodeInProcess(file.data(), file.size(), "");
            ASSERT_TRUE(wanted) << "read what the image library refuses";
            TestSupport::expectSameBitmaps(got.get(), wanted.get());
        } catch (const FileLoadException& e) {
            EXPECT_FALSE(wanted) << "refused what the image library reads";
            EXPECT_EQ(e.getCode(), 2);
        }
    }
}
} // namespace
