/*
 * Supplies what images share wherever their pixels live: locking that also synchronises, shorter
 * draw and copy forms that reduce to the pure virtual ones, and rotation geometry. Both lock calls
 * take the Lockable lock first and then run synchroniseAfterLock, which has the sync group update
 * this image before the caller touches it. An exclusive lock then stamps the image and passes the
 * stamp to the group. The geometry helpers share the matrix layout of genRotationMatrix2x2.
 */
#include "foundation/Image.h"

#include "foundation/Exception.h"
#include "foundation/ImageSyncGroup.h"
#include "foundation/ImageSyncGroupEntry.h"
#include "foundation/ModificationClock.h"
#include "foundation/RGBColourSpace.h"

#include <algorithm>
#include <cmath>

namespace ProcessingEngine
{

namespace
{
// Least and greatest x' and y' of the corners (0, 0), (W, 0), (0, H), (W, H)
// taken through the matrix; (0, 0) maps to itself.
struct CornerBounds
{
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
};

// The bounds start at 0 and only widen, so min <= 0 <= max holds on both axes. For a quarter turn
// with w = 3 and h = 2 the corners land at (0, 3), (-2, 0) and (-2, 3), giving x from -2 to 0 and
// y from 0 to 3.
CornerBounds cornerBounds(const double m[4], double w, double h)
{
    CornerBounds bounds;
    const double corners[3][2] = {{w, 0.0}, {0.0, h}, {w, h}};
    for (const auto& corner : corners) {
        const double x = m[0] * corner[0] + m[1] * corner[1];
        const double y = m[2] * corner[0] + m[3] * corner[1];
        bounds.minX = std::min(bounds.minX, x);
        bounds.maxX = std::max(bounds.maxX, x);
        bounds.minY = std::min(bounds.minY, y);
        bounds.maxY = std::max(bounds.maxY, y);
    }
    return bounds;
}

void setIfWanted(double* out, double value)
{
    if (out) {
        *out = value;
    }
}
} // namespace

Image::Image(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat, PixelElementType elementType,
             std::shared_ptr<RGBColourSpace> colourSpace)
    : width(width), height(height), pixelFormat(pixelFormat), elementType(elementType),
      colourSpace(std::move(colourSpace))
{}

Image::Image() : width(0), height(0), pixelFormat(PF_UNKNOWN), elementType(PET_UNKNOWN) {}

Image::~Image()
{
    syncGroupEntry.reset();
    colourSpace.reset();
}

void Image::synchroniseAfterLock(LockType type)
{
    // Without a group there is nothing to bring in: an exclusive lock just takes a new stamp and a
    // shared one changes nothing.
    if (!syncGroupEntry) {
        if (type == LT_EXCLUSIVE) {
            lastModification = ModificationClock::tick();
        }
        return;
    }
    // Hold the entry: the synchronisation may replace this image's entry.
    const std::shared_ptr<ImageSyncGroupEntry> entry = syncGroupEntry;
    try {
        entry->getGroup()->syncImage(entry.get());
    } catch (...) {
        // The callers (the use and write handles) never release a lock whose
        // taking threw, so it must not outlive this call.
        Lockable::unlock(type);
        throw;
    }
    // Reached only when the synchronisation succeeded, so a lock that throws is not counted here.
    // The stamp is taken at locking, before the caller writes.
    if (type == LT_EXCLUSIVE) {
        entry->incrementModificationCount();
        lastModification = ModificationClock::tick();
        entry->getGroup()->noteModification(lastModification);
    }
}

bool Image::attemptLock(LockType type)
{
    if (!Lockable::attemptLock(type)) {
        return false;
    }
    synchroniseAfterLock(type);
    return true;
}

void Image::lock(LockType type)
{
    Lockable::lock(type);
    synchroniseAfterLock(type);
}

void Image::drawGL(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY, double scale)
{
    drawGL(srcX, srcY, dstW, dstH, dstX, dstY, scale, scale);
}

void Image::drawGL(double x, double y, double scale)
{
    drawGL(x, y, scale, scale);
}

void Image::drawGLRotated(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY, double angle,
                          double scale, bool clip)
{
    double matrix[4];
    genRotationMatrix2x2(angle, matrix);
    drawGLMatrix2x2(srcX, srcY, dstW, dstH, dstX, dstY, matrix, scale, clip);
}

void Image::setColourSpace(std::shared_ptr<RGBColourSpace> newColourSpace)
{
    colourSpace = newColourSpace ? std::move(newColourSpace) : RGBColourSpace::getColourSpace("sRGB");
}

std::shared_ptr<RGBColourSpace> Image::getColourSpace()
{
    if (!colourSpace) {
        colourSpace = RGBColourSpace::getColourSpace("sRGB");
    }
    return colourSpace;
}

void Image::copyTransformed(Image& source, double x, double y, double angle, double scale, bool clear)
{
    double matrix[4];
    genRotationMatrix2x2(angle, matrix);
    // Passing an array instead of an angle selects the matrix overload, so this does not call
    // itself.
    copyTransformed(source, x, y, matrix, scale, clear);
}

void Image::copyRegionTransformed(Image& source, double srcX, double srcY, double srcW, double srcH, double dstX,
                                  double dstY, double angle, double scale, bool clear)
{
    double matrix[4];
    genRotationMatrix2x2(angle, matrix);
    copyRegionTransformed(source, srcX, srcY, srcW, srcH, dstX, dstY, matrix, scale, clear);
}

void Image::setSyncGroupEntry(std::shared_ptr<ImageSyncGroupEntry> entry)
{
    syncGroupEntry = std::move(entry);
}

std::shared_ptr<ImageSyncGroup> Image::getImageSyncGroup() const
{
    return syncGroupEntry ? syncGroupEntry->getGroup() : std::shared_ptr<ImageSyncGroup>();
}

std::uint64_t Image::getLastModification() const
{
    const std::uint64_t own = lastModification.load();
    const std::shared_ptr<ImageSyncGroupEntry> entry = syncGroupEntry;
    // Another member's change can make the group's stamp the newer one: own 5 and group 8 give 8.
    return entry ? std::max(own, entry->getGroup()->getLastModification()) : own;
}

void Image::genRotationMatrix2x2(double angle, double* matrix)
{
    if (!matrix) {
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to ProcessingEngine::Image::genRotationMatrix2x2");
    }
    // The rows are orthonormal, so the transpose is also the inverse; rotatePoint and
    // unrotatePoint depend on that to undo each other.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    matrix[0] = c;
    matrix[1] = -s;
    matrix[2] = s;
    matrix[3] = c;
}

void Image::calcRotatedBounds(const double matrix[4], const Image& image, double* x, double* y, double* width,
                              double* height)
{
    // Both sizes must be at least 1, since the subtraction is unsigned and 0 would wrap round. A 4
    // x 3 image gives w = 3 and h = 2, and a quarter turn makes its box 3 wide and 4 high.
    const double w = static_cast<double>(image.getWidth() - 1u);
    const double h = static_cast<double>(image.getHeight() - 1u);
    const CornerBounds b = cornerBounds(matrix, w, h);
    setIfWanted(width, b.maxX - b.minX + 1.0);
    setIfWanted(height, b.maxY - b.minY + 1.0);
    // Multiplying by the columns undoes the rotation: in the same quarter turn the box corner (-2,
    // 0) goes back to (0, 2).
    setIfWanted(x, matrix[0] * b.minX + matrix[2] * b.minY);
    setIfWanted(y, matrix[1] * b.minX + matrix[3] * b.minY);
}

void calcRotatedRectBounds(double angle, double x, double y, double width, double height, double* outX, double* outY,
                           double* outWidth, double* outHeight)
{
    double matrix[4];
    Image::genRotationMatrix2x2(angle, matrix);
    const CornerBounds b = cornerBounds(matrix, width - 1.0, height - 1.0);
    setIfWanted(outWidth, b.maxX - b.minX + 1.0);
    setIfWanted(outHeight, b.maxY - b.minY + 1.0);
    // The position is added after turning, so the rectangle turns about its own corner (x, y). A 4
    // x 3 rectangle at (10, 20) turned by a quarter has its box corner at (8, 20).
    setIfWanted(outX, x + b.minX);
    setIfWanted(outY, y + b.minY);
}

void rotatePoint(double angle, double centreX, double centreY, double x, double y, double* outX, double* outY)
{
    double m[4];
    Image::genRotationMatrix2x2(angle, m);
    // Reading the matrix by columns turns the opposite way to cornerBounds: a quarter turn takes
    // (1, 0) to (0, -1), which centre (5, 5) moves to (5, 4).
    setIfWanted(outX, m[0] * x + m[2] * y + centreX);
    setIfWanted(outY, m[1] * x + m[3] * y + centreY);
}

void unrotatePoint(double angle, double centreX, double centreY, double x, double y, double* outX, double* outY)
{
    double m[4];
    Image::genRotationMatrix2x2(angle, m);
    // The centre must come off before turning, the reverse order of rotatePoint. With the same
    // centre (5, 4) becomes (0, -1) and then (1, 0), relative to the centre.
    const double dx = x - centreX;
    const double dy = y - centreY;
    setIfWanted(outX, m[0] * dx + m[1] * dy);
    setIfWanted(outY, m[2] * dx + m[3] * dy);
}

} // namespace ProcessingEngine
