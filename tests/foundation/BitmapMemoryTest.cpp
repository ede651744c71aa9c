/*
 * Checks that bitmaps from BitmapMemory behave like those FreeImage allocates itself, while their
 * pages stay out of physical memory until something writes them. Two measurements carry most
 * tests: liveCount(), read before and after so that a leaked or doubly freed block shows as a
 * difference, and residentPages(), which asks the kernel which pages are in memory. Ownership runs
 * through Bitmap, whose deleter has to cope with blocks from either allocator. Since reading a
 * page can bring it in just as writing does, residency is counted before pixel values are read
 * back.
 */
#include "foundation/BitmapMemory.h"

#include "foundation/ImageCPU.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
using namespace ProcessingEngine;
using Bitmap = BitmapMemory::Pointer;

/// How many pages of [data, data + bytes) are in memory now.
std::size_t residentPages(const void* data, std::size_t bytes)
{
    // The masks below rely on the page size being a power of two. The start is rounded down and
    // the end up, so partly covered pages count whole: with 4096-byte pages, 0x1000 bytes from
    // 0x1010 give first = 0x1000 and end = 0x3000, two pages.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
    std::vector<unsigned char> inMemory((end - first) / page);
    // mincore refuses a start that is not page-aligned, hence the rounded address instead of data
    // itself.
    if (::mincore(reinterpret_cast<void*>(first), end - first, inMemory.data()) != 0) {
        ADD_FAILURE() << "mincore failed";
        // Reporting every page as resident makes the callers' upper bounds fail too, instead of
        // letting a failed query pass as "nothing in memory".
        return inMemory.size();
    }
    std::size_t count = 0;
    // Only the lowest bit of each entry says whether the page is resident; the other bits are
    // reserved and must be masked off.
    for (const unsigned char flags : inMemory)
        count += flags & 1;
    return count;
}

// One set of arguments for both allocators, so that each row compares like with like.
struct Layout
{
    FREE_IMAGE_TYPE type;
    int bitsPerPixel;
    unsigned redMask, greenMask, blueMask;
};

// The non-FIT_BITMAP rows carry zero masks because their type alone fixes the channel layout. The
// fourth row gives explicit masks, so a caller's own channel order must survive as well as
// FreeImage's.
const Layout kLayouts[] = {
    {FIT_BITMAP, 8, 0, 0, 0},
    {FIT_BITMAP, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK},
    {FIT_BITMAP, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK},
    {FIT_BITMAP, 24, 0x0000FF, 0x00FF00, 0xFF0000},
    {FIT_UINT16, 16, 0, 0, 0},
    {FIT_INT32, 32, 0, 0, 0},
    {FIT_FLOAT, 32, 0, 0, 0},
    {FIT_DOUBLE, 64, 0, 0, 0},
    {FIT_RGB16, 48, 0, 0, 0},
    {FIT_RGBA16, 64, 0, 0, 0},
    {FIT_RGBF, 96, 0, 0, 0},
    {FIT_RGBAF, 128, 0, 0, 0},
};

TEST(BitmapMemory, MakesFreeImagesOwnLayoutWithZeroPixelsAndFreesThemOnce)
{
    // Compared relative to this start value, so blocks held elsewhere in the process do not
    // matter.
    const std::size_t before = BitmapMemory::liveCount();
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(testing::Message() << "type " << layout.type << ", " << layout.bitsPerPixel << " bits");
        // Widths whose rows need padding and whose rows do not.
        for (const int width : {1, 7, 64}) {
            Bitmap own(FreeImage_AllocateT(layout.type, width, 5, layout.bitsPerPixel, layout.redMask, layout.greenMask,
                                           layout.blueMask));
            Bitmap uncleared = BitmapMemory::allocateUncleared(layout.type, width, 5, layout.bitsPerPixel,
                                                               layout.redMask, layout.greenMask, layout.blueMask);
            ASSERT_TRUE(own);
            ASSERT_TRUE(uncleared);
            // One more, not two: the bitmap from FreeImage_AllocateT is not counted, which is what
            // lets the count stand for this allocator alone.
            EXPECT_EQ(BitmapMemory::liveCount(), before + 1);
            EXPECT_EQ(FreeImage_GetImageType(uncleared.get()), layout.type);
            EXPECT_EQ(FreeImage_GetBPP(uncleared.get()), FreeImage_GetBPP(own.get()));
            EXPECT_EQ(FreeImage_GetWidth(uncleared.get()), FreeImage_GetWidth(own.get()));
            EXPECT_EQ(FreeImage_GetHeight(uncleared.get()), 5u);
            EXPECT_EQ(FreeImage_GetPitch(uncleared.get()), FreeImage_GetPitch(own.get()));
            EXPECT_EQ(FreeImage_GetRedMask(uncleared.get()), FreeImage_GetRedMask(own.get()));
            EXPECT_EQ(FreeImage_GetBlueMask(uncleared.get()), FreeImage_GetBlueMask(own.get()));
            EXPECT_EQ(FreeImage_GetColorType(uncleared.get()), FreeImage_GetColorType(own.get()));
            // The pitch includes the padding that rounds rows up to 4 bytes, so the comparison
            // covers padding too: one 24-bit pixel takes 3 bytes, its row 4, and the five rows 20.
            const std::size_t bytes = std::size_t{FreeImage_GetPitch(own.get())} * 5;
            EXPECT_EQ(std::memcmp(FreeImage_GetBits(uncleared.get()), FreeImage_GetBits(own.get()), bytes), 0);
            // The deleter frees FreeImage's own bitmaps as well (the leak
            // checker sees to it).
        }
        EXPECT_EQ(BitmapMemory::liveCount(), before);
    }
    // Null is ignored.
    BitmapMemory::Deleter()(nullptr);
}

TEST(BitmapMemory, RefusesSizesAndLayoutsFreeImageCannotHold)
{
    const std::size_t before = BitmapMemory::liveCount();
    const struct
    {
        // Plain ints, so that a negative width can reach the allocator as it is. The rows cover
        // zero and negative sizes, zero depth, depths that contradict the type (FIT_RGB16 needs 48
        // bits, not 24), an unknown type, and a size of 2^62 bytes, whose row alone has 2^35 bits
        // and overflows 32-bit arithmetic.
        int type, width, height, bitsPerPixel;
    } refused[] = {
        {FIT_BITMAP, 0, 4, 24}, {FIT_BITMAP, 4, 0, 24}, {FIT_BITMAP, -4, 4, 24}, {FIT_BITMAP, 4, 4, 0},
        {FIT_RGB16, 4, 4, 24},  {FIT_FLOAT, 4, 4, 64},  {FIT_UNKNOWN, 4, 4, 8},  {FIT_BITMAP, 1 << 30, 1 << 30, 32},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(testing::Message() << row.type << " " << row.width << "x" << row.height << " "
                                        << row.bitsPerPixel);
        // Refusal is an empty pointer, not an exception, and the count after the loop shows that
        // no refused request stays counted.
        EXPECT_FALSE(BitmapMemory::allocateUncleared(row.type, row.width, row.height, row.bitsPerPixel));
    }
    EXPECT_EQ(BitmapMemory::liveCount(), before);
}

TEST(BitmapMemory, PagesComeIntoMemoryOnlyAsTheyAreWritten)
{
    // 64 MiB: far above the size from which the C library maps memory of its
    // own for one block.
    constexpr int kSide = 4096;
    Bitmap bitmap = BitmapMemory::allocateUncleared(FIT_BITMAP, kSide, kSide, 32);
    ASSERT_TRUE(bitmap);
    BYTE* bits = FreeImage_GetBits(bitmap.get());
    const std::size_t pitch = FreeImage_GetPitch(bitmap.get());
    const std::size_t bytes = pitch * kSide;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // The allocator's own bookkeeping may share the first page.
    EXPECT_LE(residentPages(bits, bytes), 1u);
    // Rows 1000 to 1099 written: their pages, and hardly more.
    std::memset(FreeImage_GetScanLine(bitmap.get(), 1000), 0x5A, 100 * pitch);
    // With 4096-byte pages a row is 16384 bytes, so 100 rows fill 400 pages.
    const std::size_t written = 100 * pitch / page;
    EXPECT_GE(residentPages(bits, bytes), written);
    // The slack covers the first page, which may already be in memory, and the extra page touched
    // when the rows do not start on a page boundary. Keep both counts ahead of the reads below,
    // which may bring in further pages.
    EXPECT_LE(residentPages(bits, bytes), written + 3);
    // The rest still reads as 0.
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[bytes - 1], 0);
    EXPECT_EQ(FreeImage_GetScanLine(bitmap.get(), 1050)[17], 0x5A);
}

/// A 3 x 2 24-bit bitmap of distinct pixels.
Bitmap smallPicture()
{
    Bitmap bitmap =
        BitmapMemory::allocateUncleared(FIT_BITMAP, 3, 2, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    if (!bitmap)
        return bitmap;
    for (int y = 0; y < 2; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), y);
        for (int x = 0; x < 3; ++x) {
            // Red varies with x and green with y, so no two pixels match and a swapped row or
            // column shows. All values fit a byte: x = 2, y = 1 gives red 90, green 105, blue 200
            // - 60 - 50 = 90.
            row[3 * x + FI_RGBA_RED] = static_cast<BYTE>(40 * x + 10);
            row[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>(100 * y + 5);
            row[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>(200 - 30 * x - 50 * y);
        }
    }
    return bitmap;
}

// Compares colours through FreeImage_GetPixelColor instead of raw bytes, so 24-bit and 32-bit
// bitmaps can be matched; alpha is left out. A failed ASSERT here leaves this helper, not the
// calling test.
void expectSamePixels(FIBITMAP* a, FIBITMAP* b)
{
    ASSERT_EQ(FreeImage_GetWidth(a), FreeImage_GetWidth(b));
    ASSERT_EQ(FreeImage_GetHeight(a), FreeImage_GetHeight(b));
    for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y)
        for (unsigned x = 0; x < FreeImage_GetWidth(a); ++x) {
            RGBQUAD pa{}, pb{};
            ASSERT_TRUE(FreeImage_GetPixelColor(a, x, y, &pa));
            ASSERT_TRUE(FreeImage_GetPixelColor(b, x, y, &pb));
            EXPECT_EQ(pa.rgbRed, pb.rgbRed) << x << "," << y;
            EXPECT_EQ(pa.rgbGreen, pb.rgbGreen) << x << "," << y;
            EXPECT_EQ(pa.rgbBlue, pb.rgbBlue) << x << "," << y;
        }
}

TEST(BitmapMemory, CopiesFreeImageMakesOwnTheirPixelsAndOutliveTheOriginal)
{
    const std::size_t before = BitmapMemory::liveCount();
    Bitmap original = smallPicture();
    ASSERT_TRUE(original);
    // Kept unmodified to stand in for the original once that is freed.
    Bitmap reference(FreeImage_Clone(original.get()));
    Bitmap clone(FreeImage_Clone(original.get()));
    Bitmap wider(FreeImage_ConvertTo32Bits(original.get()));
    Bitmap grey(FreeImage_ConvertToGreyscale(original.get()));
    // Doubling both sides with a box filter repeats each source pixel as a 2 x 2 block, which
    // makes the value checked at the end predictable.
    Bitmap scaled(FreeImage_Rescale(original.get(), 6, 4, FILTER_BOX));
    ASSERT_TRUE(reference && clone && wider && grey && scaled);
    EXPECT_NE(FreeImage_GetBits(clone.get()), FreeImage_GetBits(original.get()));
    expectSamePixels(clone.get(), original.get());
    expectSamePixels(wider.get(), original.get());
    EXPECT_EQ(FreeImage_GetWidth(scaled.get()), 6u);

    // Writing the copy leaves the original alone.
    FreeImage_GetScanLine(clone.get(), 0)[0] ^= 0xFF;
    EXPECT_NE(FreeImage_GetScanLine(clone.get(), 0)[0], FreeImage_GetScanLine(original.get(), 0)[0]);
    // A second XOR with 0xFF restores the byte, so the clone can still be compared with the
    // reference below.
    FreeImage_GetScanLine(clone.get(), 0)[0] ^= 0xFF;

    // The copies live on without the original's memory (the sanitizers
    // watch every read of it).
    original.reset();
    // Back at the start although five copies are alive: they sit in FreeImage's own memory and are
    // not counted.
    EXPECT_EQ(BitmapMemory::liveCount(), before);
    expectSamePixels(clone.get(), reference.get());
    expectSamePixels(wider.get(), reference.get());
    // Row 3 of the scaled picture comes from source row 1, where green is 100 * 1 + 5 = 105.
    EXPECT_EQ(FreeImage_GetScanLine(scaled.get(), 3)[FI_RGBA_GREEN], 105);
}

TEST(BitmapMemory, EncodesAndDecodesAsFreeImagesOwnBitmaps)
{
    Bitmap original = smallPicture();
    ASSERT_TRUE(original);
    // Lossless formats, so exact equality can be asked for.
    for (const FREE_IMAGE_FORMAT fif : {FIF_PNG, FIF_BMP, FIF_TIFF}) {
        SCOPED_TRACE(fif);
        FIMEMORY* memory = FreeImage_OpenMemory();
        ASSERT_TRUE(FreeImage_SaveToMemory(fif, original.get(), memory, 0));
        // Saving leaves the position at the end of the stream; loading has to start from its
        // beginning.
        FreeImage_SeekMemory(memory, 0, SEEK_SET);
        Bitmap decoded(FreeImage_LoadFromMemory(fif, memory, 0));
        FreeImage_CloseMemory(memory);
        ASSERT_TRUE(decoded);
        expectSamePixels(decoded.get(), original.get());
    }
}

TEST(BitmapMemory, AnImageInMainMemoryTakesItsPixelsUntouchedAndFreesThemWithIt)
{
    const std::size_t before = BitmapMemory::liveCount();
    {
        ImageCPU image(4096, 4096, PF_RGBA, PET_UINT8, nullptr);
        ASSERT_NE(image.getBitmap(), nullptr);
        EXPECT_EQ(BitmapMemory::liveCount(), before + 1);
        const std::size_t bytes = static_cast<std::size_t>(image.getPitch()) * image.getHeight();
        // Had the constructor cleared or filled the 64 MiB, thousands of pages would be resident
        // here.
        EXPECT_LE(residentPages(image.getPixels(), bytes), 1u);

        // Copies between images of this storage keep to their own pixels.
        ImageCPU source(9, 5, PF_RGBA, PET_UINT8, nullptr);
        ImageCPU copy(9, 5, PF_RGBA, PET_UINT8, nullptr);
        source.getPixels()[5] = 77;
        copy.copy(source);
        EXPECT_NE(copy.getPixels(), source.getPixels());
        EXPECT_EQ(copy.getPixels()[5], 77);
        // Writing to the copy and rereading the source proves separate storage in the other
        // direction; differing pointers alone would not rule out overlap.
        copy.getPixels()[5] = 9;
        EXPECT_EQ(source.getPixels()[5], 77);
        // Three images are alive in this scope, each holding one block.
        EXPECT_EQ(BitmapMemory::liveCount(), before + 3);
    }
    EXPECT_EQ(BitmapMemory::liveCount(), before);
}

TEST(BitmapMemory, PopulateBringsInEveryPageARangeTouchesAndChangesNoByte)
{
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::size_t kPages = 12;
    // The expected pages form a half-open range. In the second case the last byte lies at 5 * page
    // + 99, so pages 2 to 5 are touched and endPage is 6.
    struct Case
    {
        std::size_t offset; // from the block's start, in bytes
        std::size_t bytes;
        std::size_t firstPage; // the pages expected in memory afterwards
        std::size_t endPage;
    } cases[] = {
        {2 * page, 3 * page, 2, 5},                 // whole pages
        {2 * page + 100, 3 * page, 2, 6},           // from inside a page to inside another
        {5 * page - 1, 2, 4, 6},                    // two bytes across a page boundary
        {7 * page + 10, 1, 7, 8},                   // one byte
        {page, (kPages - 2) * page, 1, kPages - 1}, // all but the first and last
    };
    for (const Case& c : cases) {
        void* block = ::mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(block, MAP_FAILED);
        // Page by page, so that residency is counted per small page.
        ::madvise(block, kPages * page, MADV_NOHUGEPAGE);
        auto* bytes = static_cast<std::uint8_t*>(block);
        // The two outer pages hold known patterns, to show that populating leaves existing data
        // alone. Writing them makes them resident, so the residency checks cover pages 1 to 10
        // only.
        std::memset(bytes, 0x5A, page);
        std::memset(bytes + (kPages - 1) * page, 0xA5, page);
        ASSERT_EQ(residentPages(bytes + page, (kPages - 2) * page), 0u) << "fresh pages are not in memory yet";

        BitmapMemory::populate(bytes + c.offset, c.bytes);
        // Runs before the byte check, which reads the whole block and would bring in the pages
        // expected to be absent.
        for (std::size_t p = 1; p + 1 < kPages; ++p)
            EXPECT_EQ(residentPages(bytes + p * page, page), p >= c.firstPage && p < c.endPage ? 1u : 0u)
                << "page " << p << " after populating " << c.bytes << " bytes from " << c.offset;
        std::size_t wrong = 0;
        // Wrong bytes are counted and reported once, instead of one failure for each of the
        // block's bytes.
        for (std::size_t i = 0; i < kPages * page; ++i)
            wrong += bytes[i] != (i < page ? 0x5A : i >= (kPages - 1) * page ? 0xA5 : 0);
        EXPECT_EQ(wrong, 0u) << c.offset << " + " << c.bytes;
        ::munmap(block, kPages * page);
    }
    // No range: nothing happens.
    BitmapMemory::populate(nullptr, page);
    // A valid address with a length of 0 must be left alone just like a null address with a real
    // length.
    std::uint8_t one = 7;
    BitmapMemory::populate(&one, 0);
    EXPECT_EQ(one, 7);
}
} // namespace
