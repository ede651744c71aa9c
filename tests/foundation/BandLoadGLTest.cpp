// A picture loaded in bands from the image decoder's rows: the textures and
// the copy in main memory hold what the program's plain load of the file
// holds, for layouts of one to sixteen bytes a pixel, the picture two tiles
// wide and high; the reduced levels come with it; a file damaged in its
// pixels fails the load with the file's error once the reading has let go.
#include "foundation/BandLoad.h"

#include "foundation/DecoderBandSource.h"
#include "foundation/DecoderRowWriter.h"
#include "foundation/FileLoadException.h"
#include "foundation/ImageCPU.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageCPU.h"
#include "foundation/TiledImageGPU.h"
#include "support/GLTestEnvironment.h"
#include "support/OrientedPicture.h"
#include "support/ScratchFolder.h"
#include "support/StandInDecoder.h"
#include "support/VariedBitmaps.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace ProcessingEngine;

/// A load of the file through the decoder, stepped with no time to spare
/// (a piece a step) as an open's steps would, until it ends.
BandLoad::Progress loadWhole(BandLoad& load)
{
    for (;;) {
        const BandLoad::Progress progress = load.step(std::chrono::steady_clock::duration::zero());
        if (progress != BandLoad::Progress::RUNNING)
            return progress;
        // As the window's steps do: nothing to do yet, look again soon. The
        // reading thread tells no one when a band is ready.
        if (!load.hasWorkNow())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::unique_ptr<BandLoad> startLoad(const std::string& path)
{
    BandLoad::Options options;
    options.cpuCopy = true;
    options.reducedLevels = true;
    return std::make_unique<BandLoad>(std::make_unique<DecoderBandSource>(path, std::chrono::minutes(4)),
                                      std::move(options));
}

/// The whole of a tiled image in one image of its layout.
std::unique_ptr<ImageCPU> wholeOf(TiledImageCPU& tiles)
{
    auto whole = std::make_unique<ImageCPU>(tiles.getWidth(), tiles.getHeight(), tiles.getPixelFormat(),
                                            tiles.getPixelElementType(), nullptr);
    ImageCPU::copyFromTiledImageCPU(tiles, *whole, 0, 0, tiles.getWidth(), tiles.getHeight(), 0, 0);
    return whole;
}

void expectSameRows(const ImageCPU& got, const ImageCPU& want)
{
    ASSERT_EQ(got.getWidth(), want.getWidth());
    ASSERT_EQ(got.getHeight(), want.getHeight());
    ASSERT_EQ(got.getPixelFormat(), want.getPixelFormat());
    ASSERT_EQ(got.getPixelElementType(), want.getPixelElementType());
    const std::size_t rowBytes = std::size_t{want.getWidth()} * want.getBytesPerPixel();
    for (unsigned y = 0; y < want.getHeight(); ++y)
        ASSERT_EQ(std::memcmp(got.getPixels() + std::size_t{y} * got.getPitch(),
                              want.getPixels() + std::size_t{y} * want.getPitch(), rowBytes),
                  0)
            << "row " << y;
}

class BandLoadGLTest : public GLContextFixture
{};

TEST_F(BandLoadGLTest, ADecodersRowsBecomeTheTexturesAndTheCopyThePlainLoadHolds)
{
    struct Row
    {
        const char* name;
        FREE_IMAGE_TYPE type;
        int bitsPerPixel;
        FREE_IMAGE_FORMAT format;
        int flags;
        unsigned width, height;
    };
    const Row rows[] = {
        // Rows a few at a time from the decoder, two tiles each way.
        {"8-bit colour PNG", FIT_BITMAP, 24, FIF_PNG, PNG_Z_BEST_SPEED, 1030, 1100},
        {"16-bit colour PNG", FIT_RGB16, 48, FIF_PNG, PNG_Z_BEST_SPEED, 300, 200},
        // Decoded whole by the image library, then handed on.
        {"8-bit colour and alpha TIFF", FIT_BITMAP, 32, FIF_TIFF, TIFF_LZW, 300, 200},
        {"float grey TIFF", FIT_FLOAT, 32, FIF_TIFF, TIFF_NONE, 130, 90},
        {"float colour TIFF", FIT_RGBF, 96, FIF_TIFF, TIFF_NONE, 130, 90},
    };
    TestSupport::ScratchFolder scratch;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = (scratch.path / (std::string(row.name) + ".img")).string();
        {
            const BitmapMemory::Pointer picture =
                TestSupport::makeVariedBitmap(row.type, row.bitsPerPixel, row.width, row.height);
            ASSERT_TRUE(picture);
            ASSERT_TRUE(FreeImage_Save(row.format, picture.get(), path.c_str(), row.flags));
        }
        const ImageCPU plain(path);
        const std::unique_ptr<BandLoad> load = startLoad(path);
        ASSERT_EQ(loadWhole(*load), BandLoad::Progress::LOADED);
        EXPECT_TRUE(load->readerEnded());
        const std::shared_ptr<TiledImageCPU> cpu = load->takeCPU();
        const std::shared_ptr<TiledImageGPU> gpu = load->takeGPU();
        const std::shared_ptr<MipMappedImage> levels = load->takeMipMapped();
        ASSERT_TRUE(cpu && gpu && levels);
        EXPECT_EQ(levels->getLevel0(), gpu);
        EXPECT_EQ(levels->getValidUpTo(), MipMappedImage::lastEvenlyHalvedLevel(row.width, row.height));
        expectSameRows(*wholeOf(*cpu), plain);
        TiledImageCPU readBack(*gpu);
        expectSameRows(*wholeOf(readBack), plain);
    }
}

// A TIFF (or a JPEG the decoder reads) whose orientation turns or mirrors
// its rows loads upright, in the textures and in the copy: the fixtures of
// every tag give the one upright picture.
TEST_F(BandLoadGLTest, EveryOrientationOfTheDecodersRowsLoadsUpright)
{
    namespace Picture = TestSupport::OrientedPicture;
    for (const char* kind : {"tif", "jpg"}) {
        for (unsigned tag = 1; tag <= 8; ++tag) {
            const std::string path = "fuzz/seeds/image-file/orientation-" + std::to_string(tag) + "." + kind;
            SCOPED_TRACE(path);
            const std::unique_ptr<BandLoad> load = startLoad(path);
            ASSERT_EQ(loadWhole(*load), BandLoad::Progress::LOADED);
            const std::shared_ptr<TiledImageCPU> cpu = load->takeCPU();
            const std::shared_ptr<TiledImageGPU> gpu = load->takeGPU();
            ASSERT_TRUE(cpu && gpu);
            TiledImageCPU readBack(*gpu);
            // The TIFF's pixels are exact; the JPEG's blocks keep their
            // colours closely.
            const int tolerance = kind[0] == 't' ? 0 : 6;
            for (TiledImageCPU* tiles : {cpu.get(), &readBack}) {
                const std::unique_ptr<ImageCPU> whole = wholeOf(*tiles);
                ASSERT_EQ(whole->getWidth(), Picture::kWidth);
                ASSERT_EQ(whole->getHeight(), Picture::kHeight);
                ASSERT_EQ(whole->getBytesPerPixel(), 3u);
                const bool redFirst = whole->getPixelFormat() == PF_RGB;
                for (unsigned y = 0; y < Picture::kHeight; ++y)
                    for (unsigned x = 0; x < Picture::kWidth; ++x) {
                        // Inside each block: a JPEG's block edges may blur.
                        if (tolerance > 0 && (x % 8 == 0 || x % 8 == 7 || y % 8 == 0 || y % 8 == 7))
                            continue;
                        const std::uint8_t* p =
                            whole->getPixels() +
                            static_cast<std::ptrdiff_t>(Picture::kHeight - 1 - y) * whole->getPitch() + 3 * x;
                        const Picture::Colour want = Picture::uprightAt(x, y);
                        ASSERT_NEAR(p[redFirst ? 0 : 2], want.red, tolerance) << "(" << x << ", " << y << ")";
                        ASSERT_NEAR(p[1], want.green, tolerance) << "(" << x << ", " << y << ")";
                        ASSERT_NEAR(p[redFirst ? 2 : 0], want.blue, tolerance) << "(" << x << ", " << y << ")";
                    }
            }
        }
    }
}

TEST_F(BandLoadGLTest, AFileDamagedInItsPixelsFailsTheLoadOnceTheReadingHasLetGo)
{
    TestSupport::ScratchFolder scratch;
    const std::string whole = (scratch.path / "whole.png").string();
    {
        const BitmapMemory::Pointer picture = TestSupport::makeVariedBitmap(FIT_BITMAP, 24, 600, 400);
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, picture.get(), whole.c_str(), PNG_Z_BEST_SPEED));
    }
    std::ifstream in(whole, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes[bytes.size() * 2 / 3] ^= 0x55;
    const std::string damaged = (scratch.path / "damaged.png").string();
    std::ofstream(damaged, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const std::unique_ptr<BandLoad> load = startLoad(damaged);
    for (int thrown = 0; thrown < 2; ++thrown) {
        try {
            loadWhole(*load);
            ADD_FAILURE() << "a damaged file was loaded";
        } catch (const FileLoadException& e) {
            EXPECT_EQ(e.getTitle(), "File appears to be corrupt");
            EXPECT_TRUE(load->readerEnded()) << "the reading let go first";
        }
    }
    EXPECT_FALSE(load->takeGPU());
    EXPECT_FALSE(load->takeCPU());
}

/// Writes what a decoder sends for a picture of `width` x `height` 8-bit
/// colour pixels: its layout, all its rows, then a failure with `title`.
void writeRowsThenFailure(const std::string& path, unsigned width, unsigned height, const std::string& title)
{
    const int output = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);
    DecoderRowWriter writer(output);
    EXPECT_TRUE(
        writer.writeLayout(FIT_BITMAP, 24, width, height, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    const std::vector<std::uint8_t> rows(std::size_t{width} * 3 * height, 0x40);
    EXPECT_TRUE(writer.writeRows(rows.data(), static_cast<std::ptrdiff_t>(width) * 3, height));
    EXPECT_TRUE(writer.writeFailure(2, title, "It said so after the last row."));
    ::close(output);
}

/// A small PNG file for a stand-in decoder to be given.
std::string smallPicture(const TestSupport::ScratchFolder& scratch)
{
    const std::string path = (scratch.path / "picture.png").string();
    const BitmapMemory::Pointer picture = TestSupport::makeVariedBitmap(FIT_BITMAP, 24, 8, 8);
    EXPECT_TRUE(FreeImage_Save(FIF_PNG, picture.get(), path.c_str(), PNG_Z_BEST_SPEED));
    return path;
}

// A decoder that hands on every row, then says the picture failed: the load
// fails with its reason; it is never a loaded picture.
TEST_F(BandLoadGLTest, AReadingThatFailsAfterItsLastRowFailsTheLoad)
{
    TestSupport::ScratchFolder scratch;
    const std::string title = "The picture's last part could not be read";
    TestSupport::StandInDecoder decoder("cat \"$(dirname \"$0\")/output\"",
                                        TestSupport::StandInDecoder::Takes::ItsFile);
    writeRowsThenFailure(decoder.file("output").string(), 40, 300, title);
    const std::unique_ptr<BandLoad> load = startLoad(smallPicture(scratch));
    try {
        const BandLoad::Progress progress = loadWhole(*load);
        ADD_FAILURE() << "ended as " << static_cast<int>(progress);
    } catch (const FileLoadException& e) {
        EXPECT_EQ(e.getTitle(), title);
        EXPECT_TRUE(load->readerEnded());
    }
    EXPECT_FALSE(load->takeGPU());
    EXPECT_FALSE(load->takeCPU());
}

// While the image library reads the file, before the picture's first row,
// the decoder says it goes on reading: each time, the load counts a
// delivery, which is what keeps a slow read under a short stall limit from
// being taken for a stalled one.
TEST_F(BandLoadGLTest, TheDecodersProgressBeforeItsFirstRowCountsAsDelivery)
{
    TestSupport::ScratchFolder scratch;
    // One progress report for each line the test writes into "go".
    TestSupport::StandInDecoder decoder(std::string("d=\"$(dirname \"$0\")\"; while read line < \"$d/go\"; do ") +
                                            TestSupport::StandInDecoder::kBeginsReading + "; done",
                                        TestSupport::StandInDecoder::Takes::ItsFile);
    const std::string go = decoder.file("go").string();
    ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
    // Held open both ways, so that the script's opens never wait for it.
    const int lines = ::open(go.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lines, 0);
    const std::unique_ptr<BandLoad> load = startLoad(smallPicture(scratch));
    for (int report = 0; report < 3; ++report) {
        SCOPED_TRACE(report);
        const std::uint64_t before = load->getDelivered();
        ASSERT_EQ(::write(lines, "\n", 1), 1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (load->getDelivered() == before && std::chrono::steady_clock::now() < until) {
            ASSERT_EQ(load->step(std::chrono::steady_clock::duration::zero()), BandLoad::Progress::RUNNING);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GT(load->getDelivered(), before);
    }
    EXPECT_FALSE(load->readerEnded());
    load->stop();
    ::close(lines);
}

/// Rows made up on the spot, as fast as they are asked for; notes the waits
/// the load tells it were no stall.
class InstantSource : public BandSource
{
public:
    static constexpr unsigned kWidth = 16;
    static constexpr unsigned kHeight = 6 * 128 + 5;
    std::atomic<std::uint64_t> waited{0};
    std::atomic<int> waitsTold{0};

    void watch(std::atomic<std::uint64_t>*) override {}
    bool open(Header& header) override
    {
        header.width = kWidth;
        header.height = kHeight;
        header.format = PF_RGBA;
        header.type = PET_UINT8;
        header.holdsWholePicture = false;
        return true;
    }
    bool start() override { return true; }
    bool read(std::uint8_t* const* rows, unsigned count) override
    {
        for (unsigned r = 0; r < count; ++r)
            std::memset(rows[r], 0x33, kWidth * 4);
        return true;
    }
    bool finish() override { return true; }
    void stop() override {}
    void setStallLimit(std::chrono::steady_clock::duration) override {}
    void notAStall(std::chrono::steady_clock::duration wait) override
    {
        waited += static_cast<std::uint64_t>(wait.count());
        ++waitsTold;
    }
};

// The reading thread that has filled every band waits for the OpenGL thread
// to take one: that wait is told to the source as no stall of its decoder
// (whose own limit would otherwise run on while it is kept from working),
// and each band the OpenGL thread takes counts as a delivery.
TEST_F(BandLoadGLTest, WaitingForAFreeBandIsNoStall)
{
    auto source = std::make_unique<InstantSource>();
    InstantSource& seen = *source;
    std::atomic<int> bandsBegun{0};
    BandLoad::Options options;
    // Once before the file is opened, then once before each band.
    options.beforeRead = [&] { ++bandsBegun; };
    BandLoad load(std::move(source), std::move(options));
    // The reading thread has filled the three bands there are and goes for a
    // fourth, which only a step frees.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (bandsBegun < 5 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(bandsBegun, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(load.getDelivered(), 0u);
    ASSERT_EQ(loadWhole(load), BandLoad::Progress::LOADED);
    EXPECT_EQ(seen.waitsTold, 7) << "one for each band";
    EXPECT_GT(seen.waited, 0u);
    EXPECT_EQ(load.getDelivered(), 7u) << "a delivery for each band taken";
}
} // namespace
