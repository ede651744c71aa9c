// main() of every gui test program: one wxApp for the whole program, started
// before the first test and ended after the last, with the guards described
// in support/GUITestHarness.h.

#include "support/GUITestHarness.h"
#include "support/SetUpFailure.h"

#include "GUI/common/ErrorMessage.h"
#include "GUI/common/wx/GLContextMaker.h"
#include "foundation/TimeLeft.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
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

    /// An exception that leaves an event handler fails the running test with
    /// its message, and the events go on.
    bool OnExceptionInMainLoop() override
    {
        const GUI::ErrorMessage told = GUI::ErrorMessage::of(std::current_exception());
        ADD_FAILURE() << "an event handler threw: " << told.caption << ": " << told.message;
        return true;
    }

    void OnUnhandledException() override
    {
        const GUI::ErrorMessage told = GUI::ErrorMessage::of(std::current_exception());
        ADD_FAILURE() << "unhandled: " << told.caption << ": " << told.message;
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

/// A critical message of the toolkit underneath (a GTK assertion that failed,
/// such as a size asked of a widget before it has one) fails the test that
/// caused it. The message is printed as well.
void reportCritical(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer)
{
    ADD_FAILURE() << (domain ? domain : "") << "-CRITICAL: " << (message ? message : "");
    g_log_default_handler(domain, level, message, nullptr);
}

void failOnToolkitCriticals()
{
    for (const char* domain : {"Gtk", "Gdk", "GLib-GObject", "GLib", "GLib-GIO", "Pango", "GdkPixbuf", "Atk"})
        g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL), reportCritical,
                          nullptr);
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

/// The guard of the running program, while the toolkit is up.
UnexpectedDialogGuard* activeGuard = nullptr;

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
            const std::string screen = screenSize();
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "+extension", "GLX",
                   "+render", "-noreset", "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        // Xvfb writes its display number once it accepts connections, and
        // the pipe ends if it exits first. It starts in a second or two on a
        // quiet machine and has been seen to take more than ten at load 60
        // (it runs xkbcomp and loads the GLX driver): the wait is bounded
        // only against a server that hangs.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(GUITest::loadTolerantMs(10000));
        std::string number;
        bool ended = false;
        for (;;) {
            const std::int64_t left =
                ProcessingEngine::TimeLeft::wholeMilliseconds(deadline, std::chrono::steady_clock::now());
            if (left <= 0)
                break;
            pollfd wait{pipeFds[0], POLLIN, 0};
            const int ready = poll(&wait, 1, static_cast<int>(std::min<std::int64_t>(left, 60000)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                continue;
            char c = 0;
            const ssize_t got = read(pipeFds[0], &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got != 1) {
                ended = true;
                break;
            }
            if (c == '\n') {
                ended = true;
                break;
            }
            number += c;
        }
        close(pipeFds[0]);
        if (number.empty() || !ended) {
            stop();
            return ended ? "Xvfb ended before it took connections (is the xvfb package installed?)"
                         : "Xvfb did not take connections within " +
                               std::to_string(GUITest::loadTolerantMs(10000) / 1000) + " s";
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
    /// 1280 x 1024 of the toolkit's pixels: a HiDPI run (GDK_SCALE=2, the
    /// suites named ...HiDPI) gets a screen of twice as many pixels each way,
    /// as a HiDPI monitor has, on which the toolkit lays out the same 1280 x
    /// 1024.
    static std::string screenSize()
    {
        int scale = 1;
        if (const char* given = std::getenv("GDK_SCALE"))
            scale = std::max(1, std::atoi(given));
        return std::to_string(1280 * scale) + "x" + std::to_string(1024 * scale) + "x24";
    }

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

    void start()
    {
        wxSetAssertHandler(reportAssert);
        failOnToolkitCriticals();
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
        activeGuard = &guard_;
        GUITest::pumpEvents();
    }

    void SetUp() override
    {
        start();
        TestSupport::endIfSetUpFailed("the test display and toolkit");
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
        activeGuard = nullptr;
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

GUITest::RealModalDialogs::RealModalDialogs()
{
    if (activeGuard)
        activeGuard->Unregister();
}

GUITest::RealModalDialogs::~RealModalDialogs()
{
    if (activeGuard)
        activeGuard->Register();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as CTest does to discover them) needs no display.
    if (!::testing::GTEST_FLAG(list_tests))
        ::testing::AddGlobalTestEnvironment(new GUITestEnvironment(argc, argv));
    return RUN_ALL_TESTS();
}
