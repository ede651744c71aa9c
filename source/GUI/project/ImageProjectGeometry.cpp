// The output geometry of `ImageProject`: crop region, scale and its presets,
// rotation, output size and aspect ratio, with their locks and the pending
// undo entry of each edit.

#include "GUI/project/CropUndo.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageProjectListener.h"
#include "GUI/project/RotateUndo.h"
#include "GUI/project/ScaleUndo.h"
#include "GUI/undo/BaseUndoStack.h"
#include "foundation/Exception.h"
#include "foundation/Image.h"
#include "foundation/MipMappedImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace GUI
{

using ProcessingEngine::Image;

namespace
{
/// Stein's binary greatest common divisor; gcd(a, 0) = a and gcd(0, b) = b.
unsigned binaryGcd(unsigned a, unsigned b)
{
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    int shift = 0;
    // Factors of two shared by both numbers are taken out and counted in `shift`, then put back at
    // the end. For 12 and 8 this leaves 3 and 2 with a shift of 2; the loop below reduces those to
    // 1, and 1 << 2 gives 4.
    while (((a | b) & 1u) == 0) {
        a >>= 1;
        b >>= 1;
        ++shift;
    }
    while ((a & 1u) == 0)
        a >>= 1;
    // `a` is odd from here on, and `b` is made odd before the subtraction, so the difference is
    // even and can be halved again. The swap keeps `a` the smaller one, so the unsigned
    // subtraction can't wrap.
    do {
        while ((b & 1u) == 0)
            b >>= 1;
        if (a > b)
            std::swap(a, b);
        b -= a;
    } while (b != 0);
    return a << shift;
}

/// Rounds halves away from zero (std::round does).
double roundHalfAway(double v)
{
    return std::round(v);
}
} // namespace

// Queries ------------------------------------------------------------------------

Image* ImageProject::getReferenceImage() const
{
    if (outputKind == 1 && outputImageGPU)
        return outputImageGPU.get();
    return sourceImage.get();
}

// Writes the size of the reference image's bounding box at `angle`, and its origin. Callers pass
// null for the values they don't need. Without an image the results are zero, which the size
// calculations treat as empty.
void ImageProject::getRotatedBounds(double angle, double* originX, double* originY, double* width, double* height) const
{
    const Image* reference = getReferenceImage();
    if (!reference) {
        if (originX)
            *originX = 0.0;
        if (originY)
            *originY = 0.0;
        if (width)
            *width = 0.0;
        if (height)
            *height = 0.0;
        return;
    }
    double m[4];
    Image::genRotationMatrix2x2(angle, m);
    Image::calcRotatedBounds(m, *reference, originX, originY, width, height);
}

void ImageProject::getImageBounds(double* minX, double* minY, double* maxX, double* maxY) const
{
    double w = 0.0;
    double h = 0.0;
    if (getReferenceImage())
        getRotatedBounds(rotationAngle, nullptr, nullptr, &w, &h);
    if (minX)
        *minX = 0.0;
    if (minY)
        *minY = 0.0;
    // Bounds are inclusive pixel coordinates, so a width of 100 gives a maximum of 99. An empty
    // image gives 0 rather than -1.
    if (maxX)
        *maxX = w > 0.0 ? w - 1.0 : 0.0;
    if (maxY)
        *maxY = h > 0.0 ? h - 1.0 : 0.0;
}

bool ImageProject::getCropRegion(double* x, double* y, double* width, double* height) const
{
    // clearCropRegion() stores -1 for both sides, which fails this test. The method then returns
    // false but still fills in the whole rotated image, so a caller can use the values without
    // looking at the result.
    const bool set = cropWidth >= 0.0 && cropHeight > 0.0;
    if (set) {
        if (x)
            *x = cropX;
        if (y)
            *y = cropY;
        if (width)
            *width = cropWidth;
        if (height)
            *height = cropHeight;
        return true;
    }
    double w = 0.0;
    double h = 0.0;
    getRotatedBounds(rotationAngle, nullptr, nullptr, &w, &h);
    if (x)
        *x = 0.0;
    if (y)
        *y = 0.0;
    if (width)
        *width = w;
    if (height)
        *height = h;
    return false;
}

// With `cropped` false this gives the plain image size, before rotation. With it true, it gives
// the crop region or, if there is none, the bounds of the rotated image. Without an image both
// sides are 0, even if a region is stored.
void ImageProject::getCropSize(double* width, double* height, bool cropped) const
{
    double w = 0.0;
    double h = 0.0;
    if (const Image* reference = getReferenceImage()) {
        if (!cropped) {
            w = reference->getWidth();
            h = reference->getHeight();
        } else if (cropWidth > 0.0 && cropHeight > 0.0) {
            w = cropWidth;
            h = cropHeight;
        } else
            getRotatedBounds(rotationAngle, nullptr, nullptr, &w, &h);
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void ImageProject::calcOutputSize(unsigned* width, unsigned* height) const
{
    // A locked size is returned as stored and doesn't depend on the crop or scale. Callers may
    // pass the addresses of `outputWidth` and `outputHeight` themselves, as the values are
    // computed before they are written.
    if (sizeLocked) {
        if (width)
            *width = outputWidth;
        if (height)
            *height = outputHeight;
        return;
    }
    double w = 0.0;
    double h = 0.0;
    getCropSize(&w, &h, true);
    // Truncated toward zero; held inside what an unsigned can count.
    auto toUnsigned = [](double v) -> unsigned {
        // Written as a negated comparison so that NaN gives 0 too. Converting a double outside the
        // range of unsigned is undefined behaviour, so both ends are handled before the cast. A
        // 1000 x 667 crop at scale 0.5 gives 500 x 333.
        if (!(v > 0.0))
            return 0;
        if (v >= 4294967295.0)
            return 4294967295u;
        return static_cast<unsigned>(v);
    };
    if (width)
        *width = toUnsigned(w * scale);
    if (height)
        *height = toUnsigned(h * scale);
}

void ImageProject::calcAspectRatio(unsigned width, unsigned height, double* numerator, double* denominator)
{
    const unsigned g = binaryGcd(width, height);
    double divisor;
    // When one side divides the other, the smaller side is the divisor, so 800 x 400 gives 2:1.
    // The floor of 1 prevents a division by zero: 0 x 600 stays 0:600 and 0 x 0 gives 0:0.
    // Otherwise the common divisor is used, so 1920 x 1080 is divided by 120 to give 16:9.
    if (g == 0 || g == width || g == height)
        divisor = std::max(std::min(width, height), 1u);
    else
        divisor = g;
    if (numerator)
        *numerator = width / divisor;
    if (denominator)
        *denominator = height / divisor;
}

// Finds the largest scale up to 1 at which the crop fits both limits; a `maxHeight` of 0 means no
// height limit. A 3000 x 2000 crop in 960 x 960 gives 0.32 and 0.48, and the smaller one wins. An
// empty crop gives 1 without dividing by its size.
double ImageProject::calcScaleToFit(unsigned maxWidth, unsigned maxHeight) const
{
    double cw = 0.0;
    double ch = 0.0;
    getCropSize(&cw, &ch, true);
    double factor = cw <= maxWidth ? 1.0 : maxWidth / cw;
    if (maxHeight != 0) {
        const double heightFactor = ch <= maxHeight ? 1.0 : maxHeight / ch;
        factor = std::min(factor, heightFactor);
    }
    return std::min(factor, 1.0);
}

double ImageProject::calcPresetScale(int preset, bool prevent) const
{
    // With a locked size and a crop region, the scale follows from the two sizes and the preset is
    // ignored. The mean of both ratios is used because they can differ slightly through rounding.
    // This path skips `prevent`, so callers apply applyEnlargementCap() before storing the result.
    if (sizeLocked && cropWidth >= 0.0 && cropHeight > 0.0)
        return 0.5 * (outputHeight / cropHeight + outputWidth / cropWidth);
    double s;
    switch (preset) {
    case SP_FULL_SIZE:
        return 1.0;
    case SP_EMAIL:
        s = calcScaleToFit(500, 0);
        break;
    case SP_SOCIAL:
        s = calcScaleToFit(960, 960);
        break;
    case SP_FIT_1080P:
        s = calcScaleToFit(1920, 1080);
        break;
    case SP_FILL_1080P: {
        double cw = 0.0;
        double ch = 0.0;
        getCropSize(&cw, &ch, true);
        // The larger factor makes the crop cover 1920 x 1080 on both sides: 3000 x 2000 gives 0.64
        // and 0.54, so 0.64 and an output of 1920 x 1280. A small crop gives a factor above 1,
        // which `prevent` caps below. An empty crop leaves 0, which is replaced by 1.
        s = std::max({cw > 0.0 ? 1920.0 / cw : 0.0, ch > 0.0 ? 1080.0 / ch : 0.0, 0.0});
        if (s == 0.0)
            s = 1.0;
        break;
    }
    default:
        // A custom scale has no target size, so the current scale is kept when the crop changes.
        s = scale;
        break;
    }
    if (prevent && s > 1.0)
        s = 1.0;
    return s;
}

double ImageProject::applyEnlargementCap(double s) const
{
    return (preventEnlargement && s > 1.0) ? 1.0 : s;
}

void ImageProject::getOutputSize(unsigned* width, unsigned* height) const
{
    if (width)
        *width = outputWidth;
    if (height)
        *height = outputHeight;
}

void ImageProject::getAspectRatio(double* numerator, double* denominator) const
{
    if (numerator)
        *numerator = aspectNumerator;
    if (denominator)
        *denominator = aspectDenominator;
}

// Setters ------------------------------------------------------------------------

bool ImageProject::fitCropRegion(bool makeUndo, bool final, double x, double y, double w, double h)
{
    const std::shared_ptr<CropUndo> entry = beginEdit<CropUndo>(makeUndo);

    // A negative side means no region, so the values are stored without fitting. A zero side
    // becomes 1 pixel.
    if (!(w < 0.0 || h < 0.0)) {
        if (w == 0.0)
            w = 1.0;
        if (h == 0.0)
            h = 1.0;
        double W = 0.0;
        double H = 0.0;
        getRotatedBounds(rotationAngle, nullptr, nullptr, &W, &H);
        // With no lock the shape is free, so a region that runs past the right or bottom edge is
        // cut there. In an image 1000 wide, x = 950 and w = 100 give w = 50. A negative position
        // moves to 0 and keeps its size.
        if (!sizeLocked && !aspectLocked) {
            x = std::max(x, 0.0);
            y = std::max(y, 0.0);
            if (x + w > W)
                w = W - x;
            if (y + h > H)
                h = H - y;
        } else {
            // The stored ratio is the target here, so setOutputSize() and setAspectRatio() set it
            // before they ask for a refit.
            const double r = aspectNumerator / aspectDenominator;
            const bool matches = (w > h) ? (h == w / r) : (w == r * h);
            if (!matches) {
                // Reshapes the region to the ratio while keeping its area and, to the nearest
                // pixel, its centre. A 400 x 400 region at 16:9 becomes about 533.3 x 300, so x
                // moves left by 67 and y moves down by 50.
                const double area = static_cast<double>(static_cast<std::int64_t>(w * h));
                double w2;
                double h2;
                if (aspectNumerator > aspectDenominator) {
                    w2 = std::sqrt(area * r);
                    h2 = w2 / r;
                } else {
                    h2 = std::sqrt(area / r);
                    w2 = h2 * r;
                }
                const double dx = roundHalfAway((w2 - w) / 2.0);
                const double dy = roundHalfAway((h2 - h) / 2.0);
                x -= dx;
                y -= dy;
                w = w2;
                h = h2;
            }
            // A region larger than the image is shrunk on both sides by the same factor, which
            // keeps the ratio. Below, one that crosses an edge is moved instead of cut, for the
            // same reason.
            if (w > W) {
                h = h * W / w;
                w = W;
            }
            if (h > H) {
                w = w * H / h;
                h = H;
            }
            w = std::max(w, 1.0);
            h = std::max(h, 1.0);
            x = std::max(x, 0.0);
            y = std::max(y, 0.0);
            if (x + w > W)
                x = W - w;
            if (y + h > H)
                y = H - h;
        }
    }

    const bool sizeChanged = w != cropWidth || h != cropHeight;
    bool scaleChangedFlag = false;
    const bool same = x == cropX && y == cropY && !sizeChanged;
    // A final call goes through even when nothing moved, so that the scale is settled and
    // listeners get the closing notification.
    if (!same || final) {
        cropX = x;
        cropY = y;
        cropWidth = w;
        cropHeight = h;
        // calcOutputSize() reads the stored crop through getCropSize(), so the new region must be
        // stored first. The aspect ratio is then taken from the new output size.
        if (!sizeLocked)
            calcOutputSize(&outputWidth, &outputHeight);
        if (!aspectLocked)
            calcAspectRatio(outputWidth, outputHeight, &aspectNumerator, &aspectDenominator);
        if (sizeChanged || sizeLocked || final) {
            const double s = calcPresetScale(scalePreset, preventEnlargement);
            // Before the final call the scale is left alone and a difference is reported through
            // the return value. The final call stores it and brings the output size along.
            if (s != scale) {
                scaleChangedFlag = true;
                if (final) {
                    scale = applyEnlargementCap(s);
                    outputSizeFollowsScale();
                    notifyScaleChanged(true);
                }
            }
        }
        // An edit without an undo entry is reported as final even if the caller passed false.
        // setScale() does the same.
        notifyCropRegionChanged(!makeUndo || final);
    }

    endEdit(entry, final);
    return sizeChanged || scaleChangedFlag;
}

void ImageProject::clearCropRegion()
{
    // A pending entry is pushed before the region changes. This method makes no undo entry of its
    // own.
    commitPendingUndo();
    if (!(cropWidth >= 0.0 && cropHeight >= 0.0)) {
        cropWidth = -1.0;
        cropHeight = -1.0;
        return;
    }
    cropWidth = -1.0;
    cropHeight = -1.0;
    // The region is already cleared here, so the preset is measured against the whole rotated
    // image.
    const double s = calcPresetScale(scalePreset, preventEnlargement);
    const bool scaleMoves = s != scale;
    if (scaleMoves)
        scale = applyEnlargementCap(s);
    outputSizeFollowsScale();
    if (scaleMoves)
        notifyScaleChanged(true);
    notifyCropRegionChanged(true);
}

void ImageProject::clearCropIfWholeImage()
{
    double W = 0.0;
    double H = 0.0;
    getRotatedBounds(rotationAngle, nullptr, nullptr, &W, &H);
    // Rotated bounds can be fractional, so they are truncated first: a crop 1000 wide covers
    // bounds of 1000.7. A cleared region has sides of -1 and doesn't match.
    if (cropX <= 0.0 && cropY <= 0.0 && std::trunc(W) <= cropWidth && std::trunc(H) <= cropHeight)
        clearCropRegion();
}

bool ImageProject::refitCropRegion(bool makeUndo, bool final)
{
    // Without a crop region the whole rotated image is the region, so that
    // what is saved is what a lock promises.
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;
    // For a 4000 x 3000 image with no region and a 1:1 lock, the equal-area square of about 3464
    // is shrunk to 3000 x 3000 and stored at x = 268, y = 0.
    getCropRegion(&x, &y, &w, &h);
    return fitCropRegion(makeUndo, final, x, y, w, h);
}

void ImageProject::setOutputSize(unsigned width, unsigned height, bool locked, bool makeUndo)
{
    // The range is checked when locking, before anything changes. An unlocked size may be 0.
    if (locked && (width < 1 || height < 1 || width > kMaxOutputSide || height > kMaxOutputSide))
        throw Exception(ET_INVALID_PARAMETERS, "An output size outside 1 to " + std::to_string(kMaxOutputSide) +
                                                   " pixels was passed to GUI::ImageProject::setOutputSize");
    if (width == outputWidth && height == outputHeight && locked == sizeLocked)
        return;
    const std::shared_ptr<CropUndo> entry = beginEdit<CropUndo>(makeUndo);
    outputWidth = width;
    outputHeight = height;
    calcAspectRatio(width, height, &aspectNumerator, &aspectDenominator);
    sizeLocked = locked;
    bool flag = false;
    if (locked && sourceImage)
        flag = refitCropRegion(makeUndo, true);
    notifyOutputSizeChanged(flag);
    // The refit above may already have finished the shared entry. `pendingUndo` is then empty, and
    // this call doesn't push it a second time.
    endEdit(entry, true);
}

void ImageProject::unlockOutputSize(bool makeUndo)
{
    if (!sizeLocked)
        return;
    const std::shared_ptr<CropUndo> entry = beginEdit<CropUndo>(makeUndo);
    calcOutputSize(&outputWidth, &outputHeight);
    calcAspectRatio(outputWidth, outputHeight, &aspectNumerator, &aspectDenominator);
    sizeLocked = false;
    notifyOutputSizeChanged(false);
    endEdit(entry, true);
}

void ImageProject::setAspectRatio(bool locked, bool makeUndo, bool final, double numerator, double denominator)
{
    // Unlocked ratios may contain 0, as an empty output size produces them. A locked ratio needs
    // both sides to be at least 1, because fitCropRegion() divides by them.
    if (!std::isfinite(numerator) || !std::isfinite(denominator) || numerator < 0.0 || denominator < 0.0 ||
        (locked && (numerator < 1.0 || denominator < 1.0)))
        throw Exception(ET_INVALID_PARAMETERS,
                        "An aspect ratio below 1 was passed to GUI::ImageProject::setAspectRatio");
    if (locked == aspectLocked && numerator == aspectNumerator && denominator == aspectDenominator)
        return;
    const std::shared_ptr<CropUndo> entry = beginEdit<CropUndo>(makeUndo);
    aspectNumerator = numerator;
    aspectDenominator = denominator;
    aspectLocked = locked;
    bool flag = false;
    if (locked && sourceImage)
        flag = refitCropRegion(makeUndo, final);
    else {
        unsigned w = 0;
        unsigned h = 0;
        calcOutputSize(&w, &h);
        double n = 0.0;
        double d = 0.0;
        calcAspectRatio(w, h, &n, &d);
        // Each side is multiplied by its new ratio part over its old one. Going from 1600 x 1200
        // (4:3) to 16:9 gives 6400 x 3600. If enlargement is prevented and the source is 4000 x
        // 3000, the factor 0.625 brings that down to 4000 x 2250. An empty size has ratio 0:0 and
        // is left alone.
        if (n > 0.0 && d > 0.0) {
            double ow = std::trunc(numerator / n * w);
            double oh = std::trunc(denominator / d * h);
            if (preventEnlargement && sourceImage && (ow > sourceImage->getWidth() || oh > sourceImage->getHeight())) {
                const double factor = std::min(sourceImage->getWidth() / ow, sourceImage->getHeight() / oh);
                ow = std::trunc(ow * factor);
                oh = std::trunc(oh * factor);
            }
            outputWidth = static_cast<unsigned>(std::min(ow, 4294967295.0));
            outputHeight = static_cast<unsigned>(std::min(oh, 4294967295.0));
        }
    }
    notifyAspectRatioChanged(flag);
    endEdit(entry, final);
}

void ImageProject::unlockAspectRatio(bool makeUndo)
{
    if (!aspectLocked)
        return;
    const std::shared_ptr<CropUndo> entry = beginEdit<CropUndo>(makeUndo);
    // Without the lock, the ratio goes back to describing the current output size.
    calcAspectRatio(outputWidth, outputHeight, &aspectNumerator, &aspectDenominator);
    aspectLocked = false;
    notifyAspectRatioChanged(false);
    endEdit(entry, true);
}

void ImageProject::setScalePreset(int preset, bool prevent, bool makeUndo)
{
    // A preset above SP_CUSTOM is ignored unless `prevent` changes too; then it is clamped to
    // SP_CUSTOM. Negative presets become 0.
    if (preset > SP_CUSTOM && prevent == preventEnlargement)
        return;
    const std::shared_ptr<ScaleUndo> entry = beginEdit<ScaleUndo>(makeUndo);
    if (preset != scalePreset || prevent != preventEnlargement) {
        scalePreset = std::min(std::max(preset, 0), static_cast<int>(SP_CUSTOM));
        preventEnlargement = prevent;
        // applyEnlargementCap() reads the member flag, so `preventEnlargement` must be stored
        // before this line.
        scale = applyEnlargementCap(calcPresetScale(scalePreset, preventEnlargement));
        outputSizeFollowsScale();
        notifyScaleChanged(true);
    }
    endEdit(entry, true);
}

void ImageProject::setScale(bool makeUndo, bool final, double s)
{
    if (!std::isfinite(s) || !(s > 0.0))
        throw Exception(ET_INVALID_PARAMETERS, "A scale that is not above 0 was passed to GUI::ImageProject::setScale");
    const std::shared_ptr<ScaleUndo> entry = beginEdit<ScaleUndo>(makeUndo);
    // The cap comes before the comparison, so asking for 1.5 while the scale is already capped at
    // 1 changes nothing and notifies no one.
    s = applyEnlargementCap(s);
    if (s != scale) {
        scale = s;
        // SP_CUSTOM makes calcPresetScale() return the current scale, so a later crop edit without
        // a locked size doesn't replace the chosen value.
        scalePreset = (s == 1.0) ? SP_FULL_SIZE : SP_CUSTOM;
        outputSizeFollowsScale();
        notifyScaleChanged(!makeUndo || final);
    }
    endEdit(entry, final);
}

void ImageProject::setPreventEnlargement(bool prevent)
{
    const std::shared_ptr<ScaleUndo> entry = beginEdit<ScaleUndo>(true);
    if (prevent != preventEnlargement) {
        preventEnlargement = prevent;
        // Turning prevention on pulls a larger scale down to 1. Turning it off doesn't bring the
        // earlier scale back.
        if (prevent && scale > 1.0)
            scale = 1.0;
        outputSizeFollowsScale();
        notifyScaleChanged(true);
    }
    endEdit(entry, true);
}

void ImageProject::outputSizeFollowsScale()
{
    // An unlocked output size is the crop size times the scale. It is kept
    // up to date here so that whoever shows it shows the size that will be
    // saved; the aspect ratio describes the crop's shape and stays.
    if (sizeLocked)
        return;
    unsigned w = 0;
    unsigned h = 0;
    calcOutputSize(&w, &h);
    if (w == outputWidth && h == outputHeight)
        return;
    outputWidth = w;
    outputHeight = h;
    notifyOutputSizeChanged(false);
}

void ImageProject::setRotation(bool makeUndo, bool final, double angle)
{
    const std::shared_ptr<RotateUndo> entry = beginEdit<RotateUndo>(makeUndo);

    // A final call with the same angle still notifies, with `changed` false, so listeners learn
    // that the edit has ended.
    if (angle == rotationAngle) {
        if (final)
            notifyRotationChanged(false, true);
    } else {
        const double oldAngle = rotationAngle;
        double oldOriginX = 0.0;
        double oldOriginY = 0.0;
        getRotatedBounds(oldAngle, &oldOriginX, &oldOriginY, nullptr, nullptr);
        // fitCropRegion() measures the image at `rotationAngle`, so the new angle must be stored
        // before the region is fitted.
        rotationAngle = angle;
        if (cropWidth >= 0.0 && cropHeight > 0.0 && getReferenceImage()) {
            // Keep the region's size and its centre on the same source pixel.
            const double centreX = cropX + cropWidth / 2.0;
            const double centreY = cropY + cropHeight / 2.0;
            double sourceX = 0.0;
            double sourceY = 0.0;
            ProcessingEngine::rotatePoint(oldAngle, oldOriginX, oldOriginY, centreX, centreY, &sourceX, &sourceY);
            double newOriginX = 0.0;
            double newOriginY = 0.0;
            getRotatedBounds(angle, &newOriginX, &newOriginY, nullptr, nullptr);
            double newX = 0.0;
            double newY = 0.0;
            ProcessingEngine::unrotatePoint(angle, newOriginX, newOriginY, sourceX, sourceY, &newX, &newY);
            // The region keeps its own pending entry out of this: the
            // rotation's entry captures the moved region below.
            std::shared_ptr<UndoStackEntry> keep = pendingUndo;
            // With `makeUndo` false, fitCropRegion() runs finishPendingUndo(), which would push
            // the rotation's entry before it is complete. While `pendingUndo` is empty, that call
            // has nothing to push.
            pendingUndo.reset();
            fitCropRegion(false, false, newX - cropWidth / 2.0, newY - cropHeight / 2.0, cropWidth, cropHeight);
            pendingUndo = keep;
        }
        // Without a crop region the output follows the rotated bounds, which have just changed.
        if (!sizeLocked)
            calcOutputSize(&outputWidth, &outputHeight);
        if (!aspectLocked)
            calcAspectRatio(outputWidth, outputHeight, &aspectNumerator, &aspectDenominator);
        notifyRotationChanged(true, final);
    }

    endEdit(entry, final);
}

// The pending entry -------------------------------------------------------------

template <class Entry>
std::shared_ptr<Entry> ImageProject::beginEdit(bool makeUndo)
{
    // The cast is valid because beginUndo() returns an entry of exactly this type. Without an undo
    // entry, whatever is pending is closed first, so that this edit isn't recorded as part of it.
    if (makeUndo)
        return std::static_pointer_cast<Entry>(beginUndo<Entry>());
    if (std::is_same<Entry, CropUndo>::value)
        finishPendingUndo();
    else
        commitPendingUndo();
    return nullptr;
}

template <class Entry>
void ImageProject::endEdit(const std::shared_ptr<Entry>& entry, bool end)
{
    if (!entry)
        return;
    // The state is captured on each pass, and a pass that isn't final leaves the entry pending.
    // The next edit of the same kind picks it up again through beginUndo().
    entry->captureNewState();
    if (!end)
        return;
    if (std::is_same<Entry, CropUndo>::value)
        finishPendingUndo();
    else
        commitPendingUndo();
}

template <class Entry>
std::shared_ptr<UndoStackEntry> ImageProject::beginUndo()
{
    // Successive edits of one kind share an entry: three setScale() calls of which the last is
    // final give a single undo step. A pending entry of another kind is pushed first, which keeps
    // the steps in order.
    if (pendingUndo && typeid(*pendingUndo) == typeid(Entry))
        return pendingUndo;
    commitPendingUndo();
    pendingUndo = std::make_shared<Entry>(sharedFromThis());
    return pendingUndo;
}

std::shared_ptr<UndoStackEntry> ImageProject::beginCropUndo()
{
    return beginUndo<CropUndo>();
}

std::shared_ptr<UndoStackEntry> ImageProject::beginScaleUndo()
{
    return beginUndo<ScaleUndo>();
}

std::shared_ptr<UndoStackEntry> ImageProject::beginRotateUndo()
{
    return beginUndo<RotateUndo>();
}

void ImageProject::commitPendingUndo()
{
    // The entry is moved out first, so `pendingUndo` is already empty while the stack takes it. An
    // entry that isn't valid is dropped.
    std::shared_ptr<UndoStackEntry> entry = std::move(pendingUndo);
    pendingUndo.reset();
    if (entry && entry->isValid())
        globalUndoStack.addAction(entry);
}

void ImageProject::finishPendingUndo()
{
    // If the newest action on the stack is a mergeable crop entry, it takes over the current state
    // and the pending one is dropped, so the two edits become one step. If the merged entry is no
    // longer valid, it is removed from the stack. Other cases are committed as usual.
    auto* crop = dynamic_cast<CropUndo*>(pendingUndo.get());
    if (crop) {
        auto newest = std::dynamic_pointer_cast<CropUndo>(globalUndoStack.getLastAction());
        if (newest && newest->isMergeable()) {
            newest->captureNewState();
            if (!newest->isValid())
                globalUndoStack.discardLastAction();
            pendingUndo.reset();
            return;
        }
    }
    commitPendingUndo();
}

// Notifications -------------------------------------------------------------

void ImageProject::notifyCropRegionChanged(bool final)
{
    // The members are read again for each listener, so if one listener changes the region, those
    // after it receive the newer values. The other notifications work the same way.
    notifyListeners(
        [&](ImageProjectListener* l) { l->cropRegionChanged(this, cropX, cropY, cropWidth, cropHeight, final); });
}

void ImageProject::notifyScaleChanged(bool final)
{
    notifyListeners(
        [&](ImageProjectListener* l) { l->scaleChanged(this, scale, scalePreset, preventEnlargement, final); });
}

void ImageProject::notifyOutputSizeChanged(bool flag)
{
    // `flag` carries the result of the refit: true if the crop size changed or the scale it calls
    // for differed from the stored one.
    notifyListeners(
        [&](ImageProjectListener* l) { l->outputSizeChanged(this, outputWidth, outputHeight, sizeLocked, flag); });
}

void ImageProject::notifyAspectRatioChanged(bool flag)
{
    notifyListeners([&](ImageProjectListener* l) {
        l->aspectRatioChanged(this, aspectNumerator, aspectDenominator, aspectLocked, flag);
    });
}

void ImageProject::notifyRotationChanged(bool changed, bool final)
{
    // The crop region is sent along because setRotation() moves it together with the angle.
    notifyListeners([&](ImageProjectListener* l) {
        l->rotationChanged(this, rotationAngle, cropX, cropY, cropWidth, cropHeight, changed, final);
    });
}

} // namespace GUI
