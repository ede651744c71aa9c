// What opening one picture file through the general loader costs: wall time,
// this program's peak resident size, the decoder process's, and their sum
// (the whole process tree), and whether it opened or was refused.
//
// A plain timed program that prints its figures; built against another tree
// as well, it measures that tree's loader the same way. One file per run, so
// that each peak is the file's own:
//   ImageFileCostBench FILE
#include "foundation/FileLoadException.h"
#include "foundation/ImageFileReader.h"

#include <FreeImage.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <sys/resource.h>

namespace
{
/// Peak resident size in MiB of this process or of its ended children.
double peakMiB(int who)
{
    struct rusage use;
    getrusage(who, &use);
    return double(use.ru_maxrss) / 1024.0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    using ProcessingEngine::ImageFileReader;
    ImageFileReader::DecoderUse use;
    std::string outcome;
    const auto start = std::chrono::steady_clock::now();
    try {
        const auto decoded = ImageFileReader::decodeFile(argv[1], &use);
        FIBITMAP* bitmap = decoded.get();
        outcome = "opened " + std::to_string(FreeImage_GetWidth(bitmap)) + " x " +
                  std::to_string(FreeImage_GetHeight(bitmap)) + " at " + std::to_string(FreeImage_GetBPP(bitmap)) +
                  " bits";
    } catch (const FileLoadException& e) {
        outcome = "refused (" + std::to_string(e.getCode()) + ") " + e.getTitle() +
                  (e.hasDetails() ? ": " + e.getDetails() : std::string());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double self = peakMiB(RUSAGE_SELF);
    const double decoder = double(use.peakResidentBytes) / (1024.0 * 1024.0);
    std::printf("%.2f s, program %.0f MiB + decoder %.0f MiB = %.0f MiB: %s\n", seconds, self, decoder, self + decoder,
                outcome.c_str());
    return 0;
}
