// Every pixel layout the image decoder hands on opens through File > Open and
// shows its colours: 8-bit, 16-bit, float and the wider integer types, grey,
// grey with alpha, RGB and RGBA, from the file formats that carry them.

#include "app/LumaretWindow.h"

#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/project/ImageProject.h"
#include "foundation/MipMappedImage.h"
#include "foundation/PixelFormat.h"
#include "support/GUITestHarness.h"
#include "support/MainWindowFixture.h"

#include <wx/glcanvas.h>

// After the toolkit's headers, which would take the _WINDOWS_ it defines for
// Windows' own.
#include <FreeImage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace ProcessingEngine;

// Small enough that the largest picture saveGreyAlphaPNG builds, 48 rows of 1 + 64 * 4 = 257 bytes
// or 12336 in all, fits the 65535 bytes one stored deflate block can hold.
constexpr unsigned kWidth = 64;
constexpr unsigned kHeight = 48;

/// The picture's two halves as 8-bit colours: `top` above the middle row,
/// `bottom` below it.
struct Halves
{
    std::array<int, 3> top;
    std::array<int, 3> bottom;
};
// The three channels differ widely within each half and between the halves, so swapped channels or
// an upside-down picture miss the tolerances in the test.
const Halves kColour{{200, 120, 40}, {30, 90, 220}};
const Halves kGrey{{200, 200, 200}, {60, 60, 60}};

/// The 8-bit component `c` at column `x` and FreeImage scan line `y` (bottom
/// row first). Alpha (`c` 3) is opaque but in the first column, which is
/// transparent, so that no writer leaves the alpha channel out.
int componentAt(const Halves& halves, unsigned x, unsigned y, int c)
{
    // Alpha has to be answered before the lookup below, because the arrays hold three elements and
    // index 3 would lie outside them.
    if (c == 3)
        return x == 0 ? 0 : 255;
    return y >= kHeight / 2 ? halves.top[c] : halves.bottom[c];
}

/// A picture of FreeImage type `type` and `bpp` bits whose components hold
/// `halves`, each written by `put` (scan line, x, component, 8-bit value).
using Put = std::function<void(BYTE* line, unsigned x, int component, int value)>;
bool saveFreeImage(const std::string& path, FREE_IMAGE_FORMAT format, FREE_IMAGE_TYPE type, int bpp, int components,
                   const Halves& halves, const Put& put, int flags = 0)
{
    FIBITMAP* bitmap = FreeImage_AllocateT(type, kWidth, kHeight, bpp);
    if (!bitmap)
        return false;
    // An 8-bit bitmap stores palette indexes, not colours. The ramp makes index and grey value the
    // same, so a stored 200 means grey 200.
    if (type == FIT_BITMAP && bpp == 8) {
        RGBQUAD* palette = FreeImage_GetPalette(bitmap);
        for (int i = 0; i < 256; ++i)
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
    }
    for (unsigned y = 0; y < kHeight; ++y) {
        BYTE* line = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
        for (unsigned x = 0; x < kWidth; ++x)
            for (int c = 0; c < components; ++c)
                put(line, x, c, componentAt(halves, x, y, c));
    }
    const bool saved = FreeImage_Save(format, bitmap, path.c_str(), flags);
    // The bitmap is released whether or not the save worked; the result is kept first so that both
    // paths free it.
    FreeImage_Unload(bitmap);
    return saved;
}

/// Writes components of type T, `components` to a pixel, in red-first order.
template <class T>
Put storesComponents(int components, std::function<T(int value)> convert)
{
    // Captured by value, since the returned function runs after this call's parameters are gone.
    return [components, convert](BYTE* line, unsigned x, int c, int value) {
        // The index counts in units of T, not bytes: with three components, green of pixel 2 is
        // element 2 * 3 + 1 = 7. T must therefore match the component size of the FreeImage type
        // being written.
        reinterpret_cast<T*>(line)[x * components + c] = convert(value);
    };
}

/// An 8-bit FreeImage bitmap's components, stored blue first.
Put storesBytes(int components)
{
    return [components](BYTE* line, unsigned x, int c, int value) {
        // FreeImage's own channel offsets are used, so the order follows the one the library was
        // built with. With blue first, red of pixel 1 in a 24-bit bitmap lands at byte 1 * 3 + 2 =
        // 5. Grey has a single byte, and alpha is the fourth.
        const int at = components == 1 ? 0 : c == 0 ? FI_RGBA_RED : c == 1 ? FI_RGBA_GREEN : c == 2 ? FI_RGBA_BLUE : 3;
        line[x * components + at] = static_cast<BYTE>(value);
    };
}

void putBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // The shift is signed so that the loop can end: after 0 it becomes -8. A width of 64 comes out
    // as the bytes 0, 0, 0, 64.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The CRC-32 that PNG asks for, worked out bit by bit without a table: the register starts as all
// ones and is inverted at the end.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is mixed in just when the bit shifted out is 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& payload)
{
    // The length counts the payload alone, while the CRC further down covers the four type letters
    // as well; a PNG reader checks both.
    putBigEndian32(png, static_cast<std::uint32_t>(payload.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), payload.begin(), payload.end());
    png.insert(png.end(), typed.begin(), typed.end());
    putBigEndian32(png, crc32(typed.data(), typed.size()));
}

/// A grey-with-alpha PNG (FreeImage writes none) of `depth` bits a
/// component, its picture data in one stored deflate block.
bool saveGreyAlphaPNG(const std::string& path, int depth, const Halves& halves)
{
    // The uncompressed stream: each row is a filter byte followed by grey and alpha pairs, 129
    // bytes a row at depth 8 and 257 at depth 16.
    std::vector<std::uint8_t> rows;
    for (unsigned row = 0; row < kHeight; ++row) {
        const unsigned y = kHeight - 1 - row; // PNG rows run top first
        rows.push_back(0);                    // no filter
        for (unsigned x = 0; x < kWidth; ++x)
            for (int c : {0, 3}) {
                const int value = componentAt(halves, x, y, c);
                if (depth == 16)
                    rows.push_back(static_cast<std::uint8_t>(value)); // high byte of value * 257
                // At depth 8 this is the whole sample; at depth 16 it is the low byte, so 200
                // becomes 0xC8C8, or 51400.
                rows.push_back(static_cast<std::uint8_t>(value));
            }
    }
    // Two bytes of zlib header, then the block header that marks a stored block as the last one.
    std::vector<std::uint8_t> data = {0x78, 0x01, 0x01};
    const auto size = static_cast<std::uint16_t>(rows.size());
    // A stored block gives its length low byte first, then the length's complement as a check. For
    // 6192 bytes (0x1830) that is 30 18 CF E7.
    data.insert(data.end(), {static_cast<std::uint8_t>(size & 0xFF), static_cast<std::uint8_t>(size >> 8),
                             static_cast<std::uint8_t>(~size & 0xFF), static_cast<std::uint8_t>((~size >> 8) & 0xFF)});
    data.insert(data.end(), rows.begin(), rows.end());
    // Adler-32, the checksum that ends a zlib stream, runs over the uncompressed rows and not over
    // the block header. The modulus keeps both sums within 16 bits, so they pack into one word
    // with `b` on top.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : rows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian32(data, (b << 16) | a);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    putBigEndian32(header, kWidth);
    putBigEndian32(header, kHeight);
    // After the size come the bit depth and colour type 4, which is grey with alpha; the zeros
    // choose the standard compression and filtering and no interlacing.
    header.insert(header.end(), {static_cast<std::uint8_t>(depth), 4, 0, 0, 0});
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", data);
    putChunk(png, "IEND", {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // A file that could not be opened leaves the stream in a failed state, so that case returns
    // false too.
    return static_cast<bool>(out);
}

class WindowLayoutsFixture : public TestSupport::MainWindowFixture
{
protected:
    void SetUp() override
    {
        TestSupport::MainWindowFixture::SetUp();
        // The process id keeps test processes running at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("lumaret-layouts-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        TestSupport::MainWindowFixture::TearDown();
        // With an error code to fill, a folder that cannot be removed does not throw out of the
        // teardown.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    /// The colour the display shows `rows` pixels above (negative: below)
    /// the canvas's centre.
    wxColour shownAt(int rows) const
    {
        const wxImage shot = GUITest::screenshot(window->getDisplayPanel()->getCanvas());
        // Black is far from every colour the rows expect, so a failed capture counts as no match
        // and the caller's wait tries again.
        if (!shot.IsOk())
            return wxColour(0, 0, 0);
        // Image rows grow downwards, so a positive `rows` is subtracted to move up.
        return GUITest::pixelAt(shot, wxPoint(shot.GetWidth() / 2, shot.GetHeight() / 2 - rows));
    }

    std::filesystem::path folder;
};

// Each channel is judged by itself and the limit is inclusive: with a tolerance of 6, a red of 206
// passes for 200 and 207 does not.
bool near(const wxColour& shown, const std::array<int, 3>& want, int tolerance)
{
    return std::abs(shown.Red() - want[0]) <= tolerance && std::abs(shown.Green() - want[1]) <= tolerance &&
           std::abs(shown.Blue() - want[2]) <= tolerance;
}

std::string describe(const wxColour& c)
{
    return "(" + std::to_string(c.Red()) + ", " + std::to_string(c.Green()) + ", " + std::to_string(c.Blue()) + ")";
}

TEST_F(WindowLayoutsFixture, EveryPixelLayoutOpensThroughFileOpenAndShowsItsColours)
{
    // Multiplying by 257 spreads 0 to 255 over the full 16 bits: 255 becomes 65535 exactly.
    const auto unorm16 = [](int v) { return static_cast<WORD>(v * 257); };
    const auto unit = [](int v) { return static_cast<float>(v) / 255.0f; };
    struct Row
    {
        const char* name;
        const char* file;
        std::function<bool(const std::string& path)> write;
        // This can differ from the layout written: the 8-bit grey files are expected to arrive as
        // PF_BGRA.
        PixelFormat format; // of the decoded picture
        PixelElementType type;
        // A reference, which is sound because the rows use the constants at the top, and these
        // outlive the table.
        const Halves& halves;
        int tolerance;
    };
    const Row rows[] = {
        {"8-bit RGB JPEG", "rgb8.jpg",
         [&](const std::string& p) {
             // JPEG is lossy even at this quality, hence the wider tolerance of 6 in this row.
             return saveFreeImage(p, FIF_JPEG, FIT_BITMAP, 24, 3, kColour, storesBytes(3), JPEG_QUALITYSUPERB);
         },
         PF_BGR, PET_UINT8, kColour, 6},
        {"8-bit RGB PNG", "rgb8.png",
         [&](const std::string& p) { return saveFreeImage(p, FIF_PNG, FIT_BITMAP, 24, 3, kColour, storesBytes(3)); },
         PF_BGR, PET_UINT8, kColour, 2},
        {"8-bit RGBA PNG", "rgba8.png",
         [&](const std::string& p) { return saveFreeImage(p, FIF_PNG, FIT_BITMAP, 32, 4, kColour, storesBytes(4)); },
         PF_BGRA, PET_UINT8, kColour, 2},
        {"8-bit grey PNG", "grey8.png",
         [&](const std::string& p) { return saveFreeImage(p, FIF_PNG, FIT_BITMAP, 8, 1, kGrey, storesBytes(1)); },
         PF_BGRA, PET_UINT8, kGrey, 2},
        {"8-bit grey and alpha PNG", "greyalpha8.png",
         [&](const std::string& p) { return saveGreyAlphaPNG(p, 8, kGrey); }, PF_BGRA, PET_UINT8, kGrey, 2},
        {"16-bit grey TIFF", "grey16.tif",
         [&](const std::string& p) {
             return saveFreeImage(p, FIF_TIFF, FIT_UINT16, 16, 1, kGrey, storesComponents<WORD>(1, unorm16));
         },
         PF_GRAYSCALE, PET_UINT16, kGrey, 2},
        {"16-bit grey and alpha PNG", "greyalpha16.png",
         [&](const std::string& p) { return saveGreyAlphaPNG(p, 16, kGrey); }, PF_RGBA, PET_UINT16, kGrey, 2},
        {"16-bit RGB TIFF", "rgb16.tif",
         [&](const std::string& p) {
             return saveFreeImage(p, FIF_TIFF, FIT_RGB16, 48, 3, kColour, storesComponents<WORD>(3, unorm16));
         },
         PF_RGB, PET_UINT16, kColour, 2},
        {"16-bit RGB PNG", "rgb16.png",
         [&](const std::string& p) {
             return saveFreeImage(p, FIF_PNG, FIT_RGB16, 48, 3, kColour, storesComponents<WORD>(3, unorm16));
         },
         PF_RGB, PET_UINT16, kColour, 2},
        {"16-bit PPM", "rgb16.ppm",
         [&](const std::string& p) {
             return saveFreeImage(p, FIF_PPMRAW, FIT_RGB16, 48, 3, kColour, storesComponents<WORD>(3, unorm16));
         },
         PF_RGB, PET_UINT16, kColour, 2},
        {"16-bit RGBA PNG", "rgba16.png",
         [&](const std::string& p) {
             return saveFreeImage(p, FIF_PNG, FIT_RGBA16, 64, 4, kColour, storesComponents<WORD>(4, unorm16));
         },
         PF_RGBA, PET_UINT16, kColour, 2},
        {"float grey TIFF", "greyf.tif",
         [&](const std::string& p) {
             return saveFreeImage(p, FIF_TIFF, FIT_FLOAT, 32, 1, kGrey, storesComponents<float>(1, unit));
         },
         PF_GRAYSCALE, PET_FLOAT, kGrey, 2},
        {"float RGB TIFF", "rgbf.tif",
         [&](const std::string& p) {
             return saveFreeImage(p, FIF_TIFF, FIT_RGBF, 96, 3, kColour, storesComponents<float>(3, unit));
         },
         PF_RGB, PET_FLOAT, kColour, 2},
        {"float RGBA TIFF", "rgbaf.tif",
         [&](const std::string& p) {
             return saveFreeImage(p, FIF_TIFF, FIT_RGBAF, 128, 4, kColour, storesComponents<float>(4, unit));
         },
         PF_RGBA, PET_FLOAT, kColour, 2},
        // The wider integer types are taken as OpenGL takes them: the
        // type's whole range is 0 to 1 (signed: -1 to 1).
        {"signed 16-bit grey TIFF", "grey16s.tif",
         [&](const std::string& p) {
             return saveFreeImage(p, FIF_TIFF, FIT_INT16, 16, 1, kGrey, storesComponents<std::int16_t>(1, [](int v) {
                                      // Scaled to the positive half of the range, so 255 becomes
                                      // 32767 and 200 becomes 25700 after rounding.
                                      return static_cast<std::int16_t>(std::lround(v * 32767.0 / 255.0));
                                  }));
         },
         PF_GRAYSCALE, PET_INT16, kGrey, 2},
        {"32-bit grey TIFF", "grey32.tif",
         [&](const std::string& p) {
             return saveFreeImage(p, FIF_TIFF, FIT_UINT32, 32, 1, kGrey, storesComponents<std::uint32_t>(1, [](int v) {
                                      // The multiplication repeats the byte four times: 200
                                      // becomes 0xC8C8C8C8, and 255 fills all 32 bits without
                                      // overflowing.
                                      return static_cast<std::uint32_t>(v) * 0x01010101u;
                                  }));
         },
         PF_GRAYSCALE, PET_UINT32, kGrey, 2},
        {"signed 32-bit grey TIFF", "grey32s.tif",
         [&](const std::string& p) {
             return saveFreeImage(p, FIF_TIFF, FIT_INT32, 32, 1, kGrey, storesComponents<std::int32_t>(1, [](int v) {
                                      // Worked out in double, which holds 2147483647 exactly; a
                                      // float would round it up beyond what the type can store.
                                      return static_cast<std::int32_t>(std::llround(v * 2147483647.0 / 255.0));
                                  }));
         },
         PF_GRAYSCALE, PET_INT32, kGrey, 2},
        {"double grey TIFF", "greyd.tif",
         [&](const std::string& p) {
             return saveFreeImage(p, FIF_TIFF, FIT_DOUBLE, 64, 1, kGrey,
                                  storesComponents<double>(1, [](int v) { return v / 255.0; }));
         },
         PF_GRAYSCALE, PET_DOUBLE, kGrey, 2},
    };

    // One window serves all the rows, so each picture after the first is opened over the one
    // before it.
    openWindow();
    prompt->errorsFail = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = (folder / row.file).string();
        // A fatal check: a file that cannot be written ends the whole test, not just this row.
        ASSERT_TRUE(row.write(path));
        prompt->errors.clear();
        prompt->openPath = path;
        // File > Open, answered with the file.
        wxCommandEvent command(wxEVT_MENU, wxID_OPEN);
        window->GetEventHandler()->ProcessEvent(command);
        // The picture may still be loading when the menu event returns, so nothing about the
        // project is checked until the window reports that it has finished.
        ASSERT_TRUE(GUITest::waitFor([&] { return !window->isOpeningImage(); }, 60000));
        // The message is built only when the check fails, so front() is not reached on an empty
        // list.
        ASSERT_TRUE(prompt->errors.empty()) << prompt->errors.front();
        ASSERT_TRUE(window->IsShown());
        ASSERT_TRUE(window->getProject()->isImageOpen());
        const auto source = window->getProject()->getSourceImageGPU();
        ASSERT_TRUE(source);
        // Tells this row's picture from the previous one, which would pass the size checks below
        // just as well.
        EXPECT_EQ(window->getProject()->getPath(), path);
        EXPECT_EQ(source->getWidth(), kWidth);
        EXPECT_EQ(source->getHeight(), kHeight);
        EXPECT_EQ(pixelFormatName(source->getPixelFormat()), std::string(pixelFormatName(row.format)));
        EXPECT_EQ(pixelElementTypeName(source->getPixelElementType()), std::string(pixelElementTypeName(row.type)));
        dismissWizard();

        // The upper half above the centre, the lower half below it.
        wxColour top;
        // Declared outside the wait so that the failure message can give the last colours sampled.
        wxColour bottom;
        // Not fatal, so wrong colours in one layout still let the remaining rows run.
        EXPECT_TRUE(GUITest::waitFor([&] {
            // Ten pixels either side of the centre keeps the samples off the seam between the
            // halves, and the middle column is far from the transparent first one.
            top = shownAt(10);
            bottom = shownAt(-10);
            return near(top, row.halves.top, row.tolerance) && near(bottom, row.halves.bottom, row.tolerance);
        })) << "shows "
            << describe(top) << " above and " << describe(bottom) << " below";
    }
}

} // namespace
