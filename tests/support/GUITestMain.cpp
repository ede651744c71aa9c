// main() of every gui test program: one wxApp for the whole program, started
// before the first test and ended after the last, with the guards described
// in support/GUITestHarness.h.

#include "support/GUITestHarness.h"

#include "GUI/common/wx/GLContextMaker.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

/// The application object of a test program. Its name is the program's, so
/// that wxStandardPaths::GetDataDir() honours WX_LUMARET_DATA_DIR as in the
/// real program.
class GUITestApp : public wxApp
{
public:
    bool OnInit() override
    {
        // The command line belongs to gtest; wxApp::OnInit would parse it.
        SetAppName("Lumaret");
        wxInitAllImageHandlers();
        return true;
    }
};

/// Debian's wx is built with asserts on, and its default handler opens a
/// dialog and waits for a person. A test fails instead and goes on.
void reportAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    ADD_FAILURE_AT(file.ToStdString().c_str(), line)
        << "wx assert failed in " << function.ToStdString() << ": " << condition.ToStdString()
        << (message.empty() ? std::string() : " (" + message.ToStdString() + ")");
}

/// Any modal dialog that no wxTEST_DIALOG of the running test handled:
/// the test fails and the dialog closes at once with Cancel.
class UnexpectedDialogGuard : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        ADD_FAILURE() << "a modal dialog \"" << dialog->GetTitle().ToStdString()
                      << "\" was shown that the test did not expect";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

/// A private X server (Xvfb) for one test program. CTest runs gui tests in
/// parallel; on one shared display their windows would cover each other's
/// screenshots and take each other's keyboard focus. Each program therefore
/// gets a display of its own, unless LUMARET_GUI_TEST_DISPLAY=shared asks for
/// $DISPLAY (to watch the tests, for example).
class PrivateDisplay
{
public:
    /// Starts Xvfb and points DISPLAY at it. Returns an explanation when that
    /// failed, else an empty text.
    std::string start()
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return std::string("pipe failed: ") + std::strerror(errno);
        pid_ = fork();
        if (pid_ < 0)
            return std::string("fork failed: ") + std::strerror(errno);
        if (pid_ == 0) {
            // The server ends with the test program, however that ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(pipeFds[0]);
            const int devNull = open("/dev/null", O_RDWR);
            if (devNull >= 0) {
                dup2(devNull, STDIN_FILENO);
                dup2(devNull, STDOUT_FILENO);
                dup2(devNull, STDERR_FILENO);
            }
            const std::string fd = std::to_string(pipeFds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "+extension", "GLX",
                   "+render", "-noreset", "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        pollfd wait{pipeFds[0], POLLIN, 0};
        while (poll(&wait, 1, 10000) > 0) {
            char c = 0;
            if (read(pipeFds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(pipeFds[0]);
        if (number.empty()) {
            stop();
            return "Xvfb did not start (is the xvfb package installed?)";
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return std::string();
    }

    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    ~PrivateDisplay() { stop(); }

private:
    pid_t pid_ = -1;
};

bool wantsSharedDisplay()
{
    const char* choice = std::getenv("LUMARET_GUI_TEST_DISPLAY");
    return choice && std::string(choice) == "shared";
}

class GUITestEnvironment : public ::testing::Environment
{
public:
    GUITestEnvironment(int argc, char** argv) : argv0_(argc > 0 ? argv[0] : const_cast<char*>("gui_tests")) {}

    void SetUp() override
    {
        wxSetAssertHandler(reportAssert);
        if (!wantsSharedDisplay()) {
            const std::string failure = display_.start();
            ASSERT_TRUE(failure.empty()) << failure;
        }
        wxApp::SetInstance(new GUITestApp);
        int argc = 1;
        char* argv[] = {argv0_, nullptr};
        const char* display = std::getenv("DISPLAY");
        ASSERT_TRUE(wxEntryStart(argc, argv))
            << "cannot start wxWidgets on display " << (display ? display : "(DISPLAY is not set)")
            << "; gui tests run under xvfb-run";
        started_ = true;
        ASSERT_TRUE(wxTheApp->CallOnInit()) << "the test application did not initialise";
        // wx may have installed its own handler while starting.
        wxSetAssertHandler(reportAssert);

        // Log messages go to stderr; the GUI target would open message boxes.
        delete wxLog::SetActiveTarget(new wxLogStderr);

        // Mesa's GLX on a heavily loaded X server now and then refuses a new
        // context; the harness asks again a few times, saying so, instead of
        // failing the test (the test itself is never run again).
        GUI::GLContextMaker::Retry retry;
        retry.attempts = 5;
        retry.firstBackOffMs = 50;
        retry.log = [](const std::string& what) { std::cerr << "GUI test harness: " << what << std::endl; };
        GUI::GLContextMaker::setRetry(std::move(retry));

        loop_ = std::make_unique<wxGUIEventLoop>();
        wxEventLoopBase::SetActive(loop_.get());
        guard_.Register();
        GUITest::pumpEvents();
    }

    void TearDown() override
    {
        if (!started_)
            return;
        // Windows a test left behind go before the application does.
        const std::vector<wxWindow*> leftOver(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
        for (wxWindow* window : leftOver)
            window->Destroy();
        GUITest::pumpEvents();
        guard_.Unregister();
        wxTheApp->OnExit();
        wxEventLoopBase::SetActive(nullptr);
        loop_.reset();
        wxEntryCleanup();
        started_ = false;
        display_.stop();
    }

private:
    char* argv0_;
    bool started_ = false;
    std::unique_ptr<wxGUIEventLoop> loop_;
    UnexpectedDialogGuard guard_;
    PrivateDisplay display_;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as CTest does to discover them) needs no display.
    if (!::testing::GTEST_FLAG(list_tests))
        ::testing::AddGlobalTestEnvironment(new GUITestEnvironment(argc, argv));
    return RUN_ALL_TESTS();
}
