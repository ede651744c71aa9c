// The window's open of a file the streamed JPEG loader does not take: a
// large PNG decoded and split into tiles the way the open's worker does it
// holds the picture once at its peak. Heavy (half a gigabyte and seconds of
// decoding): a test program of its own, run one at a time with the other
// heavy tests.
#include "GUI/project/ImageFileRoads.h"
#include "foundation/BitmapMemory.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageFileReader.h"
#include "foundation/TiledImageCPU.h"
#include "support/ProcessTreeMemory.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace
{
using namespace ProcessingEngine;

/// Processor time of this process and of its children that have ended.
std::chrono::microseconds processorTime()
{
    std::chrono::microseconds total{0};
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage use{};
        ::getrusage(who, &use);
        total += std::chrono::seconds(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                 std::chrono::microseconds(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
    }
    return total;
}

/// The colour the test picture has at (x, y), component c (red, green,
/// blue): a check of 64 x 8 pixels with a varied byte in every 16th column,
/// so that the file is small to write but no run of it is empty.
std::uint8_t expectedAt(unsigned x, unsigned y, unsigned c)
{
    if (x % 16 == 0)
        return static_cast<std::uint8_t>((x * 2654435761u ^ y * 40503u) >> (8 * c));
    return static_cast<std::uint8_t>(((x >> 6) + (y >> 3)) & 1 ? 200 - 20 * c : 40 + 20 * c);
}

TEST(ImageProjectOpenHeavy, APNGOpensIntoTilesHeldOnceAtItsPeak)
{
    // 12288 x 10240 of 8-bit colour: 360 MiB decoded. Two whole copies at
    // once would be twice that.
    constexpr unsigned kWidth = 12288;
    constexpr unsigned kHeight = 10240;
    constexpr std::uint64_t kPicture = std::uint64_t{kWidth} * kHeight * 3;
    const auto folder = std::filesystem::temp_directory_path() / ("lumaret-open-heavy-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "large.png").string();
    {
        const BitmapMemory::Pointer picture(FreeImage_Allocate(kWidth, kHeight, 24));
        ASSERT_TRUE(picture);
        // Rows are stored bottom-up: image row y is scan line y.
        for (unsigned y = 0; y < kHeight; ++y) {
            BYTE* row = FreeImage_GetScanLine(picture.get(), static_cast<int>(y));
            for (unsigned x = 0; x < kWidth; ++x) {
                row[x * 3 + FI_RGBA_RED] = expectedAt(x, y, 0);
                row[x * 3 + FI_RGBA_GREEN] = expectedAt(x, y, 1);
                row[x * 3 + FI_RGBA_BLUE] = expectedAt(x, y, 2);
            }
        }
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, picture.get(), path.c_str(), PNG_Z_BEST_SPEED));
    }

    // The decode takes seconds of processor time, minutes of wall time on a
    // machine at load 30: what is checked here is memory, not time, so the
    // decoder's limit is set below the test's own time-out.
    ImageFileReader::Control patient;
    patient.timeLimit = std::chrono::seconds(240);
    const ImageFileReader::ControlScope scope(patient);
    ProcessTreeMemory::PeakSampler sampler;
    const std::uint64_t startBytes = sampler.start();
    const auto began = std::chrono::steady_clock::now();
    const auto processorBefore = processorTime();
    std::shared_ptr<TiledImageCPU> tiled = GUI::ImageFileRoads::decodeIntoTiles(path);
    const auto took = std::chrono::steady_clock::now() - began;
    const auto processorTook = processorTime() - processorBefore;
    const std::uint64_t heldPeak = sampler.stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    ASSERT_TRUE(tiled);
    ASSERT_EQ(tiled->getWidth(), kWidth);
    ASSERT_EQ(tiled->getHeight(), kHeight);
    ASSERT_EQ(tiled->getPixelFormat(), PF_BGR);
    // Pixels of the first, a middle and the last row of tiles, the varied column included.
    ImageCPU probe(20, 1, PF_BGR, PET_UINT8, nullptr);
    for (const unsigned y : {5u, kHeight / 2 + 3, kHeight - 1}) {
        const unsigned x0 = kWidth - 40;
        ImageCPU::copyFromTiledImageCPU(*tiled, probe, x0, y, 20, 1, 0, 0);
        for (unsigned i = 0; i < 20; ++i) {
            const std::uint8_t* pixel = probe.getPixels() + i * 3;
            EXPECT_EQ(pixel[0], expectedAt(x0 + i, y, 2)) << x0 + i << ", " << y;
            EXPECT_EQ(pixel[1], expectedAt(x0 + i, y, 1)) << x0 + i << ", " << y;
            EXPECT_EQ(pixel[2], expectedAt(x0 + i, y, 0)) << x0 + i << ", " << y;
        }
    }
    tiled.reset();

    const auto inMiB = [](std::uint64_t bytes) { return static_cast<int>(bytes >> 20); };
    RecordProperty("heldPeakMiB", inMiB(heldPeak));
    RecordProperty("startMiB", inMiB(startBytes));
    RecordProperty("openMilliseconds",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    // The decoder's share is counted once it has ended, as it has by now.
    RecordProperty("openProcessorMilliseconds",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(processorTook).count()));
    // A quarter of the picture is room for the libraries, the decoder's
    // working memory, the pieces in passage and the band being copied; a
    // second copy would be four times that.
    EXPECT_LT(heldPeak, startBytes + kPicture + kPicture / 4)
        << inMiB(heldPeak) << " MiB at the peak, " << inMiB(startBytes) << " MiB before the open";
}
} // namespace
