#pragma once

#include "foundation/JPEGEntropyCounter.h"

#include <cstddef>
#include <cstdint>

namespace ProcessingEngine
{
/// How the rows of a picture file are to be turned and mirrored so that the
/// picture shows as the camera meant it: the orientation a camera writes into
/// a JPEG's Exif segment or a TIFF's first directory (tag 274), 1 to 8. A
/// phone held upright writes its picture lying on its side (6 or 8) with the
/// orientation that turns it back.
///
/// Positions are counted from the top-left corner, as the file stores its
/// rows: the stored picture is `storedWidth` x `storedHeight`, the upright
/// one `uprightWidth` x `uprightHeight` (the two swapped where the
/// orientation turns by a quarter). A plain value; any thread.
class ImageOrientation
{
public:
    /// Upright (1): the rows are the picture as it is to be shown.
    ImageOrientation() = default;
    /// The orientation of that tag value; any value but 1 to 8 (a damaged
    /// or unknown one) is upright, as it is to every program that shows the
    /// file.
    explicit ImageOrientation(unsigned tag) : value(tag >= 1 && tag <= 8 ? tag : 1) {}

    unsigned tag() const { return value; }
    bool isUpright() const { return value == 1; }
    /// Whether the stored rows become the upright picture's columns (5 to 8).
    bool transposes() const { return value >= 5; }

    unsigned uprightWidth(unsigned storedWidth, unsigned storedHeight) const
    {
        return transposes() ? storedHeight : storedWidth;
    }
    unsigned uprightHeight(unsigned storedWidth, unsigned storedHeight) const
    {
        return transposes() ? storedWidth : storedHeight;
    }
    /// Where the stored pixel (`x`, `y`) lies in the upright picture.
    void place(unsigned storedWidth, unsigned storedHeight, unsigned x, unsigned y, unsigned& uprightX,
               unsigned& uprightY) const;

    /// Copies `count` stored rows, the rows `firstRow` on of a stored picture
    /// `storedWidth` x `storedHeight` (`rows[i]` the row `firstRow + i`, of
    /// `bytesPerPixel` bytes a pixel), to where they lie in the upright
    /// picture. The target holds an upright rectangle whose top-left pixel is
    /// (`targetX`, `targetY`) at `target`; the pixel below a target pixel is
    /// `targetRowStep` bytes on (negative for rows kept bottom-up), the one
    /// right of it `bytesPerPixel` bytes on. The rectangle must hold every
    /// pixel of the rows copied.
    void copyRows(unsigned storedWidth, unsigned storedHeight, unsigned firstRow, unsigned count,
                  const std::uint8_t* const* rows, unsigned bytesPerPixel, std::uint8_t* target, unsigned targetX,
                  unsigned targetY, std::ptrdiff_t targetRowStep) const;
    /// The upright rectangle that the `count` stored rows from `firstRow` on
    /// cover: left, top, width and height.
    void rowsArea(unsigned storedWidth, unsigned storedHeight, unsigned firstRow, unsigned count, unsigned& x,
                  unsigned& y, unsigned& width, unsigned& height) const;

    /// The orientation a file says, read through `readAt` (a file of
    /// `fileBytes` bytes) without trusting any of it: every offset and count
    /// is checked against what is there, and no more than a JPEG segment
    /// (64 KiB) or a TIFF directory (768 KiB) is held. Upright when the file
    /// says none, says one that is not 1 to 8, or is not readable so far.
    /// `ofJPEG` reads the first Exif segment before the first scan;
    /// `ofTIFF` a TIFF's first directory (also the Exif segment's
    /// contents); `ofFile` the one of FreeImage format `fif` (upright for
    /// formats that carry none).
    static ImageOrientation ofJPEG(const JPEGEntropyCounter::ReadAt& readAt, std::uint64_t fileBytes);
    static ImageOrientation ofTIFF(const JPEGEntropyCounter::ReadAt& readAt, std::uint64_t fileBytes);
    static ImageOrientation ofFile(int fif, const JPEGEntropyCounter::ReadAt& readAt, std::uint64_t fileBytes);

private:
    /// Mirrors the upright picture left to right / top to bottom after the
    /// rows became columns (where they do).
    bool mirrorsX() const { return value == 2 || value == 3 || value == 6 || value == 7; }
    bool mirrorsY() const { return value == 3 || value == 4 || value == 7 || value == 8; }

    unsigned value = 1;
};
} // namespace ProcessingEngine
