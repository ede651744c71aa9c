#include "support/WindowManager.h"

#include "support/GUITestHarness.h"

#include <wx/utils.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Last: Xlib defines macros (None, Status, Bool) that clash with other headers.
#include <X11/Xlib.h>

namespace GUITest
{

namespace
{

/// Whether some window manager holds the display's first screen: by the
/// desktop conventions, it owns the selection WM_S0 for as long as it runs.
bool screenManaged()
{
    Display* display = wxGetX11Display();
    return display && XGetSelectionOwner(display, XInternAtom(display, "WM_S0", False)) != 0;
}

} // namespace

std::string WindowManager::start()
{
    if (pid_ > 0)
        return std::string();
    if (screenManaged())
        return "the display has a window manager already";
    pid_ = fork();
    if (pid_ < 0)
        return std::string("fork failed: ") + std::strerror(errno);
    if (pid_ == 0) {
        // It ends with the test program, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Openbox takes over the screen in a fraction of a second; a loaded
    // machine may take many times that.
    const bool managed = waitFor(
        [this] {
            if (screenManaged())
                return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                pid_ = -1;
            return pid_ < 0;
        },
        2000);
    if (managed && pid_ > 0)
        return std::string();
    const bool ended = pid_ < 0;
    stop();
    return ended ? "openbox ended before it managed the display (is the openbox package installed?)"
                 : "openbox did not manage the display within " + std::to_string(loadTolerantMs(2000) / 1000) + " s";
}

void WindowManager::stop()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    // The windows it handed back settle on the bare display.
    waitFor([] { return !screenManaged(); });
    pumpFor(100);
}

} // namespace GUITest
