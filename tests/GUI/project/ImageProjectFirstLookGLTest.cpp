/*
 * Opens generated pictures through ImageProject with a GL context and checks two promises: a small
 * first look is heard before the full picture when one is wanted, and the full picture matches a
 * plain ImageCPU decode byte for byte. The fixture writes the files to a temporary folder, and its
 * listener records the order of events. One test lets a helper carry each open to its end; the
 * other steps the open by hand while the file's reads are held back, to show that no step waits
 * for the disk.
 */
#include "GUI/project/ImageProject.h"
#include "GUI/project/ProjectTestSupport.h"
#include "foundation/Image.h"
#include "foundation/ImageCPU.h"
#include "foundation/InRAMImageFile.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"
#include "support/HeldFile.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <cstring>
#include <vector>

namespace
{
/// Hears the first look and the open, in order.
struct FirstLookListener : ProjectTest::RecordingListener
{
    // A null picture is recorded as width 0. The values stay until the next first look, so a test
    // that repeats opens has to reset what it relies on.
    unsigned pictureWidth = 0, fullWidth = 0, fullHeight = 0;
    void imageFirstLook(GUI::ImageProject*, std::shared_ptr<ProcessingEngine::Image> picture, unsigned width,
                        unsigned height) override
    {
        heard.push_back({"firstLook"});
        pictureWidth = picture ? picture->getWidth() : 0;
        fullWidth = width;
        fullHeight = height;
    }
};

class ImageProjectFirstLookGLTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        // The GL context has to exist before the project is created and opens pictures.
        GLContextFixture::SetUp();
        ProjectTest::clearGlobalHistory();
        // The process id keeps test programs running side by side out of each other's folders.
        folder = std::filesystem::temp_directory_path() / ("lumaret-firstlook-gl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        project = GUI::ImageProject::create(std::make_shared<ProjectTest::ScriptedPrompt>(), nullptr);
        project->addListener(&listener);
    }
    void TearDown() override
    {
        // The project is closed and released while the GL context still exists; the base class
        // ends that last. The listener is a member registered by address, so it is taken off
        // before the fixture is destroyed.
        project->close(true);
        project->removeListener(&listener);
        project.reset();
        ProjectTest::clearGlobalHistory();
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(folder, ignored);
        GLContextFixture::TearDown();
    }

    std::string write(const std::string& name, int format, int flags, unsigned width = 400, unsigned height = 240)
    {
        auto picture = CodedImages::makeCoded(width, height);
        const std::string path = (folder / name).string();
        CodedImages::writeFile(*picture->saveToMemory(format, flags), path);
        return path;
    }

    std::vector<std::string> namesFromOpen() const
    {
        std::vector<std::string> names;
        // Drops the four geometry notifications, which leaves the open's own events in the order
        // they were heard.
        for (const std::string& name : listener.names())
            if (name != "crop" && name != "rotation" && name != "size" && name != "aspect")
                names.push_back(name);
        return names;
    }

    std::filesystem::path folder;
    std::shared_ptr<GUI::ImageProject> project;
    FirstLookListener listener;
};

TEST_F(ImageProjectFirstLookGLTest, OpenShowsAFirstLookOfAJPEGBeforeTheImageOnlyWhenAskedTo)
{
    struct Case
    {
        const char* name;
        int format;
        int flags;
        // Passed to setFirstLookSize; 0 asks for no first look.
        unsigned firstLookSize;
        enum
        {
            NOT_AHEAD,
            FIRST_LOOK_AHEAD,
            READ_AHEAD,
            // As the program does: before its toolkit starts and again once
            // the toolkit has read the command line.
            READ_AHEAD_TWICE
        } ahead;
        std::vector<std::string> expected;
    };
    // Every expected list begins with "closed", even in the first row where no image was open
    // before. The PNG rows expect no first look however the file was prepared.
    const Case cases[] = {
        {"progressive JPEG", FIF_JPEG, JPEG_PROGRESSIVE, 200, Case::NOT_AHEAD, {"closed", "firstLook", "opened"}},
        {"sequential JPEG decoded ahead", FIF_JPEG, 0, 200, Case::FIRST_LOOK_AHEAD, {"closed", "firstLook", "opened"}},
        {"progressive JPEG read before the project",
         FIF_JPEG,
         JPEG_PROGRESSIVE,
         200,
         Case::READ_AHEAD,
         {"closed", "firstLook", "opened"}},
        {"progressive JPEG read twice before the project",
         FIF_JPEG,
         JPEG_PROGRESSIVE,
         200,
         Case::READ_AHEAD_TWICE,
         {"closed", "firstLook", "opened"}},
        {"PNG", FIF_PNG, 0, 200, Case::NOT_AHEAD, {"closed", "opened"}},
        {"PNG read before the project", FIF_PNG, 0, 200, Case::READ_AHEAD, {"closed", "opened"}},
        {"no first look wanted", FIF_JPEG, 0, 0, Case::FIRST_LOOK_AHEAD, {"closed", "opened"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = write(row.format == FIF_PNG ? "picture.png" : "picture.jpg", row.format, row.flags);
        project->setFirstLookSize(row.firstLookSize);
        // Always prepared at 200, also in the row whose project wants size 0: a look decoded ahead
        // must still not be shown there.
        if (row.ahead == Case::FIRST_LOOK_AHEAD)
            project->prepareFirstLook(path, 200);
        // A static call that needs no project. It has to come before the open, which is what may
        // use the data read ahead.
        if (row.ahead == Case::READ_AHEAD || row.ahead == Case::READ_AHEAD_TWICE)
            GUI::ImageProject::readAhead(path, 200);
        if (row.ahead == Case::READ_AHEAD_TWICE)
            GUI::ImageProject::readAhead(path, 200);
        listener.heard.clear();
        listener.pictureWidth = 0;
        ASSERT_TRUE(ProjectTest::openFile(*project, path.c_str()));
        EXPECT_EQ(namesFromOpen(), row.expected);
        // Three names mean that a first look was among them. It must report the full 400 x 240
        // size while the picture it carries is narrower than that.
        if (row.expected.size() == 3) {
            EXPECT_EQ(listener.fullWidth, 400u);
            EXPECT_EQ(listener.fullHeight, 240u);
            EXPECT_LT(listener.pictureWidth, 400u);
        }
        // The project itself holds only the full picture, the plain decode's.
        EXPECT_EQ(project->getSourceImage()->getWidth(), 400u);
        ProcessingEngine::ImageCPU plain(path);
        // Takes its pixel format and element type from the plain decode, so the copy back from the
        // GPU can be compared with it byte by byte.
        ProcessingEngine::ImageCPU pixels(400, 240, plain.getPixelFormat(), plain.getPixelElementType(), nullptr);
        pixels.copy(*project->getSourceImageGPU());
        // Compared row by row, 400 x 3 = 1200 bytes each, because the two images may have
        // different pitches and the bytes between rows mean nothing.
        for (unsigned y = 0; y < 240; ++y)
            EXPECT_EQ(std::memcmp(pixels.getPixels() + std::ptrdiff_t(y) * pixels.getPitch(),
                                  plain.getPixels() + std::ptrdiff_t(y) * plain.getPitch(), std::size_t(400) * 3),
                      0)
                << "row " << y;
    }
}

TEST_F(ImageProjectFirstLookGLTest, WhileTheFileIsHeldTheOpenNeverWaitsAndThenGivesThePlainDecodesPixels)
{
    // The file's reading (the first look's and the bands') is held as a
    // stalled disk would hold it: every step answers at once meanwhile, and
    // once the file answers the open ends with the pixels of a plain decode.
    using Clock = std::chrono::steady_clock;
    struct Case
    {
        const char* name;
        int flags;
        bool cancelWhileHeld;
    };
    const Case cases[] = {
        {"sequential JPEG", 0, false},
        {"progressive JPEG", JPEG_PROGRESSIVE, false},
        {"sequential JPEG cancelled while held", 0, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Several tile rows and columns and many bands.
        const std::string path = write("held.jpg", FIF_JPEG, row.flags, 2300, 1400);
        // Set up before the open starts, so that no read can slip through before the file is held.
        TestSupport::HeldFile gate(path);
        project->setFirstLookSize(200);
        listener.heard.clear();
        ASSERT_TRUE(project->startOpen(path.c_str(), false, false));
        // Both reading threads, the first look's and the picture's, are held.
        Clock::duration longestStep{};
        // Advances the open once and keeps the longest time a step has taken, which is how a step
        // that blocks would show.
        const auto step = [&] {
            const auto begun = Clock::now();
            const GUI::ImageOpen::State state = project->getOpen().step();
            longestStep = std::max(longestStep, Clock::now() - begun);
            return state;
        };
        // The limit turns a reader that never reaches the file into a failed check below instead
        // of an endless loop.
        const auto heldUntil = Clock::now() + std::chrono::seconds(60);
        while (gate.heldNow() < 2 && Clock::now() < heldUntil)
            ASSERT_EQ(step(), GUI::ImageOpen::State::RUNNING);
        ASSERT_EQ(gate.heldNow(), 2);
        // Both readers are now known to be held, so these fifty steps have nothing to collect and
        // must still return at once.
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(step(), GUI::ImageOpen::State::RUNNING);
        // A step that only looks takes microseconds; a second allows for a
        // machine under load 30 and still tells it from a step that waits
        // on the held file for ever.
        EXPECT_LT(longestStep, std::chrono::seconds(1));
        // Neither the first look nor the picture may be announced while the file gives no data.
        EXPECT_EQ(namesFromOpen(), std::vector<std::string>{"closed"});
        EXPECT_FALSE(project->isImageOpen());

        if (row.cancelWhileHeld) {
            const auto begun = Clock::now();
            // Cancelling happens with both readers still stuck in the file, so neither this call
            // nor the next step may wait for them to finish.
            project->getOpen().cancel();
            EXPECT_EQ(step(), GUI::ImageOpen::State::CANCELLED);
            EXPECT_LT(Clock::now() - begun, std::chrono::seconds(1));
            EXPECT_TRUE(project->getOpen().takeError());
            EXPECT_FALSE(project->getOpen().isRunning());
            EXPECT_FALSE(project->isImageOpen());
            // Releases the held readers only after all the checks on the cancelled open, and
            // before the next row could write the same file name again.
            gate.open();
            continue;
        }

        gate.open();
        GUI::ImageOpen::State state = GUI::ImageOpen::State::RUNNING;
        const auto openUntil = Clock::now() + std::chrono::seconds(120);
        // Sleeps a millisecond between steps to leave the processor to the readers; the 120
        // seconds bound an open that never ends.
        while ((state = step()) == GUI::ImageOpen::State::RUNNING && Clock::now() < openUntil)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(state, GUI::ImageOpen::State::OPENED);
        EXPECT_EQ(namesFromOpen(), (std::vector<std::string>{"closed", "firstLook", "opened"}));

        // Both copies of the source hold the plain decode's pixels.
        ProcessingEngine::ImageCPU plain(path);
        for (const auto& source : {project->getSourceImage(), project->getSourceImageGPU()}) {
            ASSERT_TRUE(source);
            ProcessingEngine::ImageCPU pixels(2300, 1400, plain.getPixelFormat(), plain.getPixelElementType(), nullptr);
            pixels.copy(*source);
            const std::size_t rowBytes = std::size_t(2300) * 3;
            // Differing rows are counted and checked once for each copy, so a wrong decode gives
            // one failure with a number instead of up to 1400 messages.
            unsigned differentRows = 0;
            for (unsigned y = 0; y < 1400; ++y)
                if (std::memcmp(pixels.getPixels() + std::ptrdiff_t(y) * pixels.getPitch(),
                                plain.getPixels() + std::ptrdiff_t(y) * plain.getPitch(), rowBytes) != 0)
                    ++differentRows;
            EXPECT_EQ(differentRows, 0u);
        }
    }
}
} // namespace
