// The end a signal asks for: the signal reaches the GUI thread through the
// event loop, what is under way stops, every modal dialog open then is
// answered Cancel (the toolkit's own dialogs and GTK's message box alike),
// none opens afterwards, and the end runs once, after the last dialog has
// returned.

#include "app/SignalEnd.h"

#include "support/GUITestHarness.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <csignal>

#include <signal.h>
#include <string>
#include <vector>

namespace
{

class SignalEndFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "signals");
        ASSERT_TRUE(GUITest::showAndWait(frame));
    }
    void TearDown() override
    {
        frame->Destroy();
        GUITest::pumpEvents();
    }

    /// Sends `signal` to this program once the next modal dialog's loop runs.
    static void raiseFromTheLoop(int signal)
    {
        wxTheApp->CallAfter([signal] { ::raise(signal); });
    }

    wxFrame* frame = nullptr;
};

TEST_F(SignalEndFixture, OpenDialogsAreAnsweredCancelAndTheEndFollowsTheirReturn)
{
    GUITest::RealModalDialogs realDialogs;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        std::vector<std::string> events;
        {
            // What is under way stops at the signal, before any question is
            // answered.
            SignalEnd end([&] { events.push_back("end"); }, [&] { events.push_back("stop"); });
            EXPECT_FALSE(SignalEnd::isEnding());

            // A question of the toolkit's own making inside GTK's message
            // box: the signal comes while both are open.
            wxDialog outer(frame, wxID_ANY, "Outer question");
            wxButton* ask = new wxButton(&outer, wxID_ANY, "Ask");
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(ask);
            outer.SetSizerAndFit(sizer);
            int inner = wxID_NONE;
            outer.CallAfter([&] {
                raiseFromTheLoop(signal);
                wxMessageDialog question(&outer, "Save the changes?", "Closing", wxYES_NO | wxCANCEL);
                inner = question.ShowModal();
                events.push_back("inner returned");
            });
            const int answer = outer.ShowModal();
            events.push_back("outer returned");
            EXPECT_EQ(inner, wxID_CANCEL);
            EXPECT_EQ(answer, wxID_CANCEL);
            EXPECT_TRUE(SignalEnd::isEnding());

            // Nothing more is asked: a dialog shown now answers at once.
            wxMessageDialog later(frame, "Help improve this software?", "Feedback", wxYES_NO);
            EXPECT_EQ(later.ShowModal(), wxID_CANCEL);
            ASSERT_TRUE(GUITest::waitFor([&] { return events.size() == 4; }));
            GUITest::pumpFor(100);
        }
        EXPECT_EQ(events, (std::vector<std::string>{"stop", "inner returned", "outer returned", "end"}));
        EXPECT_FALSE(SignalEnd::isEnding());
        // Gone, it gives the signal its default action back.
        struct sigaction action = {};
        ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL);
    }
}

TEST_F(SignalEndFixture, WithNoDialogOpenTheEndRunsOnceFromTheLoop)
{
    int ends = 0;
    SignalEnd end([&] { ++ends; });
    ::raise(SIGTERM);
    EXPECT_EQ(ends, 0) << "the handler itself only wakes the loop";
    ASSERT_TRUE(GUITest::waitFor([&] { return ends == 1; }));
    // A second signal while the end is under way changes nothing.
    ::raise(SIGINT);
    GUITest::pumpFor(200);
    EXPECT_EQ(ends, 1);
}

} // namespace
