// A file's orientation read from its Exif segment or TIFF directory, and
// rows placed where they lie in the upright picture: the orientation
// fixtures of every tag, stored turned and mirrored as the tag says, come out
// as the one upright picture, whole and in bands; tags that are missing,
// damaged or cut off read as upright.
#include "foundation/ImageOrientation.h"

#include "support/OrientedPicture.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using ProcessingEngine::ImageOrientation;
using ProcessingEngine::JPEGEntropyCounter;
namespace Picture = TestSupport::OrientedPicture;
using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, since an iterator over a failed stream is at
// its end at once. The tests pass relative paths, so they must run in the directory that holds
// fuzz/.
Bytes fixtureBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Hands the bytes over through a reader on memory, so a table row can stand in for a file on disk.
// The reader gets a pointer and a size, so `file` has to stay alive and unchanged during the call.
ImageOrientation orientationOf(int fif, const Bytes& file)
{
    return ImageOrientation::ofFile(fif, JPEGEntropyCounter::readerOf(file.data(), file.size()), file.size());
}

/// A JPEG start, one segment of `marker` with `payload`, and an end.
Bytes jpegOfOneSegment(std::uint8_t marker, const Bytes& payload)
{
    // The length field is big-endian and counts its own two bytes but not the marker: a payload of
    // 14 bytes is written as 00 10. A payload above 65533 bytes would wrap it. The rows below
    // patch by position: the length is at bytes 4 and 5, the payload starts at byte 6.
    Bytes file = {0xFF,
                  0xD8,
                  0xFF,
                  marker,
                  static_cast<std::uint8_t>((payload.size() + 2) >> 8),
                  static_cast<std::uint8_t>(payload.size() + 2)};
    file.insert(file.end(), payload.begin(), payload.end());
    file.insert(file.end(), {0xFF, 0xD9});
    return file;
}

Bytes exifSegmentOf(const Bytes& tiff)
{
    // Six bytes of identifier come before the TIFF header. Offsets in the directory count from
    // that header, not from the start of the segment.
    Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    return payload;
}

TEST(ImageOrientation, TheFixturesOfEveryTagReadAsTheirTag)
{
    for (unsigned tag = 1; tag <= 8; ++tag) {
        for (const char* kind : {"jpg", "tif"}) {
            const std::string path = "fuzz/seeds/image-file/orientation-" + std::to_string(tag) + "." + kind;
            SCOPED_TRACE(path);
            const Bytes file = fixtureBytes(path);
            // Without this an unreadable JPEG of tag 1 would pass, because an empty file reads as
            // upright too.
            ASSERT_FALSE(file.empty());
            EXPECT_EQ(orientationOf(kind[0] == 'j' ? FIF_JPEG : FIF_TIFF, file).tag(), tag);
        }
    }
    EXPECT_EQ(orientationOf(FIF_JPEG, fixtureBytes("fuzz/seeds/image-file/orientation-6-progressive.jpg")).tag(), 6u);
    // Files without a tag, and formats that carry none.
    EXPECT_TRUE(orientationOf(FIF_JPEG, fixtureBytes("fuzz/seeds/image-file/picture.jpg")).isUpright());
    EXPECT_TRUE(orientationOf(FIF_TIFF, fixtureBytes("fuzz/seeds/image-file/picture.tif")).isUpright());
    // The bytes are a TIFF file tagged 6, but the caller says PNG: the format passed in decides
    // whether a tag is looked for, not the content.
    EXPECT_TRUE(orientationOf(FIF_PNG, fixtureBytes("fuzz/seeds/image-file/orientation-6.tif")).isUpright());
}

TEST(ImageOrientation, TagsMissingDamagedOrCutOffReadAsUpright)
{
    // `true` gives a big-endian directory and `false` a little-endian one, which decides the byte
    // that each altered copy below has to patch.
    const Bytes six = Picture::orientationDirectory(6, true);
    Bytes nine = Picture::orientationDirectory(9, false);
    Bytes longTag = Picture::orientationDirectory(8, false);
    // Offset 12 is the low byte of the entry's type: 8 bytes of header, 2 of entry count, 2 of tag
    // number. In little-endian order a short value followed by zeros reads the same when taken as
    // a LONG.
    longTag[8 + 2 + 2] = 4; // a LONG: a careless writer's, still read
    Bytes undefined = Picture::orientationDirectory(6, false);
    undefined[8 + 2 + 2] = 7;
    Bytes directoryPastTheEnd = six;
    // Last byte of the big-endian directory offset, which turns 8 into 200.
    directoryPastTheEnd[7] = 200;
    Bytes manyEntries = six;
    manyEntries[8] = 0xFF; // 65281 entries claimed, one there
    Bytes bigTIFF = six;
    // The version number after the byte-order mark goes from 42, classic TIFF, to 43.
    bigTIFF[3] = 43;
    Bytes xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.'};
    struct Row
    {
        const char* name;
        Bytes file;
        unsigned tag;
    };
    // A tag that cannot be used has to come out as 1, without an exception. The rows that expect 6
    // or 8 mark how much irregularity is still accepted.
    const Row rows[] = {
        {"Exif segment", jpegOfOneSegment(0xE1, exifSegmentOf(six)), 6},
        {"Exif after a JFIF segment",
         [&] {
             Bytes file = jpegOfOneSegment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
             const Bytes exif = jpegOfOneSegment(0xE1, exifSegmentOf(six));
             // Drops the two start bytes and two end bytes of the second file and puts the rest
             // before the first file's end marker, leaving one start, two segments and one end.
             file.insert(file.end() - 2, exif.begin() + 2, exif.end() - 2);
             return file;
         }(),
         6},
        {"tag held as a LONG", jpegOfOneSegment(0xE1, exifSegmentOf(longTag)), 8},
        {"another APP1 (XMP)", jpegOfOneSegment(0xE1, xmp), 1},
        {"Exif in another segment", jpegOfOneSegment(0xE2, exifSegmentOf(six)), 1},
        {"tag 9", jpegOfOneSegment(0xE1, exifSegmentOf(nine)), 1},
        {"tag of an unknown type", jpegOfOneSegment(0xE1, exifSegmentOf(undefined)), 1},
        {"directory past the segment", jpegOfOneSegment(0xE1, exifSegmentOf(directoryPastTheEnd)), 1},
        {"more entries claimed than there are", jpegOfOneSegment(0xE1, exifSegmentOf(manyEntries)), 1},
        {"BigTIFF header", jpegOfOneSegment(0xE1, exifSegmentOf(bigTIFF)), 1},
        {"segment cut off by the file's end",
         [&] {
             Bytes file = jpegOfOneSegment(0xE1, exifSegmentOf(six));
             // Takes off the two bytes of the end marker and the last ten of the directory, while
             // the segment's length still claims them.
             file.resize(file.size() - 12);
             return file;
         }(),
         1},
        // Read as far as the file holds it: here, the whole directory.
        {"segment claiming more than the file holds",
         [&] {
             Bytes file = jpegOfOneSegment(0xE1, exifSegmentOf(six));
             // High byte of the segment length: the claim becomes at least 0x7F00, or 32512 bytes,
             // though the directory itself is intact.
             file[4] = 0x7F;
             return file;
         }(),
         6},
        {"segment length below its own", [&] { return Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 0xFF, 0xD9}; }(), 1},
        {"Exif behind the first scan",
         [&] {
             // 0xDA starts a scan, where coded data takes the place of header segments. The search
             // has to end there, so the intact Exif segment behind it does not count.
             Bytes file = jpegOfOneSegment(0xDA, {0, 0});
             const Bytes exif = jpegOfOneSegment(0xE1, exifSegmentOf(six));
             file.insert(file.end() - 2, exif.begin() + 2, exif.end() - 2);
             return file;
         }(),
         1},
        {"no JPEG start", Bytes{0xFF, 0xE1, 0x00, 0x10}, 1},
        {"empty file", Bytes{}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(orientationOf(FIF_JPEG, row.file).tag(), row.tag);
    }
    // A TIFF file is its own directory; the same damage reads as upright.
    EXPECT_EQ(orientationOf(FIF_TIFF, six).tag(), 6u);
    EXPECT_EQ(orientationOf(FIF_TIFF, Picture::orientationDirectory(3, false)).tag(), 3u);
    // The same byte arrays without the Exif wrapper. The last one loses its final eight bytes, so
    // here the end of the file itself cuts the directory short.
    for (const Bytes& damaged : {nine, directoryPastTheEnd, manyEntries, bigTIFF, Bytes(six.begin(), six.end() - 8)})
        EXPECT_TRUE(orientationOf(FIF_TIFF, damaged).isUpright());
}

/// The fixture picture's stored rows for `tag`, three bytes a pixel.
std::vector<Bytes> fixtureStoredRows(unsigned tag)
{
    // Each row is a vector of its own, so rows are not adjacent in memory and can be reached only
    // through the pointers handed to copyRows.
    std::vector<Bytes> rows(Picture::storedHeight(tag));
    for (unsigned y = 0; y < rows.size(); ++y)
        for (unsigned x = 0; x < Picture::storedWidth(tag); ++x) {
            const Picture::Colour c = Picture::storedAt(tag, x, y);
            rows[y].insert(rows[y].end(), {c.red, c.green, c.blue});
        }
    return rows;
}

// Asks rowsArea where each band of stored rows lies upright, lets copyRows fill just that area,
// and pastes the areas together. Comparing every pixel at the end shows a band that was misplaced,
// turned the wrong way or left out.
TEST(ImageOrientation, RowsOfEveryTagGoWhereTheyLieUprightWholeAndInBands)
{
    for (unsigned tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE("orientation " + std::to_string(tag));
        const ImageOrientation orientation(tag);
        const unsigned width = Picture::storedWidth(tag), height = Picture::storedHeight(tag);
        ASSERT_EQ(orientation.uprightWidth(width, height), Picture::kWidth);
        ASSERT_EQ(orientation.uprightHeight(width, height), Picture::kHeight);
        const std::vector<Bytes> rows = fixtureStoredRows(tag);
        // Bands of five rows (the last shorter), each copied into a target
        // of its own area, kept bottom-up as the program's images are, and
        // from there into the upright picture.
        Bytes upright(std::size_t{Picture::kWidth} * Picture::kHeight * 3, 0);
        for (unsigned first = 0; first < height; first += 5) {
            // A height of 12, for instance, gives bands of 5, 5 and 2 rows.
            const unsigned count = std::min(5u, height - first);
            unsigned x = 0, y = 0, areaWidth = 0, areaHeight = 0;
            orientation.rowsArea(width, height, first, count, x, y, areaWidth, areaHeight);
            // Turning keeps the number of pixels: five rows of 8 become an area 5 wide and 8 high
            // under a tag that transposes, 40 pixels either way.
            ASSERT_EQ(std::size_t{areaWidth} * areaHeight, std::size_t{count} * width);
            std::vector<const std::uint8_t*> pointers;
            // Pointers count from the band, not from the picture: entry 0 is stored row `first`.
            for (unsigned i = 0; i < count; ++i)
                pointers.push_back(rows[first + i].data());
            Bytes area(std::size_t{areaWidth} * areaHeight * 3, 0);
            const std::ptrdiff_t pitch = std::ptrdiff_t{areaWidth} * 3;
            // The area's top row lies last in memory, so the target starts there and the negative
            // pitch steps back. With an area 8 wide and 5 high the pitch is 24: row 0 starts at
            // byte 96, row 1 at byte 72.
            orientation.copyRows(width, height, first, count, pointers.data(), 3,
                                 area.data() + (areaHeight - 1) * pitch, x, y, -pitch);
            // Undoes the bottom-up order while pasting, because `upright` is kept top-down.
            for (unsigned ay = 0; ay < areaHeight; ++ay)
                std::copy_n(area.data() + (areaHeight - 1 - ay) * pitch, pitch,
                            upright.data() + ((std::size_t{y} + ay) * Picture::kWidth + x) * 3);
        }
        for (unsigned y = 0; y < Picture::kHeight; ++y)
            for (unsigned x = 0; x < Picture::kWidth; ++x) {
                const Picture::Colour want = Picture::uprightAt(x, y);
                const std::uint8_t* got = upright.data() + (std::size_t{y} * Picture::kWidth + x) * 3;
                // The parentheses keep the commas inside the braces from splitting the macro's
                // arguments.
                ASSERT_EQ(Bytes(got, got + 3), (Bytes{want.red, want.green, want.blue}))
                    << "at (" << x << ", " << y << ")";
            }
    }
}

TEST(ImageOrientation, TagsOutsideOneToEightAreUpright)
{
    // Just below the range, just above it, and the largest value a SHORT can hold.
    for (unsigned tag : {0u, 9u, 65535u})
        EXPECT_TRUE(ImageOrientation(tag).isUpright()) << tag;
    // Tag 6 is a quarter turn, which swaps width and height; tag 3 is a half turn, which keeps
    // them.
    EXPECT_TRUE(ImageOrientation(6).transposes());
    EXPECT_FALSE(ImageOrientation(3).transposes());
}

} // namespace
