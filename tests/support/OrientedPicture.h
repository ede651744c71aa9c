#pragma once

#include "support/JPEGFiles.h"

#include <cstdint>
#include <vector>

// The picture of the orientation fixtures (fuzz/seeds/image-file/orientation-*),
// header only: the fuzz seed writer, which links nothing of the program,
// writes them, and the tests expect it back. Upright it is six flat square
// blocks (8 x 8 pixels in the fixtures: 24 x 16 in all), three across and two
// down, each a colour of its own, so that every turn and mirror of it looks
// different and a JPEG keeps each block's colour. Sizes and positions take
// the block's side, for tests that want the picture larger.
namespace TestSupport
{
namespace OrientedPicture
{
constexpr unsigned kWidth = 24;
constexpr unsigned kHeight = 16;
constexpr unsigned kBlock = 8;

struct Colour
{
    std::uint8_t red, green, blue;
};

/// The blocks' colours, top row first, left to right.
constexpr Colour kBlocks[2][3] = {
    {{220, 40, 40}, {40, 200, 60}, {40, 60, 220}},
    {{230, 210, 40}, {235, 235, 235}, {200, 60, 200}},
};

/// The upright picture's pixel (x, y), counted from its top-left corner.
inline Colour uprightAt(unsigned x, unsigned y, unsigned block = kBlock)
{
    return kBlocks[y / block][x / block];
}

/// The stored picture's width and height for an orientation tag: its rows
/// are the upright picture's columns from 5 on.
inline unsigned storedWidth(unsigned orientation, unsigned block = kBlock)
{
    return (orientation >= 5 ? 2 : 3) * block;
}
inline unsigned storedHeight(unsigned orientation, unsigned block = kBlock)
{
    return (orientation >= 5 ? 3 : 2) * block;
}

/// The pixel (x, y) of the rows a file of that orientation stores, from the
/// tag's definition: which side of the upright picture the stored first row
/// is (top, bottom, left, right) and which side its first column is.
inline Colour storedAt(unsigned orientation, unsigned x, unsigned y, unsigned block = kBlock)
{
    const unsigned width = 3 * block, height = 2 * block;
    // Tags 1 to 8: the first row is the top, top, bottom, bottom, left,
    // right, right, left side; the first column the left, right, right,
    // left, top, top, bottom, bottom side.
    static const char kFirstRow[] = "TTBBLRRL";
    static const char kFirstColumn[] = "LRRLTTBB";
    const char row = kFirstRow[orientation - 1];
    const char column = kFirstColumn[orientation - 1];
    unsigned uprightX = 0, uprightY = 0;
    if (row == 'T' || row == 'B') {
        uprightY = row == 'T' ? y : height - 1 - y;
        uprightX = column == 'L' ? x : width - 1 - x;
    } else {
        uprightX = row == 'L' ? y : width - 1 - y;
        uprightY = column == 'T' ? x : height - 1 - x;
    }
    return uprightAt(uprightX, uprightY, block);
}

/// The TIFF structure that says `orientation` and nothing else, in either
/// byte order: its header and a directory of the one tag.
inline std::vector<std::uint8_t> orientationDirectory(unsigned orientation, bool bigEndian)
{
    std::vector<std::uint8_t> out;
    const auto u16 = [&](unsigned v) {
        const std::uint8_t high = static_cast<std::uint8_t>(v >> 8), low = static_cast<std::uint8_t>(v);
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    };
    const auto u32 = [&](std::uint32_t v) {
        u16(bigEndian ? v >> 16 : v & 0xFFFF);
        u16(bigEndian ? v & 0xFFFF : v >> 16);
    };
    out.push_back(bigEndian ? 'M' : 'I');
    out.push_back(bigEndian ? 'M' : 'I');
    u16(42);
    u32(8);
    u16(1);
    u16(274); // orientation, one SHORT, held in the entry
    u16(3);
    u32(1);
    u16(orientation);
    u16(0);
    u32(0); // no further directory
    return out;
}

/// The picture as a JPEG of `orientation`: the rows stored as a camera of
/// that orientation stores them, full colour in every block (no chroma
/// subsampling), and the orientation in an Exif segment right after the
/// start of the file, as cameras write it (big-endian for even tags,
/// little-endian for odd ones).
inline std::vector<std::uint8_t> jpeg(unsigned orientation, bool progressive, unsigned block = kBlock)
{
    const unsigned width = storedWidth(orientation, block);
    const unsigned height = storedHeight(orientation, block);
    std::vector<std::uint8_t> file = encodeWithLibjpeg(
        width, height, 3, JCS_RGB,
        [progressive](jpeg_compress_struct& info) {
            info.write_JFIF_header = FALSE;
            jpeg_set_quality(&info, 95, TRUE);
            for (int c = 0; c < info.num_components; ++c) {
                info.comp_info[c].h_samp_factor = 1;
                info.comp_info[c].v_samp_factor = 1;
            }
            if (progressive)
                jpeg_simple_progression(&info);
        },
        [&](unsigned y, std::uint8_t* row) {
            for (unsigned x = 0; x < width; ++x) {
                const Colour c = storedAt(orientation, x, y, block);
                row[3 * x] = c.red;
                row[3 * x + 1] = c.green;
                row[3 * x + 2] = c.blue;
            }
        });
    std::vector<std::uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    const std::vector<std::uint8_t> tiff = orientationDirectory(orientation, orientation % 2 == 0);
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    app1[2] = static_cast<std::uint8_t>((app1.size() - 2) >> 8);
    app1[3] = static_cast<std::uint8_t>(app1.size() - 2);
    file.insert(file.begin() + 2, app1.begin(), app1.end());
    return file;
}
} // namespace OrientedPicture
} // namespace TestSupport
