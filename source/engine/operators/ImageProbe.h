#pragma once

namespace ProcessingEngine
{
class Image;
class TiledImage;

/// Measures the colour statistics of rectangles of images: how many pixels,
/// their mean colour and the covariance of their colour components (the
/// results are read from the concrete probe). Held by shared pointer.
///
/// A probe accumulates: several rectangles of one or several images may be
/// added before the results are read; `reset` forgets them.
///
/// Common rules of the analysing operations: the rectangle (x, y, width,
/// height) is in pixels of the image, rows counted from the image's first
/// stored row; it must lie inside the image. Failures are `Exception`s; a
/// failed accumulation leaves the probe as it was. The image is not owned.
/// GUI thread only.
class ImageProbe
{
public:
    virtual ~ImageProbe() = default;

    /// `reset`, then the tiled form of `analyseImageRegionCumulative`.
    virtual void analyseImageRegion(TiledImage* image, unsigned x, unsigned y, unsigned width, unsigned height);
    /// `reset`, then the any-image form of `analyseImageRegionCumulative`.
    virtual void analyseImageRegion(Image* image, unsigned x, unsigned y, unsigned width, unsigned height);
    /// Forgets everything accumulated.
    virtual void reset() = 0;
    /// The probe reads one pixel of every step x step square of a region (1:
    /// every pixel); a task that cuts its work by time sizes it by this.
    virtual unsigned getSampleStep() const { return 1; }
    /// Adds the pixels of the rectangle of a tiled image.
    virtual void analyseImageRegionCumulative(TiledImage* image, unsigned x, unsigned y, unsigned width,
                                              unsigned height) = 0;
    /// Adds the pixels of the rectangle of an image of any kind.
    virtual void analyseImageRegionCumulative(Image* image, unsigned x, unsigned y, unsigned width,
                                              unsigned height) = 0;
};
} // namespace ProcessingEngine
