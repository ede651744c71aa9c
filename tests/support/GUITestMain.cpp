// main() of every gui test program: one wxApp for the whole program, started
// before the first test and ended after the last, with the guards described
// in support/GUITestHarness.h.

#include "support/GUITestHarness.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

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

class GUITestEnvironment : public ::testing::Environment
{
public:
    GUITestEnvironment(int argc, char** argv)
        : argv0_(argc > 0 ? argv[0] : const_cast<char*>("gui_tests"))
    {
    }

    void SetUp() override
    {
        wxSetAssertHandler(reportAssert);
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
        for (wxWindow* window : wxTopLevelWindows)
            window->Destroy();
        GUITest::pumpEvents();
        guard_.Unregister();
        wxTheApp->OnExit();
        wxEventLoopBase::SetActive(nullptr);
        loop_.reset();
        wxEntryCleanup();
        started_ = false;
    }

private:
    char* argv0_;
    bool started_ = false;
    std::unique_ptr<wxGUIEventLoop> loop_;
    UnexpectedDialogGuard guard_;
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
