#include "foundation/PNGGreyAlphaEncoder.h"

#include <FreeImage.h>
#include <png.h>

#include <cstddef>
#include <vector>

namespace ProcessingEngine
{

namespace
{

void writeToMemory(png_structp png, png_bytep data, png_size_t length)
{
    auto* memory = static_cast<FIMEMORY*>(png_get_io_ptr(png));
    if (FreeImage_WriteMemory(data, 1, static_cast<unsigned>(length), memory) != length)
        png_error(png, "the memory stream took less than it was given");
}

void flushNothing(png_structp) {}

/// libpng's warnings are not the user's business; its errors end the
/// encoding (and are told by its result).
void ignoreWarning(png_structp, png_const_charp) {}

} // namespace

namespace
{
/// Writes a grey-with-alpha PNG of `depth` bits a sample whose rows `rowOf`
/// fills, top row first, with two samples a pixel in PNG's own byte order.
template <typename FillRow>
bool encodeRows(unsigned width, unsigned height, int depth, unsigned dotsPerMetreX, unsigned dotsPerMetreY,
                FIMEMORY* memory, FillRow fillRow)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // Made before libpng may jump back here, and freed on either way out.
    std::vector<png_byte> row(std::size_t{2} * (depth / 8) * width);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, memory, writeToMemory, flushNothing);
    png_set_IHDR(png, info, width, height, depth, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (dotsPerMetreX > 0 && dotsPerMetreY > 0)
        png_set_pHYs(png, info, dotsPerMetreX, dotsPerMetreY, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (unsigned r = 0; r < height; ++r) {
        fillRow(r, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

bool PNGGreyAlphaEncoder::encode(const std::uint8_t* bottomRow, int pitch, unsigned width, unsigned height,
                                 unsigned greyComponent, unsigned dotsPerMetreX, unsigned dotsPerMetreY,
                                 FIMEMORY* memory)
{
    return encodeRows(width, height, 8, dotsPerMetreX, dotsPerMetreY, memory, [&](unsigned r, png_byte* row) {
        // PNG's rows go from the top.
        const std::uint8_t* pixel = bottomRow + static_cast<std::ptrdiff_t>(height - 1 - r) * pitch;
        for (unsigned x = 0; x < width; ++x, pixel += 4) {
            row[2 * x] = pixel[greyComponent];
            row[2 * x + 1] = pixel[3];
        }
    });
}

bool PNGGreyAlphaEncoder::encode16(const std::uint16_t* bottomRow, int pitch, unsigned width, unsigned height,
                                   unsigned dotsPerMetreX, unsigned dotsPerMetreY, FIMEMORY* memory)
{
    return encodeRows(width, height, 16, dotsPerMetreX, dotsPerMetreY, memory, [&](unsigned r, png_byte* row) {
        const auto* line =
            reinterpret_cast<const std::uint8_t*>(bottomRow) + static_cast<std::ptrdiff_t>(height - 1 - r) * pitch;
        const auto* pixel = reinterpret_cast<const std::uint16_t*>(line);
        // PNG's samples are big-endian.
        for (unsigned x = 0; x < width; ++x, pixel += 4) {
            row[4 * x] = static_cast<png_byte>(pixel[0] >> 8);
            row[4 * x + 1] = static_cast<png_byte>(pixel[0] & 0xFF);
            row[4 * x + 2] = static_cast<png_byte>(pixel[3] >> 8);
            row[4 * x + 3] = static_cast<png_byte>(pixel[3] & 0xFF);
        }
    });
}

} // namespace ProcessingEngine
