/*
 * Checks a counter that walks a JPEG stream and adds up the bytes of compressed scan data, leaving
 * out markers, segments and anything after the end. Sample files are joined from small byte
 * pieces, then fed in one call and again a byte at a time, and both ways must give the same
 * result. The last test follows the same walk to the first frame header, which the counter keeps
 * for its caller.
 */
#include "foundation/JPEGEntropyCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using namespace ProcessingEngine;
using EntropyBytes = std::vector<std::uint8_t>;

EntropyBytes join(std::initializer_list<EntropyBytes> parts)
{
    EntropyBytes all;
    for (const EntropyBytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The three results read together: ended without damage means the end marker was reached, ended
// with damage means the bytes stopped making sense, and neither means the data ran out first.
struct Count
{
    std::uint64_t bytes;
    bool ended;
    bool damaged;
};

Count countWhole(const EntropyBytes& file)
{
    JPEGEntropyCounter counter;
    counter.feed(file.data(), file.size());
    return {counter.entropyBytes(), counter.ended(), counter.damaged()};
}

// Splits every marker, length field and stuffed pair across calls, so the counter has to carry its
// state from one feed to the next.
Count countByteByByte(const EntropyBytes& file)
{
    JPEGEntropyCounter counter;
    for (std::uint8_t byte : file) {
        counter.feed(&byte, 1);
    }
    return {counter.entropyBytes(), counter.ended(), counter.damaged()};
}

/// Expects `file` fed whole and fed a byte at a time to give `expected`.
void expectCount(const EntropyBytes& file, const Count& expected)
{
    for (const Count& got : {countWhole(file), countByteByByte(file)}) {
        EXPECT_EQ(got.bytes, expected.bytes);
        EXPECT_EQ(got.ended, expected.ended);
        EXPECT_EQ(got.damaged, expected.damaged);
    }
}

TEST(JPEGEntropyCounter, CountsScanDataOnlyWhicheverWayItIsFed)
{
    const EntropyBytes soi = {0xFF, 0xD8};
    const EntropyBytes comment = {0xFF, 0xFE, 0, 6, 'p', 'a', 'd', 0xFF}; // a 0xFF inside a segment
    const EntropyBytes table = {0xFF, 0xDB, 0, 4, 0xFF, 0xDA};            // marker-like bytes in a table
    // The length of 3 covers its own two bytes and 0x11, so scan data starts right after this
    // piece.
    const EntropyBytes scan = {0xFF, 0xDA, 0, 3, 0x11};                   // header: not counted
    const EntropyBytes data1 = {0x12, 0x34, 0xFF, 0x00, 0x56};            // 4: the stuffed pair is one
    const EntropyBytes restart = {0xFF, 0xD3};                            // restart marker in the scan
    const EntropyBytes data2 = {0x78, 0x9A};                              // 2
    const EntropyBytes fill = {0xFF, 0xFF};                               // fill before the next marker
    // Starts without its 0xFF, because the last fill byte serves as the marker's first. The length
    // of 2 covers only itself, so the three bytes after it are data.
    const EntropyBytes secondScan = {0xDA, 0, 2, 0xAB, 0xCD, 0xEF};       // 3
    const EntropyBytes eoi = {0xFF, 0xD9};
    const EntropyBytes trailing = {0x01, 0x02, 0x03};

    struct Row
    {
        const char* name;
        EntropyBytes file;
        Count expected;
    };
    // The first row counts 4 + 2 + 3 = 9; the restart marker, the fill and the trailing bytes add
    // nothing. In the damaged rows the good scan that follows stays uncounted, since the count
    // ends where the structure breaks. A length of 1 is damage because it can't even cover its own
    // two bytes.
    const Row rows[] = {
        {"two scans among padding",
         join({soi, comment, table, scan, data1, restart, data2, fill, secondScan, eoi, trailing}),
         {9, true, false}},
        {"comments only", join({soi, comment, comment, comment, eoi}), {0, true, false}},
        {"cut inside a scan", join({soi, scan, data1}), {4, false, false}},
        {"no JPEG at all", EntropyBytes{'G', 'I', 'F', '8'}, {0, true, true}},
        {"bytes where a marker must be", join({soi, EntropyBytes{0x00, 0x12}, scan, data1}), {0, true, true}},
        {"segment length below 2", join({soi, EntropyBytes{0xFF, 0xFE, 0, 1}, scan, data1}), {0, true, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectCount(row.file, row.expected);
    }
}

TEST(JPEGEntropyCounter, CommentsAndTheBytesAfterThemAreNeverPictureData)
{
    // Comments between the scans, and what follows a comment: a marker, or
    // bytes where one must be, which end the count as damaged. Marker-like
    // and stuffing-like bytes inside a comment are the comment's.
    const EntropyBytes soi = {0xFF, 0xD8};
    const EntropyBytes scan = {0xFF, 0xDA, 0, 3, 0x11};
    const EntropyBytes data = {0x12, 0x34, 0x56};                                           // 3
    const EntropyBytes comment = {0xFF, 0xFE, 0, 9, 0xFF, 0x00, 0xFF, 0xD0, 'a', 'b', 'c'}; // 7 bytes of text
    const EntropyBytes eoi = {0xFF, 0xD9};
    const EntropyBytes stray = {0x01, 0x02, 0x03, 0x04};

    struct Row
    {
        const char* name;
        EntropyBytes file;
        Count expected;
    };
    // Damage keeps what was counted before it: the stray bytes leave the first scan's 3 in place.
    // The cut comment lacks its last three bytes, so the counter is still waiting inside the
    // segment, neither ended nor damaged.
    const Row rows[] = {
        {"a comment between two scans", join({soi, scan, data, comment, scan, data, eoi}), {6, true, false}},
        {"comments after the last scan", join({soi, scan, data, comment, comment, eoi}), {3, true, false}},
        {"bytes after a comment, where a marker must be",
         join({soi, scan, data, comment, stray, stray, eoi}),
         {3, true, true}},
        {"bytes after a comment before any scan", join({soi, comment, stray, scan, data}), {0, true, true}},
        {"a comment cut off by the end of the file",
         join({soi, scan, data, EntropyBytes(comment.begin(), comment.end() - 3)}),
         {3, false, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectCount(row.file, row.expected);
    }
}

TEST(JPEGEntropyCounter, KeepsTheFirstFrameHeaderBehindAnyOtherSegments)
{
    const EntropyBytes soi = {0xFF, 0xD8};
    // The length 0x0100 is 256: two bytes for itself and 254 of table, so both of its bytes have
    // to be read in the right order.
    EntropyBytes tables = {0xFF, 0xDB, 0x01, 0x00}; // 254 bytes of table
    tables.resize(tables.size() + 254, 0x01);
    // The text looks like a frame marker and must not be taken for one.
    const EntropyBytes comment = {0xFF, 0xFE, 0, 4, 0xFF, 0xC0};
    const EntropyBytes frame = {0xFF, 0xC2, 0, 11, 8, 0x01, 0xE0, 0x02, 0x80, 1, 1, 0x22, 0};
    const EntropyBytes secondFrame = {0xFF, 0xC0, 0, 11, 8, 0, 16, 0, 16, 1, 1, 0x11, 0};
    const EntropyBytes scan = {0xFF, 0xDA, 0, 3, 0x11, 0x12};
    const EntropyBytes file = join({soi, tables, tables, comment, frame, secondFrame, scan});

    JPEGEntropyCounter whole;
    whole.feed(file.data(), file.size());
    JPEGEntropyCounter byByte;
    // At index `at` the counter has seen the bytes before it. The frame must therefore appear
    // exactly when `at` reaches the end of the first header, which is the file size less the scan
    // and the second frame.
    for (std::size_t at = 0; at < file.size(); ++at) {
        // Nothing before the whole frame header is there.
        EXPECT_EQ(byByte.frame() != nullptr, at >= file.size() - scan.size() - secondFrame.size()) << at;
        byByte.feed(&file[at], 1);
    }
    for (const JPEGEntropyCounter* counter : {&whole, &byByte}) {
        ASSERT_NE(counter->frame(), nullptr);
        // 0xC2 belongs to the first header; the later 0xC0 one must not replace it.
        EXPECT_EQ(counter->frame()->marker, 0xC2);
        // The length of 11 less its own two bytes. The kept bytes start after the marker and the
        // length, hence the offset of 4 below.
        ASSERT_EQ(counter->frame()->size, 9u);
        EXPECT_EQ(EntropyBytes(counter->frame()->bytes, counter->frame()->bytes + 9),
                  EntropyBytes(frame.begin() + 4, frame.end()));
        // Only the scan's final 0x12 is data.
        EXPECT_EQ(counter->entropyBytes(), 1u);
    }
}
} // namespace
