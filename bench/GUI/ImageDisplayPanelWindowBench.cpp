// One repaint of a real image display panel, about 1280 x 1024 pixels of
// client area in a frame on the X display, showing a 5640 x 3172 photograph
// held as a tiled, mip-mapped GPU image: the panel's own render (context made
// current, the basic renderer's draw, the buffer swap) finished with
// glFinish, at fit zoom, at 100 %, and right after a zoom step. Run under
// xvfb-run with LIBGL_ALWAYS_SOFTWARE=1 and a 1280 x 1024 screen. The
// photograph is read from $LUMARET_BENCH_PHOTO when set
// (bench/photo.sh prints its path), otherwise the generated
// picture of the same size is used.

#include "GUI/display/wx/IDPBasicRenderer.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "foundation/GLSupport.h"
#include "foundation/ImageCPU.h"
#include "app/launcher/LargePageMemory.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageGPU.h"
#include "support/BenchPicture.h"
#include "support/BenchToolkitApp.h"

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
using namespace ProcessingEngine;

struct Window
{
    wxFrame* frame = nullptr;
    GUI::ImageDisplayPanel* panel = nullptr;
    std::shared_ptr<Image> photo;
    double fitZoom = 1.0;
};

Window* gWindow = nullptr;

void pump()
{
    for (int i = 0; i < 20; ++i) {
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->ProcessIdle();
    }
}

bool openWindow(int argc, char** argv)
{
    wxApp::SetInstance(new BenchToolkitApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start wxWidgets (run under xvfb-run)\n");
        return false;
    }
    static Window window;
    window.frame = new wxFrame(nullptr, wxID_ANY, "Display bench", wxPoint(0, 0), wxDefaultSize);
    window.panel = new GUI::ImageDisplayPanel(window.frame, nullptr, "imageDisplayPanel");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window.panel, 1, wxEXPAND);
    window.frame->SetSizer(sizer);
    window.frame->SetClientSize(1280, 1024);
    window.frame->Show();
    pump();

    window.panel->getCanvas()->SetCurrent(*window.panel->getGLContext());
    GlewInit();
    std::shared_ptr<ImageCPU> cpu;
    if (const char* path = std::getenv("LUMARET_BENCH_PHOTO"))
        cpu = std::make_shared<ImageCPU>(std::string(path));
    else
        cpu = BenchPicture::picture();
    window.photo = std::make_shared<MipMappedImage>(std::make_shared<TiledImageGPU>(*cpu));
    window.panel->setRenderer(std::make_shared<GUI::IDPBasicRenderer>());
    window.panel->setLayer(0, window.photo);
    window.panel->setLayer(1, window.photo);
    pump();
    const int w = window.panel->getClientWidth();
    const int h = window.panel->getClientHeight();
    window.fitZoom = std::min(double(w) / window.photo->getWidth(), double(h) / window.photo->getHeight());
    std::fprintf(stderr, "panel client area %d x %d, photograph %u x %u\n", w, h, window.photo->getWidth(),
                 window.photo->getHeight());
    gWindow = &window;
    return true;
}

void closeWindow()
{
    if (gWindow) {
        gWindow->panel->getCanvas()->SetCurrent(*gWindow->panel->getGLContext());
        gWindow->photo.reset();
        gWindow->frame->Destroy();
        pump();
    }
    GUI::releaseSharedGLContext();
    wxEntryCleanup();
}

void repaint()
{
    gWindow->panel->render();
    glFinish();
}

void WindowRepaintAtZoom(benchmark::State& state, bool fit)
{
    GUI::ImageDisplayPanel* panel = gWindow->panel;
    panel->setZoom(-1, -1, fit ? gWindow->fitZoom : 1.0);
    panel->centreView();
    repaint(); // builds the mip level this zoom draws from
    for (auto _ : state)
        repaint();
    state.counters["scale"] = panel->getScale();
}
BENCHMARK_CAPTURE(WindowRepaintAtZoom, FitZoom, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WindowRepaintAtZoom, Zoom100, false)->Unit(benchmark::kMillisecond)->UseRealTime();

// A zoom step about the window centre, alternating between fit zoom and one
// step (x 1.25) above it, then the repaint.
void WindowRepaintAfterZoomStep(benchmark::State& state)
{
    GUI::ImageDisplayPanel* panel = gWindow->panel;
    const double steps[2] = {gWindow->fitZoom * 1.25, gWindow->fitZoom};
    panel->setZoom(-1, -1, steps[1]);
    panel->centreView();
    repaint();
    panel->setZoom(-1, -1, steps[0]);
    repaint();
    int next = 1;
    for (auto _ : state) {
        panel->setZoom(-1, -1, steps[next]);
        repaint();
        next = 1 - next;
    }
}
BENCHMARK(WindowRepaintAfterZoomStep)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // As the program itself starts: it may start again.
    LargePageMemory::beginProgram(argv);
    benchmark::Initialize(&argc, argv);
    if (!openWindow(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    closeWindow();
    benchmark::Shutdown();
    return 0;
}
