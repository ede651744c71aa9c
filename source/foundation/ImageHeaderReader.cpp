#include "foundation/ImageHeaderReader.h"

#include "foundation/ByteOrder.h"
#include "foundation/FileLoadException.h"
#include "foundation/ImageFileReader.h"
#include "foundation/NewerBMPReader.h"

#include <FreeImage.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace ProcessingEngine
{
namespace
{
using Picture = ImageHeaderReader::Picture;

using ByteOrder::bigEndian16;
using ByteOrder::bigEndian32;
using ByteOrder::littleEndian16;
using ByteOrder::littleEndian32;

[[noreturn]] void throwTooSmall(const char* why)
{
    throw FileLoadException(FileLoadException::CORRUPT, why);
}

/// A file whose picture data is missing or damaged is refused as the image
/// library's own reading refuses it, only sooner.
[[noreturn]] void throwDamaged()
{
    throw FileLoadException(FileLoadException::CORRUPT);
}

/// Refuses a file whose data, expanded at most `ratio` times by its
/// compression, cannot hold `rawBytes` of picture.
void checkHolds(std::uint64_t fileBytes, std::uint64_t ratio, std::uint64_t rawBytes)
{
    if (fileBytes * ratio < rawBytes) {
        throwTooSmall("The file is far too small for the picture its header claims.");
    }
}

/// A layout of `bytes` per pixel that the program takes as it is, or a
/// 32-bit copy.
void setLayout(Picture& picture, unsigned bytes, bool usable)
{
    picture.bytesPerPixel = std::max(1u, bytes);
    picture.convertedBytesPerPixel = usable ? 0 : 4;
}

// ---- PNG: IHDR, and every chunk must end within the file ---------------------

/// Walks the chunks of a PNG file of `fileBytes` bytes read through `readAt`,
/// from the one after the signature up to IEND or to where `readAt` gives no
/// more, calling `visit(type, length, dataAt)` for each but IEND. A chunk
/// that claims to run past the end of the file is a damaged file (libpng
/// takes the memory of a text chunk's claimed length before it reads it).
template <class Visit>
void walkPNGChunks(const JPEGEntropyCounter::ReadAt& readAt, std::uint64_t fileBytes, Visit visit)
{
    // Chunk headers only: read in pieces, the chunks' data skipped.
    std::uint8_t piece[16 * 1024];
    std::uint64_t pieceAt = 0;
    std::size_t pieceLength = 0;
    std::uint64_t at = 8;
    while (at + 8 <= fileBytes) {
        if (at < pieceAt || at + 8 > pieceAt + pieceLength) {
            pieceAt = at;
            pieceLength = readAt(piece, sizeof piece, at);
            if (pieceLength < 8) {
                break;
            }
        }
        const std::uint8_t* chunk = piece + (at - pieceAt);
        const std::uint64_t length = bigEndian32(chunk);
        if (length > 0x7FFFFFFFu || at + 12 + length > fileBytes) {
            throwTooSmall("A part of the file runs past its end.");
        }
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) {
            break;
        }
        visit(chunk + 4, length, at + 8);
        at += 12 + length;
    }
}

bool readPNG(const std::uint8_t* head, std::size_t size, std::uint64_t fileBytes, Picture& picture)
{
    if (size < 33 || std::memcmp(head + 12, "IHDR", 4) != 0) {
        return false;
    }
    const std::uint64_t width = bigEndian32(head + 16), height = bigEndian32(head + 20);
    const unsigned depth = head[24], colourType = head[25];
    if (width == 0 || height == 0) {
        return false; // the library's own reading refuses it
    }
    ImageFileReader::checkSize(width, height);
    // The chunks whose headers lie in `head`.
    walkPNGChunks(JPEGEntropyCounter::readerOf(head, size), fileBytes,
                  [](const std::uint8_t*, std::uint64_t, std::uint64_t) {});
    unsigned channels = 1;
    switch (colourType) {
    case 0: // grey: 16-bit stays, fewer bits become 32-bit colour
        setLayout(picture, depth == 16 ? 2 : 1, depth == 16);
        break;
    case 2:
        channels = 3;
        setLayout(picture, depth == 16 ? 6 : 3, true);
        break;
    case 3:
        setLayout(picture, 1, false);
        break;
    case 4: // grey with alpha becomes colour with alpha
        channels = 2;
        setLayout(picture, depth == 16 ? 8 : 4, true);
        break;
    case 6:
        channels = 4;
        setLayout(picture, depth == 16 ? 8 : 4, true);
        break;
    default:
        return false;
    }
    picture.width = width;
    picture.height = height;
    // An interlaced picture of up to 8 bits a sample is decoded whole, as
    // 8-bit colour with alpha, before its rows are handed on.
    if (head[28] != 0 && depth <= 8) {
        picture.workingBytesPerPixel = 4;
    }
    // The rows as they are deflated, each after its filter byte. An
    // interlaced picture's passes take no fewer bytes: each row of the
    // picture is in one pass row at least, and each pass row has its own
    // filter byte.
    const std::uint64_t rowBytes = 1 + (width * channels * std::max(1u, depth) + 7) / 8;
    picture.leastDataBytes = ImageHeaderReader::deflatedLeastBytes(rowBytes * height);
    checkHolds(fileBytes, 1, picture.leastDataBytes);
    return true;
}

// ---- JPEG: the frame header, behind any other segments ----------------------

/// The least entropy-coded data of a frame of `width` x `height` pixels:
/// every 8 x 8 block of every component is coded at least once, its DC
/// difference in a code of a bit at the least, and in a sequential frame
/// with the end-of-block code of its AC coefficients, another bit. Arithmetic
/// coding needs no whole bit for a block, and libjpeg reads no other kind of
/// frame (lossless, hierarchical): no floor for those.
std::uint64_t leastEntropyBytes(const JPEGEntropyCounter::FrameSegment& frame, std::uint64_t width,
                                std::uint64_t height, unsigned components)
{
    unsigned bitsPerBlock = 0;
    if (frame.marker == 0xC0 || frame.marker == 0xC1) {
        bitsPerBlock = 2;
    } else if (frame.marker == 0xC2) {
        bitsPerBlock = 1;
    }
    if (bitsPerBlock == 0 || frame.size < 6 + 3 * std::size_t{components}) {
        return 0; // a short frame header is libjpeg's to refuse
    }
    unsigned mostH = 0, mostV = 0;
    for (unsigned c = 0; c < components; ++c) {
        const unsigned h = frame.bytes[6 + 3 * c + 1] >> 4, v = frame.bytes[6 + 3 * c + 1] & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4) {
            return 0; // sampling libjpeg refuses
        }
        mostH = std::max(mostH, h);
        mostV = std::max(mostV, v);
    }
    // A component's blocks as libjpeg counts them: its share of the picture,
    // rounded up to whole blocks.
    std::uint64_t blocks = 0;
    for (unsigned c = 0; c < components; ++c) {
        const unsigned h = frame.bytes[6 + 3 * c + 1] >> 4, v = frame.bytes[6 + 3 * c + 1] & 15;
        blocks += (width * h + 8 * mostH - 1) / (8 * mostH) * ((height * v + 8 * mostV - 1) / (8 * mostV));
    }
    return (blocks * bitsPerBlock + 7) / 8;
}

/// Refuses a valid JPEG file of a kind libjpeg, as built here, does not
/// decode (it reads 8-bit samples of sequential and progressive frames) as
/// not supported, saying what it is; a damaged file would be called corrupt.
void refuseUnsupportedJPEG(const JPEGEntropyCounter::FrameSegment& frame)
{
    const unsigned marker = frame.marker;
    const bool lossless = marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF;
    const bool hierarchical = (marker >= 0xC5 && marker <= 0xC7) || (marker >= 0xCD && marker <= 0xCF);
    const unsigned precision = frame.bytes[0];
    const std::string readInstead = "Lumaret reads JPEG files of 8 bits a sample, baseline, extended or progressive.";
    if (hierarchical) {
        ImageFileReader::notSupported(lossless ? "hierarchical lossless JPEG" : "hierarchical JPEG", readInstead);
    }
    if (lossless) {
        ImageFileReader::notSupported(std::to_string(precision) + "-bit lossless JPEG", readInstead);
    }
    if (precision == 12 || precision == 16) {
        ImageFileReader::notSupported(std::to_string(precision) + "-bit JPEG", readInstead);
    }
}

/// Reads a frame header into `picture`; false when it is not one.
bool readJPEGFrame(const JPEGEntropyCounter::FrameSegment& frame, std::uint64_t fileBytes, Picture& picture)
{
    if (frame.size < 6) {
        return false;
    }
    refuseUnsupportedJPEG(frame);
    const std::uint64_t height = bigEndian16(frame.bytes + 1), width = bigEndian16(frame.bytes + 3);
    const unsigned components = frame.bytes[5];
    if (width == 0 || height == 0 || components == 0) {
        return false;
    }
    ImageFileReader::checkSize(width, height);
    picture.width = width;
    picture.height = height;
    // Grey becomes 32-bit colour; colour and CMYK become 24-bit.
    setLayout(picture, components == 1 ? 1 : 3, components != 1);
    // A file of several scans holds all its coefficients, 2 bytes each,
    // until the last scan.
    picture.workingBytesPerPixel = 2 * std::min(components, 4u);
    picture.leastDataBytes = leastEntropyBytes(frame, width, height, components);
    // The file's length bounds its entropy-coded data.
    checkHolds(fileBytes, 1, picture.leastDataBytes);
    return true;
}

bool readJPEG(const std::uint8_t* head, std::size_t size, std::uint64_t fileBytes, Picture& picture)
{
    JPEGEntropyCounter counter;
    counter.feed(head, size);
    return counter.frame() && readJPEGFrame(*counter.frame(), fileBytes, picture);
}

/// `ImageHeaderReader::inspect` of a JPEG file: one pass, as far as the frame
/// header and then the least entropy-coded data its picture needs.
bool inspectJPEG(const JPEGEntropyCounter::ReadAt& readAt, std::uint64_t fileBytes, Picture& picture)
{
    JPEGEntropyCounter counter;
    std::uint8_t piece[32 * 1024];
    std::uint64_t offset = 0;
    bool known = false;
    for (;;) {
        if (!known && counter.frame()) {
            if (!readJPEGFrame(*counter.frame(), fileBytes, picture)) {
                return false;
            }
            known = true;
        }
        if (known && counter.entropyBytes() >= picture.leastDataBytes) {
            return true;
        }
        if (counter.ended()) {
            break;
        }
        const std::size_t got = readAt(piece, sizeof piece, offset);
        if (got == 0) {
            break;
        }
        counter.feed(piece, got);
        offset += got;
    }
    if (!known) {
        picture = Picture();
        return false;
    }
    throwDamaged();
}

// ---- TIFF: the first image directory ----------------------------------------

class TIFFDirectory
{
public:
    TIFFDirectory(const std::uint8_t* head, std::size_t size) : head(head), size(size) { bigEndian = head[0] == 'M'; }
    std::uint32_t u16(std::size_t at) const { return bigEndian ? bigEndian16(head + at) : littleEndian16(head + at); }
    std::uint32_t u32(std::size_t at) const { return bigEndian ? bigEndian32(head + at) : littleEndian32(head + at); }
    /// The first value of the entry at `at`, read inline or from where it
    /// points; `fallback` when that lies outside the head.
    std::uint64_t firstValue(std::size_t at, std::uint64_t fallback) const
    {
        const std::uint32_t type = u16(at + 2), count = u32(at + 4);
        const unsigned bytes = type == 3 ? 2 : type == 4 ? 4 : type == 1 ? 1 : 0;
        if (bytes == 0 || count == 0) {
            return fallback;
        }
        std::size_t value = at + 8;
        if (std::uint64_t{bytes} * count > 4) {
            value = u32(at + 8);
            if (value + bytes > size) {
                return fallback;
            }
        }
        return bytes == 2 ? u16(value) : bytes == 4 ? u32(value) : head[value];
    }

private:
    const std::uint8_t* head;
    std::size_t size;
    bool bigEndian = false;
};

bool readTIFF(const std::uint8_t* head, std::size_t size, std::uint64_t fileBytes, Picture& picture)
{
    if (size < 8) {
        return false;
    }
    const TIFFDirectory tiff(head, size);
    if (tiff.u16(2) != 42) {
        return false;
    }
    const std::size_t directory = tiff.u32(4);
    if (directory + 2 > size) {
        return false;
    }
    const std::size_t entries = tiff.u16(directory);
    std::uint64_t width = 0, height = 0, samples = 1, compression = 1, sampleFormat = 1;
    std::uint64_t bits = 0; // 0: not read
    for (std::size_t i = 0; i < entries && directory + 2 + 12 * (i + 1) <= size; ++i) {
        const std::size_t at = directory + 2 + 12 * i;
        switch (tiff.u16(at)) {
        case 256:
            width = tiff.firstValue(at, 0);
            break;
        case 257:
            height = tiff.firstValue(at, 0);
            break;
        case 258:
            bits = tiff.firstValue(at, 0);
            break;
        case 259:
            compression = tiff.firstValue(at, 1);
            break;
        case 277:
            samples = tiff.firstValue(at, 1);
            break;
        case 339:
            sampleFormat = tiff.firstValue(at, 1);
            break;
        default:
            break;
        }
    }
    if (width == 0 || height == 0) {
        return false;
    }
    ImageFileReader::checkSize(width, height);
    samples = std::clamp<std::uint64_t>(samples, 1, 8);
    const std::uint64_t knownBits = bits == 0 ? 1 : std::min<std::uint64_t>(bits, 64);
    // Where the bits are not known, the layout is taken as large as the
    // library makes one (float colour with alpha).
    const std::uint64_t layoutBits = bits == 0 ? 32 : knownBits;
    const std::uint64_t pixelBits = layoutBits * std::min<std::uint64_t>(samples, 4);
    const bool usable = pixelBits >= 24 || (samples == 1 && layoutBits >= 16) || sampleFormat == 3;
    setLayout(picture, static_cast<unsigned>((pixelBits + 7) / 8), usable);
    // The reader holds a strip (at most the whole picture) beside the bitmap.
    picture.workingBytesPerPixel = static_cast<unsigned>((layoutBits * samples + 7) / 8);
    picture.width = width;
    picture.height = height;
    // How far each compression can expand its data: none, PackBits, LZW
    // (12-bit codes of at most 4096 bytes), deflate; others are not bounded
    // here.
    const std::uint64_t rawBytes = (width * knownBits * samples + 7) / 8 * height;
    switch (compression) {
    case 1:
        checkHolds(fileBytes, 1, rawBytes);
        break;
    case 32773:
        checkHolds(fileBytes, 64, rawBytes);
        break;
    case 5:
        checkHolds(fileBytes, 4096, rawBytes);
        break;
    case 8:
    case 32946:
        checkHolds(fileBytes, 1, ImageHeaderReader::deflatedLeastBytes(rawBytes));
        break;
    default:
        break;
    }
    return true;
}

// ---- BMP --------------------------------------------------------------------

bool readBMP(const std::uint8_t* head, std::size_t size, std::uint64_t fileBytes, Picture& picture)
{
    if (size < 26 || head[0] != 'B' || head[1] != 'M') {
        return false;
    }
    const std::uint32_t infoSize = littleEndian32(head + 14);
    NewerBMPReader::refuseUnsupported(head, size);
    std::uint64_t width = 0, height = 0;
    unsigned bits = 0, compression = 0;
    if (infoSize == 12) {
        width = littleEndian16(head + 18);
        height = littleEndian16(head + 20);
        bits = littleEndian16(head + 24);
    } else if (infoSize >= 16 && size >= 34) {
        // Windows' headers and OS/2 2.x's, whose shortest ends after the
        // bits per pixel (no compression).
        const auto w = static_cast<std::int32_t>(littleEndian32(head + 18));
        const auto h = static_cast<std::int32_t>(littleEndian32(head + 22));
        width = w < 0 ? 0 - static_cast<std::int64_t>(w) : w;
        height = h < 0 ? 0 - static_cast<std::int64_t>(h) : h; // negative: rows top-down
        bits = littleEndian16(head + 28);
        compression = infoSize >= 20 ? littleEndian32(head + 30) : 0;
    } else {
        return false;
    }
    if (width == 0 || height == 0) {
        return false;
    }
    ImageFileReader::checkSize(width, height);
    picture.width = width;
    picture.height = height;
    setLayout(picture, std::max(1u, std::min(bits, 64u) / 8), bits == 24 || bits == 32);
    // Uncompressed rows: a file cut short still gives its picture, so only
    // a file of a small part of its rows is refused.
    if (compression == 0 || compression == 3) {
        checkHolds(fileBytes, 1024, (width * std::max(1u, bits) + 31) / 32 * 4 * height);
    }
    return true;
}

// ---- Photoshop --------------------------------------------------------------

bool readPSD(const std::uint8_t* head, std::size_t size, Picture& picture)
{
    if (size < 26 || std::memcmp(head, "8BPS", 4) != 0) {
        return false;
    }
    const unsigned channels = std::clamp(bigEndian16(head + 12), 1u, 56u);
    const std::uint64_t height = bigEndian32(head + 14), width = bigEndian32(head + 18);
    const unsigned depth = std::clamp(bigEndian16(head + 22), 1u, 32u);
    if (width == 0 || height == 0) {
        return false;
    }
    ImageFileReader::checkSize(width, height);
    picture.width = width;
    picture.height = height;
    const unsigned sample = std::max(1u, depth / 8);
    setLayout(picture, sample * std::min(channels, 4u), sample * std::min(channels, 4u) >= 3 || depth >= 16);
    // The reader decodes every channel into a buffer of its own first.
    picture.workingBytesPerPixel = sample * channels;
    return true;
}

// ---- formats of a few fixed fields ------------------------------------------

bool readFixed(int fif, const std::uint8_t* head, std::size_t size, Picture& picture)
{
    std::uint64_t width = 0, height = 0;
    unsigned bytes = 1;
    bool usable = false;
    switch (fif) {
    case FIF_PCX:
        if (size < 128 || head[0] != 0x0A) {
            return false;
        }
        width =
            std::uint64_t{littleEndian16(head + 8)} + 1 - std::min(littleEndian16(head + 4), littleEndian16(head + 8));
        height = std::uint64_t{littleEndian16(head + 10)} + 1 -
                 std::min(littleEndian16(head + 6), littleEndian16(head + 10));
        bytes = head[3] * head[65] >= 24 ? 4 : 1;
        usable = bytes == 4;
        break;
    case FIF_TARGA:
        if (size < 18) {
            return false;
        }
        width = littleEndian16(head + 12);
        height = littleEndian16(head + 14);
        bytes = std::max(1u, (head[16] + 7u) / 8);
        usable = bytes >= 3;
        break;
    case FIF_RAS:
        if (size < 16 || bigEndian32(head) != 0x59A66A95) {
            return false;
        }
        width = bigEndian32(head + 4);
        height = bigEndian32(head + 8);
        bytes = std::max(1u, std::min(bigEndian32(head + 12), 32u) / 8);
        usable = bytes >= 3;
        break;
    case FIF_CUT:
        if (size < 6) {
            return false;
        }
        width = littleEndian16(head);
        height = littleEndian16(head + 2);
        break;
    default:
        return false;
    }
    if (width == 0 || height == 0) {
        return false;
    }
    ImageFileReader::checkSize(width, height);
    picture.width = width;
    picture.height = height;
    setLayout(picture, bytes, usable);
    return true;
}

// ---- text headers: portable any-maps, Radiance ------------------------------

/// Reads the numbers of a portable any-map's header: "P<n>", then width,
/// height and (but for bitmaps) the largest value, with comments.
bool readPNM(const std::uint8_t* head, std::size_t size, Picture& picture)
{
    if (size < 3 || head[0] != 'P' || head[1] < '1' || head[1] > '6') {
        return false;
    }
    const int kind = head[1] - '0';
    const bool bitmap = kind == 1 || kind == 4;
    std::uint64_t numbers[3] = {0, 0, 1};
    std::size_t at = 2;
    for (int n = 0; n < (bitmap ? 2 : 3); ++n) {
        while (at < size && (std::isspace(head[at]) || head[at] == '#')) {
            if (head[at] == '#') {
                while (at < size && head[at] != '\n' && head[at] != '\r') {
                    ++at;
                }
            } else {
                ++at;
            }
        }
        if (at >= size || !std::isdigit(head[at])) {
            return false;
        }
        std::uint64_t value = 0;
        while (at < size && std::isdigit(head[at])) {
            value = std::min<std::uint64_t>(value * 10 + (head[at] - '0'), std::uint64_t{1} << 40);
            ++at;
        }
        numbers[n] = value;
    }
    if (numbers[0] == 0 || numbers[1] == 0) {
        return false;
    }
    ImageFileReader::checkSize(numbers[0], numbers[1]);
    picture.width = numbers[0];
    picture.height = numbers[1];
    const bool wide = numbers[2] > 255;
    const bool colour = kind == 3 || kind == 6;
    setLayout(picture, colour ? (wide ? 6 : 3) : (wide ? 2 : 1), colour || wide);
    return true;
}

/// Radiance: header lines up to an empty one, then "-Y <height> +X <width>"
/// (or another orientation).
bool readHDR(const std::uint8_t* head, std::size_t size, Picture& picture)
{
    if (size < 2 || head[0] != '#' || head[1] != '?') {
        return false;
    }
    static const std::uint8_t kEnd[] = {'\n', '\n'};
    const std::uint8_t* end = head + size;
    const std::uint8_t* blank = std::search(head, end, kEnd, kEnd + 2);
    if (blank == end) {
        return false;
    }
    const std::uint8_t* line = blank + 2;
    const std::uint8_t* lineEnd = std::find(line, end, '\n');
    const std::string text(line, lineEnd);
    char sign1 = 0, axis1 = 0, sign2 = 0, axis2 = 0;
    unsigned long long first = 0, second = 0;
    if (std::sscanf(text.c_str(), "%c%c %llu %c%c %llu", &sign1, &axis1, &first, &sign2, &axis2, &second) != 6 ||
        first == 0 || second == 0) {
        return false;
    }
    const bool rowsFirst = axis1 == 'Y';
    const std::uint64_t width = rowsFirst ? second : first, height = rowsFirst ? first : second;
    ImageFileReader::checkSize(width, height);
    picture.width = width;
    picture.height = height;
    setLayout(picture, 12, true);
    return true;
}

/// Keeps the largest width and height seen.
struct SizeClaims
{
    bool found = false;
    std::uint64_t width = 0;
    std::uint64_t height = 0;

    void add(std::uint64_t w, std::uint64_t h)
    {
        found = true;
        width = std::max(width, w);
        height = std::max(height, h);
    }
};

/// GIF: the logical screen and the first image's descriptor (the reader
/// takes the first image's own size).
void gifClaims(const std::uint8_t* data, std::size_t size, SizeClaims& claims)
{
    if (size < 13) {
        return;
    }
    claims.add(littleEndian16(data + 6), littleEndian16(data + 8));
    std::size_t at = 13;
    if (data[10] & 0x80) {
        at += 3u * (std::size_t{1} << ((data[10] & 7) + 1));
    }
    while (at < size) {
        const std::uint8_t block = data[at];
        if (block == 0x2C) {
            if (at + 9 <= size) {
                claims.add(littleEndian16(data + at + 5), littleEndian16(data + at + 7));
            }
            return;
        }
        if (block != 0x21 || at + 2 > size) {
            return;
        }
        at += 2; // introducer and label, then sub-blocks up to an empty one
        while (at < size && data[at] != 0) {
            at += std::size_t{data[at]} + 1;
        }
        ++at;
    }
}

/// MNG: the frame size of the stream and of every embedded PNG or JNG image.
void mngClaims(const std::uint8_t* data, std::size_t size, SizeClaims& claims)
{
    std::size_t at = 8;
    while (at + 8 <= size) {
        const std::uint64_t length = bigEndian32(data + at);
        const std::uint8_t* type = data + at + 4;
        if ((std::memcmp(type, "MHDR", 4) == 0 || std::memcmp(type, "IHDR", 4) == 0 ||
             std::memcmp(type, "JHDR", 4) == 0) &&
            at + 16 <= size) {
            claims.add(bigEndian32(data + at + 8), bigEndian32(data + at + 12));
        }
        at += 12 + length;
    }
}

/// IFF: the bitmap header chunk of a FORM.
void iffClaims(const std::uint8_t* data, std::size_t size, SizeClaims& claims)
{
    std::size_t at = 12;
    while (at + 8 <= size) {
        const std::uint64_t length = bigEndian32(data + at + 4);
        if (std::memcmp(data + at, "BMHD", 4) == 0) {
            if (at + 12 <= size) {
                claims.add(bigEndian16(data + at + 8), bigEndian16(data + at + 10));
            }
            return;
        }
        at += 8 + length + (length & 1);
    }
}

/// JPEG 2000: the image size of the first code stream (SOC followed by SIZ),
/// and the JP2 image header box.
void jpeg2000Claims(const std::uint8_t* data, std::size_t size, SizeClaims& claims)
{
    static const std::uint8_t kCodeStream[] = {0xFF, 0x4F, 0xFF, 0x51};
    const std::uint8_t* end = data + size;
    const std::uint8_t* soc = std::search(data, end, kCodeStream, kCodeStream + 4);
    if (soc != end && end - soc >= 24) {
        const std::uint64_t xEnd = bigEndian32(soc + 8), yEnd = bigEndian32(soc + 12);
        const std::uint64_t xOrigin = bigEndian32(soc + 16), yOrigin = bigEndian32(soc + 20);
        claims.add(xEnd > xOrigin ? xEnd - xOrigin : 0, yEnd > yOrigin ? yEnd - yOrigin : 0);
    }
    static const std::uint8_t kImageHeader[] = {'i', 'h', 'd', 'r'};
    const std::uint8_t* ihdr = std::search(data, end, kImageHeader, kImageHeader + 4);
    if (ihdr != end && end - ihdr >= 12) {
        claims.add(bigEndian32(ihdr + 8), bigEndian32(ihdr + 4));
    }
}

/// The formats whose sizes `ImageHeaderReader::claimedSize` reads.
bool readClaimed(int fif, const std::uint8_t* head, std::size_t size, Picture& picture)
{
    std::uint64_t width = 0, height = 0;
    if (!ImageHeaderReader::claimedSize(fif, head, size, width, height) || width == 0 || height == 0) {
        return false;
    }
    ImageFileReader::checkSize(width, height);
    picture.width = width;
    picture.height = height;
    switch (fif) {
    case FIF_DDS:
        setLayout(picture, 4, true);
        break;
    case FIF_MNG:
        setLayout(picture, 4, false);
        break;
    case FIF_J2K:
    case FIF_JP2:
        // Up to 16-bit colour with alpha; OpenJPEG decodes each component
        // into 32-bit integers first.
        setLayout(picture, 8, true);
        picture.workingBytesPerPixel = 16;
        break;
    default: // GIF, SGI, IFF: palettes or bytes, made 32-bit colour
        setLayout(picture, 4, false);
        break;
    }
    return true;
}
/// Whether `start`, the first bytes of a zlib stream, inflate without an
/// error.
bool inflatesFromStart(const std::vector<std::uint8_t>& start)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return true; // nothing known against it
    }
    std::vector<std::uint8_t> out(64 * 1024);
    stream.next_in = const_cast<Bytef*>(start.data());
    stream.avail_in = static_cast<uInt>(start.size());
    int result = Z_OK;
    while (result == Z_OK && stream.avail_in > 0) {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_BUF_ERROR) {
            result = Z_OK; // wants more input than there is here
            break;
        }
    }
    inflateEnd(&stream);
    return result == Z_OK || result == Z_STREAM_END;
}

/// What `ImageHeaderReader::read` cannot see in a PNG file's head, read
/// through `readAt` only as far as needed: every part of the file must end
/// within it, and its picture data must hold `picture.leastDataBytes` and
/// inflate from its start. (A JPEG file's data is counted in the same pass as
/// its frame header is found, by `inspectJPEG`.)
void checkPNGData(const Picture& picture, const JPEGEntropyCounter::ReadAt& readAt, std::uint64_t fileBytes)
{
    // The picture data's length, and the start of it.
    constexpr std::size_t kStartBytes = 64 * 1024;
    std::vector<std::uint8_t> start;
    std::uint64_t pictureBytes = 0;
    walkPNGChunks(readAt, fileBytes, [&](const std::uint8_t* type, std::uint64_t length, std::uint64_t dataAt) {
        if (std::memcmp(type, "IDAT", 4) != 0) {
            return;
        }
        pictureBytes += length;
        const std::size_t first = start.size();
        const std::size_t more = static_cast<std::size_t>(std::min<std::uint64_t>(length, kStartBytes - first));
        if (more > 0) {
            start.resize(first + more);
            start.resize(first + readAt(start.data() + first, more, dataAt));
        }
    });
    // The image library takes the picture's memory before it reads the
    // picture data: data too short for the picture, or a stream that is not
    // deflate from its start, is refused first.
    if (pictureBytes < picture.leastDataBytes || !inflatesFromStart(start)) {
        throwDamaged();
    }
}
} // namespace

bool ImageHeaderReader::read(int fif, const std::uint8_t* head, std::size_t headSize, std::uint64_t fileBytes,
                             Picture& picture)
{
    picture = Picture();
    switch (fif) {
    case FIF_PNG:
        return readPNG(head, headSize, fileBytes, picture);
    case FIF_JPEG:
        return readJPEG(head, headSize, fileBytes, picture);
    case FIF_TIFF:
        return readTIFF(head, headSize, fileBytes, picture);
    case FIF_BMP:
        return readBMP(head, headSize, fileBytes, picture);
    case FIF_PSD:
        return readPSD(head, headSize, picture);
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PPM:
    case FIF_PPMRAW:
        return readPNM(head, headSize, picture);
    case FIF_HDR:
        return readHDR(head, headSize, picture);
    case FIF_PCX:
    case FIF_TARGA:
    case FIF_RAS:
    case FIF_CUT:
        return readFixed(fif, head, headSize, picture);
    case FIF_GIF:
    case FIF_DDS:
    case FIF_SGI:
    case FIF_IFF:
    case FIF_MNG:
    case FIF_J2K:
    case FIF_JP2:
        return readClaimed(fif, head, headSize, picture);
    default:
        return false;
    }
}

bool ImageHeaderReader::claimedSize(int fif, const std::uint8_t* data, std::size_t size, std::uint64_t& width,
                                    std::uint64_t& height)
{
    SizeClaims claims;
    switch (fif) {
    case FIF_GIF:
        gifClaims(data, size, claims);
        break;
    case FIF_DDS:
        if (size >= 20) {
            claims.add(littleEndian32(data + 16), littleEndian32(data + 12));
        }
        break;
    case FIF_SGI:
        if (size >= 10) {
            claims.add(bigEndian16(data + 6), bigEndian16(data + 8));
        }
        break;
    case FIF_IFF:
        iffClaims(data, size, claims);
        break;
    case FIF_MNG:
        mngClaims(data, size, claims);
        break;
    case FIF_J2K:
    case FIF_JP2:
        jpeg2000Claims(data, size, claims);
        break;
    default:
        break;
    }
    width = claims.width;
    height = claims.height;
    return claims.found;
}

std::uint64_t ImageHeaderReader::largestFileBytes(int fif)
{
    // Bytes of file per pixel at most, in eighths: PNG holds at most 16-bit
    // colour with alpha, which deflate grows by a fraction of a percent; a
    // JPEG's entropy-coded data can outgrow its 4 components a few times
    // over; every other format at most float colour with alpha, grown half
    // again by a compression that does not pay.
    std::uint64_t eighths = 16 * 12;
    if (fif == FIF_PNG) {
        eighths = 8 * 8 + 1;
    } else if (fif == FIF_JPEG) {
        eighths = 16 * 8;
    }
    return ImageFileReader::kMaxPixels * eighths / 8 + kMarginBytes;
}

void ImageHeaderReader::checkFileBytes(int fif, std::uint64_t fileBytes)
{
    const std::uint64_t largest = largestFileBytes(fif);
    if (fileBytes > largest) {
        throw FileLoadException(FileLoadException::UNKNOWN,
                                "The file is " + std::to_string(fileBytes) +
                                    " bytes long, more than any picture Lumaret opens needs in its format (" +
                                    std::to_string(largest) + " bytes).");
    }
}

bool ImageHeaderReader::inspect(int fif, const std::uint8_t* head, std::size_t headSize,
                                const JPEGEntropyCounter::ReadAt& readAt, std::uint64_t fileBytes, Picture& picture)
{
    if (fif == FIF_JPEG) {
        picture = Picture();
        return inspectJPEG(readAt, fileBytes, picture);
    }
    if (!read(fif, head, headSize, fileBytes, picture)) {
        return false;
    }
    if (fif == FIF_PNG) {
        checkPNGData(picture, readAt, fileBytes);
    }
    return true;
}

std::uint64_t ImageHeaderReader::deflatedLeastBytes(std::uint64_t rawBytes)
{
    return (rawBytes + 1031) / 1032;
}

std::uint64_t ImageHeaderReader::decodeBudget(const Picture& picture, std::uint64_t fileBytes)
{
    const std::uint64_t perPixel =
        picture.bytesPerPixel + picture.convertedBytesPerPixel + picture.workingBytesPerPixel;
    return picture.width * picture.height * perPixel + fileBytes + kMarginBytes;
}
} // namespace ProcessingEngine
