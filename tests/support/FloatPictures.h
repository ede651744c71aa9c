#pragma once

#include "foundation/ImageCPU.h"

#include <array>
#include <memory>

/// Deterministic `PF_RGBA` / `PET_FLOAT` test pictures for filters, and the
/// CPU side of the colour transform they are checked against. Rows are
/// addressed as the engine stores them, bottom-up from y = 0.
namespace FloatPictures
{
using Pixel = std::array<float, 4>;

/// A width x height picture in which every pixel differs from its
/// neighbours in every component: colours spread over 0..1, alpha too, so
/// a swapped channel, a transposed matrix or a shifted pixel shows.
std::shared_ptr<ProcessingEngine::ImageCPU> makeVaried(unsigned width, unsigned height);

/// The pixels of any image (plain or tiled, CPU or GPU) as a `PF_RGBA` /
/// `PET_FLOAT` CPU image.
std::shared_ptr<ProcessingEngine::ImageCPU> readBack(ProcessingEngine::Image& image);

Pixel pixelAt(const ProcessingEngine::ImageCPU& image, unsigned x, unsigned y);

/// (r', g', b', a) with (r', g', b', w) = M (r, g, b, 1), M given as 16
/// floats column by column; computed in double.
std::array<double, 4> transformed(const float* matrix, const Pixel& pixel);
} // namespace FloatPictures
