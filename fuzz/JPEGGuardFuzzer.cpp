// Fuzzes the admission guard of the JPEG decoders that run in the program's
// own process and so must decline, before they take any memory of a
// picture's size, every file they cannot read as the general loader does:
// the guard as the streamed loader reads a header, the first-look decoder
// whole (guard and reduced decode), and the entropy counter on its own, fed
// in pieces split where the input says, which must count as it does fed
// whole.
//
// Run by scripts/test briefly; by hand for longer:
//   build-fuzz/fuzz/jpeg_guard_fuzzer -max_total_time=600 <new-corpus-folder> fuzz/seeds/jpeg-guard fuzz/regressions/jpeg-guard
#include "foundation/JPEGEntropyCounter.h"
#include "foundation/JPEGFirstLook.h"
#include "foundation/StreamedJPEGLoader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using ProcessingEngine::JPEGEntropyCounter;
    using ProcessingEngine::JPEGFirstLook;
    const std::vector<std::uint8_t> file(data, data + size);
    const bool streamed = ProcessingEngine::StreamedJPEGLoader::takesHeader(file.data(), file.size());

    // The first look takes no file the guard declines, and what it gives is
    // as large as it says.
    const JPEGFirstLook::Picture look = JPEGFirstLook::decode(file.data(), file.size(), 1 + (size & 255));
    if (look.width != 0 && (!streamed || look.pixels.size() != std::size_t{look.width} * look.height * 3 ||
                            look.fullWidth < look.width || look.fullHeight < look.height)) {
        __builtin_trap();
    }

    JPEGEntropyCounter whole;
    whole.feed(file.data(), file.size());
    JPEGEntropyCounter pieces;
    // Piece lengths from the input's own bytes: 1 to 16.
    for (std::size_t at = 0, i = 0; at < size; ++i) {
        const std::size_t length = std::min<std::size_t>(size - at, 1 + (file[i % size] & 15));
        pieces.feed(file.data() + at, length);
        at += length;
    }
    if (whole.entropyBytes() != pieces.entropyBytes() || whole.ended() != pieces.ended() ||
        whole.damaged() != pieces.damaged() || whole.entropyBytes() > size) {
        __builtin_trap();
    }
    return 0;
}
