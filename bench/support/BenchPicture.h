#pragma once

#include "foundation/ImageCPU.h"

#include <memory>

/// The photograph-sized picture the GL benchmarks work on: 5640 x 3172, RGB,
/// 8 bits per component, smooth gradients with a pattern on top so that no
/// tile is uniform. Generated on the first call and shared for the program's
/// life; needs no OpenGL context.
namespace BenchPicture
{
constexpr unsigned kWidth = 5640;
constexpr unsigned kHeight = 3172;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

const std::shared_ptr<ProcessingEngine::ImageCPU>& picture();
} // namespace BenchPicture
