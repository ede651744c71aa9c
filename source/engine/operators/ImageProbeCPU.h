#pragma once

#include "engine/operators/ImageProbe.h"

namespace ProcessingEngine
{
class ImageCPU;

/// The base of probes that read images held in main memory (`ImageCPU`
/// images, and tiled images made of them). The rules of `ImageProbe` hold.
class ImageProbeCPU : public ImageProbe
{
public:
    using ImageProbe::analyseImageRegion;
    using ImageProbe::analyseImageRegionCumulative;

    /// `reset`, then the `ImageCPU` form of `analyseImageRegionCumulative`.
    virtual void analyseImageRegion(ImageCPU* image, unsigned x, unsigned y, unsigned width, unsigned height);
    /// Adds the pixels of the rectangle of an image in main memory.
    virtual void analyseImageRegionCumulative(ImageCPU* image, unsigned x, unsigned y, unsigned width,
                                              unsigned height) = 0;

    /// True when the image is an `ImageCPU` (false for null).
    static bool canUseImage(Image* image);
};
} // namespace ProcessingEngine
