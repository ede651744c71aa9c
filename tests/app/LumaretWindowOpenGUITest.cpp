// Opening a picture through the main window while the file or the decoder
// misbehaves: the window keeps answering, the status bar tells of the open,
// Esc cancels it, and what went wrong is said in plain words.

#include "app/LumaretWindow.h"

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageProjectListener.h"
#include "GUI/undo/BaseUndoStack.h"
#include "support/AnsweringPrompt.h"
#include "app/LumaretStatusBar.h"
#include "app/SlowTaskSchedulerStatusBar.h"
#include "foundation/DecoderRowFormat.h"
#include "foundation/ImageDecoderLocation.h"
#include "foundation/ImageFileReader.h"
#include "foundation/MipMappedImage.h"
#include "support/GUITestHarness.h"
#include "support/HeldFile.h"
#include "support/JPEGFiles.h"
#include "support/StandInDecoder.h"

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/glcanvas.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

namespace
{
using Clock = std::chrono::steady_clock;
using ProcessingEngine::ImageFileReader;

using Scratch = TestSupport::ScratchFolder;
using TestSupport::StandInDecoder;

class WindowOpenFixture : public ::testing::Test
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

        prompt = std::make_shared<TestSupport::AnsweringPrompt>();
        window = new LumaretWindow("Lumaret", wxSize(900, 700), prompt);
        ASSERT_TRUE(GUITest::showAndWait(window));
        ASSERT_TRUE(GUITest::waitFor([this] { return !window->isStartOpenPending(); }, 20000));
    }

    void TearDown() override
    {
        if (window)
            window->Destroy();
        GUITest::pumpEvents();
        wxFileName::Rmdir(configFolder, wxPATH_RMDIR_RECURSIVE);
    }

    /// The longest time an event posted to the window waited before it ran,
    /// over `pings` events posted one after the other.
    Clock::duration longestEventWait(int pings)
    {
        Clock::duration longest{};
        for (int i = 0; i < pings; ++i) {
            const auto posted = Clock::now();
            bool ran = false;
            Clock::time_point ranAt;
            window->CallAfter([&] {
                ran = true;
                ranAt = Clock::now();
            });
            if (!GUITest::waitFor([&] { return ran; }, 20000))
                return Clock::duration::max();
            longest = std::max(longest, ranAt - posted);
        }
        return longest;
    }

    wxString statusText() const { return window->getLumaretStatusBar()->GetStatusText(0); }

    Scratch files;
    wxString configFolder;
    std::string photo;
    std::shared_ptr<TestSupport::AnsweringPrompt> prompt;
    LumaretWindow* window = nullptr;
};

TEST_F(WindowOpenFixture, WhileTheDecoderIsStoppedTheWindowAnswersAndEscCancelsTheOpen)
{
    // The stand-in given the file (it waits on its standard input until
    // then, as the decoder does) notes its process id, then stops itself as a
    // decoder caught by a debugger or a stopped terminal job would.
    StandInDecoder stopped("head -c 1 > /dev/null; echo $$ >> \"$(dirname \"$0\")/pids\"; kill -STOP $$");
    const auto firstDecoder = [&] {
        std::ifstream pids(stopped.file("pids"));
        long pid = 0;
        pids >> pid;
        return pid;
    };

    ASSERT_TRUE(window->startOpenImage(photo, true, false));
    ASSERT_TRUE(GUITest::waitFor([&] { return firstDecoder() > 0; }, 20000));
    const long decoder = firstDecoder();
    EXPECT_TRUE(window->isOpeningImage());

    // Events are answered within 100 ms (the median of two seconds of
    // pings: a machine under heavy load delays a few of any program's events
    // now and then), and never held up for long: the old open held every
    // event for the decoder's 60 s.
    std::vector<Clock::duration> waits;
    const auto begin = Clock::now();
    while (Clock::now() - begin < std::chrono::seconds(2))
        waits.push_back(longestEventWait(1));
    std::sort(waits.begin(), waits.end());
    const auto inMs = [](Clock::duration d) {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    const Clock::duration median = waits[waits.size() / 2];
    const Clock::duration longest = waits.back();
    RecordProperty("medianEventWaitMs", inMs(median));
    RecordProperty("longestEventWaitMs", inMs(longest));
    RecordProperty("pings", static_cast<int>(waits.size()));
    EXPECT_LT(median, std::chrono::milliseconds(100)) << inMs(median) << " ms";
    EXPECT_LT(longest, std::chrono::seconds(2)) << inMs(longest) << " ms";

    // The status bar tells of the open and its progress panel is up.
    EXPECT_TRUE(statusText().Contains("Opening photo.png")) << statusText();
    EXPECT_TRUE(statusText().Contains("Esc")) << statusText();
    EXPECT_TRUE(GUITest::waitFor([&] { return window->getLumaretStatusBar()->getProgressPanel()->IsShown(); }));
    EXPECT_TRUE(window->isOpeningImage());

    // Esc, pressed as a person presses it, ends the open and the decoder.
    window->Raise();
    window->SetFocus();
    GUITest::pumpFor(100);
    wxUIActionSimulator keyboard;
    keyboard.Char(WXK_ESCAPE);
    ASSERT_TRUE(GUITest::waitFor([&] { return !window->isOpeningImage(); }, 20000));
    EXPECT_TRUE(GUITest::waitFor([&] { return ::kill(static_cast<pid_t>(decoder), 0) != 0; }, 20000));
    EXPECT_FALSE(window->getProject()->isImageOpen());
    EXPECT_TRUE(prompt->errors.empty()) << prompt->errors.front();
    EXPECT_EQ(statusText(), wxString());
    EXPECT_FALSE(window->GetMenuBar()->IsEnabled(wxID_CLOSE));
    EXPECT_EQ(window->getImageWizard(), nullptr);
}

TEST_F(WindowOpenFixture, FilesAndDecodersThatCannotBeReadAreToldInPlainWords)
{
    Scratch folder;
    const auto pipe = folder.path / "p.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    struct Row
    {
        const char* name;
        std::string path;
        const char* decoderScript; // null: the real decoder
        std::chrono::milliseconds timeLimit;
        std::string title;
        std::string details = ""; // a part of the message, where it matters
        bool runnable = true;
        StandInDecoder::Takes takes = StandInDecoder::Takes::Nothing;
    };
    const std::string readingThenSent = std::string("head -c 1 > /dev/null; ") + StandInDecoder::kBeginsReading +
                                        "; exit " +
                                        std::to_string(ProcessingEngine::DecoderRowFormat::kExitSentSignal + SIGSEGV);
    const Row rows[] = {
        {"a named pipe", pipe.string(), nullptr, std::chrono::seconds(60), ImageFileReader::kNotRegularTitle},
        {"a decoder that stops", photo, "kill -STOP $$", std::chrono::milliseconds(400),
         ImageFileReader::kTimedOutTitle},
        {"a decoder that is not there", photo, "", std::chrono::seconds(60), ImageFileReader::kNoDecoderTitle},
        {"a decoder that ends at once", photo, "exit 1", std::chrono::seconds(60), ImageFileReader::kNoDecoderTitle},
        {"a decoder that may not be run", photo, "exit 0", std::chrono::seconds(60), ImageFileReader::kNoDecoderTitle,
         std::strerror(EACCES), false},
        {"a decoder another program sent a SIGSEGV while it read", photo, readingThenSent.c_str(),
         std::chrono::seconds(60), ImageFileReader::kDecoderStoppedTitle, "by another program.", true,
         StandInDecoder::Takes::ItsFile},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        prompt->errors.clear();
        std::unique_ptr<StandInDecoder> decoder;
        if (row.decoderScript)
            decoder = row.takes == StandInDecoder::Takes::ItsFile
                          ? std::make_unique<StandInDecoder>(row.decoderScript, row.takes)
                          : std::make_unique<StandInDecoder>(row.decoderScript, row.runnable);
        window->getProject()->getOpen().setTimeLimit(row.timeLimit);
        ASSERT_TRUE(window->startOpenImage(row.path, true, false));
        ASSERT_TRUE(GUITest::waitFor([&] { return !window->isOpeningImage(); }, 30000));
        ASSERT_EQ(prompt->errors.size(), 1u);
        EXPECT_EQ(prompt->errors[0].rfind("An exception occurred: " + row.title, 0), 0u) << prompt->errors[0];
        EXPECT_EQ(prompt->errors[0].find("corrupt"), std::string::npos) << prompt->errors[0];
        EXPECT_NE(prompt->errors[0].find(row.details), std::string::npos) << prompt->errors[0];
        EXPECT_EQ(prompt->errors[0].find("missing"), std::string::npos) << prompt->errors[0];
        EXPECT_EQ(prompt->errors[0].find("damaged"), std::string::npos) << prompt->errors[0];
        EXPECT_FALSE(window->getProject()->isImageOpen());
        EXPECT_EQ(statusText(), wxString());
    }
    window->getProject()->getOpen().setTimeLimit(std::chrono::seconds(ImageFileReader::kDecodeSeconds));

    // With the real decoder back, the same window opens the picture.
    prompt->errors.clear();
    ASSERT_TRUE(window->startOpenImage(photo, true, false));
    ASSERT_TRUE(GUITest::waitFor([&] { return window->getProject()->isImageOpen(); }, 30000));
    EXPECT_TRUE(prompt->errors.empty());
    EXPECT_TRUE(GUITest::waitFor([this] { return window->getImageWizard() != nullptr; }));
    EXPECT_TRUE(window->GetMenuBar()->IsEnabled(wxID_CLOSE));
}

TEST_F(WindowOpenFixture, AValidFileOfAKindNotReadIsToldAsNotSupportedWithWhatItIs)
{
    // File > Open of the seed writer's files, the file dialog answered: a
    // 12-bit JPEG (the program's own JPEG road does not take it, nor does the
    // decoder) and an OS/2 BMP of 24-bit run lengths.
    struct Row
    {
        const char* file;
        std::string message;
    };
    const std::string folder = std::filesystem::absolute("fuzz/regressions/image-file").string();
    const std::string jpegs = "Lumaret reads JPEG files of 8 bits a sample, baseline, extended or progressive.";
    const std::string bmps = "Lumaret reads BMP files of 1, 2, 4, 8, 16, 24 and 32 bits a pixel, uncompressed, with "
                             "bit fields or run-length coded (RLE4, RLE8).";
    const Row rows[] = {
        {"jpeg-12-bit.jpg",
         "This kind of picture file is not supported: 12-bit JPEG\n\n\"" + folder + "/jpeg-12-bit.jpg\": " + jpegs},
        {"bmp-os2-rle24.bmp",
         "This kind of picture file is not supported: OS/2 BMP of 24-bit run lengths (RLE24)\n\n\"" + folder +
             "/bmp-os2-rle24.bmp\": " + bmps},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        prompt->errors.clear();
        prompt->questions.clear();
        prompt->openPath = folder + "/" + row.file;
        EXPECT_TRUE(window->ProcessCommand(wxID_OPEN));
        ASSERT_TRUE(GUITest::waitFor([&] { return !window->isOpeningImage() && !prompt->errors.empty(); }, 30000));
        EXPECT_EQ(prompt->questions, std::vector<std::string>{"open dialog"});
        ASSERT_EQ(prompt->errors.size(), 1u);
        EXPECT_EQ(prompt->errors[0], "An exception occurred: " + row.message);
        EXPECT_FALSE(window->getProject()->isImageOpen());
        EXPECT_FALSE(window->GetMenuBar()->IsEnabled(wxID_CLOSE));
        EXPECT_EQ(statusText(), wxString());
    }
    prompt->openPath.clear();
}

TEST_F(WindowOpenFixture, WhileAJPEGsFileIsHeldTheWindowAnswersAndTheOpenEndsOnceTheFileAnswers)
{
    // A JPEG photograph is read in the program itself (its first look and
    // its bands): with its reading held as a stalled disk holds it, the
    // window goes on answering; then the file answers (or Esc ends the open).
    wxImage picture(1800, 1200);
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1800; ++x)
            picture.SetRGB(x, y, static_cast<unsigned char>(x), static_cast<unsigned char>(y),
                           static_cast<unsigned char>(x + y));
    const std::string jpeg = (files.path / "held.jpg").string();
    ASSERT_TRUE(picture.SaveFile(jpeg, wxBITMAP_TYPE_JPEG));

    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc while held" : "the file answers");
        prompt->errors.clear();
        TestSupport::HeldFile gate(jpeg);
        ASSERT_TRUE(window->startOpenImage(jpeg, true, false));
        // The first look's reading and the picture's are both held.
        ASSERT_TRUE(GUITest::waitFor([&] { return gate.heldNow() == 2; }, 20000));

        // Events are answered within 100 ms (the median of a second of
        // pings, as a loaded machine delays a few of any program's events).
        std::vector<Clock::duration> waits;
        const auto begin = Clock::now();
        while (Clock::now() - begin < std::chrono::seconds(1))
            waits.push_back(longestEventWait(1));
        std::sort(waits.begin(), waits.end());
        EXPECT_LT(waits[waits.size() / 2], std::chrono::milliseconds(100));
        EXPECT_LT(waits.back(), std::chrono::seconds(2));
        EXPECT_TRUE(window->isOpeningImage());
        EXPECT_TRUE(statusText().Contains("Opening held.jpg")) << statusText();
        EXPECT_EQ(gate.heldNow(), 2);

        if (escape) {
            window->Raise();
            window->SetFocus();
            GUITest::pumpFor(100);
            wxUIActionSimulator keyboard;
            keyboard.Char(WXK_ESCAPE);
            ASSERT_TRUE(GUITest::waitFor([&] { return !window->isOpeningImage(); }, 20000));
            EXPECT_FALSE(window->getProject()->isImageOpen());
        } else {
            gate.open();
            ASSERT_TRUE(GUITest::waitFor([&] { return !window->isOpeningImage(); }, 60000));
            ASSERT_TRUE(window->getProject()->isImageOpen());
            EXPECT_EQ(window->getProject()->getSourceImage()->getWidth(), 1800u);
            EXPECT_EQ(window->getProject()->getSourceImage()->getHeight(), 1200u);
        }
        EXPECT_TRUE(prompt->errors.empty()) << prompt->errors.front();
        EXPECT_EQ(statusText(), wxString());
    }
}

TEST_F(WindowOpenFixture, FileCloseAndCtrlWCancelAnOpenUnderWay)
{
    // A decoder that stops itself keeps the open under way for as long as
    // the test needs.
    StandInDecoder stopped("head -c 1 > /dev/null; kill -STOP $$");
    struct Way
    {
        const char* name;
        std::function<void(LumaretWindow&)> close;
    };
    const Way ways[] = {
        {"File > Close, as the menu sends it", [](LumaretWindow& w) { EXPECT_TRUE(w.ProcessCommand(wxID_CLOSE)); }},
        {"Ctrl+W",
         [](LumaretWindow& w) {
             w.Raise();
             w.SetFocus();
             GUITest::pumpFor(100);
             wxUIActionSimulator keyboard;
             keyboard.Char('w', wxMOD_CONTROL);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        prompt->errors.clear();
        ASSERT_TRUE(window->startOpenImage(photo, true, false));
        EXPECT_TRUE(window->GetMenuBar()->IsEnabled(wxID_CLOSE));
        EXPECT_TRUE(window->getFileToolBar()->GetToolEnabled(wxID_CLOSE));
        way.close(*window);
        ASSERT_TRUE(GUITest::waitFor([&] { return !window->isOpeningImage(); }, 20000));
        EXPECT_FALSE(window->getProject()->isImageOpen());
        EXPECT_TRUE(prompt->errors.empty()) << prompt->errors.front();
        EXPECT_EQ(statusText(), wxString());
        EXPECT_FALSE(window->GetMenuBar()->IsEnabled(wxID_CLOSE));
    }
}

TEST_F(WindowOpenFixture, SliderEventsAtEveryTurnOfAnOpenAreTakenAndThePictureOpensAsItIs)
{
    // A slider event still queued when an open begins, or a stray one during
    // it, reaches the colour adjustments at whatever turn of the open it
    // comes: before the picture is read, between its reading and its
    // buffers, until the picture is made the image. Here one comes before
    // every turn until then. None fails, none lands in the new picture's
    // history, the picture opens with neutral adjustments, and neither the
    // project nor the menus nor the controls take it for open before the
    // open's end.
    wxSlider* slider = window->getColourAdjustPanel()->getSlider(GUI::BCA_BRIGHTNESS);
    int value = 0;
    int turns = 0;
    bool enabledWhileOpening = false;
    bool openWhileOpening = false;
    struct MadeTheImage : GUI::ImageProjectListener
    {
        bool heard = false;
        void imageOpened(GUI::ImageProject*) override { heard = true; }
    } madeTheImage;
    window->getProject()->addListener(&madeTheImage);
    const auto slide = [&](wxIdleEvent& event) {
        event.Skip();
        if (!window->isOpeningImage())
            return;
        enabledWhileOpening = enabledWhileOpening || slider->IsEnabled();
        openWhileOpening =
            openWhileOpening || window->getProject()->isImageOpen() || window->GetMenuBar()->IsEnabled(wxID_SAVEAS);
        if (madeTheImage.heard)
            return;
        ++turns;
        enabledWhileOpening = enabledWhileOpening || slider->IsEnabled();
        openWhileOpening =
            openWhileOpening || window->getProject()->isImageOpen() || window->GetMenuBar()->IsEnabled(wxID_SAVEAS);
        value = (value + 37) % 500;
        slider->SetValue(value);
        wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), value, wxHORIZONTAL);
        scroll.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(scroll);
    };
    // The application hears each round of idle events before the window,
    // whose idle handler steps the open (its timer steps it too).
    wxTheApp->Bind(wxEVT_IDLE, slide);
    ASSERT_TRUE(window->startOpenImage(photo, true, false));
    ASSERT_TRUE(GUITest::waitFor([&] { return !window->isOpeningImage(); }, 30000));
    wxTheApp->Unbind(wxEVT_IDLE, slide);
    window->getProject()->removeListener(&madeTheImage);
    EXPECT_GE(turns, 2);
    EXPECT_FALSE(enabledWhileOpening);
    EXPECT_FALSE(openWhileOpening);
    ASSERT_TRUE(window->getProject()->isImageOpen());
    EXPECT_TRUE(window->GetMenuBar()->IsEnabled(wxID_SAVEAS));
    EXPECT_TRUE(prompt->errors.empty()) << prompt->errors.front();
    EXPECT_TRUE(slider->IsEnabled());
    EXPECT_EQ(slider->GetValue(), 0);
    EXPECT_FALSE(GUI::globalUndoStack.canUndoCurrent());

    // What the canvas shows in its middle, where the small picture lies.
    wxGLCanvas* canvas = window->getDisplayPanel()->getCanvas();
    const auto middle = [canvas] {
        canvas->Update();
        const wxImage shot = GUITest::screenshot(canvas);
        return GUITest::pixelAt(shot, wxPoint(shot.GetWidth() / 2, shot.GetHeight() / 2));
    };
    EXPECT_TRUE(GUITest::waitFor([&] {
        const wxColour shown = middle();
        return std::abs(shown.Red() - 90) <= 2 && std::abs(shown.Green() - 140) <= 2 &&
               std::abs(shown.Blue() - 200) <= 2;
    })) << middle().GetAsString(wxC2S_HTML_SYNTAX);

    // And the picture follows the slider from then on.
    slider->SetValue(300);
    wxScrollEvent release(wxEVT_SCROLL_CHANGED, slider->GetId(), 300, wxHORIZONTAL);
    release.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(release);
    EXPECT_TRUE(GUITest::waitFor([&] { return middle().Red() > 120; })) << middle().GetAsString(wxC2S_HTML_SYNTAX);
}

namespace
{
/// The real image decoder, started for each file by a stand-in only once the
/// test lets it (a file "go" beside the stand-in): an open held at its
/// decoder for as long as the test needs, that then reads on as ever.
std::string gatedDecoderScript()
{
    return "while [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.02; done; exec '" +
           ProcessingEngine::ImageDecoderLocation::path() + "' \"$@\"";
}

/// A progressive JPEG photograph of one colour whose last scan names a
/// Huffman table the file never defines: its first look (the first scans)
/// reads well, its picture does not.
std::vector<std::uint8_t> progressiveJPEGBrokenAtItsLastScan(unsigned width, unsigned height)
{
    std::vector<std::uint8_t> jpeg = TestSupport::encodeWithLibjpeg(
        width, height, 3, JCS_RGB, [](jpeg_compress_struct& info) { jpeg_simple_progression(&info); },
        [width](unsigned, std::uint8_t* row) {
            for (unsigned x = 0; x < width; ++x) {
                row[3 * x] = 210;
                row[3 * x + 1] = 60;
                row[3 * x + 2] = 40;
            }
        });
    std::size_t lastScan = 0;
    for (std::size_t at = 2; at + 1 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA)
            lastScan = at;
    // After the marker, the length and the component count: each component's
    // number and its table selectors.
    if (lastScan > 0)
        jpeg[lastScan + 6] = 0x33;
    return jpeg;
}
} // namespace

TEST_F(WindowOpenFixture, FileOpenDuringAnOpenThenCancelKeepsTheOpenUnderWay)
{
    // The open is held at its decoder while the person chooses File > Open:
    // Cancel in the file dialog leaves it going, and it opens its picture;
    // a file chosen instead replaces it.
    wxImage otherImage(32, 24);
    otherImage.SetRGB(wxRect(0, 0, 32, 24), 10, 200, 30);
    const std::string other = (files.path / "other.png").string();
    ASSERT_TRUE(otherImage.SaveFile(other, wxBITMAP_TYPE_PNG));
    struct Row
    {
        const char* name;
        std::string chosen;
        std::string opened;
    };
    const Row rows[] = {
        {"Cancel", "", photo},
        {"another file", other, other},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestSupport::StandInDecoder gated(gatedDecoderScript());
        prompt->errors.clear();
        prompt->questions.clear();
        ASSERT_TRUE(window->startOpenImage(photo, true, false));
        GUITest::pumpFor(200);
        ASSERT_TRUE(window->isOpeningImage());
        prompt->openPath = row.chosen;
        EXPECT_TRUE(window->ProcessCommand(wxID_OPEN));
        EXPECT_EQ(prompt->questions, std::vector<std::string>{"open dialog"});
        EXPECT_TRUE(window->isOpeningImage());
        EXPECT_TRUE(window->GetMenuBar()->IsEnabled(wxID_CLOSE));
        EXPECT_TRUE(statusText().Contains("Opening")) << statusText();
        EXPECT_FALSE(window->getProject()->isImageOpen());
        std::ofstream(gated.file("go")) << "go";
        ASSERT_TRUE(GUITest::waitFor([&] { return !window->isOpeningImage(); }, 30000));
        ASSERT_TRUE(window->getProject()->isImageOpen());
        EXPECT_EQ(window->getProject()->getPath(), row.opened);
        EXPECT_TRUE(prompt->errors.empty()) << prompt->errors.front();
        window->getProject()->close(true);
        GUITest::pumpEvents();
    }
    prompt->openPath.clear();
}

TEST_F(WindowOpenFixture, AFirstLookShownGoesWithAnOpenThatIsCancelledOrFails)
{
    // The first look of a photograph is on the canvas while its picture is
    // held at the decoder; Esc then, or the decoder's failure, must take it
    // off the canvas: the windows hear that the picture is gone.
    const std::string broken = (files.path / "broken.jpg").string();
    {
        const std::vector<std::uint8_t> bytes = progressiveJPEGBrokenAtItsLastScan(640, 480);
        std::ofstream(broken, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    wxGLCanvas* canvas = window->getDisplayPanel()->getCanvas();
    const auto middle = [canvas] {
        canvas->Update();
        const wxImage shot = GUITest::screenshot(canvas);
        return GUITest::pixelAt(shot, wxPoint(shot.GetWidth() / 2, shot.GetHeight() / 2));
    };
    const auto showsThePhotograph = [&] {
        const wxColour shown = middle();
        return std::abs(shown.Red() - 210) <= 8 && std::abs(shown.Green() - 60) <= 8 &&
               std::abs(shown.Blue() - 40) <= 8;
    };
    ASSERT_FALSE(showsThePhotograph());
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "the decoder fails");
        TestSupport::StandInDecoder gated(gatedDecoderScript());
        prompt->errors.clear();
        ASSERT_TRUE(window->startOpenImage(broken, true, false));
        ASSERT_TRUE(GUITest::waitFor([&] { return window->getDisplayPanel()->getFirstLook() != nullptr; }, 30000));
        ASSERT_TRUE(GUITest::waitFor(showsThePhotograph)) << middle().GetAsString(wxC2S_HTML_SYNTAX);
        ASSERT_TRUE(window->isOpeningImage());
        if (escape) {
            window->Raise();
            window->SetFocus();
            GUITest::pumpFor(100);
            wxUIActionSimulator keyboard;
            keyboard.Char(WXK_ESCAPE);
        } else {
            std::ofstream(gated.file("go")) << "go";
        }
        ASSERT_TRUE(GUITest::waitFor([&] { return !window->isOpeningImage(); }, 30000));
        EXPECT_FALSE(window->getProject()->isImageOpen());
        EXPECT_EQ(window->getDisplayPanel()->getFirstLook(), nullptr);
        EXPECT_TRUE(GUITest::waitFor([&] { return !showsThePhotograph(); })) << middle().GetAsString(wxC2S_HTML_SYNTAX);
        if (escape) {
            EXPECT_TRUE(prompt->errors.empty()) << prompt->errors.front();
        } else {
            ASSERT_EQ(prompt->errors.size(), 1u);
            EXPECT_NE(prompt->errors[0].find("broken.jpg"), std::string::npos) << prompt->errors[0];
        }
    }
}

TEST_F(WindowOpenFixture, EscAfterTheOpenEndedLeavesThePictureOpen)
{
    ASSERT_TRUE(window->startOpenImage(photo, true, false));
    ASSERT_TRUE(GUITest::waitFor([&] { return !window->isOpeningImage(); }, 30000));
    ASSERT_TRUE(window->getProject()->isImageOpen());
    window->Raise();
    window->SetFocus();
    GUITest::pumpFor(100);
    wxUIActionSimulator keyboard;
    keyboard.Char(WXK_ESCAPE);
    GUITest::pumpFor(300);
    EXPECT_TRUE(window->getProject()->isImageOpen());
    EXPECT_TRUE(prompt->errors.empty()) << prompt->errors.front();
}

} // namespace
