/*
 * Feeds the image header reader with files built byte by byte in memory and checks the size, pixel
 * layout and least data it derives, or the code it refuses them with. Small writers append big- or
 * little-endian numbers, builders on top of them make whole files or bare heads, and many tests
 * run a table of named rows. The reader is entered in four ways: read takes a head and a claimed
 * file length, inspect also takes a callback for reading the file, claimedSize looks for a size
 * alone, and checkFileBytes judges a length alone. Some tests also run the full decode, to see
 * that a refusal comes before a decoder starts. The last test replays stored inputs as a range of
 * formats.
 */
#include "foundation/ImageHeaderReader.h"

#include "foundation/FileLoadException.h"
#include "foundation/ImageFileReader.h"
#include "foundation/JPEGEntropyCounter.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <zlib.h>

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

// The casts keep the low 8 bits, so anything above 16 bits is dropped: 0x1234 becomes 0x12, 0x34,
// and callers must pass lengths below 65536.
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
    // IHDR data is 13 bytes: two 4-byte sizes, then depth, colour type, compression, filter and
    // interlace, the last three written as 0.
    be32(out, 13);
    out.insert(out.end(), {'I', 'H', 'D', 'R'});
    be32(out, width);
    be32(out, height);
    out.insert(out.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colourType), 0, 0, 0});
    be32(out, 0);
    // A claim alone: the bytes end after the chunk's type, so a test can set any length and check
    // it against the file length it passes to the reader.
    be32(out, nextLength);
    out.insert(out.end(), {'I', 'D', 'A', 'T'});
    return out;
}

/// SOI, a comment, then a frame header of `components` (SOF2 when
/// progressive).
HeaderBytes jpeg(std::uint32_t width, std::uint32_t height, int components, std::size_t commentBytes = 4)
{
    HeaderBytes out = {0xFF, 0xD8, 0xFF, 0xFE};
    // A JPEG segment length counts its own two bytes but not the marker, so 4 bytes of comment are
    // written as 6. The comment can hold at most 65533 bytes.
    be16(out, static_cast<std::uint32_t>(commentBytes + 2));
    out.resize(out.size() + commentBytes, 'x');
    // The frame is progressive in every call, which is why the JPEG rows expect working memory for
    // coefficients: 2 bytes a component, so 6 for colour and 2 for grey.
    out.insert(out.end(), {0xFF, 0xC2});
    // Length field 2, precision 1, height and width 2 each, component count 1, then 3 bytes a
    // component: 17 for three components, 11 for one.
    be16(out, static_cast<std::uint32_t>(8 + 3 * components));
    out.push_back(8);
    // JPEG stores the height before the width.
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
    // The directory follows the 8-byte header at once.
    be32(out, 8);
    // Each entry is tag, type (4: 32-bit, 3: 16-bit), count and value, with the tags in ascending
    // order as TIFF asks. A 16-bit value sits at the front of its 4-byte field, which in
    // big-endian order means a shift by 16: 8 bits a sample is written as 00 08 00 00.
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
    // An offset of 0 says that no further directory follows.
    be32(out, 0);
    return out;
}

/// A PNG of one colour, its rows deflated by zlib at its best, in one
/// picture data chunk (CRCs included, as libpng checks them).
HeaderBytes flatPNG(std::uint32_t width, std::uint32_t height, int depth, int colourType)
{
    // The length counts the data alone, but the CRC covers the type as well, so both are joined in
    // one buffer before the sum is taken.
    const auto chunk = [](HeaderBytes& out, const char* type, const HeaderBytes& data) {
        be32(out, static_cast<std::uint32_t>(data.size()));
        HeaderBytes typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        out.insert(out.end(), typed.begin(), typed.end());
        be32(out, static_cast<std::uint32_t>(::crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    };
    HeaderBytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    HeaderBytes header;
    be32(header, width);
    be32(header, height);
    header.insert(header.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colourType), 0, 0, 0});
    chunk(out, "IHDR", header);
    // Colour type 3 is a palette picture and needs its table before the picture data: 3 bytes for
    // each of 2^depth colours, 48 at depth 4.
    if (colourType == 3) {
        chunk(out, "PLTE", HeaderBytes(3 * (std::size_t{1} << depth), 0x80));
    }
    // One filter byte, then the pixels' bits rounded up to whole bytes: 65500 pixels of 1 bit give
    // 1 + 8188. The sum counts one sample a pixel, so it fits grey and palette pictures, not RGB.
    const std::size_t rowBytes = 1 + (std::size_t{width} * static_cast<std::size_t>(depth) + 7) / 8;
    const HeaderBytes raw(rowBytes * height, 0);
    // compressBound gives the room for the worst case; compress2 overwrites it with the length
    // really used, and the buffer is then cut to that.
    uLongf deflatedBytes = compressBound(static_cast<uLong>(raw.size()));
    HeaderBytes deflated(deflatedBytes);
    EXPECT_EQ(compress2(deflated.data(), &deflatedBytes, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    deflated.resize(deflatedBytes);
    chunk(out, "IDAT", deflated);
    chunk(out, "IEND", {});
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
        // Bytes per pixel as decoded, after a conversion (0: none is made), and of extra memory
        // while decoding (0: none). A 4-bit palette PNG counts 1 byte a pixel and then 4 once made
        // 32-bit; three 16-bit samples of a pixmap count 6.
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
        // The heads hold no picture data, so a file length of 100 MiB is claimed, enough for each
        // of these pictures to pass the length checks.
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
        // In these rows 2 means that the file is too short for what its header claims, and 3 that
        // the picture is past the size limits.
        int code; // -1: accepted
    };
    const std::uint64_t mebibyte = 1 << 20;
    // The rows come mostly in pairs on either side of a floor. For the first, 16384 x 16384 x 8
    // bytes divided by deflate's best ratio of 1032 is about 2.08 million bytes: more than 1 MiB,
    // less than 3 MiB. The plain TIFF needs 100 x 100 x 3 = 30000 bytes exactly. A compression
    // with no known ratio sets no floor, so even 100 bytes pass.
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
            // A row that should have been refused fails here, since its code is not -1; a row that
            // should pass but throws fails in the catch below.
            EXPECT_EQ(row.code, -1) << "accepted";
        } catch (const FileLoadException& e) {
            EXPECT_EQ(e.getCode(), row.code);
        }
    }
}

TEST(ImageHeaderReader, APNGCutInsideAChunksCRCIsRefusedBeforeADecoderReadsIt)
{
    // libpng checks every chunk's CRC: a file that ends inside one is
    // damaged, however whole the chunk's data before it.
    const HeaderBytes whole = flatPNG(64, 64, 8, 0);
    // The end chunk has no data and so takes 12 bytes: length, type and CRC. Its start is also the
    // end of the picture data's CRC, so cutting 2 bytes before it leaves half of that CRC.
    const std::size_t iend = whole.size() - 12;
    struct Row
    {
        const char* name;
        std::size_t bytes;
    };
    const Row rows[] = {
        {"inside the picture data's CRC", iend - 2},
        {"inside the end chunk's CRC", whole.size() - 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HeaderBytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(row.bytes));
        ImageHeaderReader::Picture picture;
        try {
            ImageHeaderReader::inspect(FIF_PNG, cut.data(), cut.size(),
                                       JPEGEntropyCounter::readerOf(cut.data(), cut.size()), cut.size(), picture);
            ADD_FAILURE() << "accepted";
        } catch (const FileLoadException& e) {
            EXPECT_EQ(e.getCode(), 2);
            EXPECT_EQ(e.getDetails(), "A part of the file runs past its end.");
        }
        // Filled in by decode, and the way to tell a refusal by the header checks from one by the
        // decoder: both would throw.
        ImageFileReader::DecoderUse use;
        EXPECT_THROW(ImageFileReader::decode(cut.data(), cut.size(), "", &use), FileLoadException);
        EXPECT_FALSE(use.started) << "a decoder read it";
    }
    // The whole file opens.
    EXPECT_TRUE(ImageFileReader::decode(whole.data(), whole.size(), ""));
}

/// A JPEG of `width` x `height` pixels, put together byte by byte: one
/// quantisation table, a frame header of marker `frame` (0xC0 sequential,
/// 0xC1 extended sequential, 0xC2 progressive, 0xC9 arithmetic) whose components have the sampling
/// factors `sampling` (0x22: 2 x 2), Huffman tables of one code of one bit
/// (DC difference 0, end of block), one scan of all components (DC only when
/// progressive) and `dataBytes` of zero bits, which code every block flat.
HeaderBytes flatJPEG(std::uint32_t width, std::uint32_t height, std::uint8_t frame,
                     const std::vector<std::uint8_t>& sampling, std::size_t dataBytes)
{
    // The quantisation segment's length of 67 is 2 for itself, 1 for the table number and 64
    // entries. With all entries 1, coefficients are not scaled.
    HeaderBytes out = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
    out.resize(out.size() + 64, 1);
    out.insert(out.end(), {0xFF, frame});
    be16(out, static_cast<std::uint32_t>(8 + 3 * sampling.size()));
    out.push_back(8);
    be16(out, height);
    be16(out, width);
    out.push_back(static_cast<std::uint8_t>(sampling.size()));
    for (std::size_t c = 0; c < sampling.size(); ++c) {
        out.insert(out.end(), {static_cast<std::uint8_t>(c + 1), sampling[c], 0});
    }
    // Table 0x00 is for DC, 0x10 for AC. Each has one code of length 1, none of the 15 longer
    // lengths, and the symbol 0: 2 + 1 + 16 + 1 = 20 bytes by the length field, 22 with the
    // marker.
    for (std::uint8_t table : {0x00, 0x10}) {
        out.insert(out.end(), {0xFF, 0xC4, 0, 20, table, 1});
        out.resize(out.size() + 15, 0);
        out.push_back(0);
    }
    out.insert(out.end(), {0xFF, 0xDA});
    be16(out, static_cast<std::uint32_t>(6 + 2 * sampling.size()));
    out.push_back(static_cast<std::uint8_t>(sampling.size()));
    for (std::size_t c = 0; c < sampling.size(); ++c) {
        out.insert(out.end(), {static_cast<std::uint8_t>(c + 1), 0x00});
    }
    // The range of coefficients in the scan: 0 to 0 for a progressive DC scan, 0 to 63 for a
    // sequential one, where each block also needs its end-of-block bit.
    out.insert(out.end(), {0, static_cast<std::uint8_t>(frame == 0xC2 ? 0 : 63), 0});
    // Zero bytes need no stuffing, which JPEG asks for after 0xFF in scan data, so dataBytes is
    // exactly the length of the data in the file.
    out.resize(out.size() + dataBytes, 0);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

TEST(ImageHeaderReader, AJPEGWithTheLeastDataItsPictureCanHoldOpensAndOneByteLessDoesNot)
{
    // Every 8 x 8 block of every component takes a bit of a Huffman-coded
    // DC scan at the least, and a bit more for its end of block in a
    // sequential frame; arithmetic coding has no such floor. `bytes` is the
    // data of the smallest file of each picture.
    struct Row
    {
        const char* name;
        std::uint32_t width, height;
        std::uint8_t frame;
        std::vector<std::uint8_t> sampling;
        std::size_t bytes;
    };
    // Blocks are counted per component and the bits rounded up to bytes. 65 x 33 grey has 9 x 5 =
    // 45 blocks, 90 bits, 12 bytes. In 4:2:0 the two colour components have a quarter of the
    // blocks each: 96 blocks of 2 bits, 24 bytes. In the last row the largest factors are 2 x 2,
    // though no single component has both: 128 + 128 + 64 blocks of a bit make 40 bytes.
    const Row rows[] = {
        {"grey, sequential: 64 blocks of 2 bits", 64, 64, 0xC0, {0x11}, 16},
        {"grey, progressive: 64 blocks of a bit", 64, 64, 0xC2, {0x11}, 8},
        {"grey, extended sequential (SOF1): 64 blocks of 2 bits", 64, 64, 0xC1, {0x11}, 16},
        {"colour 4:2:0, sequential: 64 + 16 + 16 blocks", 64, 64, 0xC0, {0x22, 0x11, 0x11}, 24},
        {"grey of part blocks, sequential: 9 x 5 blocks, 90 bits", 65, 33, 0xC0, {0x11}, 12},
        {"colour sampled 2 x 1, 1 x 2, 1 x 1, progressive: 16 x 8 + 8 x 16 + 8 x 8 blocks",
         128,
         128,
         0xC2,
         {0x21, 0x12, 0x11},
         40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HeaderBytes least = flatJPEG(row.width, row.height, row.frame, row.sampling, row.bytes);
        ImageHeaderReader::Picture picture;
        ASSERT_TRUE(ImageHeaderReader::inspect(FIF_JPEG, least.data(), least.size(),
                                               JPEGEntropyCounter::readerOf(least.data(), least.size()), least.size(),
                                               picture));
        // The floor must be met exactly: a higher one would refuse this valid file, a lower one
        // would let the shorter file below through.
        EXPECT_EQ(picture.leastDataBytes, row.bytes);
        // The image library reads it as the flat picture it is.
        ImageFileReader::DecoderUse use;
        const BitmapMemory::Pointer bitmap = ImageFileReader::decode(least.data(), least.size(), "", &use);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(FreeImage_GetWidth(bitmap.get()), row.width);
        EXPECT_EQ(FreeImage_GetHeight(bitmap.get()), row.height);
        // A DC value of 0 in each block decodes to the middle of the 8-bit range, in grey and in
        // colour alike. The tolerance of 1 allows for rounding.
        const std::uint8_t* pixel = FreeImage_GetBits(bitmap.get());
        EXPECT_NEAR(pixel[0], 128, 1);
        EXPECT_NEAR(pixel[1], 128, 1);

        const HeaderBytes short1 = flatJPEG(row.width, row.height, row.frame, row.sampling, row.bytes - 1);
        try {
            ImageHeaderReader::inspect(FIF_JPEG, short1.data(), short1.size(),
                                       JPEGEntropyCounter::readerOf(short1.data(), short1.size()), short1.size(),
                                       picture);
            ADD_FAILURE() << "a byte less accepted";
        } catch (const FileLoadException& e) {
            EXPECT_EQ(e.getCode(), 2);
        }
        // The open refuses it before a decoder reads it.
        use = ImageFileReader::DecoderUse();
        EXPECT_THROW(ImageFileReader::decode(short1.data(), short1.size(), "", &use), FileLoadException);
        EXPECT_FALSE(use.started);
    }

    // Arithmetic coding: no floor, even for no data at all (the library
    // decides on such a file).
    const HeaderBytes arithmetic = flatJPEG(16384, 16384, 0xC9, {0x11}, 0);
    ImageHeaderReader::Picture picture;
    EXPECT_TRUE(ImageHeaderReader::inspect(FIF_JPEG, arithmetic.data(), arithmetic.size(),
                                           JPEGEntropyCounter::readerOf(arithmetic.data(), arithmetic.size()),
                                           arithmetic.size(), picture));
    EXPECT_EQ(picture.width, 16384u);
    EXPECT_EQ(picture.leastDataBytes, 0u);
}

TEST(ImageHeaderReader, OnlyScanDataCountsWhateverTheSegmentsAround)
{
    // A 64 x 64 grey file of the least data, made to claim 16384 x 16384
    // (which needs 1 MiB of data) and padded to 300 KB: the frame header
    // behind tables, or tables and comments between the frame and the scan.
    const HeaderBytes small = flatJPEG(64, 64, 0xC0, {0x11}, 16);
    const HeaderBytes claiming = flatJPEG(16384, 16384, 0xC0, {0x11}, 16);
    // The sizes are fixed-width fields, so both files have the same layout and the offsets below
    // hold for either.
    ASSERT_EQ(small.size(), claiming.size());
    HeaderBytes tables = {0xFF, 0xDB};
    // One segment may define many tables. A thousand of 65 bytes give a length of 65002, which
    // still fits the 16-bit field; five such segments come to 325020 bytes.
    be16(tables, 2 + 65 * 1000);
    for (int i = 0; i < 1000; ++i) {
        tables.push_back(0);
        tables.resize(tables.size() + 64, 1);
    }
    // The longest segment possible: a length of 0xFFFF, of which 2 bytes are the length field
    // itself.
    HeaderBytes comment = {0xFF, 0xFE, 0xFF, 0xFF};
    comment.resize(comment.size() + 0xFFFD, 'x');
    const std::size_t frameAt = 2 + 4 + 65; // after SOI and the table
    // Inserts the padding segments five times at an offset, which must lie between two segments
    // for the file to stay well formed.
    const auto padded = [&](const HeaderBytes& file, std::size_t at, const std::vector<HeaderBytes>& padding) {
        HeaderBytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
        for (int i = 0; i < 5; ++i) {
            for (const HeaderBytes& segment : padding) {
                out.insert(out.end(), segment.begin(), segment.end());
            }
        }
        out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
        return out;
    };
    // The grey frame header takes 13 bytes with its marker and each Huffman table 22, which puts
    // the scan at 71 + 13 + 44 = 128.
    const std::size_t scanAt = frameAt + 13 + 2 * 22; // after the frame and the Huffman tables
    struct Row
    {
        const char* name;
        HeaderBytes file;
        bool opens;
    };
    const Row rows[] = {
        {"tables before the frame", padded(claiming, 2, {tables}), false},
        {"tables and comments before the scan", padded(claiming, scanAt, {tables, comment}), false},
        {"the true size behind the same tables", padded(small, 2, {tables}), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_GT(row.file.size(), 300000u);
        ImageHeaderReader::Picture picture;
        const auto readAt = JPEGEntropyCounter::readerOf(row.file.data(), row.file.size());
        if (row.opens) {
            // The head ends at kHeadBytes, so what lies beyond it in the padded file has to be
            // fetched through readAt. The picture is still found to be 64 wide and its 16 bytes of
            // data are enough.
            EXPECT_TRUE(ImageHeaderReader::inspect(FIF_JPEG, row.file.data(), ImageFileReader::kHeadBytes, readAt,
                                                   row.file.size(), picture));
            EXPECT_EQ(picture.width, 64u);
        } else {
            EXPECT_THROW(ImageHeaderReader::inspect(FIF_JPEG, row.file.data(), ImageFileReader::kHeadBytes, readAt,
                                                    row.file.size(), picture),
                         FileLoadException);
        }
    }
}

TEST(ImageHeaderReader, LargeHighlyCompressiblePNGsOfFewBitsAPixelAreTaken)
{
    // Flat pictures deflated as tightly as zlib can: they come close to
    // deflate's own limit, and must stay on the right side of the floor.
    struct Row
    {
        const char* name;
        std::uint32_t width, height;
        int depth, colourType;
    };
    const Row rows[] = {
        {"1-bit grey, 65500 x 2048", 65500, 2048, 1, 0},
        {"2-bit grey, 16384 x 2048", 16384, 2048, 2, 0},
        {"4-bit palette, 8192 x 2048", 8192, 2048, 4, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HeaderBytes file = flatPNG(row.width, row.height, row.depth, row.colourType);
        ImageHeaderReader::Picture picture;
        ASSERT_TRUE(ImageHeaderReader::inspect(FIF_PNG, file.data(), file.size(),
                                               JPEGEntropyCounter::readerOf(file.data(), file.size()), file.size(),
                                               picture));
        EXPECT_EQ(picture.width, row.width);
        // Deflate writes 258 bytes in 2 bits at best; the rows hold a filter
        // byte each.
        const std::uint64_t raw = (1 + (std::uint64_t{row.width} * row.depth + 7) / 8) * row.height;
        // 258 bytes in 2 bits is 1032 to 1, rounded up. For the first row, 8189 bytes x 2048 rows
        // = 16771072 bytes give a floor of 16252.
        EXPECT_EQ(picture.leastDataBytes, (raw + 1031) / 1032);
        // Keeps the test meaningful: the file may exceed the floor by 5 percent and 100 bytes at
        // most, 17164 bytes for the first row, or it would say little about pictures close to the
        // limit.
        EXPECT_LT(file.size(), picture.leastDataBytes + picture.leastDataBytes / 20 + 100) << "not a tight file";
    }
}

void le16(HeaderBytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, the reverse of be32; the GIF and DDS headers below are little-endian.
void le32(HeaderBytes& out, std::uint32_t v)
{
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
}
/// A chunk of a PNG-like stream (its CRC is not read here).
void chunk(HeaderBytes& out, const char* type, const HeaderBytes& payload)
{
    be32(out, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), payload.begin(), payload.end());
    be32(out, 0);
}

TEST(ImageHeaderReader, ClaimedSizesOfFormatsWhoseLibraryReadersCannotReadTheHeaderAlone)
{
    struct Row
    {
        const char* name;
        int fif;
        HeaderBytes file;
        bool found;
        std::uint64_t width, height;
    };
    // The screen is 300 x 20 and the image 100 x 200; the larger value is taken on each axis,
    // giving 300 x 200, a size that neither has. The image's size lies behind the 6-byte colour
    // table, which must be skipped to reach it.
    HeaderBytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    le16(gif, 300); // the logical screen
    le16(gif, 20);
    gif.insert(gif.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255}); // 2-colour table
    gif.push_back(0x2C);                                         // the first image
    // The image's left and top offsets, two 16-bit zeros written as one.
    le32(gif, 0);
    le16(gif, 100);
    le16(gif, 200);
    gif.insert(gif.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    HeaderBytes dds = {'D', 'D', 'S', ' '};
    le32(dds, 124);
    le32(dds, 0x1007);
    le32(dds, 300);   // height
    le32(dds, 70000); // width
    const HeaderBytes sgi = {0x01, 0xDA, 0, 1, 0, 3, 0x12, 0x34, 0x00, 0x10, 0, 3};
    // The frame header says 10 x 20 and the embedded picture 65536 x 5, so again each axis takes
    // its larger value: 65536 x 20.
    HeaderBytes mng = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    chunk(mng, "MHDR", {0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    chunk(mng, "IHDR", {0, 1, 0, 0, 0, 0, 0, 5, 8, 2, 0, 0, 0});
    // The first chunk holds a single byte, and IFF pads odd chunks to an even length. A reader
    // that steps over 1 byte instead of 2 would miss the bitmap header.
    const HeaderBytes iff = {'F', 'O', 'R', 'M', 0, 0,   0,   40,  'I', 'L', 'B', 'M', 'A', 'N',  'N',  'O',  0,
                             0,   0,   1,   'x', 0, 'B', 'M', 'H', 'D', 0,   0,   0,   20,  0x01, 0x00, 0x00, 0x80};
    // The code stream gives the far corner of the picture and then its origin: 0x110 - 0x10 = 256
    // wide, 0x30 - 0x08 = 40 high.
    const HeaderBytes j2k = {0xFF, 0x4F, 0xFF, 0x51, 0, 41, 0, 0,    0, 0, 0x01, 0x10,
                             0,    0,    0x00, 0x30, 0, 0,  0, 0x10, 0, 0, 0,    0x08};
    const Row rows[] = {
        {"GIF: the larger of screen and image", FIF_GIF, gif, true, 300, 200},
        {"GIF cut in its header", FIF_GIF, HeaderBytes{'G', 'I', 'F', '8', '9', 'a', 1}, false, 0, 0},
        {"DDS", FIF_DDS, dds, true, 70000, 300},
        {"SGI", FIF_SGI, sgi, true, 0x1234, 0x10},
        {"MNG: frame and embedded image", FIF_MNG, mng, true, 65536, 20},
        {"IFF: bitmap header after another chunk", FIF_IFF, iff, true, 256, 128},
        {"JPEG 2000 code stream minus its origin", FIF_J2K, j2k, true, 0x0110 - 0x10, 0x30 - 0x08},
        {"PNG reads its own header", FIF_PNG, png(5, 5, 8, 2), false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows without a find expect 0 x 0, so a header cut short must not leave part of a size
        // behind.
        std::uint64_t width = 0, height = 0;
        EXPECT_EQ(ImageHeaderReader::claimedSize(row.fif, row.file.data(), row.file.size(), width, height), row.found);
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(height, row.height);
    }
}

TEST(ImageHeaderReader, HeadersBeyondTheHeadAreNotGuessed)
{
    // A frame header after 300 KiB of metadata, but only 256 KiB given.
    const HeaderBytes file = [] {
        HeaderBytes out = {0xFF, 0xD8};
        for (int i = 0; i < 5; ++i) {
            const HeaderBytes segment = jpeg(10, 10, 3, 60000);
            // Takes the comment segment alone: it starts after the 2-byte SOI and runs for marker,
            // length and 60000 bytes. Five of them put the frame header past 300020 bytes, beyond
            // the 262144 given to the first read.
            out.insert(out.end(), segment.begin() + 2, segment.begin() + 6 + 60000);
        }
        const HeaderBytes frame = jpeg(10, 10, 3);
        out.insert(out.end(), frame.begin() + 2, frame.end());
        return out;
    }();
    ImageHeaderReader::Picture picture;
    // Not finding the frame in the head gives false, not an exception: the file may still be good,
    // as the second read shows with all its bytes.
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
    // 64-bit, since the lengths below go up to 7 GiB and would overflow 32 bits.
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
            // The check needs the format and the length alone, so no file of such a size has to
            // exist. Each format's limit lies between its two rows.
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
// Passing means a picture with an area, a plain false, or a FileLoadException with code 2 or 3. An
// exception of another type is not caught here and fails the test.
TEST(ImageHeaderReader, EveryFileThatEverFailedIsReadOrRefusedWithItsCode)
{
    // Inputs the header fuzzer found, read as every format (tests run in the
    // repository's top folder).
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator("fuzz/regressions/image-header")) {
        files.push_back(entry.path());
    }
    // Without this an empty folder would pass with nothing tested.
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        const HeaderBytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (int fif : {FIF_PNG, FIF_JPEG, FIF_TIFF, FIF_BMP, FIF_PSD, FIF_PPM, FIF_HDR, FIF_PCX, FIF_TARGA, FIF_RAS,
                        FIF_CUT, FIF_GIF, FIF_DDS, FIF_SGI, FIF_IFF, FIF_MNG, FIF_J2K}) {
            ImageHeaderReader::Picture picture;
            try {
                if (ImageHeaderReader::read(fif, file.data(), file.size(), file.size(), picture)) {
                    // A zero on either axis makes the product zero, so one check covers both.
                    EXPECT_GT(picture.width * picture.height, 0u) << fif;
                }
            } catch (const FileLoadException& e) {
                EXPECT_TRUE(e.getCode() == 2 || e.getCode() == 3) << fif;
            }
        }
    }
}
} // namespace
