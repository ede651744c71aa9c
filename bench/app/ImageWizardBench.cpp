// What the image wizard adds to opening a photograph, measured side by side in
// one run, three rounds each, alternating; every open is the main window's,
// stepped from the event loop as a person's open is:
//   open to the whole preview without the wizard on screen (the open's end,
//   its whole output made, then the display repainted and finished on the
//   GPU; the wizard is made but not yet mapped),
//   open to the wizard's first page shown (the same, then the wizard window
//   mapped and painted),
//   and the wizard alone on the open photograph (made, its sub-stack pushed,
//   its first page mapped and painted), the part of the second figure that the
//   machine's noise in opening hides.
//
//   LIBGL_ALWAYS_SOFTWARE=1 WX_LUMARET_DATA_DIR=$PWD xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX"
//     build/bench/ImageWizardBench "$(bash bench/photo.sh)"

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/project/ImageProject.h"
#include "GUI/wizard/wx/LumaretImageWizard.h"
#include "app/ImageHandlers.h"
#include "app/LumaretWindow.h"
#include "app/launcher/LargePageMemory.h"
#include "support/BenchToolkitApp.h"

#include <GL/gl.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/glcanvas.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void repaintAndFinish(LumaretWindow* window)
{
    GUI::ImageDisplayPanel* panel = window->getDisplayPanel();
    panel->getCanvas()->Refresh(false);
    panel->getCanvas()->Update();
    panel->getGLContext()->SetCurrent(*panel->getCanvas());
    glFinish();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class BenchApp : public BenchToolkitApp
{
public:
    bool OnInit() override
    {
        if (argc != 2) {
            std::fprintf(stderr, "usage: ImageWizardBench IMAGE\n");
            return false;
        }
        path = std::string(argv[1].mb_str());
        // As the program does before its window exists: without the handlers
        // every icon fails, and the toolkit's modal report of those failures
        // would keep the bench from ever ending.
        addImageHandlers();
        window = new LumaretWindow("Lumaret", wxSize(1280, 1000));
        window->openImageAfterFirstPaint(path);
        window->Show();
        Bind(wxEVT_IDLE, &BenchApp::onIdle, this);
        return true;
    }

private:
    /// Lets the X server map and paint what was shown.
    void settle(int rounds)
    {
        for (int i = 0; i < rounds; ++i)
            wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
    }

    /// Opens the photograph as the command line does and runs the event loop
    /// as the main loop does until the open has ended: idle handlers (the
    /// open's queued steps) while no event waits, else the next event (the
    /// open's timer among them), waited for.
    void openAndWait()
    {
        if (!window->startOpenImage(path, true, false))
            return;
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        while (window->isOpeningImage()) {
            if (!loop->Pending() && wxTheApp->ProcessIdle())
                continue;
            loop->Dispatch();
        }
    }

    void onIdle(wxIdleEvent& event)
    {
        // Once the figures are out, no more idle events are asked for: the
        // loop must be free to end.
        if (done)
            return;
        if (!window->getProject()->isImageOpen()) {
            event.RequestMore();
            return;
        }
        done = true;
        if (LumaretImageWizard* first = window->getImageWizard())
            first->Close();
        settle(5);

        std::vector<double> plain;
        std::vector<double> withWizard;
        std::vector<double> wizardAlone;
        for (int round = 0; round < 3; ++round) {
            {
                const auto start = std::chrono::steady_clock::now();
                openAndWait();
                repaintAndFinish(window);
                plain.push_back(millisecondsSince(start));
                if (LumaretImageWizard* wizard = window->getImageWizard())
                    wizard->Close();
            }
            settle(5);
            {
                const auto start = std::chrono::steady_clock::now();
                openAndWait();
                repaintAndFinish(window);
                LumaretImageWizard* wizard = window->getImageWizard();
                while (wizard && !wizard->IsShownOnScreen())
                    settle(1);
                if (wizard)
                    wizard->Update();
                withWizard.push_back(millisecondsSince(start));
                if (wizard)
                    wizard->Close();
            }
            settle(5);
            {
                const auto start = std::chrono::steady_clock::now();
                auto* wizard = new LumaretImageWizard(window);
                GUI::WizardContext context;
                context.project = window->getProject();
                context.colourAdjust = &window->getColourAdjustPanel()->getModel();
                context.display = window->getDisplayPanel();
                wizard->runWizard(context);
                while (!wizard->IsShownOnScreen())
                    settle(1);
                wizard->Update();
                wizardAlone.push_back(millisecondsSince(start));
                wizard->Close();
                wizard->Destroy();
            }
            settle(5);
        }
        std::printf("open to the whole preview without the wizard: median %.0f ms (%.0f, %.0f, %.0f)\n", median(plain),
                    plain[0], plain[1], plain[2]);
        std::printf("open to the wizard's first page shown: median %.0f ms (%.0f, %.0f, %.0f)\n", median(withWizard),
                    withWizard[0], withWizard[1], withWizard[2]);
        std::printf("the wizard alone: median %.0f ms (%.0f, %.0f, %.0f)\n", median(wizardAlone), wizardAlone[0],
                    wizardAlone[1], wizardAlone[2]);
        std::fflush(stdout);
        window->getProject()->close(true);
        window->Destroy();
        // The figures are out: end even if some other window is still open.
        ExitMainLoop();
    }

    std::string path;
    LumaretWindow* window = nullptr;
    bool done = false;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    LargePageMemory::beginProgram(argv);
    return wxEntry(argc, argv);
}
