// The open's road for files the streamed JPEG loader does not take: the
// decoded picture is split into tiles while it is given back, and the tiles
// hold exactly what a plain decode holds, for every kind of picture; an open
// that is cancelled, superseded or let go ends its decoder process at once.
#include "GUI/project/ImageFileRoads.h"
#include "GUI/project/ImageOpen.h"
#include "GUI/project/ImageOpenTarget.h"
#include "support/StandInDecoder.h"
#include "foundation/BitmapMemory.h"
#include "foundation/ImageCPU.h"
#include "foundation/TiledImageCPU.h"

#include <FreeImage.h>
#include <signal.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
using namespace ProcessingEngine;
namespace fs = std::filesystem;

struct Kind
{
    const char* name;
    FREE_IMAGE_TYPE type;
    int bitsPerPixel;
    FREE_IMAGE_FORMAT format;
    int flags;
    bool colourPalette;
    /// Two tile columns, or one narrow one where the kind's rows add nothing
    /// but decoding time.
    unsigned width;
};

const Kind kKinds[] = {
    {"grey 8-bit PNG", FIT_BITMAP, 8, FIF_PNG, PNG_Z_BEST_SPEED, false, 37},
    {"palette PNG", FIT_BITMAP, 8, FIF_PNG, PNG_Z_BEST_SPEED, true, 1030},
    {"RGB PNG", FIT_BITMAP, 24, FIF_PNG, PNG_Z_BEST_SPEED, false, 37},
    {"RGBA PNG", FIT_BITMAP, 32, FIF_PNG, PNG_Z_BEST_SPEED, false, 1030},
    {"RGB BMP", FIT_BITMAP, 24, FIF_BMP, 0, false, 37},
    {"grey 16-bit PNG", FIT_UINT16, 16, FIF_PNG, PNG_Z_BEST_SPEED, false, 37},
    {"RGB 16-bit PNG", FIT_RGB16, 48, FIF_PNG, PNG_Z_BEST_SPEED, false, 37},
    {"RGBA 16-bit TIFF", FIT_RGBA16, 64, FIF_TIFF, TIFF_NONE, false, 37},
    {"grey float TIFF", FIT_FLOAT, 32, FIF_TIFF, TIFF_NONE, false, 37},
    {"RGB float TIFF", FIT_RGBF, 96, FIF_TIFF, TIFF_NONE, false, 37},
};

/// A value for every component that differs from its neighbours' in a way
/// no filter or predictor of the formats makes regular.
std::uint32_t varied(std::uint32_t x, std::uint32_t y, std::uint32_t component)
{
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ component * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 13);
}

/// A picture of the kind, every component set from `varied`.
BitmapMemory::Pointer makePicture(const Kind& kind, unsigned width, unsigned height)
{
    BitmapMemory::Pointer bitmap(
        FreeImage_AllocateT(kind.type, static_cast<int>(width), static_cast<int>(height), kind.bitsPerPixel));
    if (!bitmap)
        return nullptr;
    if (kind.colourPalette) {
        RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
        for (std::uint32_t i = 0; i < 256; ++i) {
            palette[i].rgbRed = static_cast<BYTE>(varied(i, 0, 0));
            palette[i].rgbGreen = static_cast<BYTE>(varied(i, 0, 1));
            palette[i].rgbBlue = static_cast<BYTE>(varied(i, 0, 2));
        }
    }
    const bool floating = kind.type == FIT_FLOAT || kind.type == FIT_RGBF;
    const unsigned componentBytes = kind.type == FIT_BITMAP ? 1u : floating ? 4u : 2u;
    const unsigned components = static_cast<unsigned>(kind.bitsPerPixel) / 8 / componentBytes;
    for (unsigned y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x) {
            for (unsigned c = 0; c < components; ++c) {
                BYTE* at = row + (x * components + c) * componentBytes;
                const std::uint32_t v = varied(x, y, c);
                if (floating) {
                    const float f = static_cast<float>(v % 4096) / 4095.0f;
                    std::memcpy(at, &f, sizeof f);
                } else if (componentBytes == 2) {
                    const auto s = static_cast<std::uint16_t>(v);
                    std::memcpy(at, &s, sizeof s);
                } else {
                    *at = static_cast<BYTE>(v);
                }
            }
        }
    }
    return bitmap;
}

/// Every tile, its borders included (those are refreshed from the
/// neighbouring tiles after the source is gone), holds the plain decode's
/// pixels.
void expectTilesHold(TiledImageCPU& tiled, const ImageCPU& plain)
{
    ASSERT_EQ(tiled.getWidth(), plain.getWidth());
    ASSERT_EQ(tiled.getHeight(), plain.getHeight());
    ASSERT_EQ(tiled.getPixelFormat(), plain.getPixelFormat());
    ASSERT_EQ(tiled.getPixelElementType(), plain.getPixelElementType());
    ASSERT_EQ(tiled.getColumns(), plain.getWidth() > 1024 ? 2u : 1u);
    ASSERT_EQ(tiled.getRows(), 2u);
    for (std::uint32_t index = 0; index < tiled.getTileCount(); ++index) {
        auto& tile = dynamic_cast<ImageCPU&>(*tiled.getTileByIdx(index, TA_READ));
        const std::uint32_t originX = index % tiled.getColumns() * tiled.getStepX();
        const std::uint32_t originY = index / tiled.getColumns() * tiled.getStepY();
        const std::size_t rowBytes = std::size_t{tile.getWidth()} * tile.getBytesPerPixel();
        unsigned wrongRows = 0;
        for (unsigned y = 0; y < tile.getHeight(); ++y) {
            const std::uint8_t* got = tile.getPixels() + std::size_t{y} * tile.getPitch();
            const std::uint8_t* expected = plain.getPixels() + std::size_t{originY + y} * plain.getPitch() +
                                           std::size_t{originX} * plain.getBytesPerPixel();
            if (std::memcmp(got, expected, rowBytes) != 0 && ++wrongRows == 1)
                ADD_FAILURE() << "tile " << index << " differs first in row " << y;
        }
        EXPECT_EQ(wrongRows, 0u) << "tile " << index;
    }
}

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

TEST_F(ImageFileRoadsTest, TilesHoldWhatAPlainDecodeHoldsForEveryKind)
{
    // Two rows of tiles, the second one short. A narrow picture is copied a
    // row of tiles at a time, the wide RGBA one in strips of 4 MiB (1018
    // rows), the second crossing from one row of tiles to the next; the rows' lengths are no
    // multiple of a page, so a strip ends inside a page the next one reads.
    constexpr unsigned kHeight = 1100;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const unsigned width = kind.width;
        const std::string path = (dir / (std::string(kind.name) + ".img")).string();
        {
            const BitmapMemory::Pointer picture = makePicture(kind, width, kHeight);
            ASSERT_TRUE(picture);
            ASSERT_TRUE(FreeImage_Save(kind.format, picture.get(), path.c_str(), kind.flags));
        }

        ImageCPU plain(path);
        ASSERT_NE(plain.getPixelFormat(), PF_UNKNOWN);
        // The split a decoded picture takes, of a copy (a second decode
        // would give the same and cost as much again)...
        auto source = std::make_unique<ImageCPU>(plain.getWidth(), plain.getHeight(), plain.getPixelFormat(),
                                                 plain.getPixelElementType(), nullptr);
        source->copy(plain);
        TiledImageCPU consumed(std::move(source));
        expectTilesHold(consumed, plain);
        // ... and, for a picture converted on its way in, the open's own road.
        if (kind.colourPalette) {
            const std::shared_ptr<TiledImageCPU> opened = GUI::ImageFileRoads::decodeIntoTiles(path);
            ASSERT_TRUE(opened);
            expectTilesHold(*opened, plain);
        }
    }
}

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
        const BitmapMemory::Pointer picture = makePicture(kKinds[2], 16, 16);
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
