#pragma once

#include <csignal>
#include <cstdint>

namespace ProcessingEngine
{
/// What the image decoder program writes on its standard output (a pipe the
/// program reads while the decoder works), shared by `DecoderRowWriter`, the
/// decoder's side, and `DecoderRowStream`, the program's. Both sides are
/// built from the same sources, so integers go in the machine's own order.
///
/// The output is a `kProgress` chunk written before the decoder reads a byte
/// of its file (from then on a crash may be the file's doing), any number of
/// further `kProgress` chunks while a decoder that gives its picture whole
/// reads its file, a `Report` (a failure, or the picture's layout), then, for
/// a layout, `Chunk`s: `kRows` followed by that many rows of the picture,
/// top row first, each `rowBytes` long (FreeImage's row of that layout
/// without its padding); `kProgress` (the decoder goes on reading its file);
/// and at last `kEnd` (every row was sent) or `kFailed` followed by a
/// `Report` that says why the picture could not be finished. Nothing follows
/// `kEnd` or a failure.
namespace DecoderRowFormat
{
constexpr std::uint32_t kMagic = 0x4C4D5255;

/// The decoder's exit codes: it wrote what it had to say; its output was gone
/// (its reader stopped reading); it was not given a file to read (its
/// arguments or its socket's message were not what the program sends).
constexpr int kExitWrote = 0;
constexpr int kExitCouldNotWrite = 3;
constexpr int kExitGotNoFile = 4;

/// The signals that a crash of the decoder's own raises (a fault, an abort).
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
/// One of them sent by another program (not the decoder's own crash): the
/// decoder ends with this code plus the signal's number.
constexpr int kExitSentSignal = 64;

struct Report
{
    std::uint32_t magic;
    std::int32_t failed; // 1: a FileLoadException, described below
    std::int32_t code;
    char title[128];
    char details[512];
    std::uint32_t imageType;
    std::uint32_t bitsPerPixel;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t redMask;
    std::uint32_t greenMask;
    std::uint32_t blueMask;
};

enum ChunkKind : std::uint32_t
{
    kRows = 1,
    kProgress = 2,
    kEnd = 3,
    kFailed = 4
};

struct Chunk
{
    std::uint32_t kind;
    std::uint32_t rows;
};

/// The bytes of one row of `width` pixels of `bitsPerPixel`, unpadded.
constexpr std::uint64_t rowBytesOf(std::uint64_t width, std::uint64_t bitsPerPixel)
{
    return (width * bitsPerPixel + 7) / 8;
}
} // namespace DecoderRowFormat
} // namespace ProcessingEngine
