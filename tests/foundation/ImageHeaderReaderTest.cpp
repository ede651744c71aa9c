#include "foundation/ImageHeaderReader.h"

#include "foundation/FileLoadException.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using namespace ProcessingEngine;
using HeaderBytes = std::vector<std::uint8_t>;

void be16(HeaderBytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void be32(HeaderBytes& out, std::uint32_t v)
{
    be16(out, v >> 16);
    be16(out, v & 0xFFFF);
}
/// Signature and IHDR (the CRC is not read here), then a chunk of
/// `nextLength` bytes' claim.
HeaderBytes png(std::uint32_t width, std::uint32_t height, int depth, int colourType, std::uint32_t nextLength = 10)
{
    HeaderBytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    be32(out, 13);
    out.insert(out.end(), {'I', 'H', 'D', 'R'});
    be32(out, width);
    be32(out, height);
    out.insert(out.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colourType), 0, 0, 0});
    be32(out, 0);
    be32(out, nextLength);
    out.insert(out.end(), {'I', 'D', 'A', 'T'});
    return out;
}

/// SOI, a comment, then a frame header of `components` (SOF2 when
/// progressive).
HeaderBytes jpeg(std::uint32_t width, std::uint32_t height, int components, std::size_t commentBytes = 4)
{
    HeaderBytes out = {0xFF, 0xD8, 0xFF, 0xFE};
    be16(out, static_cast<std::uint32_t>(commentBytes + 2));
    out.resize(out.size() + commentBytes, 'x');
    out.insert(out.end(), {0xFF, 0xC2});
    be16(out, static_cast<std::uint32_t>(8 + 3 * components));
    out.push_back(8);
    be16(out, height);
    be16(out, width);
    out.push_back(static_cast<std::uint8_t>(components));
    for (int c = 0; c < components; ++c) {
        out.insert(out.end(), {static_cast<std::uint8_t>(c + 1), 0x11, 0});
    }
    return out;
}

/// A big-endian TIFF directory: size, samples of `bits`, compression, and
/// the sample format (3: float).
HeaderBytes tiff(std::uint32_t width, std::uint32_t height, std::uint32_t samples, std::uint32_t bits,
                 std::uint32_t compression, std::uint32_t sampleFormat)
{
    HeaderBytes out = {'M', 'M', 0, 42};
    be32(out, 8);
    const std::uint32_t entries[][4] = {{256, 4, 1, width},         {257, 4, 1, height},
                                        {258, 3, 1, bits << 16},    {259, 3, 1, compression << 16},
                                        {277, 3, 1, samples << 16}, {339, 3, 1, sampleFormat << 16}};
    be16(out, 6);
    for (const auto& e : entries) {
        be16(out, e[0]);
        be16(out, e[1]);
        be32(out, e[2]);
        be32(out, e[3]);
    }
    be32(out, 0);
    return out;
}

HeaderBytes text(const std::string& s)
{
    return HeaderBytes(s.begin(), s.end());
}

TEST(ImageHeaderReader, ReadsSizeAndDecodedLayoutOfEachFormat)
{
    struct Row
    {
        const char* name;
        int fif;
        HeaderBytes head;
        std::uint64_t width, height;
        unsigned bytes, converted, working;
    };
    const Row rows[] = {
        {"PNG 8-bit colour", FIF_PNG, png(640, 480, 8, 2), 640, 480, 3, 0, 0},
        {"PNG 16-bit colour with alpha", FIF_PNG, png(300, 200, 16, 6), 300, 200, 8, 0, 0},
        {"PNG 16-bit grey stays grey", FIF_PNG, png(30, 20, 16, 0), 30, 20, 2, 0, 0},
        {"PNG palette made 32-bit", FIF_PNG, png(30, 20, 4, 3), 30, 20, 1, 4, 0},
        {"JPEG colour after a comment, several scans' coefficients", FIF_JPEG, jpeg(5640, 3172, 3, 3000), 5640, 3172, 3,
         0, 6},
        {"JPEG grey made 32-bit", FIF_JPEG, jpeg(100, 50, 1), 100, 50, 1, 4, 2},
        {"TIFF float colour with alpha, a strip beside", FIF_TIFF, tiff(64, 32, 4, 32, 1, 3), 64, 32, 16, 0, 16},
        {"TIFF 1-bit made 32-bit", FIF_TIFF, tiff(64, 32, 1, 1, 4, 1), 64, 32, 1, 4, 1},
        {"portable pixmap of 16-bit values, with a comment", FIF_PPMRAW, text("P6\n# made here\n40 30\n65535\n"), 40,
         30, 6, 0, 0},
        {"Radiance", FIF_HDR, text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 120 +X 340\n"), 340, 120, 12, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImageHeaderReader::Picture picture;
        ASSERT_TRUE(ImageHeaderReader::read(row.fif, row.head.data(), row.head.size(), 100 << 20, picture));
        EXPECT_EQ(picture.width, row.width);
        EXPECT_EQ(picture.height, row.height);
        EXPECT_EQ(picture.bytesPerPixel, row.bytes);
        EXPECT_EQ(picture.convertedBytesPerPixel, row.converted);
        EXPECT_EQ(picture.workingBytesPerPixel, row.working);
    }
}

TEST(ImageHeaderReader, RefusesFilesThatCannotHoldTheirPicture)
{
    struct Row
    {
        const char* name;
        int fif;
        HeaderBytes head;
        std::uint64_t fileBytes;
        int code; // -1: accepted
    };
    const std::uint64_t mebibyte = 1 << 20;
    const Row rows[] = {
        // 16384 x 16384 16-bit RGBA: 2 GiB, which deflate needs 2 MB for.
        {"PNG of 2 GiB in 1 MiB", FIF_PNG, png(16384, 16384, 16, 6), mebibyte, 2},
        {"PNG of 2 GiB in 3 MiB", FIF_PNG, png(16384, 16384, 16, 6), 3 * mebibyte, -1},
        {"PNG chunk running past the end", FIF_PNG, png(10, 10, 8, 2, 0x7FFFFFF0), 200, 2},
        {"PNG past the size limits", FIF_PNG, png(70000, 10, 8, 2), mebibyte, 3},
        // A bit at least for every 8 x 8 block: 2^28 pixels need 512 KiB.
        {"JPEG of 2^28 pixels in 500 KiB", FIF_JPEG, jpeg(16384, 16384, 1), 500 * 1024, 2},
        {"JPEG of 2^28 pixels in 520 KiB", FIF_JPEG, jpeg(16384, 16384, 1), 520 * 1024, -1},
        {"uncompressed TIFF one byte short", FIF_TIFF, tiff(100, 100, 3, 8, 1, 1), 29999, 2},
        {"uncompressed TIFF that holds its strip", FIF_TIFF, tiff(100, 100, 3, 8, 1, 1), 30000, -1},
        // 4 GiB of float RGBA: deflate needs 4.16 MB for it.
        {"deflated TIFF past deflate's ratio", FIF_TIFF, tiff(16384, 16384, 4, 32, 8, 3), 4000000, 2},
        {"deflated TIFF within deflate's ratio", FIF_TIFF, tiff(16384, 16384, 4, 32, 8, 3), 4200000, -1},
        {"TIFF compression without a known ratio", FIF_TIFF, tiff(16384, 16384, 1, 1, 4, 1), 100, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImageHeaderReader::Picture picture;
        try {
            EXPECT_TRUE(ImageHeaderReader::read(row.fif, row.head.data(), row.head.size(), row.fileBytes, picture));
            EXPECT_EQ(row.code, -1) << "accepted";
        } catch (const FileLoadException& e) {
            EXPECT_EQ(e.getCode(), row.code);
        }
    }
}

TEST(ImageHeaderReader, HeadersBeyondTheHeadAreNotGuessed)
{
    // A frame header after 300 KiB of metadata, but only 256 KiB given.
    const HeaderBytes file = [] {
        HeaderBytes out = {0xFF, 0xD8};
        for (int i = 0; i < 5; ++i) {
            const HeaderBytes segment = jpeg(10, 10, 3, 60000);
            out.insert(out.end(), segment.begin() + 2, segment.begin() + 6 + 60000);
        }
        const HeaderBytes frame = jpeg(10, 10, 3);
        out.insert(out.end(), frame.begin() + 2, frame.end());
        return out;
    }();
    ImageHeaderReader::Picture picture;
    EXPECT_FALSE(ImageHeaderReader::read(FIF_JPEG, file.data(), 256 * 1024, file.size(), picture));
    EXPECT_TRUE(ImageHeaderReader::read(FIF_JPEG, file.data(), file.size(), file.size(), picture));
    EXPECT_EQ(picture.width, 10u);
}

TEST(ImageHeaderReader, FileLengthLimitFollowsTheLargestPictureOfTheFormat)
{
    struct Row
    {
        const char* name;
        int fif;
        std::uint64_t fileBytes;
        bool accepted;
    };
    const std::uint64_t gibibyte = std::uint64_t{1} << 30;
    // 2^28 pixels: 2 GiB as 16-bit RGBA PNG, a JPEG's data a few times its
    // 4 components, 4 GiB as float RGBA in other formats, half again for a
    // compression that does not pay.
    const Row rows[] = {
        {"PNG of 2 GiB", FIF_PNG, 2 * gibibyte, true},   {"PNG of 3 GiB", FIF_PNG, 3 * gibibyte, false},
        {"JPEG of 4 GiB", FIF_JPEG, 4 * gibibyte, true}, {"JPEG of 5 GiB", FIF_JPEG, 5 * gibibyte, false},
        {"TIFF of 6 GiB", FIF_TIFF, 6 * gibibyte, true}, {"TIFF of 7 GiB", FIF_TIFF, 7 * gibibyte, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.accepted) {
            EXPECT_NO_THROW(ImageHeaderReader::checkFileBytes(row.fif, row.fileBytes));
        } else {
            try {
                ImageHeaderReader::checkFileBytes(row.fif, row.fileBytes);
                ADD_FAILURE() << "accepted";
            } catch (const FileLoadException& e) {
                EXPECT_EQ(e.getCode(), 3);
                EXPECT_EQ(e.getTitle(), "An unknown error occurred during loading a file");
            }
        }
    }
}
} // namespace

namespace
{
TEST(ImageHeaderReader, EveryFileThatEverFailedIsReadOrRefusedWithItsCode)
{
    // Inputs the header fuzzer found, read as every format (tests run in the
    // repository's top folder).
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator("fuzz/regressions/image-header")) {
        files.push_back(entry.path());
    }
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        const HeaderBytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (int fif : {FIF_PNG, FIF_JPEG, FIF_TIFF, FIF_BMP, FIF_PSD, FIF_PPM, FIF_HDR, FIF_PCX, FIF_TARGA, FIF_RAS,
                        FIF_CUT, FIF_GIF, FIF_DDS, FIF_SGI, FIF_IFF, FIF_MNG, FIF_J2K}) {
            ImageHeaderReader::Picture picture;
            try {
                if (ImageHeaderReader::read(fif, file.data(), file.size(), file.size(), picture)) {
                    EXPECT_GT(picture.width * picture.height, 0u) << fif;
                }
            } catch (const FileLoadException& e) {
                EXPECT_TRUE(e.getCode() == 2 || e.getCode() == 3) << fif;
            }
        }
    }
}
} // namespace
