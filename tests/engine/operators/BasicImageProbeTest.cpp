/*
 * Feeds small pictures with known pixels to BasicImageProbe and checks the pixel count, mean and
 * covariance. makeImage lays out hand-written values for the worked cases, while larger coded
 * pictures are compared with referenceOf, which recomputes the statistics in double. An analysis
 * adds to sums held in the probe, from which mean and covariance are derived; analyseImageRegion
 * starts from empty sums and the cumulative form keeps them. Other tests pass rectangles and
 * images that must be refused, and expectRefused checks that such a call leaves the probe as it
 * was.
 */
#include "engine/operators/BasicImageProbe.h"

#include "foundation/Exception.h"
#include "foundation/ImageCPU.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageCPU.h"
#include "support/CodedImages.h"
#include "support/FakeImage.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// The basic image probe over CPU, tiled and mip-mapped images. Expected
// means and covariances are worked out by hand or, for larger pictures, in
// double precision straight from the pixels.

namespace
{
using namespace ProcessingEngine;
using Vector3 = BasicImageProbe::Vector3;
using Matrix3 = BasicImageProbe::Matrix3;

const char* const kBoundsDetails =
    "Source rect out of the input image's bounds in ProcessingEngine::BasicImageProbe::analyseImageRegionCumulative";
const char* const kNullDetails =
    "A NULL pointer was passed to ProcessingEngine::BasicImageProbe::analyseImageRegionCumulative";

unsigned componentsOf(PixelFormat format)
{
    switch (format) {
    case PF_GRAYSCALE:
        return 1;
    case PF_RGBA:
    case PF_BGRA:
        return 4;
    default:
        return 3;
    }
}

// memcpy writes to a byte address without assuming alignment or breaking aliasing rules. The value
// travels as double because that holds each integer of up to 32 bits exactly.
template <class T>
void store(std::uint8_t* at, double value)
{
    const T typed = static_cast<T>(value);
    std::memcpy(at, &typed, sizeof(T));
}

/// A width x height image whose components, in memory order, pixel after
/// pixel and row after row from the first stored row, are `values`.
std::shared_ptr<ImageCPU> makeImage(unsigned width, unsigned height, PixelFormat format, PixelElementType type,
                                    const std::vector<double>& values)
{
    auto image = std::make_shared<ImageCPU>(width, height, format, type, nullptr);
    const unsigned components = componentsOf(format);
    const unsigned size = image->getBytesPerPixel() / components;
    std::size_t next = 0;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width * components; ++x) {
            // Rows are found through the pitch, not width times pixel size, because a row may be
            // followed by padding.
            std::uint8_t* at = image->getPixels() + y * image->getPitch() + x * size;
            const double value = values.at(next++);
            switch (type) {
            case PET_INT8:
                store<std::int8_t>(at, value);
                break;
            case PET_UINT8:
                store<std::uint8_t>(at, value);
                break;
            case PET_INT16:
                store<std::int16_t>(at, value);
                break;
            case PET_UINT16:
                store<std::uint16_t>(at, value);
                break;
            case PET_INT32:
                store<std::int32_t>(at, value);
                break;
            case PET_UINT32:
                store<std::uint32_t>(at, value);
                break;
            case PET_FLOAT:
                store<float>(at, value);
                break;
            default:
                store<double>(at, value);
                break;
            }
        }
    }
    return image;
}

void expectNear(const Vector3& actual, const Vector3& expected, double tolerance)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

void expectNear(const Matrix3& actual, const Matrix3& expected, double tolerance)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << "entry (" << i << ", " << j << ")";
}

const Matrix3 kZero = {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};

TEST(BasicImageProbe, MeanAndCovarianceOfSmallImages)
{
    struct Row
    {
        const char* name;
        unsigned width, height;
        PixelFormat format;
        PixelElementType type;
        std::vector<double> values;
        Vector3 mean;
        Matrix3 covariance;
    };
    // Signed 8-bit values are divided by 255 like unsigned ones, so the lowest value comes out
    // near -0.502 and not -1.
    const double r = -128.0 / 255.0;
    // Covariance is the mean of the products minus the product of the means, over n rather than n
    // - 1. For red and blue in the RGB float row, (0.25 * 2 - 0.75 * 1) / 2 = -0.125, less 0.5 *
    // 0.5, is -0.375. Means come out in red, green, blue order whatever the storage order, and a
    // grey picture fills the first component alone.
    const Row rows[] = {
        {"RGB8 red and black",
         2,
         1,
         PF_RGB,
         PET_UINT8,
         {255, 0, 0, 0, 0, 0},
         {0.5f, 0, 0},
         {{{0.25f, 0, 0}, {0, 0, 0}, {0, 0, 0}}}},
        {"BGR8 red and black, stored blue first",
         2,
         1,
         PF_BGR,
         PET_UINT8,
         {0, 0, 255, 0, 0, 0},
         {0.5f, 0, 0},
         {{{0.25f, 0, 0}, {0, 0, 0}, {0, 0, 0}}}},
        {"BGRA8 ignores alpha",
         1,
         2,
         PF_BGRA,
         PET_UINT8,
         {0, 0, 255, 17, 0, 0, 0, 200},
         {0.5f, 0, 0},
         {{{0.25f, 0, 0}, {0, 0, 0}, {0, 0, 0}}}},
        {"RGBA8 blue and green",
         2,
         1,
         PF_RGBA,
         PET_UINT8,
         {0, 0, 255, 255, 0, 255, 0, 255},
         {0, 0.5f, 0.5f},
         {{{0, 0, 0}, {0, 0.25f, -0.25f}, {0, -0.25f, 0.25f}}}},
        {"grey 16-bit full scale", 1, 1, PF_GRAYSCALE, PET_UINT16, {65535}, {1, 0, 0}, kZero},
        {"grey 8-bit signed keeps its sign", 1, 1, PF_GRAYSCALE, PET_INT8, {-128}, {float(r), 0, 0}, kZero},
        {"grey 32-bit scaled by 2^32", 1, 1, PF_GRAYSCALE, PET_UINT32, {2147483648.0}, {0.5f, 0, 0}, kZero},
        {"RGB float as stored",
         2,
         1,
         PF_RGB,
         PET_FLOAT,
         {0.25, 0.5, 2.0, 0.75, 0.5, -1.0},
         {0.5f, 0.5f, 0.5f},
         {{{0.0625f, 0, -0.375f}, {0, 0, 0}, {-0.375f, 0, 2.25f}}}},
        {"grey double",
         2,
         1,
         PF_GRAYSCALE,
         PET_DOUBLE,
         {0.25, 0.75},
         {0.5f, 0, 0},
         {{{0.0625f, 0, 0}, {0, 0, 0}, {0, 0, 0}}}},
        {"RGB 16-bit",
         2,
         1,
         PF_RGB,
         PET_UINT16,
         {65535, 0, 0, 0, 0, 65535},
         {0.5f, 0, 0.5f},
         {{{0.25f, 0, -0.25f}, {0, 0, 0}, {-0.25f, 0, 0.25f}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto image = makeImage(row.width, row.height, row.format, row.type, row.values);
        BasicImageProbe probe;
        probe.analyseImageRegion(image.get(), 0, 0, row.width, row.height);
        EXPECT_EQ(probe.getPixelCount(), row.width * row.height);
        expectNear(probe.getMean(), row.mean, 1e-6);
        expectNear(probe.getCovariance(), row.covariance, 1e-6);
    }
}

TEST(BasicImageProbe, NoPixelsGiveZeros)
{
    auto image = makeImage(2, 1, PF_RGB, PET_UINT8, {9, 9, 9, 9, 9, 9});
    BasicImageProbe untouched;
    BasicImageProbe empty;
    // A rectangle of zero width inside the image is accepted and adds nothing, so both probes must
    // give zeros instead of dividing by a count of 0.
    empty.analyseImageRegion(image.get(), 1, 0, 0, 1);
    for (BasicImageProbe* probe : {&untouched, &empty}) {
        EXPECT_EQ(probe->getPixelCount(), 0u);
        expectNear(probe->getMean(), {0, 0, 0}, 0);
        expectNear(probe->getCovariance(), kZero, 0);
    }
}

TEST(BasicImageProbe, CumulativeAnalysisAddsAndPlainAnalysisForgets)
{
    auto image = makeImage(3, 2, PF_GRAYSCALE, PET_UINT8, {0, 0, 0, 255, 255, 255});
    BasicImageProbe probe;
    EXPECT_TRUE(probe.isDirty());
    probe.analyseImageRegionCumulative(image.get(), 0, 0, 3, 1); // three black pixels
    // Called for its effect, with the result dropped: deriving the mean clears the dirty flag,
    // which the next analysis must set again because the sums have moved on.
    probe.getMean();
    EXPECT_FALSE(probe.isDirty());
    probe.analyseImageRegionCumulative(image.get(), 0, 1, 1, 1); // one white pixel
    EXPECT_TRUE(probe.isDirty());
    EXPECT_EQ(probe.getPixelCount(), 4u);
    expectNear(probe.getMean(), {0.25f, 0, 0}, 1e-6);
    EXPECT_NEAR(probe.getCovariance()[0][0], 0.1875, 1e-6); // 1/4 - 1/16

    // The rectangle covers the last two white pixels. A count of 2 and a mean of 1 show that the
    // four earlier pixels were dropped; had they stayed, the count would be 6 and the mean 0.5.
    probe.analyseImageRegion(image.get(), 1, 1, 2, 1);
    EXPECT_EQ(probe.getPixelCount(), 2u);
    expectNear(probe.getMean(), {1, 0, 0}, 1e-6);
}

TEST(BasicImageProbe, FirstImageAfterAResetFixesTheChannelOrder)
{
    auto bgr = makeImage(1, 1, PF_BGR, PET_UINT8, {10, 20, 30});
    auto rgb = makeImage(1, 1, PF_RGB, PET_UINT8, {100, 0, 0});

    BasicImageProbe bgrFirst;
    bgrFirst.analyseImageRegionCumulative(bgr.get(), 0, 0, 1, 1);
    // The probe adds components in memory order without rearranging them for the second image, so
    // 100, the red of the RGB picture, joins the 10 that is blue in the BGR one. The divisor 510
    // is two pixels times 255.
    bgrFirst.analyseImageRegionCumulative(rgb.get(), 0, 0, 1, 1);
    // Memory sums (110, 20, 30), read blue first for both images.
    expectNear(bgrFirst.getMean(), {30 / 510.0f, 20 / 510.0f, 110 / 510.0f}, 1e-6);

    BasicImageProbe rgbFirst;
    rgbFirst.analyseImageRegionCumulative(rgb.get(), 0, 0, 1, 1);
    rgbFirst.analyseImageRegionCumulative(bgr.get(), 0, 0, 1, 1);
    expectNear(rgbFirst.getMean(), {110 / 510.0f, 20 / 510.0f, 30 / 510.0f}, 1e-6);

    // reset also forgets the channel order, so the BGR picture is the first one again and its red,
    // stored last, comes out as 30 / 255.
    rgbFirst.reset();
    rgbFirst.analyseImageRegionCumulative(bgr.get(), 0, 0, 1, 1);
    expectNear(rgbFirst.getMean(), {30 / 255.0f, 20 / 255.0f, 10 / 255.0f}, 1e-6);
}

/// Mean and covariance of a rectangle of a coded picture, in double
/// precision, straight from the pixel code.
struct Reference
{
    Vector3 mean;
    Matrix3 covariance;
};

/// With a step, of the pixels whose column and row are multiples of it.
Reference referenceOf(unsigned x0, unsigned y0, unsigned width, unsigned height, unsigned step = 1)
{
    double sum[3] = {0, 0, 0};
    double products[3][3] = {};
    double n = 0;
    for (unsigned y = y0; y < y0 + height; ++y) {
        for (unsigned x = x0; x < x0 + width; ++x) {
            // Multiples are counted from the picture's origin, not from x0 and y0; this is the
            // same fixed grid the probe has to use.
            if (x % step != 0 || y % step != 0)
                continue;
            n += 1;
            const CodedImages::Pixel p = CodedImages::codeAt(x, y);
            for (int i = 0; i < 3; ++i) {
                sum[i] += p[i] / 255.0;
                for (int j = 0; j < 3; ++j)
                    products[i][j] += p[i] / 255.0 * (p[j] / 255.0);
            }
        }
    }
    Reference reference;
    // n is 0 if no pixel of the rectangle lies on the grid, which makes the results NaN, so a
    // caller must not compare them then.
    for (int i = 0; i < 3; ++i)
        reference.mean[i] = float(sum[i] / n);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            reference.covariance[i][j] = float(products[i][j] / n - sum[i] / n * (sum[j] / n));
    return reference;
}

/// A 37 x 29 coded picture, and the same picture in tiles of 8 x 8 with an
/// overlap of 2 (cells 6 x 6 apart, so most rectangles cross several seams).
class TiledPictureFixture : public ::testing::Test
{
protected:
    // The member initialisers below run before this body, in declaration order, so both pictures
    // exist when the copy fills the tiles.
    TiledPictureFixture() { tiled->copy(*plain); }

    std::shared_ptr<ImageCPU> plain = CodedImages::makeCoded(37, 29);
    std::shared_ptr<TiledImageCPU> tiled =
        std::make_shared<TiledImageCPU>(37, 29, PF_RGBA, PET_UINT8, 8, 8, 2, nullptr, nullptr);
};

TEST_F(TiledPictureFixture, RectanglesAcrossTileSeamsMatchTheUntiledPicture)
{
    struct Row
    {
        const char* name;
        unsigned x, y, width, height;
    };
    const Row rows[] = {
        {"the whole picture", 0, 0, 37, 29},
        {"across many seams", 3, 2, 25, 20},
        {"exactly one cell", 6, 6, 6, 6},
        {"two by two around a corner", 5, 5, 2, 2},
        {"inside one tile, off its origin", 7, 13, 4, 3},
        {"to the last column and row", 30, 24, 7, 5},
        {"one column down every row", 12, 0, 1, 29},
        {"one row across every column", 0, 17, 37, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BasicImageProbe fromTiles;
        fromTiles.analyseImageRegion(tiled.get(), row.x, row.y, row.width, row.height);
        // The untiled picture is held to the same reference, so a failure of fromTiles alone
        // points to the walk over tiles rather than to the arithmetic.
        BasicImageProbe fromPlain;
        fromPlain.analyseImageRegion(plain.get(), row.x, row.y, row.width, row.height);
        const Reference reference = referenceOf(row.x, row.y, row.width, row.height);

        EXPECT_EQ(fromTiles.getPixelCount(), row.width * row.height);
        expectNear(fromTiles.getMean(), reference.mean, 1e-5);
        expectNear(fromTiles.getCovariance(), reference.covariance, 1e-5);
        expectNear(fromPlain.getMean(), reference.mean, 1e-5);
        expectNear(fromPlain.getCovariance(), reference.covariance, 1e-5);
    }
}

TEST_F(TiledPictureFixture, ASampleStepReadsTheSameGridHoweverTheRegionIsCut)
{
    struct Row
    {
        const char* name;
        unsigned step, x, y, width, height;
        unsigned samples;
    };
    // samples is the number of grid columns times grid rows. From the odd corners, x runs from 3
    // to 27 and holds the even numbers 4 to 26, which are 12, and y runs from 5 to 24 and holds 6
    // to 24, which are 10.
    const Row rows[] = {
        {"step 2, the whole picture", 2, 0, 0, 37, 29, 19 * 15},
        {"step 2 from odd corners", 2, 3, 5, 25, 20, 12 * 10},
        {"step 3 across many seams", 3, 1, 2, 34, 26, 11 * 9},
        {"step 4, a region holding one sample", 4, 7, 7, 3, 3, 1},
        {"step 4, a region between the samples", 4, 5, 5, 3, 3, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Reference reference = referenceOf(row.x, row.y, row.width, row.height, row.step);
        // Read at once, and in uneven blocks as a probe task reads it.
        for (Image* image : {static_cast<Image*>(tiled.get()), static_cast<Image*>(plain.get())}) {
            BasicImageProbe whole;
            whole.setSampleStep(row.step);
            whole.analyseImageRegion(image, row.x, row.y, row.width, row.height);
            BasicImageProbe blocks;
            blocks.setSampleStep(row.step);
            // The blocks are cut at sizes that do not follow the step: a width of 25 splits into
            // 13 and 12, and rows go in fives. A grid that restarted at each block's corner could
            // give other counts than the whole region.
            const unsigned half = row.width / 2 + 1;
            for (unsigned y = row.y; y < row.y + row.height; y += 5) {
                const unsigned h = std::min(5u, row.y + row.height - y);
                blocks.analyseImageRegionCumulative(image, row.x, y, std::min(half, row.width), h);
                // half equals the width for widths 1 and 2, and there is then no right-hand block;
                // the condition also keeps the unsigned difference from wrapping.
                if (half < row.width)
                    blocks.analyseImageRegionCumulative(image, row.x + half, y, row.width - half, h);
            }
            for (BasicImageProbe* probe : {&whole, &blocks}) {
                EXPECT_EQ(probe->getPixelCount(), row.samples);
                // referenceOf has no usable mean here, since it divided 0 by 0, so the count is
                // the whole check.
                if (row.samples == 0)
                    continue;
                expectNear(probe->getMean(), reference.mean, 1e-5);
                expectNear(probe->getCovariance(), reference.covariance, 1e-5);
            }
        }
    }
    // The step stays through a reset; 0 reads every pixel.
    BasicImageProbe probe;
    probe.setSampleStep(2);
    probe.reset();
    EXPECT_EQ(probe.getSampleStep(), 2u);
    // Step 0 counts 5 x 5 = 25 pixels; had the step of 2 stayed in force, columns and rows 0, 2
    // and 4 would give 9.
    probe.setSampleStep(0);
    probe.analyseImageRegion(plain.get(), 0, 0, 5, 5);
    EXPECT_EQ(probe.getPixelCount(), 25u);
}

TEST_F(TiledPictureFixture, MipMappedImagesAreProbedThroughLevel0)
{
    // Built over the tiled picture, so the probe has to get through the mip-mapped image and then
    // the tiles, and still match the statistics of the plain pixels.
    MipMappedImage mipMapped(tiled);
    BasicImageProbe probe;
    probe.analyseImageRegion(static_cast<Image*>(&mipMapped), 3, 2, 25, 20);
    const Reference reference = referenceOf(3, 2, 25, 20);
    EXPECT_EQ(probe.getPixelCount(), 500u);
    expectNear(probe.getMean(), reference.mean, 1e-5);
    expectNear(probe.getCovariance(), reference.covariance, 1e-5);
}

TEST_F(TiledPictureFixture, TheAnyImageFormDispatchesByKind)
{
    const Reference reference = referenceOf(4, 4, 9, 9);
    // The casts drop the static type, so the kind of image must be found at run time instead of by
    // the choice of overload.
    for (Image* image : {static_cast<Image*>(tiled.get()), static_cast<Image*>(plain.get())}) {
        BasicImageProbe probe;
        probe.analyseImageRegion(image, 4, 4, 9, 9);
        expectNear(probe.getMean(), reference.mean, 1e-5);
    }
}

/// Runs `analyse` on a probe that already holds one pixel and expects it to
/// be refused with `kind` and `details`, the probe unchanged.
void expectRefused(const std::function<void(BasicImageProbe&)>& analyse, int kind, const std::string& details)
{
    // 51 / 255 = 0.2, with zero covariance for a single pixel; pixels left behind by the refused
    // call would show in the count even if the mean happened to agree.
    auto grey = makeImage(1, 1, PF_GRAYSCALE, PET_UINT8, {51});
    BasicImageProbe probe;
    probe.analyseImageRegion(grey.get(), 0, 0, 1, 1);
    try {
        analyse(probe);
        ADD_FAILURE() << "the analysis was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), kind);
        EXPECT_EQ(e.getDetails(), details);
    }
    EXPECT_EQ(probe.getPixelCount(), 1u);
    expectNear(probe.getMean(), {0.2f, 0, 0}, 1e-6);
    EXPECT_NEAR(probe.getCovariance()[0][0], 0.0, 1e-6);
}

TEST_F(TiledPictureFixture, RectanglesAreCheckedAgainstTheImageWithoutWrapping)
{
    struct Row
    {
        const char* name;
        unsigned x, y, width, height;
        bool accepted;
    };
    // The wrapping rows defeat a check of x + width against the picture's width: 4 + (UINT_MAX -
    // 2) wraps to 1, which looks inside. A start equal to the size is accepted when the rectangle
    // is empty, but one past it is refused even at width 0.
    const Row rows[] = {
        {"ending exactly at the width", 30, 0, 7, 1, true},
        {"one past the width", 30, 0, 8, 1, false},
        {"ending exactly at the height", 0, 20, 1, 9, true},
        {"one past the height", 0, 20, 1, 10, false},
        {"empty, at the far corner", 37, 29, 0, 0, true},
        {"starting past the width", 38, 0, 0, 1, false},
        {"width wrapping round to inside", 4, 0, UINT_MAX - 2, 1, false},
        {"height wrapping round to inside", 0, 4, 1, UINT_MAX - 2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (Image* image : {static_cast<Image*>(tiled.get()), static_cast<Image*>(plain.get())}) {
            SCOPED_TRACE(image->isTiled() ? "tiled" : "plain");
            const auto analyse = [&](BasicImageProbe& probe) {
                probe.analyseImageRegionCumulative(image, row.x, row.y, row.width, row.height);
            };
            if (row.accepted) {
                BasicImageProbe probe;
                EXPECT_NO_THROW(analyse(probe));
                EXPECT_EQ(probe.getPixelCount(), row.width * row.height);
            } else {
                expectRefused(analyse, ET_INVALID_PARAMETERS, kBoundsDetails);
            }
        }
    }
}

TEST(BasicImageProbe, RefusesNullImages)
{
    // The casts pick the overload: CPU image, tiled image and general image are each given a null
    // of their own, and must answer with the same kind and details.
    expectRefused(
        [](BasicImageProbe& p) { p.analyseImageRegionCumulative(static_cast<ImageCPU*>(nullptr), 0, 0, 1, 1); },
        ET_NULL_POINTER, kNullDetails);
    expectRefused(
        [](BasicImageProbe& p) { p.analyseImageRegionCumulative(static_cast<TiledImage*>(nullptr), 0, 0, 1, 1); },
        ET_NULL_POINTER, kNullDetails);
    expectRefused([](BasicImageProbe& p) { p.analyseImageRegionCumulative(static_cast<Image*>(nullptr), 0, 0, 1, 1); },
                  ET_NULL_POINTER, kNullDetails);
}

TEST(BasicImageProbe, RefusesImagesNotInMainMemory)
{
    // One image reports the graphics card as its location, the other does not but is no ImageCPU
    // either; canUseImage and the analysis must both turn them down.
    for (const auto& image : {FakeImage::gpu(4, 3), FakeImage::cpu(4, 3)}) {
        SCOPED_TRACE(image->getLocation() == IL_GPU ? "GPU image" : "CPU image of another class");
        EXPECT_FALSE(ImageProbeCPU::canUseImage(image.get()));
        expectRefused([&](BasicImageProbe& p) { p.analyseImageRegionCumulative(image.get(), 0, 0, 1, 1); },
                      ET_INVALID_PARAMETERS, "A CPU based image probe was passed a non-CPU-based image as input");
    }
}

/// A tiled image of 4 x 4 cells without overlap whose tile 0 is an
/// `ImageCPU` of grey 255 and whose other tiles are `FakeImage`s standing for
/// tiles on the graphics card.
class HalfCPUTiledImage : public TiledImage
{
public:
    HalfCPUTiledImage() : TiledImage(8, 4, PF_GRAYSCALE, PET_UINT8, 4, 4, 0, nullptr, nullptr)
    {
        // The lambda supplies the image for each tile, and made tells the first from the rest. An
        // 8 x 4 picture in 4 x 4 cells has two tiles: columns 0 to 3 are real pixels in main
        // memory and columns 4 to 7 belong to the fake one.
        allocateCutTiles(8, 4, 4, 4, 0, [this](std::uint32_t width, std::uint32_t height) -> std::shared_ptr<Image> {
            if (made++ == 0)
                return makeImage(width, height, PF_GRAYSCALE, PET_UINT8, std::vector<double>(width * height, 255));
            return std::make_shared<FakeImage>(IL_GPU, width, height, PF_GRAYSCALE, PET_UINT8);
        });
    }
    std::shared_ptr<Image> createImage(unsigned, unsigned, PixelFormat, PixelElementType,
                                       std::shared_ptr<RGBColourSpace>) override
    {
        return nullptr;
    }
    std::shared_ptr<Image> createImageWithCache(unsigned, unsigned, PixelFormat, PixelElementType,
                                                std::shared_ptr<ImageBufferCacheBase>,
                                                std::shared_ptr<RGBColourSpace>) override
    {
        return nullptr;
    }
    // Reports the card for the image as a whole although tile 0 is in main memory, so acceptance
    // has to depend on the tiles that are read.
    ImageLocation getLocation() const override { return IL_GPU; }

private:
    int made = 0;
};

TEST(BasicImageProbe, ATiledImageWithANonCPUTileLeavesTheProbeAsItWas)
{
    // The rectangle reads the CPU tile first, then fails on the next one:
    // nothing of the first tile may stay in the sums.
    HalfCPUTiledImage image;
    // Columns 2 and 3 lie in tile 0, so 8 white pixels come before the tile that is refused.
    // expectRefused still demands a count of 1 and a mean of 0.2; sums updated tile by tile would
    // leave a count of 9.
    expectRefused([&](BasicImageProbe& p) { p.analyseImageRegionCumulative(&image, 2, 0, 4, 4); },
                  ET_INVALID_PARAMETERS, "A CPU based image probe was passed a non-CPU-based tiled image as input");

    BasicImageProbe probe;
    // Columns 1 to 3 stay within tile 0, so the analysis is accepted: the fake tile matters only
    // when the rectangle reaches it.
    probe.analyseImageRegion(&image, 1, 1, 3, 2);
    expectNear(probe.getMean(), {1, 0, 0}, 1e-6);
}
} // namespace
