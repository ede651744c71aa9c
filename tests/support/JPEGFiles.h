#pragma once

#include <cstddef>
#include <cstdint>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

// JPEG files made for tests, header only: the fuzz seed writer, which links
// nothing of the program, takes them too.
namespace TestSupport
{

/// A JPEG file as libjpeg itself encodes it, for what FreeImage's writer does
/// not make: arithmetic coding, restart markers, CMYK, a colour space of the
/// caller's choosing. `width` x `height` pixels of `components` 8-bit samples
/// in `space`; `setUp` (may be empty) changes the compressor's settings after
/// libjpeg's defaults; `row` fills each row of samples, the top row first.
inline std::vector<std::uint8_t> encodeWithLibjpeg(unsigned width, unsigned height, int components, J_COLOR_SPACE space,
                                                   const std::function<void(jpeg_compress_struct& info)>& setUp,
                                                   const std::function<void(unsigned y, std::uint8_t* row)>& row)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &data, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    if (setUp)
        setUp(info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> samples(std::size_t{width} * static_cast<std::size_t>(components));
    while (info.next_scanline < height) {
        row(info.next_scanline, samples.data());
        JSAMPROW pointer = samples.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> file(data, data + size);
    std::free(data);
    return file;
}

/// Makes the frame header of a JPEG file claim `width` x `height`, whatever
/// its data holds; false when no frame header stands before its first scan.
inline bool claimJPEGSize(std::vector<std::uint8_t>& jpeg, unsigned width, unsigned height)
{
    for (std::size_t at = 2; at + 9 < jpeg.size() && jpeg[at] == 0xFF;) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // Height, then width, big-endian, after the length and the
            // sample precision.
            jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[at + 6] = static_cast<std::uint8_t>(height);
            jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[at + 8] = static_cast<std::uint8_t>(width);
            return true;
        }
        if (marker == 0xDA)
            return false;
        at += 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    }
    return false;
}

} // namespace TestSupport
