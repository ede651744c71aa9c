/*
 * Makes float pictures from a fixed formula, reads pixels back out and computes expected colours.
 * All pixel access goes through one address helper, so writing and reading agree on the layout of
 * four floats per pixel.
 */
#include "support/FloatPictures.h"

#include <cstring>

namespace FloatPictures
{
using namespace ProcessingEngine;

namespace
{
// The row offset is widened before multiplying and added before the cast; 4 * x then counts
// floats, so x = 2 is 8 floats along.
float* pixelAddress(const ImageCPU& image, unsigned x, unsigned y)
{
    return reinterpret_cast<float*>(image.getPixels() + static_cast<std::size_t>(y) * image.getPitch()) + 4 * x;
}
} // namespace

// Pixel (1, 2) gets 11/64, 38/64, 2/64 and 60/64. The + 1 keeps alpha between 1/64 and 1, never 0.
// The pattern repeats every 64 pixels each way.
std::shared_ptr<ImageCPU> makeVaried(unsigned width, unsigned height)
{
    auto image = std::make_shared<ImageCPU>(width, height, PF_RGBA, PET_FLOAT, nullptr);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            // Steps of different sizes per component (multiples of 1/64, so
            // every value is exact in float).
            const Pixel colour = {static_cast<float>((x * 5 + y * 3) % 64) / 64.0f,
                                  static_cast<float>((x * 11 + y * 7 + 13) % 64) / 64.0f,
                                  static_cast<float>((x * 3 + y * 17 + 29) % 64) / 64.0f,
                                  static_cast<float>((x + y * 9 + 40) % 64 + 1) / 64.0f};
            std::memcpy(pixelAddress(*image, x, y), colour.data(), sizeof colour);
        }
    }
    return image;
}

std::shared_ptr<ImageCPU> readBack(Image& image)
{
    auto pixels = std::make_shared<ImageCPU>(image.getWidth(), image.getHeight(), PF_RGBA, PET_FLOAT, nullptr);
    pixels->copy(image);
    return pixels;
}

Pixel pixelAt(const ImageCPU& image, unsigned x, unsigned y)
{
    Pixel pixel;
    std::memcpy(pixel.data(), pixelAddress(image, x, y), sizeof pixel);
    return pixel;
}

std::array<double, 4> transformed(const float* matrix, const Pixel& pixel)
{
    const double in[4] = {pixel[0], pixel[1], pixel[2], 1.0};
    std::array<double, 4> out = {0.0, 0.0, 0.0, pixel[3]};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Entries 12 to 14 are added unscaled because in[3] is 1; the fourth row (3, 7, 11,
            // 15) is not read, and nothing is clamped.
            out[row] += static_cast<double>(matrix[column * 4 + row]) * in[column];
        }
    }
    return out;
}
} // namespace FloatPictures
