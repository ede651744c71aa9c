// Writes the seed files of the image-file fuzzer: one small valid picture for
// every format of the open dialog that Lumaret can read. Formats FreeImage can
// write are encoded by it; the others are put together byte by byte here.
// With a second folder, also writes there the hostile files of a few hundred
// bytes that once made the decoder take gigabytes, and the files that were
// once refused or opened wrongly (they belong in regressions/image-file/).
// Usage: image_seed_writer <seed folder> [<hostile folder>]
#include "support/JPEGFiles.h"
#include "support/OrientedPicture.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

constexpr unsigned kWidth = 8;
constexpr unsigned kHeight = 6;

struct BitmapDeleter
{
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

/// Colour of pixel (x, y), top-down: red across, green down, blue a checker.
void colourAt(unsigned x, unsigned y, std::uint8_t rgb[3])
{
    rgb[0] = static_cast<std::uint8_t>(x * 32);
    rgb[1] = static_cast<std::uint8_t>(y * 40);
    rgb[2] = ((x + y) & 1) ? 200 : 30;
}

Bitmap picture(unsigned bpp)
{
    Bitmap bitmap(FreeImage_Allocate(kWidth, kHeight, static_cast<int>(bpp)));
    const unsigned step = bpp / 8;
    for (unsigned y = 0; y < kHeight; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(kHeight - 1 - y));
        for (unsigned x = 0; x < kWidth; ++x) {
            std::uint8_t rgb[3];
            colourAt(x, y, rgb);
            row[x * step + FI_RGBA_RED] = rgb[0];
            row[x * step + FI_RGBA_GREEN] = rgb[1];
            row[x * step + FI_RGBA_BLUE] = rgb[2];
            if (step == 4) {
                row[x * step + FI_RGBA_ALPHA] = 255;
            }
        }
    }
    return bitmap;
}

Bytes encode(FIBITMAP* bitmap, FREE_IMAGE_FORMAT fif, int flags = 0)
{
    FIMEMORY* memory = FreeImage_OpenMemory();
    Bytes bytes;
    if (FreeImage_SaveToMemory(fif, bitmap, memory, flags)) {
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        bytes.assign(data, data + size);
    }
    FreeImage_CloseMemory(memory);
    return bytes;
}

void be16(Bytes& out, unsigned v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void be32(Bytes& out, std::uint32_t v)
{
    be16(out, v >> 16);
    be16(out, v & 0xFFFF);
}
void le16(Bytes& out, unsigned v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void le32(Bytes& out, std::uint32_t v)
{
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
}

/// PC Paintbrush, version 5, 24-bit as three RLE-coded planes per line.
Bytes pcx()
{
    Bytes out = {0x0A, 5, 1, 8};
    le16(out, 0);
    le16(out, 0);
    le16(out, kWidth - 1);
    le16(out, kHeight - 1);
    le16(out, 72);
    le16(out, 72);
    out.resize(out.size() + 48, 0); // 16-colour palette
    out.push_back(0);               // reserved
    out.push_back(3);               // planes
    le16(out, kWidth);              // bytes per line (even)
    le16(out, 1);                   // colour palette
    out.resize(128, 0);
    for (unsigned y = 0; y < kHeight; ++y) {
        for (int plane = 0; plane < 3; ++plane) {
            for (unsigned x = 0; x < kWidth; ++x) {
                std::uint8_t rgb[3];
                colourAt(x, y, rgb);
                if (rgb[plane] >= 0xC0) {
                    out.push_back(0xC1); // a run of one
                }
                out.push_back(rgb[plane]);
            }
        }
    }
    return out;
}

/// A BMP of the 32-bit `bitmap` with a V5 info header (124 bytes) and bit
/// fields with alpha, as common image programs write one; with `runLength`,
/// the bitmap's colours cut to a palette of 8 and coded in runs instead.
Bytes bmpV5(FIBITMAP* bitmap, bool runLength)
{
    const unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
    Bytes palette;
    Bytes pixels;
    for (unsigned y = 0; y < height; ++y) {
        const BYTE* row = FreeImage_GetScanLine(bitmap, static_cast<int>(y)); // bottom row first
        for (unsigned x = 0; x < width; ++x) {
            const BYTE* p = row + 4 * x;
            if (runLength)
                pixels.insert(pixels.end(), {1, static_cast<std::uint8_t>((p[FI_RGBA_RED] >> 5) & 7)});
            else
                pixels.insert(pixels.end(), {p[FI_RGBA_BLUE], p[FI_RGBA_GREEN], p[FI_RGBA_RED], p[FI_RGBA_ALPHA]});
        }
        if (runLength && y + 1 < height)
            pixels.insert(pixels.end(), {0, 0});
    }
    if (runLength) {
        pixels.insert(pixels.end(), {0, 1});
        for (unsigned i = 0; i < 8; ++i)
            palette.insert(palette.end(), {0, 0, static_cast<std::uint8_t>(i * 36), 0});
    }
    const std::uint32_t offset = 14 + 124 + static_cast<std::uint32_t>(palette.size());
    Bytes out = {'B', 'M'};
    le32(out, offset + static_cast<std::uint32_t>(pixels.size()));
    le32(out, 0);
    le32(out, offset);
    le32(out, 124);
    le32(out, width);
    le32(out, height);
    le16(out, 1);
    le16(out, runLength ? 8 : 32);
    le32(out, runLength ? 1 : 3);
    le32(out, static_cast<std::uint32_t>(pixels.size()));
    le32(out, 2835);
    le32(out, 2835);
    le32(out, runLength ? 8 : 0);
    le32(out, 0);
    for (std::uint32_t mask : {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u})
        le32(out, runLength ? 0 : mask);
    le32(out, 0x73524742); // sRGB
    out.resize(out.size() + 36 + 12 + 16, 0);
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

/// Sun raster, standard 24-bit (blue, green, red; rows padded to 16 bits).
Bytes ras()
{
    Bytes out;
    be32(out, 0x59A66A95);
    be32(out, kWidth);
    be32(out, kHeight);
    be32(out, 24);
    be32(out, kWidth * kHeight * 3);
    be32(out, 1);
    be32(out, 0);
    be32(out, 0);
    for (unsigned y = 0; y < kHeight; ++y) {
        for (unsigned x = 0; x < kWidth; ++x) {
            std::uint8_t rgb[3];
            colourAt(x, y, rgb);
            out.insert(out.end(), {rgb[2], rgb[1], rgb[0]});
        }
    }
    return out;
}

/// SGI image, verbatim, three channels, rows bottom-up per channel.
Bytes sgi()
{
    Bytes out;
    be16(out, 474);
    out.push_back(0); // verbatim
    out.push_back(1); // one byte per channel
    be16(out, 3);
    be16(out, kWidth);
    be16(out, kHeight);
    be16(out, 3);
    be32(out, 0);
    be32(out, 255);
    out.resize(512, 0);
    for (int channel = 0; channel < 3; ++channel) {
        for (unsigned row = 0; row < kHeight; ++row) {
            for (unsigned x = 0; x < kWidth; ++x) {
                std::uint8_t rgb[3];
                colourAt(x, kHeight - 1 - row, rgb);
                out.push_back(rgb[channel]);
            }
        }
    }
    return out;
}

/// DirectDraw surface, uncompressed 32-bit BGRA, top-down.
Bytes dds()
{
    Bytes out = {'D', 'D', 'S', ' '};
    le32(out, 124);
    le32(out, 0x100F); // caps, height, width, pitch, pixel format
    le32(out, kHeight);
    le32(out, kWidth);
    le32(out, kWidth * 4);
    le32(out, 0);
    le32(out, 0);
    out.resize(out.size() + 44, 0);
    le32(out, 32);
    le32(out, 0x41); // RGB with alpha
    le32(out, 0);
    le32(out, 32);
    le32(out, 0x00FF0000);
    le32(out, 0x0000FF00);
    le32(out, 0x000000FF);
    le32(out, 0xFF000000);
    le32(out, 0x1000);
    out.resize(128, 0);
    for (unsigned y = 0; y < kHeight; ++y) {
        for (unsigned x = 0; x < kWidth; ++x) {
            std::uint8_t rgb[3];
            colourAt(x, y, rgb);
            out.insert(out.end(), {rgb[2], rgb[1], rgb[0], 255});
        }
    }
    return out;
}

/// IFF interleaved bitmap: one plane, two colours, uncompressed, 16 wide.
Bytes iff()
{
    Bytes body;
    Bytes out = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M', 'B', 'M', 'H', 'D'};
    be32(out, 20);
    be16(out, 16);
    be16(out, kHeight);
    be16(out, 0);
    be16(out, 0);
    out.insert(out.end(), {1, 0, 0, 0});
    be16(out, 0);
    out.insert(out.end(), {1, 1});
    be16(out, 16);
    be16(out, kHeight);
    out.insert(out.end(), {'C', 'M', 'A', 'P', 0, 0, 0, 6, 20, 40, 60, 230, 200, 10});
    out.insert(out.end(), {'B', 'O', 'D', 'Y'});
    be32(out, 2 * kHeight);
    for (unsigned y = 0; y < kHeight; ++y) {
        out.push_back(static_cast<std::uint8_t>(0xF0 >> (y % 4)));
        out.push_back(static_cast<std::uint8_t>(0x5A ^ y));
    }
    const std::uint32_t formSize = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = static_cast<std::uint8_t>(formSize >> (24 - 8 * i));
    }
    return out;
}

/// Dr. Halo CUT: 8-bit lines, each coded as runs and literal strings.
Bytes cut()
{
    Bytes out;
    le16(out, kWidth);
    le16(out, kHeight);
    le16(out, 0);
    for (unsigned y = 0; y < kHeight; ++y) {
        Bytes line;
        line.push_back(0x80 | 3); // a run of three
        line.push_back(static_cast<std::uint8_t>(y * 30));
        line.push_back(static_cast<std::uint8_t>(kWidth - 3)); // literals
        for (unsigned x = 3; x < kWidth; ++x) {
            line.push_back(static_cast<std::uint8_t>(x * 25 + y));
        }
        line.push_back(0); // end of line
        le16(out, static_cast<unsigned>(line.size()));
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

std::uint32_t crc32(const Bytes& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void pngChunk(Bytes& out, const char* type, const Bytes& payload)
{
    be32(out, static_cast<std::uint32_t>(payload.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), payload.begin(), payload.end());
    out.insert(out.end(), typed.begin(), typed.end());
    be32(out, crc32(typed));
}

/// A PNG whose header claims 16384 x 16384 16-bit colour with alpha (2 GiB
/// of pixels) in 67 bytes.
Bytes hostilePNG()
{
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    be32(header, 16384);
    be32(header, 16384);
    header.insert(header.end(), {16, 6, 0, 0, 0});
    pngChunk(out, "IHDR", header);
    pngChunk(out, "IDAT", {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01});
    pngChunk(out, "IEND", {});
    return out;
}

/// A 1 x 1 PNG whose text chunk claims 0x7FFFFFF0 bytes (libpng takes that
/// memory before it finds the file ends).
Bytes pngWithHugeTextChunk(const Bytes& png)
{
    Bytes out(png.begin(), png.begin() + 33); // signature and IHDR
    be32(out, 0x7FFFFFF0);
    out.insert(out.end(), {'t', 'E', 'X', 't', 'C', 'o', 'm', 'm', 'e', 'n', 't', 0});
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

/// A 4 KB little-endian TIFF whose one uncompressed strip claims 16384 x 16384
/// float colour with alpha (4 GiB of pixels).
Bytes hostileTIFF()
{
    Bytes out = {'I', 'I', 42, 0};
    le32(out, 8);
    struct Entry
    {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    const Entry entries[] = {
        {256, 4, 1, 16384},       {257, 4, 1, 16384}, {258, 3, 4, 200}, {259, 3, 1, 1},
        {262, 3, 1, 2},           {273, 4, 1, 256},   {277, 3, 1, 4},   {278, 4, 1, 16384},
        {279, 4, 1, 0xFFFFFFFFu}, {284, 3, 1, 1},     {338, 3, 1, 2},   {339, 3, 4, 208},
    };
    le16(out, sizeof entries / sizeof entries[0]);
    for (const Entry& e : entries) {
        le16(out, e.tag);
        le16(out, e.type);
        le32(out, e.count);
        le32(out, e.value);
    }
    le32(out, 0);
    out.resize(200, 0);
    for (int i = 0; i < 4; ++i) {
        le16(out, 32); // bits per sample, at 200
    }
    for (int i = 0; i < 4; ++i) {
        le16(out, 3); // IEEE floating point, at 208
    }
    out.resize(4096, 0x3F);
    return out;
}

/// A grey baseline JPEG of 16384 x 16384 in 178 bytes: tables whose shortest
/// codes make every block two bits, and a few bytes of them.
Bytes hostileJPEG()
{
    Bytes out = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
    out.resize(out.size() + 64, 1);
    out.insert(out.end(), {0xFF, 0xC0, 0, 11, 8, 0x40, 0x00, 0x40, 0x00, 1, 1, 0x11, 0});
    for (std::uint8_t table : {0x00, 0x10}) { // DC and AC: one code of one bit, symbol 0
        out.insert(out.end(), {0xFF, 0xC4, 0, 20, table, 1});
        out.resize(out.size() + 15, 0);
        out.push_back(0);
    }
    out.insert(out.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0});
    out.resize(176, 0);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

/// An arithmetic-coded JPEG of `width` x `height` (grey: `components` 1),
/// through libjpeg itself (FreeImage's writer does not code arithmetically),
/// pixel (x, y) from the top left being `at`(x, y).
template <class Colour>
Bytes arithmeticJPEG(unsigned width, unsigned height, int components, bool progressive, Colour at)
{
    return TestSupport::encodeWithLibjpeg(
        width, height, components, components == 1 ? JCS_GRAYSCALE : JCS_RGB,
        [progressive](jpeg_compress_struct& info) {
            info.arith_code = TRUE;
            if (progressive) {
                jpeg_simple_progression(&info);
            }
        },
        [&](unsigned y, std::uint8_t* row) {
            for (unsigned x = 0; x < width; ++x) {
                std::uint8_t rgb[3];
                at(x, y, rgb);
                for (int c = 0; c < components; ++c) {
                    row[std::size_t{x} * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] = rgb[c];
                }
            }
        });
}

/// A slide: a dark blue ground, a white title bar and an orange box.
void slideAt(unsigned x, unsigned y, std::uint8_t rgb[3])
{
    const bool title = y >= 200 && y < 360 && x >= 300 && x < 2700;
    const bool box = y >= 700 && y < 1600 && x >= 900 && x < 2100;
    rgb[0] = title ? 255 : box ? 240 : 20;
    rgb[1] = title ? 255 : box ? 140 : 40;
    rgb[2] = title ? 255 : box ? 30 : 120;
}

/// A small JPEG (`plain`, baseline) whose frame header claims 16384 x 16384
/// and stands behind 260 KB of quantisation tables (each segment redefines
/// table 0 over and over): beyond the head a reader looks at first.
Bytes jpegClaimingBehindTables(const Bytes& plain)
{
    Bytes out(plain.begin(), plain.begin() + 2);
    for (int segment = 0; segment < 5; ++segment) {
        constexpr unsigned kTables = 810;
        out.insert(out.end(), {0xFF, 0xDB});
        be16(out, 2 + 65 * kTables);
        for (unsigned i = 0; i < kTables; ++i) {
            out.push_back(0);
            out.resize(out.size() + 64, 1);
        }
    }
    out.insert(out.end(), plain.begin() + 2, plain.end());
    return TestSupport::claimJPEGSize(out, 16384, 16384) ? out : Bytes{};
}

/// Multiple-image network graphics: a header and one embedded PNG image.
Bytes mng(const Bytes& png)
{
    Bytes out = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes mhdr = {'M', 'H', 'D', 'R'};
    be32(mhdr, kWidth);
    be32(mhdr, kHeight);
    be32(mhdr, 1);
    be32(mhdr, 1);
    be32(mhdr, 1);
    be32(mhdr, 0);
    be32(mhdr, 1);
    be32(out, 28);
    out.insert(out.end(), mhdr.begin(), mhdr.end());
    // A CRC the reader does not check for MNG chunks of its own.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : mhdr) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    be32(out, ~crc);
    out.insert(out.end(), png.begin() + 8, png.end());
    out.insert(out.end(), {0, 0, 0, 0, 'M', 'E', 'N', 'D', 0x21, 0x20, 0xF7, 0xD5});
    return out;
}

/// The orientation fixture's picture as an uncompressed RGB TIFF of
/// `orientation` (tag 274 in its directory), in strips of eight rows, so that
/// the decoder hands it on a band at a time; big-endian for even tags.
Bytes orientedTIFF(unsigned orientation)
{
    namespace P = TestSupport::OrientedPicture;
    const bool bigEndian = orientation % 2 == 0;
    const unsigned width = P::storedWidth(orientation);
    const unsigned height = P::storedHeight(orientation);
    constexpr unsigned kStripRows = 8;
    const unsigned strips = (height + kStripRows - 1) / kStripRows;
    Bytes out;
    const auto u16 = [&](unsigned v) { bigEndian ? be16(out, v) : le16(out, v); };
    const auto u32 = [&](std::uint32_t v) { bigEndian ? be32(out, v) : le32(out, v); };
    out.insert(out.end(), bigEndian ? std::initializer_list<std::uint8_t>{'M', 'M'}
                                    : std::initializer_list<std::uint8_t>{'I', 'I'});
    u16(42);
    u32(8);
    struct Entry
    {
        unsigned tag, type;
        std::uint32_t count, value;
    };
    constexpr unsigned kEntries = 11;
    const std::uint32_t extra = 8 + 2 + 12 * kEntries + 4; // bits, offsets, counts
    const std::uint32_t offsetsAt = extra + 6;
    const std::uint32_t countsAt = offsetsAt + 4 * strips;
    const std::uint32_t pixelsAt = countsAt + 4 * strips;
    const Entry entries[kEntries] = {
        {256, 4, 1, width},      {257, 4, 1, height},         {258, 3, 3, extra},       {259, 3, 1, 1},
        {262, 3, 1, 2},          {273, 4, strips, offsetsAt}, {274, 3, 1, orientation}, {277, 3, 1, 3},
        {278, 4, 1, kStripRows}, {279, 4, strips, countsAt},  {284, 3, 1, 1},
    };
    u16(kEntries);
    for (const Entry& e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(e.count);
        if (e.type == 3 && e.count == 1) {
            u16(e.value);
            u16(0);
        } else {
            u32(e.value);
        }
    }
    u32(0);
    u16(8);
    u16(8);
    u16(8);
    for (unsigned strip = 0; strip < strips; ++strip)
        u32(pixelsAt + strip * kStripRows * width * 3);
    for (unsigned strip = 0; strip < strips; ++strip)
        u32(std::min(kStripRows, height - strip * kStripRows) * width * 3);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const P::Colour c = P::storedAt(orientation, x, y);
            out.insert(out.end(), {c.red, c.green, c.blue});
        }
    }
    return out;
}

bool write(const std::string& folder, const std::string& name, const Bytes& bytes)
{
    if (bytes.empty()) {
        std::fprintf(stderr, "image_seed_writer: %s could not be made\n", name.c_str());
        return false;
    }
    const std::string path = folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "image_seed_writer: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <seed folder> [<hostile folder>]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    Bitmap rgb = picture(24);
    Bitmap rgba = picture(32);
    Bitmap grey(FreeImage_ConvertToGreyscale(rgb.get()));
    Bitmap mono(FreeImage_Threshold(rgb.get(), 100));
    Bitmap paletted(FreeImage_ColorQuantizeEx(rgb.get(), FIQ_NNQUANT, 16));
    Bitmap floats(FreeImage_ConvertToRGBF(rgb.get()));
    Bitmap icon(FreeImage_Rescale(rgba.get(), 16, 16, FILTER_BOX));
    // OpenJPEG's default five wavelet levels need 32 pixels a side.
    Bitmap larger(FreeImage_Rescale(rgb.get(), 32, 32, FILTER_BOX));
    const Bytes png = encode(rgb.get(), FIF_PNG);

    bool ok = true;
    ok &= write(folder, "picture.bmp", encode(rgb.get(), FIF_BMP));
    ok &= write(folder, "picture-v5-alpha.bmp", bmpV5(rgba.get(), false));
    ok &= write(folder, "picture-v5-rle.bmp", bmpV5(rgba.get(), true));
    ok &= write(folder, "picture.cut", cut());
    ok &= write(folder, "picture.dds", dds());
    ok &= write(folder, "picture.exr", encode(floats.get(), FIF_EXR, EXR_NONE));
    ok &= write(folder, "picture-zip.exr", encode(floats.get(), FIF_EXR, EXR_ZIP));
    ok &= write(folder, "picture.gif", encode(paletted.get(), FIF_GIF));
    ok &= write(folder, "picture.ico", encode(icon.get(), FIF_ICO));
    ok &= write(folder, "picture.iff", iff());
    ok &= write(folder, "picture.hdr", encode(floats.get(), FIF_HDR));
    ok &= write(folder, "picture.jpg", encode(rgb.get(), FIF_JPEG, JPEG_QUALITYGOOD));
    ok &= write(folder, "picture-progressive.jpg", encode(rgb.get(), FIF_JPEG, JPEG_PROGRESSIVE));
    ok &= write(folder, "picture.jp2", encode(larger.get(), FIF_JP2));
    ok &= write(folder, "picture.j2k", encode(larger.get(), FIF_J2K));
    ok &= write(folder, "picture.mng", mng(png));
    ok &= write(folder, "picture.pbm", encode(mono.get(), FIF_PBMRAW));
    ok &= write(folder, "picture-ascii.pbm", encode(mono.get(), FIF_PBM));
    ok &= write(folder, "picture.pcx", pcx());
    ok &= write(folder, "picture.pgm", encode(grey.get(), FIF_PGMRAW));
    ok &= write(folder, "picture.png", png);
    ok &= write(folder, "picture-alpha.png", encode(rgba.get(), FIF_PNG));
    ok &= write(folder, "picture.ppm", encode(rgb.get(), FIF_PPMRAW));
    ok &= write(folder, "picture-ascii.ppm", encode(rgb.get(), FIF_PPM));
    ok &= write(folder, "picture.psd", encode(rgb.get(), FIF_PSD));
    ok &= write(folder, "picture.ras", ras());
    ok &= write(folder, "picture.sgi", sgi());
    ok &= write(folder, "picture.tga", encode(rgb.get(), FIF_TARGA));
    ok &= write(folder, "picture-rle.tga", encode(rgba.get(), FIF_TARGA, TARGA_SAVE_RLE));
    ok &= write(folder, "picture.tif", encode(rgb.get(), FIF_TIFF, TIFF_LZW));
    ok &= write(folder, "picture-float.tif", encode(floats.get(), FIF_TIFF, TIFF_NONE));
    // A picture of every camera orientation, stored turned and mirrored as
    // the tag says, upright the same picture.
    for (unsigned orientation = 1; orientation <= 8; ++orientation) {
        const std::string name = "orientation-" + std::to_string(orientation);
        ok &= write(folder, name + ".jpg", TestSupport::OrientedPicture::jpeg(orientation, false));
        ok &= write(folder, name + ".tif", orientedTIFF(orientation));
    }
    ok &= write(folder, "orientation-6-progressive.jpg", TestSupport::OrientedPicture::jpeg(6, true));
    if (argc == 3) {
        const std::string hostile = argv[2];
        ok &= write(hostile, "png-16384-rgba16-in-67-bytes.png", hostilePNG());
        ok &= write(hostile, "png-text-chunk-of-2-gib.png", pngWithHugeTextChunk(png));
        ok &= write(hostile, "tiff-16384-float-rgba-in-4-kb.tif", hostileTIFF());
        ok &= write(hostile, "jpeg-grey-16384-in-178-bytes.jpg", hostileJPEG());
        // Valid files once refused.
        ok &= write(hostile, "jpeg-arithmetic-progressive-flat-grey-4096.jpg",
                    arithmeticJPEG(4096, 4096, 1, true, [](unsigned, unsigned, std::uint8_t rgb[3]) { rgb[0] = 200; }));
        ok &= write(hostile, "jpeg-arithmetic-slide-3000x2000.jpg", arithmeticJPEG(3000, 2000, 3, false, slideAt));
        ok &= write(hostile, "jpeg-16384-claimed-behind-260-kb-of-tables.jpg",
                    jpegClaimingBehindTables(encode(rgb.get(), FIF_JPEG, JPEG_QUALITYGOOD | JPEG_BASELINE)));
    }
    return ok ? 0 : 1;
}
