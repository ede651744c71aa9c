#pragma once

#include "engine/operators/ImageProbeCPU.h"
#include "foundation/PixelFormat.h"

#include <array>
#include <cstdint>

namespace ProcessingEngine
{
/// The probe of the system: counts the pixels it is given and sums their
/// colour components and the products of their components, from which it
/// computes the mean colour and the 3 x 3 covariance. Reads `ImageCPU`
/// images, tiled images with `ImageCPU` tiles, and mip-mapped images through
/// their level 0. Held by shared pointer.
///
/// Results, as every reader takes them:
/// - the component vector of a pixel is its first three components as stored
///   (alpha ignored), or (L, 0, 0) for a grey pixel;
/// - values are normalised by the element type of the first image read after
///   a reset: divided by 255 for 8-bit, 65535 for 16-bit and 2^32 for 32-bit
///   integer components (signed ones keep their sign), float and double as
///   stored;
/// - the covariance is the population covariance (divided by n);
/// - channels are in red, green, blue order: when the first image read after
///   a reset stores blue first (`PF_BGR`, `PF_BGRA`), red and blue are
///   exchanged in both results;
/// - a probe of no pixels yields a zero mean and a zero covariance.
/// All sums are single-precision, formed row by row.
///
/// Failures (`Exception`, the kind decides the title; the details):
/// - a null image: kind 1, "A NULL pointer was passed to
///   ProcessingEngine::BasicImageProbe::analyseImageRegionCumulative";
/// - a rectangle not inside the image: kind 2, "Source rect out of the input
///   image's bounds in
///   ProcessingEngine::BasicImageProbe::analyseImageRegionCumulative";
/// - a pixel format or element type it cannot read: kind 3, "A corrupt image
///   object was passed to
///   ProcessingEngine::BasicImageProbe::analyseImageRegionCumulative";
/// - a tile that cannot be fetched or is not an `ImageCPU`: kind 2, "A CPU
///   based image probe was passed a non-CPU-based tiled image as input";
/// - an image that is neither mip-mapped, tiled nor an `ImageCPU`: kind 2, "A
///   CPU based image probe was passed a non-CPU-based image as input".
/// A failed accumulation changes neither the sums nor the pixel count.
///
/// While it reads an `ImageCPU` (an image or a tile) the probe holds a shared
/// lock on it. GUI thread only.
class BasicImageProbe : public ImageProbeCPU
{
public:
    using Vector3 = std::array<float, 3>;
    using Matrix3 = std::array<std::array<float, 3>, 3>;

    /// As `reset`.
    BasicImageProbe();

    using ImageProbeCPU::analyseImageRegion;

    /// Zeroes the sums and the pixel count and marks the results out of date;
    /// the next accumulation fixes the channel order and the element type.
    void reset() override;

    /// Adds the pixels of the rectangle of an image in main memory.
    void analyseImageRegionCumulative(ImageCPU* image, unsigned x, unsigned y, unsigned width,
                                      unsigned height) override;
    /// Adds the pixels of the rectangle of a tiled image whose tiles are
    /// `ImageCPU`s: each tile gives the part of the rectangle that lies in its
    /// own cell, so every pixel counts once and the border columns and rows
    /// a tile repeats from its neighbours are never read.
    void analyseImageRegionCumulative(TiledImage* image, unsigned x, unsigned y, unsigned width,
                                      unsigned height) override;
    /// A mip-mapped image through its level 0, a tiled image through the
    /// tiled form, an `ImageCPU` through its own form; anything else fails.
    void analyseImageRegionCumulative(Image* image, unsigned x, unsigned y, unsigned width, unsigned height) override;

    /// Computes the mean and the covariance from the sums and marks the
    /// results up to date.
    void calcMeanAndCovariance();
    /// The mean colour (red, green, blue), computed first when out of date.
    Vector3 getMean();
    /// The covariance, symmetric, computed first when out of date.
    Matrix3 getCovariance();

    /// Reads only the pixels whose column and row are both multiples of
    /// `step` (1, the default, reads every pixel): a quick estimate of a large
    /// region, as a reduced copy of the image sampled at every step-th pixel
    /// would give it. The mean stays an unbiased estimate, and the covariance
    /// is not narrowed as averaging neighbours would narrow it. The grid is
    /// fixed to the image, so a region read in blocks counts each sample
    /// once. Kept across `reset`; 0 counts as 1.
    void setSampleStep(unsigned step) { sampleStep = step ? step : 1; }
    unsigned getSampleStep() const override { return sampleStep; }

    /// True when pixels were added (or the probe reset) since the results were
    /// last computed.
    bool isDirty() const { return dirty; }
    std::uint32_t getPixelCount() const { return pixelCount; }

    /// The running sums of one accumulation, kept apart until it succeeds.
    struct Sums
    {
        std::array<float, 3> values{};
        std::array<std::array<float, 3>, 3> products{};
    };

private:
    /// Checks the rectangle against the image size without wrapping.
    static void checkBounds(std::uint32_t imageWidth, std::uint32_t imageHeight, unsigned x, unsigned y, unsigned width,
                            unsigned height);
    /// Fixes the channel order and the element type when nothing has been
    /// accumulated since the last reset.
    void takeLayout(PixelFormat format, PixelElementType type);
    /// Adds the samples of a block of an `ImageCPU` (inside it) to `into`,
    /// under a shared lock of the image; (gridX, gridY) is where the block
    /// starts in the probed image, which fixes the sample grid. Returns how
    /// many pixels it added.
    std::uint32_t accumulateBlock(ImageCPU& image, unsigned x, unsigned y, unsigned width, unsigned height,
                                  unsigned gridX, unsigned gridY, Sums& into) const;
    void commit(const Sums& accumulated, std::uint32_t pixels);

    Vector3 mean{};
    Matrix3 covariance{};
    Sums sums;
    std::uint32_t pixelCount = 0;
    bool dirty = true;
    bool swapRedBlue = false;
    PixelElementType elementType = PET_UNKNOWN;
    unsigned sampleStep = 1;
};
} // namespace ProcessingEngine
