/*
 * Checks, with a current OpenGL context, how a CPU image draws itself and how pixels held by a GPU
 * image are read back into one. Source images are filled from a formula that gives a colour for
 * each pixel position, and the same formula later supplies the expected values, so no picture
 * files are needed. Draw tests compare a whole canvas with a map of expected pixels, which catches
 * stray pixels as well as missing ones; read-back tests go through a GPU image and compare
 * components. GL state outlives a single test, so tests that move the scissor box save it first
 * and restore it at the end.
 */
#include "foundation/ImageCPU.h"

#include "foundation/Exception.h"
#include "foundation/GLException.h"
#include "foundation/ImageGPU.h"
#include "foundation/RGBColourSpace.h"
#include "support/BoundCanvas.h"
#include "support/CodedImages.h"
#include "support/GLStateProbe.h"
#include "support/GLTestEnvironment.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace ProcessingEngine;
namespace probe = GLStateProbe;

using Colour = std::array<int, 4>; // red, green, blue, alpha as bytes

/// The reference colour of pixel (x, y): every component a multiple of 51
/// (0.2 steps), so that 16-bit and float layouts hold it exactly enough to
/// read back the same byte.
Colour referenceColour(unsigned x, unsigned y)
{
    // A step in x shifts the cycle by one and a step in y by two, so direct neighbours differ and
    // a shifted or flipped image shows up. Pixel (0, 0) is (51, 102, 153, 204) and pixel (2, 0) is
    // (153, 204, 255, 0). Colours repeat every six columns and every three rows, and (2, 0) equals
    // (0, 1), so larger test images would detect less.
    Colour colour{};
    for (unsigned c = 0; c < 4; ++c) {
        colour[c] = 51 * static_cast<int>((x + 2 * y + c + 1) % 6);
    }
    return colour;
}

// Covers the five formats used in this suite; a format not named here counts as three components.
unsigned componentCount(PixelFormat format)
{
    return format == PF_GRAYSCALE ? 1 : (format == PF_RGBA || format == PF_BGRA) ? 4 : 3;
}

/// Where red, green, blue and alpha of a colour go in a pixel of `format`.
std::array<int, 4> componentOrder(PixelFormat format)
{
    // The result is indexed by colour channel and gives the storage slot: for PF_BGR, red (0) goes
    // to slot 2 and blue (2) to slot 0. Grey falls under the default, where only entry 0 is used,
    // because callers loop up to componentCount.
    switch (format) {
    case PF_BGR:
    case PF_BGRA:
        return {2, 1, 0, 3};
    default:
        return {0, 1, 2, 3};
    }
}

// Rows are found by pitch, not by width times pixel size, since rows may end in padding: a 3 wide
// 24-bit row holds 9 bytes but can take 12. The cast makes the row offset a size_t product.
std::uint8_t* pixelAddress(const ImageCPU& image, unsigned x, unsigned y)
{
    return image.getPixels() + static_cast<std::size_t>(y) * image.getPitch() + x * image.getBytesPerPixel();
}

/// Component c of a pixel as a byte-scaled value (0..255).
double readComponent(const ImageCPU& image, unsigned x, unsigned y, unsigned c)
{
    // Here c is the slot in memory, not the colour channel; callers that want a given colour map
    // it through componentOrder first. The wider types are copied out with memcpy, so the address
    // need not be aligned for them.
    const std::uint8_t* at = pixelAddress(image, x, y);
    switch (image.getPixelElementType()) {
    case PET_UINT8:
        return at[c];
    case PET_UINT16: {
        std::uint16_t v;
        std::memcpy(&v, at + 2 * c, 2);
        // 65535 / 255 is 257, so a byte b stored as b * 257 comes back exactly: 51 becomes 13107
        // and reads as 51.
        return v / 257.0;
    }
    case PET_INT16: {
        std::int16_t v;
        std::memcpy(&v, at + 2 * c, 2);
        // The positive maximum 32767 stands for 255. Stored values are whole steps, so 51 is kept
        // as 6553 and reads back as about 50.997, which is why comparisons of this type need a
        // tolerance.
        return v * 255.0 / 32767.0;
    }
    case PET_FLOAT: {
        float v;
        std::memcpy(&v, at + 4 * c, 4);
        return v * 255.0;
    }
    default:
        ADD_FAILURE() << "no reader for this element type";
        return 0;
    }
}

// The inverse of readComponent, using the same scales, with c again the slot in memory. The value
// must lie in 0..255: 255 * 257 is exactly 65535, and anything above would wrap in the 16-bit and
// 8-bit casts.
void writeComponent(ImageCPU& image, unsigned x, unsigned y, unsigned c, int byteValue)
{
    std::uint8_t* at = pixelAddress(image, x, y);
    switch (image.getPixelElementType()) {
    case PET_UINT8:
        at[c] = static_cast<std::uint8_t>(byteValue);
        break;
    case PET_UINT16: {
        const auto v = static_cast<std::uint16_t>(byteValue * 257);
        std::memcpy(at + 2 * c, &v, 2);
        break;
    }
    case PET_INT16: {
        // Rounded to the nearest step, since a plain cast would cut the fraction off and double
        // the largest possible error.
        const auto v = static_cast<std::int16_t>(std::lround(byteValue * 32767.0 / 255.0));
        std::memcpy(at + 2 * c, &v, 2);
        break;
    }
    case PET_FLOAT: {
        const float v = static_cast<float>(byteValue / 255.0);
        std::memcpy(at + 4 * c, &v, 4);
        break;
    }
    default:
        ADD_FAILURE() << "no writer for this element type";
    }
}

/// An image of the layout with every pixel its reference colour (grey
/// images take the red component).
std::shared_ptr<ImageCPU> referenceImage(unsigned width, unsigned height, PixelFormat format, PixelElementType type)
{
    auto image = std::make_shared<ImageCPU>(width, height, format, type, nullptr);
    image->clear();
    // Colours are computed as red, green, blue, alpha and scattered through this order, so a
    // PF_BGR image and a PF_RGB image show the same picture although their bytes differ.
    const auto order = componentOrder(format);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const Colour colour = referenceColour(x, y);
            for (unsigned c = 0; c < componentCount(format); ++c) {
                writeComponent(*image, x, y, order[c], colour[c]);
            }
        }
    }
    return image;
}

/// What an RGBA8 canvas shows for the reference colour of (x, y) drawn from
/// an image of `format`.
Colour shownColour(PixelFormat format, unsigned x, unsigned y)
{
    // Grey is spread over red, green and blue, and formats without alpha show as opaque. With
    // alpha the stored value is expected unchanged, even where it is 0 as at pixel (2, 0), so a
    // draw that blended with the canvas would fail.
    const Colour colour = referenceColour(x, y);
    switch (format) {
    case PF_GRAYSCALE:
        return {colour[0], colour[0], colour[0], 255};
    case PF_RGB:
    case PF_BGR:
        return {colour[0], colour[1], colour[2], 255};
    default:
        return colour;
    }
}

/// Expects canvas pixel (x, y) to show the colour `expected` names for it
/// (present in the map) and transparent black everywhere else.
void expectCanvasColours(const BoundCanvas& canvas, const std::map<std::pair<int, int>, Colour>& expected,
                         int tolerance = 0)
{
    ::expectCanvas(
        canvas.pixels(),
        [&](int x, int y, Colour& want) {
            // Returning false marks the pixel as background. An empty map therefore demands a
            // canvas with nothing drawn on it.
            const auto found = expected.find({x, y});
            if (found == expected.end())
                return false;
            want = found->second;
            return true;
        },
        tolerance);
}

// One pixel layout together with an image size; the sizes are part of the case because the width
// decides whether rows carry padding.
struct Layout
{
    const char* name;
    PixelFormat format;
    PixelElementType type;
    unsigned width, height;
};

// Odd widths make FreeImage pad the rows (grey 5 wide: pitch 8; 24-bit 3
// wide: pitch 12; 16-bit RGB 3 wide: pitch 20); the plain array of 16-bit
// signed RGB has 2-byte aligned rows of 18 bytes.
const Layout kLayouts[] = {
    {"8-bit grey", PF_GRAYSCALE, PET_UINT8, 5, 3},   {"8-bit RGB", PF_RGB, PET_UINT8, 3, 2},
    {"8-bit BGR", PF_BGR, PET_UINT8, 3, 2},          {"8-bit RGBA", PF_RGBA, PET_UINT8, 3, 2},
    {"8-bit BGRA", PF_BGRA, PET_UINT8, 1, 1},        {"16-bit RGB", PF_RGB, PET_UINT16, 3, 2},
    {"16-bit grey", PF_GRAYSCALE, PET_UINT16, 3, 3}, {"float BGR", PF_BGR, PET_FLOAT, 3, 2},
    {"float RGBA", PF_RGBA, PET_FLOAT, 5, 2},        {"16-bit signed RGB", PF_RGB, PET_INT16, 3, 2},
};

using ImageCPUGLTest = GLContextFixture;

// ---- Drawing

TEST_F(ImageCPUGLTest, WholeImageDrawPlacesEveryPixelOfEachLayout)
{
    // Draws at scale 1, where image pixel (x, y) must land on canvas pixel (5 + x, 7 + y). Rows
    // skewed by a wrong pitch or alignment would move colours from the second row on.
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const auto image = referenceImage(layout.width, layout.height, layout.format, layout.type);
        // Each layout gets its own canvas, because the check also demands that every pixel outside
        // the image is untouched.
        BoundCanvas canvas;
        image->drawGL(5.0, 7.0, 1.0);
        std::map<std::pair<int, int>, Colour> expected;
        for (unsigned y = 0; y < layout.height; ++y) {
            for (unsigned x = 0; x < layout.width; ++x) {
                expected[{5 + static_cast<int>(x), 7 + static_cast<int>(y)}] = shownColour(layout.format, x, y);
            }
        }
        // 8-bit values reach the 8-bit canvas unchanged. The other types are converted on the way,
        // and a value such as 50.997 may end as 50 or 51, hence one step of slack.
        expectCanvasColours(canvas, expected, layout.type == PET_UINT8 ? 0 : 1);
    }
}

TEST_F(ImageCPUGLTest, WholeImageDrawZoomsFromAnyWindowPosition)
{
    // A position and zoom for the 2 x 1 image, with the canvas pixels that must show it; pixels
    // not listed must stay empty.
    struct Row
    {
        const char* name;
        double x, y, scaleX, scaleY;
        // canvas pixel -> image column of the 2 x 1 image
        std::vector<std::pair<std::pair<int, int>, unsigned>> shown;
    };
    // A canvas pixel shows the image column that covers its centre. At x = -1 with zoom 2, column
    // 0 spans -1..1 and column 1 spans 1..3, leaving pixel 0 for the first and pixels 1 and 2 for
    // the second. At x = 10.6, column 0 spans 10.6..11.6, which holds the centre 11.5 but not
    // 10.5, so it shows at 11. The first two rows matter because OpenGL drops a whole glDrawPixels
    // when its raster position was clipped.
    const Row rows[] = {
        {"left of the window", -1.0, 3.0, 2.0, 1.0, {{{0, 3}, 0}, {{1, 3}, 1}, {{2, 3}, 1}}},
        {"below the window", 4.0, -1.0, 1.0, 2.0, {{{4, 0}, 0}, {{5, 0}, 1}}},
        {"fractional position", 10.6, 3.0, 1.0, 1.0, {{{11, 3}, 0}, {{12, 3}, 1}}},
        {"zoomed by three",
         20.0,
         20.0,
         3.0,
         2.0,
         {{{20, 20}, 0},
          {{21, 20}, 0},
          {{22, 20}, 0},
          {{23, 20}, 1},
          {{24, 20}, 1},
          {{25, 20}, 1},
          {{20, 21}, 0},
          {{23, 21}, 1},
          {{21, 21}, 0},
          {{22, 21}, 0},
          {{24, 21}, 1},
          {{25, 21}, 1}}},
    };
    const auto image = referenceImage(2, 1, PF_RGBA, PET_UINT8);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoundCanvas canvas;
        image->drawGL(row.x, row.y, row.scaleX, row.scaleY);
        std::map<std::pair<int, int>, Colour> expected;
        for (const auto& [pixel, column] : row.shown) {
            expected[pixel] = shownColour(PF_RGBA, column, 0);
        }
        expectCanvasColours(canvas, expected);
    }
}

TEST_F(ImageCPUGLTest, RegionDrawPutsTheSourcePositionOnTheDestination)
{
    // The source position is in image pixels, the destination position and size in canvas pixels,
    // and the scale is canvas pixels per image pixel.
    struct Row
    {
        const char* name;
        unsigned width, height;
        double srcX, srcY, dstW, dstH, dstX, dstY, scaleX, scaleY;
        // canvas pixel -> image pixel
        std::vector<std::pair<std::pair<int, int>, std::pair<unsigned, unsigned>>> shown;
    };
    // Image pixel i starts at dstX + (i - srcX) * scaleX. With srcX = -2 and dstX = 10, pixel 0
    // lands on 12 and the two columns before it stay empty. The size counts canvas pixels, so a
    // width of 4 at zoom 2 takes only two image columns. Running past the right or top edge is
    // different from starting before the left or bottom one: the available pixels are stretched
    // over the destination, leaving no gap.
    const Row rows[] = {
        {"inside the image",
         4,
         3,
         1,
         1,
         2,
         2,
         10,
         10,
         1,
         1,
         {{{10, 10}, {1, 1}}, {{11, 10}, {2, 1}}, {{10, 11}, {1, 2}}, {{11, 11}, {2, 2}}}},
        {"source starting left of the image",
         4,
         1,
         -2,
         0,
         4,
         1,
         10,
         10,
         1,
         1,
         {{{12, 10}, {0, 0}}, {{13, 10}, {1, 0}}}},
        {"source starting below the image", 1, 3, 0, -1, 1, 3, 10, 10, 1, 1, {{{10, 11}, {0, 0}}, {{10, 12}, {0, 1}}}},
        {"zoomed",
         4,
         3,
         1,
         0,
         4,
         2,
         10,
         10,
         2,
         2,
         {{{10, 10}, {1, 0}},
          {{11, 10}, {1, 0}},
          {{10, 11}, {1, 0}},
          {{11, 11}, {1, 0}},
          {{12, 10}, {2, 0}},
          {{13, 10}, {2, 0}},
          {{12, 11}, {2, 0}},
          {{13, 11}, {2, 0}}}},
        // Two columns are needed and drawn; the scissor box keeps the first.
        {"fraction of a destination pixel", 4, 1, 0, 0, 1.4, 1, 10, 10, 1, 1, {{{10, 10}, {0, 0}}}},
        // Four columns needed, two available: each drawn two pixels wide.
        {"past the right edge",
         3,
         1,
         1,
         0,
         4,
         1,
         10,
         10,
         1,
         1,
         {{{10, 10}, {1, 0}}, {{11, 10}, {1, 0}}, {{12, 10}, {2, 0}}, {{13, 10}, {2, 0}}}},
        {"past the top edge", 1, 3, 0, 2, 1, 2, 10, 10, 1, 1, {{{10, 10}, {0, 2}}, {{10, 11}, {0, 2}}}},
        {"wholly right of the image", 3, 1, 3, 0, 2, 1, 10, 10, 1, 1, {}},
        {"wholly left of the image", 3, 1, -2, 0, 2, 1, 10, 10, 1, 1, {}},
        {"below the smallest scale", 3, 1, 0, 0, 2, 1, 10, 10, 1e-13, 1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto image = referenceImage(row.width, row.height, PF_RGB, PET_UINT8);
        BoundCanvas canvas;
        image->drawGL(row.srcX, row.srcY, row.dstW, row.dstH, row.dstX, row.dstY, row.scaleX, row.scaleY);
        std::map<std::pair<int, int>, Colour> expected;
        for (const auto& [pixel, source] : row.shown) {
            expected[pixel] = shownColour(PF_RGB, source.first, source.second);
        }
        expectCanvasColours(canvas, expected);
        // Holds must be given back on every path, including the rows where nothing is drawn.
        EXPECT_EQ(image->getHoldCount(), 0);
    }
}

TEST_F(ImageCPUGLTest, DrawsTakeViewportPixelsAndStayInsideViewportAndScissorBox)
{
    // A viewport or scissor box combined with either form of draw, and the canvas rectangle that
    // remains visible.
    struct Row
    {
        const char* name;
        std::array<GLint, 4> viewport;
        bool scissor; // the caller's scissor box (2, 2, 3, 3), on
        bool region;  // region form: source (0, 0), destination 2 x 2
        double x, y;  // position in viewport pixels
        // The canvas pixels [left, right) x [bottom, top) show the image; the
        // image's pixel (0, 0) lies at the position moved by the viewport's
        // corner.
        int left, bottom, right, top;
    };
    // The visible part is the image rectangle, moved by the viewport's corner, cut to the viewport
    // and the caller's box. In the first row the 5 x 3 image covers 11..16 by 7..10 and the
    // viewport 8..14 by 4..9, which leaves 11..14 by 7..9. In the fourth it covers 1..6 by 1..4
    // and the box 2..5 by 2..5, which leaves 2..5 by 2..4.
    const Row rows[] = {
        {"whole image cut at the viewport's top right", {8, 4, 6, 5}, false, false, 3, 3, 11, 7, 14, 9},
        {"whole image cut at the viewport's bottom left", {8, 4, 6, 5}, false, false, -2, -1, 8, 4, 11, 6},
        {"region inside the viewport", {8, 4, 6, 5}, false, true, 1, 1, 9, 5, 11, 7},
        {"whole image within the caller's scissor box", {0, 0, 32, 32}, true, false, 1, 1, 2, 2, 5, 4},
        {"region within the caller's scissor box", {0, 0, 32, 32}, true, true, 3, 3, 3, 3, 5, 5},
    };
    const auto image = referenceImage(5, 3, PF_RGB, PET_UINT8);
    std::array<GLint, 4> savedBox{};
    glGetIntegerv(GL_SCISSOR_BOX, savedBox.data());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoundCanvas canvas;
        glViewport(row.viewport[0], row.viewport[1], row.viewport[2], row.viewport[3]);
        if (row.scissor) {
            // The box is in canvas coordinates and covers pixels 2 to 4 both ways, whatever the
            // viewport is.
            glScissor(2, 2, 3, 3);
            glEnable(GL_SCISSOR_TEST);
        }
        if (row.region) {
            image->drawGL(0.0, 0.0, 2.0, 2.0, row.x, row.y, 1.0, 1.0);
        } else {
            image->drawGL(row.x, row.y, 1.0);
        }
        // The scissor test also limits glClear, so it must not stay on for the canvas of the next
        // row.
        glDisable(GL_SCISSOR_TEST);
        // The casts drop fractions, so positions in the table have to be whole numbers. For the
        // second row the origin is (8 - 2, 4 - 1) = (6, 3), and the first visible pixel (8, 4)
        // shows image pixel (2, 1).
        const int originX = row.viewport[0] + static_cast<int>(row.x);
        const int originY = row.viewport[1] + static_cast<int>(row.y);
        std::map<std::pair<int, int>, Colour> expected;
        for (int y = row.bottom; y < row.top; ++y) {
            for (int x = row.left; x < row.right; ++x) {
                expected[{x, y}] = shownColour(PF_RGB, x - originX, y - originY);
            }
        }
        expectCanvasColours(canvas, expected);
    }
    glScissor(savedBox[0], savedBox[1], savedBox[2], savedBox[3]);
}

TEST_F(ImageCPUGLTest, GPURegionCopyFromACPUImageWritesOnlyItsRectangle)
{
    // A GPU copy draws the source into a viewport at the destination: the
    // CPU image's draw has to keep to it.
    const auto source = referenceImage(4, 3, PF_RGBA, PET_UINT8);
    ImageGPU target(6, 5, PF_RGBA, PET_UINT8, false, nullptr);
    // Gives the texels outside the copied rectangle a known value, so that writes beyond it can be
    // seen.
    target.clear();
    // Takes the 2 x 2 block at source (1, 0) to target (3, 1). Target texel (x, y) therefore comes
    // from source (x - 2, y - 1), the offset used in the check below.
    target.copyRegion(*source, 1, 0, 2, 2, 3, 1);
    const auto texels = probe::readTexture<GLubyte>(target.getTexture(), target.getTarget(), 6, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 3 && x < 5 && y >= 1 && y < 3;
            const Colour want = inside ? referenceColour(x - 2, y - 1) : Colour{0, 0, 0, 0};
            for (int c = 0; c < 4; ++c) {
                // The texels are indexed as tightly packed rows of six, four bytes each, without
                // the padding a CPU image may have.
                EXPECT_EQ(texels[(static_cast<std::size_t>(y) * 6 + x) * 4 + c], want[c])
                    << "at " << x << ", " << y << " component " << c;
            }
        }
    }
}

TEST_F(ImageCPUGLTest, DrawsLeaveTheGLStateAsTheyFoundIt)
{
    // One kind of draw, with a flag for whether it must also leave the matrix mode alone.
    struct Row
    {
        const char* name;
        std::function<void(ImageCPU&)> draw;
        bool matrixModeKept;
    };
    // A rotation of about 53 degrees, with 0.6 as cosine and 0.8 as sine, so the matrix draw runs
    // with a real turn and not the identity.
    const double turn[4] = {0.6, -0.8, 0.8, 0.6};
    const Row rows[] = {
        {"whole image", [](ImageCPU& image) { image.drawGL(1.0, 2.0, 1.5); }, true},
        {"region", [](ImageCPU& image) { image.drawGL(0.5, 0.5, 3.0, 2.0, 1.0, 1.0, 2.0, 0.5); }, true},
        // Through a GPU image, which leaves GL_PROJECTION current as its own
        // draws do.
        {"matrix", [&](ImageCPU& image) { image.drawGLMatrix2x2(0, 0, 4, 3, 6, 6, turn, 1.0, true); }, false},
    };
    const auto image = referenceImage(5, 3, PF_RGB, PET_UINT8);
    BoundCanvas canvas;
    std::array<GLint, 4> savedBox{};
    glGetIntegerv(GL_SCISSOR_BOX, savedBox.data());
    // The state set from here on differs from the GL defaults on purpose: a draw that reset a
    // value to its default instead of restoring it would otherwise pass unnoticed. Pixels are not
    // compared in this test.
    glEnable(GL_DEPTH_TEST);
    glScissor(1, 2, 3, 4);
    glViewport(2, 3, 20, 21);
    glPixelZoom(0.5f, 0.25f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 3);
    glPixelStorei(GL_PACK_ROW_LENGTH, 9);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(3.0, 4.0, 0.0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set again for each row, since a draw may leave another mode current and the mode check
        // needs a known start.
        glMatrixMode(GL_MODELVIEW);
        const auto matrices = probe::matrices();
        const auto viewport = probe::viewport();
        // Stack depths are compared as well as values, because an unmatched push would leave the
        // values right but fill the limited stacks over many draws.
        const GLint depth = probe::attribStackDepth();
        const GLint clientDepth = probe::clientAttribStackDepth();
        row.draw(*image);
        if (row.matrixModeKept) {
            EXPECT_EQ(probe::integer(GL_MATRIX_MODE), GL_MODELVIEW);
        }
        EXPECT_TRUE(probe::matrices() == matrices);
        EXPECT_EQ(probe::viewport(), viewport);
        EXPECT_EQ(probe::attribStackDepth(), depth);
        EXPECT_EQ(probe::clientAttribStackDepth(), clientDepth);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        // The test was off before the draw, so a draw that clips with a scissor box of its own has
        // to turn it off again and put the caller's box back.
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        std::array<GLint, 4> box{};
        glGetIntegerv(GL_SCISSOR_BOX, box.data());
        EXPECT_EQ(box, (std::array<GLint, 4>{1, 2, 3, 4}));
        GLfloat zoom[2] = {0, 0};
        glGetFloatv(GL_ZOOM_X, &zoom[0]);
        glGetFloatv(GL_ZOOM_Y, &zoom[1]);
        // Exact comparison is fine here, as 0.5 and 0.25 have exact binary forms.
        EXPECT_EQ(zoom[0], 0.5f);
        EXPECT_EQ(zoom[1], 0.25f);
        EXPECT_EQ(probe::integer(GL_UNPACK_ALIGNMENT), 1);
        EXPECT_EQ(probe::integer(GL_UNPACK_ROW_LENGTH), 7);
        EXPECT_EQ(probe::integer(GL_UNPACK_SKIP_PIXELS), 3);
        EXPECT_EQ(probe::integer(GL_UNPACK_SKIP_ROWS), 0);
        EXPECT_EQ(probe::integer(GL_PACK_ROW_LENGTH), 9);
        EXPECT_EQ(image->getHoldCount(), 0);
    }
    // The matrix draw leaves GL_PROJECTION current, so the mode has to be chosen first; otherwise
    // the pop would act on the wrong stack and the pushed modelview matrix would remain.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDisable(GL_DEPTH_TEST);
    glPixelZoom(1.0f, 1.0f);
    // Back to the GL defaults, an alignment of 4 and no row length or skip, so later transfers in
    // the shared context are not skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glScissor(savedBox[0], savedBox[1], savedBox[2], savedBox[3]);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
}

TEST_F(ImageCPUGLTest, MatrixDrawTurnsTheSourceRectangleAboutItsAnchor)
{
    // A source rectangle and matrix, with a function that says where each image pixel must appear.
    struct Row
    {
        const char* name;
        PixelFormat format;
        PixelElementType type;
        double srcX, srcY, dstW, dstH;
        std::array<double, 4> matrix;
        bool clip;
        // canvas pixel for image pixel (i, j), or false when not shown
        std::function<bool(unsigned, unsigned, std::pair<int, int>&)> place;
    };
    const std::array<double, 4> identity{1, 0, 0, 1};
    // The matrix is stored row by row: x' = 0 * u - 1 * v and y' = 1 * u + 0 * v.
    const std::array<double, 4> quarterTurn{0, -1, 1, 0};
    // Anchor (20, 5); a quarter turn takes the offset (u, v) to (-v, u).
    const Row rows[] = {
        {"identity", PF_RGB, PET_UINT8, 0, 0, 4, 3, identity, false,
         [](unsigned i, unsigned j, std::pair<int, int>& at) {
             at = {20 + static_cast<int>(i), 5 + static_cast<int>(j)};
             return true;
         }},
        {"quarter turn", PF_BGRA, PET_UINT8, 0, 0, 4, 3, quarterTurn, false,
         [](unsigned i, unsigned j, std::pair<int, int>& at) {
             // Pixel (i, j) covers offsets j to j + 1 upwards, which the turn maps to -(j + 1) to
             // -j across. Its column is therefore 20 - j - 1, so pixel (0, 0) shows at (19, 5),
             // not (20, 5).
             at = {19 - static_cast<int>(j), 5 + static_cast<int>(i)};
             return true;
         }},
        // The turned image lies left of the destination rectangle (20, 5, 4, 3).
        {"quarter turn, clipped", PF_RGB, PET_UINT8, 0, 0, 4, 3, quarterTurn, true,
         [](unsigned, unsigned, std::pair<int, int>&) { return false; }},
        // The staging image holds columns 1 to 3; the clip keeps 1 and 2.
        {"clipped to the destination rectangle", PF_RGB, PET_UINT8, 1, 0, 2, 3, identity, true,
         [](unsigned i, unsigned j, std::pair<int, int>& at) {
             // Source column 1 sits on the anchor at 20, so column i lands on 20 + (i - 1).
             at = {19 + static_cast<int>(i), 5 + static_cast<int>(j)};
             return i >= 1 && i <= 2;
         }},
        {"inner rectangle", PF_RGB, PET_UINT8, 1, 1, 2, 2, identity, false,
         [](unsigned i, unsigned j, std::pair<int, int>& at) {
             at = {19 + static_cast<int>(i), 4 + static_cast<int>(j)};
             return i >= 1 && i <= 2 && j >= 1 && j <= 2;
         }},
        {"source starting left of the image", PF_RGB, PET_UINT8, -2, 0, 4, 3, identity, false,
         [](unsigned i, unsigned j, std::pair<int, int>& at) {
             // Source position -2 sits on the anchor, which puts column 0 at 22. The four columns
             // asked for are -2 to 1, so only columns 0 and 1 of the image appear.
             at = {22 + static_cast<int>(i), 5 + static_cast<int>(j)};
             return i <= 1;
         }},
        // No texture format of its own: staged in a float texture.
        {"16-bit RGB", PF_RGB, PET_UINT16, 0, 0, 4, 3, identity, false,
         [](unsigned i, unsigned j, std::pair<int, int>& at) {
             at = {20 + static_cast<int>(i), 5 + static_cast<int>(j)};
             return true;
         }},
    };
    // A clipped draw also keeps to the current scissor box: the whole canvas.
    std::array<GLint, 4> savedBox{};
    glGetIntegerv(GL_SCISSOR_BOX, savedBox.data());
    glScissor(0, 0, BoundCanvas::kSize, BoundCanvas::kSize);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto image = referenceImage(4, 3, row.format, row.type);
        BoundCanvas canvas;
        image->drawGLMatrix2x2(row.srcX, row.srcY, row.dstW, row.dstH, 20, 5, row.matrix.data(), 1.0, row.clip);
        std::map<std::pair<int, int>, Colour> expected;
        for (unsigned j = 0; j < 3; ++j) {
            for (unsigned i = 0; i < 4; ++i) {
                std::pair<int, int> at;
                // A place function may fill in the position and still return false, so the
                // position counts only when it returns true.
                if (row.place(i, j, at)) {
                    expected[at] = shownColour(row.format, i, j);
                }
            }
        }
        // These draws go through a texture, so one step of conversion error is allowed for every
        // layout, 8-bit included.
        expectCanvasColours(canvas, expected, 1);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    }
    glScissor(savedBox[0], savedBox[1], savedBox[2], savedBox[3]);
}

TEST_F(ImageCPUGLTest, MatrixDrawOfNothingDrawsNothing)
{
    const double identity[4] = {1, 0, 0, 1};
    struct Row
    {
        const char* name;
        double srcX, srcY, dstW, dstH, scale;
    };
    // Each row gives an empty result for its own reason. The source ranges outside the image only
    // just miss it or start on its edge: -5 with width 4 ends at -1, while column 4 and row 3 are
    // the first ones past a 4 x 3 image.
    const Row rows[] = {
        {"no width", 0, 0, 0, 3, 1},           {"below the smallest scale", 0, 0, 4, 3, 1e-13},
        {"left of the image", -5, 0, 4, 3, 1}, {"right of the image", 4, 0, 4, 3, 1},
        {"above the image", 0, 3, 4, 3, 1},
    };
    const auto image = referenceImage(4, 3, PF_RGB, PET_UINT8);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoundCanvas canvas;
        image->drawGLMatrix2x2(row.srcX, row.srcY, row.dstW, row.dstH, 10, 10, identity, row.scale, false);
        expectCanvasColours(canvas, {});
    }
}

// ---- Read-back

TEST_F(ImageCPUGLTest, UploadThenReadBackGivesThePixelsBack)
{
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const auto original = referenceImage(layout.width, layout.height, layout.format, layout.type);
        // The pixels go up into a GPU image and come down into a new CPU image, which must take
        // over both format and element type. Asserts guard these, because comparing components of
        // differing layouts below would be meaningless.
        ImageGPU uploaded(*original);
        ImageCPU back(uploaded);
        ASSERT_EQ(back.getPixelFormat(), layout.format);
        ASSERT_EQ(back.getPixelElementType(), layout.type);
        // 8-bit and 16-bit unsigned layouts come back exact; float within
        // float precision; signed 16-bit through a float texture within one
        // step of the conversion.
        const double tolerance = layout.type == PET_INT16 ? 255.0 / 32767.0 : 1e-4;
        for (unsigned y = 0; y < layout.height; ++y) {
            for (unsigned x = 0; x < layout.width; ++x) {
                for (unsigned c = 0; c < componentCount(layout.format); ++c) {
                    EXPECT_NEAR(readComponent(back, x, y, c), readComponent(*original, x, y, c), tolerance)
                        << "pixel " << x << ", " << y << " component " << c;
                }
            }
        }
    }
}

TEST_F(ImageCPUGLTest, ReadBackConvertsToTheTargetLayoutAndTakesTheColourSpace)
{
    const auto original = referenceImage(3, 2, PF_RGBA, PET_UINT8);
    ImageGPU uploaded(*original);
    const auto space = CodedImages::otherColourSpace();
    uploaded.setColourSpace(space);
    // Same size but another channel order and element type, and no colour space, so a match
    // afterwards shows that the copy brought the source's along.
    ImageCPU target(3, 2, PF_BGR, PET_FLOAT, nullptr);
    target.copy(uploaded);
    for (unsigned y = 0; y < 2; ++y) {
        for (unsigned x = 0; x < 3; ++x) {
            const Colour colour = referenceColour(x, y);
            // A PF_BGR pixel starts with blue, hence slot 0 against colour entry 2. The source's
            // alpha has no place in the target and is dropped.
            EXPECT_NEAR(readComponent(target, x, y, 0), colour[2], 1e-3); // blue first
            EXPECT_NEAR(readComponent(target, x, y, 1), colour[1], 1e-3);
            EXPECT_NEAR(readComponent(target, x, y, 2), colour[0], 1e-3);
        }
    }
    EXPECT_EQ(target.getColourSpace(), space);
    EXPECT_EQ(target.getHoldCount(), 0);
    EXPECT_EQ(uploaded.getHoldCount(), 0);
}

TEST_F(ImageCPUGLTest, ReadBackKeepsTheCallersTextureUnitAndBinding)
{
    const auto original = referenceImage(3, 2, PF_RGB, PET_UINT8);
    ImageGPU uploaded(*original);
    ImageGPU other(2, 2, PF_RGB, PET_UINT8, false, nullptr);
    // Units 0 and 2 both get a texture other than the one read, and unit 2 stays active. A
    // read-back that switched to unit 0, or bound its texture on the active unit, without undoing
    // it would then be noticed.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, other.getTexture());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, other.getTexture());
    glActiveTexture(GL_TEXTURE2);
    const GLint packAlignment = probe::integer(GL_PACK_ALIGNMENT);

    ImageCPU back(uploaded);

    EXPECT_EQ(probe::integer(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
    EXPECT_EQ(probe::integer(GL_TEXTURE_BINDING_RECTANGLE_ARB), static_cast<GLint>(other.getTexture()));
    // Rectangle texturing was not enabled by this test, and the read-back must not leave it
    // enabled on either unit.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(probe::integer(GL_TEXTURE_BINDING_RECTANGLE_ARB), static_cast<GLint>(other.getTexture()));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
    EXPECT_EQ(probe::integer(GL_PACK_ALIGNMENT), packAlignment);
    // Unit 0 is active at this point. Both units are unbound, and unit 0 is left active for later
    // tests.
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(ImageCPUGLTest, ReadBackRefusesAnotherSize)
{
    ImageGPU source(4, 3, PF_RGBA, PET_UINT8, false, nullptr);
    ImageCPU target(3, 3, PF_RGBA, PET_UINT8, nullptr);
    // Sizes differ only in width, 4 against 3, so the copy has to refuse and not crop or scale.
    // The failure line runs only if no exception was thrown.
    try {
        target.copy(source);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getTitle(), "An unknown error occurred");
        EXPECT_EQ(e.getDetails(), "Image dimensions and pixel format/type do not match. Cannot perform a simple copy.");
    }
    // The hold count must be back at zero even though the copy ended in an exception.
    EXPECT_EQ(target.getHoldCount(), 0);
}

TEST_F(ImageCPUGLTest, ReadBackWithoutCurrentContextThrowsCode6)
{
    ImageGPU source(3, 2, PF_RGBA, PET_UINT8, false, nullptr);
    ImageCPU target(3, 2, PF_RGBA, PET_UINT8, nullptr);
    target.clear();
    struct Row
    {
        const char* name;
        std::function<void()> copy;
    };
    // Both ways of reading back are tried, since each must notice the lacking context for itself.
    const Row rows[] = {
        {"whole", [&] { target.copy(source); }},
        {"region", [&] { target.copyRegion(source, 0, 0, 2, 2, 0, 0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Released inside the loop, because each row makes the context current again before its
        // checks.
        GLTestEnvironment::releaseCurrent();
        try {
            row.copy();
            // The context comes back before the failure is reported, on this path as in the
            // handler, since later rows and the destruction of the GPU image need it.
            GLTestEnvironment::makeCurrent();
            ADD_FAILURE() << "read back without a context";
        } catch (const GLException& e) {
            GLTestEnvironment::makeCurrent();
            EXPECT_EQ(e.getCode(), 6);
        }
        EXPECT_EQ(target.getHoldCount(), 0);
        EXPECT_EQ(source.getHoldCount(), 0);
    }
}

TEST_F(ImageCPUGLTest, RegionReadBackPlacesTheRectangleClippedToBothImages)
{
    struct Row
    {
        const char* name;
        int srcX, srcY, width, height, dstX, dstY;
    };
    // Cutting off the start of a rectangle must not shift the rest. With srcX = -1 and width 3,
    // target column 0 stays empty and columns 1 and 2 receive source columns 0 and 1. With dstX =
    // -1, target column 0 receives source column 1.
    const Row rows[] = {
        {"inside both", 1, 0, 2, 2, 2, 1},
        {"whole source", 0, 0, 4, 3, 0, 0},
        {"source start before the left edge", -1, 0, 3, 2, 0, 0},
        {"target start before the left and bottom", 0, 0, 3, 3, -1, -1},
        {"past the source's right edge", 2, 0, 5, 1, 0, 0},
        {"past the target's top right corner", 0, 0, 4, 3, 3, 2},
        {"wholly right of the target", 0, 0, 2, 2, 5, 0},
        {"empty", 1, 1, 0, 2, 0, 0},
    };
    const auto original = referenceImage(4, 3, PF_RGBA, PET_UINT8);
    ImageGPU source(*original);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImageCPU target(5, 4, PF_RGBA, PET_UINT8, nullptr);
        target.clear();
        target.copyRegion(source, row.srcX, row.srcY, row.width, row.height, row.dstX, row.dstY);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                // Works backwards from each target pixel: (i, j) is its offset in the requested
                // rectangle and (sx, sy) the source pixel it would come from. It counts as copied
                // only if the offset lies in the rectangle and the source pixel in the 4 x 3
                // image; all other pixels must keep their cleared value.
                const int i = x - row.dstX;
                const int j = y - row.dstY;
                const int sx = row.srcX + i;
                const int sy = row.srcY + j;
                const bool copied =
                    i >= 0 && j >= 0 && i < row.width && j < row.height && sx >= 0 && sy >= 0 && sx < 4 && sy < 3;
                const Colour want = copied ? referenceColour(sx, sy) : Colour{0, 0, 0, 0};
                for (unsigned c = 0; c < 4; ++c) {
                    EXPECT_EQ(readComponent(target, x, y, c), want[c]) << "at " << x << ", " << y << " component " << c;
                }
            }
        }
        EXPECT_EQ(source.getHoldCount(), 0);
        EXPECT_EQ(target.getHoldCount(), 0);
    }
}

TEST_F(ImageCPUGLTest, RegionReadBackConvertsLayouts)
{
    // A source layout and the target layout it is read into through a region copy.
    struct Row
    {
        const char* name;
        PixelFormat sourceFormat;
        PixelElementType sourceType;
        PixelFormat targetFormat;
        PixelElementType targetType;
    };
    const Row rows[] = {
        {"RGBA to BGR", PF_RGBA, PET_UINT8, PF_BGR, PET_UINT8},
        {"float RGB to 8-bit RGB", PF_RGB, PET_FLOAT, PF_RGB, PET_UINT8},
        {"8-bit RGB to 16-bit RGB", PF_RGB, PET_UINT8, PF_RGB, PET_UINT16},
        {"grey to grey", PF_GRAYSCALE, PET_UINT8, PF_GRAYSCALE, PET_UINT8},
        {"float grey to grey", PF_GRAYSCALE, PET_FLOAT, PF_GRAYSCALE, PET_UINT8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto original = referenceImage(3, 2, row.sourceFormat, row.sourceType);
        ImageGPU source(*original);
        ImageCPU target(3, 2, row.targetFormat, row.targetType, nullptr);
        target.clear();
        // Reads from source column 1, so a conversion that ignored the source offset would give
        // the wrong colours.
        target.copyRegion(source, 1, 0, 2, 2, 0, 0);
        const auto order = componentOrder(row.targetFormat);
        for (unsigned y = 0; y < 2; ++y) {
            for (unsigned x = 0; x < 2; ++x) {
                const Colour colour = referenceColour(x + 1, y);
                // Compares at most red, green and blue, or the single grey value, which holds the
                // red component in source and target alike.
                for (unsigned c = 0; c < std::min(3u, componentCount(row.targetFormat)); ++c) {
                    // For an 8-bit target, 0.51 accepts only the exact byte, since the next one is
                    // a full 1 away. For a 16-bit target it allows about 131 of the 65535 steps.
                    EXPECT_NEAR(readComponent(target, x, y, order[c]), colour[c], 0.51)
                        << "at " << x << ", " << y << " component " << c;
                }
            }
        }
    }
}
} // namespace
