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
#include <utility>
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

// ---- files once opened wrongly or told as corrupt ---------------------------
// Each is the small picture of `kLayoutPicture` (or a plain pattern) in one
// layout; the unit tests know the pixels each must show.

/// Channel levels of the layout picture: zero, the top bit only, every bit.
enum Level : std::uint8_t
{
    Z,
    M,
    F
};

/// 4 x 2 pixels, top row first, as red, green and blue levels.
constexpr Level kLayoutPicture[2][4][3] = {
    {{F, Z, Z}, {Z, F, Z}, {Z, Z, F}, {F, F, F}},
    {{Z, Z, Z}, {M, M, M}, {F, M, Z}, {M, Z, F}},
};

/// A level in a channel of `bits` bits.
std::uint32_t levelIn(Level level, unsigned bits)
{
    return level == Z ? 0 : level == M ? std::uint32_t{1} << (bits - 1) : (std::uint32_t{1} << bits) - 1;
}

/// A BMP file: the 14-byte file header, `info` (the info header), `extra`
/// (bit fields after a 40-byte header, a palette) and `pixels`.
Bytes bmpFile(const Bytes& info, const Bytes& extra, const Bytes& pixels)
{
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + info.size() + extra.size());
    Bytes out = {'B', 'M'};
    le32(out, offset + static_cast<std::uint32_t>(pixels.size()));
    le32(out, 0);
    le32(out, offset);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

/// An info header of `size` bytes (40 and up: Windows'; 16 to 64 but 40:
/// OS/2 2.x's) for a 4 x 2 picture, rows bottom first; `masks` (red, green,
/// blue, alpha) go into a header that has their place.
Bytes bmpInfo(std::uint32_t size, unsigned bits, std::uint32_t compression, std::uint32_t colours = 0,
              std::vector<std::uint32_t> masks = {})
{
    Bytes info;
    le32(info, size);
    le32(info, 4);
    le32(info, 2);
    le16(info, 1);
    le16(info, bits);
    le32(info, compression);
    le32(info, 0);
    le32(info, 2835);
    le32(info, 2835);
    le32(info, colours);
    le32(info, 0);
    for (std::uint32_t mask : masks) {
        le32(info, mask);
    }
    info.resize(size, 0);
    return info;
}

/// The layout picture's rows, bottom first, as pixels of `bytes` bytes whose
/// channels lie under `masks` (red, green, blue; any width and place), the
/// rest of each pixel `rest`, each row padded to 4 bytes.
Bytes packedPixels(unsigned bytes, const std::uint32_t masks[3], std::uint32_t rest = 0)
{
    Bytes out;
    for (int y = 1; y >= 0; --y) {
        for (const auto& pixel : kLayoutPicture[y]) {
            std::uint32_t value = rest;
            for (int c = 0; c < 3; ++c) {
                unsigned shift = 0, bits = 0;
                while (((masks[c] >> shift) & 1u) == 0) {
                    ++shift;
                }
                while (((masks[c] >> (shift + bits)) & 1u) != 0) {
                    ++bits;
                }
                value |= levelIn(pixel[c], bits) << shift;
            }
            for (unsigned b = 0; b < bytes; ++b) {
                out.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
            }
        }
        while (out.size() % 4 != 0) {
            out.push_back(0);
        }
    }
    return out;
}

/// The layout picture's eight colours as a palette of 4-byte entries, and
/// its rows, bottom first, as 8-bit indices into it.
Bytes layoutPalette()
{
    Bytes palette;
    for (const auto& row : kLayoutPicture) {
        for (const auto& pixel : row) {
            palette.insert(palette.end(), {static_cast<std::uint8_t>(levelIn(pixel[2], 8)),
                                           static_cast<std::uint8_t>(levelIn(pixel[1], 8)),
                                           static_cast<std::uint8_t>(levelIn(pixel[0], 8)), 0});
        }
    }
    return palette;
}
Bytes layoutIndices()
{
    return {4, 5, 6, 7, 0, 1, 2, 3};
}

/// Every BMP layout that was once shown wrongly or refused, by file name.
std::vector<std::pair<std::string, Bytes>> bmpLayouts()
{
    std::vector<std::pair<std::string, Bytes>> files;
    const std::uint32_t eightBit[3] = {0xFF0000, 0xFF00, 0xFF};
    // Its fourth byte is unused, not alpha: any value there is opaque.
    files.emplace_back("bmp-32-bit-fourth-byte-unused.bmp",
                       bmpFile(bmpInfo(40, 32, 0), {}, packedPixels(4, eightBit, 0)));
    const std::uint32_t tenBit[3] = {0x3FF00000, 0xFFC00, 0x3FF};
    Bytes tenBitMasks;
    for (std::uint32_t mask : tenBit) {
        le32(tenBitMasks, mask);
    }
    files.emplace_back("bmp-32-bit-fields-10-10-10.bmp",
                       bmpFile(bmpInfo(40, 32, 3), tenBitMasks, packedPixels(4, tenBit)));
    const std::uint32_t sevenBit[3] = {0x7Fu << 25, 0x7Fu << 14, 0x7Fu << 3};
    files.emplace_back("bmp-32-bit-fields-7-7-7.bmp",
                       bmpFile(bmpInfo(56, 32, 3, 0, {sevenBit[0], sevenBit[1], sevenBit[2], 0}), {},
                               packedPixels(4, sevenBit, 0x01002005)));
    const std::uint32_t twoThreeOne[3] = {0x30, 0x0E, 0x01};
    Bytes twoThreeOneMasks;
    for (std::uint32_t mask : twoThreeOne) {
        le32(twoThreeOneMasks, mask);
    }
    files.emplace_back("bmp-16-bit-fields-2-3-1.bmp",
                       bmpFile(bmpInfo(40, 16, 3), twoThreeOneMasks, packedPixels(2, twoThreeOne)));
    const std::uint32_t threeTenThree[3] = {0xE000, 0x1FF8, 0x0007};
    files.emplace_back("bmp-16-bit-fields-3-10-3.bmp",
                       bmpFile(bmpInfo(108, 16, 3, 0, {threeTenThree[0], threeTenThree[1], threeTenThree[2], 0}), {},
                               packedPixels(2, threeTenThree)));
    // Four colours, two bits each: the layout picture's top row, and under
    // it the same colours the other way round.
    {
        const Bytes palette = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
        const Bytes pixels = {0xE4, 0, 0, 0, 0x1B, 0, 0, 0}; // bottom row 3 2 1 0, then 0 1 2 3
        files.emplace_back("bmp-2-bit.bmp", bmpFile(bmpInfo(40, 2, 0, 4), palette, pixels));
    }
    // OS/2 2.x: the 64-byte header, and its shortest (16 bytes), whose
    // palette entries take 4 bytes as Windows' do.
    {
        Bytes pixels;
        for (int y = 1; y >= 0; --y) {
            for (const auto& pixel : kLayoutPicture[y]) {
                pixels.insert(pixels.end(), {static_cast<std::uint8_t>(levelIn(pixel[2], 8)),
                                             static_cast<std::uint8_t>(levelIn(pixel[1], 8)),
                                             static_cast<std::uint8_t>(levelIn(pixel[0], 8))});
            }
        }
        files.emplace_back("bmp-os2-2x-24-bit.bmp", bmpFile(bmpInfo(64, 24, 0), {}, pixels));
    }
    files.emplace_back("bmp-os2-2x-16-byte-header-8-bit.bmp",
                       bmpFile(bmpInfo(16, 8, 0), layoutPalette(), layoutIndices()));
    {
        // Run-length coded: each pixel a run of one, rows bottom first.
        Bytes runs;
        const Bytes indices = layoutIndices();
        for (int row = 0; row < 2; ++row) {
            for (int x = 0; x < 4; ++x) {
                runs.insert(runs.end(), {1, indices[4 * row + x]});
            }
            runs.insert(runs.end(), {0, static_cast<std::uint8_t>(row == 0 ? 0 : 1)});
        }
        files.emplace_back("bmp-os2-2x-rle8.bmp", bmpFile(bmpInfo(64, 8, 1, 8), layoutPalette(), runs));
    }
    return files;
}

/// Valid BMPs of kinds Lumaret does not read, by file name; `jpeg` and
/// `png` are small pictures of those formats.
std::vector<std::pair<std::string, Bytes>> unreadBMPs(const Bytes& jpeg, const Bytes& png)
{
    std::vector<std::pair<std::string, Bytes>> files;
    // Eight bytes a pixel: 16-bit fixed-point blue, green, red and alpha.
    Bytes wide;
    for (int i = 0; i < 8; ++i) {
        for (unsigned channel : {0u, 0x1000u, 0x2000u, 0x2000u}) {
            le16(wide, channel);
        }
    }
    files.emplace_back("bmp-64-bit.bmp", bmpFile(bmpInfo(40, 64, 0), {}, wide));
    Bytes holdsJPEG = bmpInfo(40, 0, 4);
    Bytes holdsPNG = bmpInfo(40, 0, 5);
    for (Bytes* info : {&holdsJPEG, &holdsPNG}) {
        // The picture's own size, and the size of the file it holds.
        (*info)[4] = static_cast<std::uint8_t>(kWidth);
        (*info)[8] = static_cast<std::uint8_t>(kHeight);
    }
    holdsJPEG[20] = static_cast<std::uint8_t>(jpeg.size());
    holdsJPEG[21] = static_cast<std::uint8_t>(jpeg.size() >> 8);
    holdsPNG[20] = static_cast<std::uint8_t>(png.size());
    holdsPNG[21] = static_cast<std::uint8_t>(png.size() >> 8);
    files.emplace_back("bmp-holding-a-jpeg.bmp", bmpFile(holdsJPEG, {}, jpeg));
    files.emplace_back("bmp-holding-a-png.bmp", bmpFile(holdsPNG, {}, png));
    // One-dimensional modified Huffman (fax) coding of white lines: the code
    // of a white run of 4 (1011), each line ending on a byte.
    const Bytes palette = {255, 255, 255, 0, 0, 0, 0, 0};
    files.emplace_back("bmp-os2-huffman.bmp", bmpFile(bmpInfo(64, 1, 3, 2), palette, {0xB0, 0xB0}));
    // 24-bit runs: a count and a blue, green, red pixel; end of line, of
    // the bitmap.
    const Bytes runs = {4, 0, 0, 255, 0, 0, 4, 255, 0, 0, 0, 1};
    files.emplace_back("bmp-os2-rle24.bmp", bmpFile(bmpInfo(64, 24, 4), {}, runs));
    return files;
}

/// An 8 x 8 grey JPEG of flat mid grey in a frame of `marker` with
/// `precision` bits a sample, coded by hand: tables of one code of one bit
/// (symbol 0), so that each block is a DC difference of 0 and an end of
/// block; a lossless frame (0xC3) codes each sample's difference, 0, the
/// same way.
Bytes handCodedJPEG(std::uint8_t marker, std::uint8_t precision)
{
    const bool lossless = marker == 0xC3;
    Bytes out = {0xFF, 0xD8};
    if (!lossless) {
        out.insert(out.end(), {0xFF, 0xDB, 0, 67, 0});
        out.resize(out.size() + 64, 1);
    }
    out.insert(out.end(), {0xFF, marker, 0, 11, precision, 0, 8, 0, 8, 1, 1, 0x11, 0});
    for (std::uint8_t table : {std::uint8_t{0x00}, std::uint8_t{0x10}}) {
        if (lossless && table == 0x10) {
            continue;
        }
        out.insert(out.end(), {0xFF, 0xC4, 0, 20, table, 1});
        out.resize(out.size() + 15, 0);
        out.push_back(0);
    }
    if (lossless) {
        // Predictor 1 (the sample to the left); 64 differences of one bit.
        out.insert(out.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 1, 0, 0});
        out.resize(out.size() + 8, 0x00);
    } else {
        out.insert(out.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0});
        out.push_back(0x3F); // two bits of code, padded with ones
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

/// zlib data of `raw`, in stored (uncompressed) blocks.
Bytes storedZlib(const Bytes& raw)
{
    Bytes out = {0x78, 0x01};
    out.push_back(1); // the last block, stored
    le16(out, static_cast<unsigned>(raw.size()));
    le16(out, static_cast<unsigned>(~raw.size() & 0xFFFF));
    out.insert(out.end(), raw.begin(), raw.end());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    be32(out, (b << 16) | a);
    return out;
}

/// A 4 x 2 PNG of colour type `colourType` (8 bits a sample), its rows
/// (top first, without filter bytes) `rows`; with `gamma` (0: none) a gAMA
/// chunk, with a palette a PLTE chunk, with `transparency` a tRNS chunk.
Bytes handPNG(std::uint8_t colourType, const std::vector<Bytes>& rows, double gamma, const Bytes& palette = {},
              const Bytes& transparency = {})
{
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    be32(header, 4);
    be32(header, 2);
    header.insert(header.end(), {8, colourType, 0, 0, 0});
    pngChunk(out, "IHDR", header);
    if (gamma > 0) {
        Bytes value;
        be32(value, static_cast<std::uint32_t>(gamma * 100000 + 0.5));
        pngChunk(out, "gAMA", value);
    }
    if (!palette.empty()) {
        pngChunk(out, "PLTE", palette);
    }
    if (!transparency.empty()) {
        pngChunk(out, "tRNS", transparency);
    }
    Bytes raw;
    for (const Bytes& row : rows) {
        raw.push_back(0); // no filter
        raw.insert(raw.end(), row.begin(), row.end());
    }
    pngChunk(out, "IDAT", storedZlib(raw));
    pngChunk(out, "IEND", {});
    return out;
}

/// The PNG layouts whose gamma or transparency was once lost, by file name:
/// the layout picture as a palette and as colour, and grey levels 0, 64,
/// 128 and 255 (the lower row the other way round) with and without a
/// transparent grey (64). The gamma is 1.0: the samples are linear light.
std::vector<std::pair<std::string, Bytes>> pngLayouts()
{
    std::vector<std::pair<std::string, Bytes>> files;
    Bytes palette;
    std::vector<Bytes> indices(2), colour(2), grey(2);
    std::uint8_t next = 0;
    for (int y = 0; y < 2; ++y) {
        for (const auto& pixel : kLayoutPicture[y]) {
            for (int c = 0; c < 3; ++c) {
                palette.push_back(static_cast<std::uint8_t>(levelIn(pixel[c], 8)));
                colour[y].push_back(static_cast<std::uint8_t>(levelIn(pixel[c], 8)));
            }
            indices[y].push_back(next++);
        }
    }
    grey[0] = {0, 64, 128, 255};
    grey[1] = {255, 128, 64, 0};
    files.emplace_back("png-palette-gamma-1.png", handPNG(3, indices, 1.0, palette));
    files.emplace_back("png-colour-gamma-1.png", handPNG(2, colour, 1.0));
    files.emplace_back("png-grey-gamma-1.png", handPNG(0, grey, 1.0));
    files.emplace_back("png-grey-transparent-64-gamma-1.png", handPNG(0, grey, 1.0, {}, {0, 64}));
    files.emplace_back("png-grey-transparent-64.png", handPNG(0, grey, 0.0, {}, {0, 64}));
    return files;
}

/// A TIFF of a 1-bit pattern (white where x + y is a multiple of 3) in
/// CCITT group 4 fax coding.
Bytes faxTIFF()
{
    Bitmap mono(FreeImage_Allocate(16, 8, 1));
    RGBQUAD* palette = FreeImage_GetPalette(mono.get());
    palette[1].rgbRed = palette[1].rgbGreen = palette[1].rgbBlue = 255;
    for (unsigned y = 0; y < 8; ++y) {
        BYTE* row = FreeImage_GetScanLine(mono.get(), static_cast<int>(7 - y));
        for (unsigned x = 0; x < 16; ++x) {
            if ((x + y) % 3 == 0) {
                row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
            }
        }
    }
    return encode(mono.get(), FIF_TIFF, TIFF_CCITTFAX4);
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
        // Layouts once shown wrongly, refused as corrupt, or valid kinds
        // told as corrupt that no reader of the program reads.
        for (const auto& [name, bytes] : bmpLayouts()) {
            ok &= write(hostile, name, bytes);
        }
        for (const auto& [name, bytes] : unreadBMPs(encode(rgb.get(), FIF_JPEG, JPEG_QUALITYGOOD), png)) {
            ok &= write(hostile, name, bytes);
        }
        for (const auto& [name, bytes] : pngLayouts()) {
            ok &= write(hostile, name, bytes);
        }
        ok &= write(hostile, "jpeg-12-bit.jpg", handCodedJPEG(0xC1, 12));
        ok &= write(hostile, "jpeg-lossless.jpg", handCodedJPEG(0xC3, 8));
        ok &= write(hostile, "tiff-ccitt-group-4.tif", faxTIFF());
    }
    return ok ? 0 : 1;
}
