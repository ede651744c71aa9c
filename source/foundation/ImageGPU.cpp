/*
 * Keeps an image in an OpenGL texture that can be filled from a CPU image, drawn as a textured
 * quad and rendered into. Construction runs through createTexture, which picks target and format,
 * takes or allocates the texture, and deletes it on failure. The drawing methods work out corners
 * and source rectangles and hand them to drawQuad. Copies go the other way round: this texture is
 * attached to a frame buffer and the source draws itself into it, in most cases through runCopy.
 * Overloads without a frame buffer handle make a temporary frame buffer of the image's size.
 * Construction, drawing and copying need a current OpenGL context.
 */
#include "foundation/ImageGPU.h"

#include "foundation/GLAttribScope.h"
#include "foundation/GLCopyState.h"
#include "foundation/GLException.h"
#include "foundation/GLFixedFunctionScope.h"
#include "foundation/GLFrameBuffer.h"
#include "foundation/GLFrameBufferUseHandle.h"
#include "foundation/GLMatrixScope.h"
#include "foundation/GLSupport.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageCPUUseHandle.h"
#include "foundation/ImageGPUWriteHandle.h"
#include "foundation/LockKey.h"
#include "foundation/RGBColourSpace.h"
#include "foundation/TextureSupply.h"

#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ProcessingEngine
{
namespace
{
// Smaller scales draw nothing, because the drawing methods divide by the scale. The less-than test
// turns away zero and negative scales too.
constexpr double kMinScale = 2.220446049250313e-13;

// What a copy changes and has to give back: scissor box and test, viewport, and the current
// colour.
constexpr GLbitfield kCopyAttribs = GL_SCISSOR_BIT | GL_VIEWPORT_BIT | GL_CURRENT_BIT;
// The colour buffer group adds the clear colour, which the clearing copies overwrite.
constexpr GLbitfield kClearingCopyAttribs = kCopyAttribs | GL_COLOR_BUFFER_BIT;

// Rows [first, first + count) of a CPU image of doubles as floats, packed.
std::vector<float> doublesAsFloats(const ImageCPU& source, unsigned first, unsigned count)
{
    // Values in a row, not pixels: 24 bytes a pixel and 100 pixels a row give 24 / 8 * 100 = 300.
    const std::size_t perRow = source.getBytesPerPixel() / sizeof(double) * source.getWidth();
    std::vector<float> floats(perRow * count);
    for (std::uint32_t y = 0; y < count; ++y) {
        // The row index is widened before the multiplication, so the byte offset is computed in
        // pointer width and not in 32 bits.
        const std::uint8_t* row = source.getPixels() + static_cast<std::ptrdiff_t>(first + y) * source.getPitch();
        for (std::size_t i = 0; i < perRow; ++i) {
            double value;
            // Copied bytewise, since a pointer into a byte buffer need not be aligned for a
            // double.
            std::memcpy(&value, row + i * sizeof(double), sizeof(double));
            floats[y * perRow + i] = static_cast<float>(value);
        }
    }
    return floats;
}

// Hands `transfer` rows [first, first + count) of `source` as OpenGL takes
// them (the element type and the first row's address), the unpack state set
// for their layout: rows of the CPU image are `pitch` bytes apart, and
// doubles, which OpenGL takes as no pixel data, are narrowed to floats.
template <class Transfer>
void transferRows(const ImageCPU& source, unsigned first, unsigned count, Transfer transfer)
{
    // The unpack settings are client state, so they are restored on return and do not leak into
    // later uploads.
    GLAttribScope savedStore(0, GL_CLIENT_PIXEL_STORE_BIT);
    if (source.getPixelElementType() == PET_DOUBLE) {
        // Has to live until `transfer` returns: OpenGL reads the client memory during the upload
        // call.
        const std::vector<float> floats = doublesAsFloats(source, first, count);
        // Floats take half the bytes of doubles, and the copy has no padding: 24 bytes a pixel and
        // 100 pixels a row become rows of 24 / 2 * 100 = 1200 bytes.
        setUnpackRows(static_cast<int>(source.getBytesPerPixel() / 2 * source.getWidth()), 0, 0, 0);
        transfer(GLenum(GL_FLOAT), static_cast<const void*>(floats.data()));
    } else {
        const int pitch = source.getPitch();
        const int bytesPerPixel = static_cast<int>(source.getBytesPerPixel());
        // The second argument is the pitch in whole pixels, rounded down: 304 bytes at 3 bytes a
        // pixel give 101. The test keeps a pixel size of zero from dividing.
        setUnpackRows(pitch, bytesPerPixel > 0 ? pitch / bytesPerPixel : 0, 0, 0);
        // The cast needs the enumerators of PixelElementType to have the values of OpenGL's type
        // constants. The pixel formats are passed to the upload calls on the same terms.
        transfer(static_cast<GLenum>(source.getPixelElementType()),
                 static_cast<const void*>(source.getPixels() + static_cast<std::ptrdiff_t>(first) * pitch));
    }
}

bool isPowerOfTwo(unsigned value)
{
    // Subtracting one flips the lowest set bit and those below it, so nothing remains when only
    // one bit was set: 64 & 63 is 0, but 96 & 95 is 64. Zero passes as well.
    return (value & (value - 1)) == 0;
}

GLException unsupportedFormat(PixelFormat pixelFormat, PixelElementType elementType)
{
    // Only built here; the callers throw it, from inside createTexture's try block, so the texture
    // name is released.
    return GLException("The desired image format was unsupported",
                       std::string("OpenGL does not support textures with a pixel format: ") +
                           pixelFormatName(pixelFormat) + ", " + pixelElementTypeName(elementType) + ".",
                       7);
}

/// The pixel format's place in a row of per-component-count choices:
/// 0 grey, 1 colour, 2 colour with alpha; -1 for a format with no texture.
int layoutOf(PixelFormat pixelFormat)
{
    // Component order makes no difference to storage, so RGB and BGR share a place. The order
    // matters again only as the format given to an upload.
    switch (pixelFormat) {
    case PF_GRAYSCALE:
        return 0;
    case PF_RGB:
    case PF_BGR:
        return 1;
    case PF_RGBA:
    case PF_BGRA:
        return 2;
    default:
        return -1;
    }
}
} // namespace

ImageGPU::ImageGPU(unsigned width, unsigned height, PixelFormat pixelFormat, PixelElementType elementType,
                   bool skipParameters, std::shared_ptr<RGBColourSpace> colourSpace)
    : Image(width, height, pixelFormat, elementType, std::move(colourSpace))
{
    // The lambda runs only when no ready-made texture could be taken. With `skipParameters` the
    // texture keeps whatever filter and wrap settings it already has.
    createTexture(
        !skipParameters,
        [&] {
            internalFormat = chooseInternalFormat(pixelFormat, elementType);
            if (internalFormat == 0)
                throw unsupportedFormat(pixelFormat, elementType);
            // A null pointer reserves storage without filling it. The texels are undefined until
            // the image is cleared, uploaded to or copied into.
            glTexImage2D(target, 0, internalFormat, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                         transferFormatOf(internalFormat), GL_UNSIGNED_BYTE, nullptr);
        },
        true);
}

ImageGPU::ImageGPU(ImageCPU& source)
    : Image(source.getWidth(), source.getHeight(), source.getPixelFormat(), source.getPixelElementType(),
            source.getColourSpace())
{
    // Allocation and upload are a single call here, so the lambda has to run; a texture taken
    // ready-made would skip it and leave the pixels out.
    createTexture(true, [&] {
        internalFormat = chooseInternalFormat(pixelFormat, elementType);
        if (internalFormat == 0)
            throw unsupportedFormat(pixelFormat, elementType);

        // Keeps the source in use for as long as its pixel pointer is being read.
        ImageCPUUseHandle use(source);
        transferRows(source, 0, height, [&](GLenum type, const void* pixels) {
            glTexImage2D(target, 0, internalFormat, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                         source.getPixelFormat(), type, pixels);
        });
    });
}

void ImageGPU::uploadRows(ImageCPU& source, unsigned firstRow, unsigned rowCount)
{
    // Size and layout must match exactly: the texture's storage was chosen for them, and the rows
    // are addressed by the same numbers in both images.
    if (source.getWidth() != width || source.getHeight() != height || source.getPixelFormat() != pixelFormat ||
        source.getPixelElementType() != elementType)
        throw Exception(ET_INVALID_PARAMETERS, "An image of another size or layout was passed to "
                                               "ProcessingEngine::ImageGPU::uploadRows");
    // Written as a subtraction because firstRow + rowCount could wrap around. With a height of 100
    // and firstRow 90, 20 rows fail since 20 > 10; the first test keeps the subtraction from going
    // below zero.
    if (firstRow > height || rowCount > height - firstRow)
        throw Exception(ET_INVALID_PARAMETERS, "Rows outside the image were passed to "
                                               "ProcessingEngine::ImageGPU::uploadRows");
    // An empty range is valid even at firstRow == height. It takes no lock and leaves the colour
    // space as it was.
    if (rowCount == 0)
        return;
    LockKey key(*this, LT_EXCLUSIVE);
    ImageCPUUseHandle use(source);
    // Gives the caller's texture binding back, also when the error below throws.
    GLAttribScope saved(GL_TEXTURE_BIT);
    glBindTexture(target, texture);
    transferRows(source, firstRow, rowCount, [&](GLenum type, const void* pixels) {
        glTexSubImage2D(target, 0, 0, static_cast<GLint>(firstRow), static_cast<GLsizei>(width),
                        static_cast<GLsizei>(rowCount), source.getPixelFormat(), type, pixels);
    });
    // Checked before the colour space is changed, so a failed upload does not relabel the image.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        throw glErrorException(error);
    // Applies to the whole image even if only some rows were replaced, so rows uploaded in several
    // calls should share one colour space.
    setColourSpace(source.getColourSpace());
}

void ImageGPU::createTexture(bool setParameters, const std::function<void()>& allocate, bool madeAhead)
{
    // Width, height, pixel format and element type must already be set by the base class.
    // `internalFormat` is set either from the supply's format or by `allocate`.
    checkGLContext();
    target = chooseTextureTarget(width, height);
    GLuint taken = 0;
    // The supply is asked only when the caller allows it and one is running. An unsupported format
    // is not requested, so that `allocate` still runs and reports it.
    if (TextureSupply* supply = madeAhead ? TextureSupply::running() : nullptr) {
        const GLint format = chooseInternalFormat(pixelFormat, elementType);
        if (format != 0) {
            // Zero means that the supply had no such texture; a new name is then generated and
            // allocated below.
            taken = supply->take({target, format, transferFormatOf(format), width, height});
            if (taken != 0)
                internalFormat = format;
        }
    }
    if (taken != 0)
        texture = taken;
    else
        generateTexture();
    try {
        // The pushed texture state is popped on every way out.
        GLAttribScope saved(GL_TEXTURE_BIT);
        glEnable(target);
        glBindTexture(target, texture);
        // A taken texture already has storage of this size and format.
        if (taken == 0)
            allocate();
        // Tested before the parameters are set, so that a failed allocation, for want of memory or
        // for too large a size, is reported as such.
        GLenum error = glGetError();
        if (error != GL_NO_ERROR)
            throw glErrorException(error);
        if (setParameters)
            setTextureParameters();
        error = glGetError();
        if (error != GL_NO_ERROR)
            throw glErrorException(error);
    } catch (...) {
        // The destructor does not run for a throwing constructor.
        glDeleteTextures(1, &texture);
        // A texture taken from the supply is deleted too, not handed back. Zero marks that no name
        // is owned any more.
        texture = 0;
        throw;
    }
}

ImageGPU::~ImageGPU()
{
    // The image owns its texture name wherever it came from, so the supply must not keep using one
    // it has handed out.
    if (texture != 0)
        glDeleteTextures(1, &texture);
}

void ImageGPU::generateTexture()
{
    glGenTextures(1, &texture);
}

void ImageGPU::setTextureParameters()
{
    // These calls act on whatever is bound to `target`, so createTexture binds the texture first.
    // Linear minification reads no mipmaps, of which none are made, and the rectangle target does
    // not accept the repeating wrap modes.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Read-backs of any row width then need no padding; a process-wide
    // setting that is deliberately not undone.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

GLenum ImageGPU::chooseTextureTarget(unsigned width, unsigned height)
{
    // The GLEW flags read below stay unset until GLEW is initialised.
    GlewInit();
    // Preferred for every size, powers of two included. Its coordinates are texels, which drawQuad
    // has to allow for.
    if (GLEW_ARB_texture_rectangle || GLEW_EXT_texture_rectangle || GLEW_NV_texture_rectangle)
        return GL_TEXTURE_RECTANGLE_ARB;
    // Without support for other sizes both sides must be powers of two: 256 x 128 is accepted, 640
    // x 480 ends in the exception.
    if ((isPowerOfTwo(width) && isPowerOfTwo(height)) || GLEW_ARB_texture_non_power_of_two || GLEW_VERSION_2_0)
        return GL_TEXTURE_2D;
    throw GLException("A required OpenGL feature is unavailable for your graphics hardware",
                      "Rectangular textures unsupported", 8);
}

GLint ImageGPU::chooseInternalFormat(PixelFormat pixelFormat, PixelElementType elementType)
{
    // Zero is the answer for a format or element type that no texture can hold; callers must test
    // for it before using the result.
    const int layout = layoutOf(pixelFormat);
    if (layout < 0)
        return 0;
    // Grey, colour, colour with alpha.
    static constexpr GLint bytes[3] = {GL_LUMINANCE, GL_RGB, GL_RGBA};
    static constexpr GLint words[3] = {GL_LUMINANCE16, GL_RGB16, GL_RGBA16};
    static constexpr GLint floats[3] = {GL_LUMINANCE32F_ARB, GL_RGB32F_ARB, GL_RGBA32F_ARB};
    switch (elementType) {
    case PET_INT8:
    case PET_UINT8:
        return bytes[layout];
    case PET_UINT16:
        // Every bit of a 16-bit picture kept, in half the memory of floats.
        return words[layout];
    case PET_INT16:
    case PET_INT32:
    case PET_UINT32:
    case PET_FLOAT:
    case PET_DOUBLE:
        // OpenGL converts the integers to floats while uploading (the type's
        // range mapped onto 0 to 1, or -1 to 1 when signed); doubles are
        // narrowed by the upload itself.
        return floats[layout];
    default:
        return 0;
    }
}

PixelElementType ImageGPU::readBackElementType(PixelElementType elementType)
{
    // A double image is stored as floats, and OpenGL has no pixel transfer type for doubles, so it
    // is read back as floats.
    return elementType == PET_DOUBLE ? PET_FLOAT : elementType;
}

GLenum ImageGPU::transferFormatOf(GLint internalFormat)
{
    // Sized formats are reduced to their base format, since glTexImage2D rejects a sized one as
    // the format of the pixel data even when it gets no pixels. The 8-bit choices are base formats
    // already and pass through.
    switch (internalFormat) {
    case GL_LUMINANCE16:
    case GL_LUMINANCE32F_ARB:
        return GL_LUMINANCE;
    case GL_RGB16:
    case GL_RGB32F_ARB:
        return GL_RGB;
    case GL_RGBA16:
    case GL_RGBA32F_ARB:
        return GL_RGBA;
    default:
        return static_cast<GLenum>(internalFormat);
    }
}

bool ImageGPU::isTextureReady(unsigned width, unsigned height, PixelFormat pixelFormat, PixelElementType elementType)
{
    // True means that waiting would gain nothing: the texture is there, no supply runs, or the
    // format is unsupported and construction will throw anyway.
    TextureSupply* supply = TextureSupply::running();
    if (!supply)
        return true;
    const GLint format = chooseInternalFormat(pixelFormat, elementType);
    if (format == 0)
        return true;
    // Must name the same five properties as the request in createTexture, or the answer would be
    // about a different texture.
    return supply->isReady({chooseTextureTarget(width, height), format, transferFormatOf(format), width, height});
}

std::shared_ptr<Image> ImageGPU::createImage(unsigned width, unsigned height, PixelFormat pixelFormat,
                                             PixelElementType elementType, std::shared_ptr<RGBColourSpace> colourSpace)
{
    // The new image has its texture parameters set, but its pixels are undefined.
    return std::make_shared<ImageGPU>(width, height, pixelFormat, elementType, false, std::move(colourSpace));
}

// ---- Drawing

void ImageGPU::drawQuad(double x0, double y0, double ex, double ey, double fx, double fy, double s0, double t0,
                        double s1, double t1, bool clip, double clipX, double clipY, double clipW, double clipH)
{
    // Draws the parallelogram with corner (x0, y0) and edges (ex, ey) and (fx, fy), in viewport
    // pixels. Texel coordinates s0 to s1 run along the first edge and t0 to t1 along the second.
    // The shared lock holds until the draw is issued.
    LockKey key(*this, LT_SHARED);
    // The enable group covers the depth test, the texture target and the scissor test; the scissor
    // box needs its own group, saved only when clipping changes it. The client group covers the
    // vertex arrays.
    GLAttribScope saved(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | (clip ? GL_SCISSOR_BIT : 0), GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisable(GL_DEPTH_TEST);
    glEnable(target);
    glBindTexture(target, texture);

    GLMatrixScope matrices;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    // Makes one unit one pixel, with the origin at the viewport's lower left corner. The call
    // multiplies onto the current matrix, so the projection has to be the identity at this point.
    gluOrtho2D(0.0, viewport[2], 0.0, viewport[3]);
    glMatrixMode(GL_MODELVIEW);

    bool visible = true;
    if (clip) {
        GLint box[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        GLint scissor[4] = {0, 0, 0, 0};
        // Works from the scissor box in force as well as the clip rectangle; when it returns false
        // the quad is not drawn at all.
        visible = scissorRectangle(clipX, clipY, clipW, clipH, box, scissor);
        if (visible) {
            glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
            glEnable(GL_SCISSOR_TEST);
        }
    }

    if (visible) {
        // Texture coordinates of GL_TEXTURE_2D are normalised; those of the
        // rectangle target are texels.
        double sScale = 1.0;
        double tScale = 1.0;
        if (target == GL_TEXTURE_2D) {
            // On a texture 256 wide, texel 128 becomes 0.5; the rectangle target would get 128
            // itself. An empty side keeps the factor 1, avoiding a division by zero.
            sScale = width ? 1.0 / width : 1.0;
            tScale = height ? 1.0 / height : 1.0;
        }
        // The corners go round the outline, as GL_QUADS requires: start, after the first edge,
        // after both, after the second. The coordinates below follow the same order.
        const double vertices[8] = {x0, y0, x0 + ex, y0 + ey, x0 + ex + fx, y0 + ey + fy, x0 + fx, y0 + fy};
        const double coordinates[8] = {s0 * sScale, t0 * tScale, s1 * sScale, t0 * tScale,
                                       s1 * sScale, t1 * tScale, s0 * sScale, t1 * tScale};
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // The arrays are locals, which suffices because glDrawArrays reads client memory before it
        // returns.
        glVertexPointer(2, GL_DOUBLE, 2 * sizeof(double), vertices);
        glTexCoordPointer(2, GL_DOUBLE, 2 * sizeof(double), coordinates);
        glDrawArrays(GL_QUADS, 0, 4);
    }
}

void ImageGPU::drawGL(double x, double y, double scaleX, double scaleY)
{
    drawQuad(x, y, width * scaleX, 0.0, 0.0, height * scaleY, 0.0, 0.0, width, height, false, 0, 0, 0, 0);
}

void ImageGPU::drawGL(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY, double scaleX,
                      double scaleY)
{
    if (scaleX < kMinScale || scaleY < kMinScale)
        return;
    // The source rectangle follows from the destination size: 100 pixels at scale 2 from srcX 10
    // read texels 10 to 60.
    drawQuad(dstX, dstY, dstW, 0.0, 0.0, dstH, srcX, srcY, srcX + dstW / scaleX, srcY + dstH / scaleY, false, 0, 0, 0,
             0);
}

void ImageGPU::drawGLMatrix2x2(double srcX, double srcY, double dstW, double dstH, double dstX, double dstY,
                               const double matrix[4], double scale, bool clip)
{
    if (scale < kMinScale)
        return;
    // The matrix is stored by rows: (x, y) goes to (x * m0 + y * m1, x * m2 + y * m3). The quad's
    // first edge is therefore a multiple of (m0, m2) and its second of (m1, m3).
    const double m0 = matrix[0], m1 = matrix[1], m2 = matrix[2], m3 = matrix[3];
    if (!clip) {
        // Here dstW and dstH are sizes before the matrix is applied, so a rotated quad may reach
        // outside that rectangle.
        drawQuad(dstX, dstY, dstW * m0, dstW * m2, dstH * m1, dstH * m3, srcX, srcY, srcX + dstW / scale,
                 srcY + dstH / scale, false, 0, 0, 0, 0);
        return;
    }
    // The whole image is drawn, placed so that source point (srcX, srcY)
    // lands on (dstX, dstY), and the scissor box cuts the destination out.
    const double w = width * scale;
    const double h = height * scale;
    // With the identity matrix, scale 2, srcX 10 and dstX 30 the image starts at 30 - 20 = 10, and
    // source column 10 lands at 10 + 2 * 10 = 30.
    const double x0 = dstX - scale * (srcX * m0 + srcY * m1);
    const double y0 = dstY - scale * (srcX * m2 + srcY * m3);
    drawQuad(x0, y0, w * m0, w * m2, h * m1, h * m3, 0.0, 0.0, width, height, true, dstX, dstY, dstW, dstH);
}

// ---- Copies

void ImageGPU::copy(Image& source)
{
    // Declared before the handle, so that it is destroyed after it; the handle refers to this
    // frame buffer.
    GLFrameBuffer frameBuffer(0, 0, static_cast<int>(width), static_cast<int>(height), 0, GL_RGBA);
    GLFrameBufferUseHandle handle(frameBuffer);
    GLCopyState state(GL_VIEWPORT_BIT);
    // The overload taking a handle sets no viewport, so a caller with its own handle must set one
    // to match this image.
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    copy(source, &handle);
}

void ImageGPU::copy(Image& source, GLFrameBufferUseHandle* handle)
{
    // Passing null selects the temporary frame buffer. The other overload always comes back with a
    // real handle, so the two do not call each other endlessly.
    if (!handle) {
        copy(source);
        return;
    }
    if (&source == this)
        return; // already holds its own pixels
    // Goes out of scope before the caller's handle does, so the texture is detached while the draw
    // is still begun.
    ImageGPUWriteHandle write(*this);
    write.attachToFrameBuffer(handle);
    // Drawn unscaled from the origin; where a smaller source does not reach, the old pixels stay.
    source.drawGL(0.0, 0.0, 1.0);
    setColourSpace(source.getColourSpace());
}

// Runs the draw of a copy in the state its table row gives: this image
// attached to the handle's frame buffer, no program active, the viewport
// and colour set. A source that is this image is first copied aside, since a
// texture cannot be read while it is being rendered into.
template <class Draw>
void runCopy(ImageGPU& target, Image& source, GLFrameBufferUseHandle& handle, GLbitfield attribs,
             const GLint viewport[4], bool clearFirst, bool scissorToTarget, Draw draw)
{
    std::shared_ptr<Image> aside;
    Image* from = &source;
    if (&source == &target) {
        aside = target.createImage(target.getWidth(), target.getHeight(), target.getPixelFormat(),
                                   target.getPixelElementType(), target.getColourSpace());
        // Has to happen before the target is locked for writing and attached below, because this
        // copy draws from the target.
        aside->copy(target);
        from = aside.get();
    }
    ImageGPUWriteHandle write(target);
    write.attachToFrameBuffer(&handle);
    {
        // The inner block restores the OpenGL state before the write handle detaches the texture.
        GLFixedFunctionScope fixedFunction;
        GLAttribScope saved(attribs);
        // Only the box is set, not the test. drawQuad combines its clip rectangle with the current
        // box, which could otherwise be left over from a surface of another size.
        if (scissorToTarget)
            glScissor(0, 0, static_cast<GLsizei>(target.getWidth()), static_cast<GLsizei>(target.getHeight()));
        else
            glDisable(GL_SCISSOR_TEST);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        // The default texture environment multiplies texels by the current colour, so anything but
        // white would tint the copy.
        setOpaqueWhite();
        // Clearing obeys the scissor test, hence after the scissor setup: the test is off or the
        // box spans the whole target.
        if (clearFirst) {
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        draw(*from);
    }
    target.setColourSpace(from->getColourSpace());
}

void ImageGPU::copyRegion(Image& source, int srcX, int srcY, int width, int height, int dstX, int dstY)
{
    // The parameters hide the members of the same name, so the image's own size needs `this->`.
    GLFrameBuffer frameBuffer(0, 0, static_cast<int>(this->width), static_cast<int>(this->height), 0, GL_RGBA);
    GLFrameBufferUseHandle handle(frameBuffer);
    copyRegion(source, srcX, srcY, width, height, dstX, dstY, &handle);
}

void ImageGPU::copyRegion(Image& source, int srcX, int srcY, int width, int height, int dstX, int dstY,
                          GLFrameBufferUseHandle* handle)
{
    if (!handle) {
        copyRegion(source, srcX, srcY, width, height, dstX, dstY);
        return;
    }
    // A negative size would be a GL error of glViewport.
    if (width < 0 || height < 0) {
        throw Exception(ET_INVALID_PARAMETERS, "Negative region size passed to ProcessingEngine::ImageGPU::copyRegion");
    }
    // Nothing to copy: no lock is taken, and the colour space stays too.
    if (width == 0 || height == 0)
        return;
    // Source pixel (srcX, srcY) goes to (dstX, dstY); the scissor box cuts
    // off whatever lies outside the rectangle. A viewport around the
    // rectangle would not do: a CPU source draws with glDrawPixels, which
    // places its pixels in window coordinates and is not clipped by the
    // viewport.
    const GLint viewport[4] = {0, 0, static_cast<GLint>(this->width), static_cast<GLint>(this->height)};
    runCopy(*this, source, *handle, kCopyAttribs, viewport, false, false, [&](Image& from) {
        // Set inside the callback because runCopy switches the scissor test off first; its saved
        // attributes bring the caller's box back.
        glScissor(dstX, dstY, width, height);
        glEnable(GL_SCISSOR_TEST);
        // The whole source is shifted: with srcX 10 and dstX 30 it is drawn at 20, which puts its
        // column 10 at 30. Converting first keeps the subtraction out of int range trouble.
        from.drawGL(static_cast<double>(dstX) - srcX, static_cast<double>(dstY) - srcY, 1.0);
    });
}

void ImageGPU::copyScaled(Image& source, double scaleX, double scaleY)
{
    GLFrameBuffer frameBuffer(0, 0, static_cast<int>(width), static_cast<int>(height), 0, GL_RGBA);
    GLFrameBufferUseHandle handle(frameBuffer);
    copyScaled(source, scaleX, scaleY, &handle);
}

void ImageGPU::copyScaled(Image& source, double scaleX, double scaleY, GLFrameBufferUseHandle* handle)
{
    if (!handle) {
        copyScaled(source, scaleX, scaleY);
        return;
    }
    const GLint viewport[4] = {0, 0, static_cast<GLint>(width), static_cast<GLint>(height)};
    // The viewport is the full target, so the source keeps its scale and is not stretched to fit;
    // uncovered pixels are left alone.
    runCopy(*this, source, *handle, kCopyAttribs, viewport, false, false,
            [&](Image& from) { from.drawGL(0.0, 0.0, scaleX, scaleY); });
}

void ImageGPU::copyRegionScaled(Image& source, double srcX, double srcY, double srcW, double srcH, unsigned dstX,
                                unsigned dstY, double scaleX, double scaleY)
{
    GLFrameBuffer frameBuffer(0, 0, static_cast<int>(width), static_cast<int>(height), 0, GL_RGBA);
    GLFrameBufferUseHandle handle(frameBuffer);
    copyRegionScaled(source, srcX, srcY, srcW, srcH, dstX, dstY, scaleX, scaleY, &handle);
}

void ImageGPU::copyRegionScaled(Image& source, double srcX, double srcY, double srcW, double srcH, unsigned dstX,
                                unsigned dstY, double scaleX, double scaleY, GLFrameBufferUseHandle* handle)
{
    if (!handle) {
        copyRegionScaled(source, srcX, srcY, srcW, srcH, dstX, dstY, scaleX, scaleY);
        return;
    }
    const GLint viewport[4] = {0, 0, static_cast<GLint>(width), static_cast<GLint>(height)};
    runCopy(*this, source, *handle, kCopyAttribs, viewport, false, false, [&](Image& from) {
        // Partial pixels are rounded up: 5 source columns at scale 0.3 make 1.5, drawn as 2. The
        // scale itself is passed on unrounded, so an image on the GPU reads 2 / 0.3, about 6.7
        // columns, slightly past the region.
        from.drawGL(srcX, srcY, std::ceil(scaleX * srcW), std::ceil(scaleY * srcH), dstX, dstY, scaleX, scaleY);
    });
}

void ImageGPU::copyTransformed(Image& source, double srcX, double srcY, const double matrix[4], double scale,
                               bool clearFirst)
{
    GLFrameBuffer frameBuffer(0, 0, static_cast<int>(width), static_cast<int>(height), 0, GL_RGBA);
    GLFrameBufferUseHandle handle(frameBuffer);
    copyTransformed(source, srcX, srcY, matrix, scale, clearFirst, &handle);
}

void ImageGPU::copyTransformed(Image& source, double srcX, double srcY, const double matrix[4], double scale,
                               bool clearFirst, GLFrameBufferUseHandle* handle)
{
    if (!handle) {
        copyTransformed(source, srcX, srcY, matrix, scale, clearFirst);
        return;
    }
    const GLint viewport[4] = {0, 0, static_cast<GLint>(width), static_cast<GLint>(height)};
    // Unclipped: the source's full scaled size is given, and source point (srcX, srcY) lands on
    // the target's origin.
    runCopy(*this, source, *handle, kClearingCopyAttribs, viewport, clearFirst, true, [&](Image& from) {
        from.drawGLMatrix2x2(srcX, srcY, std::ceil(scale * from.getWidth()), std::ceil(scale * from.getHeight()), 0.0,
                             0.0, matrix, scale, false);
    });
}

void ImageGPU::copyRegionTransformed(Image& source, double srcX, double srcY, double srcW, double srcH, double dstX,
                                     double dstY, const double matrix[4], double scale, bool clearFirst)
{
    GLFrameBuffer frameBuffer(0, 0, static_cast<int>(width), static_cast<int>(height), 0, GL_RGBA);
    GLFrameBufferUseHandle handle(frameBuffer);
    copyRegionTransformed(source, srcX, srcY, srcW, srcH, dstX, dstY, matrix, scale, clearFirst, &handle);
}

void ImageGPU::copyRegionTransformed(Image& source, double srcX, double srcY, double srcW, double srcH, double dstX,
                                     double dstY, const double matrix[4], double scale, bool clearFirst,
                                     GLFrameBufferUseHandle* handle)
{
    if (!handle) {
        copyRegionTransformed(source, srcX, srcY, srcW, srcH, dstX, dstY, matrix, scale, clearFirst);
        return;
    }
    const GLint viewport[4] = {0, 0, static_cast<GLint>(width), static_cast<GLint>(height)};
    // Clipped, so the destination stays an upright rectangle whatever the matrix does; 10 source
    // columns at scale 1.25 give one 13 wide. Source pixels outside the region can show in its
    // corners when the matrix rotates.
    runCopy(*this, source, *handle, kClearingCopyAttribs, viewport, clearFirst, true, [&](Image& from) {
        from.drawGLMatrix2x2(srcX, srcY, std::ceil(scale * srcW), std::ceil(scale * srcH), dstX, dstY, matrix, scale,
                             true);
    });
}

void ImageGPU::clear()
{
    GLFrameBuffer frameBuffer(0, 0, static_cast<int>(width), static_cast<int>(height), 0, GL_RGBA);
    GLFrameBufferUseHandle handle(frameBuffer);
    clear(&handle);
}

void ImageGPU::clear(GLFrameBufferUseHandle* handle)
{
    if (!handle) {
        clear();
        return;
    }
    ImageGPUWriteHandle write(*this);
    write.attachToFrameBuffer(handle);
    GLFixedFunctionScope fixedFunction;
    GLAttribScope saved(kClearingCopyAttribs);
    // An enabled scissor test would confine the clear to its box.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    // Transparent black, the same value the clearing copies start from.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}
} // namespace ProcessingEngine
