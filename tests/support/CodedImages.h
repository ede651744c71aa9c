#pragma once

#include "foundation/ImageCPU.h"
#include "foundation/RGBColourSpace.h"

#include <array>
#include <memory>

/// Deterministic test pictures for tiled, synchronised and mip-mapped images:
/// `PF_RGBA` / `PET_UINT8` CPU images whose pixel (x, y) tells where it came
/// from, and readers and writers of single pixels. Rows are addressed as the
/// engine stores them, bottom-up from y = 0.
namespace CodedImages
{
using Pixel = std::array<int, 4>;

/// The coded colour of pixel (x, y): red x, green y (both modulo 256), blue a
/// mix of the two that tells the 256-pixel blocks apart, alpha 255. Along
/// each axis red and green grow by one level per pixel, so the picture is also
/// a gradient for resampling tests (within 256 pixels).
Pixel codeAt(unsigned x, unsigned y);

/// A width x height image holding `codeAt` everywhere.
std::shared_ptr<ProcessingEngine::ImageCPU> makeCoded(unsigned width, unsigned height);

/// A width x height image holding one colour everywhere.
std::shared_ptr<ProcessingEngine::ImageCPU> makeFilled(unsigned width, unsigned height, const Pixel& colour);

Pixel pixelAt(const ProcessingEngine::ImageCPU& image, unsigned x, unsigned y);
void setPixel(ProcessingEngine::ImageCPU& image, unsigned x, unsigned y, const Pixel& colour);

/// A colour space object of its own (not the shared "sRGB" one), so that a
/// test can see which colour space an image took.
std::shared_ptr<ProcessingEngine::RGBColourSpace> otherColourSpace();

/// The largest difference of one component between two pixels.
int difference(const Pixel& a, const Pixel& b);
} // namespace CodedImages
