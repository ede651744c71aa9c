/*
 * Checks a CPU-side image class against FreeImage: how it stores pixels, loads files, encodes to
 * memory and copies whole images or rectangles. The tests mostly run tables of rows, build
 * pictures with small pixel helpers and compare the outcome with what FreeImage decodes by itself
 * or with values worked out by hand. Tests that need files on disk share a fixture with a
 * temporary directory of its own; the others stay in memory. Row 0 is the bottom row of a bitmap,
 * in the image's pixels as in FreeImage's scan lines, so both can be addressed with the same y.
 */
#include "foundation/ImageCPU.h"

#include "foundation/Exception.h"
#include "foundation/FileLoadException.h"
#include "foundation/FileSaveException.h"
#include "foundation/InRAMImageFile.h"
#include "foundation/RGBColourSpace.h"
#include "support/CodedImages.h"
#include "support/FakeImage.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace ProcessingEngine;
namespace fs = std::filesystem;

// Lets a unique_ptr own a FreeImage bitmap, so that it is unloaded when a test leaves early
// through a fatal assertion or `continue`.
struct BitmapDeleter
{
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using CPUBitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

/// A fresh directory under the system's temporary folder, removed with
/// everything in it after the test.
class TempDirFixture : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so tests may take `dir` as an
    // existing directory.
    void SetUp() override
    {
        // `mkdtemp` replaces the six X characters in place, which is why the pattern is a writable
        // string and is copied into `dir` only after the call.
        std::string pattern = (fs::temp_directory_path() / "lumaret-imagecpu-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        // The overload with an error code does not throw for file system errors, so a directory
        // that cannot be removed does not turn a passed test into a failed one. GoogleTest runs
        // this after a failed `SetUp` too; `dir` is then empty and nothing is removed.
        std::error_code error;
        fs::remove_all(dir, error);
    }

    std::string pathOf(const std::string& name) const { return (dir / name).string(); }

    // Returns the path even when saving fails, because the expectation is not fatal. That lets the
    // call stand inside a table's initialiser; the failure is reported under the file's name and
    // the load that follows fails as well.
    std::string writeBitmap(const std::string& name, FIBITMAP* bitmap, FREE_IMAGE_FORMAT fif)
    {
        const std::string path = pathOf(name);
        EXPECT_TRUE(FreeImage_Save(fif, bitmap, path.c_str(), 0)) << name;
        return path;
    }

    // The stream is closed by its destructor on return, so the bytes have reached the file before
    // the caller opens it. Used for contents FreeImage would not write itself, such as garbage and
    // cut-off files.
    std::string writeBytes(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const std::string path = pathOf(name);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    fs::path dir;
};

// Finds a component at y * pitch + x * bytes per pixel + c * sizeof(T). In an 8-bit RGB image 3
// pixels wide (pitch 12), component 2 of (1, 1) is byte 12 + 3 + 2 = 17. T must have the size of
// the image's element type, or c lands inside another component. Nothing checks the coordinates.
template <typename T>
T componentAt(const ImageCPU& image, unsigned x, unsigned y, unsigned c)
{
    T value;
    // Copying the bytes out avoids reading through a pointer of type T, which would need the right
    // alignment and would break the aliasing rules.
    std::memcpy(&value,
                image.getPixels() + static_cast<std::size_t>(y) * image.getPitch() + x * image.getBytesPerPixel() +
                    c * sizeof(T),
                sizeof(T));
    return value;
}

// The writing counterpart of `componentAt`, with the same address arithmetic. T is often named
// explicitly by the callers, since a literal such as `255` would otherwise deduce `int` and write
// four bytes.
template <typename T>
void setComponent(ImageCPU& image, unsigned x, unsigned y, unsigned c, T value)
{
    std::memcpy(image.getPixels() + static_cast<std::size_t>(y) * image.getPitch() + x * image.getBytesPerPixel() +
                    c * sizeof(T),
                &value, sizeof(T));
}

using CodedImages::bytesOf;
using CodedImages::encodeWithFreeImage;

/// Decodes an encoded file with FreeImage alone.
CPUBitmap decode(const InRAMImageFile& file)
{
    // FreeImage wraps this buffer without copying it, so `bytes` must live until the memory handle
    // is closed. The decoded bitmap has its own storage and outlives both.
    std::vector<std::uint8_t> bytes = bytesOf(file);
    FIMEMORY* memory = FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
    // The format is found from the content, not from what the test asked for. A stream that cannot
    // be read gives a null bitmap, which is why callers assert on the result before using it.
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(memory, 0);
    CPUBitmap bitmap(FreeImage_LoadFromMemory(fif, memory, 0));
    FreeImage_CloseMemory(memory);
    return bitmap;
}

/// The colour FreeImage itself reads at (x, y) of a decoded 8-bit bitmap.
RGBQUAD colourAt(FIBITMAP* bitmap, unsigned x, unsigned y)
{
    RGBQUAD colour{};
    // FreeImage answers for bitmaps of 16, 24 or 32 bits per pixel and for coordinates inside
    // them. Paletted and grey bitmaps must be converted first; otherwise this expectation fails
    // and the colour stays zero.
    EXPECT_TRUE(FreeImage_GetPixelColor(bitmap, x, y, &colour));
    return colour;
}

// ---------------------------------------------------------------- storage

TEST(ImageCPU, ChoosesStorageByElementTypeAndFormat)
{
    struct Row
    {
        const char* name;
        std::uint32_t width, height;
        PixelFormat format;
        PixelElementType type;
        int freeImageType; // 0: plain array
        int pitch;
        unsigned bytesPerPixel;
    };
    // Bitmap pitches are the row bytes rounded up to a multiple of 4; plain
    // arrays have no padding.
    const Row rows[] = {
        {"8-bit RGB", 3, 2, PF_RGB, PET_UINT8, FIT_BITMAP, 12, 3},
        {"8-bit BGRA", 3, 2, PF_BGRA, PET_UINT8, FIT_BITMAP, 12, 4},
        {"signed 8-bit RGB", 3, 2, PF_RGB, PET_INT8, FIT_BITMAP, 12, 3},
        {"8-bit grey", 3, 2, PF_GRAYSCALE, PET_UINT8, FIT_BITMAP, 4, 1},
        {"16-bit grey", 3, 2, PF_GRAYSCALE, PET_UINT16, FIT_UINT16, 8, 2},
        {"signed 16-bit grey", 3, 2, PF_GRAYSCALE, PET_INT16, FIT_INT16, 8, 2},
        {"32-bit grey", 3, 2, PF_GRAYSCALE, PET_UINT32, FIT_UINT32, 12, 4},
        {"float grey", 3, 2, PF_GRAYSCALE, PET_FLOAT, FIT_FLOAT, 12, 4},
        {"double grey", 3, 2, PF_GRAYSCALE, PET_DOUBLE, FIT_DOUBLE, 24, 8},
        {"16-bit RGB", 3, 2, PF_RGB, PET_UINT16, FIT_RGB16, 20, 6},
        {"16-bit BGRA", 3, 2, PF_BGRA, PET_UINT16, FIT_RGBA16, 24, 8},
        {"float BGR", 3, 2, PF_BGR, PET_FLOAT, FIT_RGBF, 36, 12},
        {"float RGBA", 3, 2, PF_RGBA, PET_FLOAT, FIT_RGBAF, 48, 16},
        {"signed 16-bit RGB", 3, 2, PF_RGB, PET_INT16, 0, 18, 6},
        {"32-bit BGRA", 3, 2, PF_BGRA, PET_UINT32, 0, 48, 16},
        {"double RGB", 1, 2, PF_RGB, PET_DOUBLE, 0, 24, 24},
        {"empty", 0, 5, PF_RGB, PET_UINT8, 0, 0, 3},
    };
    // Example for the pitches: three 16-bit RGB pixels take 18 bytes, padded to 20 in a bitmap.
    // The signed 16-bit RGB row has the same 18 bytes but FreeImage has no type for it, so it is a
    // plain array with pitch 18.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImageCPU image(row.width, row.height, row.format, row.type, nullptr);
        EXPECT_EQ(image.getWidth(), row.width);
        EXPECT_EQ(image.getHeight(), row.height);
        EXPECT_EQ(image.getPixelFormat(), row.format);
        EXPECT_EQ(image.getPixelElementType(), row.type);
        EXPECT_EQ(image.getPitch(), row.pitch);
        EXPECT_EQ(image.getBytesPerPixel(), row.bytesPerPixel);
        // A layout without a matching FreeImage type, or an image with no pixels, must report a
        // null bitmap. Code that hands the image to FreeImage can tell by this whether there is
        // something to hand over.
        if (row.freeImageType == 0) {
            EXPECT_EQ(image.getBitmap(), nullptr);
        } else {
            ASSERT_NE(image.getBitmap(), nullptr);
            EXPECT_EQ(FreeImage_GetImageType(image.getBitmap()), row.freeImageType);
            // The pixel pointer has to be the bitmap's own memory and not a copy, so that writing
            // through `getPixels` changes what FreeImage later encodes.
            EXPECT_EQ(image.getPixels(), FreeImage_GetBits(image.getBitmap()));
        }
        EXPECT_EQ(image.getLocation(), IL_CPU);
        EXPECT_FALSE(image.isTiled());
        EXPECT_FALSE(image.isMipMapped());
    }
}

TEST(ImageCPU, RefusesLayoutsWithoutComponents)
{
    struct Row
    {
        const char* name;
        PixelFormat format;
        PixelElementType type;
    };
    const Row rows[] = {
        {"unknown format", PF_UNKNOWN, PET_UINT8},
        {"unknown type", PF_RGB, PET_UNKNOWN},
        {"format value outside the table", static_cast<PixelFormat>(0x1901), PET_FLOAT},
    };
    // Either half of the layout being unknown is enough for a refusal, and so is a format number
    // that is no named format. The refusal must come from the constructor; reaching the line after
    // it counts as a failure.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            ImageCPU image(2, 2, row.format, row.type, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getTitle(), "An unknown error occurred");
            EXPECT_EQ(e.getDetails(),
                      "INTERNAL ERROR: Invalid parameters passed to ProcessingEngine::ImageCPU::ImageCPU.");
        }
    }
}

TEST(ImageCPU, ReadsFormatAndTypeOfFreeImageBitmaps)
{
    // FreeImage keeps 24- and 32-bit bitmaps in the byte order FI_RGBA_RED
    // names: blue first on little-endian machines.
    const PixelFormat threeBytes = FI_RGBA_RED == 0 ? PF_RGB : PF_BGR;
    // Only the plain 24- and 32-bit bitmaps depend on the machine's byte order. The 16-bit and
    // float colour types keep red first everywhere, so their rows below name PF_RGB and PF_RGBA
    // outright.
    const PixelFormat fourBytes = FI_RGBA_RED == 0 ? PF_RGBA : PF_BGRA;
    struct Row
    {
        const char* name;
        FREE_IMAGE_TYPE type;
        int bitsPerPixel;
        PixelFormat format;
        PixelElementType elementType;
    };
    // Format and element type are answered separately. A paletted or 565 bitmap has a known
    // element type but no usable pixel format, since its bytes are not colour components in a
    // fixed order; a complex bitmap has neither.
    const Row rows[] = {
        {"24-bit", FIT_BITMAP, 24, threeBytes, PET_UINT8},
        {"32-bit", FIT_BITMAP, 32, fourBytes, PET_UINT8},
        {"8-bit paletted", FIT_BITMAP, 8, PF_UNKNOWN, PET_UINT8},
        {"16-bit 565", FIT_BITMAP, 16, PF_UNKNOWN, PET_UINT8},
        {"16-bit grey", FIT_UINT16, 16, PF_GRAYSCALE, PET_UINT16},
        {"signed 32-bit grey", FIT_INT32, 32, PF_GRAYSCALE, PET_INT32},
        {"double grey", FIT_DOUBLE, 64, PF_GRAYSCALE, PET_DOUBLE},
        {"16-bit RGB", FIT_RGB16, 48, PF_RGB, PET_UINT16},
        {"16-bit RGBA", FIT_RGBA16, 64, PF_RGBA, PET_UINT16},
        {"float RGB", FIT_RGBF, 96, PF_RGB, PET_FLOAT},
        {"float RGBA", FIT_RGBAF, 128, PF_RGBA, PET_FLOAT},
        {"complex", FIT_COMPLEX, 128, PF_UNKNOWN, PET_UNKNOWN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CPUBitmap bitmap(FreeImage_AllocateT(row.type, 2, 2, row.bitsPerPixel));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(ImageCPU::pixelFormatOf(bitmap.get()), row.format);
        EXPECT_EQ(ImageCPU::elementTypeOf(bitmap.get()), row.elementType);
    }
    EXPECT_EQ(ImageCPU::pixelFormatOf(nullptr), PF_UNKNOWN);
    EXPECT_EQ(ImageCPU::elementTypeOf(nullptr), PET_UNKNOWN);
}

TEST(ImageCPU, CreateImageMakesACPUImageOfTheGivenLayout)
{
    // The prototype differs from the request in size, format, type and colour space, so a value
    // wrongly taken over from it would show in one of the expectations below.
    ImageCPU prototype(1, 1, PF_RGB, PET_UINT8, nullptr);
    const auto space = RGBColourSpace::getColourSpace("sRGB");
    const std::shared_ptr<Image> made = prototype.createImage(5, 4, PF_GRAYSCALE, PET_FLOAT, space);
    // The cast pointer owns nothing; `made` keeps the image alive until the end of the test.
    auto* cpu = dynamic_cast<ImageCPU*>(made.get());
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->getWidth(), 5u);
    EXPECT_EQ(cpu->getHeight(), 4u);
    EXPECT_EQ(cpu->getPixelFormat(), PF_GRAYSCALE);
    EXPECT_EQ(cpu->getPixelElementType(), PET_FLOAT);
    EXPECT_EQ(cpu->getColourSpace(), space);
}

TEST(ImageCPU, ClearZeroesEveryByteIncludingRowPadding)
{
    ImageCPU image(3, 2, PF_RGB, PET_UINT8, nullptr); // 9 bytes per row, pitch 12
    // Fills all 24 bytes, including the 3 bytes of padding at the end of each row. If `clear`
    // zeroed just the pixels, bytes 9 to 11 and 21 to 23 would still hold 0xAB.
    std::memset(image.getPixels(), 0xAB, static_cast<std::size_t>(image.getPitch()) * 2);
    image.clear();
    for (int i = 0; i < image.getPitch() * 2; ++i) {
        EXPECT_EQ(image.getPixels()[i], 0) << "byte " << i;
    }
}

// ---------------------------------------------------------------- loading

using ImageCPULoad = TempDirFixture;

TEST_F(ImageCPULoad, LoadsEachKindOfFileIntoAUsableLayout)
{
    // Every fixture is 3 x 2 with a marked pixel at (1, 0) and the rest black.
    CPUBitmap grey(FreeImage_Allocate(3, 2, 8)); // FreeImage gives 8-bit bitmaps a grey ramp palette
    // Index 100 in a grey ramp palette is the grey level 100. The loader widens 8-bit files to
    // blue, green, red and alpha, so the expected components are 100, 100, 100 and an opaque 255.
    FreeImage_GetScanLine(grey.get(), 0)[1] = 100;

    CPUBitmap paletted(FreeImage_Allocate(3, 2, 8));
    RGBQUAD* palette = FreeImage_GetPalette(paletted.get());
    palette[0] = RGBQUAD{0, 0, 0, 0};
    // The index stored at (1, 0) is 7, so the loaded pixel must show this entry's colour, 30, 20,
    // 200 in blue-first order, and not the index itself. The three values differ so that a swapped
    // channel is noticed.
    palette[7] = RGBQUAD{/*blue*/ 30, /*green*/ 20, /*red*/ 200, 0};
    std::memset(FreeImage_GetBits(paletted.get()), 0, FreeImage_GetPitch(paletted.get()) * 2);
    FreeImage_GetScanLine(paletted.get(), 0)[1] = 7;

    CPUBitmap rgb(FreeImage_Allocate(3, 2, 24));
    const RGBQUAD orange{/*blue*/ 10, /*green*/ 128, /*red*/ 255, 0};
    FreeImage_SetPixelColor(rgb.get(), 1, 0, const_cast<RGBQUAD*>(&orange));

    CPUBitmap rgba(FreeImage_Allocate(3, 2, 32));
    const RGBQUAD halfGreen{0, 255, 0, 128};
    FreeImage_SetPixelColor(rgba.get(), 1, 0, const_cast<RGBQUAD*>(&halfGreen));

    CPUBitmap grey16(FreeImage_AllocateT(FIT_UINT16, 3, 2, 16));
    reinterpret_cast<std::uint16_t*>(FreeImage_GetScanLine(grey16.get(), 0))[1] = 40000;

    CPUBitmap rgb16(FreeImage_AllocateT(FIT_RGB16, 3, 2, 48));
    // Three clearly different samples: swapped channels would show, and so would a reduction to 8
    // bits, since 1000 and 2 would not survive it.
    reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(rgb16.get(), 0))[1] = FIRGB16{60000, 1000, 2};

    CPUBitmap rgbf(FreeImage_AllocateT(FIT_RGBF, 3, 2, 96));
    // All three fractions are exact in half precision, in which FreeImage stores OpenEXR by
    // default, so the round trip loses nothing.
    reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(rgbf.get(), 0))[1] = FIRGBF{0.75f, 0.25f, 0.125f};

    // `marked` holds doubles because they represent 8-bit, 16-bit and float components exactly,
    // which lets one table serve the three element types.
    struct Row
    {
        const char* name;
        std::string path;
        PixelFormat format;
        PixelElementType type;
        std::vector<double> marked; // components of (1, 0) in the format's order
    };
    // The files are written while this array is being initialised, so they all exist before the
    // first one is loaded.
    const Row rows[] = {
        {"8-bit grey PNG", writeBitmap("grey.png", grey.get(), FIF_PNG), PF_BGRA, PET_UINT8, {100, 100, 100, 255}},
        {"paletted BMP", writeBitmap("paletted.bmp", paletted.get(), FIF_BMP), PF_BGRA, PET_UINT8, {30, 20, 200, 255}},
        {"24-bit PNG", writeBitmap("rgb.png", rgb.get(), FIF_PNG), PF_BGR, PET_UINT8, {10, 128, 255}},
        {"24-bit TARGA", writeBitmap("rgb.tga", rgb.get(), FIF_TARGA), PF_BGR, PET_UINT8, {10, 128, 255}},
        {"32-bit PNG", writeBitmap("rgba.png", rgba.get(), FIF_PNG), PF_BGRA, PET_UINT8, {0, 255, 0, 128}},
        {"16-bit grey PNG", writeBitmap("grey16.png", grey16.get(), FIF_PNG), PF_GRAYSCALE, PET_UINT16, {40000}},
        {"48-bit PNG", writeBitmap("rgb16.png", rgb16.get(), FIF_PNG), PF_RGB, PET_UINT16, {60000, 1000, 2}},
        {"float EXR", writeBitmap("rgbf.exr", rgbf.get(), FIF_EXR), PF_RGB, PET_FLOAT, {0.75, 0.25, 0.125}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImageCPU image(row.path);
        EXPECT_EQ(image.getWidth(), 3u);
        EXPECT_EQ(image.getHeight(), 2u);
        // Fatal, as are the checks of the type below it: the loop reads as many components, and of
        // such a size, as the row promises. With another layout it would read the wrong bytes.
        ASSERT_EQ(image.getPixelFormat(), row.format);
        ASSERT_EQ(image.getPixelElementType(), row.type);
        for (unsigned c = 0; c < row.marked.size(); ++c) {
            double value = 0;
            if (row.type == PET_UINT8) {
                value = componentAt<std::uint8_t>(image, 1, 0, c);
            } else if (row.type == PET_UINT16) {
                value = componentAt<std::uint16_t>(image, 1, 0, c);
            } else {
                value = componentAt<float>(image, 1, 0, c);
            }
            EXPECT_NEAR(value, row.marked[c], 1e-3) << "component " << c;
        }
        // A black pixel stays black.
        EXPECT_EQ(componentAt<std::uint8_t>(image, 0, 1, 0), 0);
        // None of the rows says anything about colour spaces, and the loader settles on sRGB for
        // each, the float EXR included.
        EXPECT_EQ(image.getColourSpace(), RGBColourSpace::getColourSpace("sRGB"));
    }
}

TEST_F(ImageCPULoad, LoadsNonASCIIFileNamesThroughBothPathForms)
{
    CPUBitmap rgb(FreeImage_Allocate(2, 2, 24));
    const std::string utf8Name = "B\xC3\xA4ume \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xB7.png"; // "Bäume 日本 📷.png"
    writeBitmap(utf8Name, rgb.get(), FIF_PNG);

    ImageCPU narrow(pathOf(utf8Name));
    EXPECT_EQ(narrow.getWidth(), 2u);

    // The same file name as wide characters. To reach the file written above, the loader has to
    // turn it into the same UTF-8 bytes: U+00E4 becomes C3 A4, and U+1F4F7, outside the basic
    // plane, becomes the four bytes F0 9F 93 B7.
    const std::wstring wide = dir.wstring() + L"/B\u00E4ume \u65E5\u672C \U0001F4F7.png";
    ImageCPU fromWide(wide);
    EXPECT_EQ(fromWide.getWidth(), 2u);
    EXPECT_EQ(fromWide.getPixelFormat(), PF_BGR);
}

TEST_F(ImageCPULoad, ReportsEachKindOfBadInputWithItsCodeAndTitle)
{
    CPUBitmap rgb(FreeImage_Allocate(16, 16, 24));
    const std::vector<std::uint8_t> png = encodeWithFreeImage(rgb.get(), FIF_PNG);
    const std::vector<std::uint8_t> jpeg = encodeWithFreeImage(rgb.get(), FIF_JPEG);
    const std::vector<std::uint8_t> garbage(200, 0x5A);
    // The folder carries an image file's extension, so it must be recognised as a folder before
    // the name is taken as a hint of the format.
    fs::create_directory(dir / "folder.png");

    struct Row
    {
        const char* name;
        std::string path;
        int code;
        const char* title;
    };
    // Code 0 means there is no file to read, 1 that neither content nor name tells the format, 2
    // that a format was found but decoding failed. The same garbage gives 1 as `garbage.xyz` and 2
    // as `garbage.png`, because the extension then decides the format. The PNG is cut after 60
    // bytes, which keeps its 8-byte signature and the 25-byte header chunk, so it is still
    // recognised. Both encoded files must be longer than the cut, or the iterators would run past
    // their end.
    const Row rows[] = {
        {"missing file", pathOf("missing.png"), 0, "File not found"},
        {"a folder", pathOf("folder.png"), 0, "This is a folder, not a picture file"},
        {"garbage under an unknown name", writeBytes("garbage.xyz", garbage), 1, "File format not recognized"},
        {"garbage without a name extension", writeBytes("garbage", garbage), 1, "File format not recognized"},
        {"garbage under an image name", writeBytes("garbage.png", garbage), 2, "File appears to be corrupt"},
        {"truncated PNG", writeBytes("cut.png", std::vector<std::uint8_t>(png.begin(), png.begin() + 60)), 2,
         "File appears to be corrupt"},
        {"truncated JPEG", writeBytes("cut.jpg", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 200)), 2,
         "File appears to be corrupt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            ImageCPU image(row.path);
            ADD_FAILURE() << "no exception";
        } catch (const FileLoadException& e) {
            EXPECT_EQ(e.getCode(), row.code);
            EXPECT_EQ(e.getTitle(), row.title);
            // These are ordinary faults of the user's file, so the title says it all. Details
            // appear with the internal failure of code 3, tested further down.
            EXPECT_FALSE(e.hasDetails());
        }
    }
}

TEST(ImageCPU, WidePathThatIsNotUnicodeNamesNoFile)
{
    std::wstring path = L"/tmp/x";
    path += static_cast<wchar_t>(0xD800); // a lone surrogate
    try {
        ImageCPU image(path);
        ADD_FAILURE() << "no exception";
    } catch (const FileLoadException& e) {
        EXPECT_EQ(e.getCode(), 0);
        EXPECT_EQ(e.getTitle(), "File not found");
    }
}

TEST_F(ImageCPULoad, ReportsAnImageTypeThatCannotBeConvertedAsCode3)
{
    // FreeImage reads complex-valued TIFFs, but has no 32-bit form of them.
    CPUBitmap complex(FreeImage_AllocateT(FIT_COMPLEX, 2, 2, 128));
    // The file itself is valid and FreeImage can load it, so the failure arises after decoding, in
    // the conversion to a usable layout. That separates code 3 from the corrupt files of code 2.
    const std::string path = writeBitmap("complex.tif", complex.get(), FIF_TIFF);
    try {
        ImageCPU image(path);
        ADD_FAILURE() << "no exception";
    } catch (const FileLoadException& e) {
        EXPECT_EQ(e.getCode(), 3);
        EXPECT_EQ(e.getTitle(), "An unknown error occurred during loading a file");
        EXPECT_EQ(e.getDetails(), "INTERNAL ERROR: Could not convert the image to a usable format");
    }
}

// ---------------------------------------------------------------- encoding

/// A pure red image of the given layout (white when grey), alpha opaque: red
/// written at the position the format names.
std::unique_ptr<ImageCPU> pureRed(PixelFormat format, PixelElementType type, std::uint32_t size = 8)
{
    auto image = std::make_unique<ImageCPU>(size, size, format, type, nullptr);
    // Position of the red component: 0 for red-first formats and for the single grey component, 2
    // for PF_BGR and PF_BGRA. A format not named here is treated as three components with blue
    // first.
    const unsigned red = (format == PF_RGB || format == PF_RGBA || format == PF_GRAYSCALE) ? 0 : 2;
    const unsigned components = format == PF_GRAYSCALE ? 1 : (format == PF_RGBA || format == PF_BGRA) ? 4 : 3;
    for (unsigned y = 0; y < size; ++y) {
        for (unsigned x = 0; x < size; ++x) {
            for (unsigned c = 0; c < components; ++c) {
                // In PF_BGRA this gives 0, 0, full, full: red at index 2 and alpha at index 3. In
                // a grey image the one component is full, hence white.
                const bool full = c == red || c == 3;
                switch (type) {
                case PET_UINT8:
                    setComponent<std::uint8_t>(*image, x, y, c, full ? 255 : 0);
                    break;
                case PET_UINT16:
                    setComponent<std::uint16_t>(*image, x, y, c, full ? 65535 : 0);
                    break;
                // Everything but the two integer types is written as 4-byte floats, so callers
                // must pass PET_UINT8, PET_UINT16 or PET_FLOAT.
                default:
                    setComponent<float>(*image, x, y, c, full ? 1.0f : 0.0f);
                    break;
                }
            }
        }
    }
    return image;
}

TEST(ImageCPU, PureRedStaysRedThroughPNGJPEGAndTIFFWhateverTheChannelOrder)
{
    struct Layout
    {
        const char* name;
        PixelFormat format;
        PixelElementType type;
    };
    const Layout layouts[] = {
        {"8-bit RGB", PF_RGB, PET_UINT8},     {"8-bit BGR", PF_BGR, PET_UINT8},     {"8-bit RGBA", PF_RGBA, PET_UINT8},
        {"8-bit BGRA", PF_BGRA, PET_UINT8},   {"16-bit RGB", PF_RGB, PET_UINT16},   {"16-bit BGR", PF_BGR, PET_UINT16},
        {"16-bit RGBA", PF_RGBA, PET_UINT16}, {"16-bit BGRA", PF_BGRA, PET_UINT16}, {"float RGB", PF_RGB, PET_FLOAT},
        {"float BGR", PF_BGR, PET_FLOAT},     {"float RGBA", PF_RGBA, PET_FLOAT},   {"float BGRA", PF_BGRA, PET_FLOAT},
    };
    for (const Layout& layout : layouts) {
        // TIFF takes every one of these as it is; PNG the 16-bit ones, and
        // float colour as 16-bit colour, never as grey.
        for (const FREE_IMAGE_FORMAT fif : {FIF_PNG, FIF_JPEG, FIF_TIFF}) {
            SCOPED_TRACE(std::string(layout.name) + (fif == FIF_PNG    ? " as PNG"
                                                     : fif == FIF_TIFF ? " as TIFF"
                                                                       : " as JPEG"));
            // Red is used because it exposes both mistakes the test is after. Exchanged channels
            // would come back as blue, and a file written as grey would have equal red, green and
            // blue, failing the limits on green and blue.
            const auto image = pureRed(layout.format, layout.type);
            const auto file = image->saveToMemory(fif, 0);
            CPUBitmap decoded = decode(*file);
            ASSERT_NE(decoded, nullptr);
            const FREE_IMAGE_TYPE decodedType = FreeImage_GetImageType(decoded.get());
            if (decodedType == FIT_RGBF || decodedType == FIT_RGBAF) {
                // A float file, which the 8-bit conversion does not take.
                const BYTE* line = FreeImage_GetScanLine(decoded.get(), 4);
                // Skips three pixels of 3 or 4 floats, so this looks at x = 3 in row 4, the same
                // pixel that the 8-bit branch reads. FreeImage's float pixels have red first.
                const auto* pixel = reinterpret_cast<const float*>(line) + 3 * (decodedType == FIT_RGBF ? 3 : 4);
                EXPECT_FLOAT_EQ(pixel[0], 1.0f);
                EXPECT_FLOAT_EQ(pixel[1], 0.0f);
                EXPECT_FLOAT_EQ(pixel[2], 0.0f);
                continue;
            }
            if (decodedType != FIT_BITMAP) {
                // The converted bitmap is made before `reset` unloads the old one, so reading from
                // `decoded` in its own replacement is in order.
                decoded.reset(FreeImage_ConvertTo24Bits(decoded.get())); // a 16-bit file (grey stays grey)
                ASSERT_NE(decoded, nullptr);
            }
            const RGBQUAD colour = colourAt(decoded.get(), 3, 4);
            EXPECT_GE(colour.rgbRed, 250); // JPEG is lossy
            EXPECT_LE(colour.rgbGreen, 5);
            EXPECT_LE(colour.rgbBlue, 5);
        }
    }
}

// An 8-bit picture with alpha (what the loader makes of 1-bit, grey,
// paletted and grey-with-alpha files) goes out in the fewest bands that hold
// its pixels and the format takes; what FreeImage reads back is the same
// picture. A picture without alpha, JPEG and the portable maps are written as
// `saveToMemory` writes them.
TEST(ImageCPU, OwnBandsAreTheFewestThatHoldThePixels)
{
    // `at` gives the expected pixel as red, green, blue, alpha, whatever the image's channel
    // order. It is a plain function pointer, so the lambdas below must not capture anything.
    struct Row
    {
        const char* name;
        PixelFormat format;
        std::array<int, 4> (*at)(unsigned x, unsigned y);
        FREE_IMAGE_FORMAT fif;
        unsigned bits;                 // of what FreeImage reads back
        FREE_IMAGE_COLOR_TYPE colours; // of what FreeImage reads back
    };
    // Neighbours alternate: (0, 0) gives 0 % 2 = 0 and is black, (1, 0) gives 3 % 2 = 1 and is
    // white, (0, 1) gives 1 and is white.
    const auto blackAndWhite = [](unsigned x, unsigned y) -> std::array<int, 4> {
        const int v = (x * 3 + y) % 2 ? 255 : 0;
        return {v, v, v, 255};
    };
    // At the far corner of the 5 x 3 picture the level is 10 + 160 + 34 = 204, so the levels, and
    // the `v + 1` used further down, fit in a byte.
    const auto grey = [](unsigned x, unsigned y) -> std::array<int, 4> {
        const int v = int(10 + 40 * x + 17 * y);
        return {v, v, v, 255};
    };
    // The rows have alpha 255, 205 and 155. Since the first one is opaque, looking at the first
    // row alone would not reveal that the picture needs its alpha.
    const auto greyAlpha = [](unsigned x, unsigned y) -> std::array<int, 4> {
        const int v = int(10 + 40 * x + 17 * y);
        return {v, v, v, int(255 - 50 * y)};
    };
    const auto colour = [](unsigned x, unsigned y) -> std::array<int, 4> {
        return {int(50 * x), int(100 * y), 30, 255};
    };
    // Grey but for one pixel whose red equals its green but not its blue.
    const auto redIsGreen = [](unsigned x, unsigned y) -> std::array<int, 4> {
        const int v = int(10 + 40 * x + 17 * y);
        return {v, v, x == 3 && y == 1 ? v + 1 : v, 255};
    };
    const auto redIsGreenAlpha = [](unsigned x, unsigned y) -> std::array<int, 4> {
        const int v = int(10 + 40 * x + 17 * y);
        return {v, v, x == 3 && y == 1 ? v + 1 : v, int(255 - 50 * y)};
    };
    // Two levels alone are not enough for a 1-bit file: the varying alpha would be lost, so this
    // picture has to keep a form with alpha.
    const auto blackAndWhiteAlpha = [](unsigned x, unsigned y) -> std::array<int, 4> {
        const int v = (x * 3 + y) % 2 ? 255 : 0;
        return {v, v, v, int(255 - 50 * y)};
    };
    // The bit counts follow the smallest layout that loses nothing: 1 for opaque black and white,
    // 8 for opaque grey, 24 for opaque colour and 32 where alpha varies. The PF_BGR row shows that
    // a picture without alpha is not reduced though it is grey, and the JPEG row that JPEG stays
    // colour.
    const Row rows[] = {
        {"black and white as PNG", PF_BGRA, blackAndWhite, FIF_PNG, 1, FIC_MINISBLACK},
        {"black and white as TIFF", PF_RGBA, blackAndWhite, FIF_TIFF, 1, FIC_MINISBLACK},
        {"grey as PNG", PF_BGRA, grey, FIF_PNG, 8, FIC_MINISBLACK},
        {"grey as BMP", PF_RGBA, grey, FIF_BMP, 8, FIC_MINISBLACK},
        {"grey with alpha as PNG", PF_BGRA, greyAlpha, FIF_PNG, 32, FIC_RGBALPHA}, // read back widened
        {"grey with alpha as TIFF", PF_BGRA, greyAlpha, FIF_TIFF, 32, FIC_RGBALPHA},
        {"opaque colour as PNG", PF_RGBA, colour, FIF_PNG, 24, FIC_RGB},
        {"grey without alpha as PNG", PF_BGR, grey, FIF_PNG, 24, FIC_RGB},
        {"grey as JPEG", PF_BGRA, grey, FIF_JPEG, 24, FIC_RGB},
        {"red equal to green but not blue as PNG", PF_RGBA, redIsGreen, FIF_PNG, 24, FIC_RGB},
        {"red equal to green but not blue, with alpha, as PNG", PF_RGBA, redIsGreenAlpha, FIF_PNG, 32, FIC_RGBALPHA},
        {"black and white with alpha as PNG", PF_BGRA, blackAndWhiteAlpha, FIF_PNG, 32, FIC_RGBALPHA},
        {"black and white with alpha as TIFF", PF_RGBA, blackAndWhiteAlpha, FIF_TIFF, 32, FIC_RGBALPHA},
    };
    constexpr unsigned kWidth = 5, kHeight = 3;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImageCPU image(kWidth, kHeight, row.format, PET_UINT8, nullptr);
        const bool bgr = row.format == PF_BGRA || row.format == PF_BGR;
        const unsigned components = row.format == PF_BGR ? 3 : 4;
        for (unsigned y = 0; y < kHeight; ++y)
            for (unsigned x = 0; x < kWidth; ++x) {
                const std::array<int, 4> p = row.at(x, y);
                // `p` starts with red, so blue-first layouts take their colours in reverse:
                // component 0 gets p[2], 1 gets p[1], 2 gets p[0]. Alpha stays at index 3, hence
                // the test for c < 3.
                for (unsigned c = 0; c < components; ++c)
                    setComponent<std::uint8_t>(image, x, y, c, static_cast<std::uint8_t>(p[bgr && c < 3 ? 2 - c : c]));
            }
        const auto file = image.saveToMemoryInOwnBands(row.fif, 0);
        const std::vector<std::uint8_t> bytes = bytesOf(*file);
        // FreeImage widens grey with alpha to 32 bits on reading, which looks the same as a colour
        // file. The PNG header tells them apart: 8 bytes of signature, 4 of chunk length, 4 of
        // chunk type and 8 of width and height put the bit depth at byte 24 and the colour type at
        // 25.
        if (row.name == std::string("grey with alpha as PNG")) {
            ASSERT_GT(bytes.size(), 26u);
            EXPECT_EQ(bytes[24], 8); // bit depth
            EXPECT_EQ(bytes[25], 4); // grey with alpha
        }
        const CPUBitmap decoded = decode(*file);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(FreeImage_GetBPP(decoded.get()), row.bits);
        EXPECT_EQ(FreeImage_GetColorType(decoded.get()), row.colours);
        if (row.fif == FIF_JPEG)
            continue; // lossy
        // Read as colour with alpha, whatever the layout.
        const CPUBitmap wide(FreeImage_ConvertTo32Bits(decoded.get()));
        ASSERT_NE(wide, nullptr);
        for (unsigned y = 0; y < kHeight; ++y)
            for (unsigned x = 0; x < kWidth; ++x) {
                const std::array<int, 4> want = row.at(x, y);
                const RGBQUAD got = colourAt(wide.get(), x, y);
                EXPECT_EQ(got.rgbRed, want[0]) << x << ", " << y;
                EXPECT_EQ(got.rgbGreen, want[1]) << x << ", " << y;
                EXPECT_EQ(got.rgbBlue, want[2]) << x << ", " << y;
                // Files read back with fewer bits carry no alpha; the pictures in those rows are
                // opaque, so nothing was lost by leaving it out.
                if (row.bits == 32)
                    EXPECT_EQ(got.rgbReserved, want[3]) << x << ", " << y;
            }
    }
}

// A 16-bit grey picture, held as colour with alpha as the image library reads
// a 16-bit grey PNG with alpha, goes back in 16-bit grey (with its alpha
// where it has some and the format takes it), every sample kept; one that is
// grey but for one blue stays colour.
TEST(ImageCPU, SixteenBitGreyIsSavedAsSixteenBitGrey)
{
    // FreeImage reads a grey-with-alpha PNG and a colour one with alpha alike as FIT_RGBA16, so
    // `pngColourType` is what distinguishes them: 0 is grey, 4 grey with alpha, 6 colour with
    // alpha. Unlike the 8-bit case, opaque 16-bit colour keeps its alpha band, as the rows with
    // FIT_RGBA16 and no alpha show.
    struct Row
    {
        const char* name;
        FREE_IMAGE_FORMAT fif;
        bool withAlpha;
        FREE_IMAGE_TYPE type;     // of what FreeImage reads back
        int pngColourType;        // in the PNG header; -1: not a PNG
        bool blueDiffers = false; // one pixel's blue is not its red and green: colour
    };
    const Row rows[] = {
        {"grey with alpha as PNG", FIF_PNG, true, FIT_RGBA16, 4}, // read back widened
        {"opaque grey as PNG", FIF_PNG, false, FIT_UINT16, 0},
        {"opaque grey as TIFF", FIF_TIFF, false, FIT_UINT16, -1},
        // A grey-with-alpha TIFF would be read back without its alpha.
        {"grey with alpha as TIFF", FIF_TIFF, true, FIT_RGBA16, -1},
        {"red equal to green but not blue as PNG", FIF_PNG, false, FIT_RGBA16, 6, true},
        {"red equal to green but not blue, with alpha, as PNG", FIF_PNG, true, FIT_RGBA16, 6, true},
        {"red equal to green but not blue as TIFF", FIF_TIFF, false, FIT_RGBA16, -1, true},
    };
    constexpr unsigned kWidth = 5, kHeight = 3;
    // The levels run from 1000 to 1000 + 36000 + 514 = 37514, inside 16 bits. Most use both bytes
    // freely, so a detour through 8 bits would be noticed: 1000 has the high byte 3, which widens
    // back to 771.
    const auto level = [](unsigned x, unsigned y) { return static_cast<std::uint16_t>(1000 + 9000 * x + 257 * y); };
    const auto alpha = [](unsigned y) { return static_cast<std::uint16_t>(65535 - 20000 * y); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // At (3, 1) the level is 1000 + 27000 + 257 = 28257 and the differing blue 28258. Both
        // have the same high byte, so the comparison for grey has to look at the full 16 bits.
        const auto blue = [&](unsigned x, unsigned y) {
            return static_cast<std::uint16_t>(level(x, y) + (row.blueDiffers && x == 3 && y == 1 ? 1 : 0));
        };
        ImageCPU image(kWidth, kHeight, PF_RGBA, PET_UINT16, nullptr);
        for (unsigned y = 0; y < kHeight; ++y)
            for (unsigned x = 0; x < kWidth; ++x) {
                // Red and green share the level; blue and alpha are set on their own because they
                // may differ from it.
                for (unsigned c = 0; c < 2; ++c)
                    setComponent<std::uint16_t>(image, x, y, c, level(x, y));
                setComponent<std::uint16_t>(image, x, y, 2, blue(x, y));
                setComponent<std::uint16_t>(image, x, y, 3, row.withAlpha ? alpha(y) : std::uint16_t{65535});
            }
        const auto file = image.saveToMemoryInOwnBands(row.fif, 0);
        const std::vector<std::uint8_t> bytes = bytesOf(*file);
        if (row.pngColourType >= 0) {
            ASSERT_GT(bytes.size(), 26u);
            EXPECT_EQ(bytes[24], 16); // bit depth
            EXPECT_EQ(bytes[25], row.pngColourType);
        }
        const CPUBitmap decoded = decode(*file);
        ASSERT_NE(decoded, nullptr);
        // Fatal because the type decides how the scan lines are reinterpreted below, as one 16-bit
        // sample per pixel or as four.
        ASSERT_EQ(FreeImage_GetImageType(decoded.get()), row.type);
        for (unsigned y = 0; y < kHeight; ++y) {
            const BYTE* line = FreeImage_GetScanLine(decoded.get(), static_cast<int>(y));
            for (unsigned x = 0; x < kWidth; ++x) {
                if (row.type == FIT_UINT16) {
                    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(line)[x], level(x, y)) << x << ", " << y;
                    continue;
                }
                const FIRGBA16& got = reinterpret_cast<const FIRGBA16*>(line)[x];
                EXPECT_EQ(got.red, level(x, y)) << x << ", " << y;
                EXPECT_EQ(got.green, level(x, y)) << x << ", " << y;
                EXPECT_EQ(got.blue, blue(x, y)) << x << ", " << y;
                EXPECT_EQ(got.alpha, row.withAlpha ? alpha(y) : 65535) << x << ", " << y;
            }
        }
    }
}

// In each row the extension is the first entry of the extension list. The portable maps share one
// MIME type, so for them the extension is what tells the members of the family apart.
TEST(ImageCPU, SavesToEveryOfferedFormatWithItsMIMETypeAndExtension)
{
    struct Row
    {
        const char* name;
        FREE_IMAGE_FORMAT fif;
        PixelFormat format;
        PixelElementType type;
        const char* mime; // null: the format cannot hold the image (code 3)
        const char* extension;
        const char* extensionList;
    };
    // 8-bit colour images, grey ones where the format needs them, and float
    // ones for the formats that hold floats.
    const Row rows[] = {
        {"BMP", FIF_BMP, PF_RGB, PET_UINT8, "image/bmp", "bmp", "bmp"},
        // Formats that take no 24-bit picture get float RGB (OpenEXR) or a
        // 256-colour palette (GIF).
        {"EXR of 8-bit", FIF_EXR, PF_RGB, PET_UINT8, "image/x-exr", "exr", "exr"},
        {"GIF of 8-bit colour", FIF_GIF, PF_RGB, PET_UINT8, "image/gif", "gif", "gif"},
        {"GIF of 8-bit grey", FIF_GIF, PF_GRAYSCALE, PET_UINT8, "image/gif", "gif", "gif"},
        {"HDR of 8-bit", FIF_HDR, PF_RGB, PET_UINT8, "image/vnd.radiance", "hdr", "hdr"},
        // Two-colour formats take none of these.
        {"WBMP of 8-bit colour", FIF_WBMP, PF_RGB, PET_UINT8, nullptr, nullptr, nullptr},
        {"JPEG", FIF_JPEG, PF_RGB, PET_UINT8, "image/jpeg", "jpg", "jpg,jif,jpeg,jpe"},
        {"JPEG 2000 codestream", FIF_J2K, PF_RGB, PET_UINT8, "image/j2k", "j2k", "j2k,j2c"},
        {"JPEG 2000", FIF_JP2, PF_RGB, PET_UINT8, "image/jp2", "jp2", "jp2"},
        // The portable maps hold what their names promise, whatever the
        // image: a bitmap, a greymap, a pixmap.
        {"PBM", FIF_PBM, PF_RGB, PET_UINT8, "image/freeimage-pnm", "pbm", "pbm"},
        {"PGM", FIF_PGM, PF_GRAYSCALE, PET_UINT8, "image/freeimage-pnm", "pgm", "pgm"},
        {"PGM of 8-bit colour", FIF_PGM, PF_RGB, PET_UINT8, "image/freeimage-pnm", "pgm", "pgm"},
        {"PPM of 8-bit grey", FIF_PPM, PF_GRAYSCALE, PET_UINT8, "image/freeimage-pnm", "ppm", "ppm"},
        {"PPM", FIF_PPM, PF_RGB, PET_UINT8, "image/freeimage-pnm", "ppm", "ppm"},
        {"PNG", FIF_PNG, PF_RGB, PET_UINT8, "image/png", "png", "png"},
        {"TARGA", FIF_TARGA, PF_RGB, PET_UINT8, "image/x-tga", "tga", "tga,targa"},
        {"TIFF", FIF_TIFF, PF_RGB, PET_UINT8, "image/tiff", "tif", "tif,tiff"},
        {"EXR of float", FIF_EXR, PF_RGB, PET_FLOAT, "image/x-exr", "exr", "exr"},
        {"HDR of float", FIF_HDR, PF_RGB, PET_FLOAT, "image/vnd.radiance", "hdr", "hdr"},
        {"TIFF of float", FIF_TIFF, PF_RGB, PET_FLOAT, "image/tiff", "tif", "tif,tiff"},
        {"BMP of float", FIF_BMP, PF_RGB, PET_FLOAT, "image/bmp", "bmp", "bmp"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // JPEG 2000 encodes 32 x 32 pixels and more only.
        const auto image = pureRed(row.format, row.type, 64);
        // A row without a MIME type expects the refusal, which carries code 3 and no details.
        // Skipping the rest matters, since there is no file to ask afterwards.
        if (!row.mime) {
            try {
                image->saveToMemory(row.fif, 0);
                ADD_FAILURE() << "no exception";
            } catch (const FileSaveException& e) {
                EXPECT_EQ(e.getCode(), 3);
                EXPECT_EQ(e.getTitle(), "The image could not be saved in the specified format");
                EXPECT_FALSE(e.hasDetails());
            }
            continue;
        }
        const auto file = image->saveToMemory(row.fif, 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getMIMEType(), row.mime);
        EXPECT_EQ(file->getExtension(), row.extension);
        EXPECT_EQ(file->getExtensionList(), row.extensionList);
        // Shows that the result can be read back at all. The pixels are compared in the other
        // encoding tests, not here.
        EXPECT_NE(decode(*file), nullptr);
    }
}

/// A binary portable map (P4, P5 or P6) as read by hand: its magic, size
/// and the bytes after the header.
struct PortableMap
{
    std::string magic;
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint8_t> data;
};

// Reads the header without FreeImage, so that a mistake shared by FreeImage's writer and reader
// cannot hide. For "P4", a newline, "8 2" and a newline, it takes 8 and 2 as the size and
// everything after the last newline as pixels.
PortableMap readPortableMap(const std::vector<std::uint8_t>& bytes)
{
    PortableMap map;
    std::size_t at = 2;
    map.magic.assign(bytes.begin(), bytes.begin() + std::min<std::size_t>(2, bytes.size()));
    // Skips white space and comments that run from `#` to the end of the line, then reads decimal
    // digits. It moves `at` along, so the calls must follow the header's order. At the end of the
    // data, or at something that is no digit, it returns 0.
    const auto number = [&] {
        while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
            if (bytes[at] == '#')
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
            else
                ++at;
        }
        unsigned value = 0;
        while (at < bytes.size() && std::isdigit(bytes[at]))
            value = value * 10 + (bytes[at++] - '0');
        return value;
    };
    map.width = number();
    map.height = number();
    // A bitmap's header has no largest value; reading one would swallow pixel bytes. The call
    // inside the expectation is needed for its effect too, as it moves `at` past that number.
    if (map.magic != "P4")
        EXPECT_EQ(number(), 255u) << "largest value";
    // Exactly one byte is skipped: the first pixel byte may itself have the value of a white-space
    // character and must not be taken for part of the header.
    ++at; // the one white-space byte before the pixels
    // With a header that breaks off early, `at` can lie beyond the end. `data` then stays empty
    // and the caller's comparison fails, instead of the iterator running out of range.
    if (at <= bytes.size())
        map.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    return map;
}

/// An 8 x 2 picture whose columns are black or white: B W B W W B W B.
std::unique_ptr<ImageCPU> blackAndWhiteColumns(PixelFormat format, PixelElementType type)
{
    auto image = std::make_unique<ImageCPU>(8, 2, format, type, nullptr);
    const unsigned components = format == PF_GRAYSCALE ? 1 : (format == PF_RGBA || format == PF_BGRA) ? 4 : 3;
    // Both rows are alike, so the expected file bytes do not depend on whether rows are stored
    // from the top or from the bottom.
    for (unsigned y = 0; y < 2; ++y) {
        for (unsigned x = 0; x < 8; ++x) {
            // 0x5A is 01011010 in binary. Column 0 takes the highest bit, 0, and is black; column
            // 1 takes the next, 1, and is white.
            const bool white = (0x5Au >> (7 - x)) & 1u;
            for (unsigned c = 0; c < components; ++c) {
                if (type == PET_FLOAT)
                    setComponent<float>(*image, x, y, c, white || c == 3 ? 1.0f : 0.0f);
                else
                    setComponent<std::uint8_t>(*image, x, y, c, white || c == 3 ? 255 : 0);
            }
        }
    }
    return image;
}

TEST(ImageCPU, PortableMapsHoldTheKindTheirNamesPromise)
{
    struct Layout
    {
        const char* name;
        PixelFormat format;
        PixelElementType type;
    };
    const Layout layouts[] = {
        {"8-bit RGB", PF_RGB, PET_UINT8},
        {"8-bit BGRA", PF_BGRA, PET_UINT8},
        {"8-bit grey", PF_GRAYSCALE, PET_UINT8},
        {"float RGB", PF_RGB, PET_FLOAT},
    };
    // Each row of the picture, as each member of the family writes it (a
    // bitmap's 1 is black, its bits packed from the left).
    const std::vector<std::uint8_t> bitmapRow = {0xA5};
    const std::vector<std::uint8_t> greyRow = {0, 255, 0, 255, 255, 0, 255, 0};
    std::vector<std::uint8_t> colourRow;
    // Each grey level becomes three equal bytes, so a row of 8 pixels takes 24.
    for (const std::uint8_t grey : greyRow)
        colourRow.insert(colourRow.end(), 3, grey);
    struct Member
    {
        const char* name;
        FREE_IMAGE_FORMAT fif;
        const char* magic;
        // A reference to one of the vectors above, which therefore have to be complete and must
        // outlive the table.
        const std::vector<std::uint8_t>& row;
    };
    const Member members[] = {
        {"PBM", FIF_PBMRAW, "P4", bitmapRow},
        {"PGM", FIF_PGMRAW, "P5", greyRow},
        {"PPM", FIF_PPMRAW, "P6", colourRow},
    };
    for (const Layout& layout : layouts) {
        for (const Member& member : members) {
            SCOPED_TRACE(std::string(member.name) + " of " + layout.name);
            const auto image = blackAndWhiteColumns(layout.format, layout.type);
            const auto file = image->saveToMemory(member.fif, 0);
            const PortableMap map = readPortableMap(bytesOf(*file));
            EXPECT_EQ(map.magic, member.magic);
            EXPECT_EQ(map.width, 8u);
            EXPECT_EQ(map.height, 2u);
            // Two equal rows make 2 bytes for the bitmap, 16 for the greymap and 48 for the
            // pixmap. Comparing the whole vector also catches padding between the rows and bytes
            // left after the pixels.
            std::vector<std::uint8_t> expected = member.row;
            expected.insert(expected.end(), member.row.begin(), member.row.end());
            EXPECT_EQ(map.data, expected);
            // FreeImage reads it back as the same picture.
            const CPUBitmap decoded = decode(*file);
            ASSERT_NE(decoded, nullptr);
            // The decoded map may have 1 or 8 bits per pixel, which `colourAt` cannot read, so it
            // is widened first.
            const CPUBitmap colour(FreeImage_ConvertTo24Bits(decoded.get()));
            ASSERT_NE(colour, nullptr);
            EXPECT_EQ(FreeImage_GetWidth(colour.get()), 8u);
            EXPECT_EQ(colourAt(colour.get(), 0, 0).rgbRed, 0);
            EXPECT_EQ(colourAt(colour.get(), 1, 0).rgbRed, 255);
        }
    }
}

TEST(ImageCPU, PortableMapsKeepTheTonesOfAColourPicture)
{
    // A greymap holds each colour's luma (Rec. 709 weights: red 0.2126,
    // green 0.7152, blue 0.0722); a bitmap spreads a mid grey over black and
    // white dots instead of cutting it to one of them.
    ImageCPU colours(4, 1, PF_RGB, PET_UINT8, nullptr);
    const std::uint8_t rgb[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {100, 100, 100}};
    for (unsigned x = 0; x < 4; ++x)
        for (unsigned c = 0; c < 3; ++c)
            setComponent<std::uint8_t>(colours, x, 0, c, rgb[x][c]);
    const PortableMap grey = readPortableMap(bytesOf(*colours.saveToMemory(FIF_PGMRAW, 0)));
    ASSERT_EQ(grey.magic, "P5");
    ASSERT_EQ(grey.data.size(), 4u);
    // Full red gives 0.2126 * 255 = 54.2, green 182.4 and blue 18.4. The weights add up to 1, so
    // the grey pixel keeps its 100. The tolerance of 1 leaves the rounding open.
    const int luma[4] = {54, 182, 18, 100};
    for (unsigned x = 0; x < 4; ++x)
        EXPECT_NEAR(grey.data[x], luma[x], 1) << "column " << x;

    ImageCPU midGrey(16, 16, PF_RGB, PET_UINT8, nullptr);
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 16; ++x)
            for (unsigned c = 0; c < 3; ++c)
                setComponent<std::uint8_t>(midGrey, x, y, c, 128);
    const PortableMap dots = readPortableMap(bytesOf(*midGrey.saveToMemory(FIF_PBMRAW, 0)));
    ASSERT_EQ(dots.magic, "P4");
    // 16 pixels pack into 2 bytes, and 16 rows make 32.
    ASSERT_EQ(dots.data.size(), 32u);
    int black = 0;
    for (const std::uint8_t byte : dots.data)
        for (int bit = 0; bit < 8; ++bit)
            black += (byte >> bit) & 1;
    // A set bit is black. The limits are 102 and 153 of the 256 dots, around the half that a level
    // of 128 calls for; cutting at a threshold would give 0 or 256.
    EXPECT_GT(black, 256 * 2 / 5);
    EXPECT_LT(black, 256 * 3 / 5);
}

TEST(ImageCPU, JPEGWithoutFlagsIsQuality86AndA32BitImageGoesThrough24Bits)
{
    // A gradient, so that the quality shows in the bytes.
    ImageCPU image(32, 32, PF_BGRA, PET_UINT8, nullptr);
    for (unsigned y = 0; y < 32; ++y) {
        for (unsigned x = 0; x < 32; ++x) {
            const std::uint8_t values[4] = {static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8),
                                            static_cast<std::uint8_t>((x * y) % 256), 255};
            for (unsigned c = 0; c < 4; ++c) {
                setComponent<std::uint8_t>(image, x, y, c, values[c]);
            }
        }
    }
    const auto byDefault = bytesOf(*image.saveToMemory(FIF_JPEG, 0));
    const auto quality86 = bytesOf(*image.saveToMemory(FIF_JPEG, 86));
    const auto quality50 = bytesOf(*image.saveToMemory(FIF_JPEG, 50));
    EXPECT_EQ(byDefault, quality86);
    // Proves that this picture makes the quality visible. Without it, the equality above could
    // hold for a picture that encodes alike at any quality.
    EXPECT_NE(byDefault, quality50);

    const auto file = image.saveToMemory(FIF_JPEG, 0);
    const CPUBitmap decoded = decode(*file);
    ASSERT_NE(decoded, nullptr);
    // JPEG has no alpha, so the four components per pixel must have been reduced to three before
    // encoding.
    EXPECT_EQ(FreeImage_GetBPP(decoded.get()), 24u);
}

TEST(ImageCPU, WideGreyImagesEncodeThroughTheirNormalisedRange)
{
    struct Row
    {
        const char* name;
        PixelElementType type;
        double bright; // the largest value of the type (1 for floats)
    };
    // The signed row is scaled by its positive maximum: 32767 * 0.2 is cut to 6553, and 6553 /
    // 32767 * 255 is 50.997. The expected 51 therefore needs rounding in the conversion; cutting
    // off the fraction would give 50.
    const Row rows[] = {
        {"16-bit", PET_UINT16, 65535.0},
        {"signed 16-bit", PET_INT16, 32767.0},
        {"float", PET_FLOAT, 1.0},
        {"double", PET_DOUBLE, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImageCPU image(2, 1, PF_GRAYSCALE, row.type, nullptr);
        // Pixel 0 full scale, pixel 1 at about a fifth (51 of 255).
        const double values[2] = {row.bright, row.bright * 0.2};
        for (unsigned x = 0; x < 2; ++x) {
            switch (row.type) {
            case PET_UINT16:
                setComponent<std::uint16_t>(image, x, 0, 0, static_cast<std::uint16_t>(values[x]));
                break;
            case PET_INT16:
                setComponent<std::int16_t>(image, x, 0, 0, static_cast<std::int16_t>(values[x]));
                break;
            case PET_FLOAT:
                setComponent<float>(image, x, 0, 0, static_cast<float>(values[x]));
                break;
            default:
                setComponent<double>(image, x, 0, 0, values[x]);
                break;
            }
        }
        // BMP holds none of these types, so the 24-bit copy is written.
        const auto file = image.saveToMemory(FIF_BMP, 0);
        const CPUBitmap decoded = decode(*file);
        ASSERT_NE(decoded, nullptr);
        const RGBQUAD full = colourAt(decoded.get(), 0, 0);
        const RGBQUAD fifth = colourAt(decoded.get(), 1, 0);
        // White and 51 together pin the scale at two points: a conversion that merely clipped the
        // samples to 255 would make both pixels white for the 16-bit types.
        EXPECT_EQ(full.rgbRed, 255);
        EXPECT_EQ(full.rgbBlue, 255);
        EXPECT_EQ(fifth.rgbRed, 51);
        EXPECT_EQ(fifth.rgbGreen, 51);
        EXPECT_EQ(fifth.rgbBlue, 51);
    }
}

TEST(ImageCPU, PlainArrayImagesCannotBeEncoded)
{
    // Signed 16-bit colour has no FreeImage type, so the image is a plain array without a bitmap
    // to encode. The refusal does not depend on the format, and `canSaveDirectly` must give the
    // matching answer.
    ImageCPU image(2, 2, PF_RGB, PET_INT16, nullptr);
    for (const FREE_IMAGE_FORMAT fif : {FIF_PNG, FIF_TIFF}) {
        try {
            image.saveToMemory(fif, 0);
            ADD_FAILURE() << "no exception";
        } catch (const FileSaveException& e) {
            EXPECT_EQ(e.getCode(), 3);
            EXPECT_EQ(e.getTitle(), "The image could not be saved in the specified format");
        }
    }
    EXPECT_FALSE(image.canSaveDirectly(FIF_TIFF));
}

TEST(ImageCPU, EncodingLeavesTheImageUnchanged)
{
    // The channel exchange for FreeImage happens on a copy.
    const auto image = pureRed(PF_RGB, PET_UINT8, 3);
    image->saveToMemory(FIF_PNG, 0);
    // If red and blue had been exchanged in the image itself and left so, component 0 would now be
    // 0 and component 2 would be 255.
    EXPECT_EQ(componentAt<std::uint8_t>(*image, 2, 1, 0), 255);
    EXPECT_EQ(componentAt<std::uint8_t>(*image, 2, 1, 2), 0);
}

TEST(InRAMImageFile, NamesTheMemberOfThePNMFamilyTheContentIs)
{
    struct Row
    {
        const char* name;
        std::string content;
        const char* extension;
    };
    // The raw bitmap is given with its length of 8 bytes, the last one being the pixel byte. The
    // rows cover the plain and the raw form of each member, and both must lead to the same
    // extension.
    const Row rows[] = {
        {"plain bitmap", "P1\n1 1\n1\n", "pbm"},          {"plain greymap", "P2\n1 1\n255\n7\n", "pgm"},
        {"plain pixmap", "P3\n1 1\n255\n1 2 3\n", "ppm"}, {"raw bitmap", std::string("P4\n1 1\n\x80", 8), "pbm"},
        {"raw greymap", "P5\n1 1\n255\n\x07", "pgm"},     {"raw pixmap", "P6\n1 1\n255\n\x01\x02\x03", "ppm"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        InRAMImageFile file;
        // FreeImage takes a pointer to non-const data, while the table's rows are const, hence the
        // copy.
        std::string content = row.content;
        ASSERT_EQ(FreeImage_WriteMemory(content.data(), 1, static_cast<unsigned>(content.size()), file.getMemory()),
                  content.size());
        // After writing, the stream stands at its end. The queries must still identify the content
        // by its beginning, and repeatedly, since two are made in a row.
        EXPECT_EQ(file.getMIMEType(), "image/freeimage-pnm");
        EXPECT_EQ(file.getExtension(), row.extension);
    }
}

TEST(InRAMImageFile, AnEmptyStreamHasNoTypeOrExtension)
{
    // The memory stream exists before anything is written to it. The type is looked up in the
    // content, so an empty stream yields empty strings and no error.
    InRAMImageFile file;
    ASSERT_NE(file.getMemory(), nullptr);
    EXPECT_EQ(file.getMIMEType(), "");
    EXPECT_EQ(file.getExtensionList(), "");
    EXPECT_EQ(file.getExtension(), "");
}

// ---------------------------------------------------------------- copies

/// A grey 8-bit image whose pixel (x, y) holds 1 + x + 10 y (row padding
/// left 0).
std::unique_ptr<ImageCPU> numbered(std::uint32_t width, std::uint32_t height)
{
    auto image = std::make_unique<ImageCPU>(width, height, PF_GRAYSCALE, PET_UINT8, nullptr);
    // Sets the padding to 0 too, so that whole rows can be compared with `memcmp`.
    image->clear();
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            // Starting at 1 leaves 0 free to mean a pixel that was not written. The values stay
            // distinct for widths up to 10, so each tells where it came from: 23 is (2, 2).
            setComponent<std::uint8_t>(*image, x, y, 0, static_cast<std::uint8_t>(1 + x + 10 * y));
        }
    }
    return image;
}

TEST(ImageCPU, CopyTakesPixelsAndColourSpaceOfAMatchingImage)
{
    auto source = numbered(5, 3);
    const auto space = CodedImages::otherColourSpace();
    source->setColourSpace(space);
    ImageCPU target(5, 3, PF_GRAYSCALE, PET_UINT8, nullptr);
    target.copy(*source);
    // Compares 3 rows of 8 bytes, 5 pixels and 3 bytes of padding each. Using the source's pitch
    // for both is right because equal layouts have equal pitches.
    EXPECT_EQ(std::memcmp(target.getPixels(), source->getPixels(), static_cast<std::size_t>(source->getPitch()) * 3),
              0);
    EXPECT_EQ(target.getColourSpace(), space);
}

TEST(ImageCPU, CopyRefusesImagesOfAnotherSizeOrLayout)
{
    const auto source = numbered(5, 3);
    struct Row
    {
        const char* name;
        std::uint32_t width, height;
        PixelFormat format;
        PixelElementType type;
    };
    // The first two rows change the size, the others the layout. Signed 8-bit grey has the same
    // number of bytes as the source, so comparing sizes in bytes would wrongly let it pass.
    const Row rows[] = {
        {"wider", 6, 3, PF_GRAYSCALE, PET_UINT8},
        {"lower", 5, 2, PF_GRAYSCALE, PET_UINT8},
        {"other format", 5, 3, PF_RGB, PET_UINT8},
        {"other type", 5, 3, PF_GRAYSCALE, PET_INT8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImageCPU target(row.width, row.height, row.format, row.type, nullptr);
        try {
            target.copy(*source);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getTitle(), "An unknown error occurred");
            EXPECT_EQ(e.getDetails(),
                      "Image dimensions and pixel format/type do not match. Cannot perform a simple copy.");
        }
    }
}

TEST(ImageCPU, RegionCopyPlacesTheRectangleClippedToBothImages)
{
    struct Row
    {
        const char* name;
        int srcX, srcY, width, height, dstX, dstY;
    };
    // Clipping at one image must shift the start in the other. With source x = -1 and target x =
    // 0, target column 0 stays untouched and column 1 receives source column 0. With the target
    // start at (-1, -1), target (0, 0) receives source (1, 1), which is 12. In the last two rows
    // `start + size` overflows or ends at -1, so nothing may be copied and nothing computed in
    // plain `int`.
    const Row rows[] = {
        {"inside both", 1, 0, 2, 2, 2, 1},
        {"whole source", 0, 0, 4, 3, 0, 0},
        {"source start before the left edge", -1, 0, 3, 2, 0, 0},
        {"source start below the bottom", 0, -2, 2, 4, 1, 0},
        {"target start before the left and bottom", 0, 0, 3, 3, -1, -1},
        {"past the source's right edge", 2, 0, 5, 1, 0, 0},
        {"past the target's top right corner", 0, 0, 4, 3, 3, 2},
        {"wholly right of the target", 0, 0, 2, 2, 5, 0},
        {"wholly above the source", 0, 3, 2, 2, 0, 0},
        {"empty", 1, 1, 0, 2, 0, 0},
        {"sizes that overflow an int", INT_MAX, 0, INT_MAX, 1, 0, 0},
        {"far negative start", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0},
    };
    const auto source = numbered(4, 3);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImageCPU target(5, 4, PF_GRAYSCALE, PET_UINT8, nullptr);
        // Gives the untouched pixels a known 0, which no source pixel has.
        target.clear();
        target.copyRegion(*source, row.srcX, row.srcY, row.width, row.height, row.dstX, row.dstY);
        // Pixel by pixel: target (x, y) takes source (x - dstX + srcX, ...)
        // when that offset lies inside the rectangle and the pixel inside the
        // source.
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                // Widened before subtracting, so that the expected value is computed without
                // overflow even for starts at the ends of the `int` range.
                const long long i = static_cast<long long>(x) - row.dstX;
                const long long j = static_cast<long long>(y) - row.dstY;
                const long long sx = row.srcX + i;
                const long long sy = row.srcY + j;
                int expected = 0;
                if (i >= 0 && j >= 0 && i < row.width && j < row.height && sx >= 0 && sy >= 0 && sx < 4 && sy < 3) {
                    expected = static_cast<int>(1 + sx + 10 * sy);
                }
                EXPECT_EQ(componentAt<std::uint8_t>(target, x, y, 0), expected) << "at " << x << ", " << y;
            }
        }
    }
}

TEST(ImageCPU, RegionCopyWithinOneImageActsAsThroughABuffer)
{
    struct Row
    {
        const char* name;
        int srcX, srcY, dstX, dstY;
    };
    // Each row makes the two rectangles overlap and needs another order of copying. Moving up, row
    // 1 is both source and target, so the upper row must go first; moving down, the lower one.
    // Along a row the overlap lies inside one row, where the bytes must be moved as if through a
    // buffer: (4, 2) has to become 23, the old (2, 2), although (2, 2) itself is overwritten with
    // 21.
    const Row rows[] = {
        {"up and right", 0, 0, 1, 1},
        {"down and left", 1, 1, 0, 0},
        {"along a row", 0, 2, 2, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto image = numbered(5, 4);
        // A second image with the same numbers serves as the state before the copy, since the
        // first one is changed in place.
        const auto before = numbered(5, 4);
        image->copyRegion(*image, row.srcX, row.srcY, 3, 2, row.dstX, row.dstY);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                const int i = x - row.dstX;
                const int j = y - row.dstY;
                const bool inside = i >= 0 && i < 3 && j >= 0 && j < 2;
                const int expected =
                    componentAt<std::uint8_t>(*before, inside ? row.srcX + i : x, inside ? row.srcY + j : y, 0);
                EXPECT_EQ(componentAt<std::uint8_t>(*image, x, y, 0), expected) << "at " << x << ", " << y;
            }
        }
    }
}

TEST(ImageCPU, RegionCopyCopiesWholePixelsOfWideLayouts)
{
    // 3 floats per pixel with red first: the byte offsets are the format's.
    ImageCPU source(2, 2, PF_RGB, PET_FLOAT, nullptr);
    for (unsigned y = 0; y < 2; ++y) {
        for (unsigned x = 0; x < 2; ++x) {
            for (unsigned c = 0; c < 3; ++c) {
                // Each component gets its own value, such as 112 for component 2 of (1, 1), so an
                // offset wrong by a single float would show.
                setComponent<float>(source, x, y, c, static_cast<float>(100 * y + 10 * x + c));
            }
        }
    }
    const auto space = CodedImages::otherColourSpace();
    source.setColourSpace(space);
    ImageCPU target(3, 3, PF_RGB, PET_FLOAT, nullptr);
    target.clear();
    // Takes source column 1, rows 0 and 1, to target column 2, rows 1 and 2. A source row is 24
    // bytes long and a target row 36, so each image must be stepped through with its own pitch.
    target.copyRegion(source, 1, 0, 1, 2, 2, 1);
    for (unsigned c = 0; c < 3; ++c) {
        EXPECT_EQ(componentAt<float>(target, 2, 1, c), 10.0f + c);
        EXPECT_EQ(componentAt<float>(target, 2, 2, c), 110.0f + c);
        // The pixel to the left must stay 0: a copy starting too early, or with too few bytes
        // skipped per pixel, would hit it.
        EXPECT_EQ(componentAt<float>(target, 1, 1, c), 0.0f);
    }
    // A region copy hands over the colour space as a full copy does, though it replaces just part
    // of the target.
    EXPECT_EQ(target.getColourSpace(), space);
}

TEST(ImageCPU, RegionCopyRefusesNegativeSizesAndOtherLayouts)
{
    const auto source = numbered(4, 3);
    ImageCPU target(4, 3, PF_GRAYSCALE, PET_UINT8, nullptr);
    try {
        // A negative size is an error of the caller, unlike a size of 0, which the table of region
        // copies accepts as nothing to do.
        target.copyRegion(*source, 0, 0, -1, 2, 0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
        EXPECT_EQ(e.getDetails(), "Negative region size passed to ProcessingEngine::ImageCPU::copyRegionFromImageCPU");
    }
    ImageCPU rgb(4, 3, PF_RGB, PET_UINT8, nullptr);
    try {
        // The sizes agree and the rectangle fits, so the refusal can come from the format alone.
        rgb.copyRegion(*source, 0, 0, 1, 1, 0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getTitle(), "An unknown error occurred");
        EXPECT_EQ(e.getDetails(), "Image pixel format/type do not match. Cannot perform a simple copy.");
    }
}

TEST(ImageCPU, CopiesRefuseSourcesOfUnknownKind)
{
    ImageCPU target(4, 3, PF_RGBA, PET_UINT8, nullptr);
    // This image reports that it lies in CPU memory but is no ImageCPU. The location alone must
    // not be enough to read its pixels; the copy has to know the concrete kind.
    FakeImage other(IL_CPU);
    try {
        target.copy(other);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
        EXPECT_EQ(e.getDetails(), "Attempted to copy an image of unknown type to an ImageCPU");
    }
    try {
        // The rectangle is valid, so the unknown kind is the reason for the refusal. The message
        // differs from that of the full copy, which tells the two paths apart.
        target.copyRegion(other, 0, 0, 1, 1, 0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
        EXPECT_EQ(e.getDetails(), "Attempted to copy a TiledImage of unknown type to an ImageCPU");
    }
}
} // namespace
