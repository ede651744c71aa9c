#pragma once

#include <functional>

class LumaretWindow;

/// The order in which the program ends when a signal asks it to
/// (`SignalEnd`): the open under way stops the moment the signal is seen;
/// once no dialog is open, the splash and main windows close without a
/// question; and the main loop ends only after the main window is
/// destroyed, so that the window's own end (its picture and the open's
/// readers, its subsystems, the graphics context its display holds) runs
/// while the rest of the program is still there. Without a main window
/// (start-up is still building it) the loop ends as soon as it runs.
///
/// The application owns it and forwards the three moments; `leaveLoop` ends
/// the main loop and `loopRuns` tells whether it runs. The window is not
/// owned. GUI thread.
class ProgramEnd
{
public:
    ProgramEnd(std::function<void()> leaveLoop, std::function<bool()> loopRuns);

    /// The window the end closes; null once it is gone.
    void setMainWindow(LumaretWindow* window) { mainWindow = window; }

    /// At the signal, before any dialog is answered.
    void stop();
    /// Once no dialog is open: closes the windows, or ends the loop when
    /// there is no main window.
    void end();
    /// The main window was destroyed during the end: the loop ends once the
    /// events in hand are handled.
    void mainWindowDestroyed();

private:
    std::function<void()> leaveLoop;
    std::function<bool()> loopRuns;
    LumaretWindow* mainWindow = nullptr;
};
