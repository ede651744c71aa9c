#pragma once

#include "foundation/Lockable.h"
#include "foundation/PixelFormat.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace ProcessingEngine
{

class RGBColourSpace;
class ImageSyncGroup;
class ImageSyncGroupEntry;

/// The abstract image of the engine: a rectangle of pixels with a pixel
/// format, an element type and an RGB colour space. Every image is a
/// `Lockable` and may belong to an `ImageSyncGroup`, which keeps its CPU and
/// GPU copies in step.
///
/// Images are held by shared pointer. Size, format and type are fixed at
/// construction; subclasses change them only when they load or reallocate.
///
/// Common rules of the operations below:
/// - Drawing renders into the frame buffer of the current OpenGL context, in
///   window pixels with the origin at the lower left. (srcX, srcY) is the
///   first source pixel (may be fractional), (dstW, dstH) the size drawn in
///   window pixels, (dstX, dstY) its position, and the scales map image pixels
///   to window pixels; the forms without a source rectangle draw the whole
///   image with its lower-left corner at (x, y).
/// - Copies make this image (the target) hold pixels of `source`; the source
///   is locked shared and the target exclusively by the concrete class.
///   Subclasses reject sources they do not know and mismatched sizes, formats
///   or types with `Exception`.
/// - A 2x2 matrix is four doubles m0..m3 acting on a point as
///   x' = m0 x + m1 y, y' = m2 x + m3 y.
/// - Everything runs on the thread that has the OpenGL context current; only
///   the locks are made for several threads.
class Image : public Lockable
{
public:
    /// Stores the five values unchanged; no sync-group entry.
    Image(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat, PixelElementType elementType,
          std::shared_ptr<RGBColourSpace> colourSpace);
    /// All zero, no colour space, no entry: for subclasses that load a file.
    Image();
    ~Image() override;

    /// Take the lock, then bring the image up to date from its sync group; an
    /// exclusive lock counts as one modification (also when recursive). When
    /// the synchronisation throws, the lock just taken is released and the
    /// modification count is not raised.
    bool attemptLock(LockType type) override;
    void lock(LockType type) override;
    using Lockable::unlock;

    /// Calls the two-scale region form with scaleX = scaleY = scale.
    virtual void drawGL(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY, double scale);
    /// Calls the two-scale whole-image form with scaleX = scaleY = scale.
    virtual void drawGL(double x, double y, double scale);
    /// Builds the rotation matrix of `angle` (radians) and calls
    /// `drawGLMatrix2x2`.
    virtual void drawGLRotated(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY,
                               double angle, double scale, bool clip);
    virtual void drawGL(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY, double scaleX,
                        double scaleY) = 0;
    virtual void drawGL(double x, double y, double scaleX, double scaleY) = 0;
    /// With clip set, the whole image is drawn and clipped to the destination
    /// rectangle.
    virtual void drawGLMatrix2x2(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY,
                                 const double matrix[4], double scale, bool clip) = 0;

    /// A new image of the same concrete class.
    virtual std::shared_ptr<Image> createImage(unsigned width, unsigned height, PixelFormat pixelFormat,
                                               PixelElementType elementType,
                                               std::shared_ptr<RGBColourSpace> colourSpace) = 0;

    /// An empty pointer stores the shared "sRGB" colour space.
    virtual void setColourSpace(std::shared_ptr<RGBColourSpace> colourSpace);
    /// Never empty: when none is stored, the shared "sRGB" colour space is
    /// stored first.
    virtual std::shared_ptr<RGBColourSpace> getColourSpace();

    virtual ImageLocation getLocation() const = 0;
    virtual bool isTiled() const = 0;
    virtual bool isMipMapped() const = 0;

    virtual void copy(Image& source) = 0;
    virtual void copyRegion(Image& source, int srcX, int srcY, int width, int height, int dstX, int dstY) = 0;
    virtual void copyScaled(Image& source, double scaleX, double scaleY) = 0;
    virtual void copyRegionScaled(Image& source, double srcX, double srcY, double srcW, double srcH, unsigned dstX,
                                  unsigned dstY, double scaleX, double scaleY) = 0;
    /// Resamples the whole source through the matrix and scale. With `clear`
    /// the target is cleared first; otherwise pixels the source does not reach
    /// keep their values.
    virtual void copyTransformed(Image& source, double x, double y, const double matrix[4], double scale,
                                 bool clear) = 0;
    /// Builds the rotation matrix of `angle` and calls the matrix form.
    virtual void copyTransformed(Image& source, double x, double y, double angle, double scale, bool clear);
    virtual void copyRegionTransformed(Image& source, double srcX, double srcY, double srcW, double srcH, double dstX,
                                       double dstY, const double matrix[4], double scale, bool clear) = 0;
    /// Builds the rotation matrix of `angle` and calls the matrix form.
    virtual void copyRegionTransformed(Image& source, double srcX, double srcY, double srcW, double srcH, double dstX,
                                       double dstY, double angle, double scale, bool clear);
    /// Sets every component of every pixel to 0.
    virtual void clear() = 0;

    /// Makes `entry` this image's sync-group entry, releasing the one held
    /// before; an empty pointer leaves the image in no sync group. The image
    /// owns its entry. Called by `ImageSyncGroup`.
    virtual void setSyncGroupEntry(std::shared_ptr<ImageSyncGroupEntry> entry);

    /// Empty when the image belongs to no sync group.
    std::shared_ptr<ImageSyncGroup> getImageSyncGroup() const;

    /// The `ModificationClock` stamp of the latest change of the pixels this
    /// image shows (0 when none was seen): an exclusive lock of the image, and
    /// for an image in a sync group any change in that group (its twin's
    /// pixels are copied in at the next lock). Tiled and mip-mapped images
    /// add their tiles and level 0. Conservative: a lock that changed
    /// nothing counts.
    virtual std::uint64_t getLastModification() const;
    /// Empty when the image belongs to no sync group.
    std::shared_ptr<ImageSyncGroupEntry> getSyncGroupEntry() const { return syncGroupEntry; }

    std::uint32_t getWidth() const { return width; }
    std::uint32_t getHeight() const { return height; }
    PixelFormat getPixelFormat() const { return pixelFormat; }
    PixelElementType getPixelElementType() const { return elementType; }

    /// Writes [cos a, -sin a, sin a, cos a] to `matrix`. A null output throws
    /// `Exception` of kind `ET_NULL_POINTER`.
    static void genRotationMatrix2x2(double angle, double* matrix);

    /// Bounding box of `image` taken through `matrix`, measured over the pixel
    /// centres from (0, 0) to (width - 1, height - 1) and one pixel wide at
    /// least. The box's corner is given in the source image's axes (taken back
    /// through the transposed matrix). Null outputs are skipped.
    static void calcRotatedBounds(const double matrix[4], const Image& image, double* x, double* y, double* width,
                                  double* height);

protected:
    std::uint32_t width;
    std::uint32_t height;
    PixelFormat pixelFormat;
    PixelElementType elementType;

private:
    std::shared_ptr<RGBColourSpace> colourSpace;
    std::shared_ptr<ImageSyncGroupEntry> syncGroupEntry;
    std::atomic<std::uint64_t> lastModification{0};

    /// Brings the image up to date after the lock of `type` was taken; on a
    /// throw the lock is given back first.
    void synchroniseAfterLock(LockType type);
};

/// Bounding box of a width x height rectangle at (x, y) rotated by `angle`
/// (radians), over the pixel centres as `Image::calcRotatedBounds` measures;
/// the corner is (x + minX, y + minY). Null outputs are skipped.
void calcRotatedRectBounds(double angle, double x, double y, double width, double height, double* outX, double* outY,
                           double* outWidth, double* outHeight);

/// Takes (x, y) through the transposed rotation matrix of `angle`, then moves
/// it by the centre. Null outputs are skipped.
void rotatePoint(double angle, double centreX, double centreY, double x, double y, double* outX, double* outY);

/// The inverse of `rotatePoint` with the same angle and centre. Null outputs
/// are skipped.
void unrotatePoint(double angle, double centreX, double centreY, double x, double y, double* outX, double* outY);

} // namespace ProcessingEngine
