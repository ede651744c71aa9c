/*
 * Checks GPU images against a live OpenGL context: how their textures are created, filled from CPU
 * images, drawn onto a canvas, and copied or cleared. Most checks follow one path: a computed byte
 * pattern goes into a texture, one image operation runs, and the canvas or the target texture is
 * read back and compared pixel by pixel with the same formula. The helpers write and read textures
 * through the probe functions, so a drawing or copying test does not lean on the upload code. GL
 * settings and GLEW flags are global, so tests that change them put them back, and many tests also
 * compare the caller's state before and after an operation.
 */
#include "foundation/ImageGPU.h"

#include "foundation/Exception.h"
#include "foundation/GLException.h"
#include "foundation/ImageCPU.h"
#include "foundation/GLFrameBuffer.h"
#include "foundation/GLFrameBufferUseHandle.h"
#include "foundation/GLShaderProgram.h"
#include "foundation/GLSupport.h"
#include "support/BoundCanvas.h"
#include "support/GLStateProbe.h"
#include "support/GLTestEnvironment.h"

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace ProcessingEngine;
namespace probe = GLStateProbe;

using Texels = std::vector<GLubyte>;

// Deterministic RGBA bytes that differ from pixel to pixel and channel to
// channel.
Texels pattern(int width, int height, int seed = 0)
{
    // The remainder by 251 keeps each value within 0 to 250, so it fits a byte. Pixel (1, 0),
    // channel 2, seed 0 gives 37 + 166 + 11 = 214, while pixel (0, 0), channel 3 gives 260 % 251 =
    // 9. Alpha varies like the other channels. One seed step adds 29 modulo 251, so the seeds 0 to
    // 5 used here differ in every byte at the same position.
    Texels texels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                texels[(static_cast<std::size_t>(y) * width + x) * 4 + c] =
                    static_cast<GLubyte>((37 * x + 59 * y + 83 * c + 11 + 29 * seed) % 251);
    return texels;
}

// Returns ints rather than bytes so that callers can add several texels without overflow and
// failures print as numbers. There is no bounds check: x must be below width, or the index runs on
// into the next row.
std::array<int, 4> texel(const Texels& texels, int width, int x, int y)
{
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {texels[i], texels[i + 1], texels[i + 2], texels[i + 3]};
}

// The texel count must match the image's size, four bytes per pixel, whatever pixel format the
// image has. For a format without alpha the fourth byte is supplied all the same but does not
// survive in the texture.
void fill(ImageGPU& image, const Texels& texels)
{
    probe::writeTexture(image.getTexture(), image.getTarget(), static_cast<int>(image.getWidth()),
                        static_cast<int>(image.getHeight()), texels);
}

// Gives back four bytes per pixel in the order that pattern uses, so for an RGBA byte image the
// result can be compared with a pattern vector as a whole.
Texels read(const ImageGPU& image)
{
    return probe::readTexture<GLubyte>(image.getTexture(), image.getTarget(), static_cast<int>(image.getWidth()),
                                       static_cast<int>(image.getHeight()));
}

// The false passed to the constructor makes it set the texture's filter and wrap parameters; the
// test that passes true instead finds the GL default filter. This helper writes no texels, so a
// test has to fill, clear or completely overwrite the image before it compares contents.
std::shared_ptr<ImageGPU> makeImage(unsigned width, unsigned height, PixelFormat format = PF_RGBA,
                                    PixelElementType type = PET_UINT8)
{
    return std::make_shared<ImageGPU>(width, height, format, type, false, nullptr);
}

// Uses the default RGBA byte format, which stores the pattern without loss. A test can therefore
// rebuild the expected contents with the same width, height and seed instead of reading the
// texture first.
std::shared_ptr<ImageGPU> makeFilled(unsigned width, unsigned height, int seed = 0)
{
    auto image = makeImage(width, height);
    fill(*image, pattern(static_cast<int>(width), static_cast<int>(height), seed));
    return image;
}

// Saves the GLEW feature flags that decide the texture target, lets a test
// change them, and puts them back. GLEW is initialised first, so that its
// initialisation cannot overwrite the changed flags.
class DriverFeatures
{
public:
    // The comma operator runs GlewInit before the first flag is read, and a braced list is
    // evaluated from left to right, so the other four flags are also read after initialisation.
    DriverFeatures()
        : saved{(GlewInit(), __GLEW_ARB_texture_rectangle), __GLEW_EXT_texture_rectangle, __GLEW_NV_texture_rectangle,
                __GLEW_ARB_texture_non_power_of_two, __GLEW_VERSION_2_0}
    {}
    // Running in the destructor, the restore also happens when a failed assertion returns early
    // from the test or an exception passes through.
    ~DriverFeatures() { set(saved[0], saved[1], saved[2], saved[3], saved[4]); }

    // These flags belong to the whole process. A DriverFeatures object has to be alive around a
    // call, otherwise the pretended driver stays in place for the tests that run later.
    static void set(bool rectARB, bool rectEXT, bool rectNV, bool npot, bool gl20)
    {
        __GLEW_ARB_texture_rectangle = rectARB;
        __GLEW_EXT_texture_rectangle = rectEXT;
        __GLEW_NV_texture_rectangle = rectNV;
        __GLEW_ARB_texture_non_power_of_two = npot;
        __GLEW_VERSION_2_0 = gl20;
    }

private:
    // Holds the flags in the parameter order of set: ARB, EXT and NV rectangles, non-power-of-two
    // textures, OpenGL 2.0. The constructor and the destructor both depend on that order.
    std::array<GLboolean, 5> saved;
};

using ImageGPUTest = GLContextFixture;

// ---- Construction

TEST_F(ImageGPUTest, ChoosesTheInternalFormatAndKeepsItsOwnFormat)
{
    struct Row
    {
        const char* name;
        PixelFormat format;
        PixelElementType type;
        GLint internalFormat;
    };
    // The table shows three groups. Byte elements get the plain base formats, unsigned 16-bit
    // elements get the 16-bit formats, and signed 16-bit, 32-bit integer, float and double
    // elements all get 32-bit float formats. The order of the colour channels does not show in the
    // internal format: BGR shares its format with RGB, and BGRA with RGBA.
    const Row rows[] = {
        {"RGBA bytes", PF_RGBA, PET_UINT8, GL_RGBA},
        {"BGRA bytes", PF_BGRA, PET_UINT8, GL_RGBA},
        {"BGR signed bytes", PF_BGR, PET_INT8, GL_RGB},
        {"RGB bytes", PF_RGB, PET_UINT8, GL_RGB},
        {"grey bytes", PF_GRAYSCALE, PET_UINT8, GL_LUMINANCE},
        {"grey floats", PF_GRAYSCALE, PET_FLOAT, GL_LUMINANCE32F_ARB},
        {"RGB floats", PF_RGB, PET_FLOAT, GL_RGB32F_ARB},
        {"BGR floats", PF_BGR, PET_FLOAT, GL_RGB32F_ARB},
        {"BGRA floats", PF_BGRA, PET_FLOAT, GL_RGBA32F_ARB},
        {"grey 16-bit", PF_GRAYSCALE, PET_UINT16, GL_LUMINANCE16},
        {"RGB 16-bit", PF_RGB, PET_UINT16, GL_RGB16},
        {"BGR 16-bit", PF_BGR, PET_UINT16, GL_RGB16},
        {"RGBA 16-bit", PF_RGBA, PET_UINT16, GL_RGBA16},
        {"BGRA 16-bit", PF_BGRA, PET_UINT16, GL_RGBA16},
        {"grey signed 16-bit", PF_GRAYSCALE, PET_INT16, GL_LUMINANCE32F_ARB},
        {"RGB 32-bit", PF_RGB, PET_UINT32, GL_RGB32F_ARB},
        {"RGBA signed 32-bit", PF_RGBA, PET_INT32, GL_RGBA32F_ARB},
        {"grey doubles", PF_GRAYSCALE, PET_DOUBLE, GL_LUMINANCE32F_ARB},
    };
    // A texture of the caller's, bound and enabled, must stay so.
    GLuint callers = 0;
    glGenTextures(1, &callers);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, callers);
    // Starting from 4 makes the constructor's own setting visible, because the check in the loop
    // expects 1 afterwards. The end of the loop body sets 4 again so that each row proves the
    // change anew.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImageGPU image(7, 3, row.format, row.type, false, nullptr);
        EXPECT_EQ(image.getInternalFormat(), row.internalFormat);
        EXPECT_EQ(image.getPixelFormat(), row.format);
        EXPECT_EQ(image.getPixelElementType(), row.type);
        EXPECT_EQ(image.getLocation(), IL_GPU);
        EXPECT_EQ(image.getTarget(), static_cast<GLenum>(GL_TEXTURE_RECTANGLE_ARB));
        EXPECT_EQ(probe::integer(GL_TEXTURE_BINDING_RECTANGLE_ARB), static_cast<GLint>(callers));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
        EXPECT_EQ(probe::integer(GL_PACK_ALIGNMENT), 1);

        // From here the test asks GL itself what was allocated, instead of trusting the values the
        // image object reports. The image's texture has to be bound for these queries.
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, image.getTexture());
        GLint reported = 0, width = 0, minFilter = 0, wrapT = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_INTERNAL_FORMAT, &reported);
        glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexParameteriv(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, &wrapT);
        // The next row expects to find the caller's texture bound after its constructor has run,
        // so the binding has to be put back before that row begins.
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, callers);
        EXPECT_EQ(reported, row.internalFormat);
        EXPECT_EQ(width, 7);
        EXPECT_EQ(minFilter, GL_LINEAR);
        EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    glDeleteTextures(1, &callers);
}

TEST_F(ImageGPUTest, UnsupportedFormatsThrowCode7AndRestoreTheTextureState)
{
    struct Row
    {
        PixelFormat format;
        PixelElementType type;
        const char* details;
    };
    // One bad half is enough for a refusal: the first row pairs a good format with an unknown
    // element type, and the others pair a good element type with a bad format. The cast value in
    // the last row matches no format name, so the message calls it Unknown.
    const Row rows[] = {
        {PF_RGBA, PET_UNKNOWN, "OpenGL does not support textures with a pixel format: PF_RGBA, PET_UNKNOWN."},
        {PF_UNKNOWN, PET_FLOAT, "OpenGL does not support textures with a pixel format: PF_UNKNOWN, PET_FLOAT."},
        {PF_UNKNOWN, PET_UINT16, "OpenGL does not support textures with a pixel format: PF_UNKNOWN, PET_UINT16."},
        {static_cast<PixelFormat>(GL_LUMINANCE_ALPHA), PET_UINT8,
         "OpenGL does not support textures with a pixel format: Unknown, PET_UINT8."},
    };
    // A constructor that throws between pushing and popping GL attributes would leave this depth
    // one higher. The attribute stack is small, so such leaks would in the end make later pushes
    // fail.
    const GLint depth = probe::attribStackDepth();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.details);
        try {
            ImageGPU image(4, 4, row.format, row.type, false, nullptr);
            // FAIL returns from the test at once, so the remaining rows are not tried after an
            // unexpected success.
            FAIL() << "made a texture of an unsupported format";
        } catch (const GLException& e) {
            EXPECT_EQ(e.getCode(), 7);
            EXPECT_EQ(e.getTitle(), "The desired image format was unsupported");
            EXPECT_EQ(e.getDetails(), row.details);
        }
        EXPECT_EQ(probe::attribStackDepth(), depth);
        EXPECT_EQ(probe::integer(GL_TEXTURE_BINDING_RECTANGLE_ARB), 0);
    }
}

TEST_F(ImageGPUTest, TextureTargetFollowsTheDriverFeatures)
{
    struct Row
    {
        const char* name;
        bool rectARB, rectEXT, rectNV, npot, gl20;
        unsigned width, height;
        GLenum target; // 0: throws code 8
    };
    // A rectangle extension wins even when the driver also offers textures of any size, as the
    // first row shows. Without one, either OpenGL 2.0 or the non-power-of-two extension allows a
    // plain 2D texture of 1000 x 700. With neither, both sides must be powers of two: 512 x 256
    // passes, 500 x 256 throws.
    const Row rows[] = {
        {"rectangle extension", true, false, false, true, true, 1000, 700, GL_TEXTURE_RECTANGLE_ARB},
        {"only the NV rectangle extension", false, false, true, false, false, 1000, 700, GL_TEXTURE_RECTANGLE_ARB},
        {"no rectangles, OpenGL 2.0", false, false, false, false, true, 1000, 700, GL_TEXTURE_2D},
        {"no rectangles, any size", false, false, false, true, false, 1000, 700, GL_TEXTURE_2D},
        {"powers of two only", false, false, false, false, false, 512, 256, GL_TEXTURE_2D},
        {"powers of two only, 500 wide", false, false, false, false, false, 500, 256, 0},
    };
    // Declared outside the loop so that the real flags are saved once, before the first row
    // changes them, and come back however the test ends.
    DriverFeatures restore;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DriverFeatures::set(row.rectARB, row.rectEXT, row.rectNV, row.npot, row.gl20);
        if (row.target != 0) {
            EXPECT_EQ(ImageGPU::chooseTextureTarget(row.width, row.height), row.target);
            continue;
        }
        try {
            ImageGPU::chooseTextureTarget(row.width, row.height);
            FAIL() << "no exception";
        } catch (const GLException& e) {
            EXPECT_EQ(e.getCode(), 8);
            EXPECT_EQ(e.getTitle(), "A required OpenGL feature is unavailable for your graphics hardware");
            EXPECT_EQ(e.getDetails(), "Rectangular textures unsupported");
        }
    }
}

TEST_F(ImageGPUTest, TwoDimensionalTextureOfAnyWidthDrawsWithNormalisedCoordinates)
{
    std::shared_ptr<ImageGPU> image;
    {
        // The changed flags last only while the two images are constructed. The drawing below runs
        // with the real flags again, so the image has to keep the target it was created with
        // rather than choose it a second time.
        DriverFeatures restore;
        DriverFeatures::set(false, false, false, false, true);
        image = makeImage(3, 2);
        // The true argument asks the constructor to leave the texture parameters alone. The
        // minification filter then still has GL's initial value, which shows that nothing was set.
        ImageGPU untouched(4, 4, PF_RGBA, PET_UINT8, true, nullptr);
        ASSERT_EQ(untouched.getTarget(), static_cast<GLenum>(GL_TEXTURE_2D));
        GLint minFilter = 0;
        glBindTexture(GL_TEXTURE_2D, untouched.getTexture());
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(minFilter, GL_NEAREST_MIPMAP_LINEAR) << "skipped parameters keep the GL default";
    }
    ASSERT_EQ(image->getTarget(), static_cast<GLenum>(GL_TEXTURE_2D));
    const Texels source = pattern(3, 2);
    fill(*image, source);

    BoundCanvas canvas;
    image->drawGL(5.0, 4.0, 1.0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The callback returns false where nothing may be drawn and otherwise supplies the wanted
    // colour. Canvas pixel (6, 5) must show texel (1, 1). A 2D texture takes coordinates from 0 to
    // 1 instead of 0 to width, so coordinates in pixels would not reproduce the 3 x 2 picture.
    expectCanvas(canvas.pixels(), [&](int x, int y, std::array<int, 4>& want) {
        if (x < 5 || x >= 8 || y < 4 || y >= 6)
            return false;
        want = texel(source, 3, x - 5, y - 4);
        return true;
    });
}

TEST_F(ImageGPUTest, WithoutCurrentContextThrowsCode6)
{
    // Both ways out of the try block make the context current again before any assertion runs,
    // because FAIL returns at once and what follows needs a context. On the path without an
    // exception this also means the image is destroyed while a context is current.
    GLTestEnvironment::releaseCurrent();
    try {
        ImageGPU image(4, 4, PF_RGBA, PET_UINT8, false, nullptr);
        GLTestEnvironment::makeCurrent();
        FAIL() << "an image was made without a context";
    } catch (const GLException& e) {
        GLTestEnvironment::makeCurrent();
        EXPECT_EQ(e.getCode(), 6);
        EXPECT_EQ(e.getTitle(), "No valid OpenGL context");
        EXPECT_FALSE(e.hasDetails());
    }
}

// ---- Upload from a CPU image

// The components of one pixel of a CPU image in memory order, for a pattern
// value p of component c: bytes p, 16-bit words p * 257, floats p / 251.
struct UploadRow
{
    const char* name;
    unsigned width, height;
    PixelFormat format;
    PixelElementType type;
    GLint internalFormat;
};

// Also gives the distance between neighbouring pixels of a CPU row, counted in elements, so
// fillCPU relies on pixels being packed without gaps. The default covers the two formats with
// alpha.
int gpuComponentCount(PixelFormat format)
{
    switch (format) {
    case PF_GRAYSCALE:
        return 1;
    case PF_RGB:
    case PF_BGR:
        return 3;
    default:
        return 4;
    }
}

// Has to stay the same formula as pattern with seed 0. fillCPU writes these values and
// expectedRGBA computes them again, so the two agree without sharing any stored data.
int patternValue(int x, int y, int c)
{
    return (37 * x + 59 * y + 83 * c + 11) % 251;
}

// Writes the pattern into the CPU image through its own row layout: rows
// `pitch` bytes apart, bottom row first.
void fillCPU(ImageCPU& image)
{
    const int components = gpuComponentCount(image.getPixelFormat());
    for (unsigned y = 0; y < image.getHeight(); ++y) {
        // Rows are found through the image's pitch and not through width times pixel size, because
        // a row may end in padding. Three RGB byte pixels take 9 bytes, and whatever lies between
        // them and the next row is left untouched.
        std::uint8_t* row = image.getPixels() + static_cast<std::ptrdiff_t>(y) * image.getPitch();
        for (unsigned x = 0; x < image.getWidth(); ++x) {
            for (int c = 0; c < components; ++c) {
                const int p = patternValue(static_cast<int>(x), static_cast<int>(y), c);
                const std::size_t at = static_cast<std::size_t>(x) * components + c;
                switch (image.getPixelElementType()) {
                case PET_UINT8:
                    row[at] = static_cast<std::uint8_t>(p);
                    break;
                case PET_UINT16: {
                    // As 65535 = 255 * 257, the word p * 257 normalises to exactly p / 255. The
                    // largest, 250 * 257 = 64250, still fits. The value is copied with memcpy
                    // because the row is addressed as bytes.
                    const std::uint16_t v = static_cast<std::uint16_t>(p * 257);
                    std::memcpy(row + at * 2, &v, 2);
                    break;
                }
                case PET_INT16: {
                    // The factor keeps the largest value, 250 * 130 = 32500, under the signed
                    // limit of 32767, so the cast does not turn any value negative.
                    const std::int16_t v = static_cast<std::int16_t>(p * 130);
                    std::memcpy(row + at * 2, &v, 2);
                    break;
                }
                case PET_UINT32: {
                    // Repeats the byte p four times, which for 250 gives 4210752250 and still fits
                    // 32 unsigned bits. Divided by the largest 32-bit value this is again p / 255.
                    const std::uint32_t v = static_cast<std::uint32_t>(p) * 0x01010101u;
                    std::memcpy(row + at * 4, &v, 4);
                    break;
                }
                case PET_INT32: {
                    // The largest product, 250 * 8421504 = 2105376000, stays below 2147483647, so
                    // the signed multiplication cannot overflow.
                    const std::int32_t v = p * 8421504;
                    std::memcpy(row + at * 4, &v, 4);
                    break;
                }
                case PET_FLOAT: {
                    const float v = static_cast<float>(p) / 251.0f;
                    std::memcpy(row + at * 4, &v, 4);
                    break;
                }
                case PET_DOUBLE: {
                    const double v = static_cast<double>(p) / 251.0;
                    std::memcpy(row + at * 8, &v, 8);
                    break;
                }
                default:
                    // FAIL can stand here only because the function returns void. It leaves
                    // fillCPU but not the calling test, which goes on with a partly filled image
                    // and is reported as failed.
                    FAIL() << "no pattern for this element type";
                }
            }
        }
    }
}

// The RGBA value (0..1) that texel (x, y) must hold after the upload.
std::array<float, 4> expectedRGBA(PixelFormat format, PixelElementType type, int x, int y)
{
    // Integers as OpenGL normalises them: the type's range onto 0 to 1 (-1 to
    // 1 when signed).
    auto component = [&](int c) {
        // Kept as a double so that the integer cases are scaled and divided in double precision
        // and rounded to float just once, at the return.
        const double p = patternValue(x, y, c);
        switch (type) {
        case PET_UINT8:
            return static_cast<float>(p / 255.0);
        case PET_UINT16:
            return static_cast<float>(p * 257 / 65535.0);
        case PET_INT16:
            return static_cast<float>(p * 130 / 32767.0);
        // The factor 0x01010101 used for filling is the full 32-bit range divided by 255, so it
        // cancels out and leaves p / 255.
        case PET_UINT32:
            return static_cast<float>(p / 255.0);
        case PET_INT32:
            return static_cast<float>(p * 8421504 / 2147483647.0);
        // Floats and doubles already hold the fraction p / 251, and GL does not rescale them.
        default:
            return static_cast<float>(p / 251.0);
        }
    };
    // Components are numbered in memory order, so the BGR formats take red from component 2 and
    // blue from component 0. For the BGR byte pixel (0, 0) the components are 11, 94 and 177, and
    // the result is (177, 94, 11) / 255. Formats without alpha read back an alpha of 1.
    switch (format) {
    // glGetTexImage reads a luminance texture back as (L, 0, 0, 1).
    case PF_GRAYSCALE:
        return {component(0), 0.0f, 0.0f, 1.0f};
    case PF_RGB:
        return {component(0), component(1), component(2), 1.0f};
    case PF_BGR:
        return {component(2), component(1), component(0), 1.0f};
    case PF_RGBA:
        return {component(0), component(1), component(2), component(3)};
    default:
        return {component(2), component(1), component(0), component(3)};
    }
}

TEST_F(ImageGPUTest, UploadFollowsTheCPURowLayoutForEveryWidthAndFormat)
{
    // Many widths give rows whose byte length is not a multiple of four, such as 9 bytes for three
    // RGB byte pixels or 15 for five. If GL and the CPU image disagreed about where the next row
    // starts, the second row would come out shifted.
    const UploadRow rows[] = {
        {"RGB bytes, width 1", 1, 2, PF_RGB, PET_UINT8, GL_RGB},
        {"RGB bytes, width 3", 3, 2, PF_RGB, PET_UINT8, GL_RGB},
        {"RGB bytes, width 5", 5, 3, PF_RGB, PET_UINT8, GL_RGB},
        {"BGR bytes, width 7", 7, 2, PF_BGR, PET_UINT8, GL_RGB},
        {"RGBA bytes, width 3", 3, 3, PF_RGBA, PET_UINT8, GL_RGBA},
        {"BGRA bytes, width 5", 5, 2, PF_BGRA, PET_UINT8, GL_RGBA},
        {"grey bytes, width 5", 5, 3, PF_GRAYSCALE, PET_UINT8, GL_LUMINANCE},
        {"grey floats, width 3", 3, 2, PF_GRAYSCALE, PET_FLOAT, GL_LUMINANCE32F_ARB},
        {"grey 16-bit, width 5", 5, 2, PF_GRAYSCALE, PET_UINT16, GL_LUMINANCE16},
        {"grey doubles, width 3", 3, 2, PF_GRAYSCALE, PET_DOUBLE, GL_LUMINANCE32F_ARB},
        {"RGB 16-bit, width 3", 3, 2, PF_RGB, PET_UINT16, GL_RGB16},
        {"RGBA doubles, width 3", 3, 2, PF_RGBA, PET_DOUBLE, GL_RGBA32F_ARB},
        {"BGRA floats, width 3", 3, 2, PF_BGRA, PET_FLOAT, GL_RGBA32F_ARB},
    };
    // The caller's unpack settings must not matter, and must survive.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    // A row length of 17 is wider than any picture in the table. If the upload left it in force,
    // GL would step 17 pixels from one row to the next and read past the picture's own rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 17);
    for (const UploadRow& row : rows) {
        SCOPED_TRACE(row.name);
        ImageCPU cpu(row.width, row.height, row.format, row.type, nullptr);
        fillCPU(cpu);
        ImageGPU gpu(cpu);
        EXPECT_EQ(gpu.getWidth(), row.width);
        EXPECT_EQ(gpu.getHeight(), row.height);
        EXPECT_EQ(gpu.getPixelFormat(), row.format);
        EXPECT_EQ(gpu.getPixelElementType(), row.type);
        EXPECT_EQ(gpu.getInternalFormat(), row.internalFormat);
        EXPECT_EQ(gpu.getColourSpace(), cpu.getColourSpace());
        // The upload must give back any hold it took on the source, otherwise the CPU image would
        // stay held after the constructor has finished.
        EXPECT_EQ(cpu.getHoldCount(), 0);
        EXPECT_EQ(probe::integer(GL_UNPACK_ALIGNMENT), 2);
        EXPECT_EQ(probe::integer(GL_UNPACK_ROW_LENGTH), 17);

        const auto texels = probe::readTexture<GLfloat>(gpu.getTexture(), gpu.getTarget(), static_cast<int>(row.width),
                                                        static_cast<int>(row.height));
        int mismatches = 0;
        for (int y = 0; y < static_cast<int>(row.height); ++y) {
            for (int x = 0; x < static_cast<int>(row.width); ++x) {
                const auto want = expectedRGBA(row.format, row.type, x, y);
                for (int c = 0; c < 4; ++c) {
                    const float got = texels[(static_cast<std::size_t>(y) * row.width + x) * 4 + c];
                    // The counter goes up only when the difference is too large, since && skips
                    // its right side otherwise. The first three mismatches are described in full;
                    // the rest are only counted, and the check after the loops still reports their
                    // number.
                    if (std::fabs(got - want[c]) > 1e-6f && ++mismatches <= 3)
                        ADD_FAILURE() << "texel (" << x << ", " << y << ") channel " << c << " is " << got
                                      << " instead of " << want[c];
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    // Puts back GL's initial unpack settings, an alignment of 4 and no separate row length, for
    // the code that runs after this test.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

TEST_F(ImageGPUTest, EveryLayoutOfAPictureFileTakesItsUploadAndRenderingInOneInternalFormat)
{
    // What an open makes of a decoded picture: its upload, and textures of
    // its layout made blank and rendered into (the processed output, the
    // reduced levels), all of one internal format, reading back the
    // picture's values.
    struct Row
    {
        PixelFormat format;
        PixelElementType type;
        float tolerance; // one step of the texture's own precision
    };
    // The byte tolerance of 0.5 / 255 is half a step, so a neighbouring byte value already fails.
    // For 16-bit textures 1e-5 lies below one step of 1 / 65535, about 1.5e-5, so being off by one
    // fails there too. The remaining layouts are stored as 32-bit floats and are held to 1e-6.
    const Row rows[] = {
        {PF_BGR, PET_UINT8, 0.5f / 255},   {PF_BGRA, PET_UINT8, 0.5f / 255}, {PF_GRAYSCALE, PET_UINT16, 1e-5f},
        {PF_RGB, PET_UINT16, 1e-5f},       {PF_RGBA, PET_UINT16, 1e-5f},     {PF_GRAYSCALE, PET_FLOAT, 1e-6f},
        {PF_RGB, PET_FLOAT, 1e-6f},        {PF_RGBA, PET_FLOAT, 1e-6f},      {PF_GRAYSCALE, PET_INT16, 1e-6f},
        {PF_GRAYSCALE, PET_UINT32, 1e-6f}, {PF_GRAYSCALE, PET_INT32, 1e-6f}, {PF_GRAYSCALE, PET_DOUBLE, 1e-6f},
    };
    const unsigned width = 5;
    const unsigned height = 3;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(pixelFormatName(row.format)) + ", " + pixelElementTypeName(row.type));
        ImageCPU cpu(width, height, row.format, row.type, nullptr);
        fillCPU(cpu);
        ImageGPU uploaded(cpu);
        ImageGPU blank(width, height, row.format, row.type, false, nullptr);
        EXPECT_EQ(uploaded.getInternalFormat(), ImageGPU::chooseInternalFormat(row.format, row.type));
        EXPECT_EQ(blank.getInternalFormat(), uploaded.getInternalFormat());
        // The blank image gets its texels by rendering and not by upload. It is then held to the
        // same expected values, so a format that uploads well but loses precision or alpha as a
        // render target is caught.
        blank.copy(uploaded);
        for (ImageGPU* image : {&uploaded, &blank}) {
            SCOPED_TRACE(image == &blank ? "rendered into" : "uploaded");
            const auto texels = probe::readTexture<GLfloat>(image->getTexture(), image->getTarget(),
                                                            static_cast<int>(width), static_cast<int>(height));
            int mismatches = 0;
            for (unsigned y = 0; y < height; ++y)
                for (unsigned x = 0; x < width; ++x) {
                    const auto want = expectedRGBA(row.format, row.type, static_cast<int>(x), static_cast<int>(y));
                    for (int c = 0; c < 4; ++c) {
                        const float got = texels[(std::size_t{y} * width + x) * 4 + c];
                        if (std::fabs(got - want[c]) > row.tolerance && ++mismatches <= 3)
                            ADD_FAILURE() << "texel (" << x << ", " << y << ") channel " << c << " is " << got
                                          << " instead of " << want[c];
                    }
                }
            EXPECT_EQ(mismatches, 0);
        }
    }
}

TEST_F(ImageGPUTest, UploadRowsReplacesThoseRowsAlone)
{
    // Doubles (narrowed on the way) and 16-bit words, rows of a pitch with
    // padding and without.
    for (const PixelElementType type : {PET_DOUBLE, PET_UINT16, PET_UINT8}) {
        SCOPED_TRACE(pixelElementTypeName(type));
        ImageCPU cpu(3, 4, PF_RGB, type, nullptr);
        fillCPU(cpu);
        ImageGPU gpu(3, 4, PF_RGB, type, false, nullptr);
        // Gives the rows that are not uploaded a known value of zero, against which the loop below
        // can tell that they were left alone.
        gpu.clear();
        // The arguments are the first row and the number of rows, so 1 and 2 replace rows 1 and 2
        // of the four and leave rows 0 and 3.
        gpu.uploadRows(cpu, 1, 2);
        const auto texels = probe::readTexture<GLfloat>(gpu.getTexture(), gpu.getTarget(), 3, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x) {
                const bool uploaded = y == 1 || y == 2;
                const auto want = expectedRGBA(PF_RGB, type, x, y);
                // Alpha is left out because an RGB texture reads back an alpha of 1 even in the
                // cleared rows. The tolerance of 1 / 512 is about half a byte step.
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(texels[(std::size_t(y) * 3 + x) * 4 + c], uploaded ? want[c] : 0.0f, 1.0f / 512)
                        << "(" << x << ", " << y << ") channel " << c;
            }
    }

    ImageCPU source(3, 4, PF_RGB, PET_UINT8, nullptr);
    ImageGPU gpu(3, 4, PF_RGB, PET_UINT8, false, nullptr);
    ImageCPU narrower(2, 4, PF_RGB, PET_UINT8, nullptr);
    ImageCPU withAlpha(3, 4, PF_RGBA, PET_UINT8, nullptr);
    struct Refused
    {
        const char* name;
        // Refers to the images declared above without copying them, so those have to outlive the
        // table.
        ImageCPU& from;
        unsigned first, count;
        const char* details;
    };
    // Each image differs from the target in one respect only, so each refusal has a single cause.
    // Rows 3 and 4 end above the height of 4. The last row asks for no rows at all but starts at
    // 5, which must be refused too; with unsigned numbers a remainder of 4 - 5 would wrap to a
    // huge count.
    const Refused refused[] = {
        {"another size", narrower, 0, 1,
         "An image of another size or layout was passed to ProcessingEngine::ImageGPU::uploadRows"},
        {"another layout", withAlpha, 0, 1,
         "An image of another size or layout was passed to ProcessingEngine::ImageGPU::uploadRows"},
        {"rows past the top", source, 3, 2,
         "Rows outside the image were passed to ProcessingEngine::ImageGPU::uploadRows"},
        {"a first row past the top", source, 5, 0,
         "Rows outside the image were passed to ProcessingEngine::ImageGPU::uploadRows"},
    };
    for (const Refused& row : refused) {
        SCOPED_TRACE(row.name);
        try {
            gpu.uploadRows(row.from, row.first, row.count);
            // Adds a failure without returning, so the other refusals are still tried.
            ADD_FAILURE() << "uploaded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
            EXPECT_EQ(e.getDetails(), row.details);
        }
    }
}

TEST_F(ImageGPUTest, UploadedImageDrawsItsPixels)
{
    ImageCPU cpu(5, 3, PF_BGR, PET_UINT8, nullptr);
    fillCPU(cpu);
    ImageGPU gpu(cpu);
    BoundCanvas canvas;
    gpu.drawGL(2.0, 3.0, 1.0);
    expectCanvas(canvas.pixels(), [&](int x, int y, std::array<int, 4>& want) {
        if (x < 2 || x >= 7 || y < 3 || y >= 6)
            return false;
        const auto rgba = expectedRGBA(PF_BGR, PET_UINT8, x - 2, y - 3);
        // The expected value is a fraction held as a float, and multiplying it by 255 may land
        // slightly under the whole number. Rounding recovers the byte where plain truncation could
        // lose one.
        for (int c = 0; c < 4; ++c)
            want[c] = static_cast<int>(std::lround(rgba[c] * 255.0f));
        return true;
    });
}

TEST_F(ImageGPUTest, UploadWithoutCurrentContextThrowsCode6)
{
    ImageCPU cpu(4, 4, PF_RGBA, PET_UINT8, nullptr);
    GLTestEnvironment::releaseCurrent();
    try {
        ImageGPU gpu(cpu);
        GLTestEnvironment::makeCurrent();
        FAIL() << "uploaded without a context";
    } catch (const GLException& e) {
        GLTestEnvironment::makeCurrent();
        EXPECT_EQ(e.getCode(), 6);
    }
    // The failed constructor must not leave the source held, since no image exists that could
    // release it later.
    EXPECT_EQ(cpu.getHoldCount(), 0);
}

// ---- Drawing

TEST_F(ImageGPUTest, WholeImageDrawPlacesEveryPixel)
{
    const auto image = makeFilled(5, 3);
    const Texels source = pattern(5, 3);
    BoundCanvas canvas;
    // The arguments are the position of the lower left corner and the scale. At scale 1 the 5 x 3
    // image covers columns 4 to 8 and rows 7 to 9, and canvas pixel (6, 8) shows texel (2, 1).
    image->drawGL(4.0, 7.0, 1.0);
    expectCanvas(canvas.pixels(), [&](int x, int y, std::array<int, 4>& want) {
        if (x < 4 || x >= 9 || y < 7 || y >= 10)
            return false;
        want = texel(source, 5, x - 4, y - 7);
        return true;
    });
}

TEST_F(ImageGPUTest, RegionDrawTakesTheSourceRectangle)
{
    const auto image = makeFilled(5, 4);
    const Texels source = pattern(5, 4);
    BoundCanvas canvas;
    // The arguments run source corner, size, destination corner and the two scales. Source pixel
    // (1, 1) lands on canvas pixel (10, 12) and source pixel (3, 2) on (12, 13). The neighbours of
    // the region must not show at its edges.
    image->drawGL(1.0, 1.0, 3.0, 2.0, 10.0, 12.0, 1.0, 1.0);
    expectCanvas(canvas.pixels(), [&](int x, int y, std::array<int, 4>& want) {
        if (x < 10 || x >= 13 || y < 12 || y >= 14)
            return false;
        want = texel(source, 5, x - 10 + 1, y - 12 + 1);
        return true;
    });
}

TEST_F(ImageGPUTest, RegionDrawBelowTheSmallestScaleDrawsNothing)
{
    struct Row
    {
        double scaleX;
        bool draws;
    };
    const auto image = makeFilled(4, 4);
    // The first two scales lie close together on either side of the limit. A negative scale counts
    // as too small and draws nothing, rather than mirroring the image.
    for (const Row row : {Row{1e-13, false}, Row{2.220446049250313e-13, true}, Row{-1.0, false}}) {
        SCOPED_TRACE(row.scaleX);
        BoundCanvas canvas;
        image->drawGL(0.0, 0.0, 4.0, 4.0, 0.0, 0.0, row.scaleX, 1.0);
        // An untouched canvas pixel is zero in all four channels, so a single pixel inside the
        // destination is enough to tell whether anything was drawn.
        const auto pixel = texel(canvas.pixels(), BoundCanvas::kSize, 1, 1);
        EXPECT_EQ(pixel != (std::array<int, 4>{0, 0, 0, 0}), row.draws);
    }
}

TEST_F(ImageGPUTest, MatrixDrawTurnsTheImageAboutItsAnchor)
{
    // A quarter turn maps the destination point (u, v) to (dstX - v, dstY + u):
    // the 2 x 1 image [A B] drawn at (5, 3) becomes a column at x = 4 with A at
    // y = 3 and B at y = 4.
    const auto image = makeFilled(2, 1);
    const Texels source = pattern(2, 1);
    // The matrix is stored row by row, so (u, v) becomes (0 * u - 1 * v, 1 * u + 0 * v) = (-v, u).
    // The centre of A at (0.5, 0.5) goes to (5 - 0.5, 3 + 0.5) = (4.5, 3.5), which is the middle
    // of canvas pixel (4, 3).
    const double quarterTurn[4] = {0.0, -1.0, 1.0, 0.0};
    BoundCanvas canvas;
    image->drawGLMatrix2x2(0.0, 0.0, 2.0, 1.0, 5.0, 3.0, quarterTurn, 1.0, false);
    expectCanvas(canvas.pixels(), [&](int x, int y, std::array<int, 4>& want) {
        if (x != 4 || y < 3 || y > 4)
            return false;
        want = texel(source, 2, y - 3, 0);
        return true;
    });
}

TEST_F(ImageGPUTest, ClippedMatrixDrawShowsOnlyTheDestinationRectangle)
{
    // The whole image is drawn with source point (1, 0) on (5, 5), so without
    // the clip source pixel (0, 0) would land on (4, 5).
    const auto image = makeFilled(4, 3);
    const Texels source = pattern(4, 3);
    const double identity[4] = {1.0, 0.0, 0.0, 1.0};
    BoundCanvas canvas;
    // The final true turns on the clip to a 2 x 2 rectangle at (5, 5). Source column 3 would fall
    // on x = 7 and source row 2 on y = 7, so both are cut off as well, and four pixels remain.
    image->drawGLMatrix2x2(1.0, 0.0, 2.0, 2.0, 5.0, 5.0, identity, 1.0, true);
    expectCanvas(canvas.pixels(), [&](int x, int y, std::array<int, 4>& want) {
        if (x < 5 || x >= 7 || y < 5 || y >= 7)
            return false;
        want = texel(source, 4, x - 4, y - 5);
        return true;
    });
}

TEST_F(ImageGPUTest, ClippedMatrixDrawOutsideTheScissorBoxDrawsNothing)
{
    const auto image = makeFilled(4, 3);
    const double identity[4] = {1.0, 0.0, 0.0, 1.0};
    BoundCanvas canvas;
    // The destination spans columns 2 to 5 and the box begins at column 20, so the two have
    // nothing in common. An overlap worked out by subtraction would be 6 - 20 = -14 wide, and
    // glScissor rejects a negative width and keeps its earlier box, so the empty case needs care.
    glScissor(20, 20, 4, 4);
    const GLint depth = probe::attribStackDepth();
    image->drawGLMatrix2x2(0.0, 0.0, 4.0, 3.0, 2.0, 2.0, identity, 1.0, true);
    EXPECT_EQ(probe::attribStackDepth(), depth);
    std::array<GLint, 4> box{};
    glGetIntegerv(GL_SCISSOR_BOX, box.data());
    EXPECT_EQ(box, (std::array<GLint, 4>{20, 20, 4, 4}));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    glScissor(0, 0, BoundCanvas::kSize, BoundCanvas::kSize);
    expectCanvas(canvas.pixels(), [](int, int, std::array<int, 4>&) { return false; });
}

TEST_F(ImageGPUTest, DrawsLeaveTheGLStateAsTheyFoundIt)
{
    struct Row
    {
        const char* name;
        std::function<void(ImageGPU&)> draw;
    };
    // A proper rotation without scaling, since 0.6 * 0.6 + 0.8 * 0.8 = 1. The lambdas below hold
    // it by reference, so it has to outlive the table.
    const double turn[4] = {0.6, -0.8, 0.8, 0.6};
    const Row rows[] = {
        {"whole image", [](ImageGPU& image) { image.drawGL(1.0, 2.0, 1.5); }},
        {"region", [](ImageGPU& image) { image.drawGL(0.5, 0.5, 3.0, 2.0, 1.0, 1.0, 2.0, 0.5); }},
        {"matrix", [&](ImageGPU& image) { image.drawGLMatrix2x2(0, 0, 4, 3, 6, 6, turn, 1.0, false); }},
        {"clipped matrix", [&](ImageGPU& image) { image.drawGLMatrix2x2(0, 0, 4, 3, 6, 6, turn, 1.0, true); }},
        {"rotated", [](ImageGPU& image) { image.drawGLRotated(0, 0, 4, 3, 6, 6, 0.3, 2.0, true); }},
    };
    const auto image = makeFilled(4, 3);
    BoundCanvas canvas;
    // Depth testing and a shifted modelview matrix differ from GL's initial state. A draw that
    // merely reset things to their defaults, instead of restoring them, would therefore be
    // noticed.
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(3.0, 4.0, 0.0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each draw leaves the matrix mode at projection, so the mode is set again to give each
        // row the same starting point.
        glMatrixMode(GL_MODELVIEW);
        const auto matrices = probe::matrices();
        const GLint depth = probe::attribStackDepth();
        const GLint clientDepth = probe::clientAttribStackDepth();
        row.draw(*image);
        // Two things are not put back by a draw, and the checks fix them as part of its behaviour:
        // the matrix mode ends at projection, and the image's own texture stays bound. Callers
        // have to set both themselves afterwards.
        EXPECT_EQ(probe::integer(GL_MATRIX_MODE), GL_PROJECTION);
        EXPECT_TRUE(probe::matrices() == matrices);
        EXPECT_EQ(probe::attribStackDepth(), depth);
        EXPECT_EQ(probe::clientAttribStackDepth(), clientDepth);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_EQ(probe::integer(GL_TEXTURE_BINDING_RECTANGLE_ARB), static_cast<GLint>(image->getTexture()));
        EXPECT_EQ(image->getHoldCount(), 0);
    }
    // glPopMatrix works on the stack of the current mode, and the last draw left that at
    // projection. Without this line the wrong stack would be popped and the translation would
    // remain.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
}

// ---- Copies

TEST_F(ImageGPUTest, CopyIsExactForOddSizesAndByteFormats)
{
    struct Row
    {
        unsigned width, height;
        PixelFormat format;
    };
    const Row rows[] = {{1, 1, PF_RGBA}, {3, 2, PF_RGBA}, {5, 3, PF_BGRA}, {7, 5, PF_RGB}, {9, 1, PF_BGR}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " " + pixelFormatName(row.format));
        const bool opaque = row.format == PF_RGB || row.format == PF_BGR;
        const auto source = makeImage(row.width, row.height, row.format);
        const auto target = makeImage(row.width, row.height, row.format);
        Texels texels = pattern(static_cast<int>(row.width), static_cast<int>(row.height));
        fill(*source, texels);
        // A texture without alpha reads back 255 there, whatever was written. The expected bytes
        // are changed only after fill has used them, so the source is still given the varying
        // alpha values.
        if (opaque) {
            for (std::size_t i = 3; i < texels.size(); i += 4)
                texels[i] = 255;
        }
        target->copy(*source);
        EXPECT_EQ(read(*target), texels);
        EXPECT_EQ(target->getColourSpace(), source->getColourSpace());
    }
}

TEST_F(ImageGPUTest, CopyOfFloatImagesKeepsFloatPrecision)
{
    const int width = 5, height = 3;
    std::vector<float> values(width * height * 4);
    // The values leave the range 0 to 1 at both ends: component 2 is about -0.13 and component 57
    // about 1.27. A copy that clamps colours or passes through a byte buffer would therefore fail,
    // not just one that rounds.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i) / 61.0f + 1.0f / 3.0f - 0.25f * static_cast<float>(i % 3);
    const auto source = makeImage(width, height, PF_RGBA, PET_FLOAT);
    const auto target = makeImage(width, height, PF_RGBA, PET_FLOAT);
    probe::writeTexture(source->getTexture(), source->getTarget(), width, height, values);
    target->copy(*source);
    const auto copied = probe::readTexture<GLfloat>(target->getTexture(), target->getTarget(), width, height);
    ASSERT_EQ(copied.size(), values.size());
    // The tolerance grows with the value and has a small fixed part, so that components near zero
    // are not held to an impossible precision.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(copied[i], values[i], 1e-6f * std::fabs(values[i]) + 1e-6f) << "component " << i;
}

TEST_F(ImageGPUTest, CopyRegionPlacesTheRectangleAndClipsToBothImages)
{
    struct Row
    {
        const char* name;
        int srcX, srcY, width, height, dstX, dstY;
    };
    // Clipping on the low side also moves the destination. Starting at (-1, -2) with size 3 x 4,
    // only source columns 0 and 1 and rows 0 and 1 exist, and they land at (1, 2) instead of (0,
    // 0). Past the source's corner, 2 x 1 pixels are left. For the destination (-1, -1), the part
    // from source pixel (1, 1) lands at (0, 0).
    const Row rows[] = {
        {"inside both", 1, 1, 2, 2, 3, 2},
        {"past the target's corner", 0, 0, 4, 4, 4, 3},
        {"starting left of and below the source", -1, -2, 3, 4, 0, 0},
        {"past the source's corner", 2, 3, 4, 4, 1, 1},
        {"negative destination", 0, 0, 3, 3, -1, -1},
        {"empty", 0, 0, 0, 3, 1, 1},
    };
    const int sw = 4, sh = 4, tw = 6, th = 5;
    const auto source = makeFilled(sw, sh, 0);
    const Texels sourceTexels = pattern(sw, sh, 0);
    const Texels before = pattern(tw, th, 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto target = makeFilled(tw, th, 1);
        target->copyRegion(*source, row.srcX, row.srcY, row.width, row.height, row.dstX, row.dstY);
        const Texels after = read(*target);
        for (int y = 0; y < th; ++y) {
            for (int x = 0; x < tw; ++x) {
                // Runs the copy backwards, from a target pixel to the source pixel it should show.
                // If that pixel lies outside the requested rectangle or outside the source, the
                // target must keep its old contents.
                const int sx = x - row.dstX + row.srcX;
                const int sy = y - row.dstY + row.srcY;
                const bool inRegion =
                    x >= row.dstX && x < row.dstX + row.width && y >= row.dstY && y < row.dstY + row.height;
                const bool inSource = sx >= 0 && sx < sw && sy >= 0 && sy < sh;
                const auto want = inRegion && inSource ? texel(sourceTexels, sw, sx, sy) : texel(before, tw, x, y);
                EXPECT_EQ(texel(after, tw, x, y), want) << "target pixel (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(ImageGPUTest, CopyRegionRefusesANegativeSize)
{
    const auto source = makeFilled(4, 4);
    const auto target = makeFilled(4, 4, 1);
    try {
        // Only the height is negative, which is enough for a refusal. This differs from a size of
        // zero, which the test above accepts as a copy of nothing.
        target->copyRegion(*source, 0, 0, 2, -1, 0, 0);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
        EXPECT_EQ(e.getDetails(), "Negative region size passed to ProcessingEngine::ImageGPU::copyRegion");
    }
    // The refusal must come before anything is written, and the target must not stay held after
    // the exception.
    EXPECT_EQ(read(*target), pattern(4, 4, 1));
    EXPECT_EQ(target->getHoldCount(), 0);
}

TEST_F(ImageGPUTest, CopyRegionOfAnImageIntoItselfReadsTheOldPixels)
{
    const auto image = makeFilled(4, 1);
    const Texels before = read(*image);
    // Source columns 0 to 2 overlap destination columns 1 to 3, so [A B C D] has to become [A A B
    // C]. A copy that read pixels it had already written could smear A across the row, and GL
    // leaves sampling a texture while rendering into it undefined.
    image->copyRegion(*image, 0, 0, 3, 1, 1, 0);
    const Texels after = read(*image);
    EXPECT_EQ(texel(after, 4, 0, 0), texel(before, 4, 0, 0));
    for (int x = 1; x < 4; ++x)
        EXPECT_EQ(texel(after, 4, x, 0), texel(before, 4, x - 1, 0)) << x;
}

TEST_F(ImageGPUTest, CopyScaledByHalfAveragesTwoByTwoBlocks)
{
    const auto source = makeFilled(4, 4);
    const Texels texels = pattern(4, 4);
    const auto target = makeImage(2, 2);
    // The centre of target pixel (0, 0), at (0.5, 0.5), maps to source point (1, 1), the corner
    // shared by four texels. Linear filtering weighs each of them by a quarter, which gives the
    // plain average. The comparison allows one step for rounding.
    target->copyScaled(*source, 0.5, 0.5);
    const Texels after = read(*target);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            for (int c = 0; c < 4; ++c) {
                const double sum = texel(texels, 4, 2 * x, 2 * y)[c] + texel(texels, 4, 2 * x + 1, 2 * y)[c] +
                                   texel(texels, 4, 2 * x, 2 * y + 1)[c] + texel(texels, 4, 2 * x + 1, 2 * y + 1)[c];
                EXPECT_NEAR(texel(after, 2, x, y)[c], sum / 4.0, 1.0) << x << "," << y << " channel " << c;
            }
        }
    }
}

TEST_F(ImageGPUTest, CopyRegionScaledFillsTheScaledDestinationRectangle)
{
    const auto source = makeFilled(4, 4);
    const Texels texels = pattern(4, 4);
    const auto target = makeImage(6, 6);
    // makeImage writes no texels, and the copy touches only part of the target, so the rest needs
    // a known value before it can be checked.
    target->clear();
    // Takes two columns and three rows from source pixel (1, 1) to target pixel (3, 2). They fill
    // columns 3 and 4 and rows 2 to 4, so target pixel (4, 4) shows source texel (2, 3).
    target->copyRegionScaled(*source, 1.0, 1.0, 2.0, 3.0, 3u, 2u, 1.0, 1.0);
    const Texels after = read(*target);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 3 && x < 5 && y >= 2 && y < 5;
            const auto want = inside ? texel(texels, 4, x - 3 + 1, y - 2 + 1) : std::array<int, 4>{0, 0, 0, 0};
            EXPECT_EQ(texel(after, 6, x, y), want) << x << "," << y;
        }
    }
}

TEST_F(ImageGPUTest, CopyTransformedClearsFirstOnlyWhenAsked)
{
    struct Row
    {
        const char* name;
        bool clearFirst;
    };
    const double identity[4] = {1.0, 0.0, 0.0, 1.0};
    const auto source = makeFilled(4, 4);
    const Texels texels = pattern(4, 4);
    const Texels before = pattern(4, 4, 2);
    for (const Row row : {Row{"clear first", true}, Row{"keep the rest", false}}) {
        SCOPED_TRACE(row.name);
        const auto target = makeFilled(4, 4, 2);
        // At scale 0.5 the 4 x 4 source covers only the lower left 2 x 2 pixels, which hold block
        // averages. The other twelve pixels reveal the flag: zero when the target is cleared
        // first, the seed 2 pattern when it is not.
        target->copyTransformed(*source, 0.0, 0.0, identity, 0.5, row.clearFirst);
        const Texels after = read(*target);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const auto got = texel(after, 4, x, y);
                if (x < 2 && y < 2) {
                    const double sum = texel(texels, 4, 2 * x, 2 * y)[0] + texel(texels, 4, 2 * x + 1, 2 * y)[0] +
                                       texel(texels, 4, 2 * x, 2 * y + 1)[0] +
                                       texel(texels, 4, 2 * x + 1, 2 * y + 1)[0];
                    EXPECT_NEAR(got[0], sum / 4.0, 1.0) << x << "," << y;
                } else {
                    const auto want = row.clearFirst ? std::array<int, 4>{0, 0, 0, 0} : texel(before, 4, x, y);
                    EXPECT_EQ(got, want) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(ImageGPUTest, CopyRegionTransformedWritesOnlyItsDestinationRectangle)
{
    const double identity[4] = {1.0, 0.0, 0.0, 1.0};
    const auto source = makeFilled(4, 4);
    const Texels texels = pattern(4, 4);
    const Texels before = pattern(6, 6, 3);
    const auto target = makeFilled(6, 6, 3);
    // The region begins at source pixel (1, 1) and is placed at (3, 3), so the rest of the source
    // would fall around it, pixel (0, 0) on (2, 2) and pixel (3, 3) on (5, 5). Those target pixels
    // must keep their old pattern.
    target->copyRegionTransformed(*source, 1.0, 1.0, 2.0, 2.0, 3.0, 3.0, identity, 1.0, false);
    const Texels after = read(*target);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 3 && x < 5 && y >= 3 && y < 5;
            const auto want = inside ? texel(texels, 4, x - 2, y - 2) : texel(before, 6, x, y);
            EXPECT_EQ(texel(after, 6, x, y), want) << x << "," << y;
        }
    }
}

TEST_F(ImageGPUTest, ClearZeroesEveryTexel)
{
    for (const PixelElementType type : {PET_UINT8, PET_FLOAT}) {
        SCOPED_TRACE(pixelElementTypeName(type));
        const auto image = makeImage(5, 3, PF_RGBA, type);
        fill(*image, pattern(5, 3));
        image->clear();
        // Read as floats for both element types, because a small remainder in a float texture
        // would round to zero if it were read as bytes. The comparison includes alpha.
        const auto texels = probe::readTexture<GLfloat>(image->getTexture(), image->getTarget(), 5, 3);
        for (const float value : texels)
            EXPECT_EQ(value, 0.0f);
    }
}

TEST_F(ImageGPUTest, CopiesIgnoreAndRestoreTheCallersState)
{
    // The caller has a frame buffer bound, a program that paints red active,
    // a small scissor box enabled, a half-grey colour and its own viewport.
    struct Row
    {
        const char* name;
        std::function<void(ImageGPU& target, ImageGPU& source)> copy;
        bool clears;
    };
    const double identity[4] = {1.0, 0.0, 0.0, 1.0};
    // The arguments are chosen so that each copying form reproduces the whole 5 x 3 source at unit
    // scale. One expected result then serves all of them, and only clear has a different one.
    const Row rows[] = {
        {"copy", [](ImageGPU& t, ImageGPU& s) { t.copy(s); }, false},
        {"copyRegion", [](ImageGPU& t, ImageGPU& s) { t.copyRegion(s, 0, 0, 5, 3, 0, 0); }, false},
        {"copyScaled", [](ImageGPU& t, ImageGPU& s) { t.copyScaled(s, 1.0, 1.0); }, false},
        {"copyRegionScaled", [](ImageGPU& t, ImageGPU& s) { t.copyRegionScaled(s, 0, 0, 5, 3, 0, 0, 1, 1); }, false},
        {"copyTransformed", [&](ImageGPU& t, ImageGPU& s) { t.copyTransformed(s, 0, 0, identity, 1, true); }, false},
        {"copyRegionTransformed",
         [&](ImageGPU& t, ImageGPU& s) { t.copyRegionTransformed(s, 0, 0, 5, 3, 0, 0, identity, 1, false); }, false},
        {"clear", [](ImageGPU& t, ImageGPU&) { t.clear(); }, true},
    };
    const auto source = makeFilled(5, 3);
    GLShaderProgram red("void main(void){ gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n");
    BoundCanvas canvas;
    // Each of these settings would spoil a copy that did not set it aside: the program would paint
    // red, the scissor box would let one pixel through, and the viewport of 4 x 5 at (2, 3) would
    // misplace a 5 x 3 picture.
    red.beginUse();
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 1, 1, 1);
    glViewport(2, 3, 4, 5);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto target = makeFilled(5, 3, 4);
        // Set again for each row so that one row's colour damage does not carry into the next. A
        // copy that modulated its texels with this colour would come out darker. The components
        // are exact binary fractions, so they can be compared for equality afterwards.
        glColor4f(0.5f, 0.25f, 0.5f, 0.5f);
        const GLint depth = probe::attribStackDepth();
        const GLint clientDepth = probe::clientAttribStackDepth();
        const GLuint binding = probe::frameBufferBinding();

        row.copy(*target, *source);

        EXPECT_EQ(read(*target), row.clears ? Texels(5 * 3 * 4, 0) : pattern(5, 3));
        EXPECT_EQ(glGetHandleARB(GL_PROGRAM_OBJECT_ARB), red.getHandle());
        // Just the caller's own program may be left in use; a copy that suspends it with an entry
        // of its own has to remove that entry again.
        EXPECT_EQ(GLShaderProgram::getUseStackDepth(), 1u);
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        std::array<GLint, 4> box{};
        glGetIntegerv(GL_SCISSOR_BOX, box.data());
        EXPECT_EQ(box, (std::array<GLint, 4>{1, 1, 1, 1}));
        EXPECT_EQ(probe::viewport(), (std::array<GLint, 4>{2, 3, 4, 5}));
        std::array<GLfloat, 4> colour{};
        glGetFloatv(GL_CURRENT_COLOR, colour.data());
        EXPECT_EQ(colour, (std::array<GLfloat, 4>{0.5f, 0.25f, 0.5f, 0.5f}));
        EXPECT_EQ(probe::attribStackDepth(), depth);
        EXPECT_EQ(probe::clientAttribStackDepth(), clientDepth);
        EXPECT_EQ(probe::frameBufferBinding(), binding);
        EXPECT_EQ(target->getHoldCount(), 0);
        EXPECT_EQ(source->getHoldCount(), 0);
    }
    // The program has to be taken out of use while it still exists, and the scissor test and the
    // colour go back to GL's initial values for later tests.
    red.endUse();
    glDisable(GL_SCISSOR_TEST);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
}

TEST_F(ImageGPUTest, HandleFormsDrawThroughTheCallersFrameBuffer)
{
    const auto source = makeFilled(4, 4);
    const auto first = makeImage(4, 4);
    const auto second = makeFilled(4, 4, 5);
    GLFrameBuffer frameBuffer(0, 0, 4, 4, 0, GL_RGBA);
    {
        // The handle binds the frame buffer for this block, and both calls below render through it
        // without ending that use. The block's end releases it, which the binding check after the
        // block confirms.
        GLFrameBufferUseHandle handle(frameBuffer);
        first->copyScaled(*source, 1.0, 1.0, &handle);
        second->clear(&handle);
        EXPECT_EQ(probe::frameBufferBinding(), frameBuffer.getName());
        // The calls must detach their targets again. If the second image stayed attached, a later
        // draw through this frame buffer would write into it.
        EXPECT_EQ(probe::attachedType(GL_COLOR_ATTACHMENT0_EXT), GL_NONE);
    }
    EXPECT_EQ(probe::frameBufferBinding(), 0u);
    EXPECT_EQ(read(*first), pattern(4, 4));
    EXPECT_EQ(read(*second), Texels(4 * 4 * 4, 0));
}

TEST_F(ImageGPUTest, NullHandleFormsPerformThePublicOperation)
{
    const double identity[4] = {1.0, 0.0, 0.0, 1.0};
    const auto source = makeFilled(3, 3);
    const auto target = makeImage(3, 3);
    // The three operations alternate between pattern and zeros on the same target. Each one has to
    // change what the one before it left, so an operation that did nothing for a null handle would
    // fail its check.
    target->copyTransformed(*source, 0.0, 0.0, identity, 1.0, true, nullptr);
    EXPECT_EQ(read(*target), pattern(3, 3));
    target->clear(nullptr);
    EXPECT_EQ(read(*target), Texels(3 * 3 * 4, 0));
    target->copyRegion(*source, 0, 0, 3, 3, 0, 0, nullptr);
    EXPECT_EQ(read(*target), pattern(3, 3));
}
} // namespace
