/*
 * Builds small RGBA pictures from a function of the pixel position, reads and writes their pixels,
 * and compares whole images or the tiles of a tiled image with such a function. The picture makers
 * all go through `makePicture`, and the comparisons go through `pixelAt` and `difference`, so they
 * share one pixel layout of four bytes. The remaining functions move encoded pictures between
 * memory and files, and make encoded ones either with FreeImage or, for PNG, chunk by chunk with
 * zlib.
 */
#include "support/CodedImages.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace ProcessingEngine;

namespace CodedImages
{
Pixel codeAt(unsigned x, unsigned y)
{
    // Pixel (300, 5) becomes (44, 5, 37, 255): 300 % 256 is 44, and the block term is 1 * 37 + 0 *
    // 101. Without the blue term it would equal pixel (44, 5).
    return {static_cast<int>(x % 256), static_cast<int>(y % 256),
            static_cast<int>((x / 256 * 37 + y / 256 * 101) % 256), 255};
}

std::shared_ptr<ImageCPU> makePicture(unsigned width, unsigned height,
                                      const std::function<Pixel(unsigned x, unsigned y)>& at)
{
    auto image = std::make_shared<ImageCPU>(width, height, PF_RGBA, PET_UINT8, nullptr);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            setPixel(*image, x, y, at(x, y));
    return image;
}

std::shared_ptr<ImageCPU> makeCoded(unsigned width, unsigned height)
{
    return makePicture(width, height, codeAt);
}

std::shared_ptr<ImageCPU> makeFilled(unsigned width, unsigned height, const Pixel& colour)
{
    // Capturing by reference is enough, because `makePicture` has made its last call before it
    // returns.
    return makePicture(width, height, [&colour](unsigned, unsigned) { return colour; });
}

Pixel pixelAt(const ImageCPU& image, unsigned x, unsigned y)
{
    // Rows are stepped by the pitch, not by width * 4, since a row may be padded. The cast widens
    // `y` first, so that the offset is computed in `std::size_t`.
    const std::uint8_t* p = image.getPixels() + static_cast<std::size_t>(y) * image.getPitch() + x * 4u;
    return {p[0], p[1], p[2], p[3]};
}

void setPixel(ImageCPU& image, unsigned x, unsigned y, const Pixel& colour)
{
    std::uint8_t* p = image.getPixels() + static_cast<std::size_t>(y) * image.getPitch() + x * 4u;
    // The cast keeps the low eight bits, so a component of 256 would be stored as 0; callers keep
    // to 0..255.
    for (int c = 0; c < 4; ++c)
        p[c] = static_cast<std::uint8_t>(colour[static_cast<std::size_t>(c)]);
}

std::shared_ptr<RGBColourSpace> otherColourSpace()
{
    RGBColourSpace::Definition definition{};
    definition.name = "test space";
    const Eigen::Vector3f one = Eigen::Vector3f::Ones();
    const Eigen::Vector3f zero = Eigen::Vector3f::Zero();
    definition.curve = {one, one, zero, one, zero, zero, zero};
    definition.whitePoint = {0.9505f, 1.0f, 1.089f};
    definition.blackPoint = {0.0f, 0.0f, 0.0f};
    definition.primaries[0] = {0.64f, 0.33f};
    definition.primaries[1] = {0.30f, 0.60f};
    definition.primaries[2] = {0.15f, 0.06f};
    return std::make_shared<RGBColourSpace>(definition);
}

int difference(const Pixel& a, const Pixel& b)
{
    int worst = 0;
    for (std::size_t c = 0; c < 4; ++c)
        worst = std::max(worst, std::abs(a[c] - b[c]));
    return worst;
}

std::function<Pixel(unsigned x, unsigned y)> pixelsOf(const std::shared_ptr<ImageCPU>& image)
{
    return [image](unsigned x, unsigned y) { return pixelAt(*image, x, y); };
}

void expectTilesShow(TiledImage& image, const std::function<Pixel(unsigned x, unsigned y)>& expected, int tolerance)
{
    for (std::uint32_t i = 0; i < image.getTileCount(); ++i) {
        std::uint32_t c = 0, r = 0;
        image.calc2DIndices(i, &c, &r);
        const std::shared_ptr<Image> held = image.getTileByIdx(i, TA_READ);
        // The cast is to a reference, so a tile that is not an `ImageCPU` throws `std::bad_cast`
        // instead of giving a null pointer.
        const auto& tile = dynamic_cast<const ImageCPU&>(*held);
        for (unsigned y = 0; y < tile.getHeight(); ++y) {
            for (unsigned x = 0; x < tile.getWidth(); ++x) {
                // Tiles start one step apart and may overlap, so one picture pixel can be checked
                // in several tiles. With a step of 2, image column 2 is local column 2 of tile 0
                // and local column 0 of its right neighbour.
                const unsigned ix = c * image.getStepX() + x;
                const unsigned iy = r * image.getStepY() + y;
                // A tile can reach past the picture, where `expected` has no meaning, so those
                // pixels are left out.
                if (ix >= image.getWidth() || iy >= image.getHeight())
                    continue;
                const Pixel got = pixelAt(tile, x, y);
                const Pixel want = expected(ix, iy);
                ASSERT_LE(difference(got, want), tolerance)
                    << "tile " << i << " local (" << x << ", " << y << "): got (" << got[0] << ", " << got[1] << ", "
                    << got[2] << ", " << got[3] << "), want (" << want[0] << ", " << want[1] << ", " << want[2] << ", "
                    << want[3] << ")";
            }
        }
    }
}

std::array<std::array<Pixel, 4>, 4> paintNarrowNeighbours(TiledImage& image)
{
    const Pixel marker = {9, 9, 9, 9};
    const Pixel right0 = {10, 20, 30, 255}, right1 = {11, 21, 31, 255};
    const Pixel lower0 = {40, 50, 60, 255}, lower1 = {41, 51, 61, 255};
    const Pixel corner = {70, 80, 90, 255};
    // The marker differs from every neighbour colour, so a border pixel that was not refreshed
    // still shows 9s.
    image.peekTile(0)->copy(*makeFilled(4, 4, marker));
    auto rightPixels = makeFilled(1, 4, right0);
    // One pixel of each strip gets a different colour, so that a border copied from the wrong row
    // or column is noticed.
    setPixel(*rightPixels, 0, 1, right1);
    auto lowerPixels = makeFilled(4, 1, lower0);
    setPixel(*lowerPixels, 1, 0, lower1);
    image.getTile(1, 0, TA_WRITE)->copy(*rightPixels);
    image.getTile(0, 1, TA_WRITE)->copy(*lowerPixels);
    image.getTile(1, 1, TA_WRITE)->copy(*makeFilled(1, 1, corner));
    // Columns 2 and 3 of the first two rows both come from the one-pixel-wide right neighbour, and
    // rows 2 and 3 from the one-pixel-high lower one. The single corner pixel fills the 2 x 2
    // block where they meet.
    return {{{marker, marker, right0, right0},
             {marker, marker, right1, right1},
             {lower0, lower1, corner, corner},
             {lower0, lower1, corner, corner}}};
}

void expectSamePixels(const ImageCPU& got, const ImageCPU& want, int tolerance)
{
    // These end the function on a mismatch, because the loops use the size of `want` to index
    // `got` as well.
    ASSERT_EQ(got.getWidth(), want.getWidth());
    ASSERT_EQ(got.getHeight(), want.getHeight());
    int differing = 0;
    for (unsigned y = 0; y < want.getHeight(); ++y) {
        for (unsigned x = 0; x < want.getWidth(); ++x) {
            const Pixel a = pixelAt(got, x, y), b = pixelAt(want, x, y);
            // Every differing pixel is counted for the final check, but only three are printed.
            if (difference(a, b) > tolerance && ++differing <= 3) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): got (" << a[0] << ", " << a[1] << ", " << a[2]
                              << ", " << a[3] << "), want (" << b[0] << ", " << b[1] << ", " << b[2] << ", " << b[3]
                              << ")";
            }
        }
    }
    EXPECT_EQ(differing, 0);
}
std::vector<std::uint8_t> bytesOf(const InRAMImageFile& file)
{
    BYTE* data = nullptr;
    DWORD size = 0;
    // FreeImage hands out a pointer into the stream's own buffer, which stays the stream's
    // property, so the bytes are copied into the result.
    EXPECT_TRUE(FreeImage_AcquireMemory(file.getMemory(), &data, &size));
    return std::vector<std::uint8_t>(data, data + size);
}

void writeFile(const InRAMImageFile& file, const std::string& path)
{
    const std::vector<std::uint8_t> bytes = bytesOf(file);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << "could not write " << path;
}

std::vector<std::uint8_t> bytesOfFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // If the file could not be opened, the first iterator already equals the end one and the
    // result is empty.
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> encodeWithFreeImage(FIBITMAP* bitmap, int fif, int flags)
{
    FIMEMORY* memory = FreeImage_OpenMemory();
    EXPECT_TRUE(FreeImage_SaveToMemory(static_cast<FREE_IMAGE_FORMAT>(fif), bitmap, memory, flags));
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    // The copy has to be made before `FreeImage_CloseMemory`, which frees the buffer `data` points
    // into.
    std::vector<std::uint8_t> bytes(data, data + size);
    FreeImage_CloseMemory(memory);
    return bytes;
}

std::vector<std::uint8_t> plainPNG(unsigned width, unsigned height, int bitDepth, int colourType,
                                   const std::vector<std::vector<std::uint8_t>>& rows,
                                   const std::vector<std::uint8_t>& palette)
{
    // PNG stores its integers with the highest byte first: 13 is appended as 0, 0, 0, 13.
    const auto be32 = [](std::vector<std::uint8_t>& out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The length counts the data alone, while the checksum covers the type and the data. An empty
    // `IEND` therefore has length 0 but still a checksum over its four letters.
    const auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        be32(file, static_cast<std::uint32_t>(data.size()));
        std::vector<std::uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        file.insert(file.end(), typed.begin(), typed.end());
        be32(file, static_cast<std::uint32_t>(::crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    };
    std::vector<std::uint8_t> header;
    be32(header, width);
    be32(header, height);
    // The three zeros select the standard compression and filter methods and no interlacing, which
    // is why the rows can follow in plain order.
    header.insert(header.end(), {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colourType), 0, 0, 0});
    chunk("IHDR", header);
    if (!palette.empty())
        chunk("PLTE", palette);
    // Each row gets a leading filter byte: one row of two 8-bit RGB pixels takes 1 + 6 = 7 bytes
    // before compression.
    std::vector<std::uint8_t> raw;
    for (const std::vector<std::uint8_t>& row : rows) {
        raw.push_back(0); // no filter
        raw.insert(raw.end(), row.begin(), row.end());
    }
    // `deflatedBytes` goes in as the buffer's capacity and comes back as the bytes used, so the
    // buffer must be trimmed before it becomes a chunk.
    uLongf deflatedBytes = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> deflated(deflatedBytes);
    EXPECT_EQ(compress2(deflated.data(), &deflatedBytes, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    deflated.resize(deflatedBytes);
    chunk("IDAT", deflated);
    chunk("IEND", {});
    return file;
}

} // namespace CodedImages
