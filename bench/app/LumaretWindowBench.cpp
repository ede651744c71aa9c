// The running program's main figures on one photograph:
//   start to first photograph on screen (process start, before the program's
//   own restart with huge pages, until a first paint
//   that shows the photograph has finished on the GPU: a reduced first look
//   where the build has one) and start to the first displayed preview of the
//   processed image (the window's paint when the open ends, finished on the
//   GPU), whether the first look came before it ("first look: shown" or
//   "missing"), and start to the first idle moment with the open ended,
//   slider event to repainted preview, at fit to window and at 100 % (20
//   brightness slider steps of a drag each, through the panel, the
//   controller and a finished repaint; median and worst), next to a plain
//   repaint of the same view, and the drag's release (its final event, which
//   leaves the whole output current),
//   with 8 colour mappings listed, side by side with the slider step: a
//   weight step (the mapping's weight, the list, the panel, the solver entry,
//   the re-solve and the preview run to a finished repaint) and a region drag
//   step (a source region moved and measured in idle time, then the same way
//   to a finished repaint); median of 20 each, and the slider step again,
//   and of each of the three the GUI thread's own processor time up to the
//   repaint (the event, the re-solve, the measurement and the preview run
//   handed to the renderer: a figure that a loaded machine hardly moves),
//   peak resident memory of the process.
//
//   LIBGL_ALWAYS_SOFTWARE=1 WX_LUMARET_DATA_DIR=$PWD xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX"
//     build/bench/LumaretWindowBench "$(bash bench/photo.sh)" [--start-only]
//   (--start-only: the start figures and the canvas size alone, for timing
//   starts side by side with another program)

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"
#include "GUI/colourmapping/CMColourPreset.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/wx/ColourMappingListCtrl.h"
#include "GUI/colourmapping/wx/ColourMappingEditorDialog.h"
#include "GUI/colourmapping/wx/ColourMappingPanel.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/project/ImagePreviewController.h"
#include "engine/operators/SlowTaskScheduler.h"
#include "foundation/Image.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "app/launcher/LargePageMemory.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageProjectListener.h"
#include "app/ImageHandlers.h"
#include "app/LumaretWindow.h"
#include "support/BenchToolkitApp.h"

#include <GL/gl.h>
#include <wx/app.h>
#include <wx/glcanvas.h>
#include <wx/button.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{

/// When the process started, as the kernel counts it: an exec (the
/// program's own restart with huge pages) keeps the process and its start
/// time, so the restart is inside every figure measured from here. The
/// kernel counts in clock ticks (10 ms); without the count, this program's
/// own start.
std::chrono::steady_clock::time_point processStart()
{
    const auto now = std::chrono::steady_clock::now();
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Field 22, counted after the command name's closing parenthesis (the
    // name may hold spaces).
    const std::size_t close = text.rfind(')');
    timespec boot{};
    if (close == std::string::npos || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return now;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long ticks = 0;
    if (!(fields >> ticks))
        return now;
    const double startedSeconds = double(ticks) / double(::sysconf(_SC_CLK_TCK));
    const double upSeconds = double(boot.tv_sec) + boot.tv_nsec / 1e9;
    const double ago = std::max(0.0, upSeconds - startedSeconds);
    return now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(ago));
}

const auto kProcessStart = processStart();

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// Processor time of the calling thread, in milliseconds.
double threadMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + now.tv_nsec / 1e6;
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

/// Runs the idle-time tasks (region measurements) to their end.
void runSlowTasks()
{
    while (ProcessingEngine::SlowTaskScheduler::getInstance()->process()) {
    }
}

/// Paints the display now and waits for the GPU.
void repaintAndFinish(LumaretWindow* window)
{
    GUI::ImageDisplayPanel* panel = window->getDisplayPanel();
    panel->getCanvas()->Update();
    panel->getGLContext()->SetCurrent(*panel->getCanvas());
    glFinish();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

/// The times the first look (where the build shows one) and the whole
/// preview were on screen: the main window paints each before later
/// listeners hear of it.
class FirstLookProbe : public GUI::ImageProjectListener
{
public:
#if __has_include("foundation/JPEGFirstLook.h")
    void imageFirstLook(GUI::ImageProject*, std::shared_ptr<ProcessingEngine::Image>, unsigned, unsigned) override
    {
        if (shownAt < 0.0) {
            glFinish();
            shownAt = millisecondsSince(kProcessStart);
        }
    }
#endif
    void imageOpened(GUI::ImageProject*) override
    {
        if (previewAt < 0.0) {
            glFinish();
            previewAt = millisecondsSince(kProcessStart);
        }
    }
    double shownAt = -1.0;
    double previewAt = -1.0;
};

class BenchApp : public BenchToolkitApp
{
public:
    bool OnInit() override
    {
        if (argc != 2 && !(argc == 3 && argv[2] == "--start-only")) {
            std::fprintf(stderr, "usage: LumaretWindowBench IMAGE [--start-only]\n");
            return false;
        }
        startOnly = argc == 3;
        // As the program does before its window exists: without the handlers
        // every icon fails, and the toolkit's modal report of those failures
        // would keep the bench from ever ending.
        addImageHandlers();
        // As the program does with a photograph named on its command line
        // (main started the reading before the toolkit).
        LumaretWindow::readAhead(std::string(argv[1].mb_str()));
        window = new LumaretWindow("Lumaret", wxSize(1280, 1000));
        window->getProject()->addListener(&firstLook);
        window->openImageAfterFirstPaint(std::string(argv[1].mb_str()));
        window->Show();
        Bind(wxEVT_IDLE, &BenchApp::onIdle, this);
        return true;
    }

private:
    /// One slider event of the given type, handled as the toolkit would.
    void slide(wxSlider* slider, wxEventType type, int value)
    {
        slider->SetValue(value);
        wxScrollEvent scroll(type, slider->GetId(), slider->GetValue(), wxHORIZONTAL);
        scroll.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(scroll);
    }

    /// 20 drag steps from `first`, each to a finished repaint, then a plain
    /// repaint of the same view 20 times, then the release.
    void measureDrag(const char* view, int first)
    {
        wxSlider* slider = window->getColourAdjustPanel()->getSlider(GUI::BCA_BRIGHTNESS);
        std::vector<double> steps;
        for (int step = 1; step <= 20; ++step) {
            const auto start = std::chrono::steady_clock::now();
            slide(slider, wxEVT_SCROLL_THUMBTRACK, first + step * 10);
            repaintAndFinish(window);
            steps.push_back(millisecondsSince(start));
        }
        std::vector<double> plain;
        for (int i = 0; i < 20; ++i) {
            const auto start = std::chrono::steady_clock::now();
            window->getDisplayPanel()->repaint();
            repaintAndFinish(window);
            plain.push_back(millisecondsSince(start));
        }
        const auto start = std::chrono::steady_clock::now();
        slide(slider, wxEVT_SCROLL_THUMBRELEASE, slider->GetValue());
        slide(slider, wxEVT_SCROLL_CHANGED, slider->GetValue());
        repaintAndFinish(window);
        const double release = millisecondsSince(start);
        std::printf("slider event to repainted preview at %s: first step %.1f ms, median %.1f ms, worst %.1f ms "
                    "(20 steps); plain repaint median %.1f ms; release to repainted canvas %.1f ms\n",
                    view, steps.front(), median(steps), *std::max_element(steps.begin(), steps.end()), median(plain),
                    release);
    }

    void onIdle(wxIdleEvent& event)
    {
        if (done)
            return;
        // The open ends in idle turns of its own after the picture is
        // first shown; the slider is measured on the finished open.
        if (!window->getProject()->isImageOpen() || window->isOpeningImage()) {
            event.RequestMore();
            return;
        }
        if (openIdleAt < 0.0)
            openIdleAt = millisecondsSince(kProcessStart);
        // The slider is measured once the window's idle work after the open
        // (the picture's reduced levels) is done, as a person's first drag
        // finds it; the window does that work in its own idle turns.
        const auto& controller = window->getProject()->getPreviewController();
        if (controller && controller->prepareInputLevels(std::chrono::milliseconds(8))) {
            event.RequestMore();
            return;
        }
        done = true;
        repaintAndFinish(window);
        const double idle = openIdleAt;
        std::printf("start to the window's idle work done: %.0f ms\n", millisecondsSince(kProcessStart));
        const double preview = firstLook.previewAt >= 0.0 ? firstLook.previewAt : idle;
        std::printf("start to first photograph on screen: %.0f ms\n",
                    firstLook.shownAt >= 0.0 ? firstLook.shownAt : preview);
        std::printf("start to first displayed preview: %.0f ms\n", preview);
        std::printf("first look: %s\n", firstLook.shownAt >= 0.0 && firstLook.shownAt < preview ? "shown" : "missing");
        std::printf("start to an idle window with the image open: %.0f ms\n", idle);
        const wxSize canvas = window->getDisplayPanel()->getCanvas()->GetClientSize();
        std::printf("display canvas: %d x %d\n", canvas.x, canvas.y);
        if (startOnly) {
            std::fflush(stdout);
            window->getProject()->removeListener(&firstLook);
            window->Destroy();
            ExitMainLoop();
            return;
        }

        measureDrag("fit to window", 0);
        window->getDisplayPanel()->setZoom(-1, -1, 1.0);
        repaintAndFinish(window);
        measureDrag("100 %", 300);
        measureColourMappings(window->getColourAdjustPanel()->getSlider(GUI::BCA_BRIGHTNESS));
        std::printf("peak memory:%s\n", peakMemory().c_str());
        std::fflush(stdout);
        window->getProject()->removeListener(&firstLook);
        window->getProject()->close(true);
        window->Destroy();
        // The figures are out: end even if some other window is still open.
        ExitMainLoop();
    }

    /// 20 brightness steps from the current position, each to a finished
    /// repaint; `guiThread` takes each step's processor time on this thread
    /// before its repaint.
    std::vector<double> sliderSteps(wxSlider* slider, std::vector<double>* guiThread = nullptr)
    {
        std::vector<double> steps;
        for (int step = 1; step <= 20; ++step) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadMilliseconds();
            slider->SetValue(200 - step * 10);
            wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), slider->GetValue(), wxHORIZONTAL);
            scroll.SetEventObject(slider);
            slider->GetEventHandler()->ProcessEvent(scroll);
            if (guiThread)
                guiThread->push_back(threadMilliseconds() - cpuStart);
            repaintAndFinish(window);
            steps.push_back(millisecondsSince(start));
        }
        return steps;
    }

    void measureColourMappings(wxSlider* slider)
    {
        GUI::ColourMappingPanel* panel = window->getColourMappingPanel();
        GUI::ColourMappingListCtrl* list = panel->getList();
        const auto image = list->getImage();
        if (!image)
            return;
        const double w = image->getWidth();
        const double h = image->getHeight();
        // 200 x 200 on a photograph; a tenth of a small picture's side, so
        // that every region and its drag stay on the picture.
        const double side = std::min(200.0, std::floor(std::min(w, h) / 10));
        // Eight mappings: measured source regions across the picture, preset targets.
        std::vector<std::shared_ptr<GUI::ColourMapping>> mappings;
        for (int i = 0; i < 8; ++i) {
            auto mapping = std::make_shared<GUI::ColourMapping>();
            mapping->setSourceRegion(GUI::ImageRect((0.05 + 0.11 * i) * w, 0.4 * h, side, side), nullptr, false, true,
                                     image);
            runSlowTasks();
            GUI::CMColourPreset::presets()[i % 3].apply(mapping, true, false, i % 3);
            list->addColourMapping(mapping, false);
            mappings.push_back(mapping);
        }
        repaintAndFinish(window);

        std::vector<double> weightSteps;
        std::vector<double> weightThread;
        for (int step = 1; step <= 20; ++step) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadMilliseconds();
            mappings[step % 8]->setWeight(false, 1.0 - 0.02 * step);
            weightThread.push_back(threadMilliseconds() - cpuStart);
            repaintAndFinish(window);
            weightSteps.push_back(millisecondsSince(start));
        }
        // The weight drag's release: its final change.
        const auto releaseStart = std::chrono::steady_clock::now();
        mappings[20 % 8]->setWeight(true, mappings[20 % 8]->getWeight());
        repaintAndFinish(window);
        const double weightRelease = millisecondsSince(releaseStart);
        std::vector<double> dragSteps;
        std::vector<double> dragThread;
        for (int step = 1; step <= 20; ++step) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadMilliseconds();
            auto& mapping = mappings[3];
            const GUI::ImageRect rect = mapping->getSourceRect();
            mapping->adjustSourceRegion(GUI::ImageRect(rect.x + 8, rect.y + 4, rect.width, rect.height), false);
            runSlowTasks();
            dragThread.push_back(threadMilliseconds() - cpuStart);
            repaintAndFinish(window);
            dragSteps.push_back(millisecondsSince(start));
        }
        std::vector<double> sliderThread;
        const std::vector<double> slider8 = sliderSteps(slider, &sliderThread);
        measureWeightClicks(panel, list);
        std::printf("with 8 colour mappings: weight step to repainted preview: median %.1f ms; "
                    "release to repainted canvas %.1f ms\n",
                    median(weightSteps), weightRelease);
        std::printf("with 8 colour mappings: region drag step (%.0f x %.0f measured) to repainted preview: "
                    "median %.1f ms\n",
                    side, side, median(dragSteps));
        std::printf("with 8 colour mappings: slider event to repainted preview: median %.1f ms\n", median(slider8));
        std::printf("with 8 colour mappings: GUI thread's processor time of a step before its repaint: weight %.2f ms, "
                    "region drag %.2f ms, slider %.2f ms (medians)\n",
                    median(weightThread), median(dragThread), median(sliderThread));
    }

    /// Clicks on the Colour Mapping Editor's weight arrows, as the toolkit
    /// delivers one (mouse down, a step, mouse up: a step and a final
    /// change), each to a repainted canvas: with the whole output of each
    /// final change made in pieces afterwards, as the program does, and with
    /// it made at once before the canvas changes, as it was.
    void measureWeightClicks(GUI::ColourMappingPanel* panel, GUI::ColourMappingListCtrl* list)
    {
        const auto& controller = window->getProject()->getPreviewController();
        if (!controller || list->getRowCount() == 0)
            return;
        panel->selectRow(0);
        wxCommandEvent edit(wxEVT_BUTTON, panel->getEditButton()->GetId());
        edit.SetEventObject(panel->getEditButton());
        panel->getEditButton()->GetEventHandler()->ProcessEvent(edit);
        GUI::ColourMappingEditorDialog* editor = panel->getEditor();
        if (!editor || !editor->IsShown())
            return;
        wxSpinButton* arrows = editor->getWeightControl()->GetSpinButton();
        const auto click = [&](bool up) {
            wxMouseEvent down(wxEVT_LEFT_DOWN);
            down.SetEventObject(arrows);
            arrows->GetEventHandler()->ProcessEvent(down);
            wxSpinEvent spin(up ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, arrows->GetId());
            spin.SetEventObject(arrows);
            arrows->GetEventHandler()->ProcessEvent(spin);
            wxMouseEvent release(wxEVT_LEFT_UP);
            release.SetEventObject(arrows);
            arrows->GetEventHandler()->ProcessEvent(release);
        };
        const auto measure = [&](bool inPieces) {
            controller->setFinalRunsInPieces(inPieces);
            std::vector<double> clicks;
            for (int i = 0; i < 20; ++i) {
                const auto start = std::chrono::steady_clock::now();
                click(i % 2 == 0);
                repaintAndFinish(window);
                clicks.push_back(millisecondsSince(start));
            }
            // What is left of the last click's whole output, a piece at a
            // time as the idle turns make it.
            const auto rest = std::chrono::steady_clock::now();
            while (!controller->continueWholeRun(std::chrono::milliseconds(8))) {
            }
            const double whole = millisecondsSince(rest);
            return std::make_pair(clicks, whole);
        };
        const auto atOnce = measure(false);
        const auto pieces = measure(true);
        std::printf("weight arrow click to repainted canvas (mapping editor, 8 mappings, 20 clicks): in pieces "
                    "median %.1f ms, worst %.1f ms (then the rest of the whole output %.0f ms); whole output first "
                    "median %.1f ms, worst %.1f ms\n",
                    median(pieces.first), *std::max_element(pieces.first.begin(), pieces.first.end()), pieces.second,
                    median(atOnce.first), *std::max_element(atOnce.first.begin(), atOnce.first.end()));
        controller->setFinalRunsInPieces(true);
        editor->Close();
        runSlowTasks();
    }

    LumaretWindow* window = nullptr;
    FirstLookProbe firstLook;
    double openIdleAt = -1.0;
    bool done = false;
    /// Only the start figures.
    bool startOnly = false;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    // As the program itself starts: it may start again.
    LargePageMemory::beginProgram(argv);
    if (argc >= 2)
        LumaretWindow::readAhead(argv[1]);
    return wxEntry(argc, argv);
}
