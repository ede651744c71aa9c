// The open's road for files the streamed JPEG loader does not take: an open
// that is cancelled, superseded or let go ends its decoder process at once.
#include "GUI/project/ImageFileRoads.h"
#include "GUI/project/ImageOpen.h"
#include "GUI/project/ImageOpenTarget.h"
#include "support/StandInDecoder.h"
#include "foundation/BitmapMemory.h"

#include <FreeImage.h>
#include <signal.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
using namespace ProcessingEngine;
namespace fs = std::filesystem;

class ImageFileRoadsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "lumaret-decode-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    fs::path dir;
};

/// Takes nothing: the opens here end before a picture is read.
class NoPictureTarget : public GUI::ImageOpenTarget
{
public:
    void beginOpenStep() override {}
    void showFirstLook(const JPEGFirstLook::Picture&) override {}
    void withdrawFirstLook() override {}
    void whileDecoding(unsigned, unsigned) override {}
    void installSource(GUI::ImageOpenSource) override { ADD_FAILURE() << "a picture was installed"; }
    bool prepareStep(std::chrono::steady_clock::duration) override { return true; }
    void completeOpen(const std::string&, const std::string&) override {}
    bool finishStep(std::chrono::steady_clock::duration) override { return true; }
    void discardSource() override {}
};

/// Whether process `pid` is gone, reaped too: a zombie still answers.
bool processGone(long pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) != 0;
}

TEST_F(ImageFileRoadsTest, AnOpenThatIsCancelledSupersededOrLetGoEndsItsDecoderAtOnce)
{
    // The stand-in decoder takes its file, notes its process id and stops
    // itself, as a decoder caught in a debugger would: only a kill ends it.
    TestSupport::StandInDecoder stopped("head -c 1 > /dev/null; echo $$ >> \"$(dirname \"$0\")/pids\"; kill -STOP $$");
    const std::string png = (dir / "picture.png").string();
    {
        const BitmapMemory::Pointer picture(FreeImage_Allocate(16, 16, 24));
        ASSERT_TRUE(picture);
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, picture.get(), png.c_str(), PNG_Z_BEST_SPEED));
    }
    struct Way
    {
        const char* name;
        /// Ends the open; false when it destroys it.
        std::function<void(std::unique_ptr<GUI::ImageOpen>&)> end;
    };
    const Way ways[] = {
        {"cancelled", [](std::unique_ptr<GUI::ImageOpen>& open) { open->cancel(); }},
        {"superseded", [&png](std::unique_ptr<GUI::ImageOpen>& open) { open->start(png + ".other", "", 0); }},
        {"let go with its project", [](std::unique_ptr<GUI::ImageOpen>& open) { open.reset(); }},
    };
    std::size_t decoders = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        NoPictureTarget target;
        auto open = std::make_unique<GUI::ImageOpen>(target, std::make_shared<GUI::ImageFileRoads>());
        // A decoder that is not killed would be left for this long.
        open->setTimeLimit(std::chrono::hours(1));
        open->start(png, "", 0);
        // Stepped as a window steps it, until its decoder has the file.
        std::vector<long> pids;
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (pids.size() <= decoders && std::chrono::steady_clock::now() < until) {
            ASSERT_EQ(open->step(), GUI::ImageOpen::State::RUNNING);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            pids.clear();
            std::ifstream list(stopped.file("pids"));
            for (long pid = 0; list >> pid;)
                pids.push_back(pid);
        }
        ASSERT_EQ(pids.size(), decoders + 1);
        const long decoder = pids.back();
        ++decoders;
        EXPECT_FALSE(processGone(decoder));

        way.end(open);
        if (!open) {
            // The project's end kills and reaps it before it returns.
            EXPECT_TRUE(processGone(decoder));
            continue;
        }
        // Ended by the open's next look at it, well inside a second; the
        // bound only keeps a broken kill from holding the test for the hour.
        const auto killedBy = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!processGone(decoder) && std::chrono::steady_clock::now() < killedBy) {
            open->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(processGone(decoder));
        open->abandon();
    }
}
} // namespace
