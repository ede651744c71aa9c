#pragma once

// The image library's own reading of a file's bytes, and a comparison of two
// bitmaps pixel for pixel: the reference the program's own readers are held
// to.

#include "foundation/BitmapMemory.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace TestSupport
{

/// The image library's load of `file` as `format`, made a layout the program
/// takes as the program's reading does (grey and palette to 32 bits).
inline ProcessingEngine::BitmapMemory::Pointer libraryLoad(const std::vector<std::uint8_t>& file,
                                                           FREE_IMAGE_FORMAT format)
{
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(file.data()), static_cast<DWORD>(file.size()));
    ProcessingEngine::BitmapMemory::Pointer bitmap(FreeImage_LoadFromMemory(format, memory, 0));
    FreeImage_CloseMemory(memory);
    if (bitmap && FreeImage_GetImageType(bitmap.get()) == FIT_BITMAP && FreeImage_GetBPP(bitmap.get()) != 24 &&
        FreeImage_GetBPP(bitmap.get()) != 32)
        bitmap.reset(FreeImage_ConvertTo32Bits(bitmap.get()));
    return bitmap;
}

/// The same layout, size, masks and scan lines.
inline void expectSameBitmaps(FIBITMAP* got, FIBITMAP* wanted)
{
    ASSERT_EQ(FreeImage_GetImageType(got), FreeImage_GetImageType(wanted));
    ASSERT_EQ(FreeImage_GetBPP(got), FreeImage_GetBPP(wanted));
    ASSERT_EQ(FreeImage_GetWidth(got), FreeImage_GetWidth(wanted));
    ASSERT_EQ(FreeImage_GetHeight(got), FreeImage_GetHeight(wanted));
    EXPECT_EQ(FreeImage_GetRedMask(got), FreeImage_GetRedMask(wanted));
    EXPECT_EQ(FreeImage_GetBlueMask(got), FreeImage_GetBlueMask(wanted));
    const unsigned line = FreeImage_GetLine(wanted);
    for (unsigned y = 0; y < FreeImage_GetHeight(wanted); ++y)
        ASSERT_EQ(std::memcmp(FreeImage_GetScanLine(got, static_cast<int>(y)),
                              FreeImage_GetScanLine(wanted, static_cast<int>(y)), line),
                  0)
            << "scan line " << y;
}

} // namespace TestSupport
