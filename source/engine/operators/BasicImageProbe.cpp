/*
 * Gathers the sums of the first three colour components and of their pairwise products over image
 * regions, and derives mean and covariance from them on demand. Each analyse overload ends in
 * accumulateBlock, which picks a kernel for the pixel layout and adds the sampled pixels to a copy
 * of the totals; commit then stores that copy and marks the results stale. getMean and
 * getCovariance recompute only when stale. Regions add up until reset, so those gathered together
 * must share element type and channel order.
 */
#include "engine/operators/BasicImageProbe.h"

#include "foundation/Exception.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageCPUUseHandle.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImage.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace ProcessingEngine
{
namespace
{
const char* const kNullDetails =
    "A NULL pointer was passed to ProcessingEngine::BasicImageProbe::analyseImageRegionCumulative";
const char* const kBoundsDetails =
    "Source rect out of the input image's bounds in ProcessingEngine::BasicImageProbe::analyseImageRegionCumulative";
const char* const kCorruptDetails =
    "A corrupt image object was passed to ProcessingEngine::BasicImageProbe::analyseImageRegionCumulative";
const char* const kNonCPUTiledDetails = "A CPU based image probe was passed a non-CPU-based tiled image as input";
const char* const kNonCPUDetails = "A CPU based image probe was passed a non-CPU-based image as input";

using Sums = BasicImageProbe::Sums;

/// Reads one component of type T at `at` (pixels of wide types need not be
/// aligned in every layout) and converts it to float without scaling.
template <class T>
float component(const std::uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return static_cast<float>(value);
}

/// Adds `rows` rows of `columns` pixels, the first at `first`, rows `pitch`
/// bytes and pixels `step` bytes apart. Each row is summed on its own and
/// then added to the totals, which keeps the rounding of large regions small.
/// The products matrix is symmetric, so each off-diagonal product is formed
/// once and mirrored: the same float values as forming both.
template <class T, bool Grey>
void kernel(const std::uint8_t* first, std::size_t pitch, unsigned step, unsigned columns, unsigned rows, Sums& into)
{
    for (unsigned r = 0; r < rows; ++r) {
        const std::uint8_t* pixel = first + r * pitch;
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
        float p00 = 0.0f, p01 = 0.0f, p02 = 0.0f, p11 = 0.0f, p12 = 0.0f, p22 = 0.0f;
        for (unsigned c = 0; c < columns; ++c, pixel += step) {
            const float v0 = component<T>(pixel);
            s0 += v0;
            p00 += v0 * v0;
            // Grey is a template constant, so the test costs nothing per pixel. For grey images
            // components 1 and 2 stay 0 in the sums, and so do their means and covariances.
            if (!Grey) {
                const float v1 = component<T>(pixel + sizeof(T));
                const float v2 = component<T>(pixel + 2 * sizeof(T));
                s1 += v1;
                s2 += v2;
                p01 += v0 * v1;
                p02 += v0 * v2;
                p11 += v1 * v1;
                p12 += v1 * v2;
                p22 += v2 * v2;
            }
        }
        into.values[0] += s0;
        into.values[1] += s1;
        into.values[2] += s2;
        into.products[0][0] += p00;
        into.products[0][1] += p01;
        into.products[0][2] += p02;
        into.products[1][0] += p01;
        into.products[1][1] += p11;
        into.products[1][2] += p12;
        into.products[2][0] += p02;
        into.products[2][1] += p12;
        into.products[2][2] += p22;
    }
}

using Kernel = void (*)(const std::uint8_t*, std::size_t, unsigned, unsigned, unsigned, Sums&);

// Instantiates the kernel for the element type; the null for other types is what accumulateBlock
// tests before it touches any pixel.
template <bool Grey>
Kernel kernelOfType(PixelElementType type)
{
    switch (type) {
    case PET_INT8:
        return &kernel<std::int8_t, Grey>;
    case PET_UINT8:
        return &kernel<std::uint8_t, Grey>;
    case PET_INT16:
        return &kernel<std::int16_t, Grey>;
    case PET_UINT16:
        return &kernel<std::uint16_t, Grey>;
    case PET_INT32:
        return &kernel<std::int32_t, Grey>;
    case PET_UINT32:
        return &kernel<std::uint32_t, Grey>;
    case PET_FLOAT:
        return &kernel<float, Grey>;
    case PET_DOUBLE:
        return &kernel<double, Grey>;
    default:
        return nullptr;
    }
}

/// The kernel for a layout, or null when none reads it.
Kernel kernelFor(PixelFormat format, PixelElementType type)
{
    switch (format) {
    // The four colour layouts share a kernel because it reads the first three components as
    // stored. A fourth one is stepped over through the pixel size, and blue-first order is put
    // right in calcMeanAndCovariance.
    case PF_RGB:
    case PF_RGBA:
    case PF_BGR:
    case PF_BGRA:
        return kernelOfType<false>(type);
    case PF_GRAYSCALE:
        return kernelOfType<true>(type);
    default:
        return nullptr;
    }
}

void zero(Sums& sums)
{
    sums.values.fill(0.0f);
    for (auto& row : sums.products)
        row.fill(0.0f);
}
} // namespace

BasicImageProbe::BasicImageProbe()
{
    reset();
}

// The layout members need no reset: with pixelCount at 0 the next takeLayout sets both again.
void BasicImageProbe::reset()
{
    zero(sums);
    pixelCount = 0;
    dirty = true;
}

// Equality passes for an empty region: x = imageWidth with width 0 is accepted, while width 1
// there is refused.
void BasicImageProbe::checkBounds(std::uint32_t imageWidth, std::uint32_t imageHeight, unsigned x, unsigned y,
                                  unsigned width, unsigned height)
{
    // Written so that nothing wraps: x + width could overflow and pass.
    if (x > imageWidth || width > imageWidth - x || y > imageHeight || height > imageHeight - y)
        throw Exception(ET_INVALID_PARAMETERS, kBoundsDetails);
}

// Fixes channel order and element type at the first region that yields pixels, because one scale
// and one swap are later applied to the whole sum. While pixelCount is 0 each call takes the
// layout afresh, so a failed or empty region does not pin it.
void BasicImageProbe::takeLayout(PixelFormat format, PixelElementType type)
{
    if (pixelCount != 0)
        return;
    swapRedBlue = format == PF_BGR || format == PF_BGRA;
    elementType = type;
}

// Adds the sampled pixels of one block to the given sums and returns their number. x and y locate
// the block within this image, gridX and gridY within the whole picture; the samples lie at
// multiples of sampleStep in the whole picture, so the pattern runs on across tile borders.
// sampleStep must not be 0.
std::uint32_t BasicImageProbe::accumulateBlock(ImageCPU& image, unsigned x, unsigned y, unsigned width, unsigned height,
                                               unsigned gridX, unsigned gridY, Sums& into) const
{
    const Kernel run = kernelFor(image.getPixelFormat(), image.getPixelElementType());
    if (!run)
        throw Exception(ET_UNKNOWN, kCorruptDetails);
    // A tile smaller than the cell it stands for would be read past its end.
    if (x > image.getWidth() || width > image.getWidth() - x || y > image.getHeight() || height > image.getHeight() - y)
        throw Exception(ET_UNKNOWN, kCorruptDetails);
    // The first sample of the block and how many lie in it, along each side.
    const unsigned skipX = (sampleStep - gridX % sampleStep) % sampleStep;
    // With sampleStep 4, gridY 6 gives (4 - 2) % 4 = 2, so sampling starts at picture row 8; the
    // outer remainder turns 4 into 0 when gridY is itself a multiple.
    const unsigned skipY = (sampleStep - gridY % sampleStep) % sampleStep;
    // For width 10, skipX 2 and step 4 this is 7 / 4 + 1 = 2, the samples at 2 and 6. The
    // comparison keeps the unsigned subtraction from wrapping when no sample falls inside.
    const unsigned columns = width > skipX ? (width - skipX - 1) / sampleStep + 1 : 0;
    const unsigned rows = height > skipY ? (height - skipY - 1) / sampleStep + 1 : 0;
    if (columns == 0 || rows == 0)
        return 0;

    // Constructed before getPixels is called and alive until the function returns, so it spans the
    // whole read.
    ImageCPUUseHandle use(image);
    const auto pitch = static_cast<std::size_t>(std::abs(image.getPitch()));
    const unsigned step = image.getBytesPerPixel();
    const std::uint8_t* first = image.getPixels() + (y + skipY) * pitch + static_cast<std::size_t>(x + skipX) * step;
    // Multiplying both strides by sampleStep makes the kernel visit only the samples.
    run(first, pitch * sampleStep, step * sampleStep, columns, rows, into);
    return columns * rows;
}

// The one place where new totals are stored. Callers reach it only after every block has
// succeeded, so sums and pixelCount stay in step when something throws.
void BasicImageProbe::commit(const Sums& accumulated, std::uint32_t pixels)
{
    sums = accumulated;
    pixelCount += pixels;
    dirty = true;
}

void BasicImageProbe::analyseImageRegionCumulative(ImageCPU* image, unsigned x, unsigned y, unsigned width,
                                                   unsigned height)
{
    if (!image)
        throw Exception(ET_NULL_POINTER, kNullDetails);
    checkBounds(image->getWidth(), image->getHeight(), x, y, width, height);
    takeLayout(image->getPixelFormat(), image->getPixelElementType());

    // The rows are added to a copy of the totals: the same float sums as
    // adding them in place, but nothing is kept when a block fails.
    Sums accumulated = sums;
    // The block's place in the image is also its place in the picture, so x and y are passed
    // twice.
    const std::uint32_t added = accumulateBlock(*image, x, y, width, height, x, y, accumulated);
    commit(accumulated, added);
}

void BasicImageProbe::analyseImageRegionCumulative(TiledImage* image, unsigned x, unsigned y, unsigned width,
                                                   unsigned height)
{
    if (!image)
        throw Exception(ET_NULL_POINTER, kNullDetails);
    checkBounds(image->getWidth(), image->getHeight(), x, y, width, height);
    takeLayout(image->getPixelFormat(), image->getPixelElementType());
    // An empty region must leave here, since width - 1 below would wrap around.
    if (width == 0 || height == 0) {
        commit(sums, 0);
        return;
    }

    // Cells are stepX x stepY apart; a tile image is larger than its cell by
    // the overlap, which repeats the next cells' pixels and is never read.
    const std::uint32_t cellWidth = image->getStepX();
    const std::uint32_t cellHeight = image->getStepY();
    // The region is cut along the cells: x 100, width 200 and cells of 128 touch columns 0 to 2 in
    // pieces of 28, 128 and 44 pixels.
    const unsigned firstColumn = x / cellWidth;
    const unsigned firstRow = y / cellHeight;
    const unsigned lastColumn = (x + width - 1) / cellWidth;
    const unsigned lastRow = (y + height - 1) / cellHeight;

    Sums accumulated = sums;
    std::uint32_t added = 0;
    unsigned heightLeft = height;
    for (unsigned row = firstRow; row <= lastRow; ++row) {
        const unsigned offsetY = row == firstRow ? y - firstRow * cellHeight : 0;
        const unsigned bandRows = std::min(cellHeight - offsetY, heightLeft);
        heightLeft -= bandRows;
        // Starts again for every row of cells, whereas heightLeft runs down once over the whole
        // region.
        unsigned widthLeft = width;
        for (unsigned column = firstColumn; column <= lastColumn; ++column) {
            const unsigned offsetX = column == firstColumn ? x - firstColumn * cellWidth : 0;
            const unsigned blockColumns = std::min(cellWidth - offsetX, widthLeft);
            widthLeft -= blockColumns;

            // Holds the tile while its pixels are read and lets it go before the next one is
            // fetched.
            std::shared_ptr<Image> tile;
            try {
                tile = image->getTile(column, row, TA_READ);
            } catch (const Exception&) {
                // Any Exception from getTile is reported as a tile that the CPU cannot read; its
                // original details are dropped.
                throw Exception(ET_INVALID_PARAMETERS, kNonCPUTiledDetails);
            }
            auto* tileCPU = dynamic_cast<ImageCPU*>(tile.get());
            if (!tileCPU)
                throw Exception(ET_INVALID_PARAMETERS, kNonCPUTiledDetails);
            // Offsets within the tile select the pixels; the picture coordinates passed with them
            // keep the sampling grid aligned.
            added += accumulateBlock(*tileCPU, offsetX, offsetY, blockColumns, bandRows, column * cellWidth + offsetX,
                                     row * cellHeight + offsetY, accumulated);
        }
    }
    commit(accumulated, added);
}

// Finds the image's real kind and forwards to the matching overload, chosen by the pointer's
// static type. A mip-mapped image is analysed on level 0 alone, so the region is given in that
// level's pixels.
void BasicImageProbe::analyseImageRegionCumulative(Image* image, unsigned x, unsigned y, unsigned width,
                                                   unsigned height)
{
    if (!image)
        throw Exception(ET_NULL_POINTER, kNullDetails);
    if (auto* mipMapped = dynamic_cast<MipMappedImage*>(image)) {
        // The shared pointer keeps the level alive during the analysis, which receives only a raw
        // pointer.
        const std::shared_ptr<TiledImage> level0 = mipMapped->getMipmap(0, TA_READ);
        analyseImageRegionCumulative(level0.get(), x, y, width, height);
        return;
    }
    if (auto* tiled = dynamic_cast<TiledImage*>(image)) {
        analyseImageRegionCumulative(tiled, x, y, width, height);
        return;
    }
    // This check must come before the static_cast, which verifies nothing itself.
    if (!canUseImage(image))
        throw Exception(ET_INVALID_PARAMETERS, kNonCPUDetails);
    analyseImageRegionCumulative(static_cast<ImageCPU*>(image), x, y, width, height);
}

// Divides the sums by pixel count and value range, then forms the covariance as mean product minus
// product of means, dividing by n and not n - 1. Two 8-bit samples 0 and 255 give mean 255 / 510 =
// 0.5 and variance 65025 / 130050 - 0.25 = 0.25.
void BasicImageProbe::calcMeanAndCovariance()
{
    // Without pixels the factors below would divide by zero, so mean and covariance are defined as
    // 0.
    if (pixelCount == 0) {
        mean.fill(0.0f);
        for (auto& row : covariance)
            row.fill(0.0f);
        dirty = false;
        return;
    }

    double meanScale = 1.0;
    double productScale = 1.0;
    switch (elementType) {
    case PET_INT8:
    case PET_UINT8:
        meanScale = 255.0;
        // The square of 255, since each product holds two unscaled values.
        productScale = 65025.0;
        break;
    case PET_INT16:
    case PET_UINT16:
        meanScale = 65535.0;
        productScale = 4294836224.0; // 65535 squared as a float holds it
        break;
    case PET_INT32:
    case PET_UINT32:
        // This is 2 to the power 32, which is also what 4294967295 becomes as a float, so a
        // full-scale unsigned value maps to 1. The product scale is its square.
        meanScale = 4294967296.0;
        productScale = 18446744073709551616.0;
        break;
    // Floating-point elements are taken as they are, with both scales left at 1.
    default:
        break;
    }
    const float meanFactor = 1.0f / static_cast<float>(static_cast<double>(pixelCount) * meanScale);
    const float productFactor = 1.0f / static_cast<float>(static_cast<double>(pixelCount) * productScale);

    for (int i = 0; i < 3; ++i)
        mean[i] = meanFactor * sums.values[i];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float meanProduct = mean[i] * mean[j];
            covariance[i][j] = productFactor * sums.products[i][j] - meanProduct;
        }
    }

    // Only the results are reordered; the sums stay in stored order so that further regions can be
    // added. Swapping rows and then columns 0 and 2 moves the blue-green covariance from [0][1] to
    // [2][1] and keeps the matrix symmetric.
    if (swapRedBlue) {
        std::swap(mean[0], mean[2]);
        std::swap(covariance[0], covariance[2]);
        for (auto& row : covariance)
            std::swap(row[0], row[2]);
    }
    dirty = false;
}

BasicImageProbe::Vector3 BasicImageProbe::getMean()
{
    // Whichever getter runs first after a change computes both results, and the other then finds
    // dirty cleared.
    if (dirty)
        calcMeanAndCovariance();
    return mean;
}

BasicImageProbe::Matrix3 BasicImageProbe::getCovariance()
{
    if (dirty)
        calcMeanAndCovariance();
    return covariance;
}
} // namespace ProcessingEngine
