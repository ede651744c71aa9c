#include "foundation/BitmapMemory.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <unordered_map>

#include <sys/mman.h>
#include <unistd.h>

namespace ProcessingEngine
{
namespace
{
/// The pixel memory of every live bitmap made by `allocateUncleared`, by
/// bitmap: FreeImage keeps only a pointer to it and never frees it.
struct Registry
{
    std::mutex mutex;
    std::unordered_map<FIBITMAP*, void*> pixels;
};

Registry& registry()
{
    // Never destroyed: bitmaps may be freed while the program ends.
    static Registry* const instance = new Registry;
    return *instance;
}
} // namespace

void BitmapMemory::Deleter::operator()(FIBITMAP* bitmap) const
{
    if (!bitmap) {
        return;
    }
    void* pixels = nullptr;
    {
        Registry& known = registry();
        std::lock_guard<std::mutex> lock(known.mutex);
        const auto it = known.pixels.find(bitmap);
        if (it != known.pixels.end()) {
            pixels = it->second;
            known.pixels.erase(it);
        }
    }
    FreeImage_Unload(bitmap);
    std::free(pixels);
}

BitmapMemory::Pointer BitmapMemory::allocateUncleared(int type, int width, int height, int bitsPerPixel,
                                                      unsigned redMask, unsigned greenMask, unsigned blueMask)
{
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0) {
        return nullptr;
    }
    // FreeImage's own row length: whole bytes, padded to 4.
    const std::uint64_t rowBytes =
        (std::uint64_t{static_cast<unsigned>(width)} * static_cast<unsigned>(bitsPerPixel) + 7) / 8;
    const std::uint64_t pitch = (rowBytes + 3) & ~std::uint64_t{3};
    if (pitch > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ||
        pitch > std::numeric_limits<std::size_t>::max() / static_cast<unsigned>(height)) {
        return nullptr;
    }
    // calloc gives large blocks as fresh pages of the system, which are
    // zero without being written; small ones it clears, at no real cost.
    void* pixels = std::calloc(static_cast<std::size_t>(pitch) * static_cast<unsigned>(height), 1);
    if (!pixels) {
        return nullptr;
    }
    // Without a copy of the source FreeImage wraps the memory as it is.
    FIBITMAP* bitmap = FreeImage_ConvertFromRawBitsEx(
        FALSE, static_cast<BYTE*>(pixels), static_cast<FREE_IMAGE_TYPE>(type), width, height, static_cast<int>(pitch),
        static_cast<unsigned>(bitsPerPixel), redMask, greenMask, blueMask, FALSE);
    // FreeImage takes the bits per pixel of most types from the type alone,
    // whatever is asked: a bitmap whose rows would not fit the rows the
    // memory was sized for is refused.
    if (!bitmap || FreeImage_GetBits(bitmap) != pixels ||
        FreeImage_GetBPP(bitmap) != static_cast<unsigned>(bitsPerPixel) || FreeImage_GetLine(bitmap) > pitch) {
        FreeImage_Unload(bitmap);
        std::free(pixels);
        return nullptr;
    }
    try {
        Registry& known = registry();
        std::lock_guard<std::mutex> lock(known.mutex);
        known.pixels.emplace(bitmap, pixels);
    } catch (...) {
        FreeImage_Unload(bitmap);
        std::free(pixels);
        return nullptr;
    }
    return Pointer(bitmap);
}

void BitmapMemory::populate(std::uint8_t* begin, std::size_t bytes)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    if (!begin || bytes == 0 || page == 0 || start > std::numeric_limits<std::uintptr_t>::max() - bytes - page)
        return;
    const std::uintptr_t first = start & ~(page - 1);
    const std::uintptr_t end = (start + bytes + page - 1) & ~(page - 1);
#if defined(MADV_POPULATE_WRITE)
    // One call faults the whole range in (huge pages where the block has
    // them); older kernels refuse it and the pages are written one by one.
    if (::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    // A write of each page's first byte in the range with its own value:
    // the fault a first write makes, nothing changed.
    for (std::uintptr_t at = std::max(first, start); at < start + bytes; at = (at & ~(page - 1)) + page) {
        volatile std::uint8_t* byte = reinterpret_cast<std::uint8_t*>(at);
        *byte = *byte;
    }
}

std::size_t BitmapMemory::liveCount()
{
    Registry& known = registry();
    std::lock_guard<std::mutex> lock(known.mutex);
    return known.pixels.size();
}
} // namespace ProcessingEngine
