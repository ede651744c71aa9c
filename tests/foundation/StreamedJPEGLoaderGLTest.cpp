#include "foundation/StreamedJPEGLoader.h"

#include "foundation/BitmapMemory.h"
#include "foundation/ImageCPU.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageCPU.h"
#include "foundation/TiledImageGPU.h"
#include "support/GLTestEnvironment.h"
#include "support/JPEGFiles.h"
#include "support/OrientedPicture.h"
#include "support/ReadGate.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// The streamed JPEG road against the general loader: the same pixels in
// the CPU tiles and in the GPU tiles (borders included) for baseline and
// progressive files of several subsamplings and odd sizes, and no result at
// all for the files it leaves to the general loader.

namespace
{
using namespace ProcessingEngine;

/// Carries a load on as an open does: a step of a frame's budget at a time
/// until it ends, the next one at once while work is ready, else after a
/// poll period.
StreamedJPEGLoader::Load::Progress stepToTheEnd(StreamedJPEGLoader::Load& load)
{
    StreamedJPEGLoader::Load::Progress progress;
    while ((progress = load.step(std::chrono::milliseconds(8))) == StreamedJPEGLoader::Load::Progress::RUNNING)
        if (!load.hasWorkNow())
            // The reading thread tells no one when a band is ready; the
            // window's steps find it at the timer's next tick.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return progress;
}

/// Reads a whole file as an open does, into `gpu` and, with `cpu` given, the
/// copy in main memory; false, leaving them untouched, when the road does not
/// take the file.
bool loadWhole(const std::string& path, std::shared_ptr<TiledImageGPU>& gpu,
               const std::function<void(unsigned width, unsigned height)>& whileDecoding = {},
               std::shared_ptr<TiledImageCPU>* cpu = nullptr)
{
    StreamedJPEGLoader::Load::Options options;
    options.cpuCopy = cpu != nullptr;
    options.whileDecoding = whileDecoding;
    StreamedJPEGLoader::Load load(path, std::move(options));
    if (stepToTheEnd(load) != StreamedJPEGLoader::Load::Progress::LOADED)
        return false;
    if (cpu)
        *cpu = load.takeCPU();
    gpu = load.takeGPU();
    return true;
}

std::uint8_t component(unsigned x, unsigned y, int c)
{
    return static_cast<std::uint8_t>((x * (3 + c) + y * (5 - c) + ((x / 7) ^ (y / 5)) * 17) & 0xFF);
}

class StreamedJPEGLoaderGLTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        GLContextFixture::SetUp();
        folder = std::filesystem::temp_directory_path() / ("lumaret-streamed-jpeg-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        GLContextFixture::TearDown();
    }

    /// A colour (or grey) picture saved by FreeImage with the given flags.
    std::string writeJPEG(const std::string& name, unsigned width, unsigned height, int flags, bool grey = false)
    {
        FIBITMAP* bitmap = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), grey ? 8 : 24);
        if (grey) {
            RGBQUAD* palette = FreeImage_GetPalette(bitmap);
            for (int i = 0; i < 256; ++i)
                palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
        }
        for (unsigned y = 0; y < height; ++y) {
            BYTE* row = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
            for (unsigned x = 0; x < width; ++x) {
                if (grey) {
                    row[x] = component(x, y, 1);
                } else {
                    row[3 * x + FI_RGBA_RED] = component(x, y, 0);
                    row[3 * x + FI_RGBA_GREEN] = component(x, y, 1);
                    row[3 * x + FI_RGBA_BLUE] = component(x, y, 2);
                }
            }
        }
        const std::string path = (folder / name).string();
        EXPECT_TRUE(FreeImage_Save(FIF_JPEG, bitmap, path.c_str(), flags));
        FreeImage_Unload(bitmap);
        return path;
    }

    /// A four-component (CMYK) JPEG written with libjpeg itself.
    std::string writeCMYK(const std::string& name, unsigned width, unsigned height)
    {
        const std::string path = (folder / name).string();
        const std::vector<std::uint8_t> file =
            TestSupport::encodeWithLibjpeg(width, height, 4, JCS_CMYK, {}, [width](unsigned y, std::uint8_t* row) {
                for (unsigned x = 0; x < 4 * width; ++x)
                    row[x] = component(x, y, 3);
            });
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        return path;
    }

    /// Expects `actual` (same size) to hold the same bytes as `expected`,
    /// row by row; the first differing row ends the check.
    static void expectSamePixels(const ImageCPU& actual, const ImageCPU& expected)
    {
        ASSERT_EQ(actual.getWidth(), expected.getWidth());
        ASSERT_EQ(actual.getHeight(), expected.getHeight());
        const std::size_t rowBytes = std::size_t{3} * expected.getWidth();
        for (unsigned y = 0; y < expected.getHeight(); ++y) {
            const std::uint8_t* a = actual.getPixels() + static_cast<std::ptrdiff_t>(y) * actual.getPitch();
            const std::uint8_t* e = expected.getPixels() + static_cast<std::ptrdiff_t>(y) * expected.getPitch();
            ASSERT_TRUE(std::equal(a, a + rowBytes, e)) << "row " << y;
        }
    }

    /// Expects every pixel of every GPU tile, borders included, that lies in
    /// the picture to equal the general loader's pixel there.
    static void expectTilesHold(TiledImageGPU& gpu, const ImageCPU& expected)
    {
        TiledImageCPU readBack(gpu);
        for (std::uint32_t i = 0; i < readBack.getTileCount(); ++i) {
            std::uint32_t column = 0;
            std::uint32_t row = 0;
            readBack.calc2DIndices(i, &column, &row);
            auto* tile = dynamic_cast<ImageCPU*>(readBack.peekTile(i).get());
            ASSERT_NE(tile, nullptr);
            ASSERT_EQ(tile->getPixelFormat(), PF_BGR);
            for (unsigned ly = 0; ly < tile->getHeight(); ++ly) {
                const unsigned y = row * readBack.getStepY() + ly;
                for (unsigned lx = 0; lx < tile->getWidth(); ++lx) {
                    const unsigned x = column * readBack.getStepX() + lx;
                    if (x >= expected.getWidth() || y >= expected.getHeight())
                        continue;
                    const std::uint8_t* a =
                        tile->getPixels() + static_cast<std::ptrdiff_t>(ly) * tile->getPitch() + 3 * lx;
                    const std::uint8_t* e =
                        expected.getPixels() + static_cast<std::ptrdiff_t>(y) * expected.getPitch() + 3 * x;
                    ASSERT_TRUE(std::equal(a, a + 3, e)) << "tile " << i << " local (" << lx << ", " << ly << ")";
                }
            }
        }
    }

    /// Expects every pixel of every GPU tile, borders included, to be the
    /// general loader's pixel there, and past the picture's right and top
    /// edges the nearest edge pixel (coordinates clamped).
    static void expectTilesHoldWithEdges(TiledImageGPU& gpu, const ImageCPU& expected)
    {
        TiledImageCPU readBack(gpu);
        for (std::uint32_t i = 0; i < readBack.getTileCount(); ++i) {
            std::uint32_t column = 0;
            std::uint32_t row = 0;
            readBack.calc2DIndices(i, &column, &row);
            auto* tile = dynamic_cast<ImageCPU*>(readBack.peekTile(i).get());
            ASSERT_NE(tile, nullptr);
            for (unsigned ly = 0; ly < tile->getHeight(); ++ly) {
                const unsigned y = std::min(row * readBack.getStepY() + ly, expected.getHeight() - 1);
                for (unsigned lx = 0; lx < tile->getWidth(); ++lx) {
                    const unsigned x = std::min(column * readBack.getStepX() + lx, expected.getWidth() - 1);
                    const std::uint8_t* a =
                        tile->getPixels() + static_cast<std::ptrdiff_t>(ly) * tile->getPitch() + 3 * lx;
                    const std::uint8_t* e =
                        expected.getPixels() + static_cast<std::ptrdiff_t>(y) * expected.getPitch() + 3 * x;
                    ASSERT_TRUE(std::equal(a, a + 3, e)) << "tile " << i << " local (" << lx << ", " << ly << ")";
                }
            }
        }
    }

    std::filesystem::path folder;
};

TEST_F(StreamedJPEGLoaderGLTest, Load_GivesTheGeneralLoadersPixelsInBothTiledImages)
{
    struct Row
    {
        const char* name;
        unsigned width, height;
        int flags;
    };
    const Row rows[] = {
        {"baseline 1 x 1", 1, 1, 90},
        {"baseline odd, 4:2:0", 37, 23, 90},
        {"progressive odd, 4:2:0", 45, 31, 90 | JPEG_PROGRESSIVE},
        {"progressive 4:2:2", 50, 19, 95 | JPEG_PROGRESSIVE | JPEG_SUBSAMPLING_422},
        {"baseline 4:4:4", 33, 40, 80 | JPEG_SUBSAMPLING_444},
        // Past one tile in both directions and past one band of rows.
        {"progressive across tiles", 1030, 1050, 85 | JPEG_PROGRESSIVE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = writeJPEG("picture.jpg", row.width, row.height, row.flags);
        std::shared_ptr<TiledImageCPU> cpu;
        std::shared_ptr<TiledImageGPU> gpu;
        ASSERT_TRUE(loadWhole(path, gpu, {}, &cpu));
        ASSERT_TRUE(cpu && gpu);
        ImageCPU expected(path);
        ASSERT_EQ(expected.getPixelFormat(), PF_BGR);
        EXPECT_EQ(cpu->getPixelFormat(), PF_BGR);
        EXPECT_EQ(gpu->getPixelFormat(), PF_BGR);
        EXPECT_EQ(cpu->getPixelElementType(), PET_UINT8);
        EXPECT_EQ(cpu->getColourSpace(), expected.getColourSpace());
        EXPECT_EQ(cpu->getStepX(), 1022u);
        EXPECT_EQ(cpu->getOverlap(), 2u);

        ImageCPU fromCPU(row.width, row.height, PF_BGR, PET_UINT8, nullptr);
        fromCPU.copy(*cpu);
        expectSamePixels(fromCPU, expected);
        expectTilesHold(*gpu, expected);
    }
}

// The form without a CPU copy uploads each band into the parts of the tiles
// it covers: bands that straddle two tile rows (their shared border rows),
// tiles one pixel wider or taller than the rest of the picture (a pixel past
// the picture, which repeats its edge), and pictures of one band or one tile.
TEST_F(StreamedJPEGLoaderGLTest, LoadWithoutCPUCopy_GivesTheGeneralLoadersPixelsInEveryTile)
{
    struct Row
    {
        const char* name;
        unsigned width, height;
        int flags;
    };
    const Row rows[] = {
        {"baseline 1 x 1", 1, 1, 90},
        {"progressive odd, 4:2:0", 45, 31, 90 | JPEG_PROGRESSIVE},
        {"baseline one pixel past a tile's own part", 1023, 1023, 90 | JPEG_SUBSAMPLING_444},
        {"progressive two tiles and a sliver", 2045, 130, 85 | JPEG_PROGRESSIVE},
        {"baseline tall, bands across tile rows", 40, 2300, 90 | JPEG_SUBSAMPLING_422},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = writeJPEG("picture.jpg", row.width, row.height, row.flags);
        std::shared_ptr<TiledImageGPU> gpu;
        unsigned toldWidth = 0;
        unsigned toldHeight = 0;
        ASSERT_TRUE(loadWhole(path, gpu, [&](unsigned w, unsigned h) {
            toldWidth = w;
            toldHeight = h;
        }));
        ASSERT_TRUE(gpu);
        EXPECT_EQ(toldWidth, row.width);
        EXPECT_EQ(toldHeight, row.height);
        ImageCPU expected(path);
        EXPECT_EQ(gpu->getWidth(), row.width);
        EXPECT_EQ(gpu->getHeight(), row.height);
        EXPECT_EQ(gpu->getPixelFormat(), PF_BGR);
        EXPECT_EQ(gpu->getPixelElementType(), PET_UINT8);
        EXPECT_EQ(gpu->getColourSpace(), expected.getColourSpace());
        EXPECT_EQ(gpu->getStepX(), 1022u);
        EXPECT_EQ(gpu->getOverlap(), 2u);
        expectTilesHoldWithEdges(*gpu, expected);
    }
}

// A photograph whose Exif orientation turns or mirrors its rows loads
// upright, with the copy in main memory and without: the picture's size is
// the upright one from the start (the work for the meantime is told it), and
// the tiles hold the general loader's upright pixels, the fixture's blocks
// where they belong; also for a file of several scans, and for pictures
// across tiles and bands.
TEST_F(StreamedJPEGLoaderGLTest, Load_GivesEveryOrientationUpright)
{
    namespace Picture = TestSupport::OrientedPicture;
    struct Row
    {
        std::string name;
        unsigned tag;
        bool progressive;
        unsigned block;
    };
    std::vector<Row> rows;
    for (unsigned tag = 1; tag <= 8; ++tag)
        rows.push_back({"orientation " + std::to_string(tag), tag, false, Picture::kBlock});
    rows.push_back({"orientation 6, progressive", 6, true, Picture::kBlock});
    rows.push_back({"orientation 6 across tiles and bands", 6, false, 400});
    rows.push_back({"orientation 7 across tiles and bands", 7, false, 400});
    rows.push_back({"orientation 8, progressive, across tiles", 8, true, 360});
    rows.push_back({"orientation 3 across tiles and bands", 3, false, 400});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = (folder / "oriented.jpg").string();
        const std::vector<std::uint8_t> file = Picture::jpeg(row.tag, row.progressive, row.block);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        const unsigned width = 3 * row.block, height = 2 * row.block;
        const ImageCPU expected(path);
        ASSERT_EQ(expected.getWidth(), width);
        ASSERT_EQ(expected.getHeight(), height);
        for (unsigned by = 0; by < 2; ++by)
            for (unsigned bx = 0; bx < 3; ++bx) {
                // Rows bottom-up, blue first.
                const unsigned x = bx * row.block + row.block / 2, y = by * row.block + row.block / 2;
                const std::uint8_t* p =
                    expected.getPixels() + static_cast<std::ptrdiff_t>(height - 1 - y) * expected.getPitch() + 3 * x;
                const Picture::Colour want = Picture::kBlocks[by][bx];
                EXPECT_NEAR(p[2], want.red, 6) << "block " << bx << ", " << by;
                EXPECT_NEAR(p[1], want.green, 6) << "block " << bx << ", " << by;
                EXPECT_NEAR(p[0], want.blue, 6) << "block " << bx << ", " << by;
            }
        for (const bool withCopy : {true, false}) {
            SCOPED_TRACE(withCopy ? "with the copy" : "without the copy");
            std::shared_ptr<TiledImageCPU> cpu;
            std::shared_ptr<TiledImageGPU> gpu;
            unsigned toldWidth = 0, toldHeight = 0;
            ASSERT_TRUE(loadWhole(
                path, gpu,
                [&](unsigned w, unsigned h) {
                    toldWidth = w;
                    toldHeight = h;
                },
                withCopy ? &cpu : nullptr));
            ASSERT_TRUE(gpu);
            EXPECT_EQ(toldWidth, width);
            EXPECT_EQ(toldHeight, height);
            EXPECT_EQ(gpu->getWidth(), width);
            EXPECT_EQ(gpu->getHeight(), height);
            expectTilesHoldWithEdges(*gpu, expected);
            if (withCopy) {
                ASSERT_TRUE(cpu);
                ImageCPU fromCPU(width, height, PF_BGR, PET_UINT8, nullptr);
                fromCPU.copy(*cpu);
                expectSamePixels(fromCPU, expected);
            }
        }
    }
}

// With the reduced levels made as the bands come: level 0 is the general
// loader's picture as without them, and every level made while loading (those
// made from a level of even size) holds what the levels made at once from the
// whole picture hold, and counts as valid; smaller ones are made when read.
TEST_F(StreamedJPEGLoaderGLTest, ReducedLevelsMadeBandByBandAreThoseOfTheWholePicture)
{
    struct Row
    {
        const char* name;
        unsigned width, height;
        int flags;
        std::uint32_t levelsMade;
    };
    const Row rows[] = {
        {"progressive 4:2:0, levels 1 and 2 even", 1100, 620, 90 | JPEG_PROGRESSIVE, 2},
        {"baseline tall, bands across tile rows", 40, 2300, 90 | JPEG_SUBSAMPLING_422, 2},
        {"progressive across tiles, level 1 odd", 1030, 1050, 85 | JPEG_PROGRESSIVE, 1},
        {"baseline odd, no level made", 45, 31, 90, 0},
        {"progressive in one band, every level made", 64, 96, 90 | JPEG_PROGRESSIVE, 4},
        {"baseline wider than a refresh takes at once", 4200, 520, 90, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = writeJPEG("picture.jpg", row.width, row.height, row.flags);
        StreamedJPEGLoader::Load::Options options;
        options.reducedLevels = true;
        StreamedJPEGLoader::Load load(path, options);
        StreamedJPEGLoader::Load::Progress progress;
        progress = stepToTheEnd(load);
        ASSERT_EQ(progress, StreamedJPEGLoader::Load::Progress::LOADED);
        const std::shared_ptr<MipMappedImage> mip = load.takeMipMapped();
        const std::shared_ptr<TiledImageGPU> gpu = load.takeGPU();
        ASSERT_TRUE(mip && gpu);
        EXPECT_EQ(mip->getLevel0(), gpu);
        EXPECT_EQ(mip->getValidUpTo(), row.levelsMade);
        ImageCPU expected(path);
        expectTilesHoldWithEdges(*gpu, expected);

        TiledImageCPU expectedTiles(expected);
        MipMappedImage whole(std::make_shared<TiledImageGPU>(expectedTiles));
        const std::uint32_t last = std::min<std::uint32_t>(row.levelsMade + 1, mip->getMipmapCount() - 1);
        for (std::uint32_t level = 1; level <= last; ++level) {
            SCOPED_TRACE(level);
            TiledImageCPU made(dynamic_cast<TiledImageGPU&>(*mip->getMipmap(level, TA_READ)));
            TiledImageCPU wanted(dynamic_cast<TiledImageGPU&>(*whole.getMipmap(level, TA_READ)));
            ImageCPU a(made.getWidth(), made.getHeight(), PF_BGR, PET_UINT8, nullptr);
            ImageCPU b(wanted.getWidth(), wanted.getHeight(), PF_BGR, PET_UINT8, nullptr);
            a.copy(made);
            b.copy(wanted);
            expectSamePixels(a, b);
        }
    }
}

// A caller that takes over a load read ahead of it gives its own work for
// the decoder's wait: that work runs once, with the picture's size, before
// the load ends, and the work given at the start never runs.
TEST_F(StreamedJPEGLoaderGLTest, WorkGivenAfterTheStartRunsOnceInsteadOfTheFirst)
{
    struct Row
    {
        const char* name;
        unsigned width, height;
        int flags;
    };
    const Row rows[] = {
        {"progressive across tiles", 1030, 1050, 85 | JPEG_PROGRESSIVE},
        {"baseline odd", 45, 31, 90},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = writeJPEG("picture.jpg", row.width, row.height, row.flags);
        int firstRuns = 0;
        std::vector<std::pair<unsigned, unsigned>> laterRuns;
        StreamedJPEGLoader::Load::Options options;
        options.cpuCopy = true;
        options.whileDecoding = [&](unsigned, unsigned) { ++firstRuns; };
        StreamedJPEGLoader::Load load(path, options);
        load.setWhileDecoding([&](unsigned width, unsigned height) { laterRuns.emplace_back(width, height); });
        StreamedJPEGLoader::Load::Progress progress;
        progress = stepToTheEnd(load);
        ASSERT_EQ(progress, StreamedJPEGLoader::Load::Progress::LOADED);
        EXPECT_EQ(firstRuns, 0);
        ASSERT_EQ(laterRuns.size(), 1u);
        EXPECT_EQ(laterRuns[0], std::make_pair(row.width, row.height));
        ImageCPU expected(path);
        ImageCPU fromCPU(row.width, row.height, PF_BGR, PET_UINT8, nullptr);
        fromCPU.copy(*load.takeCPU());
        expectSamePixels(fromCPU, expected);
    }
}

// A file of several scans, whose decoder holds the whole picture's
// coefficients until its last row, with the copy in main memory: while the
// decoder holds them the steps make no texture and run no work for the
// meantime (the output's tiles); both come once the reading has ended, the
// textures from the copy. A file of one scan gives the time of its decode
// to that work as before.
TEST_F(StreamedJPEGLoaderGLTest, TheWorkForTheMeantimeWaitsForADecoderThatHoldsTheWholePicture)
{
    using Progress = StreamedJPEGLoader::Load::Progress;
    struct Row
    {
        const char* name;
        int flags;
        bool workWhileDecoding;
    };
    const Row rows[] = {
        {"several scans", 85 | JPEG_PROGRESSIVE, false},
        {"one scan", 85, true},
    };
    // Past one tile in both directions and past one band of rows.
    const unsigned width = 1030;
    const unsigned height = 1050;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = writeJPEG("picture.jpg", width, height, row.flags);
        // The reading is held before its first band of rows: the decoder has
        // read every scan by then.
        ReadGate gate;
        std::atomic<int> calls{0};
        StreamedJPEGLoader::Load::Options options;
        options.cpuCopy = true;
        options.reducedLevels = true;
        options.beforeRead = [&calls, held = gate.hook()] {
            if (calls++ == 1)
                held();
        };
        std::vector<bool> readingEndedAtWork;
        StreamedJPEGLoader::Load* running = nullptr;
        options.whileDecoding = [&](unsigned w, unsigned h) {
            EXPECT_EQ(w, width);
            EXPECT_EQ(h, height);
            readingEndedAtWork.push_back(running->readerEnded());
        };
        StreamedJPEGLoader::Load load(path, options);
        running = &load;
        ASSERT_TRUE(gate.waitUntilHeld(1, std::chrono::minutes(1)));
        // Everything the steps find to do while the decoder holds its rows.
        while (load.hasWorkNow())
            ASSERT_EQ(load.step(std::chrono::hours(1)), Progress::RUNNING);
        EXPECT_EQ(!readingEndedAtWork.empty(), row.workWhileDecoding);

        gate.open();
        Progress progress;
        progress = stepToTheEnd(load);
        ASSERT_EQ(progress, Progress::LOADED);
        ASSERT_EQ(readingEndedAtWork.size(), 1u);
        EXPECT_EQ(readingEndedAtWork[0], !row.workWhileDecoding);
        const std::shared_ptr<MipMappedImage> mip = load.takeMipMapped();
        const std::shared_ptr<TiledImageGPU> gpu = load.takeGPU();
        ASSERT_TRUE(mip && gpu && load.takeCPU());
        EXPECT_EQ(mip->getLevel0(), gpu);
        expectTilesHoldWithEdges(*gpu, ImageCPU(path));
    }
}

TEST_F(StreamedJPEGLoaderGLTest, TheDecodeGivesUpOnceItStallsForTheLastLimitItWasGiven)
{
    // A load read ahead of its open takes the open's stall limit once the
    // open takes it over: the limit given last counts, not one fixed when
    // the load was made. The reading is held before its first band of rows
    // for a while, as a disk that stops answering holds it.
    using Clock = std::chrono::steady_clock;
    using Progress = StreamedJPEGLoader::Load::Progress;
    struct Row
    {
        const char* name;
        Clock::duration atFirst;
        Clock::duration movedTo; // zero: not moved
        Progress expected;
    };
    const Row rows[] = {
        {"shorter than the stall when made, made longer", std::chrono::milliseconds(50), std::chrono::hours(1),
         Progress::LOADED},
        {"longer when made, made shorter", std::chrono::hours(1), std::chrono::milliseconds(50), Progress::NOT_TAKEN},
        {"shorter when made and not changed", std::chrono::milliseconds(50), Clock::duration::zero(),
         Progress::NOT_TAKEN},
    };
    const std::string path = writeJPEG("picture.jpg", 300, 200, 85 | JPEG_PROGRESSIVE);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ReadGate gate;
        std::atomic<int> calls{0};
        StreamedJPEGLoader::Load::Options options;
        options.stallLimit = row.atFirst;
        // Runs before the file is opened, then before each band of rows.
        options.beforeRead = [&calls, held = gate.hook()] {
            if (calls++ == 1)
                held();
        };
        StreamedJPEGLoader::Load load(path, options);
        ASSERT_TRUE(gate.waitUntilHeld(1, std::chrono::minutes(1)));
        if (row.movedTo != Clock::duration::zero())
            load.setStallLimit(row.movedTo);
        // The stall, past the short limit: the decoder's stall limit runs on
        // the steady clock, and a sleep never ends early, so the reading is
        // held at least four times the short limit on any machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        gate.open();
        EXPECT_EQ(stepToTheEnd(load), row.expected);
    }
}

// A height that is an exact multiple of the tile step: the last band ends
// where a tile row's own part ends, and the rows above it are only the top
// tiles' borders. Both forms give the tiles the general loader makes from the
// same file, borders included, byte for byte.
TEST_F(StreamedJPEGLoaderGLTest, HeightsOfWholeTileStepsGiveTheGeneralLoadersTiles)
{
    struct Row
    {
        const char* name;
        unsigned width, height;
        int flags;
    };
    const Row rows[] = {
        {"baseline one step tall", 40, 1022, 90},
        {"progressive two steps tall", 37, 2044, 85 | JPEG_PROGRESSIVE},
        {"baseline one step wide and two tall", 1022, 2044, 90 | JPEG_SUBSAMPLING_444},
    };
    for (const Row& row : rows) {
        for (const bool withCPUCopy : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (withCPUCopy ? ", with the CPU copy" : ", GPU only"));
            const std::string path = writeJPEG("picture.jpg", row.width, row.height, row.flags);
            std::shared_ptr<TiledImageCPU> cpu;
            std::shared_ptr<TiledImageGPU> gpu;
            ASSERT_TRUE(withCPUCopy ? loadWhole(path, gpu, {}, &cpu) : loadWhole(path, gpu));
            ASSERT_TRUE(gpu);

            ImageCPU flat(path);
            TiledImageCPU generalCPU(flat);
            TiledImageGPU generalGPU(generalCPU);
            TiledImageCPU expected(generalGPU);
            TiledImageCPU actual(*gpu);
            ASSERT_EQ(actual.getTileCount(), expected.getTileCount());
            EXPECT_EQ(actual.getStepY(), expected.getStepY());
            if (withCPUCopy) {
                ASSERT_TRUE(cpu);
                ASSERT_EQ(cpu->getTileCount(), generalCPU.getTileCount());
            }
            for (std::uint32_t i = 0; i < expected.getTileCount(); ++i) {
                auto* want = dynamic_cast<ImageCPU*>(expected.peekTile(i).get());
                auto* got = dynamic_cast<ImageCPU*>(actual.peekTile(i).get());
                ASSERT_TRUE(want && got);
                ASSERT_EQ(got->getWidth(), want->getWidth()) << "tile " << i;
                ASSERT_EQ(got->getHeight(), want->getHeight()) << "tile " << i;
                {
                    SCOPED_TRACE("GPU tile " + std::to_string(i));
                    expectSamePixels(*got, *want);
                }
                if (withCPUCopy) {
                    SCOPED_TRACE("CPU tile " + std::to_string(i));
                    // Read as any user of the copy reads it: stale borders
                    // are refreshed on the way.
                    std::uint32_t column = 0;
                    std::uint32_t tileRow = 0;
                    expected.calc2DIndices(i, &column, &tileRow);
                    const auto cpuWantTile = generalCPU.getTile(column, tileRow, TA_READ);
                    const auto cpuGotTile = cpu->getTile(column, tileRow, TA_READ);
                    auto* cpuWant = dynamic_cast<ImageCPU*>(cpuWantTile.get());
                    auto* cpuGot = dynamic_cast<ImageCPU*>(cpuGotTile.get());
                    ASSERT_TRUE(cpuWant && cpuGot);
                    expectSamePixels(*cpuGot, *cpuWant);
                }
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
    }
}

TEST_F(StreamedJPEGLoaderGLTest, Load_LeavesOtherFilesToTheGeneralLoader)
{
    const std::string good = writeJPEG("good.jpg", 64, 48, 90);
    std::ifstream in(good, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string truncated = (folder / "truncated.jpg").string();
    std::ofstream(truncated, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    const std::string png = (folder / "picture.png").string();
    {
        FIBITMAP* bitmap = FreeImage_Allocate(8, 8, 24);
        FreeImage_Save(FIF_PNG, bitmap, png.c_str(), 0);
        FreeImage_Unload(bitmap);
    }

    struct Row
    {
        const char* name;
        std::string path;
    };
    const Row rows[] = {
        {"grey", writeJPEG("grey.jpg", 20, 10, 90, true)},
        {"CMYK", writeCMYK("cmyk.jpg", 20, 10)},
        {"truncated", truncated},
        {"not a JPEG", png},
        {"missing", (folder / "missing.jpg").string()},
        {"a folder", folder.string()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::shared_ptr<TiledImageCPU> cpu;
        std::shared_ptr<TiledImageGPU> gpu;
        EXPECT_FALSE(loadWhole(row.path, gpu, {}, &cpu));
        EXPECT_FALSE(cpu);
        EXPECT_FALSE(gpu);
    }
}
TEST_F(StreamedJPEGLoaderGLTest, LoadWithoutCPUCopy_LeavesOtherFilesToTheGeneralLoader)
{
    const std::string good = writeJPEG("good.jpg", 300, 200, 90 | JPEG_PROGRESSIVE);
    std::ifstream in(good, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string truncated = (folder / "truncated.jpg").string();
    std::ofstream(truncated, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() * 3 / 4));

    struct Row
    {
        const char* name;
        std::string path;
    };
    const Row rows[] = {
        {"grey", writeJPEG("grey.jpg", 20, 10, 90, true)},
        {"CMYK", writeCMYK("cmyk.jpg", 20, 10)},
        {"truncated progressive", truncated},
        {"missing", (folder / "missing.jpg").string()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::shared_ptr<TiledImageGPU> gpu;
        bool told = false;
        EXPECT_FALSE(loadWhole(row.path, gpu, [&](unsigned, unsigned) { told = true; }));
        EXPECT_FALSE(gpu);
        // A file refused from its header never tells its size; a damaged one
        // may, as long as the damage is not read yet.
        if (row.name != std::string("truncated progressive")) {
            EXPECT_FALSE(told);
        }
    }
}

/// A figure of this process's memory from /proc/self/status, in bytes.
std::uint64_t statusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stoull(line.substr(std::string(key).size())) * 1024;
    }
    return 0;
}

TEST_F(StreamedJPEGLoaderGLTest, Load_RefusesAPaddedProgressiveFileWithoutTakingItsPictureMemory)
{
    // A small progressive file made to claim 16000 x 16000 and padded with
    // comments to 4 MB: more than a byte per 64 pixels of file, but hardly any
    // picture data. Decoding it would take gigabytes of coefficients.
    const std::string small = writeJPEG("small.jpg", 64, 48, 90 | JPEG_PROGRESSIVE);
    std::ifstream in(small, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t frame = 2;
    while (frame + 9 < bytes.size() && !(bytes[frame] == 0xFF && bytes[frame + 1] == 0xC2))
        ++frame;
    ASSERT_LT(frame + 9, bytes.size());
    for (std::size_t at : {frame + 5, frame + 7}) { // height, width
        bytes[at] = 16000 >> 8;
        bytes[at + 1] = 16000 & 0xFF;
    }
    std::vector<std::uint8_t> padded(bytes.begin(), bytes.begin() + 2);
    while (padded.size() < 4000000) {
        padded.insert(padded.end(), {0xFF, 0xFE, 0xFF, 0xFF});
        padded.resize(padded.size() + 0xFFFD, 'x');
    }
    padded.insert(padded.end(), bytes.begin() + 2, bytes.end());
    ASSERT_GE(padded.size() * 64, std::uint64_t{16000} * 16000);
    const std::string path = (folder / "padded.jpg").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(padded.data()), static_cast<std::streamsize>(padded.size()));

    EXPECT_FALSE(StreamedJPEGLoader::takesHeader(padded.data(), padded.size()));
    // The peak of this process's resident memory, from here.
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    // The peak now starts at the resident size (give or take what the
    // reading itself touches).
    const std::uint64_t before = statusBytes("VmHWM:");
    ASSERT_LT(before, statusBytes("VmRSS:") + (std::uint64_t{16} << 20)) << "the peak could not be reset";
    std::shared_ptr<TiledImageCPU> cpu;
    std::shared_ptr<TiledImageGPU> gpu;
    EXPECT_FALSE(loadWhole(path, gpu, {}, &cpu));
    EXPECT_FALSE(gpu);
    EXPECT_LT(statusBytes("VmHWM:") - before, std::uint64_t{64} << 20);
}

// A decode that is stopped (or finds the file damaged) early lets the copy in
// main memory go, and its reading end, before the load answers that it does
// not take the file: whatever reads the file next never finds that copy still
// held.
TEST_F(StreamedJPEGLoaderGLTest, AnEarlyEndOfTheDecodeLetsTheCopyInMemoryGoBeforeTheAnswer)
{
    // 4096 x 4096: a copy of 48 MiB in 16 tiles, made resident page by page
    // on a thread of its own from the header on.
    constexpr unsigned kSide = 4096;
    const std::string whole = writeJPEG("whole.jpg", kSide, kSide, 90);
    std::ifstream in(whole, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Its first thirtieth: the decode warns within the first bands.
    const std::string damaged = (folder / "damaged.jpg").string();
    std::ofstream(damaged, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 30));

    struct Row
    {
        const char* name;
        std::string path;
        bool stopAtFirstBand;
    };
    const Row rows[] = {
        {"stopped before its first band", whole, true},
        {"damaged in its first bands", damaged, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t bitmapsBefore = BitmapMemory::liveCount();
        std::atomic<StreamedJPEGLoader::Load*> self{nullptr};
        std::atomic<int> reads{0};
        StreamedJPEGLoader::Load::Options options;
        options.cpuCopy = true;
        // Called before the file is opened, then before each band.
        options.beforeRead = [&] {
            if (++reads == 2 && row.stopAtFirstBand) {
                while (!self)
                    std::this_thread::yield();
                self.load()->stop();
            }
        };
        StreamedJPEGLoader::Load load(row.path, options);
        self = &load;
        StreamedJPEGLoader::Load::Progress progress;
        progress = stepToTheEnd(load);
        EXPECT_EQ(progress, StreamedJPEGLoader::Load::Progress::NOT_TAKEN);
        EXPECT_TRUE(load.readerEnded());
        // The copy's 16 tiles are gone (a few bands of rows may still be
        // kept until the load goes).
        EXPECT_LT(BitmapMemory::liveCount(), bitmapsBefore + 16) << "the copy is still held";
        EXPECT_FALSE(load.takeCPU());
        EXPECT_FALSE(load.takeGPU());
    }
}

// Each step does what is ready piece by piece within its budget: with none,
// one piece (a tile's texture, a band's rows into one tile column), so that a
// picture many tiles wide never holds the OpenGL thread for a band's whole
// width.
TEST_F(StreamedJPEGLoaderGLTest, AStepWithoutTimeDoesOnePieceAndTheLoadStillGivesThePicture)
{
    // Three tiles wide and two high; three bands of rows.
    const std::string path = writeJPEG("wide.jpg", 2100, 300, 90);
    StreamedJPEGLoader::Load::Options options;
    options.cpuCopy = true;
    StreamedJPEGLoader::Load load(path, options);
    StreamedJPEGLoader::Load::Progress progress;
    int stepsWithWork = 0;
    for (;;) {
        const bool work = load.hasWorkNow();
        progress = load.step(std::chrono::steady_clock::duration::zero());
        if (progress != StreamedJPEGLoader::Load::Progress::RUNNING)
            break;
        if (work)
            ++stepsWithWork;
        else
            // Nothing tells of the next band; the window looks again at its
            // timer's next tick.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(progress, StreamedJPEGLoader::Load::Progress::LOADED);
    // At least the three textures and a piece per tile column of each band.
    EXPECT_GE(stepsWithWork, 3 + 3 * 3);
    const std::shared_ptr<TiledImageGPU> gpu = load.takeGPU();
    ASSERT_TRUE(gpu);
    EXPECT_EQ(gpu->getTileCount(), 3u);
    ImageCPU expected(path);
    expectTilesHold(*gpu, expected);
}

TEST_F(StreamedJPEGLoaderGLTest, TakesHeader_AcceptsWhatLoadAccepts)
{
    const std::string good = writeJPEG("good.jpg", 300, 200, 90 | JPEG_PROGRESSIVE);
    std::ifstream in(good, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(StreamedJPEGLoader::takesHeader(bytes.data(), bytes.size()));
    const std::string grey = writeJPEG("grey.jpg", 20, 10, 90, true);
    std::ifstream greyIn(grey, std::ios::binary);
    const std::vector<std::uint8_t> greyBytes((std::istreambuf_iterator<char>(greyIn)),
                                              std::istreambuf_iterator<char>());
    EXPECT_FALSE(StreamedJPEGLoader::takesHeader(greyBytes.data(), greyBytes.size()));
}
} // namespace
