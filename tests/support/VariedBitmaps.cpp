/*
 * Fills bitmaps with hashed values that depend only on position and component, so the same
 * arguments give the same picture on every run. `makeVariedBitmap` allocates the bitmap, sets the
 * palette if asked, works out the component layout from type and depth, then writes each row
 * component by component.
 */
#include "support/VariedBitmaps.h"

#include <cstdint>
#include <cstring>

namespace TestSupport
{
namespace
{
/// A value for every component that differs from its neighbours' in a way
/// no filter or predictor of the formats makes regular.
std::uint32_t varied(std::uint32_t x, std::uint32_t y, std::uint32_t component)
{
    // The offset on y keeps the hash of (0, 0, 0) from being zero; the products wrap at 32 bits.
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ component * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 13);
}

} // namespace

ProcessingEngine::BitmapMemory::Pointer makeVariedBitmap(FREE_IMAGE_TYPE type, int bitsPerPixel, unsigned width,
                                                         unsigned height, bool colourPalette)
{
    ProcessingEngine::BitmapMemory::Pointer bitmap(
        FreeImage_AllocateT(type, static_cast<int>(width), static_cast<int>(height), bitsPerPixel));
    if (!bitmap)
        return nullptr;
    // Needs an 8-bit bitmap: the loop writes 256 entries, more than a shallower palette holds.
    if (colourPalette) {
        RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
        for (std::uint32_t i = 0; i < 256; ++i) {
            palette[i].rgbRed = static_cast<BYTE>(varied(i, 0, 0));
            palette[i].rgbGreen = static_cast<BYTE>(varied(i, 0, 1));
            palette[i].rgbBlue = static_cast<BYTE>(varied(i, 0, 2));
        }
    }
    const bool floating = type == FIT_FLOAT || type == FIT_RGBF;
    const bool doubles = type == FIT_DOUBLE;
    const unsigned componentBytes = type == FIT_BITMAP ? 1u : doubles ? 8u : floating ? 4u : 2u;
    // `bitsPerPixel` must fit the type, since the count comes from it: FIT_RGBF at 96 bits gives
    // 96 / 8 / 4 = 3. Below 8 bits the count is 0 and no pixel is written.
    const unsigned components = static_cast<unsigned>(bitsPerPixel) / 8 / componentBytes;
    for (unsigned y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x) {
            for (unsigned c = 0; c < components; ++c) {
                BYTE* at = row + (x * components + c) * componentBytes;
                const std::uint32_t v = varied(x, y, c);
                if (doubles) {
                    // Scaled to the range 0 to 1 with both ends reachable: a remainder of 65535
                    // gives exactly 1.0.
                    const double d = static_cast<double>(v % 65536) / 65535.0;
                    std::memcpy(at, &d, sizeof d);
                } else if (floating) {
                    const float f = static_cast<float>(v % 4096) / 4095.0f;
                    std::memcpy(at, &f, sizeof f);
                } else if (componentBytes == 2) {
                    const auto s = static_cast<std::uint16_t>(v);
                    std::memcpy(at, &s, sizeof s);
                } else {
                    *at = static_cast<BYTE>(v);
                }
            }
        }
    }
    return bitmap;
}

} // namespace TestSupport
