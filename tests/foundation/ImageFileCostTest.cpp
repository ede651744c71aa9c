// What opening a file costs through the decoder process: a file whose data
// cannot hold the picture its header claims is refused before a decoder
// starts; a file longer than its picture costs the picture, not the file;
// and the decoder's memory bound, taken from the header, leaves room for
// what the image library really needs for every kind of picture at the size
// limits.
#include "foundation/FileLoadException.h"
#include "foundation/ImageFileReader.h"
#include "support/JPEGFiles.h"
#include "support/ScratchFolder.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace ProcessingEngine;
using TestSupport::ScratchFolder;
using Bytes = std::vector<std::uint8_t>;

using CostBitmap = BitmapMemory::Pointer;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

/// Writes `head`, then `zeros` bytes of zeros (a hole: no disk, no time),
/// then `tail`.
std::string writeSparse(const std::filesystem::path& path, const Bytes& head, std::uint64_t zeros, const Bytes& tail)
{
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    }
    std::filesystem::resize_file(path, head.size() + zeros);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    return path.string();
}

/// A JPEG file encoded by libjpeg at quality 90 from rows that `row` fills
/// (the rows of an 8-bit picture of `components` samples a pixel, top first).
Bytes encodeJPEG(unsigned width, unsigned height, int components, J_COLOR_SPACE space, bool progressive,
                 const std::function<void(unsigned y, std::uint8_t* row)>& row)
{
    return TestSupport::encodeWithLibjpeg(
        width, height, components, space,
        [progressive](jpeg_compress_struct& info) {
            jpeg_set_quality(&info, 90, TRUE);
            if (progressive)
                jpeg_simple_progression(&info);
        },
        row);
}

/// The file up to the end of its first start-of-scan segment.
Bytes upToFirstScan(const Bytes& jpeg)
{
    for (std::size_t i = 2; i + 3 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            return Bytes(jpeg.begin(), jpeg.begin() + i + 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]));
    ADD_FAILURE() << "no scan";
    return jpeg;
}

Bytes bigEndian32(std::uint32_t value)
{
    return {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

/// The signature and header chunk of a PNG claiming width x height 8-bit
/// colour with alpha (the CRC is not checked before the picture data).
Bytes pngHead(std::uint32_t width, std::uint32_t height)
{
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t value : {width, height}) {
        const Bytes bytes = bigEndian32(value);
        png.insert(png.end(), bytes.begin(), bytes.end());
    }
    png.insert(png.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return png;
}

struct Outcome
{
    bool opened = false;
    unsigned width = 0, height = 0;
    int code = -1;
    double seconds = 0;
    ImageFileReader::DecoderUse use;
};

Outcome open(const std::string& path)
{
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    try {
        CostBitmap bitmap(ImageFileReader::decodeFile(path, &outcome.use));
        outcome.opened = true;
        outcome.width = FreeImage_GetWidth(bitmap.get());
        outcome.height = FreeImage_GetHeight(bitmap.get());
    } catch (const FileLoadException& e) {
        outcome.code = e.getCode();
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

/// A small grey baseline JPEG (tables, frame, a scan).
Bytes smallGreyJPEG()
{
    return encodeJPEG(64, 64, 1, JCS_GRAYSCALE, false, [](unsigned y, std::uint8_t* row) {
        for (unsigned x = 0; x < 64; ++x)
            row[x] = std::uint8_t((x * 7 + y * 13) & 255);
    });
}

TEST(ImageFileCost, DataThatCannotHoldItsPictureIsRefusedBeforeADecoderStarts)
{
    ScratchFolder scratch;
    // A baseline grey photograph made to claim 16384 x 16384 and padded to
    // 4 MB with comments: a byte of file per 64 pixels, but comments hold no
    // picture.
    Bytes claiming = smallGreyJPEG();
    ASSERT_TRUE(TestSupport::claimJPEGSize(claiming, 16384, 16384));
    Bytes padded(claiming.begin(), claiming.begin() + 2);
    while (padded.size() < 4200000) {
        padded.insert(padded.end(), {0xFF, 0xFE, 0xFF, 0xFF});
        padded.resize(padded.size() + 0xFFFD, 'x');
    }
    padded.insert(padded.end(), claiming.begin() + 2, claiming.end());

    const Bytes end = {0, 0, 0, 0, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    Bytes zeroData = pngHead(16384, 16384);
    const Bytes idat = {0x77, 0x35, 0x94, 0x00, 'I', 'D', 'A', 'T'}; // 2,000,000,000 bytes
    zeroData.insert(zeroData.end(), idat.begin(), idat.end());
    Bytes noData = pngHead(16384, 16384);
    noData.insert(noData.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E});

    struct Case
    {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"JPEG padded with comments", writeSparse(scratch.path / "padded.jpg", padded, 0, {})},
        {"2 GB PNG of zero picture data", writeSparse(scratch.path / "zero.png", zeroData, 2000000004, end)},
        {"PNG without picture data", writeSparse(scratch.path / "empty.png", noData, 0, end)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = open(row.path);
        EXPECT_FALSE(outcome.opened);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_FALSE(outcome.use.started);
        // Reading 4 MB of comments at most; wide for a loaded machine.
        EXPECT_LT(outcome.seconds, 5.0);
    }
}

TEST(ImageFileCost, AFileLongerThanItsPictureCostsThePictureNotTheFile)
{
    // A grey 1024 x 1024 picture whose scan is followed by 400 MB of zeros:
    // its picture (decoded from the first few megabytes of them) takes 5 MB
    // made 32-bit; the decoder neither maps the file nor copies it.
    ScratchFolder scratch;
    Bytes head = upToFirstScan(smallGreyJPEG());
    ASSERT_TRUE(TestSupport::claimJPEGSize(head, 1024, 1024));
    const std::string path = writeSparse(scratch.path / "long.jpg", head, 400 * kMiB, {0xFF, 0xD9});
    const Outcome outcome = open(path);
    ASSERT_TRUE(outcome.opened) << outcome.code;
    EXPECT_EQ(outcome.width, 1024u);
    EXPECT_EQ(outcome.height, 1024u);
    ASSERT_TRUE(outcome.use.started);
    EXPECT_LT(outcome.use.peakResidentBytes, 160 * kMiB);
}

/// A picture of a kind at a size, made by `make` into the file at `path`.
struct CostKind
{
    const char* name;
    unsigned width, height;
    std::function<void(const std::string& path, unsigned width, unsigned height)> make;
};

void saveWithFreeImage(FIBITMAP* bitmap, FREE_IMAGE_FORMAT fif, const std::string& path, int flags = 0)
{
    ASSERT_TRUE(bitmap);
    ASSERT_TRUE(FreeImage_Save(fif, bitmap, path.c_str(), flags));
}

void saveJPEG(const std::string& path, unsigned width, unsigned height, int components, J_COLOR_SPACE space,
              bool progressive)
{
    const Bytes file = encodeJPEG(width, height, components, space, progressive, [&](unsigned y, std::uint8_t* row) {
        for (unsigned x = 0; x < width * unsigned(components); ++x)
            row[x] = std::uint8_t(((x >> 6) + (y >> 3)) & 1 ? 200 : 40);
    });
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

/// Runs `make` in a process of its own: a decoder started from this process
/// later inherits its peak resident size as its own starting figure, and
/// encoding the largest pictures takes hundreds of megabytes.
bool madeApart(const std::function<void()>& make)
{
    // The child inherits the failures the test has had so far: only its own
    // count, so that one failed row does not fail the making of the next.
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    const int partsBefore = result->total_part_count();
    const pid_t child = ::fork();
    if (child == 0) {
        make();
        for (int i = partsBefore; i < result->total_part_count(); ++i)
            if (result->GetTestPartResult(i).failed())
                std::_Exit(1);
        std::_Exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ImageFileCost, EveryKindOfPictureOpensAtTheSizeLimits)
{
    // 65500 pixels a side, both ways, for every colour type and coding the
    // decoder's memory bound tells apart; the CMYK progressive picture is
    // large enough (34 megapixels) that its coefficients, which libjpeg takes
    // when it starts decompressing, are more than the decoder may take before
    // it knows the picture.
    constexpr unsigned kSide = ImageFileReader::kMaxSide;
    const auto jpeg = [](int components, J_COLOR_SPACE space, bool progressive) {
        return [=](const std::string& path, unsigned w, unsigned h) {
            saveJPEG(path, w, h, components, space, progressive);
        };
    };
    const auto freeImage = [](FREE_IMAGE_TYPE type, int bpp, FREE_IMAGE_FORMAT fif, int flags) {
        return [=](const std::string& path, unsigned w, unsigned h) {
            CostBitmap bitmap(FreeImage_AllocateT(type, int(w), int(h), bpp));
            if (bpp == 8 && type == FIT_BITMAP) {
                RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
                for (int i = 0; i < 256; ++i)
                    palette[i] = {BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
            }
            saveWithFreeImage(bitmap.get(), fif, path, flags);
        };
    };
    const CostKind kinds[] = {
        {"grey baseline JPEG", kSide, 16, jpeg(1, JCS_GRAYSCALE, false)},
        {"colour progressive JPEG", 16, kSide, jpeg(3, JCS_RGB, true)},
        {"CMYK baseline JPEG", kSide, 16, jpeg(4, JCS_CMYK, false)},
        {"CMYK progressive JPEG", kSide, 520, jpeg(4, JCS_CMYK, true)},
        {"palette PNG", kSide, 16, freeImage(FIT_BITMAP, 8, FIF_PNG, 0)},
        {"16-bit colour with alpha PNG", 16, kSide, freeImage(FIT_RGBA16, 64, FIF_PNG, 0)},
        {"16-bit grey PNG", kSide, 16, freeImage(FIT_UINT16, 16, FIF_PNG, 0)},
        {"float colour with alpha TIFF", kSide, 16, freeImage(FIT_RGBAF, 128, FIF_TIFF, TIFF_DEFLATE)},
        {"float grey TIFF", 16, kSide, freeImage(FIT_FLOAT, 32, FIF_TIFF, TIFF_DEFLATE)},
        // Its reader's working memory is several times the picture's.
        {"colour JPEG 2000", 3000, 2000, freeImage(FIT_BITMAP, 24, FIF_JP2, 0)},
    };
    // These pictures take the decoder seconds of processor time; on a machine
    // at load 30 that is minutes of wall time, past the program's limit on a
    // decode. What is checked here is memory, not time: the limit is set
    // below the test's own time-out.
    ImageFileReader::Control patient;
    patient.timeLimit = std::chrono::seconds(240);
    const ImageFileReader::ControlScope scope(patient);
    ScratchFolder scratch;
    for (const CostKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string path = (scratch.path / (std::string("picture.") +
                                                  (std::string(kind.name).find("TIFF") != std::string::npos   ? "tif"
                                                   : std::string(kind.name).find("2000") != std::string::npos ? "jp2"
                                                   : std::string(kind.name).find("PNG") != std::string::npos  ? "png"
                                                                                                              : "jpg")))
                                     .string();
        ASSERT_TRUE(madeApart([&] { kind.make(path, kind.width, kind.height); }));
        const Outcome outcome = open(path);
        std::filesystem::remove(path);
        EXPECT_TRUE(outcome.opened) << "refused with code " << outcome.code;
        EXPECT_EQ(outcome.width, kind.width);
        EXPECT_EQ(outcome.height, kind.height);
    }
}
} // namespace
