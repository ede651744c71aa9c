#include "foundation/ImageFileReader.h"
#include "foundation/JPEGEntropyCounter.h"
#include "foundation/NewerBMPReader.h"

#include "foundation/ChildProcess.h"
#include "foundation/DecoderRowFormat.h"
#include "foundation/FileLoadException.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageDecoderLocation.h"
#include "support/CodedImages.h"
#include "support/OrientedPicture.h"
#include "support/ScratchFolder.h"
#include "support/StandInDecoder.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace
{
using namespace ProcessingEngine;
using TestSupport::ScratchFolder;
using TestSupport::StandInDecoder;
using ReaderBytes = std::vector<std::uint8_t>;

using ReaderBitmap = BitmapMemory::Pointer;

/// A 64 x 48 picture of gradients, 24-bit.
ReaderBitmap gradient(unsigned width = 64, unsigned height = 48)
{
    ReaderBitmap bitmap(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 24));
    for (unsigned y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x) {
            row[3 * x + FI_RGBA_RED] = static_cast<BYTE>(x * 4);
            row[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>(y * 5);
            row[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>((x * y) & 255);
        }
    }
    return bitmap;
}

using CodedImages::encodeWithFreeImage;

void putBigEndian32(ReaderBytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void putLittleEndian16(ReaderBytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putLittleEndian32(ReaderBytes& out, std::uint32_t value)
{
    putLittleEndian16(out, value & 0xFFFF);
    putLittleEndian16(out, value >> 16);
}

/// CRC-32 as PNG chunks carry it (bit by bit, the reflected polynomial).
std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void putPNGChunk(ReaderBytes& out, const char* type, const ReaderBytes& payload)
{
    putBigEndian32(out, static_cast<std::uint32_t>(payload.size()));
    ReaderBytes typed(type, type + 4);
    typed.insert(typed.end(), payload.begin(), payload.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putBigEndian32(out, crc32(typed.data(), typed.size()));
}

/// A PNG of about 100 bytes whose header claims width x height 8-bit RGB
/// pixels, followed by a few bytes of compressed data.
ReaderBytes pngClaiming(std::uint32_t width, std::uint32_t height)
{
    ReaderBytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    ReaderBytes header;
    putBigEndian32(header, width);
    putBigEndian32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    putPNGChunk(png, "IHDR", header);
    putPNGChunk(png, "IDAT", {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01});
    putPNGChunk(png, "IEND", {});
    return png;
}

/// A little-endian TIFF of a few hundred bytes whose one strip claims
/// width x height 8-bit RGB pixels.
ReaderBytes tiffClaiming(std::uint32_t width, std::uint32_t height)
{
    ReaderBytes tiff = {'I', 'I', 42, 0};
    putLittleEndian32(tiff, 8);
    struct Entry
    {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    const Entry entries[] = {
        {256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8},      {259, 3, 1, 1},  {262, 3, 1, 2},
        {273, 4, 1, 200},   {277, 3, 1, 3},      {278, 4, 1, height}, {279, 4, 1, 64},
    };
    putLittleEndian16(tiff, sizeof entries / sizeof entries[0]);
    for (const Entry& e : entries) {
        putLittleEndian16(tiff, e.tag);
        putLittleEndian16(tiff, e.type);
        putLittleEndian32(tiff, e.count);
        putLittleEndian32(tiff, e.value);
    }
    putLittleEndian32(tiff, 0);
    tiff.resize(264, 0x40);
    return tiff;
}

/// A GIF header: logical screen and first image of width x height.
ReaderBytes gifClaiming(std::uint32_t width, std::uint32_t height)
{
    ReaderBytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    putLittleEndian16(gif, width);
    putLittleEndian16(gif, height);
    gif.insert(gif.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255}); // 2-colour table
    gif.push_back(0x2C);
    putLittleEndian16(gif, 0);
    putLittleEndian16(gif, 0);
    putLittleEndian16(gif, width);
    putLittleEndian16(gif, height);
    gif.insert(gif.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    return gif;
}

/// A 1 x 1 JPEG whose EXIF block claims `entries` directory entries but
/// holds four: a few hundred bytes in all.
ReaderBytes jpegWithHostileExif(std::uint16_t entries)
{
    ReaderBitmap red(FreeImage_Allocate(1, 1, 24));
    FreeImage_GetBits(red.get())[FI_RGBA_RED] = 255;
    const ReaderBytes plain = encodeWithFreeImage(red.get(), FIF_JPEG, JPEG_QUALITYSUPERB);
    ReaderBytes exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    putLittleEndian16(exif, entries);
    for (int i = 0; i < 4; ++i) {
        // Make (ASCII), 65535 characters at offset 8.
        exif.insert(exif.end(), {0x0F, 0x01, 2, 0, 0xFF, 0xFF, 0, 0, 8, 0, 0, 0});
    }
    ReaderBytes file = {0xFF,
                        0xD8,
                        0xFF,
                        0xE1,
                        static_cast<std::uint8_t>((exif.size() + 2) >> 8),
                        static_cast<std::uint8_t>(exif.size() + 2)};
    file.insert(file.end(), exif.begin(), exif.end());
    file.insert(file.end(), plain.begin() + 2, plain.end());
    return file;
}

struct LoadOutcome
{
    bool loaded = false;
    unsigned width = 0, height = 0;
    int code = -1;
    std::string title, details;
};

LoadOutcome load(const ReaderBytes& file, const std::string& name = "")
{
    LoadOutcome outcome;
    try {
        ImageCPU image(file, name);
        outcome.loaded = true;
        outcome.width = image.getWidth();
        outcome.height = image.getHeight();
    } catch (const FileLoadException& e) {
        outcome.code = e.getCode();
        outcome.title = e.getTitle();
        outcome.details = e.hasDetails() ? e.getDetails() : "";
    }
    return outcome;
}

ReaderBytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return ReaderBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ImageFileReader, JPEGWhoseEXIFClaimsThousandsOfEntriesLoadsAsItsPicture)
{
    const ReaderBytes file = jpegWithHostileExif(65535);
    ASSERT_LT(file.size(), 1000u);
    // In this process too: the metadata never reaches the image library.
    ReaderBitmap direct(ImageFileReader::decodeInProcess(file.data(), file.size(), ""));
    ASSERT_TRUE(direct);
    EXPECT_EQ(FreeImage_GetWidth(direct.get()), 1u);

    ImageCPU image(file, "hostile.jpg");
    ASSERT_EQ(image.getWidth(), 1u);
    ASSERT_EQ(image.getHeight(), 1u);
    ASSERT_EQ(image.getPixelFormat(), PF_BGR);
    const std::uint8_t* pixel = image.getPixels();
    EXPECT_GT(pixel[2], 240); // red, in blue-green-red order
    EXPECT_LT(pixel[1], 15);
    EXPECT_LT(pixel[0], 15);
}

TEST(ImageFileReader, JPEGMetadataSegmentsAreRemovedAndTheRestKept)
{
    // SOI, APP0 JFIF, APP0 JFXX, APP1, COM, APP14 Adobe, DQT, SOS with
    // entropy data holding a stuffed 0xFF, a restart marker and a hidden
    // COM between scans, EOI.
    const ReaderBytes jfif = {0xFF, 0xE0, 0, 7, 'J', 'F', 'I', 'F', 0};
    const ReaderBytes jfxx = {0xFF, 0xE0, 0, 7, 'J', 'F', 'X', 'X', 0};
    const ReaderBytes app1 = {0xFF, 0xE1, 0, 6, 'E', 'x', 'i', 'f'};
    const ReaderBytes comment = {0xFF, 0xFE, 0, 4, 'h', 'i'};
    const ReaderBytes adobe = {0xFF, 0xEE, 0, 7, 'A', 'd', 'o', 'b', 'e'};
    const ReaderBytes dqt = {0xFF, 0xDB, 0, 3, 0x11};
    const ReaderBytes sos = {0xFF, 0xDA, 0, 3, 0x22, 0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD3, 0x56};
    const ReaderBytes eoi = {0xFF, 0xD9};
    auto join = [](std::initializer_list<ReaderBytes> parts) {
        ReaderBytes all = {0xFF, 0xD8};
        for (const ReaderBytes& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    const ReaderBytes input = join({jfif, jfxx, app1, comment, adobe, dqt, sos, comment, sos, eoi});
    const ReaderBytes expected = join({jfif, adobe, dqt, sos, sos, eoi});
    EXPECT_EQ(ImageFileReader::withoutJPEGMetadata(input.data(), input.size()), expected);

    // A segment cut off by the end of the data is dropped; data that is not
    // a JPEG file is returned as it is.
    const ReaderBytes cut = {0xFF, 0xD8, 0xFF, 0xE1, 0x10, 0x00, 'E', 'x'};
    EXPECT_EQ(ImageFileReader::withoutJPEGMetadata(cut.data(), cut.size()), ReaderBytes({0xFF, 0xD8}));
    const ReaderBytes other = {'G', 'I', 'F', 0xFF, 0xE1, 0, 2};
    EXPECT_EQ(ImageFileReader::withoutJPEGMetadata(other.data(), other.size()), other);
}

TEST(ImageFileReader, SizeLimitAcceptsUpToTheLimitAndRefusesPastIt)
{
    struct Row
    {
        const char* name;
        std::uint64_t width, height;
        bool accepted;
    };
    // 65500 = the largest JPEG side; 2^28 = 16384 x 16384 pixels.
    const Row rows[] = {
        {"a photograph", 6000, 4000, true},
        {"widest row", 65500, 1, true},
        {"one column too wide", 65501, 1, false},
        {"tallest column", 1, 65500, true},
        {"one row too tall", 1, 65501, false},
        {"exactly the pixel limit", 16384, 16384, true},
        {"one row past the pixel limit", 16384, 16385, false},
        {"sides within, pixels past", 65500, 4099, false},
        {"what a 100-byte PNG claimed", 100000, 100000, false},
        {"sizes whose product wraps in 32 bits", 65536, 65536, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.accepted) {
            EXPECT_NO_THROW(ImageFileReader::checkSize(row.width, row.height));
            continue;
        }
        try {
            ImageFileReader::checkSize(row.width, row.height);
            ADD_FAILURE() << "accepted";
        } catch (const FileLoadException& e) {
            EXPECT_EQ(e.getCode(), 3);
            EXPECT_EQ(e.getTitle(), "The picture is too large: Lumaret opens pictures of at most 65500 pixels a "
                                    "side and 2^28 (268435456) pixels in all");
            EXPECT_EQ(e.getDetails(), "The picture is " + std::to_string(row.width) + " x " +
                                          std::to_string(row.height) +
                                          " pixels; Lumaret opens pictures of at most 65500 pixels a side and "
                                          "268435456 pixels in all.");
        }
    }
}

TEST(ImageFileReader, SmallFilesClaimingHugePicturesAreRefusedBeforeTheirPixels)
{
    struct Row
    {
        const char* name;
        ReaderBytes file;
    };
    const Row rows[] = {
        {"PNG 100000 x 100000", pngClaiming(100000, 100000)},
        {"PNG one column past the side", pngClaiming(65501, 1)},
        {"TIFF 100000 x 100000", tiffClaiming(100000, 100000)},
        {"GIF 65535 x 65535 (read by our own header check)", gifClaiming(65535, 65535)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_LT(row.file.size(), 4096u);
        const auto start = std::chrono::steady_clock::now();
        const LoadOutcome outcome = load(row.file);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(outcome.loaded);
        EXPECT_EQ(outcome.code, 3);
        EXPECT_NE(outcome.details.find("Lumaret opens pictures of at most"), std::string::npos) << outcome.details;
        EXPECT_LT(seconds, 5.0);
    }
}

TEST(ImageFileReader, PicturesAtTheSideLimitLoad)
{
    ReaderBitmap wide(FreeImage_Allocate(65500, 1, 24));
    const LoadOutcome atLimit = load(encodeWithFreeImage(wide.get(), FIF_PNG));
    EXPECT_TRUE(atLimit.loaded) << atLimit.title << " " << atLimit.details;
    EXPECT_EQ(atLimit.width, 65500u);

    ReaderBitmap tooWide(FreeImage_Allocate(65501, 1, 24));
    const LoadOutcome pastLimit = load(encodeWithFreeImage(tooWide.get(), FIF_PNG));
    EXPECT_FALSE(pastLimit.loaded);
    EXPECT_EQ(pastLimit.code, 3);
}

TEST(ImageFileReader, TruncatedFilesDecodeAsBeforeButFatalErrorsAreCorrupt)
{
    ReaderBitmap picture = gradient();
    const ReaderBytes jpeg = encodeWithFreeImage(picture.get(), FIF_JPEG);
    const ReaderBytes bmp = encodeWithFreeImage(picture.get(), FIF_BMP);
    const ReaderBytes png = encodeWithFreeImage(picture.get(), FIF_PNG);

    // A JPEG with an unknown marker inside its scan: libjpeg reports an error
    // that FreeImage lets pass, and hands back a bitmap.
    ReaderBytes unknownMarker = jpeg;
    std::size_t sos = 2;
    while (!(unknownMarker[sos] == 0xFF && unknownMarker[sos + 1] == 0xDA)) {
        ++sos;
    }
    const std::size_t middle = (sos + unknownMarker.size()) / 2;
    unknownMarker.insert(unknownMarker.begin() + static_cast<std::ptrdiff_t>(middle), {0xFF, 0x02});

    struct Row
    {
        const char* name;
        ReaderBytes file;
        bool loaded;
    };
    const Row rows[] = {
        {"JPEG cut at 90% (grey to the end, as before)", ReaderBytes(jpeg.begin(), jpeg.begin() + jpeg.size() * 9 / 10),
         true},
        {"BMP cut at 60%", ReaderBytes(bmp.begin(), bmp.begin() + bmp.size() * 6 / 10), true},
        {"PNG cut at 90%", ReaderBytes(png.begin(), png.begin() + png.size() * 9 / 10), false},
        {"JPEG with an unknown marker in its scan", unknownMarker, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LoadOutcome outcome = load(row.file);
        EXPECT_EQ(outcome.loaded, row.loaded);
        if (row.loaded) {
            EXPECT_EQ(outcome.width, 64u);
            EXPECT_EQ(outcome.height, 48u);
        } else {
            EXPECT_EQ(outcome.code, 2);
            EXPECT_EQ(outcome.title, "File appears to be corrupt");
        }
    }
}

TEST(ImageFileReader, ACrashOfTheImageLibraryIsToldAsTheDecoderStopping)
{
    // FreeImage's PSD reader runs a memset past its buffer on this file (a
    // 64 x 48 PSD cut at 30%); in the child process that ends only the child.
    // (Read from the regression folder: FreeImage's PSD writer leaks.)
    const ReaderBytes cut = readFile("fuzz/regressions/image-file/psd-cut-at-30-percent.psd");
    ASSERT_FALSE(cut.empty());
    const LoadOutcome outcome = load(cut, "cut.psd");
    EXPECT_FALSE(outcome.loaded);
    EXPECT_EQ(outcome.code, 2);
    EXPECT_EQ(outcome.title, ImageFileReader::kDecoderStoppedTitle);
    EXPECT_EQ(outcome.details.rfind("It crashed (signal ", 0), 0u) << outcome.details;
}

TEST(ImageFileReader, ValidArithmeticCodedJPEGsOpen)
{
    // Arithmetic coding can code a flat block in a fraction of a bit: these
    // were refused as far too small for their pictures.
    struct Row
    {
        const char* file;
        unsigned width, height;
        int blue, green, red; // at the lower left
    };
    const Row rows[] = {
        {"jpeg-arithmetic-progressive-flat-grey-4096.jpg", 4096, 4096, 200, 200, 200},
        {"jpeg-arithmetic-slide-3000x2000.jpg", 3000, 2000, 120, 40, 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = std::string("fuzz/regressions/image-file/") + row.file;
        ASSERT_LT(std::filesystem::file_size(path), 8000u);
        ReaderBitmap bitmap(ImageFileReader::decodeFile(path));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(FreeImage_GetWidth(bitmap.get()), row.width);
        EXPECT_EQ(FreeImage_GetHeight(bitmap.get()), row.height);
        const BYTE* pixel = FreeImage_GetBits(bitmap.get());
        EXPECT_NEAR(pixel[FI_RGBA_BLUE], row.blue, 3);
        EXPECT_NEAR(pixel[FI_RGBA_GREEN], row.green, 3);
        EXPECT_NEAR(pixel[FI_RGBA_RED], row.red, 3);
    }
}

TEST(ImageFileReader, AJPEGClaimingAPictureItsDataCannotHoldIsRefusedBehindAnySegments)
{
    // 260 KB of quantisation tables put the frame header, which claims
    // 16384 x 16384, out of reach of the head; the picture data is a small
    // picture's. It once opened as the picture it claimed.
    const std::string path = "fuzz/regressions/image-file/jpeg-16384-claimed-behind-260-kb-of-tables.jpg";
    ASSERT_GT(std::filesystem::file_size(path), ImageFileReader::kHeadBytes);
    ImageFileReader::DecoderUse use;
    const auto outcome = [&]() -> std::pair<std::string, int> {
        try {
            ReaderBitmap bitmap(ImageFileReader::decodeFile(path, &use));
            return {"loaded", -1};
        } catch (const FileLoadException& e) {
            return {e.getTitle(), e.getCode()};
        }
    }();
    EXPECT_EQ(outcome.first, "File appears to be corrupt");
    EXPECT_EQ(outcome.second, 2);
    EXPECT_FALSE(use.started);
}

TEST(ImageFileReader, ALargeHighlyCompressedPNGOfOneBitAPixelOpens)
{
    // 4096 x 2048 black pixels of one bit, deflated by zlib at its best to
    // about a thousandth: near the least data such a picture can hold.
    const std::uint32_t width = 4096, height = 2048;
    ReaderBytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    ReaderBytes header;
    putBigEndian32(header, width);
    putBigEndian32(header, height);
    header.insert(header.end(), {1, 0, 0, 0, 0});
    putPNGChunk(png, "IHDR", header);
    const ReaderBytes raw((1 + width / 8) * height, 0);
    uLongf deflatedBytes = compressBound(static_cast<uLong>(raw.size()));
    ReaderBytes deflated(deflatedBytes);
    ASSERT_EQ(compress2(deflated.data(), &deflatedBytes, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    deflated.resize(deflatedBytes);
    ASSERT_LT(deflated.size(), raw.size() / 1000);
    putPNGChunk(png, "IDAT", deflated);
    putPNGChunk(png, "IEND", {});

    const LoadOutcome outcome = load(png);
    EXPECT_TRUE(outcome.loaded) << outcome.title << " " << outcome.details;
    EXPECT_EQ(outcome.width, width);
    EXPECT_EQ(outcome.height, height);
}

TEST(ImageFileReader, FormatsTheOpenDialogDoesNotListAreNotRecognised)
{
    ReaderBitmap picture = gradient(8, 8);
    const ReaderBytes xpm = encodeWithFreeImage(picture.get(), FIF_XPM);
    const ReaderBytes webp = encodeWithFreeImage(picture.get(), FIF_WEBP);
    for (const ReaderBytes* file : {&xpm, &webp}) {
        const LoadOutcome outcome = load(*file, "picture.png");
        EXPECT_FALSE(outcome.loaded);
        EXPECT_EQ(outcome.code, 1);
        EXPECT_EQ(outcome.title, "File format not recognized");
    }
}

TEST(ImageFileReader, ListedFormatsComeBackWithTheirPixels)
{
    ReaderBitmap picture = gradient();
    struct Row
    {
        const char* name;
        FREE_IMAGE_FORMAT fif;
    };
    const Row rows[] = {
        {"PNG", FIF_PNG}, {"BMP", FIF_BMP}, {"TIFF", FIF_TIFF}, {"TARGA", FIF_TARGA}, {"PPM", FIF_PPMRAW}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ReaderBytes file = encodeWithFreeImage(picture.get(), row.fif);
        ReaderBitmap decoded(ImageFileReader::decode(file.data(), file.size(), ""));
        ASSERT_TRUE(decoded);
        ASSERT_EQ(FreeImage_GetWidth(decoded.get()), 64u);
        ASSERT_EQ(FreeImage_GetHeight(decoded.get()), 48u);
        const unsigned bytesPerPixel = FreeImage_GetBPP(decoded.get()) / 8;
        ASSERT_GE(bytesPerPixel, 3u);
        for (unsigned y : {0u, 17u, 47u}) {
            const BYTE* source = FreeImage_GetScanLine(picture.get(), static_cast<int>(y));
            const BYTE* got = FreeImage_GetScanLine(decoded.get(), static_cast<int>(y));
            for (unsigned x : {0u, 33u, 63u}) {
                for (int c = 0; c < 3; ++c) {
                    EXPECT_EQ(got[x * bytesPerPixel + c], source[x * 3 + c]) << x << "," << y << " c" << c;
                }
            }
        }
    }
}
/// The files in a folder of the fuzzer's, by name (tests run in the
/// repository's top folder).
std::vector<std::filesystem::path> fuzzFiles(const char* folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ImageFileReader, EveryFuzzSeedLoadsAsAPicture)
{
    // One small picture of every format the open dialog lists and Lumaret
    // can read (fuzz/ImageSeedWriter.cpp made them).
    const auto files = fuzzFiles("fuzz/seeds/image-file");
    ASSERT_GE(files.size(), 25u);
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const LoadOutcome outcome = load(readFile(path), path.filename().string());
        EXPECT_TRUE(outcome.loaded) << outcome.code << " " << outcome.title << " " << outcome.details;
        EXPECT_GT(outcome.width, 0u);
    }
}

TEST(ImageFileReader, PicturesOfEveryOrientationComeBackUpright)
{
    // The fixtures store one picture turned and mirrored as each tag says;
    // read from their path and from their bytes, every one is that picture
    // upright (the JPEG's blocks closely, the TIFF's exactly).
    namespace Picture = TestSupport::OrientedPicture;
    for (const char* kind : {"jpg", "tif"}) {
        for (unsigned tag = 1; tag <= 8; ++tag) {
            const std::string name = "orientation-" + std::to_string(tag) + "." + kind;
            const std::string path = "fuzz/seeds/image-file/" + name;
            SCOPED_TRACE(path);
            const ReaderBytes bytes = readFile(path);
            for (const bool fromPath : {true, false}) {
                const std::unique_ptr<ImageCPU> read =
                    fromPath ? std::make_unique<ImageCPU>(path) : std::make_unique<ImageCPU>(bytes, name);
                const ImageCPU& image = *read;
                ASSERT_EQ(image.getWidth(), Picture::kWidth);
                ASSERT_EQ(image.getHeight(), Picture::kHeight);
                ASSERT_EQ(image.getBytesPerPixel(), 3u);
                const bool redFirst = image.getPixelFormat() == PF_RGB;
                const int tolerance = kind[0] == 't' ? 0 : 6;
                for (unsigned y = 0; y < Picture::kHeight; ++y)
                    for (unsigned x = 0; x < Picture::kWidth; ++x) {
                        if (tolerance > 0 && (x % 8 == 0 || x % 8 == 7 || y % 8 == 0 || y % 8 == 7))
                            continue; // a JPEG's block edges may blur
                        const std::uint8_t* p =
                            image.getPixels() +
                            static_cast<std::ptrdiff_t>(Picture::kHeight - 1 - y) * image.getPitch() + 3 * x;
                        const Picture::Colour want = Picture::uprightAt(x, y);
                        ASSERT_NEAR(p[redFirst ? 0 : 2], want.red, tolerance) << "(" << x << ", " << y << ")";
                        ASSERT_NEAR(p[1], want.green, tolerance) << "(" << x << ", " << y << ")";
                        ASSERT_NEAR(p[redFirst ? 2 : 0], want.blue, tolerance) << "(" << x << ", " << y << ")";
                    }
            }
        }
    }
}

TEST(ImageFileReader, EveryFileThatEverFailedEndsInAPictureOrARefusal)
{
    const auto files = fuzzFiles("fuzz/regressions/image-file");
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const ReaderBytes file = readFile(path);
        // Reaching the next line at all is the point; a refusal must say why.
        const LoadOutcome outcome = load(file, path.filename().string());
        if (!outcome.loaded) {
            EXPECT_GE(outcome.code, 0);
            EXPECT_LE(outcome.code, 3);
            EXPECT_FALSE(outcome.title.empty());
        }
    }
}
} // namespace

namespace
{
/// Bytes this process has read through read calls so far.
std::uint64_t bytesReadByThisProcess()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

/// This process's resident size now.
std::uint64_t residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

// What the hostile files cost before the decoder was bounded by the picture:
// 2 to 4 GB and up to 28 s each. The decoder program alone takes a few
// megabytes of its own (its libraries); a refusal must stay near that.
constexpr std::uint64_t kDecoderFigureBytes = std::uint64_t{160} << 20;

TEST(ImageFileReader, HostileFilesEndWithTheirCodeAtOnceAndSmall)
{
    struct Row
    {
        const char* file;
        int code;
    };
    // Made by fuzz/ImageSeedWriter.cpp; each took gigabytes before.
    const Row rows[] = {
        {"png-16384-rgba16-in-67-bytes.png", 2},
        {"png-text-chunk-of-2-gib.png", 2},
        {"tiff-16384-float-rgba-in-4-kb.tif", 2},
        {"jpeg-grey-16384-in-178-bytes.jpg", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = std::string("fuzz/regressions/image-file/") + row.file;
        ASSERT_LE(std::filesystem::file_size(path), 4096u);

        // Through the program's road: refused from the header.
        const auto start = std::chrono::steady_clock::now();
        ImageFileReader::DecoderUse use;
        int code = -1;
        try {
            ReaderBitmap bitmap(ImageFileReader::decodeFile(path, &use));
            ADD_FAILURE() << "decoded";
        } catch (const FileLoadException& e) {
            code = e.getCode();
        }
        EXPECT_EQ(code, row.code);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
        if (use.started) {
            EXPECT_LT(use.peakResidentBytes, kDecoderFigureBytes);
        }

        // The decoder on its own, given the file as the road would: it reads
        // the header first too, whatever the caller checked. The kernel
        // counts the memory this process has when the decoder starts as the
        // decoder's (the two share it until the decoder's program starts);
        // with the peak set back to the present first, that is this
        // process's present size, which a sanitizer's quarantine makes large.
        std::ofstream("/proc/self/clear_refs") << "5";
        const std::uint64_t ownBytes = residentBytes();
        const int input = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const int output = ::memfd_create("report", MFD_CLOEXEC);
        ASSERT_GE(input, 0);
        ASSERT_GE(output, 0);
        ChildProcess decoder(ImageDecoderLocation::path(), {"--file-name", row.file}, input, output);
        const ChildProcess::Ending ending = decoder.wait(std::chrono::seconds(30));
        ::close(input);
        ::close(output);
        EXPECT_TRUE(ending.exited);
        EXPECT_EQ(ending.exitCode, 0); // a report of the refusal was written
        // Its processor time, start-up included: on a loaded machine the
        // wall time of a fresh process says more about the machine.
        EXPECT_LT(ending.cpuSeconds, 1.0);
        EXPECT_GT(ending.peakResidentBytes, 0u);
        EXPECT_LT(ending.peakResidentBytes, ownBytes + kDecoderFigureBytes);
    }
}

TEST(ImageFileReader, FilesLongerThanAnyPictureAreRefusedUnread)
{
    // Sparse files with a real header: 3 GB of PNG (at most 2 GiB of 16-bit
    // colour with alpha fits the limits) and 5 GB of JPEG.
    struct Row
    {
        const char* name;
        ReaderBytes head;
        std::uint64_t bytes;
    };
    ReaderBitmap picture = gradient(8, 8);
    const Row rows[] = {
        {"big.png", encodeWithFreeImage(picture.get(), FIF_PNG), std::uint64_t{3} << 30},
        {"big.jpg", encodeWithFreeImage(picture.get(), FIF_JPEG), std::uint64_t{5} << 30},
    };
    ScratchFolder scratch;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path path = scratch.path / row.name;
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(row.head.data()), static_cast<std::streamsize>(row.head.size()));
        }
        std::filesystem::resize_file(path, row.bytes);
        const std::uint64_t readBefore = bytesReadByThisProcess();
        const auto start = std::chrono::steady_clock::now();
        const LoadOutcome outcome = [&] {
            LoadOutcome result;
            try {
                ImageCPU image(path.string());
                result.loaded = true;
            } catch (const FileLoadException& e) {
                result.code = e.getCode();
                result.details = e.getDetails();
            }
            return result;
        }();
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
        EXPECT_LT(bytesReadByThisProcess() - readBefore, std::uint64_t{1} << 20);
        EXPECT_FALSE(outcome.loaded);
        EXPECT_EQ(outcome.code, 3);
        EXPECT_NE(outcome.details.find("more than any picture Lumaret opens needs"), std::string::npos)
            << outcome.details;
    }
}

TEST(ImageFileReader, OpensFromSeveralThreadsWhileAnotherKeepsTheAllocatorBusy)
{
    // A decoder made by copying this threaded process could find a lock held
    // by a thread that does not exist in it, and wait for the kill; a decoder
    // program of its own cannot.
    ReaderBitmap picture = gradient(64, 48);
    const ReaderBytes png = encodeWithFreeImage(picture.get(), FIF_PNG);
    const ReaderBytes jpeg = encodeWithFreeImage(picture.get(), FIF_JPEG);
    std::atomic<bool> stop{false};
    std::thread allocator([&] {
        std::vector<std::unique_ptr<std::uint8_t[]>> blocks(64);
        for (std::size_t i = 0; !stop; ++i) {
            blocks[i % blocks.size()].reset(new std::uint8_t[16 + (i * 7919) % 200000]);
        }
    });
    constexpr int kThreads = 6;
    constexpr int kOpens = 8;
    std::atomic<int> loaded{0};
    std::atomic<double> slowest{0};
    std::vector<std::thread> openers;
    for (int t = 0; t < kThreads; ++t) {
        openers.emplace_back([&, t] {
            for (int i = 0; i < kOpens; ++i) {
                const auto start = std::chrono::steady_clock::now();
                const bool usePNG = (t + i) % 2 == 0;
                const LoadOutcome outcome = load(usePNG ? png : jpeg, usePNG ? "a.png" : "a.jpg");
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                double seen = slowest.load();
                while (seconds > seen && !slowest.compare_exchange_weak(seen, seconds)) {
                }
                if (outcome.loaded && outcome.width == 64 && outcome.height == 48) {
                    ++loaded;
                }
            }
        });
    }
    for (std::thread& opener : openers) {
        opener.join();
    }
    stop = true;
    allocator.join();
    EXPECT_EQ(loaded.load(), kThreads * kOpens);
    // Far below the 60 s after which a stalled decoder is killed.
    EXPECT_LT(slowest.load(), 10.0);
}
} // namespace

namespace
{
/// What `decodeFile` says about the file at `path`: its title and code, or
/// "loaded".
std::pair<std::string, int> fileOutcome(const std::string& path)
{
    try {
        ImageFileReader::decodeFile(path);
        return {"loaded", -1};
    } catch (const FileLoadException& e) {
        return {e.getTitle(), e.getCode()};
    }
}

/// The same, asked by a child process that has given up root's right to
/// read any file (it runs as "nobody"), so that permissions count as they
/// do for a person.
std::pair<std::string, int> fileOutcomeAsNobody(const std::string& path)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return {"no pipe", -1};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string answer = "could not drop privileges";
        if (::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
            ::setresuid(65534, 65534, 65534) == 0) {
            const auto outcome = fileOutcome(path);
            answer = std::to_string(outcome.second) + " " + outcome.first;
        }
        (void)!::write(pipeEnds[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string answer;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::size_t space = answer.find(' ');
    if (space == std::string::npos) {
        return {answer, -1};
    }
    return {answer.substr(space + 1), std::stoi(answer.substr(0, space))};
}

void writeFile(const std::filesystem::path& path, const ReaderBytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(ImageFileReader, TheDecoderReadsAFileOfSmallReadsWithoutASystemCallForEach)
{
    // The library reads an ASCII pixmap a character at a time: 4 MB of
    // them took the decoder a second and a half of system time, a read
    // each (and 11 MB, 4 s).
    ScratchFolder folder;
    const auto path = folder.path / "ascii.ppm";
    {
        std::ofstream out(path);
        out << "P3\n1000 400\n255\n";
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 1000; ++x) {
                out << x % 256 << ' ' << y % 256 << " 200 ";
            }
            out << '\n';
        }
    }
    ASSERT_GT(std::filesystem::file_size(path), 4000000u);
    const int input = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int output = ::memfd_create("report", MFD_CLOEXEC);
    ASSERT_GE(input, 0);
    ASSERT_GE(output, 0);
    ChildProcess decoder(ImageDecoderLocation::path(), {"--file-name", "ascii.ppm"}, input, output);
    const ChildProcess::Ending ending = decoder.wait(std::chrono::seconds(60));
    ::close(input);
    ::close(output);
    EXPECT_TRUE(ending.exited);
    EXPECT_EQ(ending.exitCode, 0);
    // The time in system calls, which a loaded machine does not stretch.
    EXPECT_LT(ending.systemSeconds, 0.5);
    EXPECT_EQ(fileOutcome(path.string()).first, "loaded");
}

TEST(ImageFileReader, SaysWhatIsWrongWithAFileItCannotOpen)
{
    ScratchFolder folder;
    std::filesystem::permissions(folder.path, std::filesystem::perms::all);
    const auto pipe = folder.path / "p.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    const auto locked = folder.path / "locked.png";
    writeFile(locked, encodeWithFreeImage(gradient().get(), FIF_PNG));
    ::chmod(locked.c_str(), 0);
    const auto wide = folder.path / "wide.png";
    writeFile(wide, pngClaiming(70000, 4));
    const auto large = folder.path / "large.png";
    writeFile(large, pngClaiming(17000, 17000));
    const auto subfolder = folder.path / "folder.png";
    std::filesystem::create_directory(subfolder);

    struct Row
    {
        const char* name;
        std::filesystem::path path;
        bool asNobody;
        std::string title;
        int code;
    };
    const std::string tooLarge = ImageFileReader::kTooLargeTitle;
    const Row rows[] = {
        {"nothing there", folder.path / "missing.png", false, "File not found", 0},
        {"a named pipe (it once waited for a writer for ever)", pipe, false, ImageFileReader::kNotRegularTitle, 0},
        {"a folder", subfolder, false, ImageFileReader::kFolderTitle, 0},
        {"a device", "/dev/zero", false, ImageFileReader::kNotRegularTitle, 0},
        {"mode 000, for a user", locked, true, ImageFileReader::kNoPermissionTitle, 0},
        {"70000 x 4 pixels", wide, false, tooLarge, 3},
        {"17000 x 17000 pixels", large, false, tooLarge, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto start = std::chrono::steady_clock::now();
        const auto outcome = row.asNobody ? fileOutcomeAsNobody(row.path.string()) : fileOutcome(row.path.string());
        EXPECT_EQ(outcome.first, row.title);
        EXPECT_EQ(outcome.second, row.code);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    }
    EXPECT_NE(tooLarge.find("65500 pixels a side"), std::string::npos);
    EXPECT_NE(tooLarge.find("2^28"), std::string::npos);
}

TEST(ImageFileReader, ADecoderThatStopsIsKilledAtItsTimeLimitOrOnACancel)
{
    ScratchFolder files;
    const auto photo = files.path / "photo.png";
    writeFile(photo, encodeWithFreeImage(gradient().get(), FIF_PNG));
    // Each stand-in writes a line to `begun`, then stops itself.
    StandInDecoder stopping("echo > \"$(dirname \"$0\")/begun\"; kill -STOP $$");

    std::atomic<bool> cancelled{false};
    ImageFileReader::Control control;
    control.timeLimit = std::chrono::milliseconds(300);
    control.cancelled = &cancelled;
    {
        ImageFileReader::ControlScope scope(control);
        const auto start = std::chrono::steady_clock::now();
        const auto outcome = fileOutcome(photo.string());
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(outcome.first, ImageFileReader::kTimedOutTitle);
        EXPECT_EQ(outcome.second, 2);
        EXPECT_GE(took, std::chrono::milliseconds(300));
        EXPECT_LT(took, std::chrono::seconds(30));
    }

    // The cancel comes once the decoder has begun: `begun` is now a pipe
    // whose reader is the canceller.
    control.timeLimit = std::chrono::seconds(600);
    const auto begun = stopping.file("begun");
    std::filesystem::remove(begun);
    ASSERT_EQ(::mkfifo(begun.c_str(), 0600), 0);
    const int pipe = ::open(begun.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    std::thread canceller([&] {
        // Until the decoder's line (or the test's own end of the writing).
        pollfd waiting{pipe, POLLIN, 0};
        while (::poll(&waiting, 1, -1) < 0 && errno == EINTR) {
        }
        cancelled = true;
    });
    ImageFileReader::ControlScope scope(control);
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = fileOutcome(photo.string());
    // A reading that never began its decoder lets the canceller go here.
    const int writer = ::open(begun.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
        ::close(writer);
    canceller.join();
    ::close(pipe);
    EXPECT_EQ(outcome.first, ImageFileReader::kCancelledTitle);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(ImageFileReader, ADecoderThatCrashesOrIsKilledIsToldAsStoppingAndReapedAtOnce)
{
    ScratchFolder files;
    const auto photo = files.path / "photo.png";
    writeFile(photo, encodeWithFreeImage(gradient().get(), FIF_PNG));
    struct Row
    {
        const char* name;
        const char* signal;
        const char* details;
        int code;
    };
    const Row rows[] = {
        // It never read the file (it read its name only): no blame on it.
        {"a decoder that crashes before it reads the file", "SEGV",
         "It crashed (signal 11, Segmentation fault) before it read the file.", 3},
        {"a decoder that is killed", "KILL", "It was killed (signal 9) by another program or by the system", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each stand-in notes its process id; the one given the file ends
        // by the signal, the next one (started for the next file) waits.
        StandInDecoder decoder(std::string("echo $$ >> \"$(dirname \"$0\")/pids\"; head -c 1 > /dev/null; kill -") +
                               row.signal + " $$");
        const auto outcome = [&]() -> std::pair<std::string, std::string> {
            try {
                ImageFileReader::decodeFile(photo.string());
                return {"loaded", ""};
            } catch (const FileLoadException& e) {
                EXPECT_EQ(e.getCode(), row.code);
                return {e.getTitle(), e.getDetails()};
            }
        }();
        EXPECT_EQ(outcome.first, ImageFileReader::kDecoderStoppedTitle);
        EXPECT_EQ(outcome.second.rfind(row.details, 0), 0u) << outcome.second;

        // The waiting one, killed with no file to decode, is reaped at once
        // (a zombie still takes a signal 0), not at the next open.
        std::vector<pid_t> pids;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (pids.size() < 2 && std::chrono::steady_clock::now() < until) {
            pids.clear();
            std::ifstream list(decoder.file("pids"));
            for (long pid = 0; list >> pid;) {
                pids.push_back(static_cast<pid_t>(pid));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(pids.size(), 2u);
        // The one given the file is gone; the other one waits.
        std::vector<pid_t> there;
        std::copy_if(pids.begin(), pids.end(), std::back_inserter(there),
                     [](pid_t pid) { return ::kill(pid, 0) == 0; });
        ASSERT_EQ(there.size(), 1u);
        ASSERT_EQ(::kill(there[0], SIGKILL), 0);
        while (::kill(there[0], 0) == 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_NE(::kill(there[0], 0), 0) << "the waiting decoder stays a zombie";
    }
    // The real one again: the picture loads.
    EXPECT_EQ(fileOutcome(photo.string()).first, "loaded");
}

TEST(ImageFileReader, AMissingOrBrokenDecoderIsNamedAsSuchNotAsACorruptFile)
{
    ScratchFolder files;
    const auto photo = files.path / "photo.png";
    writeFile(photo, encodeWithFreeImage(gradient().get(), FIF_PNG));
    struct Row
    {
        const char* name;
        const char* script;
    };
    const Row rows[] = {
        {"no program there", ""},
        {"a program that ends at once", "exit 1"},
        {"a program missing its libraries", "exit 127"},
        {"a program that ends well but reports nothing", "exit 0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StandInDecoder decoder(row.script);
        const auto outcome = fileOutcome(photo.string());
        EXPECT_EQ(outcome.first, ImageFileReader::kNoDecoderTitle);
        EXPECT_EQ(outcome.second, 3);
    }
    // The real one again: the picture loads.
    EXPECT_EQ(fileOutcome(photo.string()).first, "loaded");
}

// A decoder that ends by a signal: its own crash while it reads the file is
// the file's doing; a signal another program sent it, or one no crash raises,
// is not, and says so. The decoder tells a crash signal another program sent
// by its exit code (the first stand-in ends as the real one does then).
TEST(ImageFileReader, ADecoderStoppedByAnotherProgramIsNotBlamedOnTheFile)
{
    ScratchFolder files;
    const auto photo = files.path / "photo.png";
    writeFile(photo, encodeWithFreeImage(gradient().get(), FIF_PNG));
    struct Row
    {
        const char* name;
        std::string ending;
        const char* details;
        int code;
    };
    const Row rows[] = {
        {"a SIGSEGV another program sent", "exit " + std::to_string(DecoderRowFormat::kExitSentSignal + SIGSEGV),
         "It was stopped (signal 11, Segmentation fault) by another program.", 2},
        {"a SIGTERM", "kill -TERM $$", "It was stopped (signal 15, Terminated) by another program or by the system.",
         2},
        {"its own crash", "kill -SEGV $$",
         "It crashed (signal 11, Segmentation fault): the image library could not cope with something in this "
         "file, which may be damaged.",
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StandInDecoder decoder(std::string("head -c 1 > /dev/null; ") + StandInDecoder::kBeginsReading + "; " +
                                   row.ending,
                               StandInDecoder::Takes::ItsFile);
        try {
            ImageFileReader::decodeFile(photo.string());
            ADD_FAILURE() << "loaded";
        } catch (const FileLoadException& e) {
            EXPECT_EQ(e.getTitle(), ImageFileReader::kDecoderStoppedTitle);
            EXPECT_EQ(e.getDetails(), row.details);
            EXPECT_EQ(e.getCode(), row.code);
        }
    }
}

// The real decoder, sent a SIGSEGV by another program (here while it waits
// for its file), ends with the code that says so instead of crashing.
TEST(ImageFileReader, TheDecoderTellsACrashSignalAnotherProgramSentByItsExitCode)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    const std::string program = ImageDecoderLocation::path();
    std::string wait = "--wait";
    char* argv[] = {const_cast<char*>(program.c_str()), wait.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
    // Once it waits for its file (in recvmsg, as the kernel tells): its
    // handlers are set by then. (Whether the signal is caught tells nothing
    // under the sanitizers, whose own handler is there from the start.)
    const auto waitsForItsFile = [pid] {
        std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
        long number = -1;
        return (call >> number) && number == SYS_recvmsg;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!waitsForItsFile() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(waitsForItsFile());
    ASSERT_EQ(::kill(pid, SIGSEGV), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(pair[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), DecoderRowFormat::kExitSentSignal + SIGSEGV);
}

// A decoder in its place that may not be run, or is no program, is named
// with the system's reason, not as missing from the installation; the first
// place that holds a file is the one used, runnable or not.
TEST(ImageFileReader, ADecoderThatCannotBeRunIsNamedWithTheSystemsReason)
{
    ScratchFolder files;
    const auto photo = files.path / "photo.png";
    writeFile(photo, encodeWithFreeImage(gradient().get(), FIF_PNG));
    const auto notRunnable = files.path / "not-runnable";
    std::ofstream(notRunnable) << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(notRunnable, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto noProgram = files.path / "no-program";
    std::ofstream(noProgram) << "no program at all";
    std::filesystem::permissions(noProgram, std::filesystem::perms::owner_all);
    const std::string missing = (files.path / "missing").string();
    EXPECT_EQ(ImageDecoderLocation::firstPresent({missing, notRunnable.string(), noProgram.string()}),
              notRunnable.string());
    EXPECT_EQ(ImageDecoderLocation::firstPresent({missing, files.path.string(), noProgram.string()}),
              noProgram.string())
        << "a folder is no program";
    EXPECT_EQ(ImageDecoderLocation::firstPresent({missing}), "");

    struct Row
    {
        const char* name;
        std::filesystem::path program;
        int error;
    };
    const Row rows[] = {{"not runnable", notRunnable, EACCES}, {"no program", noProgram, ENOEXEC}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImageDecoderLocation::usePath(row.program.string());
        try {
            ImageFileReader::decodeFile(photo.string());
            ADD_FAILURE() << "loaded";
        } catch (const FileLoadException& e) {
            EXPECT_EQ(e.getTitle(), ImageFileReader::kNoDecoderTitle);
            EXPECT_NE(e.getDetails().find(row.program.string()), std::string::npos) << e.getDetails();
            EXPECT_NE(e.getDetails().find(std::strerror(row.error)), std::string::npos) << e.getDetails();
            EXPECT_EQ(e.getDetails().find("missing"), std::string::npos) << e.getDetails();
        }
        ImageDecoderLocation::usePath("");
    }
    EXPECT_EQ(fileOutcome(photo.string()).first, "loaded");
}

TEST(ImageFileReader, ADecoderThatCannotWriteItsReportIsToldAsSuchNotAsTheFilesFault)
{
    // A decoder whose output went away while it wrote the picture ends with
    // the code the real one ends with then (its output is a pipe, which no
    // file size limit reaches).
    ScratchFolder files;
    const auto photo = files.path / "photo.png";
    writeFile(photo, encodeWithFreeImage(gradient().get(), FIF_PNG));
    StandInDecoder decoder("head -c 1 > /dev/null; exit 3");
    try {
        ImageFileReader::decodeFile(photo.string());
        ADD_FAILURE() << "loaded";
    } catch (const FileLoadException& e) {
        EXPECT_EQ(e.getTitle(), ImageFileReader::kDecoderStoppedTitle);
        EXPECT_EQ(e.getDetails(), "It could not hand the picture back; the system may be short of memory.");
        EXPECT_EQ(e.getCode(), 3);
    }
}

/// The 3 x 2 picture of the BMP tests, top row first, as red, green, blue
/// and alpha.
constexpr std::uint8_t kBMPPicture[2][3][4] = {
    {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}},
    {{255, 255, 255, 255}, {128, 128, 128, 255}, {0, 0, 0, 255}},
};

/// A BMP file of the picture's pixel `rows` (top row first, each padded to 4
/// bytes here), with an info header of `infoBytes`: 40 (the one the image
/// library reads), 52 and 56 (with bit fields, and alpha's), 108 (V4: a colour
/// space) or 124 (V5: an ICC profile's place). `masks` are red, green, blue
/// and alpha.
ReaderBytes bmpFile(std::uint32_t infoBytes, unsigned bits, std::uint32_t compression,
                    const std::array<std::uint32_t, 4>& masks, const ReaderBytes& palette,
                    const std::vector<ReaderBytes>& rows, bool topDown)
{
    ReaderBytes pixels;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ReaderBytes row = rows[topDown ? i : rows.size() - 1 - i];
        if (compression != 1)
            row.resize((row.size() + 3) / 4 * 4, 0);
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    if (compression == 1)
        pixels.insert(pixels.end(), {0, 1}); // end of bitmap
    const auto offset = static_cast<std::uint32_t>(14 + infoBytes + palette.size());
    ReaderBytes file = {'B', 'M'};
    putLittleEndian32(file, offset + static_cast<std::uint32_t>(pixels.size()));
    putLittleEndian32(file, 0);
    putLittleEndian32(file, offset);
    putLittleEndian32(file, infoBytes);
    putLittleEndian32(file, 3);
    putLittleEndian32(file, topDown ? static_cast<std::uint32_t>(-2) : 2u);
    putLittleEndian16(file, 1);
    putLittleEndian16(file, bits);
    putLittleEndian32(file, compression);
    putLittleEndian32(file, static_cast<std::uint32_t>(pixels.size()));
    putLittleEndian32(file, 2835);
    putLittleEndian32(file, 2835);
    putLittleEndian32(file, static_cast<std::uint32_t>(palette.size() / 4));
    putLittleEndian32(file, 0);
    for (std::size_t i = 0; 40 + 4 * i < std::min<std::uint32_t>(infoBytes, 56); ++i)
        putLittleEndian32(file, masks[i]);
    if (infoBytes >= 108) {
        putLittleEndian32(file, 0x73524742);   // "sRGB"
        file.resize(file.size() + 36 + 12, 0); // end points and gammas, unused for sRGB
    }
    if (infoBytes >= 124) {
        putLittleEndian32(file, 4); // perceptual
        putLittleEndian32(file, 0); // no profile
        putLittleEndian32(file, 0);
        putLittleEndian32(file, 0);
    }
    file.insert(file.end(), palette.begin(), palette.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

/// The picture's rows as pixels of `bytes` bytes, each the little-endian
/// value of its channels shifted into place by `shifts` (red, green, blue,
/// alpha; negative: left out) after being cut to `bitsOf` bits.
std::vector<ReaderBytes> packedRows(unsigned bytes, const std::array<int, 4>& shifts,
                                    const std::array<unsigned, 4>& bitsOf)
{
    std::vector<ReaderBytes> rows;
    for (const auto& pictureRow : kBMPPicture) {
        ReaderBytes row;
        for (const auto& pixel : pictureRow) {
            std::uint32_t value = 0;
            for (int c = 0; c < 4; ++c)
                if (shifts[c] >= 0)
                    value |= std::uint32_t{pixel[c] >> (8 - bitsOf[c])} << shifts[c];
            for (unsigned b = 0; b < bytes; ++b)
                row.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
        }
        rows.push_back(row);
    }
    return rows;
}

// The library's view of a BMP with a newer header is no longer than the
// length it gives, also for a file that ends inside that header (a V5 header
// of 124 bytes in a file of 104; its view once read 54 bytes of a claimed 20).
TEST(ImageFileReader, TheLibrarysViewOfANewerBMPIsNoLongerThanItsLength)
{
    const ReaderBytes cut = readFile("fuzz/regressions/image-file/bmp-v5-cut-inside-its-info-header.bmp");
    ASSERT_EQ(cut.size(), 104u);
    ASSERT_TRUE(NewerBMPReader::takes(cut.data(), cut.size()));
    std::uint64_t length = cut.size();
    const auto view = NewerBMPReader::withLibraryHeader(JPEGEntropyCounter::readerOf(cut.data(), cut.size()), length);
    std::vector<std::uint8_t> shown(cut.size() + 64);
    EXPECT_EQ(view(shown.data(), shown.size(), 0), length);
    EXPECT_FALSE(load(cut, "cut.bmp").loaded);
}

TEST(ImageFileReader, BMPsWithTheNewerInfoHeadersOpenWithTheirBitFieldsAndAlpha)
{
    // Common image programs write the V4 and V5 headers by default; the
    // image library reads only the 40-byte one.
    const std::vector<ReaderBytes> bgr = packedRows(3, {16, 8, 0, -1}, {8, 8, 8, 8});
    const std::vector<ReaderBytes> bgra = packedRows(4, {16, 8, 0, 24}, {8, 8, 8, 8});
    const std::vector<ReaderBytes> rgba = packedRows(4, {0, 8, 16, 24}, {8, 8, 8, 8});
    const std::vector<ReaderBytes> xrgb = packedRows(4, {16, 8, 0, -1}, {8, 8, 8, 8});
    const std::vector<ReaderBytes> rgb565 = packedRows(2, {11, 5, 0, -1}, {5, 6, 5, 8});
    // The six colours as a palette, and the picture as its indices.
    ReaderBytes palette;
    std::vector<ReaderBytes> indices(2);
    std::vector<ReaderBytes> runs(2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const auto* pixel = kBMPPicture[y][x];
            palette.insert(palette.end(), {pixel[2], pixel[1], pixel[0], 0});
            indices[y].push_back(static_cast<std::uint8_t>(3 * y + x));
            runs[y].insert(runs[y].end(), {1, static_cast<std::uint8_t>(3 * y + x)});
        }
    // End of line after the bottom row, which is stored first; the top row
    // ends with the end of the bitmap (the library refuses an end of line
    // there).
    runs[1].insert(runs[1].end(), {0, 0});

    // Grey 128 in 5 and 6 bits is 16/31 and 32/63 of full scale.
    const std::uint8_t grey565[4] = {132, 130, 132, 255};
    const std::array<std::uint32_t, 4> noMasks = {0, 0, 0, 0};
    struct Row
    {
        const char* name;
        ReaderBytes file;
        unsigned bitsPerPixel;
        bool alpha;
        const std::uint8_t* grey; // the middle pixel of the lower row, when not the picture's
    };
    const Row rows[] = {
        {"V5, 32-bit with alpha bit fields", bmpFile(124, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, bgra, false),
         32, true, nullptr},
        {"V5, 32-bit with alpha, red first", bmpFile(124, 32, 3, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, {}, rgba, false),
         32, true, nullptr},
        {"V5, 32-bit without alpha (its fourth byte unused)",
         bmpFile(124, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0}, {}, xrgb, false), 24, false, nullptr},
        {"V4, 24-bit", bmpFile(108, 24, 0, noMasks, {}, bgr, false), 24, false, nullptr},
        {"V5, 24-bit top-down", bmpFile(124, 24, 0, noMasks, {}, bgr, true), 24, false, nullptr},
        {"V5, 8-bit palette", bmpFile(124, 8, 0, noMasks, palette, indices, false), 32, false, nullptr},
        {"V3, 16-bit 5-6-5 bit fields", bmpFile(56, 16, 3, {0xF800, 0x07E0, 0x001F, 0}, {}, rgb565, false), 32, false,
         grey565},
        {"V5, 8-bit run-length coded (read by the image library)", bmpFile(124, 8, 1, noMasks, palette, runs, false),
         32, false, nullptr},
        {"the image library's own header, 24-bit", bmpFile(40, 24, 0, noMasks, {}, bgr, false), 24, false, nullptr},
        // The image library writes alpha into the fourth byte; where that
        // byte is not 0 throughout, it is alpha.
        {"the image library's own header, 32-bit with alpha in its fourth byte",
         bmpFile(40, 32, 0, noMasks, {}, bgra, false), 32, true, nullptr},
    };
    ScratchFolder folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = folder.path / "picture.bmp";
        writeFile(path, row.file);
        BitmapMemory::Pointer bitmap;
        try {
            bitmap = ImageFileReader::decodeFile(path.string());
        } catch (const FileLoadException& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_EQ(FreeImage_GetWidth(bitmap.get()), 3u);
        ASSERT_EQ(FreeImage_GetHeight(bitmap.get()), 2u);
        ASSERT_EQ(FreeImage_GetBPP(bitmap.get()), row.bitsPerPixel);
        const unsigned bytes = row.bitsPerPixel / 8;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                SCOPED_TRACE("pixel " + std::to_string(x) + ", " + std::to_string(y) + " from the top");
                const std::uint8_t* expected = y == 1 && x == 1 && row.grey ? row.grey : kBMPPicture[y][x];
                // The library's rows: bottom first, blue, green, red, alpha.
                const std::uint8_t* got = FreeImage_GetScanLine(bitmap.get(), 1 - y) + bytes * x;
                EXPECT_EQ(got[2], expected[0]);
                EXPECT_EQ(got[1], expected[1]);
                EXPECT_EQ(got[0], expected[2]);
                if (bytes == 4)
                    EXPECT_EQ(got[3], row.alpha ? expected[3] : 255);
            }
    }
}
} // namespace

namespace
{
/// Red, green, blue and alpha of a decoded pixel, the top row being y 0.
std::array<int, 4> pixelOf(FIBITMAP* bitmap, unsigned x, unsigned y)
{
    const unsigned bytes = FreeImage_GetBPP(bitmap) / 8;
    const std::uint8_t* pixel =
        FreeImage_GetScanLine(bitmap, static_cast<int>(FreeImage_GetHeight(bitmap) - 1 - y)) + bytes * x;
    return {pixel[FI_RGBA_RED], pixel[FI_RGBA_GREEN], pixel[FI_RGBA_BLUE], bytes == 4 ? pixel[FI_RGBA_ALPHA] : 255};
}

/// The seed writer's 4 x 2 layout picture, top row first: each channel none,
/// its top bit only or full.
enum LayoutLevel
{
    Z,
    M,
    F
};
constexpr LayoutLevel kLayoutLevels[2][4][3] = {
    {{F, Z, Z}, {Z, F, Z}, {Z, Z, F}, {F, F, F}},
    {{Z, Z, Z}, {M, M, M}, {F, M, Z}, {M, Z, F}},
};

/// A sample `value` of `most` shown on a screen of gamma 2.2 from a file of
/// linear samples (its gAMA 1.0).
int linearOnScreen(double value, double most = 255.0)
{
    return static_cast<int>(std::lround(255.0 * std::pow(value / most, 1.0 / 2.2)));
}

TEST(ImageFileReader, EveryLayoutOnceShownWronglyShowsThePixelsItMeans)
{
    // The seed writer's files (fuzz/ImageSeedWriter.cpp): BMPs whose unused
    // fourth byte was read as alpha, whose bit fields gave garbage colours or
    // whose 2-bit or OS/2 2.x layout was refused; PNGs whose gamma was not
    // applied to the palette, or whose transparent grey was lost with a
    // gamma; a fax-coded TIFF.
    using Expected = std::function<std::array<int, 4>(unsigned x, unsigned y)>;
    // The layout picture with the top bit of a channel of each file's width
    // shown as `mid` (red, green, blue): the bit's share of full scale.
    const auto layout = [](std::array<int, 3> mid) -> Expected {
        return [mid](unsigned x, unsigned y) {
            std::array<int, 4> rgba = {0, 0, 0, 255};
            for (int c = 0; c < 3; ++c) {
                const LayoutLevel level = kLayoutLevels[y][x][c];
                rgba[c] = level == Z ? 0 : level == F ? 255 : mid[c];
            }
            return rgba;
        };
    };
    const int midOf8 = 128, midOf10 = 128 /* 512 of 1023 */, midOf7 = 129 /* 64 of 127 */;
    const int midOf2 = 170 /* 2 of 3 */, midOf3 = 146 /* 4 of 7 */, midOf1 = 255;
    const auto fourColours = [](unsigned x, unsigned y) {
        const std::array<int, 4> colours[4] = {
            {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
        return colours[y == 0 ? x : 3 - x];
    };
    const unsigned greyLevels[2][4] = {{0, 64, 128, 255}, {255, 128, 64, 0}};
    const auto grey = [&greyLevels](bool transparent64) -> Expected {
        return [&greyLevels, transparent64](unsigned x, unsigned y) {
            const unsigned level = greyLevels[y][x];
            const int shown = linearOnScreen(level);
            return std::array<int, 4>{shown, shown, shown, transparent64 && level == 64 ? 0 : 255};
        };
    };
    const auto linearLayout = [](unsigned x, unsigned y) {
        std::array<int, 4> rgba = {0, 0, 0, 255};
        for (int c = 0; c < 3; ++c) {
            const LayoutLevel level = kLayoutLevels[y][x][c];
            rgba[c] = level == Z ? 0 : level == F ? 255 : linearOnScreen(128);
        }
        return rgba;
    };
    const auto fax = [](unsigned x, unsigned y) {
        const int level = (x + y) % 3 == 0 ? 255 : 0;
        return std::array<int, 4>{level, level, level, 255};
    };
    struct Row
    {
        const char* file;
        unsigned width, height;
        Expected expected;
        /// How far a sample may be off (libpng's gamma tables round).
        int tolerance;
    };
    const Row rows[] = {
        {"bmp-32-bit-fourth-byte-unused.bmp", 4, 2, layout({midOf8, midOf8, midOf8}), 0},
        {"bmp-32-bit-fields-10-10-10.bmp", 4, 2, layout({midOf10, midOf10, midOf10}), 0},
        {"bmp-32-bit-fields-7-7-7.bmp", 4, 2, layout({midOf7, midOf7, midOf7}), 0},
        {"bmp-16-bit-fields-2-3-1.bmp", 4, 2, layout({midOf2, midOf3, midOf1}), 0},
        {"bmp-16-bit-fields-3-10-3.bmp", 4, 2, layout({midOf3, midOf10, midOf3}), 0},
        {"bmp-2-bit.bmp", 4, 2, fourColours, 0},
        {"bmp-os2-2x-24-bit.bmp", 4, 2, layout({midOf8, midOf8, midOf8}), 0},
        {"bmp-os2-2x-16-byte-header-8-bit.bmp", 4, 2, layout({midOf8, midOf8, midOf8}), 0},
        {"bmp-os2-2x-rle8.bmp", 4, 2, layout({midOf8, midOf8, midOf8}), 0},
        {"png-palette-gamma-1.png", 4, 2, linearLayout, 1},
        {"png-colour-gamma-1.png", 4, 2, linearLayout, 1},
        {"png-grey-gamma-1.png", 4, 2, grey(false), 1},
        {"png-grey-transparent-64-gamma-1.png", 4, 2, grey(true), 1},
        {"tiff-ccitt-group-4.tif", 16, 8, fax, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const ReaderBytes file = readFile(std::string("fuzz/regressions/image-file/") + row.file);
        ASSERT_FALSE(file.empty());
        ReaderBitmap decoded;
        try {
            decoded = ImageFileReader::decode(file.data(), file.size(), row.file);
        } catch (const FileLoadException& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_EQ(FreeImage_GetWidth(decoded.get()), row.width);
        ASSERT_EQ(FreeImage_GetHeight(decoded.get()), row.height);
        for (unsigned y = 0; y < row.height; ++y)
            for (unsigned x = 0; x < row.width; ++x) {
                const std::array<int, 4> got = pixelOf(decoded.get(), x, y);
                const std::array<int, 4> wanted = row.expected(x, y);
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(got[c], wanted[c], row.tolerance)
                        << "pixel " << x << ", " << y << " from the top, channel "
                        << "RGBA"[c];
            }
    }

    // Without a gamma the transparent grey was always kept; it still is.
    const ReaderBytes plain = readFile("fuzz/regressions/image-file/png-grey-transparent-64.png");
    const ReaderBitmap decoded = ImageFileReader::decode(plain.data(), plain.size(), "");
    EXPECT_EQ(pixelOf(decoded.get(), 1, 0), (std::array<int, 4>{64, 64, 64, 0}));
    EXPECT_EQ(pixelOf(decoded.get(), 2, 0), (std::array<int, 4>{128, 128, 128, 255}));
}

TEST(ImageFileReader, ValidFilesOfKindsNoReaderReadsAreToldAsNotSupportedWithWhatTheyAre)
{
    struct Row
    {
        const char* file;
        const char* kind;
    };
    const Row rows[] = {
        {"jpeg-12-bit.jpg", "12-bit JPEG"},
        {"jpeg-lossless.jpg", "8-bit lossless JPEG"},
        {"bmp-64-bit.bmp", "64-bit BMP"},
        {"bmp-holding-a-jpeg.bmp", "BMP holding a JPEG picture"},
        {"bmp-holding-a-png.bmp", "BMP holding a PNG picture"},
        {"bmp-os2-huffman.bmp", "OS/2 BMP coded for fax (Huffman 1D)"},
        {"bmp-os2-rle24.bmp", "OS/2 BMP of 24-bit run lengths (RLE24)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const LoadOutcome outcome = load(readFile(std::string("fuzz/regressions/image-file/") + row.file), row.file);
        EXPECT_FALSE(outcome.loaded);
        EXPECT_EQ(outcome.code, 1);
        EXPECT_EQ(outcome.title, std::string(ImageFileReader::kNotSupportedTitle) + ": " + row.kind);
        // What is read instead.
        EXPECT_NE(outcome.details.find("Lumaret reads"), std::string::npos) << outcome.details;
    }

    // A damaged file of a kind that is read stays "corrupt": a 24-bit BMP
    // whose header ends before its fields.
    const ReaderBytes os2 = readFile("fuzz/regressions/image-file/bmp-os2-2x-24-bit.bmp");
    const LoadOutcome cut = load(ReaderBytes(os2.begin(), os2.begin() + 40), "cut.bmp");
    EXPECT_FALSE(cut.loaded);
    EXPECT_EQ(cut.code, 2);
}
} // namespace
