#include "foundation/NewerBMPReader.h"

#include "foundation/ByteOrder.h"
#include "foundation/FileLoadException.h"
#include "foundation/ImageFileReader.h"

#include <FreeImage.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace ProcessingEngine
{
namespace
{
using ByteOrder::littleEndian16;
using ByteOrder::littleEndian32;

constexpr std::size_t kFileHeaderBytes = 14;
/// The info header the library reads.
constexpr std::uint32_t kLibraryInfoBytes = 40;
constexpr std::uint32_t kLargestInfoBytes = 124;

// Compressions.
constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kRunLength8 = 1;
constexpr std::uint32_t kRunLength4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// Compressions of OS/2 2.x files, where they differ from Windows'.
constexpr std::uint32_t kOS2Huffman = 3;
constexpr std::uint32_t kOS2RunLength24 = 4;
// Windows compressions that wrap a whole picture file.
constexpr std::uint32_t kHoldsJPEG = 4;
constexpr std::uint32_t kHoldsPNG = 5;

/// OS/2 2.x info headers run from 16 to 64 bytes, their fields in the
/// places of the Windows header's and the missing ones 0.
bool isOS2InfoSize(std::uint32_t bytes)
{
    return bytes >= 16 && bytes <= 64 && bytes != kLibraryInfoBytes && bytes != 52 && bytes != 56;
}

bool isTakenInfoSize(std::uint32_t bytes)
{
    return bytes == kLibraryInfoBytes || bytes == 52 || bytes == 56 || bytes == 108 || bytes == kLargestInfoBytes ||
           isOS2InfoSize(bytes);
}

/// The fields of an info header that the reading needs; those a short OS/2
/// header leaves out are 0.
struct InfoFields
{
    std::uint32_t infoBytes = 0;
    bool os2 = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    unsigned bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t colours = 0;

    /// `info`: the header's bytes, `available` of them read.
    static InfoFields of(const std::uint8_t* info, std::size_t available)
    {
        InfoFields fields;
        fields.infoBytes = littleEndian32(info);
        fields.os2 = isOS2InfoSize(fields.infoBytes);
        const auto field32 = [&](std::size_t at) {
            return at + 4 <= fields.infoBytes && at + 4 <= available ? littleEndian32(info + at) : 0u;
        };
        fields.width = static_cast<std::int32_t>(field32(4));
        fields.height = static_cast<std::int32_t>(field32(8));
        fields.bits = 16 <= fields.infoBytes && 16 <= available ? littleEndian16(info + 14) : 0;
        fields.compression = field32(16);
        fields.colours = field32(32);
        return fields;
    }
};

constexpr const char* kReadBMPs = "Lumaret reads BMP files of 1, 2, 4, 8, 16, 24 and 32 bits a pixel, uncompressed, "
                                  "with bit fields or run-length coded (RLE4, RLE8).";

[[noreturn]] void throwCorrupt(const char* why)
{
    throw FileLoadException(FileLoadException::CORRUPT, why);
}

/// One channel of a bit-field pixel, scaled to 8 bits.
class Channel
{
public:
    explicit Channel(std::uint32_t mask = 0) : mask(mask)
    {
        if (mask != 0) {
            while (((mask >> shift) & 1u) == 0) {
                ++shift;
            }
            most = mask >> shift;
        }
    }
    bool present() const { return mask != 0; }
    /// A mask of bits that are not one run still gives a value within 0 to
    /// 255: the masked value, shifted, is never more than `most`.
    std::uint8_t of(std::uint32_t pixel) const
    {
        if (mask == 0) {
            return 0;
        }
        const std::uint64_t value = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>((value * 255 + most / 2) / most);
    }

private:
    std::uint32_t mask;
    unsigned shift = 0;
    std::uint64_t most = 1;
};

struct Colour
{
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};
} // namespace

bool NewerBMPReader::takes(const std::uint8_t* head, std::size_t size)
{
    return size >= kFileHeaderBytes + 4 && head[0] == 'B' && head[1] == 'M' &&
           isTakenInfoSize(littleEndian32(head + kFileHeaderBytes));
}

void NewerBMPReader::refuseUnsupported(const std::uint8_t* head, std::size_t size)
{
    if (!takes(head, size)) {
        return;
    }
    const InfoFields fields = InfoFields::of(head + kFileHeaderBytes, size - kFileHeaderBytes);
    if (fields.os2) {
        if (fields.compression == kOS2Huffman) {
            ImageFileReader::notSupported("OS/2 BMP coded for fax (Huffman 1D)", kReadBMPs);
        }
        if (fields.compression == kOS2RunLength24) {
            ImageFileReader::notSupported("OS/2 BMP of 24-bit run lengths (RLE24)", kReadBMPs);
        }
        if ((fields.compression == kRunLength8 || fields.compression == kRunLength4) &&
            fields.infoBytes < kLibraryInfoBytes) {
            ImageFileReader::notSupported("run-length coded OS/2 BMP with a short header", kReadBMPs);
        }
        return;
    }
    if (fields.compression == kHoldsJPEG) {
        ImageFileReader::notSupported("BMP holding a JPEG picture", kReadBMPs);
    }
    if (fields.compression == kHoldsPNG) {
        ImageFileReader::notSupported("BMP holding a PNG picture", kReadBMPs);
    }
    if (fields.bits == 64) {
        ImageFileReader::notSupported("64-bit BMP", kReadBMPs);
    }
}

BitmapMemory::Pointer NewerBMPReader::decode(const JPEGEntropyCounter::ReadAt& readAt, std::uint64_t fileBytes)
{
    // The header and, after a 40-byte one, the bit fields.
    std::uint8_t head[kFileHeaderBytes + kLargestInfoBytes + 16] = {};
    const std::size_t got = readAt(head, sizeof head, 0);
    if (!takes(head, got)) {
        throwCorrupt("");
    }
    refuseUnsupported(head, got);
    const InfoFields fields = InfoFields::of(head + kFileHeaderBytes, got - kFileHeaderBytes);
    const std::uint32_t infoBytes = fields.infoBytes;
    if (got < kFileHeaderBytes + infoBytes) {
        throwCorrupt("The file ends inside its header.");
    }
    const std::uint8_t* info = head + kFileHeaderBytes;
    const std::int32_t signedWidth = fields.width;
    const std::int32_t signedHeight = fields.height;
    const unsigned bits = fields.bits;
    const std::uint32_t compression = fields.compression;
    const std::uint32_t colours = fields.colours;
    if (compression == kRunLength8 || compression == kRunLength4) {
        return nullptr;
    }
    if (signedWidth <= 0 || signedHeight == 0) {
        throwCorrupt("The header gives no picture size.");
    }
    // Negative: the rows are stored top row first.
    const bool topDown = signedHeight < 0;
    const std::uint64_t width = static_cast<std::uint64_t>(signedWidth);
    const std::uint64_t height =
        topDown ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(signedHeight)) : signedHeight;
    ImageFileReader::checkSize(width, height);

    // Red, green, blue and alpha of 16- and 32-bit pixels. Uncompressed ones
    // have fixed fields and no alpha (the fourth byte of a 32-bit pixel is
    // unused); bit fields are in the header from the 52-byte one on (alpha's
    // from the 56-byte one), and follow the 40-byte one: three, or four with
    // alpha's compression.
    std::array<Channel, 4> channels;
    std::uint32_t maskBytes = 0;
    const bool bitFields = !fields.os2 && (compression == kBitFields || compression == kAlphaBitFields);
    if (bitFields) {
        if (bits != 16 && bits != 32) {
            throwCorrupt("Bit fields of pixels that are not 16 or 32 bits.");
        }
        const unsigned masks = infoBytes == kLibraryInfoBytes ? (compression == kAlphaBitFields ? 4 : 3)
                                                              : std::min<unsigned>(4, (infoBytes - 40) / 4);
        if (infoBytes == kLibraryInfoBytes) {
            maskBytes = 4 * masks;
            if (got < kFileHeaderBytes + infoBytes + maskBytes) {
                throwCorrupt("The file ends inside its bit fields.");
            }
        }
        for (unsigned c = 0; c < masks; ++c) {
            channels[c] = Channel(littleEndian32(info + 40 + 4 * c));
        }
    } else if (compression == kUncompressed) {
        if (bits == 16) {
            channels = {Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel()};
        } else if (bits == 32) {
            // Its fourth byte is unused; but writers (the image library,
            // and so this program's own saves) keep alpha there. It is
            // alpha unless it is 0 throughout, as in the files that do not
            // use it (see below).
            channels = {Channel(0xFF0000), Channel(0xFF00), Channel(0xFF), Channel(0xFF000000)};
        } else if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 24) {
            throwCorrupt("Pixels of a size BMP does not have.");
        }
    } else {
        throwCorrupt("A compression BMP does not have.");
    }
    const bool alpha = channels[3].present();
    const bool alphaIfAny = compression == kUncompressed && bits == 32;
    bool anyAlpha = false;

    // The palette of 1- to 8-bit pixels follows the header.
    std::vector<Colour> palette;
    if (bits <= 8) {
        const std::uint32_t entries = std::uint32_t{1} << bits;
        palette.resize(colours == 0 ? entries : std::min(colours, entries));
        std::vector<std::uint8_t> bytes(4 * palette.size(), 0);
        readAt(bytes.data(), bytes.size(), kFileHeaderBytes + infoBytes + maskBytes);
        for (std::size_t i = 0; i < palette.size(); ++i) {
            palette[i] = {bytes[4 * i + 2], bytes[4 * i + 1], bytes[4 * i], 255};
        }
    }
    const std::uint64_t afterHeader = kFileHeaderBytes + infoBytes + maskBytes + 4 * std::uint64_t{palette.size()};
    const std::uint64_t offset = littleEndian32(head + 10);
    // An offset into the header is taken as none: the pixels follow it.
    const std::uint64_t pixelsAt = offset >= kFileHeaderBytes + infoBytes + maskBytes ? offset : afterHeader;

    // Pixels of up to 16 bits become 32-bit colour, as the program makes
    // the image library's bitmaps of them; alpha is opaque without its bit
    // field.
    const bool fourBytes = alpha || bits <= 16;
    BitmapMemory::Pointer bitmap =
        BitmapMemory::allocateUncleared(FIT_BITMAP, static_cast<int>(width), static_cast<int>(height),
                                        fourBytes ? 32 : 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    if (!bitmap) {
        throw FileLoadException(FileLoadException::UNKNOWN, "There is not enough memory for the picture.");
    }
    const unsigned outBytes = fourBytes ? 4 : 3;
    const std::uint64_t stride = (width * bits + 31) / 32 * 4;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
    for (std::uint64_t y = 0; y < height && pixelsAt + y * stride < fileBytes; ++y) {
        const std::size_t read = readAt(row.data(), row.size(), pixelsAt + y * stride);
        std::fill(row.begin() + static_cast<std::ptrdiff_t>(read), row.end(), 0);
        std::uint8_t* out = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(topDown ? height - 1 - y : y));
        for (std::uint64_t x = 0; x < width; ++x) {
            Colour colour;
            if (bits <= 8) {
                const std::uint64_t bit = x * bits;
                const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                if (index < palette.size()) {
                    colour = palette[index];
                } else {
                    colour = Colour();
                }
            } else if (bits == 24) {
                colour = {row[3 * x + 2], row[3 * x + 1], row[3 * x], 255};
            } else {
                const std::uint32_t pixel =
                    bits == 16 ? littleEndian16(row.data() + 2 * x) : littleEndian32(row.data() + 4 * x);
                colour = {channels[0].of(pixel), channels[1].of(pixel), channels[2].of(pixel),
                          alpha ? channels[3].of(pixel) : std::uint8_t{255}};
                anyAlpha = anyAlpha || colour.alpha != 0;
            }
            std::uint8_t* to = out + outBytes * x;
            to[FI_RGBA_RED] = colour.red;
            to[FI_RGBA_GREEN] = colour.green;
            to[FI_RGBA_BLUE] = colour.blue;
            if (fourBytes) {
                to[FI_RGBA_ALPHA] = colour.alpha;
            }
        }
        if (read < row.size()) {
            break; // the file ends here: the rows after it stay black
        }
    }
    if (alphaIfAny && !anyAlpha) {
        // A plain 32-bit BMP whose fourth bytes are all 0 does not use them:
        // it is opaque, not wholly transparent.
        for (std::uint64_t y = 0; y < height; ++y) {
            std::uint8_t* out = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(y));
            for (std::uint64_t x = 0; x < width; ++x) {
                out[4 * x + FI_RGBA_ALPHA] = 255;
            }
        }
    }
    return bitmap;
}

JPEGEntropyCounter::ReadAt NewerBMPReader::withLibraryHeader(const JPEGEntropyCounter::ReadAt& readAt,
                                                             std::uint64_t& fileBytes)
{
    std::vector<std::uint8_t> prefix(kFileHeaderBytes + kLibraryInfoBytes, 0);
    prefix.resize(readAt(prefix.data(), prefix.size(), 0));
    if (!takes(prefix.data(), prefix.size()) || prefix.size() < kFileHeaderBytes + kLibraryInfoBytes) {
        return readAt;
    }
    // A file that ends inside its own info header is shown as it is: the
    // library refuses it as damaged, and what the result reads stays within
    // the length it gives.
    const std::uint64_t infoBytes = littleEndian32(prefix.data() + kFileHeaderBytes);
    if (infoBytes < kLibraryInfoBytes || fileBytes < kFileHeaderBytes + infoBytes) {
        return readAt;
    }
    const std::uint64_t cut = infoBytes - kLibraryInfoBytes;
    const auto put32 = [&prefix](std::size_t at, std::uint64_t value) {
        for (unsigned b = 0; b < 4; ++b) {
            prefix[at + b] = static_cast<std::uint8_t>(value >> (8 * b));
        }
    };
    const std::uint64_t size = littleEndian32(prefix.data() + 2);
    const std::uint64_t offset = littleEndian32(prefix.data() + 10);
    put32(2, size > cut ? size - cut : 0);
    put32(10, offset > cut ? offset - cut : 0);
    put32(kFileHeaderBytes, kLibraryInfoBytes);
    fileBytes = fileBytes > cut ? fileBytes - cut : 0;
    return [readAt, prefix, cut](std::uint8_t* buffer, std::size_t size, std::uint64_t at) -> std::size_t {
        std::size_t done = 0;
        if (at < prefix.size()) {
            done = static_cast<std::size_t>(std::min<std::uint64_t>(size, prefix.size() - at));
            std::memcpy(buffer, prefix.data() + at, done);
        }
        if (done < size) {
            done += readAt(buffer + done, size - done, at + done + cut);
        }
        return done;
    };
}
} // namespace ProcessingEngine
