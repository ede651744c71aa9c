// The largest picture the program opens, through the decoder process: it
// opens, and the open holds it once at its peak; a large PNG comes from the
// decoder a few rows at a time, the decoder never holding it. Heavy (more than a gigabyte and
// tens of seconds on a loaded machine): a test program of its own, run one
// at a time with the other heavy tests.
#include "foundation/BitmapMemory.h"
#include "foundation/FileLoadException.h"
#include "foundation/ImageFileReader.h"
#include "support/JPEGFiles.h"
#include "support/ProcessTreeMemory.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
using namespace ProcessingEngine;
using Bytes = std::vector<std::uint8_t>;

/// An 8-bit colour JPEG of `width` x `height` (a multiple of 16): one row of
/// 16 x 16 blocks is encoded, with a restart marker after each row, and
/// repeated; a restart starts the coding afresh, so every row's data is the
/// same. The picture is a check of 64 x 8 pixels, whose data is well above
/// what a file needs to be believed.
Bytes repeatedRowsJPEG(unsigned width, unsigned height)
{
    const Bytes two = TestSupport::encodeWithLibjpeg(
        width, 32, 3, JCS_RGB,
        [](jpeg_compress_struct& info) {
            jpeg_set_quality(&info, 90, TRUE);
            info.restart_in_rows = 1;
        },
        [width](unsigned y, std::uint8_t* samples) {
            for (unsigned x = 0; x < width * 3; ++x)
                samples[x] = std::uint8_t(((x / 3 >> 6) + (y >> 3)) & 1 ? 200 : 40);
        });

    // Header (through the scan header), first row, RST0, second row, EOI.
    std::size_t scan = 0;
    for (std::size_t i = 2; i + 3 < two.size(); ++i)
        if (two[i] == 0xFF && two[i + 1] == 0xDA) {
            scan = i + 2 + (two[i + 2] << 8 | two[i + 3]);
            break;
        }
    std::size_t restart = 0;
    for (std::size_t i = scan; i + 1 < two.size(); ++i)
        if (two[i] == 0xFF && two[i + 1] == 0xD0) {
            restart = i;
            break;
        }
    if (scan == 0 || restart == 0) {
        ADD_FAILURE() << "no scan or no restart";
        return {};
    }
    Bytes file(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(scan));
    if (!TestSupport::claimJPEGSize(file, width, height)) {
        ADD_FAILURE() << "no frame header";
        return {};
    }
    const Bytes row(two.begin() + static_cast<std::ptrdiff_t>(scan),
                    two.begin() + static_cast<std::ptrdiff_t>(restart));
    for (unsigned r = 0; r < height / 16; ++r) {
        if (r > 0) {
            file.push_back(0xFF);
            file.push_back(std::uint8_t(0xD0 + (r - 1) % 8));
        }
        file.insert(file.end(), row.begin(), row.end());
    }
    file.push_back(0xFF);
    file.push_back(0xD9);
    return file;
}

TEST(ImageFileLargest, APictureOf2To28PixelsOpensHeldOnceAtItsPeak)
{
    // 2^28 pixels, 768 MiB of 8-bit colour. Its pixels pass from the
    // decoder through a shared file into this process's bitmap, piece by
    // piece, each piece given back on the side it leaves: at no time do the
    // processes and the shared file hold much more than one picture. Sampled
    // all together while the file opens.
    constexpr unsigned kSide = 16384;
    static_assert(std::uint64_t{kSide} * kSide == ImageFileReader::kMaxPixels, "the largest picture");
    constexpr std::uint64_t kPicture = std::uint64_t{kSide} * kSide * 3;
    const auto folder = std::filesystem::temp_directory_path() / ("lumaret-largest-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "largest.jpg").string();
    {
        const Bytes file = repeatedRowsJPEG(kSide, kSide);
        ASSERT_FALSE(file.empty());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }

    ProcessTreeMemory::PeakSampler sampler;
    const std::uint64_t startBytes = sampler.start();
    // The decode takes seconds of processor time, minutes of wall time on a
    // machine at load 30, past the program's limit on a decode; what is
    // checked here is memory, not time: the limit is set below the test's
    // own time-out.
    ImageFileReader::Control patient;
    patient.timeLimit = std::chrono::seconds(240);
    const ImageFileReader::ControlScope scope(patient);
    ImageFileReader::DecoderUse use;
    unsigned width = 0;
    unsigned height = 0;
    int code = -1;
    try {
        const BitmapMemory::Pointer bitmap = ImageFileReader::decodeFile(path, &use);
        width = FreeImage_GetWidth(bitmap.get());
        height = FreeImage_GetHeight(bitmap.get());
        // A row of the middle holds the check as it was encoded (the
        // bitmap's rows are stored bottom-up).
        const unsigned y = kSide / 2 + 3;
        const BYTE* row = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(kSide - 1 - y));
        const int left = (y >> 3) & 1 ? 200 : 40;
        EXPECT_NEAR(row[FI_RGBA_GREEN], left, 6);
        EXPECT_NEAR(row[64 * 3 + FI_RGBA_GREEN], 240 - left, 6);
    } catch (const FileLoadException& e) {
        code = e.getCode();
    }
    const std::uint64_t heldPeak = sampler.stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    ASSERT_EQ(code, -1) << "refused with code " << code;
    EXPECT_EQ(width, kSide);
    EXPECT_EQ(height, kSide);
    const auto inMiB = [](std::uint64_t bytes) { return static_cast<int>(bytes >> 20); };
    RecordProperty("decoderPeakMiB", inMiB(use.peakResidentBytes));
    RecordProperty("heldPeakMiB", inMiB(heldPeak));
    RecordProperty("startMiB", inMiB(startBytes));
    // A quarter of the picture is room for the libraries, the decoder's
    // working memory and the pieces in passage; a second copy would be four
    // times that.
    const std::uint64_t bound = kPicture + kPicture / 4;
    EXPECT_LT(use.peakResidentBytes, bound) << "the decoder: " << inMiB(use.peakResidentBytes) << " MiB";
    EXPECT_LT(heldPeak, startBytes + bound)
        << inMiB(heldPeak) << " MiB at the peak, " << inMiB(startBytes) << " MiB before the open";
}
/// The colour the PNG test picture has at (x, y), component c (red, green,
/// blue): a check of 64 x 8 pixels with a varied byte in every 16th column,
/// so that the file is small to write but no run of it is empty.
std::uint8_t checkAt(unsigned x, unsigned y, unsigned c)
{
    if (x % 16 == 0)
        return static_cast<std::uint8_t>((x * 2654435761u ^ y * 40503u) >> (8 * c));
    return static_cast<std::uint8_t>(((x >> 6) + (y >> 3)) & 1 ? 200 - 20 * c : 40 + 20 * c);
}

TEST(ImageFileLargest, ALargePNGComesFromTheDecoderInRowsItNeverHoldsWhole)
{
    // 12288 x 10240 of 8-bit colour: 360 MiB decoded. The decoder hands the
    // rows on as libpng decodes them, into this process's bitmap: the decoder
    // holds a few rows, the processes the picture once.
    constexpr unsigned kWidth = 12288;
    constexpr unsigned kHeight = 10240;
    constexpr std::uint64_t kPicture = std::uint64_t{kWidth} * kHeight * 3;
    const auto folder = std::filesystem::temp_directory_path() / ("lumaret-large-png-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "large.png").string();
    {
        const BitmapMemory::Pointer picture(FreeImage_Allocate(kWidth, kHeight, 24));
        ASSERT_TRUE(picture);
        // Rows are stored bottom-up: image row y is scan line y.
        for (unsigned y = 0; y < kHeight; ++y) {
            BYTE* row = FreeImage_GetScanLine(picture.get(), static_cast<int>(y));
            for (unsigned x = 0; x < kWidth; ++x) {
                row[x * 3 + FI_RGBA_RED] = checkAt(x, y, 0);
                row[x * 3 + FI_RGBA_GREEN] = checkAt(x, y, 1);
                row[x * 3 + FI_RGBA_BLUE] = checkAt(x, y, 2);
            }
        }
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, picture.get(), path.c_str(), PNG_Z_BEST_SPEED));
    }

    ProcessTreeMemory::PeakSampler sampler;
    const std::uint64_t startBytes = sampler.start();
    // What is checked here is memory, not time: the decoder's limit is set
    // below the test's own time-out.
    ImageFileReader::Control patient;
    patient.timeLimit = std::chrono::seconds(240);
    const ImageFileReader::ControlScope scope(patient);
    ImageFileReader::DecoderUse use;
    int code = -1;
    try {
        const BitmapMemory::Pointer bitmap = ImageFileReader::decodeFile(path, &use);
        ASSERT_EQ(FreeImage_GetWidth(bitmap.get()), kWidth);
        ASSERT_EQ(FreeImage_GetHeight(bitmap.get()), kHeight);
        // Pixels of the first, a middle and the last row, the varied column
        // included.
        for (const unsigned y : {5u, kHeight / 2 + 3, kHeight - 1}) {
            const BYTE* row = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(y));
            for (unsigned x = kWidth - 40; x < kWidth - 20; ++x) {
                EXPECT_EQ(row[x * 3 + FI_RGBA_RED], checkAt(x, y, 0)) << x << ", " << y;
                EXPECT_EQ(row[x * 3 + FI_RGBA_BLUE], checkAt(x, y, 2)) << x << ", " << y;
            }
        }
    } catch (const FileLoadException& e) {
        code = e.getCode();
    }
    const std::uint64_t heldPeak = sampler.stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    ASSERT_EQ(code, -1) << "refused with code " << code;
    const auto inMiB = [](std::uint64_t bytes) { return static_cast<int>(bytes >> 20); };
    RecordProperty("decoderPeakMiB", inMiB(use.peakResidentBytes));
    RecordProperty("heldPeakMiB", inMiB(heldPeak));
    RecordProperty("startMiB", inMiB(startBytes));
    // The decoder: its libraries and a few rows, far from the picture.
    EXPECT_LT(use.peakResidentBytes, kPicture / 8) << "the decoder: " << inMiB(use.peakResidentBytes) << " MiB";
    // A quarter of the picture is room for the libraries, the decoder and the
    // rows in passage; a second copy would be four times that.
    EXPECT_LT(heldPeak, startBytes + kPicture + kPicture / 4)
        << inMiB(heldPeak) << " MiB at the peak, " << inMiB(startBytes) << " MiB before the open";
}
} // namespace
