#include "foundation/JPEGFirstLook.h"

#include "foundation/ImageCPU.h"
#include "foundation/InRAMImageFile.h"
#include "support/CodedImages.h"
#include "support/JPEGFiles.h"
#include "support/OpenWatch.h"
#include "support/OrientedPicture.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using ProcessingEngine::JPEGFirstLook;

namespace
{
constexpr unsigned kWidth = 640;
constexpr unsigned kHeight = 480;

/// Smooth in both directions, so that the mean of a block is close to its
/// centre pixel, and different in each channel, so that swapped channels or
/// a flipped picture show.
CodedImages::Pixel smooth(unsigned x, unsigned y)
{
    return {int(30 + x * 180 / kWidth), int(200 - y * 150 / kHeight), int(60 + (x + y) * 100 / (kWidth + kHeight)),
            255};
}

class JPEGFirstLookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("lumaret-firstlook-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string write(const std::string& name, int format, int flags)
    {
        auto picture = CodedImages::makePicture(kWidth, kHeight, smooth);
        const std::string path = (folder / name).string();
        CodedImages::writeFile(*picture->saveToMemory(format, flags), path);
        return path;
    }

    std::filesystem::path folder;
};

TEST_F(JPEGFirstLookTest, GivesTheReducedPictureTheRightWayUp)
{
    struct Case
    {
        const char* name;
        int flags;
        unsigned longSide;
        unsigned expectedWidth;
    };
    const Case cases[] = {
        {"progressive: its block means at 1/8", JPEG_PROGRESSIVE | JPEG_QUALITYSUPERB, 300, kWidth / 8},
        {"sequential at 1/2 for a large display", JPEG_QUALITYSUPERB, 300, kWidth / 2},
        {"sequential at 1/8 for a small one", JPEG_QUALITYSUPERB, 60, kWidth / 8},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = write("picture.jpg", FIF_JPEG, row.flags);
        const JPEGFirstLook::Picture picture = JPEGFirstLook::decode(path, row.longSide);
        ASSERT_EQ(picture.width, row.expectedWidth);
        const unsigned factor = kWidth / picture.width;
        EXPECT_EQ(picture.height, kHeight / factor);
        EXPECT_EQ(picture.fullWidth, kWidth);
        EXPECT_EQ(picture.fullHeight, kHeight);
        ASSERT_EQ(picture.pixels.size(), std::size_t(picture.width) * picture.height * 3);
        // Laid out as the program holds pictures (rows bottom-up, blue first):
        // memory row r covers memory rows r * factor onwards of the picture
        // that was saved.
        for (unsigned y : {0u, picture.height / 2, picture.height - 1})
            for (unsigned x : {0u, picture.width / 2, picture.width - 1}) {
                const std::uint8_t* p = picture.pixels.data() + (std::size_t(y) * picture.width + x) * 3;
                const CodedImages::Pixel expected = smooth(x * factor + factor / 2, y * factor + factor / 2);
                EXPECT_NEAR(p[2], expected[0], 8) << "x " << x << " y " << y;
                EXPECT_NEAR(p[1], expected[1], 8) << "x " << x << " y " << y;
                EXPECT_NEAR(p[0], expected[2], 8) << "x " << x << " y " << y;
            }
    }
}

TEST_F(JPEGFirstLookTest, GivesThePictureUprightForEveryOrientation)
{
    // At 1/8 each pixel of the look is the mean of one 8 x 8 block, and the
    // fixtures' blocks are flat: the upright look is their colours, three
    // across and two down, whichever way the file stores them.
    namespace Picture = TestSupport::OrientedPicture;
    std::vector<std::string> files;
    for (unsigned tag = 1; tag <= 8; ++tag)
        files.push_back("fuzz/seeds/image-file/orientation-" + std::to_string(tag) + ".jpg");
    files.push_back("fuzz/seeds/image-file/orientation-6-progressive.jpg");
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const JPEGFirstLook::Picture look = JPEGFirstLook::decode(path, 1);
        ASSERT_EQ(look.width, 3u);
        ASSERT_EQ(look.height, 2u);
        EXPECT_EQ(look.fullWidth, Picture::kWidth);
        EXPECT_EQ(look.fullHeight, Picture::kHeight);
        ASSERT_EQ(look.pixels.size(), 3u * 2u * 3u);
        for (unsigned y = 0; y < 2; ++y)
            for (unsigned x = 0; x < 3; ++x) {
                // Rows bottom-up, blue first.
                const std::uint8_t* p = look.pixels.data() + ((1 - y) * 3 + x) * 3;
                const Picture::Colour want = Picture::kBlocks[y][x];
                EXPECT_NEAR(p[2], want.red, 6) << "block " << x << ", " << y;
                EXPECT_NEAR(p[1], want.green, 6) << "block " << x << ", " << y;
                EXPECT_NEAR(p[0], want.blue, 6) << "block " << x << ", " << y;
            }
    }
}

TEST_F(JPEGFirstLookTest, GivesNothingOnceStoppedOrStalledAndCountsWhatItDelivers)
{
    using Clock = std::chrono::steady_clock;
    struct Case
    {
        const char* name;
        int flags;
        bool stopped;
        /// How long its decoder may go without progress.
        Clock::duration stallLimit;
        bool picture;
    };
    const Case cases[] = {
        {"sequential", JPEG_QUALITYSUPERB, false, std::chrono::hours(2), true},
        {"progressive", JPEG_PROGRESSIVE, false, std::chrono::hours(2), true},
        {"sequential, stopped", JPEG_QUALITYSUPERB, true, std::chrono::hours(2), false},
        // No time at all between two of libjpeg's progress reports.
        {"sequential, stalled", JPEG_QUALITYSUPERB, false, std::chrono::nanoseconds(1), false},
        {"progressive, stalled", JPEG_PROGRESSIVE, false, std::chrono::nanoseconds(1), false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = write("picture.jpg", FIF_JPEG, row.flags);
        const std::atomic<bool> stop{row.stopped};
        std::atomic<std::uint64_t> delivered{0};
        const JPEGFirstLook::Picture picture = JPEGFirstLook::decode(path, 300, stop, &delivered, row.stallLimit);
        EXPECT_EQ(picture.width > 0, row.picture);
        if (row.picture)
            EXPECT_GT(delivered.load(), 0u);
    }
}

TEST_F(JPEGFirstLookTest, GivesNothingForOtherFilesAndDamagedOnes)
{
    const std::string png = write("picture.png", FIF_PNG, 0);
    EXPECT_EQ(JPEGFirstLook::decode(png, 300).width, 0u);
    EXPECT_EQ(JPEGFirstLook::decode((folder / "missing.jpg").string(), 300).width, 0u);

    // Cut in the middle of its pixels: libjpeg warns, and a warning gives
    // no picture.
    const std::string whole = write("whole.jpg", FIF_JPEG, JPEG_QUALITYSUPERB);
    const auto size = std::filesystem::file_size(whole);
    std::filesystem::resize_file(whole, size / 2);
    EXPECT_EQ(JPEGFirstLook::decode(whole, 300).width, 0u);

    // A header that claims far more pixels than the file could hold.
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(whole));
    std::ifstream(whole, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(TestSupport::claimJPEGSize(bytes, 0x7FFF, 0x7FFF));
    const std::string huge = (folder / "huge.jpg").string();
    std::ofstream(huge, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_EQ(JPEGFirstLook::decode(huge, 300).width, 0u);
}

TEST_F(JPEGFirstLookTest, GivesNothingForAPaddedFileClaimingAHugePicture)
{
    // A small progressive file made to claim 16000 x 16000 and padded with
    // comments to 4 MB: a byte of file for every 64 pixels, but hardly any
    // picture data; its coefficients alone would take gigabytes.
    const std::string small = write("small.jpg", FIF_JPEG, JPEG_QUALITYGOOD | JPEG_PROGRESSIVE);
    std::vector<char> bytes(std::filesystem::file_size(small));
    std::ifstream(small, std::ios::binary).read(bytes.data(), std::streamsize(bytes.size()));
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i)
        if (std::uint8_t(bytes[i]) == 0xFF && std::uint8_t(bytes[i + 1]) == 0xC2) {
            for (std::size_t at : {i + 5, i + 7}) {
                bytes[at] = char(16000 >> 8);
                bytes[at + 1] = char(16000 & 0xFF);
            }
            break;
        }
    std::vector<char> padded(bytes.begin(), bytes.begin() + 2);
    while (padded.size() < 4000000) {
        padded.insert(padded.end(), {char(0xFF), char(0xFE), char(0xFF), char(0xFF)});
        padded.resize(padded.size() + 0xFFFD, 'x');
    }
    padded.insert(padded.end(), bytes.begin() + 2, bytes.end());
    const std::string path = (folder / "padded.jpg").string();
    std::ofstream(path, std::ios::binary).write(padded.data(), std::streamsize(padded.size()));
    // The peak of this process's resident memory, from here.
    const auto statusBytes = [](const char* key) -> std::uint64_t {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(key, 0) == 0)
                return std::stoull(line.substr(std::string(key).size())) * 1024;
        return 0;
    };
    std::ofstream("/proc/self/clear_refs") << "5";
    // The peak now starts at the resident size (give or take what the
    // reading itself touches).
    const std::uint64_t before = statusBytes("VmHWM:");
    ASSERT_LT(before, statusBytes("VmRSS:") + (std::uint64_t{16} << 20)) << "the peak could not be reset";
    EXPECT_EQ(JPEGFirstLook::decode(path, 300).width, 0u);
    EXPECT_LT(statusBytes("VmHWM:") - before, std::uint64_t{64} << 20);
}

TEST_F(JPEGFirstLookTest, NeverOpensAnythingButARegularFile)
{
    // The first look runs while the window starts: a named pipe in the
    // photograph's place would hold it until a writer came, a folder is no
    // file.
    const TestSupport::PipeWithAWriter pipe(folder / "photo.jpg");
    ASSERT_TRUE(pipe.made);
    const std::filesystem::path subfolder = folder / "folder.jpg";
    std::filesystem::create_directory(subfolder);
    TestSupport::OpenWatch watch;
    ASSERT_TRUE(watch.watch(pipe.path));
    ASSERT_TRUE(watch.watch(subfolder));

    EXPECT_EQ(JPEGFirstLook::decode(pipe.path.string(), 300).width, 0u);
    EXPECT_EQ(JPEGFirstLook::decode(subfolder.string(), 300).width, 0u);
    EXPECT_TRUE(watch.takeOpens().empty()) << "opened";
}

TEST_F(JPEGFirstLookTest, GivesTheLookOfAnArithmeticCodedPhotograph)
{
    // Arithmetic-coded files are read in the program as Huffman-coded ones
    // are; this slide's data is far less than a bit a block.
    const JPEGFirstLook::Picture picture =
        JPEGFirstLook::decode("fuzz/regressions/image-file/jpeg-arithmetic-slide-3000x2000.jpg", 300);
    ASSERT_EQ(picture.width, 3000u / 8);
    EXPECT_EQ(picture.fullWidth, 3000u);
    EXPECT_EQ(picture.fullHeight, 2000u);
    // Blue, green, red at the lower left: the slide's background.
    EXPECT_NEAR(picture.pixels[0], 120, 4);
    EXPECT_NEAR(picture.pixels[1], 40, 4);
    EXPECT_NEAR(picture.pixels[2], 20, 4);
}
} // namespace
