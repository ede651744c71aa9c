#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ProcessingEngine
{
class ImageCPU;
}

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
/// libjpeg error or warning gives no picture. Any thread.
class JPEGFirstLook
{
public:
    /// The picture (`PF_BGR`, `PET_UINT8`, rows bottom-up as every
    /// `ImageCPU`) with the full picture's size through the pointers. A
    /// progressive file gives its block means (its first scans alone, at
    /// 1/8); a sequential one is decoded whole at the smallest of the scales
    /// 1/8, 1/4 and 1/2 whose longer side is still at least `longSide`. Null for anything but an 8-bit
    /// three-component JPEG within the bounds, and on any failure.
    static std::unique_ptr<ProcessingEngine::ImageCPU> decode(const std::string& utf8Path, unsigned longSide,
                                                              std::uint32_t* fullWidth, std::uint32_t* fullHeight);
};

} // namespace GUI
