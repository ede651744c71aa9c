/*
 * Paints the picture once, in a static initialiser; callers share its pixels, so a write by one is
 * seen by the next.
 */
#include "support/BenchPicture.h"

#include <cstddef>
#include <cstdint>

namespace BenchPicture
{
const std::shared_ptr<ProcessingEngine::ImageCPU>& picture()
{
    using namespace ProcessingEngine;
    static const std::shared_ptr<ImageCPU> image = [] {
        auto made = std::make_shared<ImageCPU>(kWidth, kHeight, PF_RGB, PET_UINT8, nullptr);
        for (unsigned y = 0; y < kHeight; ++y) {
            std::uint8_t* row = made->getPixels() + static_cast<std::size_t>(y) * made->getPitch();
            for (unsigned x = 0; x < kWidth; ++x) {
                // Red rises from 0 at the left to 254 at the right: 5639 * 255 / 5640 rounds down
                // to 254.
                row[3 * x] = static_cast<std::uint8_t>(x * 255 / kWidth);
                row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / kHeight);
                row[3 * x + 2] = static_cast<std::uint8_t>((x ^ y) & 0xff);
            }
        }
        return made;
    }();
    return image;
}
} // namespace BenchPicture
