#pragma once

#include "engine/operators/ImageOperator.h"

#include <memory>

namespace ProcessingEngine
{
class ImageGPU;
class ImOpTIDRegion;
class TiledImage;
template <class T>
class ImageBufferCache;
template <class T>
class ImageBufferCacheContext;

/// The image operator whose work is done on the graphics card. It accepts
/// plain `ImageGPU`s and `TiledImage`s whose tiles are `ImageGPU`s; a tiled
/// image is processed region by region along its tiled-image driver's layout,
/// one GPU run per region and output tile.
///
/// Abstract: a subclass supplies the GPU work over plain GPU images
/// (`processWindowGPU`, `processWindowGPUOffsets`). Held by shared pointer;
/// the image pool and its context live as long as the operator. Failures are
/// `OperatorException`s as `ImageOperator` describes. GUI thread only, with
/// the OpenGL context current.
class ImageOperatorGPU : public ImageOperator
{
public:
    /// The arguments of `ImageOperator`, passed on unchanged; then takes the
    /// program-wide GPU image pool and makes the operator's own context of it.
    ImageOperatorGPU(unsigned numInputs, unsigned numOutputs, ImOpProcessFunc beginProcess, ImOpProcessFunc endProcess,
                     void* processUserData, ImOpPreviewFunc beginPreview, ImOpPreviewFunc endPreview,
                     void* previewUserData, std::shared_ptr<ImOpTiledImageDriver> tiledImageDriver);
    ~ImageOperatorGPU() override;

    /// Tiled images (every input and output a `TiledImage` with GPU tiles),
    /// without type checks: region by region when the driver can lay the
    /// images out, otherwise only when every image is a single tile. Fails with
    /// "Can't process random access tiled images." when neither applies. Null
    /// arrays or entries fail before anything is processed. The inputs are read
    /// at the positions that correspond to the destination (the source origin
    /// of the window is not used).
    void processWindow(int sourceX, int sourceY, int width, int height, int destX, int destY, Image** inputs,
                       Image** outputs) override;
    /// All tiled: `processWindow`. Otherwise every input and then every output
    /// must be an `ImageGPU`, and `processWindowGPU` runs.
    void processWindowChecked(int sourceX, int sourceY, int width, int height, int destX, int destY, Image** inputs,
                              Image** outputs) override;
    /// True for an `ImageGPU` and for a `TiledImage` whose tile 0 is one;
    /// false for everything else and when the test itself fails.
    bool canUseImage(Image* image) override;

    /// The whole of plain GPU images, without type checks: the window is (0,
    /// 0, width of input 0, height of input 0, 0, 0).
    virtual void processGPU(Image** inputs, Image** outputs);
    /// The GPU work over a window of plain GPU images: the outputs' rectangle
    /// of that size at (destX, destY) is written from the inputs read from
    /// (sourceX, sourceY). The values are non-negative positions inside the
    /// given images.
    virtual void processWindowGPU(int sourceX, int sourceY, int width, int height, int destX, int destY,
                                  ImageGPU** inputs, ImageGPU** outputs) = 0;
    /// As `processWindowGPU` with a source origin of its own per input.
    virtual void processWindowGPUOffsets(const int* sourceX, const int* sourceY, int width, int height, int destX,
                                         int destY, ImageGPU** inputs, ImageGPU** outputs) = 0;

protected:
    /// One region piece: its sources (input tiles, or gathered buffers for
    /// regions spanning input tiles) are fetched and referenced while the
    /// piece runs; the piece is written to the output tile at the region's
    /// output tile index, or split at the output tile cells.
    void processRegionPiece(const ImOpTIDRegion& region, const int* sourceX, const int* sourceY, int pieceWidth,
                            int pieceHeight, int pieceX, int pieceY, TiledImage** inputs, TiledImage** outputs);

    const std::shared_ptr<ImageBufferCache<ImageGPU>>& getImagePool() const { return imagePool; }
    const std::shared_ptr<ImageBufferCacheContext<ImageGPU>>& getImagePoolContext() const { return poolContext; }

private:
    std::shared_ptr<ImageBufferCache<ImageGPU>> imagePool;
    std::shared_ptr<ImageBufferCacheContext<ImageGPU>> poolContext;
};
} // namespace ProcessingEngine
