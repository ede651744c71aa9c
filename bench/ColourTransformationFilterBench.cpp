#include "engine/colour/ColourAdjustController.h"
#include "engine/colour/ColourTransformationFilter.h"
#include "engine/operators/ImageOperator.h"
#include "engine/operators/UniformParameter.h"
#include "foundation/GLShaderProgram.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/TiledImageGPU.h"
#include "support/BenchGLContext.h"
#include "support/BenchMinTime.h"
#include "support/BenchPicture.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <memory>

// The colour transformation filter over the photograph-sized bench picture on
// the graphics card: the engine's pass over the tiled picture, the same matrix
// applied by one plain GLSL pass over a single texture (the floor the engine
// is measured against), the pass with its upload and read-back, and a slider
// step of the colour adjust controller (setter call to finished pass). Every
// timed step ends with glFinish, so the times are those of finished GPU work.

namespace
{
using namespace ProcessingEngine;

using BenchPicture::kHeight;
using BenchPicture::kWidth;

// Column by column, with a translation column: a warm, brighter picture.
const float kTransform[16] = {0.9f,   0.05f, 0.0f, 0.0f, 0.12f, 0.8f,   0.04f, 0.0f,
                              -0.03f, 0.1f,  0.7f, 0.0f, 0.06f, -0.02f, 0.1f,  1.0f};

const char* const kPlainShader = "uniform sampler2DRect picture;\n"
                                 "uniform mat4 transform;\n"
                                 "void main(void){\n"
                                 "    vec4 pixel = texture2DRect(picture, gl_TexCoord[0].st);\n"
                                 "    vec4 v = transform * vec4(pixel.rgb, 1.0);\n"
                                 "    gl_FragColor = vec4(v.rgb, pixel.a);\n"
                                 "}\n";

/// What every benchmark of this program uses, made once with the context.
struct Scene
{
    std::shared_ptr<ImageCPU> picture = BenchPicture::picture();
    std::shared_ptr<TiledImageGPU> input = std::make_shared<TiledImageGPU>(*picture);
    std::shared_ptr<TiledImageGPU> output =
        std::make_shared<TiledImageGPU>(kWidth, kHeight, PF_RGB, PET_UINT8, false, nullptr, nullptr);
};

Scene* scene(benchmark::State& state)
{
    if (!BenchGLContext::ensureFor(state))
        return nullptr;
    static Scene instance;
    return &instance;
}

std::shared_ptr<ImageOperator> makeFilterOperator()
{
    ColourTransformationFilter filter(nullptr, nullptr, nullptr, nullptr);
    auto op = filter.generatePixelProcessorGPU();
    op->getUniformParameter("transform")->setAll(kTransform);
    return op;
}

void runFilter(ImageOperator& op, Image& input, Image& output)
{
    Image* inputs[] = {&input};
    Image* outputs[] = {&output};
    op.processChecked(inputs, outputs);
}

void BM_EnginePassTiled(benchmark::State& state)
{
    Scene* s = scene(state);
    if (!s) {
        return;
    }
    const auto op = makeFilterOperator();
    runFilter(*op, *s->input, *s->output); // first use of pools and tiles
    glFinish();
    for (auto _ : state) {
        runFilter(*op, *s->input, *s->output);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_EnginePassTiled)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(3.0));

void BM_PlainGLSLPassOneTexture(benchmark::State& state)
{
    Scene* s = scene(state);
    if (!s) {
        return;
    }
    // One texture of the whole picture and one target texture, one quad: no
    // operator, no tiles, no pools.
    ImageGPU input(*s->picture);
    ImageGPU output(kWidth, kHeight, PF_RGB, PET_UINT8, false, nullptr);
    if (input.getTarget() != GL_TEXTURE_RECTANGLE_ARB) {
        state.SkipWithError("the plain pass is written for rectangle textures");
        return;
    }
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, input.getTexture());
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    GLShaderProgram program(kPlainShader);
    GLuint frameBuffer = 0;
    glGenFramebuffersEXT(1, &frameBuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, output.getTarget(), output.getTexture(), 0);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glUseProgramObjectARB(program.getHandle());
    glUniform1iARB(glGetUniformLocationARB(program.getHandle(), "picture"), 0);
    glUniformMatrix4fvARB(glGetUniformLocationARB(program.getHandle(), "transform"), 1, GL_FALSE, kTransform);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);

    auto pass = [] {
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glTexCoord2f(kWidth, 0);
        glVertex2f(kWidth, 0);
        glTexCoord2f(kWidth, kHeight);
        glVertex2f(kWidth, kHeight);
        glTexCoord2f(0, kHeight);
        glVertex2f(0, kHeight);
        glEnd();
        glFinish();
    };
    pass();
    for (auto _ : state) {
        pass();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);

    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glUseProgramObjectARB(0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDeleteFramebuffersEXT(1, &frameBuffer);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
}
BENCHMARK(BM_PlainGLSLPassOneTexture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(3.0));

void BM_UploadPassReadBack(benchmark::State& state)
{
    Scene* s = scene(state);
    if (!s) {
        return;
    }
    const auto op = makeFilterOperator();
    ImageCPU result(kWidth, kHeight, PF_RGB, PET_UINT8, nullptr);
    for (auto _ : state) {
        TiledImageGPU input(*s->picture);
        runFilter(*op, input, *s->output);
        result.copy(*s->output);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_UploadPassReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(3.0));

void BM_SliderStepSetterToFinishedPass(benchmark::State& state)
{
    Scene* s = scene(state);
    if (!s) {
        return;
    }
    ColourAdjustController controller;
    controller.setContrast(1.1f);
    controller.setSaturation(0.9f);
    const auto op = controller.generatePixelProcessorGPU();
    runFilter(*op, *s->input, *s->output);
    glFinish();
    int step = 0;
    for (auto _ : state) {
        // Exposure moves as a slider would, a thousandth at a time.
        controller.setExposure(1.0f + 0.001f * static_cast<float>(++step % 200));
        runFilter(*op, *s->input, *s->output);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_SliderStepSetterToFinishedPass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(3.0));
} // namespace
