/*
 * Adds the one-shot analysis for main-memory images and a run-time type test that tells whether an
 * image qualifies.
 */
#include "engine/operators/ImageProbeCPU.h"

#include "foundation/ImageCPU.h"

namespace ProcessingEngine
{
void ImageProbeCPU::analyseImageRegion(ImageCPU* image, unsigned x, unsigned y, unsigned width, unsigned height)
{
    reset();
    analyseImageRegionCumulative(image, x, y, width, height);
}

bool ImageProbeCPU::canUseImage(Image* image)
{
    return dynamic_cast<ImageCPU*>(image) != nullptr;
}
} // namespace ProcessingEngine
