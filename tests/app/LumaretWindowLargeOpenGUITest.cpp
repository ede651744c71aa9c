// A large picture opened through File > Open never holds the window: the
// open's steps (the upload of the tiles, the output's tiles, the reduced
// levels) and the whole output's run that follows go in pieces between the
// window system's events.

#include "app/LumaretWindow.h"

#include "GUI/project/ImagePreviewController.h"
#include "GUI/project/ImageProject.h"
#include "foundation/BitmapMemory.h"
#include "foundation/MipMappedImage.h"
#include "support/GUITestHarness.h"
#include "support/MainLoopGaps.h"
#include "support/MainWindowFixture.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;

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

    /// An 8192 x 8192 colour picture (a gradient and bands, quick to write
    /// and to read) saved as `format`.
    std::string writePicture(const char* name, FREE_IMAGE_FORMAT format, int flags)
    {
        constexpr unsigned kSide = 8192;
        const ProcessingEngine::BitmapMemory::Pointer picture(FreeImage_Allocate(kSide, kSide, 24));
        if (!picture)
            return {};
        for (unsigned y = 0; y < kSide; ++y) {
            BYTE* row = FreeImage_GetScanLine(picture.get(), static_cast<int>(y));
            for (unsigned x = 0; x < kSide; ++x) {
                row[3 * x + FI_RGBA_RED] = static_cast<BYTE>(x >> 5);
                row[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>(y >> 5);
                row[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>(((x >> 9) + (y >> 9)) & 1 ? 200 : 60);
            }
        }
        const std::string path = (folder / name).string();
        return FreeImage_Save(format, picture.get(), path.c_str(), flags) ? path : std::string();
    }

    std::filesystem::path folder;
};

TEST_F(WindowLargeOpenFixture, ALargePictureOpensWithoutHoldingTheWindow)
{
    struct Row
    {
        const char* name;
        const char* file;
        FREE_IMAGE_FORMAT format;
        int flags;
    };
    // A PNG goes through the image decoder and is uploaded by the open's
    // steps; a JPEG photograph is read in bands by the program itself.
    const Row rows[] = {
        {"PNG", "large.png", FIF_PNG, PNG_Z_BEST_SPEED},
        {"JPEG", "large.jpg", FIF_JPEG, JPEG_QUALITYGOOD},
    };
    openWindow();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = writePicture(row.file, row.format, row.flags);
        ASSERT_FALSE(path.empty());
        prompt->openPath = path;
        TestSupport::MainLoopGaps gaps;
        wxCommandEvent command(wxEVT_MENU, wxID_OPEN);
        window->GetEventHandler()->ProcessEvent(command);
        // The open to its end, its last stage the whole output's run.
        const auto& controller = window->getProject()->getPreviewController();
        ASSERT_TRUE(GUITest::waitFor([&] { return !window->isOpeningImage(); }, 240000));
        ASSERT_TRUE(window->getProject()->isImageOpen());
        ASSERT_TRUE(controller);
        EXPECT_FALSE(controller->isWholeRunInPieces());
        const Clock::duration longest = gaps.stopAndGetLongest();
        ASSERT_TRUE(prompt->errors.empty()) << prompt->errors.front();
        EXPECT_EQ(window->getProject()->getSourceImageGPU()->getWidth(), 8192u);
        EXPECT_FALSE(controller->processFullImageIfChanged()) << "the whole output is current";
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(longest).count();
        RecordProperty(std::string(row.name) + "LongestGapMs", static_cast<int>(ms));
        // Each piece of the open and of the run after it is a few
        // milliseconds of work (a tile's texture, a mebibyte of rows, a band
        // in one tile column, a window of the output); the longest single
        // turn left is the open's last one, which draws the first preview
        // and builds the image wizard's window: 0.4 to 0.5 s here, where the
        // open in one piece held the window for 1.2 to 1.9 s at this size. A
        // second leaves a loaded machine room.
        EXPECT_LT(ms, 1000) << "the window did not answer for " << ms << " ms";
        dismissWizard();
        window->getProject()->close(true);
        std::filesystem::remove(path);
    }
}

} // namespace
