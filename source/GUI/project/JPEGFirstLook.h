#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GUI
{

/// A small picture of a JPEG photograph to show while the full picture is
/// still being decoded: libjpeg-turbo decodes it at a reduced scale (its DCT
/// scaling, 1/2 to 1/8), which transforms and writes a fraction of the
/// pixels, and of a progressive file reads only the first scans.
///
/// Only a stand-in for the eye: nothing of it reaches the project's images.
/// It is read with the same bounds as the full load (sizes from the header
/// checked first, no more than a few hundred scans, the time bound), and any
/// libjpeg error or warning gives no picture. Plain bytes, so any thread may
/// decode.
class JPEGFirstLook
{
public:
    /// Blue, green, red bytes, rows bottom-up without padding (as an
    /// `ImageCPU` of `PF_BGR` holds them), and the full picture's size.
    /// Empty (width 0) when there is no picture.
    struct Picture
    {
        std::uint32_t width = 0, height = 0;
        std::uint32_t fullWidth = 0, fullHeight = 0;
        std::vector<std::uint8_t> pixels;
    };

    /// A progressive file gives its block means (its first scans alone, at
    /// 1/8); a sequential one is decoded whole at the smallest of the scales
    /// 1/8, 1/4 and 1/2 whose longer side is still at least `longSide`.
    /// Nothing for anything but an 8-bit three-component JPEG within the
    /// bounds, and on any failure.
    static Picture decode(const std::string& utf8Path, unsigned longSide);
};

} // namespace GUI
