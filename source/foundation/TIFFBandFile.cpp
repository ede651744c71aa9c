/*
 * Presents a TIFF file of several strips as a series of smaller TIFF files, one band of whole
 * strips each, through FreeImage's I/O callbacks. `open` parses the directory and accepts only
 * simple layouts; it must succeed before `getBandCount` and `selectBand` are used. `selectBand`
 * builds a new header and directory for one band, and the callbacks then serve header, file bytes,
 * padding and directory as one continuous file through `readBytes`. The bands share `header`,
 * `tail` and `position`, so reading of one band must be over before the next is selected.
 */
#include "foundation/TIFFBandFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ProcessingEngine
{
namespace
{
// An entry whose tag is not listed here is ignored by `open` but still copied into the band's
// directory.
enum Tag : std::uint16_t
{
    kWidth = 256,
    kLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kPlanarConfiguration = 284,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kSubIFDs = 330,
    kSampleFormat = 339
};

// The two integer types whose values are read; a tag that `open` has to understand fails the file
// when it has another type.
enum Type : std::uint16_t
{
    kShort = 3,
    kLong = 4
};

// Tag (2), type (2), count (4) and the value or its offset (4).
constexpr std::uint32_t kDirectoryEntryBytes = 12;

/// The bytes of one value of a TIFF field type; 0 for an unknown type.
unsigned typeBytes(std::uint16_t type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
    case 13:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 0;
    }
}
} // namespace

// Reads nothing yet. The callbacks cast their handle back to `TIFFBandFile`, so `io` has to be
// used together with this object's address.
TIFFBandFile::TIFFBandFile(JPEGEntropyCounter::ReadAt readAt, std::uint64_t fileBytes)
    : readAt(std::move(readAt)), fileBytes(fileBytes)
{
    io.read_proc = readProc;
    io.write_proc = nullptr;
    io.seek_proc = seekProc;
    io.tell_proc = tellProc;
}

// Byte order follows `littleEndian`, which `open` sets before the first call. The number 42 is 2A
// 00 in a little-endian file and 00 2A in a big-endian one.
std::uint32_t TIFFBandFile::read16(const std::uint8_t* p) const
{
    return littleEndian ? (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8) : (std::uint32_t{p[0]} << 8 | p[1]);
}

std::uint32_t TIFFBandFile::read32(const std::uint8_t* p) const
{
    return littleEndian ? (read16(p) | read16(p + 2) << 16) : (read16(p) << 16 | read16(p + 2));
}

void TIFFBandFile::write16(std::uint8_t* p, std::uint32_t value) const
{
    p[littleEndian ? 0 : 1] = static_cast<std::uint8_t>(value);
    p[littleEndian ? 1 : 0] = static_cast<std::uint8_t>(value >> 8);
}

// Mirrors `read32`, so that a band's directory has the byte order of the file bytes it is joined
// to.
void TIFFBandFile::write32(std::uint8_t* p, std::uint32_t value) const
{
    write16(p + (littleEndian ? 0 : 2), value & 0xFFFF);
    write16(p + (littleEndian ? 2 : 0), value >> 16);
}

// Fetches the whole list of a short or long entry, widened to 32 bits. Fails on another type, an
// empty or overlong list and a short read; `values` is changed only on success.
bool TIFFBandFile::allValues(const Entry& entry, std::vector<std::uint32_t>& values) const
{
    if (entry.type != kShort && entry.type != kLong)
        return false;
    const unsigned size = typeBytes(entry.type);
    const std::uint64_t bytes = std::uint64_t{entry.count} * size;
    // No more values than a picture within the limits can have strips.
    if (entry.count == 0 || entry.count > (1u << 20))
        return false;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes));
    // A list of at most four bytes sits in the entry itself: two shorts are inline, while three (6
    // bytes) lie at the offset the entry holds. The sum of offset and length below is 64-bit, so
    // it cannot wrap past the size check.
    if (bytes <= 4) {
        std::memcpy(raw.data(), entry.value, static_cast<std::size_t>(bytes));
    } else {
        const std::uint32_t at = read32(entry.value);
        if (at + bytes > fileBytes || readAt(raw.data(), raw.size(), at) != raw.size())
            return false;
    }
    values.resize(entry.count);
    for (std::uint32_t i = 0; i < entry.count; ++i)
        values[i] = size == 2 ? read16(raw.data() + 2 * i) : read32(raw.data() + 4 * i);
    return true;
}

bool TIFFBandFile::firstValue(const Entry& entry, std::uint32_t& value) const
{
    if (entry.count == 0)
        return false;
    // A single short occupies the first two of the four value bytes in either byte order.
    if (entry.type == kShort) {
        value = read16(entry.value);
        return true;
    }
    if (entry.type == kLong) {
        value = read32(entry.value);
        return true;
    }
    return false;
}

bool TIFFBandFile::open()
{
    std::uint8_t head[8];
    if (fileBytes < sizeof head || readAt(head, sizeof head, 0) != sizeof head)
        return false;
    // The byte order must be known before any number in the file is decoded.
    if (head[0] == 'I' && head[1] == 'I')
        littleEndian = true;
    else if (head[0] == 'M' && head[1] == 'M')
        littleEndian = false;
    else
        return false;
    if (read16(head + 2) != 42)
        return false; // BigTIFF, or not a TIFF file
    const std::uint32_t directory = read32(head + 4);
    std::uint8_t countBytes[2];
    if (directory < 8 || directory + std::uint64_t{2} > fileBytes || readAt(countBytes, 2, directory) != 2)
        return false;
    const std::uint32_t count = read16(countBytes);
    // The entries and the four-byte offset of the next directory: 10 entries make 124 bytes.
    const std::uint64_t directoryBytes = std::uint64_t{count} * kDirectoryEntryBytes + 4;
    if (count == 0 || directory + 2 + directoryBytes > fileBytes)
        return false;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(directoryBytes));
    if (readAt(raw.data(), raw.size(), directory + 2) != raw.size())
        return false;
    // One picture only: a band's directory is the last one, which the
    // library treats apart from the others.
    if (read32(raw.data() + raw.size() - 4) != 0)
        return false;
    entries.clear();
    // Starting values stand for absent tags, and some lead to refusal below: without a photometric
    // tag neither `grey` nor `colour` holds, one-bit samples fail the depth check, and unlimited
    // rows per strip come to a single strip.
    std::uint32_t width = 0, length = 0, compression = 1, photometric = 0xFFFF, samples = 1;
    std::uint32_t rows = std::numeric_limits<std::uint32_t>::max(), planar = 1;
    std::vector<std::uint32_t> bits{1};
    const Entry* offsets = nullptr;
    const Entry* counts = nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = raw.data() + i * kDirectoryEntryBytes;
        Entry entry{static_cast<std::uint16_t>(read16(p)),
                    static_cast<std::uint16_t>(read16(p + 2)),
                    read32(p + 4),
                    {p[8], p[9], p[10], p[11]}};
        entries.push_back(entry);
    }
    // A second pass, because `offsets` and `counts` point into `entries`, which must not grow any
    // more.
    for (const Entry& entry : entries) {
        std::vector<std::uint32_t> values;
        switch (entry.tag) {
        case kWidth:
            if (!firstValue(entry, width))
                return false;
            break;
        case kLength:
            if (!firstValue(entry, length))
                return false;
            break;
        case kBitsPerSample:
            if (!allValues(entry, bits))
                return false;
            break;
        case kCompression:
            if (!firstValue(entry, compression))
                return false;
            break;
        case kPhotometric:
            if (!firstValue(entry, photometric))
                return false;
            break;
        case kSamplesPerPixel:
            if (!firstValue(entry, samples))
                return false;
            break;
        case kRowsPerStrip:
            if (!firstValue(entry, rows))
                return false;
            break;
        case kPlanarConfiguration:
            if (!firstValue(entry, planar))
                return false;
            break;
        case kSampleFormat:
            if (!allValues(entry, values) ||
                std::any_of(values.begin(), values.end(), [](std::uint32_t v) { return v != 1; }))
                return false;
            break;
        case kStripOffsets:
            offsets = &entry;
            break;
        case kStripByteCounts:
            counts = &entry;
            break;
        // Tiled pictures have no strips to divide, and a file that points to further directories
        // is refused like one with a next directory.
        case kTileWidth:
        case kTileLength:
        case kTileOffsets:
        case kTileByteCounts:
        case kSubIFDs:
            return false;
        default:
            break;
        }
    }
    // The layouts the library copies row for row: grey of one sample, RGB of
    // three or four; 8 or 16 bits, every sample alike; one plane; coded
    // strip by strip in ways of its own.
    const bool grey = (photometric == 0 || photometric == 1) && samples == 1;
    const bool colour = photometric == 2 && (samples == 3 || samples == 4);
    const bool codec =
        compression == 1 || compression == 5 || compression == 8 || compression == 32946 || compression == 32773;
    if (!(grey || colour) || !codec || planar != 1 || width == 0 || length == 0 || !offsets || !counts ||
        bits.empty() || (bits[0] != 8 && bits[0] != 16) ||
        std::any_of(bits.begin(), bits.end(), [&](std::uint32_t b) { return b != bits[0]; }))
        return false;
    // An absent or oversized value becomes one strip for the whole picture, which is then refused.
    // The zero test has to come before the division.
    rows = std::min(rows, length);
    if (rows == 0 || !allValues(*offsets, stripOffsets) || !allValues(*counts, stripBytes))
        return false;
    // Rounds up for a short last strip: 1000 rows at 16 a strip make 63 strips, the last of 8
    // rows. Both lists must have exactly this length, since `selectBand` indexes them with the
    // same strip number.
    const std::uint64_t strips = (std::uint64_t{length} + rows - 1) / rows;
    if (strips < 2 || stripOffsets.size() != strips || stripBytes.size() != strips)
        return false;
    height = length;
    rowsPerStrip = rows;
    rowBytes = std::uint64_t{width} * samples * (bits[0] / 8);
    return true;
}

unsigned TIFFBandFile::getBandCount() const
{
    // A strip is never divided, so one larger than `kBandBytes` makes a band by itself. Ten strips
    // at three a band give 4 bands.
    const std::uint64_t perBand = std::max<std::uint64_t>(1, kBandBytes / (std::uint64_t{rowsPerStrip} * rowBytes));
    return static_cast<unsigned>((stripOffsets.size() + perBand - 1) / perBand);
}

// Prepares one band, whose index must be below `getBandCount()`, sets the position back to the
// start and returns the band's height in rows.
unsigned TIFFBandFile::selectBand(unsigned band)
{
    // Must stay the same formula as in `getBandCount`, or the last bands would be missed or run
    // past the strips.
    const std::uint64_t perBand = std::max<std::uint64_t>(1, kBandBytes / (std::uint64_t{rowsPerStrip} * rowBytes));
    const std::size_t first = static_cast<std::size_t>(band * perBand);
    // The last band takes what is left: with ten strips at three a band, band 3 starts at strip 9
    // and has one strip.
    const std::size_t strips = std::min<std::size_t>(static_cast<std::size_t>(perBand), stripOffsets.size() - first);
    const std::uint64_t firstRow = std::uint64_t{rowsPerStrip} * first;
    const auto rows =
        static_cast<unsigned>(std::min<std::uint64_t>(std::uint64_t{rowsPerStrip} * strips, height - firstRow));

    // The band's directory after the file's bytes: the file's entries, the
    // height and the strips its own, the lists of more than one strip after
    // it. Every other value stays where it is in the file.
    tailAt = (fileBytes + 1) & ~std::uint64_t{1};
    // Entry count, entries and next-directory offset; the two lists of 4-byte values follow. With
    // 10 entries and 3 strips the directory takes 126 bytes, the offsets start at `tailAt` + 126
    // and the byte counts at `tailAt` + 138.
    const std::uint64_t directoryBytes = 2 + entries.size() * kDirectoryEntryBytes + 4;
    const std::uint64_t listsAt = tailAt + directoryBytes;
    tail.assign(static_cast<std::size_t>(directoryBytes + (strips > 1 ? 8 * strips : 0)), 0);
    write16(tail.data(), static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        std::uint8_t* p = tail.data() + 2 + i * kDirectoryEntryBytes;
        write16(p, entry.tag);
        write16(p + 2, entry.type);
        write32(p + 4, entry.count);
        std::memcpy(p + 8, entry.value, 4);
        if (entry.tag == kLength) {
            // The file may store its height as a short, but `write32` fills all four bytes. In a
            // big-endian file 512 becomes 00 00 02 00, whose first two bytes a short would read as
            // 0.
            write16(p + 2, kLong);
            write32(p + 4, 1);
            write32(p + 8, rows);
        } else if (entry.tag == kStripOffsets || entry.tag == kStripByteCounts) {
            const std::vector<std::uint32_t>& list = entry.tag == kStripOffsets ? stripOffsets : stripBytes;
            write16(p + 2, kLong);
            write32(p + 4, static_cast<std::uint32_t>(strips));
            // A single long fits the entry, and a reader expects it there rather than at an
            // offset.
            if (strips == 1) {
                write32(p + 8, list[first]);
            } else {
                const std::uint64_t at = listsAt + (entry.tag == kStripOffsets ? 0 : 4 * strips);
                write32(p + 8, static_cast<std::uint32_t>(at));
                for (std::size_t s = 0; s < strips; ++s)
                    write32(tail.data() + (at - tailAt) + 4 * s, list[first + s]);
            }
        }
    }
    // The next directory: none.
    write32(tail.data() + 2 + entries.size() * kDirectoryEntryBytes, 0);
    // Takes the place of the file's own header, so that the first directory found is the one in
    // `tail`.
    header[0] = header[1] = littleEndian ? 'I' : 'M';
    write16(header + 2, 42);
    write32(header + 4, static_cast<std::uint32_t>(tailAt));
    position = 0;
    return rows;
}

// Copies from the current position, one region per pass. With 1001 file bytes `tailAt` is 1002,
// and four bytes read at 999 are two from the file, one zero and one of `tail`. Returns less than
// `size` only at the end or when `readAt` gives nothing.
std::size_t TIFFBandFile::readBytes(std::uint8_t* out, std::size_t size)
{
    const std::uint64_t end = tailAt + tail.size();
    std::size_t done = 0;
    while (done < size && position < end) {
        std::size_t n = 0;
        if (position < sizeof header) {
            n = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, sizeof header - position));
            std::memcpy(out + done, header + position, n);
        } else if (position < fileBytes) {
            n = readAt(out + done, static_cast<std::size_t>(std::min<std::uint64_t>(size - done, fileBytes - position)),
                       position);
            // Without this, a source that delivers nothing more would keep the loop running for
            // ever.
            if (n == 0)
                break;
        } else if (position < tailAt) {
            n = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, tailAt - position));
            std::memset(out + done, 0, n);
        } else {
            n = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, end - position));
            std::memcpy(out + done, tail.data() + (position - tailAt), n);
        }
        done += n;
        position += n;
    }
    return done;
}

unsigned DLL_CALLCONV TIFFBandFile::readProc(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* self = static_cast<TIFFBandFile*>(handle);
    // Also keeps the remainder and quotient below from dividing by zero.
    if (size == 0 || count == 0)
        return 0;
    const std::uint64_t wanted = std::uint64_t{size} * count;
    // With 10 bytes left, a request for three 4-byte items gets 2 items, and the position steps
    // back 2 bytes.
    const std::size_t got = self->readBytes(static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(wanted));
    // Whole items only, as fread counts them; the rest is read again.
    self->position -= got % size;
    return static_cast<unsigned>(got / size);
}

// Positions count within the band's file, whose end is that of `tail`, not of the file on disk. A
// target past the end is accepted, and reads there give nothing; a negative one or an unknown
// origin returns -1 and leaves the position alone.
int DLL_CALLCONV TIFFBandFile::seekProc(fi_handle handle, long offset, int origin)
{
    auto* self = static_cast<TIFFBandFile*>(handle);
    std::int64_t base = 0;
    if (origin == SEEK_CUR)
        base = static_cast<std::int64_t>(self->position);
    else if (origin == SEEK_END)
        base = static_cast<std::int64_t>(self->tailAt + self->tail.size());
    else if (origin != SEEK_SET)
        return -1;
    const std::int64_t target = base + offset;
    if (target < 0)
        return -1;
    self->position = static_cast<std::uint64_t>(target);
    return 0;
}

long DLL_CALLCONV TIFFBandFile::tellProc(fi_handle handle)
{
    return static_cast<long>(static_cast<TIFFBandFile*>(handle)->position);
}
} // namespace ProcessingEngine
