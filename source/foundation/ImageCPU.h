#pragma once

#include "foundation/BitmapMemory.h"
#include "foundation/Image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FIBITMAP;

namespace ProcessingEngine
{
class ImageGPU;
class InRAMImageFile;
class TiledImage;

/// An image whose pixels lie in main memory: what an image file is read into,
/// what a GPU image is read back into, and what is encoded into an in-memory
/// image file.
///
/// The pixels are held in one of two forms, chosen by `freeImageTypeFor` from
/// the element type and pixel format and kept for the image's life:
/// - a FreeImage bitmap (rows padded to a multiple of 4 bytes), for 8-bit
///   colour and grey images, the grey images of every wider type, and 16-bit
///   unsigned and float colour images;
/// - a plain array without row padding for every other layout (colour images
///   of 16-bit signed, 32-bit integer and double components) and for images of
///   width or height 0.
/// Either way rows are stored bottom-up, the first byte of `getPixels` is the
/// bottom row, rows are `getPitch` bytes apart, and the components of a pixel
/// lie in memory in the order the pixel format names them (`PF_RGB`: red
/// first, `PF_BGR`: blue first), as OpenGL reads them.
///
/// The image owns its storage. Its size, format and type never change after
/// construction.
///
/// Common rules:
/// - Draws and copies out of the image hold it shared; copies into it and
///   `clear` hold it exclusively (through `Image::lock`, so a sync group brings
///   it up to date first).
/// - Region copies clip the rectangle to both images (columns or rows that
///   fall outside either are skipped; nothing is copied when nothing is
///   left); a negative width or height throws `Exception` kind
///   `ET_INVALID_PARAMETERS`.
/// - Copies take the source's colour space.
/// - Everything that touches OpenGL runs on the thread with the current
///   context.
class ImageCPU : public Image
{
public:
    /// FreeImage storage of one element type and pixel format: the FreeImage
    /// image type (0 when the pixels are held in a plain array), bits per
    /// pixel and the red, green and blue masks handed to FreeImage.
    struct FreeImageLayout
    {
        int imageType;
        unsigned bitsPerPixel;
        unsigned redMask;
        unsigned greenMask;
        unsigned blueMask;
    };

    /// An image with undefined contents. Throws `Exception` `ET_OUT_OF_MEMORY`
    /// when the storage cannot be allocated, and `Exception` "An unknown error
    /// occurred" / "INTERNAL ERROR: Invalid parameters passed to
    /// ProcessingEngine::ImageCPU::ImageCPU." when the format or type has no
    /// layout.
    ImageCPU(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat, PixelElementType elementType,
             std::shared_ptr<RGBColourSpace> colourSpace);

    /// Loads an image file; the path is UTF-8. The format is detected from the
    /// content, failing that from the name; JPEG is decoded in accurate mode.
    /// Formats OpenGL cannot take as they are (paletted, 1- to 16-bit bitmaps)
    /// become 32-bit `PF_BGRA`/`PET_UINT8`; 16-bit and float colour files keep
    /// their depth as `PF_RGB` or `PF_RGBA`. The colour space is left unset
    /// (reads as "sRGB"). Throws `FileLoadException`: code 0 "File not found"
    /// (no such regular file, or it cannot be opened), 1 "File format not
    /// recognized" (also every format the open dialog does not list), 2 "File
    /// appears to be corrupt" (also when the image library reports a fatal
    /// error on it; a decoder that crashes, is killed or hangs is told with
    /// titles of its own, see `ImageFileReader`), 3 "An unknown error occurred during
    /// loading a file" when the conversion fails or the picture is larger
    /// than `ImageFileReader::kMaxSide` a side or `ImageFileReader::kMaxPixels`
    /// in all (read from the header, before any pixel memory is taken; the
    /// details say so). See `ImageFileReader` for how files from anywhere are
    /// read safely.
    explicit ImageCPU(const std::string& path);
    /// The same with a wide-character path, converted to UTF-8 first; a path
    /// that is not valid Unicode names no file (code 0).
    explicit ImageCPU(const std::wstring& path);
    /// Loads an image file already read into memory, as the path forms do;
    /// `fileName` (UTF-8, may be empty) tells the format when the content
    /// does not. Codes 1 to 3 as above.
    ImageCPU(const std::vector<std::uint8_t>& encoded, const std::string& fileName);

    /// The GPU image's size, format, type and colour space, its pixels read
    /// back (`copyFromImageGPU`, whose failures pass through).
    explicit ImageCPU(ImageGPU& source);

    ~ImageCPU() override;

    /// Encodes the image into a new in-memory file of FreeImage format `fif`
    /// with FreeImage's save flags (JPEG: 0 means quality 86). An image the
    /// format cannot hold as it is is encoded from a 24-bit copy (float and
    /// wide grey components are clamped to 0..1 of their range). A portable
    /// map holds what its name says whatever the image: a bitmap (PBM) black
    /// and white dots (error diffusion), a greymap (PGM) the grey of each
    /// pixel, a pixmap (PPM) its colour. Holds the
    /// image shared. Throws `FileSaveException` code 3 "The image could not be
    /// saved in the specified format" when the format cannot hold the image or
    /// its 24-bit copy (plain-array images included), code 4 "Saving failed.
    /// Possibly there is not enough disk space, or you lack access
    /// permissions." when encoding fails otherwise. The image is unchanged.
    std::shared_ptr<InRAMImageFile> saveToMemory(int fif, int flags);

    /// As `saveToMemory`, for a picture whose file may have held fewer bands
    /// or bits than the program keeps: the loader widens 1-, 4- and 8-bit
    /// files (black and white, grey, paletted, grey with alpha) to 8-bit
    /// colour with alpha, and such a picture (8-bit, with alpha) goes out in
    /// the fewest bands and the least depth that hold its pixels exactly and
    /// `fif` takes: black and white dots when every pixel is opaque black or
    /// white, grey when red, green and blue are equal everywhere (with alpha
    /// in a PNG when not every pixel is opaque), colour without alpha when
    /// every pixel is opaque. Every other picture, and JPEG and the portable
    /// maps, go as `saveToMemory` writes them. Throws as `saveToMemory`.
    std::shared_ptr<InRAMImageFile> saveToMemoryInOwnBands(int fif, int flags);

    /// Whether FreeImage can encode this image's bitmap in `fif` as it is;
    /// false for plain-array images. Holds the image shared.
    bool canSaveDirectly(int fif);

    // Drawing with glDrawPixels into the current frame buffer. Positions are
    // pixels of the current viewport, and a draw writes only inside the
    // viewport (and inside the scissor box when the scissor test is on), as
    // GPU image draws do. Each draw holds the image shared and restores the
    // OpenGL state it changes (the raster position excepted).

    /// Whole image, lower-left corner at (x, y), zoomed by the scales.
    void drawGL(double x, double y, double scaleX, double scaleY) override;
    /// Source pixel (srcX, srcY) lands on (dstX, dstY); only the destination
    /// rectangle (dstW x dstH, rounded to whole pixels) is written. Nothing is
    /// drawn for a scale below 2.220446049250313e-13. A source rectangle that
    /// runs past the image's right or top edge draws the remaining columns or
    /// rows stretched over the destination.
    void drawGL(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY, double scaleX,
                double scaleY) override;
    using Image::drawGL;
    /// Copies the source rectangle (clipped to the image, with a one-pixel
    /// margin) into a GPU image from the program-wide pool and lets it draw
    /// through the matrix, so the rules of `ImageGPU::drawGLMatrix2x2` hold,
    /// its matrix mode and texture binding included. Element types without a
    /// texture format are staged in a float texture. Needs a current OpenGL
    /// context; throws what the pool and the GPU copy throw.
    void drawGLMatrix2x2(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY,
                         const double matrix[4], double scale, bool clip) override;

    /// A new `ImageCPU` (first constructor).
    std::shared_ptr<Image> createImage(unsigned width, unsigned height, PixelFormat pixelFormat,
                                       PixelElementType elementType,
                                       std::shared_ptr<RGBColourSpace> colourSpace) override;

    ImageLocation getLocation() const override { return IL_CPU; }
    bool isTiled() const override { return false; }
    bool isMipMapped() const override { return false; }

    /// From an `ImageCPU`, an `ImageGPU`, a tiled CPU or GPU image (the whole
    /// image to (0, 0); a tiled GPU image is read back into a tiled CPU image
    /// first) or a mip-mapped image (its level 0); any other source throws
    /// `Exception` `ET_INVALID_PARAMETERS` "Attempted to copy an image of
    /// unknown type to an ImageCPU".
    void copy(Image& source) override;
    /// From an `ImageCPU`, an `ImageGPU` or a tiled CPU or GPU image; any other
    /// source (a mip-mapped image included) throws `Exception`
    /// `ET_INVALID_PARAMETERS` "Attempted to copy a TiledImage of unknown type
    /// to an ImageCPU".
    void copyRegion(Image& source, int srcX, int srcY, int width, int height, int dstX, int dstY) override;

    /// The scaled and transformed copies run on the graphics card: a
    /// temporary tiled GPU image of this image's size, format, type and colour
    /// space does the same operation and the result is read back.
    /// `copyScaled` is `copyRegionScaled` of the whole source to (0, 0); the
    /// scaled copies read back only the destination rectangle they wrote, so
    /// the other pixels keep their values, as a GPU image's do. The
    /// transformed copies use one tile as large as the image and, without
    /// `clear`, start from a copy of this image, so that pixels the operation
    /// does not reach keep their values. All take the source's colour space.
    void copyScaled(Image& source, double scaleX, double scaleY) override;
    void copyRegionScaled(Image& source, double srcX, double srcY, double srcW, double srcH, unsigned dstX,
                          unsigned dstY, double scaleX, double scaleY) override;
    void copyTransformed(Image& source, double x, double y, const double matrix[4], double scale, bool clear) override;
    using Image::copyTransformed;
    void copyRegionTransformed(Image& source, double srcX, double srcY, double srcW, double srcH, double dstX,
                               double dstY, const double matrix[4], double scale, bool clear) override;
    using Image::copyRegionTransformed;

    /// Every byte of every row, padding included, becomes 0.
    void clear() override;

    /// Width, height, pitch, format and type must all equal this image's, else
    /// `Exception` "An unknown error occurred" / "Image dimensions and pixel
    /// format/type do not match. Cannot perform a simple copy.".
    void copyFromImageCPU(ImageCPU& source);
    /// Width and height must equal this image's (OpenGL converts format and
    /// type), else the same `Exception`. Reads the texture back; the caller's
    /// texture unit, binding and pixel-store state are kept. Throws
    /// `GLException` code 6 without a current context and code 0 when OpenGL
    /// cannot deliver this image's layout (`PET_DOUBLE`).
    void copyFromImageGPU(ImageGPU& source);
    /// Format and type must equal this image's, else `Exception` "An unknown
    /// error occurred" / "Image pixel format/type do not match. Cannot perform
    /// a simple copy.". Overlapping rectangles of one image are copied as if
    /// through a buffer.
    void copyRegionFromImageCPU(ImageCPU& source, int srcX, int srcY, int width, int height, int dstX, int dstY);
    /// Reads the rectangle back through a temporary frame buffer; format and
    /// type may differ (OpenGL converts). The source is locked exclusively
    /// while it is attached, which counts as a modification in its sync group.
    /// Throws as `copyFromImageGPU`, and what the frame buffer throws.
    void copyRegionFromImageGPU(ImageGPU& source, int srcX, int srcY, int width, int height, int dstX, int dstY);

    /// Copies the rectangle (srcX, srcY, width, height) of a tiled image whose
    /// tiles are `ImageCPU` into `destination` at (dstX, dstY), reading only
    /// the tiles' own parts (never their borders). The rectangle is clipped to
    /// the source, a negative destination corner skips source columns and
    /// rows, and the destination's edges clip it; nothing is copied when
    /// nothing is left. Throws `Exception` kind `ET_INVALID_PARAMETERS` for a
    /// tile of another class; the tile copies lock as they do.
    static void copyFromTiledImageCPU(TiledImage& source, ImageCPU& destination, unsigned srcX, unsigned srcY,
                                      unsigned width, unsigned height, int dstX, int dstY);
    /// The same from a tiled image whose tiles are `ImageGPU` (read back tile
    /// by tile).
    static void copyFromTiledImageGPU(TiledImage& source, ImageCPU& destination, unsigned srcX, unsigned srcY,
                                      unsigned width, unsigned height, int dstX, int dstY);

    /// Bytes from one row to the next.
    int getPitch() const { return pitch; }
    unsigned getBytesPerPixel() const { return bytesPerPixel; }
    /// First byte of the bottom row. Read or write it only under a lock.
    std::uint8_t* getPixels() const { return pixels; }
    /// The FreeImage bitmap holding the pixels; null for plain arrays. Owned
    /// by the image.
    FIBITMAP* getBitmap() const { return bitmap.get(); }

    /// Storage for an element type and pixel format: FIT_BITMAP for 8-bit
    /// colour (24 or 32 bits) and grey (8 bits), the FreeImage grey type of
    /// each wider element type, FIT_RGB16/FIT_RGBA16 for `PET_UINT16` colour,
    /// FIT_RGBF/FIT_RGBAF for `PET_FLOAT` colour; image type 0 for the rest.
    static FreeImageLayout freeImageTypeFor(PixelElementType elementType, PixelFormat pixelFormat);
    /// Pixel format of a FreeImage bitmap as its memory holds it; `PF_UNKNOWN`
    /// for a null bitmap and for layouts OpenGL cannot take (paletted, 1- to
    /// 16-bit bitmaps). 24- and 32-bit bitmaps read by their masks, 16-bit and
    /// float colour types as `PF_RGB` and `PF_RGBA` (FreeImage stores them red
    /// first).
    static PixelFormat pixelFormatOf(FIBITMAP* bitmap);
    /// Element type of a FreeImage bitmap; `PET_UNKNOWN` for null and for
    /// types without one.
    static PixelElementType elementTypeOf(FIBITMAP* bitmap);

private:
    /// The tiled and mip-mapped branches of `copy` and `copyRegion`; false
    /// when the source is of neither kind.
    bool copyFromTiledOrMipMapped(Image& source);
    bool copyRegionFromTiled(Image& source, int srcX, int srcY, int width, int height, int dstX, int dstY);

    using BitmapPointer = BitmapMemory::Pointer;

    void allocateStorage();
    void loadFile(const std::string& utf8Path);
    /// Decodes through `ImageFileReader` (image library in a child process,
    /// size read from the header first) and adopts the bitmap.
    void loadEncoded(const std::vector<std::uint8_t>& encoded, const std::string& fileName);
    /// Takes over a loaded bitmap and reads size, format, type and layout from
    /// it.
    void adoptBitmap(BitmapPointer loaded);
    /// Replaces a loaded bitmap OpenGL cannot take by its 32-bit conversion.
    void convertToUsableFormat();
    bool canSaveDirectlyUnlocked(int fif) const;
    /// The bitmap to hand to FreeImage's encoders: this image's own, or a copy
    /// with red and blue exchanged where its memory order differs from
    /// FreeImage's for that bitmap type.
    FIBITMAP* bitmapInFreeImageOrder(BitmapPointer& swappedCopy) const;

    int pitch;
    std::uint8_t bytesPerPixel;
    std::uint8_t* pixels;
    BitmapPointer bitmap;
    /// Storage of plain-array images.
    std::vector<std::uint8_t> plainPixels;
};
} // namespace ProcessingEngine
