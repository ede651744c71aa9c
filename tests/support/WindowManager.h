#pragma once

// A window manager on the test program's own X server, for the few gui tests
// whose subject is what only a window manager does: maximising a frame and
// giving it back its normal size, stacking, decorations. Every other gui test
// runs without one.

#include <string>

#include <sys/types.h>

namespace GUITest
{

/// Openbox, managing the windows of the display the test program runs on,
/// from `start` until the object goes (or `stop`). Windows shown meanwhile get
/// frames and are maximised, restored and stacked by it as on a desktop;
/// windows that exist when it ends are handed back to the bare display.
/// Used on the main thread; one at a time.
class WindowManager
{
public:
    WindowManager() = default;
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager() { stop(); }

    /// Starts the window manager and waits until it manages the display.
    /// Returns an explanation when it could not, else an empty text.
    std::string start();
    /// Ends it and waits until it is gone (nothing when it is not running).
    void stop();

private:
    pid_t pid_ = -1;
};

} // namespace GUITest
