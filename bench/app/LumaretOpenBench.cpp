// Opening pictures in the running program's window, as File > Open does: for
// each picture named, the time from the open's start to the picture shown
// (the window's paint once the open has made it the image, finished on the
// GPU) and to its whole output processed (the open's last stage, in pieces,
// when the open ends), the longest time the
// window's main loop did not dispatch its events (how long a key press
// would have waited), and the peak memory of the process tree (the
// program, its image decoder and the memory files between them) over all of
// it, beside what it held before.
//
//   LIBGL_ALWAYS_SOFTWARE=1 WX_LUMARET_DATA_DIR=$PWD xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX"
//     build/bench/LumaretOpenBench PICTURE...
//   bench/open-large-pictures.sh makes the 2^28-pixel pictures and runs it
//   on each.

#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/project/ImagePreviewController.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageProjectListener.h"
#include "app/ImageHandlers.h"
#include "app/LumaretWindow.h"
#include "app/launcher/LargePageMemory.h"
#include "foundation/MipMappedImage.h"
#include "support/EventWork.h"
#include "support/MainLoopGaps.h"
#include "support/ProcessTreeMemory.h"
#include "support/BenchToolkitApp.h"

#include <GL/gl.h>
#include <wx/app.h>
#include <wx/glcanvas.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsOf(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

class OpenedProbe : public GUI::ImageProjectListener
{
public:
    void imageOpened(GUI::ImageProject*) override { opened = true; }
    bool opened = false;
};

class BenchApp : public BenchToolkitApp
{
public:
    bool OnInit() override
    {
        if (argc < 2) {
            std::fprintf(stderr, "usage: LumaretOpenBench PICTURE...\n");
            return false;
        }
        for (int i = 1; i < argc; ++i)
            pictures.push_back(std::string(argv[i].mb_str()));
        addImageHandlers();
        window = new LumaretWindow("Lumaret", wxSize(1280, 1000));
        window->getProject()->addListener(&probe);
        window->Show();
        Bind(wxEVT_IDLE, &BenchApp::onIdle, this);
        return true;
    }

private:
    void onIdle(wxIdleEvent& event)
    {
        if (!window || window->isStartOpenPending()) {
            event.RequestMore();
            return;
        }
        if (open) {
            // Shown once the open has made it the image (and drawn it); its
            // whole output is the open's last stage.
            if (open->shown < 0.0 && probe.opened)
                open->shown = finishedPaint();
            if (window->isOpeningImage()) {
                event.RequestMore();
                return;
            }
            finishOpen();
        }
        if (next == pictures.size()) {
            window->getProject()->removeListener(&probe);
            window->Destroy();
            window = nullptr;
            ExitMainLoop();
            return;
        }
        startOpen(pictures[next++]);
        event.RequestMore();
    }

    void startOpen(const std::string& path)
    {
        probe.opened = false;
        open = std::make_unique<Open>();
        open->path = path;
        open->memory = std::make_unique<ProcessTreeMemory::PeakSampler>();
        open->pinger = std::make_unique<TestSupport::MainLoopGaps>();
        open->work = std::make_unique<TestSupport::EventWork>();
        open->started = Clock::now();
        if (!window->startOpenImage(path, true, false))
            std::fprintf(stderr, "%s: the open did not start\n", path.c_str());
    }

    /// Milliseconds from the open's start to the display's paint now,
    /// finished on the GPU.
    double finishedPaint()
    {
        GUI::ImageDisplayPanel* panel = window->getDisplayPanel();
        panel->getCanvas()->Update();
        panel->getGLContext()->SetCurrent(*panel->getCanvas());
        glFinish();
        return millisecondsOf(Clock::now() - open->started);
    }

    void finishOpen()
    {
        const double whole = finishedPaint();
        const double longestWait = millisecondsOf(open->pinger->stopAndGetLongest());
        open->work->stop();
        const double longestWork = millisecondsOf(open->work->getLongest());
        const std::uint64_t peak = open->memory->stop();
        const std::string name = open->path.substr(open->path.find_last_of('/') + 1);
        const auto source = window->getProject()->getSourceImageGPU();
        const auto inMiB = [](std::uint64_t bytes) { return static_cast<unsigned long long>(bytes >> 20); };
        if (probe.opened && source)
            std::printf("%s (%u x %u): open to picture shown %.0f ms, to its whole output %.0f ms; longest wait of "
                        "an event %.0f ms; longest processor time of an event %.1f ms; peak process-tree memory %llu "
                        "MiB (%llu MiB before the open)\n",
                        name.c_str(), source->getWidth(), source->getHeight(), open->shown, whole, longestWait,
                        longestWork, inMiB(peak), inMiB(open->memory->start()));
        else
            std::printf("%s: not opened (%.0f ms; longest wait of an event %.0f ms)\n", name.c_str(), whole,
                        longestWait);
        std::fflush(stdout);
        window->getProject()->close(true);
        open.reset();
    }

    struct Open
    {
        std::string path;
        std::unique_ptr<ProcessTreeMemory::PeakSampler> memory;
        std::unique_ptr<TestSupport::MainLoopGaps> pinger;
        std::unique_ptr<TestSupport::EventWork> work;
        Clock::time_point started;
        double shown = -1.0;
    };

    LumaretWindow* window = nullptr;
    OpenedProbe probe;
    std::vector<std::string> pictures;
    std::size_t next = 0;
    std::unique_ptr<Open> open;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    // As the program itself starts: it may start again.
    LargePageMemory::beginProgram(argv);
    return wxEntry(argc, argv);
}
