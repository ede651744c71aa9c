/*
 * Both one-shot analyses are a reset followed by the virtual cumulative call, so a concrete probe
 * supplies only those steps.
 */
#include "engine/operators/ImageProbe.h"

namespace ProcessingEngine
{
void ImageProbe::analyseImageRegion(TiledImage* image, unsigned x, unsigned y, unsigned width, unsigned height)
{
    // Earlier results are lost even if the accumulation then throws.
    reset();
    analyseImageRegionCumulative(image, x, y, width, height);
}

void ImageProbe::analyseImageRegion(Image* image, unsigned x, unsigned y, unsigned width, unsigned height)
{
    reset();
    analyseImageRegionCumulative(image, x, y, width, height);
}
} // namespace ProcessingEngine
