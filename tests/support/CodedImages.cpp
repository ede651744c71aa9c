#include "support/CodedImages.h"

#include <algorithm>
#include <cstdlib>

using namespace ProcessingEngine;

namespace CodedImages
{
Pixel codeAt(unsigned x, unsigned y)
{
    return {static_cast<int>(x % 256), static_cast<int>(y % 256), static_cast<int>((x / 256 * 37 + y / 256 * 101) % 256),
            255};
}

std::shared_ptr<ImageCPU> makeCoded(unsigned width, unsigned height)
{
    auto image = std::make_shared<ImageCPU>(width, height, PF_RGBA, PET_UINT8, nullptr);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            setPixel(*image, x, y, codeAt(x, y));
    return image;
}

std::shared_ptr<ImageCPU> makeFilled(unsigned width, unsigned height, const Pixel& colour)
{
    auto image = std::make_shared<ImageCPU>(width, height, PF_RGBA, PET_UINT8, nullptr);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            setPixel(*image, x, y, colour);
    return image;
}

Pixel pixelAt(const ImageCPU& image, unsigned x, unsigned y)
{
    const std::uint8_t* p = image.getPixels() + static_cast<std::size_t>(y) * image.getPitch() + x * 4u;
    return {p[0], p[1], p[2], p[3]};
}

void setPixel(ImageCPU& image, unsigned x, unsigned y, const Pixel& colour)
{
    std::uint8_t* p = image.getPixels() + static_cast<std::size_t>(y) * image.getPitch() + x * 4u;
    for (int c = 0; c < 4; ++c)
        p[c] = static_cast<std::uint8_t>(colour[static_cast<std::size_t>(c)]);
}

std::shared_ptr<RGBColourSpace> otherColourSpace()
{
    RGBColourSpace::Definition definition{};
    definition.name = "test space";
    const Eigen::Vector3f one = Eigen::Vector3f::Ones();
    const Eigen::Vector3f zero = Eigen::Vector3f::Zero();
    definition.curve = {one, one, zero, one, zero, zero, zero};
    definition.whitePoint = {0.9505f, 1.0f, 1.089f};
    definition.blackPoint = {0.0f, 0.0f, 0.0f};
    definition.primaries[0] = {0.64f, 0.33f};
    definition.primaries[1] = {0.30f, 0.60f};
    definition.primaries[2] = {0.15f, 0.06f};
    return std::make_shared<RGBColourSpace>(definition);
}

int difference(const Pixel& a, const Pixel& b)
{
    int worst = 0;
    for (std::size_t c = 0; c < 4; ++c)
        worst = std::max(worst, std::abs(a[c] - b[c]));
    return worst;
}
} // namespace CodedImages
