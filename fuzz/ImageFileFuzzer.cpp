// Fuzzes loading an image file from memory the way the program opens one: a
// file from anywhere must end in a picture or a FileLoadException, nothing
// else. The image library runs in a child process (its crashes are load
// failures, as for a user), and so does the program's own header reading
// there; that reading (the JPEG metadata stripping, the size claims of the
// formats read without the library) is therefore also run here in the
// fuzzer's own process, where the sanitizers and the coverage see it, and so
// is the hand-back of the decoded pixels.
//
// Run by scripts/test for about a minute; by hand for longer:
//   build-fuzz/fuzz/image_file_fuzzer -max_total_time=3600 <new-corpus-folder> fuzz/seeds/image-file fuzz/regressions/image-file
// An input that fails goes into fuzz/regressions/image-file/ once mended.
#include "foundation/FileLoadException.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageFileReader.h"
#include "foundation/ImageHeaderReader.h"
#include "foundation/NewerBMPReader.h"
#include "foundation/PNGRowReader.h"
#include "foundation/TIFFBandFile.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
/// Names that steer the format when the content does not tell it (formats
/// without a signature, such as Dr. Halo CUT and Targa); which one is taken
/// follows the input's size, so mutations try them all.
const char* const kNames[] = {"", "x.cut", "x.tga", "x.pcd", "x.g3", "x.raw", "x.iff", "x.dds", "x.sgi"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using ProcessingEngine::ImageFileReader;
    const std::vector<std::uint8_t> stripped = ImageFileReader::withoutJPEGMetadata(data, size);
    if (stripped.size() > size) {
        __builtin_trap();
    }
    for (int fif : {FIF_GIF, FIF_DDS, FIF_SGI, FIF_IFF, FIF_MNG, FIF_J2K}) {
        std::uint64_t width = 0, height = 0;
        ProcessingEngine::ImageHeaderReader::claimedSize(fif, data, size, width, height);
    }

    // The newer BMP headers are read by the program's own code, in the
    // decoder: here too, where the sanitizers see it.
    if (ProcessingEngine::NewerBMPReader::takes(data, size)) {
        using ProcessingEngine::JPEGEntropyCounter;
        using ProcessingEngine::NewerBMPReader;
        try {
            NewerBMPReader::decode(JPEGEntropyCounter::readerOf(data, size), size);
        } catch (const FileLoadException&) {
        }
        std::uint64_t libraryBytes = size;
        const JPEGEntropyCounter::ReadAt library =
            NewerBMPReader::withLibraryHeader(JPEGEntropyCounter::readerOf(data, size), libraryBytes);
        std::vector<std::uint8_t> shown(static_cast<std::size_t>(libraryBytes) + 16);
        if (library(shown.data(), shown.size(), 0) > libraryBytes) {
            __builtin_trap();
        }
    }

    // The decoder's own readers of PNG rows and TIFF bands: here too, for
    // the files the decoder lets them read (those the header checks admit).
    const auto admitted = [data, size](int fif) {
        using ProcessingEngine::ImageHeaderReader;
        try {
            ImageHeaderReader::checkFileBytes(fif, size);
            ImageHeaderReader::Picture picture;
            ImageHeaderReader::inspect(fif, data, size, ProcessingEngine::JPEGEntropyCounter::readerOf(data, size),
                                       size, picture);
            return true;
        } catch (const FileLoadException&) {
            return false;
        }
    };
    if (admitted(FIF_PNG)) {
        std::size_t at = 0;
        ProcessingEngine::PNGRowReader png([&](std::uint8_t* buffer, std::size_t wanted) {
            const std::size_t n = std::min(wanted, size - at);
            std::memcpy(buffer, data + at, n);
            at += n;
            return n;
        });
        // Pictures the program would open, but that take a gigabyte, are
        // left out, as the decoder's fuzz build leaves them out.
        if (png.open() && std::uint64_t{png.getWidth()} * png.getHeight() <= (std::uint64_t{1} << 20)) {
            std::vector<std::uint8_t> row(png.getRowBytes());
            std::uint8_t* rows[1] = {row.data()};
            unsigned y = 0;
            while (y < png.getHeight() && png.read(rows, 1))
                ++y;
            if (y == png.getHeight())
                png.finish();
        }
    }
    if (admitted(FIF_TIFF)) {
        ProcessingEngine::TIFFBandFile bands(ProcessingEngine::JPEGEntropyCounter::readerOf(data, size), size);
        if (bands.open()) {
            std::vector<std::uint8_t> band(4096);
            for (unsigned b = 0; b < bands.getBandCount() && b < 64; ++b) {
                bands.selectBand(b);
                // The whole of the band's file, as the library may read it.
                while (bands.io.read_proc(band.data(), 1, static_cast<unsigned>(band.size()), bands.handle()) > 0) {
                }
            }
        }
    }

    const std::vector<std::uint8_t> file(data, data + size);
    const char* name = kNames[size % (sizeof kNames / sizeof kNames[0])];
    try {
        ProcessingEngine::ImageCPU image(file, name);
        // A picture: its pixels must all be there.
        volatile std::uint8_t sum = 0;
        const std::uint8_t* pixels = image.getPixels();
        const std::size_t bytes = static_cast<std::size_t>(image.getPitch()) * image.getHeight();
        for (std::size_t i = 0; i < bytes; i += 61) {
            sum = static_cast<std::uint8_t>(sum + pixels[i]);
        }
        if (image.getWidth() == 0 || image.getHeight() == 0 || pixels == nullptr) {
            __builtin_trap();
        }
    } catch (const FileLoadException&) {
        // A refusal with a reason is a correct answer.
    }
    return 0;
}
