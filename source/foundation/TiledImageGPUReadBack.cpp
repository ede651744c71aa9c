#include "foundation/TiledImageGPUReadBack.h"

#include "foundation/Exception.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/TiledImageGPU.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace ProcessingEngine
{
void TiledImageGPUReadBack::copy(TiledImageGPU& source, ImageCPU& destination, unsigned srcX, unsigned srcY,
                                 unsigned width, unsigned height, unsigned dstX, unsigned dstY)
{
    const auto inside = [](std::uint64_t start, std::uint64_t size, std::uint64_t limit) {
        return start + size <= limit;
    };
    if (!inside(srcX, width, source.getWidth()) || !inside(srcY, height, source.getHeight()) ||
        !inside(dstX, width, destination.getWidth()) || !inside(dstY, height, destination.getHeight())) {
        throw Exception(ET_INVALID_PARAMETERS,
                        "Invalid region passed to ProcessingEngine::TiledImageGPUReadBack::copy");
    }
    if (width == 0 || height == 0)
        return;
    const std::uint32_t stepX = source.getStepX();
    const std::uint32_t stepY = source.getStepY();
    std::vector<std::unique_ptr<ImageCPU>> scratch;
    const auto scratchFor = [&](const Image& tile) -> ImageCPU& {
        for (auto& image : scratch)
            if (image->getWidth() == tile.getWidth() && image->getHeight() == tile.getHeight())
                return *image;
        scratch.push_back(std::make_unique<ImageCPU>(tile.getWidth(), tile.getHeight(), destination.getPixelFormat(),
                                                     destination.getPixelElementType(), nullptr));
        return *scratch.back();
    };
    // Only each tile's own part (local columns below stepX, rows below
    // stepY) is copied; the borders repeat pixels another tile owns.
    for (std::uint32_t row = srcY / stepY; row <= (srcY + height - 1) / stepY; ++row) {
        const std::uint32_t top = std::min(srcY + height, (row + 1) * stepY);
        const std::uint32_t bottom = std::max(srcY, row * stepY);
        for (std::uint32_t column = srcX / stepX; column <= (srcX + width - 1) / stepX; ++column) {
            const std::uint32_t right = std::min(srcX + width, (column + 1) * stepX);
            const std::uint32_t left = std::max(srcX, column * stepX);
            const std::shared_ptr<Image> tile = source.getTile(column, row, TA_READ);
            auto* gpuTile = dynamic_cast<ImageGPU*>(tile.get());
            if (!gpuTile)
                throw Exception(ET_INVALID_PARAMETERS,
                                "A tile of the wrong class was passed to ProcessingEngine::TiledImageGPUReadBack::copy");
            ImageCPU& whole = scratchFor(*gpuTile);
            whole.copyFromImageGPU(*gpuTile);
            destination.copyRegionFromImageCPU(whole, static_cast<int>(left - column * stepX),
                                               static_cast<int>(bottom - row * stepY), static_cast<int>(right - left),
                                               static_cast<int>(top - bottom), static_cast<int>(dstX + left - srcX),
                                               static_cast<int>(dstY + bottom - srcY));
        }
    }
    destination.setColourSpace(source.getColourSpace());
}
} // namespace ProcessingEngine
