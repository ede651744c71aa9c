#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct FIBITMAP;

namespace ProcessingEngine
{
/// FreeImage bitmaps whose pixel memory costs nothing until it is written.
///
/// FreeImage clears every bitmap it makes, which touches every page of it:
/// a picture-sized bitmap is resident in full the moment it exists, before
/// any pixel is in it. Filled piece by piece from memory that is given back
/// piece by piece (the decoder's output), such a bitmap would make the
/// picture live twice at the peak. `allocateUncleared` takes the pixel
/// memory from the C library's zeroed allocation instead, which for large
/// blocks the system hands out page by page as they are first written; the
/// pixels read as 0 until then, as FreeImage's own do.
///
/// FreeImage does not own that memory: every bitmap, of either kind, is freed
/// through `Deleter` (a `Pointer`), never with FreeImage_Unload alone. All of
/// FreeImage's functions take these bitmaps as they take their own; the
/// bitmaps FreeImage makes from one (FreeImage_Clone, conversions, rescaling)
/// are its own, with pixels of their own.
class BitmapMemory
{
public:
    /// Frees a bitmap made by `allocateUncleared` with its pixels, and any
    /// other FreeImage bitmap as FreeImage_Unload does. Null is ignored.
    struct Deleter
    {
        void operator()(FIBITMAP* bitmap) const;
    };
    using Pointer = std::unique_ptr<FIBITMAP, Deleter>;

    /// A bitmap of the layout FreeImage_AllocateT makes for the same
    /// arguments (`type` a FREE_IMAGE_TYPE; rows padded to a multiple of 4
    /// bytes, bottom row first), its pixels all 0 but not yet in memory.
    /// Null when FreeImage has no such layout, a size is not positive, or
    /// the memory cannot be had.
    static Pointer allocateUncleared(int type, int width, int height, int bitsPerPixel, unsigned redMask = 0,
                                     unsigned greenMask = 0, unsigned blueMask = 0);

    /// Makes the pages of [begin, begin + bytes) resident now, as a first
    /// write would, leaving every byte as it is: memory that another thread
    /// is about to fill, and that would otherwise cost it a page fault per
    /// page then, is paid for ahead, on the calling thread. Every page the
    /// range touches counts, also one only partly inside it. Nothing happens
    /// for an empty range.
    static void populate(std::uint8_t* begin, std::size_t bytes);

    /// How many bitmaps made by `allocateUncleared` are alive now.
    static std::size_t liveCount();
};
} // namespace ProcessingEngine
