#include "foundation/ImageCPU.h"

#include "foundation/Exception.h"
#include "foundation/FileLoadException.h"
#include "foundation/FileSaveException.h"
#include "foundation/GLAttribScope.h"
#include "foundation/GLException.h"
#include "foundation/GLFrameBuffer.h"
#include "foundation/GLFrameBufferUseHandle.h"
#include "foundation/GLMatrixScope.h"
#include "foundation/GLSupport.h"
#include "foundation/ImageBufferCache.h"
#include "foundation/ImageCPUUseHandle.h"
#include "foundation/ImageCPUWriteHandle.h"
#include "foundation/ImageFileReader.h"
#include "foundation/ImageGPU.h"
#include "foundation/ImageGPUUseHandle.h"
#include "foundation/ImageGPUWriteHandle.h"
#include "foundation/InRAMImageFile.h"
#include "foundation/JPEGRowEncoder.h"
#include "foundation/MipMappedImage.h"
#include "foundation/PNGGreyAlphaEncoder.h"
#include "foundation/TiledImageCPU.h"
#include "foundation/TiledImageGPU.h"
#include "foundation/TiledImageGPUReadBack.h"

#include <FreeImage.h>
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <type_traits>

namespace ProcessingEngine
{
namespace
{
constexpr double kMinimumScale = 2.220446049250313e-13;

constexpr const char* kMismatchTitle = "An unknown error occurred";
constexpr const char* kSaveFailedTitle =
    "Saving failed. Possibly there is not enough disk space, or you lack access permissions.";
constexpr const char* kCannotHoldTitle = "The image could not be saved in the specified format";
constexpr int kSaveCannotHold = 3;
constexpr int kSaveFailed = 4;

unsigned componentCount(PixelFormat format)
{
    switch (format) {
    case PF_GRAYSCALE:
        return 1;
    case PF_RGB:
    case PF_BGR:
        return 3;
    case PF_RGBA:
    case PF_BGRA:
        return 4;
    default:
        return 0;
    }
}

unsigned componentSize(PixelElementType type)
{
    switch (type) {
    case PET_INT8:
    case PET_UINT8:
        return 1;
    case PET_INT16:
    case PET_UINT16:
        return 2;
    case PET_INT32:
    case PET_UINT32:
    case PET_FLOAT:
        return 4;
    case PET_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

double wholePart(double value)
{
    return std::trunc(value);
}

double fraction(double value)
{
    return value - std::trunc(value);
}

/// Encodes a wide path as UTF-8 (wchar_t holds UTF-32 on Linux, UTF-16 on
/// Windows). False for text that is not Unicode: such a name cannot exist.
bool toUtf8(const std::wstring& wide, std::string& utf8)
{
    utf8.clear();
    for (std::size_t i = 0; i < wide.size(); ++i) {
        std::uint32_t code = static_cast<std::uint32_t>(wide[i]);
        if (sizeof(wchar_t) == 2 && code >= 0xD800 && code <= 0xDBFF) {
            if (i + 1 >= wide.size()) {
                return false;
            }
            const std::uint32_t low = static_cast<std::uint32_t>(wide[i + 1]);
            if (low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            return false;
        }
        if (code == 0 || code > 0x10FFFF) {
            return false;
        }
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return true;
}

/// Byte offset of the red component within a pixel of `format`, or -1 for
/// formats without one.
int redComponentIndex(PixelFormat format)
{
    switch (format) {
    case PF_RGB:
    case PF_RGBA:
        return 0;
    case PF_BGR:
    case PF_BGRA:
        return 2;
    default:
        return -1;
    }
}

template <typename T>
double readNormalised(const std::uint8_t* component)
{
    T value;
    std::memcpy(&value, component, sizeof(T));
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(value);
    } else {
        // As OpenGL normalises integer components: the largest value is 1;
        // negative values of signed types clamp to 0 below.
        return static_cast<double>(value) / static_cast<double>(std::numeric_limits<T>::max());
    }
}

std::uint8_t toByte(double normalised)
{
    if (!(normalised > 0.0)) {
        return 0; // also NaN
    }
    if (normalised >= 1.0) {
        return 255;
    }
    return static_cast<std::uint8_t>(std::lround(normalised * 255.0));
}

enum class ConversionResult
{
    Converted,
    Unsupported,
    Failed
};

/// A 24-bit copy of `source` for encoders that cannot take it as it is.
/// FreeImage converts 8-bit and 16-bit colour bitmaps itself; grey images of
/// wider types and float colour images, which it cannot convert, are mapped
/// here with components clamped to 0..1 of their range (floats as they are,
/// integers divided by their largest value, as OpenGL reads them).
ConversionResult convertTo24Bits(FIBITMAP* source, FIBITMAP*& converted)
{
    converted = FreeImage_ConvertTo24Bits(source);
    if (converted) {
        return ConversionResult::Converted;
    }
    double (*read)(const std::uint8_t*) = nullptr;
    unsigned components = 1;
    unsigned size = 0;
    switch (FreeImage_GetImageType(source)) {
    case FIT_UINT16:
        read = readNormalised<std::uint16_t>;
        size = 2;
        break;
    case FIT_INT16:
        read = readNormalised<std::int16_t>;
        size = 2;
        break;
    case FIT_UINT32:
        read = readNormalised<std::uint32_t>;
        size = 4;
        break;
    case FIT_INT32:
        read = readNormalised<std::int32_t>;
        size = 4;
        break;
    case FIT_FLOAT:
        read = readNormalised<float>;
        size = 4;
        break;
    case FIT_DOUBLE:
        read = readNormalised<double>;
        size = 8;
        break;
    case FIT_RGBF:
        read = readNormalised<float>;
        size = 4;
        components = 3;
        break;
    case FIT_RGBAF:
        read = readNormalised<float>;
        size = 4;
        components = 4;
        break;
    default:
        return ConversionResult::Unsupported;
    }
    const unsigned width = FreeImage_GetWidth(source);
    const unsigned height = FreeImage_GetHeight(source);
    converted = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 24);
    if (!converted) {
        return ConversionResult::Failed;
    }
    for (unsigned y = 0; y < height; ++y) {
        const std::uint8_t* in = FreeImage_GetScanLine(source, static_cast<int>(y));
        std::uint8_t* out = FreeImage_GetScanLine(converted, static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x, in += components * size, out += 3) {
            // The float colour types hold red first on every platform.
            const std::uint8_t red = toByte(read(in));
            const std::uint8_t green = components == 1 ? red : toByte(read(in + size));
            const std::uint8_t blue = components == 1 ? red : toByte(read(in + 2 * size));
            out[FI_RGBA_RED] = red;
            out[FI_RGBA_GREEN] = green;
            out[FI_RGBA_BLUE] = blue;
        }
    }
    return ConversionResult::Converted;
}

/// The depth a member of the portable-map family stands for: 1 for a bitmap
/// (PBM, black and white), 8 for a greymap (PGM), 24 for a pixmap (PPM); 0
/// for any other format. FreeImage's writer picks the member by the bitmap's
/// depth alone, so a colour bitmap handed over as a greymap would come out a
/// pixmap under a greymap's name.
unsigned portableMapDepth(FREE_IMAGE_FORMAT fif)
{
    switch (fif) {
    case FIF_PBM:
    case FIF_PBMRAW:
        return 1;
    case FIF_PGM:
    case FIF_PGMRAW:
        return 8;
    case FIF_PPM:
    case FIF_PPMRAW:
        return 24;
    default:
        return 0;
    }
}

/// Whether FreeImage writes bitmaps of type `type`, one not of 8-bit
/// components, in `fif` as they are. A greymap holds 16-bit grey and a
/// pixmap 16-bit colour; neither holds the other (the writer would pick the
/// member by the type), a portable bitmap neither.
bool takesWideType(FREE_IMAGE_FORMAT fif, FREE_IMAGE_TYPE type)
{
    if (const unsigned depth = portableMapDepth(fif)) {
        return type == (depth == 8 ? FIT_UINT16 : depth == 24 ? FIT_RGB16 : FIT_UNKNOWN);
    }
    return FreeImage_FIFSupportsExportType(fif, type);
}

/// Whether FreeImage can write `bitmap` in `fif` without conversion.
bool canFreeImageExport(FIBITMAP* bitmap, FREE_IMAGE_FORMAT fif)
{
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
    if (type != FIT_BITMAP) {
        return takesWideType(fif, type);
    }
    if (const unsigned depth = portableMapDepth(fif)) {
        if (FreeImage_GetBPP(bitmap) != depth) {
            return false;
        }
        // FreeImage writes a 1-bit bitmap's bits as they are, and a portable
        // bitmap's 1 is black; an 8-bit one's bytes, which only a grey ramp
        // makes grey levels.
        const FREE_IMAGE_COLOR_TYPE colours = FreeImage_GetColorType(bitmap);
        return depth == 24 || colours == (depth == 1 ? FIC_MINISWHITE : FIC_MINISBLACK);
    }
    return FreeImage_FIFSupportsWriting(fif) &&
           FreeImage_FIFSupportsExportBPP(fif, static_cast<int>(FreeImage_GetBPP(bitmap)));
}

/// A copy of a picture of more than 8 bits a component that `fif` takes as
/// it is, so that the picture keeps what the format holds of its width:
/// 16-bit grey for a greymap, else 16-bit colour (without alpha), else float
/// colour. Null for an 8-bit picture, and when the format takes none of
/// these or FreeImage cannot make the copy: the 8-bit road follows then.
FIBITMAP* wideCopy(FIBITMAP* picture, FREE_IMAGE_FORMAT fif)
{
    if (FreeImage_GetImageType(picture) == FIT_BITMAP) {
        return nullptr;
    }
    struct Choice
    {
        FREE_IMAGE_TYPE type;
        FIBITMAP*(DLL_CALLCONV* convert)(FIBITMAP*);
    };
    const Choice choices[] = {{FIT_UINT16, FreeImage_ConvertToUINT16},
                              {FIT_RGB16, FreeImage_ConvertToRGB16},
                              {FIT_RGBF, FreeImage_ConvertToRGBF}};
    for (const Choice& choice : choices) {
        // Only a greymap makes a colour picture grey.
        if (choice.type == FIT_UINT16 && portableMapDepth(fif) != 8) {
            continue;
        }
        if (takesWideType(fif, choice.type)) {
            if (FIBITMAP* copy = choice.convert(picture)) {
                return copy;
            }
        }
    }
    return nullptr;
}

/// A double as a GL integer, truncated towards zero and kept to a range no
/// window reaches, so that far-off positions cannot overflow.
GLint toGLint(double value)
{
    constexpr double kLimit = 1 << 30;
    return static_cast<GLint>(std::clamp(std::trunc(value), -kLimit, kLimit));
}

/// A rectangle of window pixels.
struct PixelBox
{
    GLint x, y, width, height;
};

PixelBox intersect(const PixelBox& a, const PixelBox& b)
{
    const std::int64_t left = std::max(a.x, b.x);
    const std::int64_t bottom = std::max(a.y, b.y);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
    const std::int64_t top = std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
    return {static_cast<GLint>(left), static_cast<GLint>(bottom),
            static_cast<GLint>(std::max<std::int64_t>(0, right - left)),
            static_cast<GLint>(std::max<std::int64_t>(0, top - bottom))};
}

/// Saves the OpenGL state a CPU image draw changes and prepares glDrawPixels
/// for a position in pixels of the current viewport, as GPU image draws take
/// it.
///
/// A raster position may lie anywhere, also outside the window: a 2 x 2
/// viewport around the position's whole part and a raster position at its
/// fraction keep it inside the clip volume (outside it glDrawPixels would
/// draw nothing). Pixel rectangles are not clipped to the viewport as
/// geometry is, so the scissor box does it: the viewport, within the caller's
/// scissor box when the caller's scissor test is on, within the destination
/// rectangle when one is given (in viewport pixels).
class PixelDrawState
{
public:
    PixelDrawState(double x, double y, const PixelBox* destination)
        : saved(GL_PIXEL_MODE_BIT | GL_DEPTH_BUFFER_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT | GL_ENABLE_BIT |
                    GL_SCISSOR_BIT,
                GL_CLIENT_PIXEL_STORE_BIT)
    {
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        PixelBox box{viewport[0], viewport[1], viewport[2], viewport[3]};
        if (glIsEnabled(GL_SCISSOR_TEST)) {
            GLint scissor[4] = {0, 0, 0, 0};
            glGetIntegerv(GL_SCISSOR_BOX, scissor);
            box = intersect(box, {scissor[0], scissor[1], scissor[2], scissor[3]});
        }
        if (destination) {
            box = intersect(box, {viewport[0] + destination->x, viewport[1] + destination->y, destination->width,
                                  destination->height});
        }
        glDisable(GL_DEPTH_TEST);
        glScissor(box.x, box.y, box.width, box.height);
        glEnable(GL_SCISSOR_TEST);
        glDepthRange(1.0, 1.0);
        const double windowX = viewport[0] + x;
        const double windowY = viewport[1] + y;
        glViewport(toGLint(windowX) - 1, toGLint(windowY) - 1, 2, 2);
        glRasterPos3d(fraction(windowX), fraction(windowY), 0.0);
    }

    PixelDrawState(const PixelDrawState&) = delete;
    PixelDrawState& operator=(const PixelDrawState&) = delete;

private:
    // Popped in reverse order: the matrices, then the attribute groups.
    GLAttribScope saved;
    GLMatrixScope matrices;
};

/// Throws the OpenGL error a read-back raised (a format or type OpenGL cannot
/// deliver, an incomplete frame buffer), so that it is not taken for success.
void throwGLError()
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        throw glErrorException(error);
    }
}

/// A region copy clipped to both images, in 64-bit arithmetic so that no
/// int argument can overflow. Empty when nothing is left.
struct ClippedRegion
{
    std::int64_t srcX, srcY, width, height, dstX, dstY;
    bool empty() const { return width <= 0 || height <= 0; }
};

ClippedRegion clipRegion(const char* operation, std::int64_t srcX, std::int64_t srcY, std::int64_t width,
                         std::int64_t height, std::int64_t dstX, std::int64_t dstY, std::int64_t sourceWidth,
                         std::int64_t sourceHeight, std::int64_t targetWidth, std::int64_t targetHeight)
{
    if (width < 0 || height < 0) {
        throw Exception(ET_INVALID_PARAMETERS, std::string("Negative region size passed to ") + operation);
    }
    // A column or row before the start of either image is skipped in both.
    const std::int64_t skipX = std::max({std::int64_t{0}, -srcX, -dstX});
    const std::int64_t skipY = std::max({std::int64_t{0}, -srcY, -dstY});
    ClippedRegion region{srcX + skipX, srcY + skipY, width - skipX, height - skipY, dstX + skipX, dstY + skipY};
    region.width = std::min({region.width, sourceWidth - region.srcX, targetWidth - region.dstX});
    region.height = std::min({region.height, sourceHeight - region.srcY, targetHeight - region.dstY});
    return region;
}
} // namespace

ImageCPU::FreeImageLayout ImageCPU::freeImageTypeFor(PixelElementType elementType, PixelFormat pixelFormat)
{
    const bool colour =
        pixelFormat == PF_RGB || pixelFormat == PF_RGBA || pixelFormat == PF_BGR || pixelFormat == PF_BGRA;
    const bool alpha = pixelFormat == PF_RGBA || pixelFormat == PF_BGRA;
    switch (elementType) {
    case PET_INT8:
    case PET_UINT8:
        switch (pixelFormat) {
        case PF_RGB:
            return {FIT_BITMAP, 24, 0x0000FF, 0x00FF00, 0xFF0000};
        case PF_RGBA:
            return {FIT_BITMAP, 32, 0x0000FF, 0x00FF00, 0xFF0000};
        case PF_GRAYSCALE:
            return {FIT_BITMAP, 8, 0, 0, 0};
        case PF_BGR:
            return {FIT_BITMAP, 24, 0xFF0000, 0x00FF00, 0x0000FF};
        case PF_BGRA:
            return {FIT_BITMAP, 32, 0xFF0000, 0x00FF00, 0x0000FF};
        default:
            break;
        }
        break;
    case PET_INT16:
        if (pixelFormat == PF_GRAYSCALE) {
            return {FIT_INT16, 16, 0, 0, 0};
        }
        break;
    case PET_UINT16:
        if (pixelFormat == PF_GRAYSCALE) {
            return {FIT_UINT16, 16, 0, 0, 0};
        }
        if (colour) {
            return alpha ? FreeImageLayout{FIT_RGBA16, 64, 0, 0, 0} : FreeImageLayout{FIT_RGB16, 48, 0, 0, 0};
        }
        break;
    case PET_INT32:
        if (pixelFormat == PF_GRAYSCALE) {
            return {FIT_INT32, 32, 0, 0, 0};
        }
        break;
    case PET_UINT32:
        if (pixelFormat == PF_GRAYSCALE) {
            return {FIT_UINT32, 32, 0, 0, 0};
        }
        break;
    case PET_FLOAT:
        if (pixelFormat == PF_GRAYSCALE) {
            return {FIT_FLOAT, 32, 0, 0, 0};
        }
        if (colour) {
            return alpha ? FreeImageLayout{FIT_RGBAF, 128, 0, 0, 0} : FreeImageLayout{FIT_RGBF, 96, 0, 0, 0};
        }
        break;
    case PET_DOUBLE:
        if (pixelFormat == PF_GRAYSCALE) {
            return {FIT_DOUBLE, 64, 0, 0, 0};
        }
        break;
    default:
        break;
    }
    return {0, 0, 0, 0, 0};
}

PixelFormat ImageCPU::pixelFormatOf(FIBITMAP* bitmap)
{
    if (!bitmap) {
        return PF_UNKNOWN;
    }
    switch (FreeImage_GetImageType(bitmap)) {
    case FIT_BITMAP: {
        // FreeImage reports the masks of the memory layout it uses for 24 and
        // 32 bits (blue first on little-endian machines), whatever masks the
        // bitmap was allocated with.
        const bool redFirst = FreeImage_GetRedMask(bitmap) < FreeImage_GetBlueMask(bitmap);
        switch (FreeImage_GetBPP(bitmap)) {
        case 24:
            return redFirst ? PF_RGB : PF_BGR;
        case 32:
            return redFirst ? PF_RGBA : PF_BGRA;
        default:
            return PF_UNKNOWN;
        }
    }
    case FIT_UINT16:
    case FIT_INT16:
    case FIT_UINT32:
    case FIT_INT32:
    case FIT_FLOAT:
    case FIT_DOUBLE:
        return PF_GRAYSCALE;
    case FIT_RGB16:
    case FIT_RGBF:
        // These types report no masks; their pixel structs hold red first.
        return PF_RGB;
    case FIT_RGBA16:
    case FIT_RGBAF:
        return PF_RGBA;
    default:
        return PF_UNKNOWN;
    }
}

PixelElementType ImageCPU::elementTypeOf(FIBITMAP* bitmap)
{
    if (!bitmap) {
        return PET_UNKNOWN;
    }
    switch (FreeImage_GetImageType(bitmap)) {
    case FIT_BITMAP:
        return PET_UINT8;
    case FIT_UINT16:
    case FIT_RGB16:
    case FIT_RGBA16:
        return PET_UINT16;
    case FIT_INT16:
        return PET_INT16;
    case FIT_UINT32:
        return PET_UINT32;
    case FIT_INT32:
        return PET_INT32;
    case FIT_FLOAT:
    case FIT_RGBF:
    case FIT_RGBAF:
        return PET_FLOAT;
    case FIT_DOUBLE:
        return PET_DOUBLE;
    default:
        return PET_UNKNOWN;
    }
}

ImageCPU::ImageCPU(std::uint32_t width, std::uint32_t height, PixelFormat pixelFormat, PixelElementType elementType,
                   std::shared_ptr<RGBColourSpace> colourSpace)
    : Image(width, height, pixelFormat, elementType, std::move(colourSpace)), pitch(0), bytesPerPixel(0),
      pixels(nullptr)
{
    allocateStorage();
}

ImageCPU::ImageCPU(const std::string& path) : Image(), pitch(0), bytesPerPixel(0), pixels(nullptr)
{
    loadFile(path);
}

ImageCPU::ImageCPU(const std::wstring& path) : Image(), pitch(0), bytesPerPixel(0), pixels(nullptr)
{
    std::string utf8;
    if (!toUtf8(path, utf8)) {
        throw FileLoadException(FileLoadException::NOT_FOUND);
    }
    loadFile(utf8);
}

ImageCPU::ImageCPU(const std::vector<std::uint8_t>& encoded, const std::string& fileName)
    : Image(), pitch(0), bytesPerPixel(0), pixels(nullptr)
{
    loadEncoded(encoded, fileName);
}

ImageCPU::ImageCPU(ImageGPU& source)
    : Image(source.getWidth(), source.getHeight(), source.getPixelFormat(), source.getPixelElementType(),
            source.getColourSpace()),
      pitch(0), bytesPerPixel(0), pixels(nullptr)
{
    allocateStorage();
    copyFromImageGPU(source);
}

ImageCPU::~ImageCPU() = default;

void ImageCPU::allocateStorage()
{
    const FreeImageLayout layout = freeImageTypeFor(elementType, pixelFormat);
    const std::uint64_t components = componentCount(pixelFormat);
    const std::uint64_t size = componentSize(elementType);
    // FreeImage takes sizes as int; no image this large can be held anyway.
    if (width > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
        height > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
        throw Exception(ET_OUT_OF_MEMORY, "");
    }
    // FreeImage refuses bitmaps without pixels; an empty image has nothing to
    // hold, so it takes the plain form.
    if (layout.imageType != 0 && width > 0 && height > 0) {
        // Memory the pixels are yet to be written to is not touched here.
        bitmap = BitmapMemory::allocateUncleared(layout.imageType, static_cast<int>(width), static_cast<int>(height),
                                                 static_cast<int>(layout.bitsPerPixel), layout.redMask,
                                                 layout.greenMask, layout.blueMask);
        if (!bitmap) {
            throw Exception(ET_OUT_OF_MEMORY, "");
        }
        pitch = static_cast<int>(FreeImage_GetPitch(bitmap.get()));
        bytesPerPixel = static_cast<std::uint8_t>(FreeImage_GetBPP(bitmap.get()) / 8);
        pixels = FreeImage_GetBits(bitmap.get());
        return;
    }
    if (components == 0 || size == 0) {
        throw Exception("An unknown error occurred",
                        "INTERNAL ERROR: Invalid parameters passed to ProcessingEngine::ImageCPU::ImageCPU.");
    }
    const std::uint64_t rowBytes = width * components * size;
    if (rowBytes > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ||
        (height > 0 && rowBytes > std::numeric_limits<std::size_t>::max() / height)) {
        throw Exception(ET_OUT_OF_MEMORY, "");
    }
    try {
        plainPixels.resize(static_cast<std::size_t>(rowBytes * height));
    } catch (const std::bad_alloc&) {
        throw Exception(ET_OUT_OF_MEMORY, "");
    }
    pitch = static_cast<int>(rowBytes);
    bytesPerPixel = static_cast<std::uint8_t>(components * size);
    pixels = plainPixels.data();
}

void ImageCPU::loadFile(const std::string& utf8Path)
{
    // The file goes to the decoder as it is: only its header is read here.
    adoptBitmap(ImageFileReader::decodeFile(utf8Path));
    convertToUsableFormat();
}

void ImageCPU::loadEncoded(const std::vector<std::uint8_t>& encoded, const std::string& fileName)
{
    adoptBitmap(ImageFileReader::decode(encoded.data(), encoded.size(), fileName));
    convertToUsableFormat();
}

void ImageCPU::adoptBitmap(BitmapPointer loaded)
{
    bitmap = std::move(loaded);
    width = FreeImage_GetWidth(bitmap.get());
    height = FreeImage_GetHeight(bitmap.get());
    pixelFormat = pixelFormatOf(bitmap.get());
    elementType = elementTypeOf(bitmap.get());
    pitch = static_cast<int>(FreeImage_GetPitch(bitmap.get()));
    bytesPerPixel = static_cast<std::uint8_t>(FreeImage_GetBPP(bitmap.get()) / 8);
    pixels = FreeImage_GetBits(bitmap.get());
}

void ImageCPU::convertToUsableFormat()
{
    if (pixelFormat != PF_UNKNOWN && elementType != PET_UNKNOWN) {
        return;
    }
    BitmapPointer converted(FreeImage_ConvertTo32Bits(bitmap.get()));
    if (!converted) {
        throw FileLoadException(FileLoadException::UNKNOWN,
                                "INTERNAL ERROR: Could not convert the image to a usable format");
    }
    adoptBitmap(std::move(converted));
}

std::shared_ptr<Image> ImageCPU::createImage(unsigned width, unsigned height, PixelFormat pixelFormat,
                                             PixelElementType elementType, std::shared_ptr<RGBColourSpace> colourSpace)
{
    return std::make_shared<ImageCPU>(width, height, pixelFormat, elementType, std::move(colourSpace));
}

bool ImageCPU::canSaveDirectly(int fif)
{
    ImageCPUUseHandle use(*this);
    return canSaveDirectlyUnlocked(fif);
}

bool ImageCPU::canSaveDirectlyUnlocked(int fif) const
{
    return bitmap && canFreeImageExport(bitmap.get(), static_cast<FREE_IMAGE_FORMAT>(fif));
}

FIBITMAP* ImageCPU::bitmapInFreeImageOrder(BitmapPointer& swappedCopy) const
{
    const int red = redComponentIndex(pixelFormat);
    if (red < 0) {
        return bitmap.get();
    }
    // FreeImage's own red position: FI_RGBA_RED for 8-bit bitmaps (2 on
    // little-endian machines, where it stores blue first), 0 for the 16-bit
    // and float colour types on every platform.
    const bool byteBitmap = FreeImage_GetImageType(bitmap.get()) == FIT_BITMAP;
    const int freeImageRed = byteBitmap ? FI_RGBA_RED : 0;
    if (red == freeImageRed) {
        return bitmap.get();
    }
    swappedCopy.reset(FreeImage_Clone(bitmap.get()));
    if (!swappedCopy) {
        throw FileSaveException(kSaveFailedTitle, "", kSaveFailed);
    }
    const unsigned size = componentSize(elementType);
    const unsigned step = bytesPerPixel;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* pixel = FreeImage_GetScanLine(swappedCopy.get(), static_cast<int>(y));
        for (std::uint32_t x = 0; x < width; ++x, pixel += step) {
            std::swap_ranges(pixel, pixel + size, pixel + 2 * size);
        }
    }
    return swappedCopy.get();
}

namespace
{
/// Whether FreeImage's JPEG writer would write nothing but the picture and
/// its resolution for this bitmap: no comments, Exif, IPTC, XMP or colour
/// profile to carry, no thumbnail.
bool carriesNoMarkers(FIBITMAP* bitmap)
{
    for (int model = FIMD_COMMENTS; model <= FIMD_EXIF_RAW; ++model) {
        if (FreeImage_GetMetadataCount(static_cast<FREE_IMAGE_MDMODEL>(model), bitmap) != 0)
            return false;
    }
    const FIICCPROFILE* profile = FreeImage_GetICCProfile(bitmap);
    return (!profile || profile->size == 0) && !FreeImage_GetThumbnail(bitmap);
}

/// The 24-bit picture as the portable-map member of `depth` holds it: a grey
/// copy for a greymap, a black-and-white one for a bitmap (error diffusion,
/// so that a photograph keeps its tones; 1 is black, as the format has it).
/// Null when FreeImage cannot make it.
FIBITMAP* portableMapCopy(FIBITMAP* picture, unsigned depth)
{
    BitmapMemory::Pointer grey(FreeImage_ConvertToGreyscale(picture));
    if (!grey || depth == 8) {
        return grey.release();
    }
    BitmapMemory::Pointer blackAndWhite(FreeImage_Dither(grey.get(), FID_FS));
    RGBQUAD* palette = blackAndWhite ? FreeImage_GetPalette(blackAndWhite.get()) : nullptr;
    if (!palette || !FreeImage_Invert(blackAndWhite.get())) {
        return nullptr;
    }
    palette[0] = RGBQUAD{255, 255, 255, 0};
    palette[1] = RGBQUAD{0, 0, 0, 0};
    return blackAndWhite.release();
}

/// A JPEG of an 8-bit colour bitmap through the row encoder, which takes the
/// rows in the image's own component order: no swapped or narrowed copy of
/// the picture is made. The bytes equal FreeImage's for the same quality.
void saveJPEGRows(FIBITMAP* bitmap, PixelFormat format, int quality, InRAMImageFile& file)
{
    const auto dotsPerInch = [](unsigned dotsPerMetre) { return static_cast<unsigned>(0.5 + 0.0254 * dotsPerMetre); };
    FIMEMORY* memory = file.getMemory();
    JPEGRowEncoder::encodeBottomUp(
        FreeImage_GetBits(bitmap), static_cast<int>(FreeImage_GetPitch(bitmap)), FreeImage_GetWidth(bitmap),
        FreeImage_GetHeight(bitmap), format, quality, dotsPerInch(FreeImage_GetDotsPerMeterX(bitmap)),
        dotsPerInch(FreeImage_GetDotsPerMeterY(bitmap)), [memory](const std::uint8_t* data, std::size_t size) {
            return FreeImage_WriteMemory(data, 1, static_cast<unsigned>(size), memory) == size;
        });
}
} // namespace

std::shared_ptr<InRAMImageFile> ImageCPU::saveToMemory(int fif, int flags)
{
    auto file = std::make_shared<InRAMImageFile>();
    ImageCPUUseHandle use(*this);
    const auto format = static_cast<FREE_IMAGE_FORMAT>(fif);
    if (format == FIF_JPEG && flags == 0) {
        flags = 86;
    }
    // Plain arrays hold layouts FreeImage has no bitmap type for: no format
    // can take them.
    if (!bitmap) {
        throw FileSaveException(kCannotHoldTitle, "", kSaveCannotHold);
    }
    if (format == FIF_JPEG && JPEGRowEncoder::takesFlags(flags) &&
        JPEGRowEncoder::canEncode(pixelFormat, elementType) && carriesNoMarkers(bitmap.get())) {
        saveJPEGRows(bitmap.get(), pixelFormat, flags, *file);
        return file;
    }
    BitmapPointer swapped;
    FIBITMAP* source = bitmapInFreeImageOrder(swapped);
    if (canSaveDirectlyUnlocked(fif)) {
        if (FreeImage_SaveToMemory(format, source, file->getMemory(), flags)) {
            return file;
        }
        // A plugin may claim a depth and still refuse the bitmap (FreeImage's
        // JPEG writer takes 32 bits only as CMYK): the 24-bit copy may still
        // go, into a fresh stream.
        if (FreeImage_GetImageType(source) == FIT_BITMAP && FreeImage_GetBPP(source) == 24) {
            throw FileSaveException(kSaveFailedTitle, "", kSaveFailed);
        }
        file = std::make_shared<InRAMImageFile>();
    }
    if (const BitmapPointer wide{wideCopy(source, format)}) {
        if (!FreeImage_SaveToMemory(format, wide.get(), file->getMemory(), flags)) {
            throw FileSaveException(kSaveFailedTitle, "", kSaveFailed);
        }
        return file;
    }
    FIBITMAP* convertedBitmap = nullptr;
    const ConversionResult result = convertTo24Bits(source, convertedBitmap);
    const BitmapPointer converted(convertedBitmap);
    if (result == ConversionResult::Unsupported) {
        throw FileSaveException(kCannotHoldTitle, "", kSaveCannotHold);
    }
    if (result == ConversionResult::Failed) {
        throw FileSaveException(kSaveFailedTitle, "", kSaveFailed);
    }
    FIBITMAP* encodable = converted.get();
    BitmapPointer formatCopy;
    if (const unsigned depth = portableMapDepth(format); depth && depth != 24) {
        formatCopy.reset(portableMapCopy(encodable, depth));
        if (!formatCopy) {
            throw FileSaveException(kSaveFailedTitle, "", kSaveFailed);
        }
        encodable = formatCopy.get();
    } else if (!canFreeImageExport(encodable, format)) {
        // Formats that take no 24-bit picture get the nearest they do take:
        // float RGB for the floating-point ones (OpenEXR), a 256-colour
        // palette for the paletted ones (GIF).
        formatCopy.reset(FreeImage_ConvertToRGBF(encodable));
        if (!formatCopy || !canFreeImageExport(formatCopy.get(), format)) {
            formatCopy.reset(FreeImage_ColorQuantize(encodable, FIQ_WUQUANT));
        }
        if (!formatCopy || !canFreeImageExport(formatCopy.get(), format)) {
            throw FileSaveException(kCannotHoldTitle, "", kSaveCannotHold);
        }
        encodable = formatCopy.get();
    }
    if (!FreeImage_SaveToMemory(format, encodable, file->getMemory(), flags)) {
        throw FileSaveException(kSaveFailedTitle, "", kSaveFailed);
    }
    return file;
}

namespace
{
/// What the pixels of an 8-bit four-component picture need of a file.
struct PixelNeeds
{
    bool grey = true;          ///< red, green and blue equal in every pixel
    bool blackAndWhite = true; ///< grey, and every pixel 0 or 255
    bool opaque = true;        ///< alpha 255 in every pixel
};

PixelNeeds needsOf(const std::uint8_t* bottomRow, int pitch, std::uint32_t width, std::uint32_t height)
{
    PixelNeeds needs;
    for (std::uint32_t y = 0; y < height && (needs.grey || needs.opaque); ++y) {
        const std::uint8_t* pixel = bottomRow + static_cast<std::ptrdiff_t>(y) * pitch;
        for (std::uint32_t x = 0; x < width; ++x, pixel += 4) {
            if (pixel[0] != pixel[1] || pixel[1] != pixel[2]) {
                needs.grey = false;
            } else if (pixel[0] != 0 && pixel[0] != 255) {
                needs.blackAndWhite = false;
            }
            if (pixel[3] != 255) {
                needs.opaque = false;
            }
        }
    }
    needs.blackAndWhite = needs.blackAndWhite && needs.grey;
    return needs;
}

/// The layouts narrower than 8-bit colour with alpha, narrowest first.
enum class OwnBands
{
    BlackAndWhite, ///< 1 bit, 0 black
    Grey,          ///< 8 bits, a grey ramp
    GreyWithAlpha, ///< 8 bits each; PNG only, through libpng
    Colour         ///< 24 bits
};

unsigned bitsOf(OwnBands bands)
{
    switch (bands) {
    case OwnBands::BlackAndWhite:
        return 1;
    case OwnBands::Grey:
        return 8;
    case OwnBands::GreyWithAlpha:
        return 16;
    case OwnBands::Colour:
        return 24;
    }
    return 0;
}

/// The picture's pixels in `bands` (1, 8 or 24 bits) as FreeImage holds
/// them; `red` is the index of red among its four components. Null when the
/// memory cannot be had.
FIBITMAP* ownBandsCopy(OwnBands bands, const std::uint8_t* bottomRow, int pitch, std::uint32_t width,
                       std::uint32_t height, int red)
{
    const unsigned bits = bitsOf(bands);
    BitmapMemory::Pointer copy(
        bits == 24 ? FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 24, FI_RGBA_RED_MASK,
                                        FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK)
                   : FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), static_cast<int>(bits)));
    if (!copy) {
        return nullptr;
    }
    if (bits < 24) {
        RGBQUAD* palette = FreeImage_GetPalette(copy.get());
        const unsigned entries = 1u << bits;
        for (unsigned i = 0; i < entries; ++i) {
            const auto level = static_cast<BYTE>(i * 255 / (entries - 1));
            palette[i] = RGBQUAD{level, level, level, 0};
        }
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* pixel = bottomRow + static_cast<std::ptrdiff_t>(y) * pitch;
        BYTE* line = FreeImage_GetScanLine(copy.get(), static_cast<int>(y));
        for (std::uint32_t x = 0; x < width; ++x, pixel += 4) {
            switch (bands) {
            case OwnBands::BlackAndWhite:
                if (pixel[0] != 0) {
                    line[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
                }
                break;
            case OwnBands::Grey:
                line[x] = pixel[0];
                break;
            default:
                line[3 * x + FI_RGBA_RED] = pixel[red];
                line[3 * x + FI_RGBA_GREEN] = pixel[1];
                line[3 * x + FI_RGBA_BLUE] = pixel[2 - red];
                break;
            }
        }
    }
    return copy.release();
}
/// A narrowed copy of a picture, with the picture's resolution, encoded.
std::shared_ptr<InRAMImageFile> savedCopy(FIBITMAP* copy, FREE_IMAGE_FORMAT format, unsigned dotsX, unsigned dotsY,
                                          int flags)
{
    FreeImage_SetDotsPerMeterX(copy, dotsX);
    FreeImage_SetDotsPerMeterY(copy, dotsY);
    auto file = std::make_shared<InRAMImageFile>();
    if (!FreeImage_SaveToMemory(format, copy, file->getMemory(), flags)) {
        throw FileSaveException(kSaveFailedTitle, "", kSaveFailed);
    }
    return file;
}
} // namespace

std::shared_ptr<InRAMImageFile> ImageCPU::saveToMemoryInOwnBands(int fif, int flags)
{
    const auto format = static_cast<FREE_IMAGE_FORMAT>(fif);
    {
        ImageCPUUseHandle use(*this);
        const bool widened = bitmap && elementType == PET_UINT8 && (pixelFormat == PF_RGBA || pixelFormat == PF_BGRA);
        // JPEG keeps its own road and quality; a portable map holds what its
        // name says.
        if (widened && format != FIF_JPEG && portableMapDepth(format) == 0) {
            const PixelNeeds needs = needsOf(pixels, pitch, width, height);
            std::vector<OwnBands> candidates;
            if (needs.blackAndWhite && needs.opaque) {
                candidates.push_back(OwnBands::BlackAndWhite);
            }
            if (needs.grey) {
                candidates.push_back(needs.opaque ? OwnBands::Grey : OwnBands::GreyWithAlpha);
            }
            if (needs.opaque) {
                candidates.push_back(OwnBands::Colour);
            }
            const unsigned dotsX = FreeImage_GetDotsPerMeterX(bitmap.get());
            const unsigned dotsY = FreeImage_GetDotsPerMeterY(bitmap.get());
            for (const OwnBands bands : candidates) {
                if (bands == OwnBands::GreyWithAlpha) {
                    // FreeImage writes no grey with alpha; TIFF and the
                    // others then take colour with alpha, as before. (A
                    // grey-with-alpha TIFF would not come back whole: the
                    // image library reads one as grey and drops its alpha.)
                    if (format != FIF_PNG) {
                        continue;
                    }
                    auto file = std::make_shared<InRAMImageFile>();
                    if (!PNGGreyAlphaEncoder::encode(pixels, pitch, width, height, 0, dotsX, dotsY,
                                                     file->getMemory())) {
                        throw FileSaveException(kSaveFailedTitle, "", kSaveFailed);
                    }
                    return file;
                }
                if (!FreeImage_FIFSupportsWriting(format) ||
                    !FreeImage_FIFSupportsExportBPP(format, static_cast<int>(bitsOf(bands)))) {
                    continue;
                }
                const BitmapPointer copy(
                    ownBandsCopy(bands, pixels, pitch, width, height, redComponentIndex(pixelFormat)));
                if (!copy) {
                    throw FileSaveException(kSaveFailedTitle, "", kSaveFailed);
                }
                return savedCopy(copy.get(), format, dotsX, dotsY, flags);
            }
        }
        // A 16-bit grey picture (which the image library widens to colour
        // with alpha when it reads one with alpha) goes back as 16-bit grey,
        // with its alpha where the format can take it.
        if (bitmap && elementType == PET_UINT16 && pixelFormat == PF_RGBA &&
            (format == FIF_PNG || format == FIF_TIFF)) {
            bool grey = true;
            bool opaque = true;
            for (std::uint32_t y = 0; y < height && grey; ++y) {
                const auto* pixel =
                    reinterpret_cast<const std::uint16_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
                for (std::uint32_t x = 0; x < width; ++x, pixel += 4) {
                    grey = grey && pixel[0] == pixel[1] && pixel[1] == pixel[2];
                    opaque = opaque && pixel[3] == 0xFFFF;
                }
            }
            const unsigned dotsX = FreeImage_GetDotsPerMeterX(bitmap.get());
            const unsigned dotsY = FreeImage_GetDotsPerMeterY(bitmap.get());
            if (grey && !opaque && format == FIF_PNG) {
                auto file = std::make_shared<InRAMImageFile>();
                if (!PNGGreyAlphaEncoder::encode16(reinterpret_cast<const std::uint16_t*>(pixels), pitch, width, height,
                                                   dotsX, dotsY, file->getMemory())) {
                    throw FileSaveException(kSaveFailedTitle, "", kSaveFailed);
                }
                return file;
            }
            if (grey && opaque) {
                const BitmapPointer copy(
                    FreeImage_AllocateT(FIT_UINT16, static_cast<int>(width), static_cast<int>(height)));
                if (!copy) {
                    throw FileSaveException(kSaveFailedTitle, "", kSaveFailed);
                }
                for (std::uint32_t y = 0; y < height; ++y) {
                    const auto* pixel =
                        reinterpret_cast<const std::uint16_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
                    auto* line =
                        reinterpret_cast<std::uint16_t*>(FreeImage_GetScanLine(copy.get(), static_cast<int>(y)));
                    for (std::uint32_t x = 0; x < width; ++x, pixel += 4) {
                        line[x] = pixel[0];
                    }
                }
                return savedCopy(copy.get(), format, dotsX, dotsY, flags);
            }
        }
    }
    return saveToMemory(fif, flags);
}

void ImageCPU::drawGL(double x, double y, double scaleX, double scaleY)
{
    ImageCPUUseHandle use(*this);
    if (!pixels) {
        return;
    }
    PixelDrawState state(x, y, nullptr);
    glPixelZoom(static_cast<GLfloat>(scaleX), static_cast<GLfloat>(scaleY));
    setUnpackRows(pitch, static_cast<GLint>(width), 0, 0);
    glDrawPixels(static_cast<GLsizei>(width), static_cast<GLsizei>(height), pixelFormat, elementType, pixels);
}

void ImageCPU::drawGL(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY, double scaleX,
                      double scaleY)
{
    if (scaleX < kMinimumScale || scaleY < kMinimumScale) {
        return;
    }
    ImageCPUUseHandle use(*this);
    if (srcX < 0.0) {
        const double columns = std::ceil(dstW + srcX * scaleX);
        if (columns < 1.0) {
            return;
        }
        dstX -= srcX * scaleX;
        dstW = columns;
        srcX = 0.0;
    }
    if (srcY < 0.0) {
        const double rows = std::ceil(dstH + srcY * scaleY);
        if (rows < 1.0) {
            return;
        }
        dstY -= srcY * scaleY;
        dstH = rows;
        srcY = 0.0;
    }
    const double availableColumns = std::ceil(static_cast<double>(width) - srcX);
    const double availableRows = std::ceil(static_cast<double>(height) - srcY);
    if (availableColumns < 1.0 || availableRows < 1.0) {
        return;
    }
    double columns = std::ceil(dstW / scaleX + fraction(srcX));
    double rows = std::ceil(dstH / scaleY + fraction(srcY));
    if (availableColumns < columns) {
        columns = availableColumns;
        scaleX = dstW / availableColumns;
    }
    if (availableRows < rows) {
        rows = availableRows;
        scaleY = dstH / availableRows;
    }
    if (columns < 1.0 || rows < 1.0) {
        return;
    }
    const PixelBox destination{toGLint(dstX), toGLint(dstY), toGLint(dstW + fraction(dstX) + 0.5),
                               toGLint(dstH + fraction(dstY) + 0.5)};
    PixelDrawState state(dstX - fraction(srcX) * scaleX, dstY - fraction(srcY) * scaleY, &destination);
    glPixelZoom(static_cast<GLfloat>(scaleX), static_cast<GLfloat>(scaleY));
    setUnpackRows(pitch, static_cast<GLint>(width), static_cast<GLint>(wholePart(srcX)),
                  static_cast<GLint>(wholePart(srcY)));
    glDrawPixels(static_cast<GLsizei>(columns), static_cast<GLsizei>(rows), pixelFormat, elementType, pixels);
}

void ImageCPU::drawGLMatrix2x2(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY,
                               const double matrix[4], double scale, bool clip)
{
    if (!(dstW > 0.0) || !(dstH > 0.0) || scale < kMinimumScale) {
        return;
    }
    double sourceW = dstW / scale;
    double sourceH = dstH / scale;
    if (srcX < 0.0) {
        if (-srcX >= sourceW) {
            return;
        }
        sourceW += srcX;
        dstW = std::ceil(sourceW * scale);
        dstX -= srcX * scale;
        srcX = 0.0;
    }
    if (srcY < 0.0) {
        if (-srcY >= sourceH) {
            return;
        }
        sourceH += srcY;
        dstH = std::ceil(sourceH * scale);
        dstY -= srcY * scale;
        srcY = 0.0;
    }
    if (srcX + sourceW > width) {
        if (srcX >= width) {
            return;
        }
        dstW = std::ceil((width - srcX) * scale);
    }
    if (srcY + sourceH > height) {
        if (srcY >= height) {
            return;
        }
        dstH = std::ceil((height - srcY) * scale);
    }
    // The source rectangle with a margin of one pixel for the fractions, kept
    // to the image: nothing beyond it can be copied (and at tiny scales the
    // rounded destination size would ask for a vast rectangle).
    const auto stagingW = static_cast<unsigned>(
        std::min(wholePart(dstW / scale + fraction(srcX) + 1.0), static_cast<double>(width) - wholePart(srcX)));
    const auto stagingH = static_cast<unsigned>(
        std::min(wholePart(dstH / scale + fraction(srcY) + 1.0), static_cast<double>(height) - wholePart(srcY)));
    const std::shared_ptr<ImageGPU> staging = ImageBufferCache<ImageGPU>::getInstance()->getImageBuffer(
        pixelFormat, stagingW, stagingH, elementType, false, std::shared_ptr<ImageBufferCacheContext<ImageGPU>>());
    staging->copyRegion(*this, static_cast<int>(wholePart(srcX)), static_cast<int>(wholePart(srcY)),
                        static_cast<int>(stagingW), static_cast<int>(stagingH), 0, 0);
    staging->drawGLMatrix2x2(fraction(srcX), fraction(srcY), dstW, dstH, dstX, dstY, matrix, scale, clip);
}

void ImageCPU::copy(Image& source)
{
    if (auto* cpu = dynamic_cast<ImageCPU*>(&source)) {
        copyFromImageCPU(*cpu);
        return;
    }
    if (auto* gpu = dynamic_cast<ImageGPU*>(&source)) {
        copyFromImageGPU(*gpu);
        return;
    }
    if (copyFromTiledOrMipMapped(source))
        return;
    throw Exception(ET_INVALID_PARAMETERS, "Attempted to copy an image of unknown type to an ImageCPU");
}

void ImageCPU::copyRegion(Image& source, int srcX, int srcY, int width, int height, int dstX, int dstY)
{
    if (auto* cpu = dynamic_cast<ImageCPU*>(&source)) {
        copyRegionFromImageCPU(*cpu, srcX, srcY, width, height, dstX, dstY);
        return;
    }
    if (auto* gpu = dynamic_cast<ImageGPU*>(&source)) {
        copyRegionFromImageGPU(*gpu, srcX, srcY, width, height, dstX, dstY);
        return;
    }
    if (copyRegionFromTiled(source, srcX, srcY, width, height, dstX, dstY))
        return;
    throw Exception(ET_INVALID_PARAMETERS, "Attempted to copy a TiledImage of unknown type to an ImageCPU");
}

void ImageCPU::clear()
{
    ImageCPUWriteHandle write(*this);
    if (pixels) {
        std::memset(pixels, 0, static_cast<std::size_t>(pitch) * height);
    }
}

void ImageCPU::copyFromImageCPU(ImageCPU& source)
{
    if (source.width != width || source.height != height || source.pitch != pitch ||
        source.pixelFormat != pixelFormat || source.elementType != elementType) {
        throw Exception(kMismatchTitle,
                        "Image dimensions and pixel format/type do not match. Cannot perform a simple copy.");
    }
    {
        ImageCPUWriteHandle write(*this);
        ImageCPUUseHandle read(source);
        if (&source != this && pixels) {
            std::memcpy(pixels, source.pixels, static_cast<std::size_t>(pitch) * height);
        }
    }
    setColourSpace(source.getColourSpace());
}

void ImageCPU::copyRegionFromImageCPU(ImageCPU& source, int srcX, int srcY, int width, int height, int dstX, int dstY)
{
    if (source.pixelFormat != pixelFormat || source.elementType != elementType) {
        throw Exception(kMismatchTitle, "Image pixel format/type do not match. Cannot perform a simple copy.");
    }
    const ClippedRegion region = clipRegion("ProcessingEngine::ImageCPU::copyRegionFromImageCPU", srcX, srcY, width,
                                            height, dstX, dstY, source.width, source.height, this->width, this->height);
    {
        ImageCPUWriteHandle write(*this);
        ImageCPUUseHandle read(source);
        if (!region.empty()) {
            const std::size_t rowBytes = static_cast<std::size_t>(region.width) * bytesPerPixel;
            // Within one image a later row may be the source of an earlier
            // one: walk the rows away from the side the copy moves towards.
            const bool upwards = !(&source == this && region.dstY > region.srcY);
            for (std::int64_t i = 0; i < region.height; ++i) {
                const std::int64_t r = upwards ? i : region.height - 1 - i;
                const std::uint8_t* in =
                    source.pixels + (region.srcY + r) * source.pitch + region.srcX * source.bytesPerPixel;
                std::uint8_t* out = pixels + (region.dstY + r) * pitch + region.dstX * bytesPerPixel;
                std::memmove(out, in, rowBytes);
            }
        }
    }
    setColourSpace(source.getColourSpace());
}

void ImageCPU::copyFromImageGPU(ImageGPU& source)
{
    if (source.getWidth() != width || source.getHeight() != height) {
        throw Exception(kMismatchTitle,
                        "Image dimensions and pixel format/type do not match. Cannot perform a simple copy.");
    }
    checkGLContext();
    {
        ImageCPUWriteHandle write(*this);
        // The texture bit keeps the caller's active unit and binding, which
        // binding the source to unit 0 changes.
        GLAttribScope state(GL_ENABLE_BIT | GL_PIXEL_MODE_BIT | GL_TEXTURE_BIT, GL_CLIENT_PIXEL_STORE_BIT);
        ImageGPUUseHandle read(source);
        read.bindTexture(GL_TEXTURE0);
        glEnable(source.getTarget());
        setPackRows(pitch, bytesPerPixel);
        glGetTexImage(source.getTarget(), 0, pixelFormat, elementType, pixels);
        throwGLError();
    }
    setColourSpace(source.getColourSpace());
}

void ImageCPU::copyRegionFromImageGPU(ImageGPU& source, int srcX, int srcY, int width, int height, int dstX, int dstY)
{
    const ClippedRegion region =
        clipRegion("ProcessingEngine::ImageCPU::copyRegionFromImageGPU", srcX, srcY, width, height, dstX, dstY,
                   source.getWidth(), source.getHeight(), this->width, this->height);
    {
        ImageCPUWriteHandle write(*this);
        if (!region.empty()) {
            checkGLContext();
            GLFrameBuffer frameBuffer(0, 0, static_cast<int>(source.getWidth()), static_cast<int>(source.getHeight()),
                                      0, GL_RGBA);
            GLFrameBufferUseHandle drawing(frameBuffer);
            // Attaching locks the source exclusively: a modification in its
            // sync group.
            ImageGPUWriteHandle attached(source);
            attached.attachToFrameBuffer(&drawing);
            GLAttribScope state(GL_PIXEL_MODE_BIT, GL_CLIENT_PIXEL_STORE_BIT);
            setPackRows(pitch, bytesPerPixel);
            glReadPixels(static_cast<GLint>(region.srcX), static_cast<GLint>(region.srcY),
                         static_cast<GLsizei>(region.width), static_cast<GLsizei>(region.height), pixelFormat,
                         elementType, pixels + region.dstY * pitch + region.dstX * bytesPerPixel);
            throwGLError();
        }
    }
    setColourSpace(source.getColourSpace());
}

// ---- Copies from tiled images and copies through the graphics card

namespace
{
/// Copies a clipped rectangle of a tiled image into `destination` tile by
/// tile; `Tile` is the class the tiles must have.
template <class Tile>
void copyTilesInto(TiledImage& source, ImageCPU& destination, std::int64_t srcX, std::int64_t srcY, std::int64_t width,
                   std::int64_t height, std::int64_t dstX, std::int64_t dstY, const char* operation)
{
    const std::int64_t sourceWidth = source.getWidth();
    const std::int64_t sourceHeight = source.getHeight();
    if (width <= 0 || height <= 0 || srcX >= sourceWidth || srcY >= sourceHeight)
        return;
    width = std::min(width, sourceWidth - srcX);
    height = std::min(height, sourceHeight - srcY);
    if (dstX < 0) {
        if (-dstX >= width)
            return;
        srcX -= dstX;
        width += dstX;
        dstX = 0;
    }
    if (dstY < 0) {
        if (-dstY >= height)
            return;
        srcY -= dstY;
        height += dstY;
        dstY = 0;
    }
    width = std::min(width, std::int64_t{destination.getWidth()} - dstX);
    height = std::min(height, std::int64_t{destination.getHeight()} - dstY);
    if (width < 1 || height < 1)
        return;

    const std::int64_t stepX = source.getStepX();
    const std::int64_t stepY = source.getStepY();
    const auto firstColumn = static_cast<std::uint32_t>(srcX / stepX);
    const auto firstRow = static_cast<std::uint32_t>(srcY / stepY);
    const auto lastColumn = static_cast<std::uint32_t>((srcX + width - 1) / stepX);
    const auto lastRow = static_cast<std::uint32_t>((srcY + height - 1) / stepY);
    source.calcTileArrayIndex(firstColumn, firstRow);
    source.calcTileArrayIndex(lastColumn, lastRow);

    // Only the tiles' own parts (local columns below stepX, rows below
    // stepY) are read, never their borders.
    std::int64_t curDstY = dstY;
    std::int64_t remainingH = height;
    for (std::uint32_t r = firstRow; r <= lastRow && remainingH > 0; ++r) {
        const std::int64_t yIn = r == firstRow ? srcY - std::int64_t{r} * stepY : 0;
        std::int64_t curDstX = dstX;
        std::int64_t remainingW = width;
        std::int64_t rowH = 0;
        for (std::uint32_t c = firstColumn; c <= lastColumn && remainingW > 0; ++c) {
            const std::shared_ptr<Image> tile = source.getTile(c, r, TA_READ);
            if (!dynamic_cast<Tile*>(tile.get()))
                throw Exception(ET_INVALID_PARAMETERS,
                                std::string("A tile of the wrong class was passed to ") + operation);
            if (c == firstColumn)
                rowH = std::min(std::min<std::int64_t>(tile->getHeight(), stepY) - yIn, remainingH);
            const std::int64_t xIn = c == firstColumn ? srcX - std::int64_t{c} * stepX : 0;
            const std::int64_t colW = std::min(std::min<std::int64_t>(tile->getWidth(), stepX) - xIn, remainingW);
            if (colW > 0 && rowH > 0) {
                destination.copyRegion(*tile, static_cast<int>(xIn), static_cast<int>(yIn), static_cast<int>(colW),
                                       static_cast<int>(rowH), static_cast<int>(curDstX), static_cast<int>(curDstY));
            }
            curDstX += colW;
            remainingW -= colW;
        }
        curDstY += rowH;
        remainingH -= rowH;
    }
}

/// Region arguments of `copyRegion` as the tiled copies take them: a
/// negative source corner skips columns and rows of both images.
bool normaliseRegion(int& srcX, int& srcY, int& width, int& height, int& dstX, int& dstY)
{
    if (width < 0 || height < 0)
        throw Exception(ET_INVALID_PARAMETERS, "Negative region size passed to ProcessingEngine::ImageCPU::copyRegion");
    if (srcX < 0) {
        width += srcX;
        dstX -= srcX;
        srcX = 0;
    }
    if (srcY < 0) {
        height += srcY;
        dstY -= srcY;
        srcY = 0;
    }
    return width > 0 && height > 0;
}
} // namespace

void ImageCPU::copyFromTiledImageCPU(TiledImage& source, ImageCPU& destination, unsigned srcX, unsigned srcY,
                                     unsigned width, unsigned height, int dstX, int dstY)
{
    copyTilesInto<ImageCPU>(source, destination, srcX, srcY, width, height, dstX, dstY,
                            "ProcessingEngine::ImageCPU::copyFromTiledImageCPU");
}

void ImageCPU::copyFromTiledImageGPU(TiledImage& source, ImageCPU& destination, unsigned srcX, unsigned srcY,
                                     unsigned width, unsigned height, int dstX, int dstY)
{
    copyTilesInto<ImageGPU>(source, destination, srcX, srcY, width, height, dstX, dstY,
                            "ProcessingEngine::ImageCPU::copyFromTiledImageGPU");
}

bool ImageCPU::copyFromTiledOrMipMapped(Image& source)
{
    if (auto* tiledCPU = dynamic_cast<TiledImageCPU*>(&source)) {
        copyFromTiledImageCPU(*tiledCPU, *this, 0, 0, tiledCPU->getWidth(), tiledCPU->getHeight(), 0, 0);
        return true;
    }
    if (auto* tiledGPU = dynamic_cast<TiledImageGPU*>(&source)) {
        // Tile by tile straight into this image: no tiled CPU copy of the
        // whole picture in between.
        if (tiledGPU->getWidth() != width || tiledGPU->getHeight() != height) {
            TiledImageCPU readBack(*tiledGPU);
            copyFromTiledImageCPU(readBack, *this, 0, 0, readBack.getWidth(), readBack.getHeight(), 0, 0);
            return true;
        }
        TiledImageGPUReadBack::copy(*tiledGPU, *this, 0, 0, width, height, 0, 0);
        return true;
    }
    if (auto* mipMapped = dynamic_cast<MipMappedImage*>(&source)) {
        copy(*mipMapped->getLevel0());
        return true;
    }
    return false;
}

bool ImageCPU::copyRegionFromTiled(Image& source, int srcX, int srcY, int width, int height, int dstX, int dstY)
{
    auto* tiledCPU = dynamic_cast<TiledImageCPU*>(&source);
    auto* tiledGPU = dynamic_cast<TiledImageGPU*>(&source);
    if (!tiledCPU && !tiledGPU)
        return false;
    if (!normaliseRegion(srcX, srcY, width, height, dstX, dstY))
        return true;
    if (tiledCPU)
        copyFromTiledImageCPU(*tiledCPU, *this, srcX, srcY, width, height, dstX, dstY);
    else
        copyFromTiledImageGPU(*tiledGPU, *this, srcX, srcY, width, height, dstX, dstY);
    return true;
}

void ImageCPU::copyScaled(Image& source, double scaleX, double scaleY)
{
    copyRegionScaled(source, 0.0, 0.0, source.getWidth(), source.getHeight(), 0, 0, scaleX, scaleY);
    setColourSpace(source.getColourSpace());
}

void ImageCPU::copyRegionScaled(Image& source, double srcX, double srcY, double srcW, double srcH, unsigned dstX,
                                unsigned dstY, double scaleX, double scaleY)
{
    const double regionW = std::ceil(srcW * scaleX);
    const double regionH = std::ceil(srcH * scaleY);
    if (!(regionW >= 1.0 && regionH >= 1.0) || dstX >= width || dstY >= height)
        return;
    TiledImageGPU temporary(width, height, pixelFormat, elementType, false, getColourSpace(), nullptr);
    temporary.copyRegionScaled(source, srcX, srcY, srcW, srcH, dstX, dstY, scaleX, scaleY);
    // Only the rectangle the copy wrote comes back; the temporary's other
    // pixels are undefined. Bounded by this image's size, so the conversions
    // cannot overflow.
    const unsigned w = static_cast<unsigned>(std::min(regionW, static_cast<double>(width - dstX)));
    const unsigned h = static_cast<unsigned>(std::min(regionH, static_cast<double>(height - dstY)));
    copyFromTiledImageGPU(temporary, *this, dstX, dstY, w, h, static_cast<int>(dstX), static_cast<int>(dstY));
    setColourSpace(temporary.getColourSpace());
}

namespace
{
/// The temporary of the transformed copies: one tile as large as the image
/// (every tile renders a transformed copy whole, so one tile does it once);
/// without `clear` it starts as a copy of the image. Empty for an empty
/// image.
std::unique_ptr<TiledImageGPU> makeTransformTarget(ImageCPU& image, bool clear)
{
    if (image.getWidth() == 0 || image.getHeight() == 0)
        return nullptr;
    auto temporary = std::make_unique<TiledImageGPU>(image.getWidth(), image.getHeight(), image.getPixelFormat(),
                                                     image.getPixelElementType(), image.getWidth(), image.getHeight(),
                                                     0, false, image.getColourSpace(), nullptr);
    if (!clear)
        temporary->copy(image);
    return temporary;
}
} // namespace

void ImageCPU::copyTransformed(Image& source, double x, double y, const double matrix[4], double scale, bool clear)
{
    std::unique_ptr<TiledImageGPU> temporary = makeTransformTarget(*this, clear);
    if (!temporary)
        return;
    temporary->copyTransformed(source, x, y, matrix, scale, clear);
    copyFromTiledImageGPU(*temporary, *this, 0, 0, width, height, 0, 0);
}

void ImageCPU::copyRegionTransformed(Image& source, double srcX, double srcY, double srcW, double srcH, double dstX,
                                     double dstY, const double matrix[4], double scale, bool clear)
{
    std::unique_ptr<TiledImageGPU> temporary = makeTransformTarget(*this, clear);
    if (!temporary)
        return;
    temporary->copyRegionTransformed(source, srcX, srcY, srcW, srcH, dstX, dstY, matrix, scale, clear);
    copyFromTiledImageGPU(*temporary, *this, 0, 0, width, height, 0, 0);
}
} // namespace ProcessingEngine
