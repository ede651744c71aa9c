// A large picture opened through File > Open never holds the window: every
// step of the open (the reading's uploads, the reduced levels, the first
// look's upload, the preparing of the output, the whole output's pieces) is
// a slice of its budget, and the window system's events come between them.

#include <GL/glew.h>

#include "app/LumaretWindow.h"

#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/project/ImageOpen.h"
#include "GUI/project/ImagePreviewController.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageProjectListener.h"
#include "foundation/BitmapMemory.h"
#include "foundation/MipMappedImage.h"
#include "support/GUITestHarness.h"
#include "support/MainLoopGaps.h"
#include "support/MainWindowFixture.h"

#include <wx/eventfilter.h>
#include <wx/glcanvas.h>

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <time.h>

namespace
{
using Clock = std::chrono::steady_clock;
using Work = std::chrono::nanoseconds;
using Stage = GUI::ImageOpen::Stage;

/// The most processor time of the GUI thread one event of an open may take.
/// A piece of the open takes a few milliseconds on an idle machine; with
/// every core kept busy by other work the same pieces were seen to take up
/// to 146 ms (the renderer's waking and waiting for its own threads costs
/// more then), while a texture whose memory was made on this thread took
/// 100 to 550 ms. The figure holds on a machine busy that way, and still
/// tells the heavier half of that fault.
constexpr Work kEventWork = std::chrono::milliseconds(250);

Work threadTime()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

double millisecondsOf(Work work)
{
    return std::chrono::duration<double, std::milli>(work).count();
}

const char* stageName(Stage stage)
{
    switch (stage) {
    case Stage::None:
        return "none";
    case Stage::Reading:
        return "reading";
    case Stage::Preparing:
        return "preparing";
    case Stage::Completing:
        return "completing";
    case Stage::Finishing:
        return "finishing";
    case Stage::Ended:
        return "ended";
    }
    return "?";
}

/// The GUI thread's processor time on each event it dispatches while an
/// open runs, from the start of its handling to the start of the next
/// event's, kept as the longest per stage the open was in when the event
/// began (an event that dispatches others counts up to the first of them).
/// Processor time of the thread itself: a machine whose every core is busy
/// stretches the clock on the wall, not this.
class OpenStepWork : public wxEventFilter
{
public:
    struct Longest
    {
        Work work{};
        wxEventType type = wxEVT_NULL;
    };

    OpenStepWork(const GUI::ImageOpen& open, const wxWindow* canvas) : open(open), canvas(canvas)
    {
        wxEvtHandler::AddFilter(this);
    }
    ~OpenStepWork() override { stop(); }

    void stop()
    {
        if (!registered)
            return;
        close(threadTime());
        wxEvtHandler::RemoveFilter(this);
        registered = false;
    }

    int FilterEvent(wxEvent& event) override
    {
        const Work now = threadTime();
        close(now);
        counting = open.isRunning();
        stage = open.getStage();
        type = event.GetEventType();
        // The display's first paint once the picture is shown draws its
        // first preview, processed then, where it is drawn.
        firstPreview = counting && stage == Stage::Finishing && type == wxEVT_PAINT &&
                       event.GetEventObject() == canvas && !firstPreviewSeen;
        firstPreviewSeen = firstPreviewSeen || firstPreview;
        startedAt = now;
        return Event_Skip;
    }

    std::map<Stage, Longest> longest;
    /// The display's first paint after the open's completing step.
    Longest firstPreviewDraw;

private:
    void close(Work now)
    {
        if (!counting)
            return;
        Longest& kept = firstPreview ? firstPreviewDraw : longest[stage];
        if (now - startedAt > kept.work)
            kept = {now - startedAt, type};
        counting = false;
    }

    const GUI::ImageOpen& open;
    const wxWindow* canvas;
    bool firstPreview = false;
    bool firstPreviewSeen = false;
    bool registered = true;
    bool counting = false;
    Stage stage = Stage::None;
    wxEventType type = wxEVT_NULL;
    Work startedAt{};
};

/// Whether the project showed a first look of the picture.
class FirstLookHeard : public GUI::ImageProjectListener
{
public:
    void imageFirstLook(GUI::ImageProject*, std::shared_ptr<ProcessingEngine::Image>, unsigned, unsigned) override
    {
        heard = true;
    }
    bool heard = false;
};

class WindowLargeOpenFixture : public TestSupport::MainWindowFixture
{
protected:
    void SetUp() override
    {
        TestSupport::MainWindowFixture::SetUp();
        folder = std::filesystem::temp_directory_path() / ("lumaret-large-open-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        TestSupport::MainWindowFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    /// A colour picture (a gradient and bands, quick to write and to read),
    /// 8 or 16 bits a sample, saved as `format`.
    std::string writePicture(const char* name, unsigned width, unsigned height, bool sixteenBits,
                             FREE_IMAGE_FORMAT format, int flags)
    {
        const ProcessingEngine::BitmapMemory::Pointer picture(
            sixteenBits ? FreeImage_AllocateT(FIT_RGB16, static_cast<int>(width), static_cast<int>(height))
                        : FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 24));
        if (!picture)
            return {};
        for (unsigned y = 0; y < height; ++y) {
            BYTE* row = FreeImage_GetScanLine(picture.get(), static_cast<int>(y));
            for (unsigned x = 0; x < width; ++x) {
                const unsigned red = x >> 5;
                const unsigned green = y >> 5;
                const unsigned blue = ((x >> 9) + (y >> 9)) & 1 ? 200 : 60;
                if (sixteenBits) {
                    auto* pixel = reinterpret_cast<FIRGB16*>(row) + x;
                    pixel->red = static_cast<WORD>(red * 257);
                    pixel->green = static_cast<WORD>(green * 257);
                    pixel->blue = static_cast<WORD>(blue * 257);
                } else {
                    row[3 * x + FI_RGBA_RED] = static_cast<BYTE>(red);
                    row[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>(green);
                    row[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>(blue);
                }
            }
        }
        const std::string path = (folder / name).string();
        return FreeImage_Save(format, picture.get(), path.c_str(), flags) ? path : std::string();
    }

    std::filesystem::path folder;
};

std::string eventName(wxEventType type)
{
    if (type == wxEVT_IDLE)
        return "idle";
    if (type == wxEVT_TIMER)
        return "timer";
    if (type == wxEVT_PAINT)
        return "paint";
    return "event " + std::to_string(type);
}

TEST_F(WindowLargeOpenFixture, ALargePictureOpensWithoutHoldingTheWindow)
{
    struct Row
    {
        const char* name;
        const char* file;
        unsigned width;
        unsigned height;
        bool sixteenBits;
        FREE_IMAGE_FORMAT format;
        int flags;
        bool firstLook;
    };
    // A PNG and a TIFF go through the image decoder; a JPEG photograph is
    // read in bands by the program itself and shown first as a reduced
    // look. The heaviest layouts too: the most tiles (16384 x 16384) and the
    // widest (16 bits a sample). Written fast: the least compression, or
    // none.
    const Row rows[] = {
        {"PNG", "large.png", 8192, 8192, false, FIF_PNG, PNG_Z_BEST_SPEED, false},
        {"JPEG", "large.jpg", 8192, 8192, false, FIF_JPEG, JPEG_QUALITYGOOD, true},
        {"16384 x 16384 PNG", "huge.png", 16384, 16384, false, FIF_PNG, PNG_Z_BEST_SPEED, false},
        {"16-bit TIFF", "deep.tif", 8000, 6000, true, FIF_TIFF, TIFF_NONE, false},
    };
    openWindow();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = writePicture(row.file, row.width, row.height, row.sixteenBits, row.format, row.flags);
        ASSERT_FALSE(path.empty());
        prompt->openPath = path;
        FirstLookHeard look;
        window->getProject()->addListener(&look);
        TestSupport::MainLoopGaps gaps;
        OpenStepWork work(window->getProject()->getOpen(), window->getDisplayPanel()->getCanvas());
        wxCommandEvent command(wxEVT_MENU, wxID_OPEN);
        window->GetEventHandler()->ProcessEvent(command);
        // The open to its end, its last stage the whole output's run.
        const auto& controller = window->getProject()->getPreviewController();
        ASSERT_TRUE(GUITest::waitFor([&] { return !window->isOpeningImage(); }, 600000));
        work.stop();
        window->getProject()->removeListener(&look);
        ASSERT_TRUE(window->getProject()->isImageOpen());
        ASSERT_TRUE(controller);
        EXPECT_FALSE(controller->isWholeRunInPieces());
        const Clock::duration longest = gaps.stopAndGetLongest();
        ASSERT_TRUE(prompt->errors.empty()) << prompt->errors.front();
        EXPECT_EQ(window->getProject()->getSourceImageGPU()->getWidth(), row.width);
        EXPECT_FALSE(controller->processFullImageIfChanged()) << "the whole output is current";
        EXPECT_EQ(look.heard, row.firstLook) << "a first look was shown";

        // A step works until its budget is spent, a piece at a time, and a
        // piece begun within the budget runs to its end; no piece makes the
        // memory of a texture (made ahead on a thread of its own), so every
        // piece is small. The thread's own time on one event, which a busy
        // machine does not lengthen as it does the time on the clock, stays
        // within a fixed figure. The step that completes the open
        // and the display's first paint after it, which draws and processes
        // the first preview, are left out; so are the events after the open
        // (the image wizard's window built).
        for (const auto& [stage, kept] : work.longest) {
            RecordProperty(std::string(row.name) + " " + stageName(stage) + "LongestWorkMs",
                           static_cast<int>(millisecondsOf(kept.work)));
            if (stage == Stage::Completing)
                continue;
            EXPECT_LE(kept.work, kEventWork)
                << "an event (" << eventName(kept.type) << ") of the open's stage " << stageName(stage) << " took "
                << millisecondsOf(kept.work) << " ms of processor time, more than " << millisecondsOf(kEventWork)
                << " ms";
        }
        RecordProperty(std::string(row.name) + " firstPreviewDrawMs",
                       static_cast<int>(millisecondsOf(work.firstPreviewDraw.work)));
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(longest).count();
        RecordProperty(std::string(row.name) + "LongestGapMs", static_cast<int>(ms));
        dismissWizard();
        window->getProject()->close(true);
        std::filesystem::remove(path);
    }
}

} // namespace
