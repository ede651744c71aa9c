// Fuzzes the header readers that decide, before any decoding, what a picture
// file claims and whether to refuse it: every format's reader on the input as
// the head of a file and of a much longer one, and on it as a whole file with
// its picture data checked (the JPEG frame header found behind any segments,
// the least data its picture needs counted), the size claims of the
// formats the image library cannot read headers of, the orientation a
// JPEG's Exif segment or a TIFF's directory says, and the JPEG metadata
// stripping. All of it runs in the program's own process (and in the
// decoder's before the image library), so it runs here in the fuzzer's,
// thousands of inputs a second. A reader may refuse with a FileLoadException
// (a valid kind no reader reads as not supported);
// nothing else may escape, and a budget must cover the pixels it claims.
//
// Run by scripts/test briefly; by hand for longer:
//   build-fuzz/fuzz/image_header_fuzzer -max_total_time=600 <new-corpus-folder> fuzz/seeds/image-file fuzz/regressions/image-header
#include "foundation/FileLoadException.h"
#include "foundation/ImageFileReader.h"
#include "foundation/ImageHeaderReader.h"
#include "foundation/ImageOrientation.h"
#include "foundation/JPEGEntropyCounter.h"

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using ProcessingEngine::ImageFileReader;
    using ProcessingEngine::ImageHeaderReader;
    using ProcessingEngine::JPEGEntropyCounter;
    static const int kFormats[] = {FIF_PNG,    FIF_JPEG, FIF_TIFF,   FIF_BMP, FIF_PSD, FIF_PBM,   FIF_PBMRAW, FIF_PGM,
                                   FIF_PGMRAW, FIF_PPM,  FIF_PPMRAW, FIF_HDR, FIF_PCX, FIF_TARGA, FIF_RAS,    FIF_CUT,
                                   FIF_GIF,    FIF_DDS,  FIF_SGI,    FIF_IFF, FIF_MNG, FIF_J2K,   FIF_JP2};
    // The head is handed over in a buffer of its own, so that a read past it
    // is seen.
    const std::vector<std::uint8_t> head(data, data + size);
    for (int fif : kFormats) {
        for (std::uint64_t fileBytes : {std::uint64_t{size}, std::uint64_t{size} + (std::uint64_t{1} << 30)}) {
            // The input as a whole file, its data checked too; and as the
            // head of a longer one.
            const bool whole = fileBytes == size;
            ImageHeaderReader::Picture picture;
            try {
                const bool known =
                    whole ? ImageHeaderReader::inspect(fif, head.data(), head.size(),
                                                       JPEGEntropyCounter::readerOf(head.data(), head.size()),
                                                       fileBytes, picture)
                          : ImageHeaderReader::read(fif, head.data(), head.size(), fileBytes, picture);
                // A picture taken is a real one whose memory its budget
                // covers, and a whole file taken holds the least data it
                // needs.
                if (known && (picture.width == 0 || picture.height == 0 || picture.bytesPerPixel == 0 ||
                              picture.width * picture.height > ImageFileReader::kMaxPixels ||
                              ImageHeaderReader::decodeBudget(picture, fileBytes) <
                                  picture.width * picture.height * picture.bytesPerPixel ||
                              (whole && picture.leastDataBytes > size))) {
                    __builtin_trap();
                }
            } catch (const FileLoadException& e) {
                // Code 1 only for a valid kind that is not read.
                const bool notSupported =
                    e.getCode() == 1 && e.getTitle().rfind(ImageFileReader::kNotSupportedTitle, 0) == 0;
                if (e.getCode() != 2 && e.getCode() != 3 && !notSupported) {
                    __builtin_trap();
                }
            }
        }
        std::uint64_t width = 0, height = 0;
        ImageHeaderReader::claimedSize(fif, head.data(), head.size(), width, height);
    }
    // An orientation is one of the eight, whatever the bytes say.
    for (int fif : {FIF_JPEG, FIF_TIFF}) {
        const unsigned tag = ProcessingEngine::ImageOrientation::ofFile(
                                 fif, JPEGEntropyCounter::readerOf(head.data(), head.size()), size)
                                 .tag();
        if (tag < 1 || tag > 8) {
            __builtin_trap();
        }
    }
    const std::vector<std::uint8_t> stripped = ImageFileReader::withoutJPEGMetadata(head.data(), head.size());
    if (stripped.size() > size) {
        __builtin_trap();
    }
    return 0;
}
