/*
 * Draws small pictures through MultiTexture onto a RenderCanvas and compares the result with
 * pixels worked out on the CPU. MultiTexture calls CombineExtra before and after each piece it
 * draws; the extra switches the shader on and off there and records the GL state it finds, so a
 * test can check hook calls as well as pixels. The fixture keeps both source pictures in main
 * memory, and the tests draw them directly or through plain, tiled or mip-mapped GPU images. The
 * CPU formula in combinedAt has to stay in step with the shader text in kCombine.
 */
#include "foundation/MultiTexture.h"

#include "foundation/Exception.h"
#include "foundation/GLShaderProgram.h"
#include "foundation/ImageBufferCache.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/MipMappedImage.h"
#include "foundation/MultiTextureExtra.h"
#include "foundation/TiledImageGPU.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"
#include "support/RenderCanvas.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Multi-texture drawing: images combined by a shader that an extra activates
// around the draw, read back and compared with what the shader computes from
// the two pictures.

namespace
{
using namespace ProcessingEngine;
using CodedImages::Pixel;

constexpr double kMultiTexturePi = 3.14159265358979323846;

// Red and blue from image 0, green from image 1 (the texture unit of image 1
// is the only way the shader sees it).
const char* const kCombine = R"(#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect image0;
uniform sampler2DRect image1;
void main()
{
    vec4 a = texture2DRect(image0, gl_TexCoord[0].st);
    vec4 b = texture2DRect(image1, gl_TexCoord[0].st);
    gl_FragColor = vec4(a.r, b.g, a.b, 1.0);
}
)";

// One record per preDraw call: the arguments as passed, and the texture state GL reported at that
// moment, before the shader is switched on.
struct Call
{
    unsigned width, height;
    double offsetX, offsetY;
    GLint activeUnit;
    GLint unit1Texture;
};

/// Activates the combining program in `preDraw` and records what it saw.
class CombineExtra : public MultiTextureExtra
{
public:
    // Without the program the extra only records its calls, and the draw goes through the fixed
    // pipeline.
    explicit CombineExtra(bool useProgram = true)
        : program(useProgram ? std::make_unique<GLShaderProgram>(kCombine) : nullptr)
    {}

    void preDraw(unsigned width, unsigned height, double offsetX, double offsetY) override
    {
        // The active unit is read first, because the query for unit 1 below has to change it.
        Call call{width, height, offsetX, offsetY, 0, 0};
        glGetIntegerv(GL_ACTIVE_TEXTURE, &call.activeUnit);
        // GL answers a binding query for the active unit only, so unit 1 is selected for the query
        // and the former unit restored. Leaving unit 1 active would change the state the draw
        // relies on.
        glActiveTexture(GL_TEXTURE1);
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &call.unit1Texture);
        glActiveTexture(static_cast<GLenum>(call.activeUnit));
        calls.push_back(call);
        if (program) {
            // glUniform acts on the program in use, so beginUse has to come first. The values set
            // are texture unit numbers, not texture names: image0 reads unit 0 and image1 reads
            // unit 1.
            program->beginUse();
            glUniform1iARB(glGetUniformLocationARB(program->getHandle(), "image0"), 0);
            glUniform1iARB(glGetUniformLocationARB(program->getHandle(), "image1"), 1);
        }
    }

    void postDraw() override
    {
        // Counted with or without a program, so that it can be compared with the number of
        // recorded preDraw calls.
        ++postCalls;
        if (program)
            program->endUse();
    }

    // Null when the extra was built with useProgram false; both hooks test for that.
    std::unique_ptr<GLShaderProgram> program;
    std::vector<Call> calls;
    int postCalls = 0;
};

Pixel secondAt(unsigned x, unsigned y)
{
    // Only green carries data, so a channel taken from the wrong picture shows. A step in x
    // changes it by 3 and a step in y by 2. The unsigned subtraction may wrap, which the remainder
    // by 256 absorbs; within 40 x 30 it never does, the lowest value being 255 - 117 - 58 = 80 at
    // (39, 29).
    return {0, int((255 - 3 * x - 2 * y) % 256 + 256) % 256, 0, 255};
}

Pixel combinedAt(unsigned x, unsigned y)
{
    // The shader's sum on the CPU: red and blue from the first picture, green from the second,
    // alpha opaque.
    const Pixel a = CodedImages::codeAt(x, y);
    return {a[0], secondAt(x, y)[1], a[2], 255};
}

/// Expects the canvas to show the combined pictures drawn at scale 1 with
/// source pixel (srcX, srcY) at (dstX, dstY) over dstW x dstH.
void expectCombined(RenderCanvas& canvas, int srcX, int srcY, int dstW, int dstH, int dstX, int dstY)
{
    // The comparison is exact and covers the destination rectangle only; canvas pixels outside it
    // are not looked at.
    const auto pixels = canvas.readBack();
    for (int y = 0; y < dstH; ++y)
        for (int x = 0; x < dstW; ++x)
            ASSERT_EQ(CodedImages::pixelAt(*pixels, dstX + x, dstY + y), combinedAt(srcX + x, srcY + y))
                << "canvas (" << dstX + x << ", " << dstY + y << ")";
}

class MultiTextureGLTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        GLContextFixture::SetUp();
        first = CodedImages::makeCoded(40, 30);
        second = CodedImages::makePicture(40, 30, secondAt);
    }

    // Both are 40 x 30, so one source position addresses matching pixels in the two pictures.
    std::shared_ptr<ImageCPU> first;
    std::shared_ptr<ImageCPU> second;
};

TEST_F(MultiTextureGLTest, TwoGPUImagesAreCombinedByTheExtrasProgram)
{
    ImageGPU a(*first), b(*second);
    ImageGPU* images[] = {&a, &b};
    MultiTexture multi(2);
    CombineExtra extra;
    RenderCanvas canvas(50, 40);
    // Source and destination corners differ, (5, 4) against (3, 2), so mixing them up would shift
    // the picture and fail the comparison.
    canvas.draw([&] { multi.drawGL(images, &extra, 5.0, 4.0, 30.0, 20.0, 3.0, 2.0, 1.0, 0.0, 0.0); });
    expectCombined(canvas, 5, 4, 30, 20, 3, 2);

    ASSERT_EQ(extra.calls.size(), 1u);
    // The hook is given the size of the whole image, 40 x 30, not that of the 30 x 20 region
    // drawn.
    EXPECT_EQ(extra.calls[0].width, 40u);
    EXPECT_EQ(extra.calls[0].height, 30u);
    EXPECT_EQ(extra.calls[0].activeUnit, GL_TEXTURE0) << "image 0 is drawn on unit 0";
    EXPECT_EQ(extra.calls[0].unit1Texture, static_cast<GLint>(b.getTexture())) << "image 1 is bound to unit 1";
    EXPECT_EQ(extra.postCalls, 1);

    // The state after the draw: the active unit is read before switching to unit 1, and unit1
    // starts at -1 so that a query that writes nothing cannot pass for an unbound unit.
    GLint active = 0, unit1 = -1;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &unit1);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_EQ(unit1, 0) << "unit 1 is given back";
}

TEST_F(MultiTextureGLTest, OneImageIsDrawnBetweenTheHooks)
{
    ImageGPU a(*first);
    ImageGPU* images[] = {&a};
    MultiTexture multi(1);
    CombineExtra extra(false);
    RenderCanvas canvas(40, 30);
    canvas.draw([&] { multi.drawGL(images, &extra, 0.0, 0.0, 40.0, 30.0, 0.0, 0.0, 1.0, 0.0, 0.0); });
    EXPECT_EQ(extra.calls.size(), 1u);
    EXPECT_EQ(extra.postCalls, 1);
    const auto pixels = canvas.readBack();
    EXPECT_EQ(CodedImages::pixelAt(*pixels, 7, 9), CodedImages::codeAt(7, 9));
}

TEST_F(MultiTextureGLTest, ACPUImageIsDrawnThroughAPooledGPUBuffer)
{
    // A pool of the test's own, so the buffer counts below reflect this draw alone. Only the
    // second image lies in main memory, hence one buffer.
    auto pool = std::make_shared<ImageBufferCache<ImageGPU>>();
    ImageGPU a(*first);
    Image* images[] = {&a, second.get()};
    MultiTexture multi(2, pool);
    CombineExtra extra;
    RenderCanvas canvas(50, 40);
    canvas.draw([&] { multi.drawGL(images, &extra, 2.0, 3.0, 25.0, 20.0, 1.0, 1.0, 1.0); });
    expectCombined(canvas, 2, 3, 25, 20, 1, 1);
    ASSERT_EQ(pool->getBufferCount(), 1u);
    // Back in the pool: the next exact request of that size gets it again.
    const auto buffer = pool->getImageBuffer(PF_RGBA, 40, 30, PET_UINT8, true, nullptr);
    // Had the draw kept the buffer, this request would have needed a second one and the count
    // would be 2.
    EXPECT_EQ(pool->getBufferCount(), 1u);
}

TEST_F(MultiTextureGLTest, ConvertingDrawTintsWithTheCallersColourAndKeepsIt)
{
    // The CPU images are copied into GPU buffers in opaque white; image 0 is
    // then drawn with the caller's colour, which the texture modulates, and
    // the caller's colour is still current afterwards.
    Image* images[] = {first.get(), second.get()};
    MultiTexture multi(2);
    RenderCanvas canvas(40, 30);
    std::array<GLfloat, 4> after{};
    canvas.draw([&] {
        // Half grey at full alpha: the texture's colours are halved while its alpha stays 255.
        glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
        multi.drawGL(images, nullptr, 0.0, 0.0, 40.0, 30.0, 0.0, 0.0, 1.0);
        // Read inside the callback, directly after drawGL, so it shows what drawGL itself left
        // behind.
        glGetFloatv(GL_CURRENT_COLOR, after.data());
    });
    EXPECT_EQ(after, (std::array<GLfloat, 4>{0.5f, 0.5f, 0.5f, 1.0f}));
    const auto pixels = canvas.readBack();
    for (unsigned y = 0; y < 30; ++y) {
        for (unsigned x = 0; x < 40; ++x) {
            const Pixel code = CodedImages::codeAt(x, y);
            // Integer halves round down, whereas the card may round up: 101 becomes 50 here but
            // could be drawn as 51, hence the tolerance of 1. With no extra, the expected colours
            // come from image 0 alone.
            const Pixel half = {code[0] / 2, code[1] / 2, code[2] / 2, 255};
            ASSERT_LE(CodedImages::difference(CodedImages::pixelAt(*pixels, x, y), half), 1)
                << "canvas (" << x << ", " << y << ")";
        }
    }
}

TEST_F(MultiTextureGLTest, TiledImagesAreDrawnPieceByPieceWithTheTileOrigins)
{
    // Tiles of 16 with overlap 2: step 14. The region crosses the seams at
    // 14 and 28 in x and at 14 in y.
    TiledImageGPU a(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
    TiledImageGPU b(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
    a.copy(*first);
    b.copy(*second);
    Image* images[] = {&a, &b};
    MultiTexture multi(2);
    CombineExtra extra;
    RenderCanvas canvas(50, 40);
    canvas.draw([&] { multi.drawGL(images, &extra, 10.0, 8.0, 25.0, 18.0, 2.0, 3.0, 1.0); });
    expectCombined(canvas, 10, 8, 25, 18, 2, 3);

    std::vector<std::pair<double, double>> offsets;
    for (const Call& call : extra.calls)
        offsets.emplace_back(call.offsetX, call.offsetY);
    // The region covers x 10 to 34 and y 8 to 25, touching three tile columns and two rows. The
    // offsets are the tiles' origins, not where the piece begins: the first piece starts at source
    // (10, 8) yet reports (0, 0).
    const std::vector<std::pair<double, double>> expected = {{0, 0}, {14, 0}, {28, 0}, {0, 14}, {14, 14}, {28, 14}};
    EXPECT_EQ(offsets, expected) << "one call per piece, in row order";
    EXPECT_EQ(extra.postCalls, 6);
}

TEST_F(MultiTextureGLTest, RotatedTiledDrawMatchesTheUntiledOne)
{
    TiledImageGPU a(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
    TiledImageGPU b(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
    a.copy(*first);
    b.copy(*second);
    ImageGPU plainA(*first), plainB(*second);
    Image* tiled[] = {&a, &b};
    Image* plain[] = {&plainA, &plainB};
    MultiTexture multi(2);
    for (const bool clip : {false, true}) {
        SCOPED_TRACE(clip ? "clipped" : "unclipped");
        CombineExtra tiledExtra, plainExtra;
        RenderCanvas tiledCanvas(70, 70), plainCanvas(70, 70);
        // The angle is passed in radians, 30 degrees being about 0.5236.
        const double angle = 30.0 * kMultiTexturePi / 180.0;
        tiledCanvas.draw(
            [&] { multi.drawGLRotated(tiled, &tiledExtra, 3.0, 2.0, 45.0, 35.0, 35.0, 5.0, angle, 1.3, clip); });
        plainCanvas.draw(
            [&] { multi.drawGLRotated(plain, &plainExtra, 3.0, 2.0, 45.0, 35.0, 35.0, 5.0, angle, 1.3, clip); });
        // Filtering across tile seams may differ by one level from the untiled draw. The returned
        // value must also exceed 500, so agreement alone is not enough.
        EXPECT_GT(expectSameDrawing(*tiledCanvas.readBack(), *plainCanvas.readBack(), 1), 500);
    }
}

TEST_F(MultiTextureGLTest, MipMappedImagesDrawTheLevelTheScaleAsksFor)
{
    auto levelA = std::make_shared<TiledImageGPU>(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
    auto levelB = std::make_shared<TiledImageGPU>(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
    levelA->copy(*first);
    levelB->copy(*second);
    MipMappedImage a(levelA), b(levelB);
    Image* images[] = {&a, &b};
    MultiTexture multi(2);
    CombineExtra mipExtra, levelExtra;
    RenderCanvas viaMip(30, 30), viaLevel(30, 30);
    // Scale 0.5 selects level 1 with a remaining scale of 1. Drawn before the test asks for any
    // level, so the draw has to make level 1 itself.
    viaMip.draw([&] { multi.drawGL(images, &mipExtra, 4.0, 2.0, 16.0, 12.0, 1.0, 1.0, 0.5); });
    // The raw pointers outlive the temporary shared pointers because a and b hold their levels;
    // both must stay alive until the second draw is over.
    Image* levels[] = {a.getMipmap(1, TA_READ).get(), b.getMipmap(1, TA_READ).get()};
    // The source corner is halved, (4, 2) to (2, 1), but the size stays 16 x 12, as it is measured
    // in destination pixels.
    viaLevel.draw([&] { multi.drawGL(levels, &levelExtra, 2.0, 1.0, 16.0, 12.0, 1.0, 1.0, 1.0); });
    EXPECT_GT(expectSameDrawing(*viaMip.readBack(), *viaLevel.readBack(), 0), 100);
    EXPECT_EQ(mipExtra.calls.size(), levelExtra.calls.size());
}

TEST_F(MultiTextureGLTest, RefusesNullsAndMixedKinds)
{
    ImageGPU plain(*first);
    TiledImageGPU tiled(40, 30, PF_RGBA, PET_UINT8, 16, 16, 2, false, nullptr, nullptr);
    MultiTexture multi(2);
    Image* mixed[] = {&tiled, &plain};
    // The null comes second, so a check of the first element alone would miss it.
    Image* withNull[] = {&plain, nullptr};
    const double identity[4] = {1.0, 0.0, 0.0, 1.0};
    struct Row
    {
        // The details name the method called, so the matrix form must report its own name and not
        // that of drawGL.
        const char* name;
        std::function<void()> call;
        int kind;
        const char* details;
    };
    // The cast gives the bare null the type of an Image array, which settles the overload to call.
    // The lambdas capture by reference and run only in the loop below.
    const Row rows[] = {
        {"null array", [&] { multi.drawGL(static_cast<Image* const*>(nullptr), nullptr, 0, 0, 10, 10, 0, 0, 1.0); },
         ET_NULL_POINTER, "NULL pointer passed to ProcessingEngine::MultiTexture::drawGL"},
        {"null element", [&] { multi.drawGL(withNull, nullptr, 0, 0, 10, 10, 0, 0, 1.0); }, ET_NULL_POINTER,
         "NULL pointer in images array passed to ProcessingEngine::MultiTexture::drawGL"},
        {"null element, matrix form",
         [&] { multi.drawGLMatrix2x2(withNull, nullptr, 0, 0, 10, 10, 0, 0, identity, 1.0, false); }, ET_NULL_POINTER,
         "NULL pointer in images array passed to ProcessingEngine::MultiTexture::drawGLMatrix2x2"},
        {"tiled and GPU", [&] { multi.drawGL(mixed, nullptr, 0, 0, 10, 10, 0, 0, 1.0); }, ET_INVALID_PARAMETERS,
         "Array of images passed to ProcessingEngine::MultiTexture::drawGL were of different types"},
        {"tiled and GPU, matrix form",
         [&] { multi.drawGLMatrix2x2(mixed, nullptr, 0, 0, 10, 10, 0, 0, identity, 1.0, true); }, ET_INVALID_PARAMETERS,
         "Array of images passed to ProcessingEngine::MultiTexture::drawGLMatrix2x2 were of different types"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.call();
            // Reached only if the call returns normally; without it a missing refusal would pass
            // unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), row.kind);
            EXPECT_EQ(e.getDetails(), row.details);
        }
    }
}

TEST_F(MultiTextureGLTest, AVanishingScaleDrawsNothingAndCallsNoHook)
{
    ImageGPU a(*first), b(*second);
    Image* images[] = {&a, &b};
    MultiTexture multi(2);
    CombineExtra extra(false);
    RenderCanvas canvas(20, 20);
    // At scale 1e-14 the draw is skipped before the hooks, so no preDraw is left without its
    // postDraw. Pixel (5, 5) lies inside the 10 x 10 target and has to keep the canvas's empty
    // value.
    canvas.draw([&] { multi.drawGL(images, &extra, 0.0, 0.0, 10.0, 10.0, 0.0, 0.0, 1e-14); });
    EXPECT_TRUE(extra.calls.empty());
    EXPECT_EQ(extra.postCalls, 0);
    EXPECT_EQ(CodedImages::pixelAt(*canvas.readBack(), 5, 5), (Pixel{0, 0, 0, 0}));
}
} // namespace
