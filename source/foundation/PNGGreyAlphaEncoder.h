#pragma once

#include <cstdint>

struct FIMEMORY;

namespace ProcessingEngine
{
/// Writes grey with alpha (8 or 16 bits each) as a PNG file, which the image
/// library cannot write: it widens such a file to colour with alpha when it
/// reads one, and writes no grey with alpha. Keeps no state; any thread.
class PNGGreyAlphaEncoder
{
public:
    /// Appends to `memory` a PNG of colour type 4 (grey and alpha, 8 bits
    /// each) of the `width` x `height` 8-bit four-component pixels whose
    /// bottom row starts at `bottomRow`, rows `pitch` bytes apart upwards (as
    /// the image library keeps them): grey from component `greyComponent`,
    /// alpha from component 3. A resolution above 0 (dots per metre) is
    /// written with it. False when libpng fails; what was appended is then
    /// not a whole file.
    static bool encode(const std::uint8_t* bottomRow, int pitch, unsigned width, unsigned height,
                       unsigned greyComponent, unsigned dotsPerMetreX, unsigned dotsPerMetreY, FIMEMORY* memory);
    /// As `encode`, 16 bits each, of 16-bit four-component pixels (red,
    /// green, blue, alpha): grey from red.
    static bool encode16(const std::uint16_t* bottomRow, int pitch, unsigned width, unsigned height,
                         unsigned dotsPerMetreX, unsigned dotsPerMetreY, FIMEMORY* memory);
};
} // namespace ProcessingEngine
