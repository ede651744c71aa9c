/*
 * Encodes rectangles of tiled GPU pictures to JPEG through a byte sink and compares the result,
 * byte for byte, with the same rectangle read into a flat image and encoded in one go.
 * tiledPicture fills a flat CPU image with a pattern, cuts it into CPU tiles and builds the GPU
 * image from those; generalBytes makes the expected bytes. The sink's return value steers the
 * writer: true takes the chunk, false must end the write in a FileSaveException.
 */
#include "foundation/TiledJPEGWriter.h"

#include "foundation/Exception.h"
#include "foundation/FileSaveException.h"
#include "foundation/ImageCPU.h"
#include "foundation/InRAMImageFile.h"
#include "foundation/TiledImageCPU.h"
#include "foundation/TiledImageGPU.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

// The band-by-band JPEG of a tiled GPU image against the general route:
// the rectangle copied into a flat CPU image and encoded by saveToMemory
// must give the same bytes.

namespace
{
using namespace ProcessingEngine;

class TiledJPEGWriterGLTest : public GLContextFixture
{
protected:
    /// A picture of `format` in tiles of 16 x 16 with an overlap of 2.
    static std::shared_ptr<TiledImageGPU> tiledPicture(unsigned width, unsigned height, PixelFormat format)
    {
        ImageCPU flat(width, height, format, PET_UINT8, nullptr);
        for (unsigned y = 0; y < height; ++y) {
            std::uint8_t* row = flat.getPixels() + static_cast<std::ptrdiff_t>(y) * flat.getPitch();
            // The product of i / 5 and y / 3 keeps the rows from being plain shifted copies of
            // each other, so a misplaced row or tile is likely to change the JPEG. Byte 10 of row
            // 6 is 70 + 78 + 2 * 2 = 152.
            for (unsigned i = 0; i < width * flat.getBytesPerPixel(); ++i)
                row[i] = static_cast<std::uint8_t>((i * 7 + y * 13 + (i / 5) * (y / 3)) & 0xFF);
        }
        TiledImageCPU cpu(width, height, format, PET_UINT8, 16, 16, 2, nullptr, nullptr);
        cpu.copy(flat);
        return std::make_shared<TiledImageGPU>(cpu);
    }

    // `format` is that of the flat copy and may differ from the source's, which is how the alpha
    // channel of an RGBA or BGRA source is left out.
    static std::vector<std::uint8_t> generalBytes(TiledImageGPU& source, unsigned x, unsigned y, unsigned width,
                                                  unsigned height, PixelFormat format, int quality)
    {
        ImageCPU flat(width, height, format, PET_UINT8, nullptr);
        ImageCPU::copyFromTiledImageGPU(source, flat, x, y, width, height, 0, 0);
        return CodedImages::bytesOf(*flat.saveToMemory(FIF_JPEG, quality));
    }
};

TEST_F(TiledJPEGWriterGLTest, Write_GivesTheBytesOfTheGeneralRoute)
{
    struct Row
    {
        const char* name;
        unsigned width, height;
        PixelFormat format;
        // The rectangle, within the width and height above: in the second row it spans columns 3
        // to 33 and rows 5 to 41, more than one 16-pixel tile both ways.
        unsigned x, y, w, h;
        int quality;
    };
    const Row rows[] = {
        {"whole BGR, several bands", 40, 50, PF_BGR, 0, 0, 40, 50, 0},
        {"inner rectangle across tile rows", 40, 50, PF_RGB, 3, 5, 31, 37, 90},
        {"RGBA written without alpha", 30, 20, PF_RGBA, 0, 1, 30, 19, 75},
        {"one row at the top", 30, 20, PF_BGRA, 2, 19, 20, 1, 0},
        {"taller than a band: bands cross tile rows", 23, 150, PF_BGR, 1, 3, 21, 140, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto source = tiledPicture(row.width, row.height, row.format);
        ASSERT_TRUE(TiledJPEGWriter::canWrite(*source));
        std::vector<std::uint8_t> bytes;
        TiledJPEGWriter::write(*source, row.x, row.y, row.w, row.h, row.quality,
                               [&](const std::uint8_t* data, std::size_t size) {
                                   // The file may arrive in several calls, so each chunk is
                                   // appended in order.
                                   bytes.insert(bytes.end(), data, data + size);
                                   return true;
                               });
        // The general route reads back in the band's order: alpha dropped.
        const PixelFormat flatFormat = row.format == PF_RGB || row.format == PF_RGBA ? PF_RGB : PF_BGR;
        EXPECT_EQ(bytes, generalBytes(*source, row.x, row.y, row.w, row.h, flatFormat, row.quality));
    }
}

TEST_F(TiledJPEGWriterGLTest, Write_RefusesAndFails)
{
    auto source = tiledPicture(40, 50, PF_BGR);
    const auto keep = [](const std::uint8_t*, std::size_t) { return true; };
    // 30 + 11 = 41 passes the picture's 40 columns by one; the next call has no rows at all. The
    // sink accepts everything, so a refusal by it cannot be what throws.
    EXPECT_THROW(TiledJPEGWriter::write(*source, 30, 0, 11, 10, 0, keep), Exception);
    EXPECT_THROW(TiledJPEGWriter::write(*source, 0, 0, 40, 0, 0, keep), Exception);
    auto floats = std::make_shared<TiledImageGPU>(8, 8, PF_RGB, PET_FLOAT, false, nullptr, nullptr);
    EXPECT_FALSE(TiledJPEGWriter::canWrite(*floats));
    ImageCPU flat(8, 8, PF_RGB, PET_UINT8, nullptr);
    EXPECT_FALSE(TiledJPEGWriter::canWrite(flat));
    try {
        TiledJPEGWriter::write(*source, 0, 0, 40, 50, 0, [](const std::uint8_t*, std::size_t) { return false; });
        FAIL() << "no exception";
    } catch (const FileSaveException& e) {
        EXPECT_EQ(e.getCode(), 4);
    }
}

TEST_F(TiledJPEGWriterGLTest, Write_StopsAtTheFirstFailedWriteAndCallsTheSinkOnItsOwnThread)
{
    // A picture of several bands whose JPEG fills several of the encoder's
    // output chunks; the sink takes the first chunks, then refuses, then would
    // take anything again. Nothing may reach it after the refusal.
    auto source = tiledPicture(700, 300, PF_BGR);
    std::vector<std::uint8_t> whole;
    TiledJPEGWriter::write(*source, 0, 0, 700, 300, 100, [&](const std::uint8_t* data, std::size_t size) {
        whole.insert(whole.end(), data, data + size);
        return true;
    });
    // 3 << 16 is 196608 bytes. With a much smaller file the sink might not be called a third time,
    // and the round with failingCall 2 would end with no exception.
    ASSERT_GT(whole.size(), std::size_t(3) << 16) << "too small a file to fail in the middle";
    for (const int failingCall : {0, 1, 2}) {
        SCOPED_TRACE(failingCall);
        int calls = 0;
        int callsAfterRefusal = 0;
        bool otherThread = false;
        const std::thread::id self = std::this_thread::get_id();
        try {
            TiledJPEGWriter::write(*source, 0, 0, 700, 300, 100, [&](const std::uint8_t*, std::size_t) {
                otherThread = otherThread || std::this_thread::get_id() != self;
                if (calls > failingCall)
                    ++callsAfterRefusal;
                // For failingCall 1, call 0 returns true, call 1 returns false and leaves calls at
                // 2; a further call would find 2 > 1, be counted above and get true again.
                return calls++ != failingCall;
            });
            // Not FAIL(), which would leave the test here: the checks after the catch and the
            // remaining rounds still run.
            ADD_FAILURE() << "no exception";
        } catch (const FileSaveException& e) {
            EXPECT_EQ(e.getCode(), 4);
        }
        EXPECT_EQ(callsAfterRefusal, 0);
        EXPECT_FALSE(otherThread);
    }
}
} // namespace
