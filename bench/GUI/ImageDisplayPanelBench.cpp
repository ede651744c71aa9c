// One repaint of a 1280 x 1024 image display panel showing a 5640 x 3172
// photograph held as a tiled, mip-mapped GPU image: at fit zoom, at 100 %,
// and right after a zoom step. A repaint is what the panel's paint handler
// does (viewport and scissor, view origin from the view state, the basic
// renderer's draw) into a 1280 x 1024 frame buffer, finished with glFinish;
// the buffer swap and the window system are left out. Run under xvfb-run
// with LIBGL_ALWAYS_SOFTWARE=1, as the GL tests. The photograph is read from
// $LUMARET_BENCH_PHOTO when set (bench/photo.sh prints its path),
// otherwise the generated picture of the same size is used.

#include "GUI/display/wx/IDPBasicRenderer.h"
#include "GUI/display/IDPViewState.h"
#include "foundation/GLFrameBuffer.h"
#include "foundation/ImageCPU.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageGPU.h"
#include "support/BenchGLContext.h"
#include "support/BenchPicture.h"

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace
{
using namespace ProcessingEngine;

constexpr int kPanelWidth = 1280;
constexpr int kPanelHeight = 1024;

/// The photograph on the graphics card and a panel-sized frame buffer, made
/// once.
struct Scene
{
    std::shared_ptr<Image> photo;
    std::unique_ptr<GLFrameBuffer> target;
    GUI::IDPBasicRenderer renderer;
    GUI::IDPBasicRenderer::Layers layers;
};

Scene& scene()
{
    static std::unique_ptr<Scene> s;
    if (!s) {
        s = std::make_unique<Scene>();
        std::shared_ptr<ImageCPU> cpu;
        if (const char* path = std::getenv("LUMARET_BENCH_PHOTO"))
            cpu = std::make_shared<ImageCPU>(std::string(path));
        else
            cpu = BenchPicture::picture();
        auto tiled = std::make_shared<TiledImageGPU>(*cpu);
        s->photo = std::make_shared<MipMappedImage>(tiled);
        s->layers = {s->photo, s->photo};
        s->target = std::make_unique<GLFrameBuffer>(0, 0, kPanelWidth, kPanelHeight, 1, GL_RGBA);
    }
    return *s;
}

GUI::IDPViewState makeView(const Image& photo)
{
    GUI::IDPViewState view;
    view.setClientSize(kPanelWidth, kPanelHeight);
    view.setImageSize(static_cast<int>(photo.getWidth()), static_cast<int>(photo.getHeight()));
    view.updateVirtualSize();
    return view;
}

double fitZoom(const Image& photo)
{
    return std::min(double(kPanelWidth) / photo.getWidth(), double(kPanelHeight) / photo.getHeight());
}

/// One repaint, as the panel's paint handler draws it.
void repaint(Scene& s, const GUI::IDPViewState& view)
{
    s.target->beginDraw();
    glViewport(0, 0, kPanelWidth, kPanelHeight);
    glScissor(0, 0, kPanelWidth, kPanelHeight);
    double originX = 0.0;
    double originY = 0.0;
    view.getViewOrigin(&originX, &originY);
    s.renderer.draw(originX, originY, view.getRotationMatrix(), view.getScale(), kPanelWidth, kPanelHeight, s.layers);
    glFinish();
    s.target->endDraw();
}

void RepaintAtZoom(benchmark::State& state, bool fit)
{
    if (!BenchGLContext::ensureFor(state))
        return;
    Scene& s = scene();
    GUI::IDPViewState view = makeView(*s.photo);
    view.setZoom(-1, -1, fit ? fitZoom(*s.photo) : 1.0);
    view.centreView();
    repaint(s, view); // builds the mip level this zoom draws from
    for (auto _ : state)
        repaint(s, view);
}
BENCHMARK_CAPTURE(RepaintAtZoom, FitZoom, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RepaintAtZoom, Zoom100, false)->Unit(benchmark::kMillisecond)->UseRealTime();

// A zoom step about the window centre (as the zoom toolbar or the wheel
// makes it), alternating between two neighbouring steps around fit zoom,
// then the repaint: the view update and the draw from the other mip level.
void RepaintAfterZoomStep(benchmark::State& state)
{
    if (!BenchGLContext::ensureFor(state))
        return;
    Scene& s = scene();
    GUI::IDPViewState view = makeView(*s.photo);
    const double fit = fitZoom(*s.photo);
    view.setZoom(-1, -1, fit);
    view.centreView();
    const double steps[2] = {fit * 1.25, fit};
    repaint(s, view);
    view.setZoom(-1, -1, steps[0]);
    repaint(s, view); // both levels exist before timing
    int next = 1;
    for (auto _ : state) {
        view.setZoom(-1, -1, steps[next]);
        repaint(s, view);
        next = 1 - next;
    }
}
BENCHMARK(RepaintAfterZoomStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first repaint after zooming into a range whose mip level does not
// exist yet (the level is built from the one below during the repaint).
void FirstRepaintAtANewLevel(benchmark::State& state)
{
    if (!BenchGLContext::ensureFor(state))
        return;
    Scene& s = scene();
    for (auto _ : state) {
        state.PauseTiming();
        auto tiled = std::dynamic_pointer_cast<MipMappedImage>(s.photo)->getLevel0();
        auto fresh = std::make_shared<MipMappedImage>(tiled);
        GUI::IDPBasicRenderer::Layers layers = {fresh, fresh};
        std::swap(layers, s.layers);
        GUI::IDPViewState view = makeView(*fresh);
        view.setZoom(-1, -1, fitZoom(*fresh));
        view.centreView();
        glFinish();
        state.ResumeTiming();
        repaint(s, view);
        state.PauseTiming();
        std::swap(layers, s.layers);
        state.ResumeTiming();
    }
}
BENCHMARK(FirstRepaintAtANewLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
} // namespace
