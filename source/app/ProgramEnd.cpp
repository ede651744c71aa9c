#include "app/ProgramEnd.h"

#include "GUI/help/wx/LumaretSplashWindow.h"
#include "app/LumaretWindow.h"

#include <wx/app.h>

ProgramEnd::ProgramEnd(std::function<void()> theLeaveLoop, std::function<bool()> theLoopRuns)
    : leaveLoop(std::move(theLeaveLoop)), loopRuns(std::move(theLoopRuns))
{}

void ProgramEnd::stop()
{
    // As a cancel: the readers stop and a decoder process is killed now, so
    // nothing of the open goes on while the end waits for dialogs or the
    // window's close.
    if (mainWindow)
        mainWindow->cancelOpenImage();
}

void ProgramEnd::end()
{
    if (!mainWindow) {
        // Start-up may still be building the window (a message it shows was
        // answered): the end comes once the loop runs.
        if (loopRuns())
            leaveLoop();
        else
            wxTheApp->CallAfter([this] { end(); });
        return;
    }
    if (LumaretSplashWindow* splash = mainWindow->getSplashWindow())
        splash->Close(true);
    // Forced: the question about unsaved changes is not asked. The frame
    // goes at the toolkit's next idle time; `mainWindowDestroyed` follows.
    mainWindow->Close(true);
}

void ProgramEnd::mainWindowDestroyed()
{
    mainWindow = nullptr;
    wxTheApp->CallAfter([this] { leaveLoop(); });
}
