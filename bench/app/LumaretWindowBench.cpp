// The running program's main figures on one photograph:
//   start to first displayed photograph (process start until the first paint
//   that shows the processed image has finished on the GPU),
//   slider event to repainted preview (20 brightness slider events, each
//   through the panel, the controller, the preview run over the whole image
//   and a finished repaint; median and worst, and the median of the preview
//   run alone),
//   peak resident memory of the process.
//
//   LIBGL_ALWAYS_SOFTWARE=1 WX_LUMARET_DATA_DIR=$PWD xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX"
//     build/bench/LumaretWindowBench "$(bash ../shared/bench/photo.sh)"

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "foundation/LargePageMemory.h"
#include "GUI/project/ImageProject.h"
#include "app/ImageHandlers.h"
#include "app/LumaretWindow.h"

#include <GL/gl.h>
#include <wx/app.h>
#include <wx/glcanvas.h>
#include <wx/slider.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{

const auto kProcessStart = std::chrono::steady_clock::now();

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string peakMemory()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return line.substr(6);
    return "?";
}

/// Paints the display now and waits for the GPU.
void repaintAndFinish(LumaretWindow* window)
{
    GUI::ImageDisplayPanel* panel = window->getDisplayPanel();
    panel->getCanvas()->Update();
    panel->getGLContext()->SetCurrent(*panel->getCanvas());
    glFinish();
}

class BenchApp : public wxApp
{
public:
    bool OnInit() override
    {
        if (argc != 2)
        {
            std::fprintf(stderr, "usage: LumaretWindowBench IMAGE\n");
            return false;
        }
        // As the program does before its window exists: without the handlers
        // every icon fails, and the toolkit's modal report of those failures
        // would keep the bench from ever ending.
        addImageHandlers();
        window = new LumaretWindow("Lumaret", wxSize(1280, 1000));
        window->openImageAfterFirstPaint(std::string(argv[1].mb_str()));
        window->Show();
        Bind(wxEVT_IDLE, &BenchApp::onIdle, this);
        return true;
    }

private:
    void onIdle(wxIdleEvent& event)
    {
        if (done)
            return;
        if (!window->getProject()->isImageOpen())
        {
            event.RequestMore();
            return;
        }
        done = true;
        repaintAndFinish(window);
        std::printf("start to first displayed photograph: %.0f ms\n", millisecondsSince(kProcessStart));

        wxSlider* slider = window->getColourAdjustPanel()->getSlider(GUI::BCA_BRIGHTNESS);
        std::vector<double> steps;
        std::vector<double> previews;
        for (int step = 1; step <= 20; ++step)
        {
            const auto start = std::chrono::steady_clock::now();
            slider->SetValue(step * 10);
            wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), slider->GetValue(), wxHORIZONTAL);
            scroll.SetEventObject(slider);
            slider->GetEventHandler()->ProcessEvent(scroll);
            {
                GUI::ImageDisplayPanel* panel = window->getDisplayPanel();
                panel->getGLContext()->SetCurrent(*panel->getCanvas());
                glFinish();
            }
            previews.push_back(millisecondsSince(start));
            repaintAndFinish(window);
            steps.push_back(millisecondsSince(start));
        }
        std::sort(steps.begin(), steps.end());
        std::sort(previews.begin(), previews.end());
        std::printf("  of which the preview run over the whole image: median %.1f ms\n",
                    (previews[9] + previews[10]) / 2.0);
        std::printf("slider event to repainted preview: median %.1f ms, worst %.1f ms (20 steps)\n",
                    (steps[9] + steps[10]) / 2.0, steps.back());
        std::printf("peak memory:%s\n", peakMemory().c_str());
        std::fflush(stdout);
        window->getProject()->close(true);
        window->Destroy();
        // The figures are out: end even if some other window is still open.
        ExitMainLoop();
    }

    LumaretWindow* window = nullptr;
    bool done = false;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    // As the program itself starts: it may start again.
    ProcessingEngine::LargePageMemory::restartWithHugePagesIfUseful(argv);
    return wxEntry(argc, argv);
}
