// The program's end at a signal, on a real main window whose open reads
// through a decoder that goes on delivering slowly: the open stops at the
// signal as at a cancel (the decoder goes with it), the window closes
// without a question, and the main loop is left only once the window is
// gone.

#include "app/ProgramEnd.h"

#include "app/LumaretWindow.h"
#include "app/SignalEnd.h"
#include "support/AnsweringPrompt.h"
#include "support/GUITestHarness.h"
#include "support/ScratchFolder.h"
#include "support/StandInDecoder.h"

#include <wx/filename.h>
#include <wx/image.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>

namespace
{

class ProgramEndFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        configFolder = wxFileName::CreateTempFileName("lumaret-config");
        wxRemoveFile(configFolder);
        wxFileName::Mkdir(configFolder);
        wxSetEnv("XDG_CONFIG_HOME", configFolder);
        wxImage image(64, 48);
        image.SetRGB(wxRect(0, 0, 64, 48), 90, 140, 200);
        photo = (files.path / "photo.png").string();
        ASSERT_TRUE(image.SaveFile(photo, wxBITMAP_TYPE_PNG));
    }

    void TearDown() override
    {
        if (window)
            window->Destroy();
        GUITest::pumpEvents();
        wxFileName::Rmdir(configFolder, wxPATH_RMDIR_RECURSIVE);
    }

    TestSupport::ScratchFolder files;
    wxString configFolder;
    std::string photo;
    LumaretWindow* window = nullptr;
};

TEST_F(ProgramEndFixture, ASignalStopsTheOpenAtOnceAndLeavesTheLoopOnlyOnceTheWindowIsGone)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        // Given its file, the stand-in notes its process id and goes on
        // writing a little every fifth of a second: slow, never stalled, it
        // would keep the open reading for as long as it runs.
        TestSupport::StandInDecoder slow("head -c 1 > /dev/null; echo $$ >> \"$(dirname \"$0\")/pids\"; "
                                         "while :; do echo x > /dev/null; sleep 0.2; done");
        const auto decoderPid = [&] {
            std::ifstream pids(slow.file("pids"));
            long pid = 0;
            pids >> pid;
            return static_cast<pid_t>(pid);
        };
        auto prompt = std::make_shared<TestSupport::AnsweringPrompt>();
        window = new LumaretWindow("Lumaret", wxSize(900, 700), prompt);
        ASSERT_TRUE(GUITest::showAndWait(window));
        ASSERT_TRUE(GUITest::waitFor([this] { return !window->isStartOpenPending(); }, 20000));
        ASSERT_TRUE(window->startOpenImage(photo, true, false));
        ASSERT_TRUE(GUITest::waitFor([&] { return decoderPid() > 0; }, 20000));
        const pid_t decoder = decoderPid();
        ASSERT_TRUE(window->isOpeningImage());

        std::vector<std::string> events;
        bool loopLeft = false;
        ProgramEnd end(
            [&] {
                events.push_back(window ? "loop left with the window there" : "loop left");
                loopLeft = true;
            },
            [] { return true; });
        end.setMainWindow(window);
        window->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
            if (event.GetEventObject() == window) {
                events.push_back("window destroyed");
                window = nullptr;
                end.mainWindowDestroyed();
            }
            event.Skip();
        });
        {
            SignalEnd signalEnd([&] { end.end(); },
                                [&] {
                                    end.stop();
                                    events.push_back(window->isOpeningImage() ? "open goes on" : "open stopped");
                                });
            ::raise(signal);
            ASSERT_TRUE(GUITest::waitFor([&] { return loopLeft; }, 60000)) << "the end came";
        }
        EXPECT_EQ(events, (std::vector<std::string>{"open stopped", "window destroyed", "loop left"}));
        EXPECT_TRUE(prompt->questions.empty()) << prompt->questions.front();
        // The decoder was killed with the open, not left decoding on.
        EXPECT_TRUE(GUITest::waitFor([&] { return ::kill(decoder, 0) != 0; }, 20000)) << "decoder " << decoder;
    }
}

} // namespace
