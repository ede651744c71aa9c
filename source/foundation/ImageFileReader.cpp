#include "foundation/ImageFileReader.h"

#include "foundation/ChildProcess.h"
#include "foundation/DecoderRowFormat.h"
#include "foundation/DecoderRowStream.h"
#include "foundation/DecoderRowWriter.h"
#include "foundation/FileLoadException.h"
#include "foundation/ImageDecoderLocation.h"
#include "foundation/ImageHeaderReader.h"
#include "foundation/JPEGEntropyCounter.h"
#include "foundation/ImageOrientation.h"
#include "foundation/JPEGMetadataFilter.h"
#include "foundation/NewerBMPReader.h"
#include "foundation/PNGRowReader.h"
#include "foundation/RegularFile.h"
#include "foundation/TIFFBandFile.h"
#include "foundation/TimeLeft.h"

#include <FreeImage.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMARET_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LUMARET_ADDRESS_SANITIZER 1
#endif

namespace ProcessingEngine
{
namespace
{

#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
// The fuzzer runs many decodes a second on a CI machine: pictures the program
// would open but that take a gigabyte are left out there.
// A decode the library spins on ends sooner, too.
constexpr std::uint64_t kEffectiveMaxPixels = std::uint64_t{1} << 20;
constexpr int kEffectiveDecodeSeconds = 1;
#else
constexpr std::uint64_t kEffectiveMaxPixels = ImageFileReader::kMaxPixels;
constexpr int kEffectiveDecodeSeconds = ImageFileReader::kDecodeSeconds;
#endif

using BitmapPointer = BitmapMemory::Pointer;

struct MemoryDeleter
{
    void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};
using MemoryPointer = std::unique_ptr<FIMEMORY, MemoryDeleter>;

/// The formats of the open dialog, as FreeImage tells them apart (PNM files
/// come as plain and raw variants, JPEG 2000 as a bare code stream or a JP2
/// file).
bool isListedFormat(FREE_IMAGE_FORMAT fif)
{
    switch (fif) {
    case FIF_BMP:
    case FIF_CUT:
    case FIF_DDS:
    case FIF_EXR:
    case FIF_FAXG3:
    case FIF_GIF:
    case FIF_ICO:
    case FIF_IFF:
    case FIF_HDR:
    case FIF_JPEG:
    case FIF_J2K:
    case FIF_JP2:
    case FIF_MNG:
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PCD:
    case FIF_PCX:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PNG:
    case FIF_PPM:
    case FIF_PPMRAW:
    case FIF_PSD:
    case FIF_RAS:
    case FIF_SGI:
    case FIF_TARGA:
    case FIF_TIFF:
    case FIF_RAW:
        return true;
    default:
        return false;
    }
}

/// What the image library says while it reads. The child process that
/// decodes is single-threaded, and the in-process route serves tests and
/// the fuzzer, which load one file at a time; the messages are per thread all
/// the same.
thread_local std::vector<std::string>* gMessages = nullptr;

void collectMessage(FREE_IMAGE_FORMAT, const char* message)
{
    if (gMessages && gMessages->size() < 16) {
        gMessages->emplace_back(message ? message : "");
    }
}

/// Whether a message the library sent while returning a bitmap reports a
/// fatal error. libjpeg sends its warnings (a file cut short: "Premature end
/// of JPEG file", grey to the end) through the same channel as errors, and
/// its only error that still returns a bitmap is an unknown marker; libpng's
/// errors never return a bitmap, its warnings do. Every other reader sends
/// messages only for errors.
bool isFatal(FREE_IMAGE_FORMAT fif, const std::string& message)
{
    if (fif == FIF_JPEG) {
        return message.rfind("Unsupported marker type", 0) == 0;
    }
    return fif != FIF_PNG;
}

FREE_IMAGE_FORMAT detectFormat(FIMEMORY* memory, const std::string& fileName)
{
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(memory, 0);
    if (fif == FIF_UNKNOWN && !fileName.empty()) {
        fif = FreeImage_GetFIFFromFilename(fileName.c_str());
    }
    return fif;
}

/// Makes a bitmap OpenGL cannot take (paletted, 1- to 16-bit) a 32-bit one.
BitmapPointer usableLayout(BitmapPointer bitmap)
{
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap.get());
    const unsigned bpp = FreeImage_GetBPP(bitmap.get());
    const bool usable = type == FIT_BITMAP
                            ? (bpp == 24 || bpp == 32)
                            : (type == FIT_UINT16 || type == FIT_INT16 || type == FIT_UINT32 || type == FIT_INT32 ||
                               type == FIT_FLOAT || type == FIT_DOUBLE || type == FIT_RGB16 || type == FIT_RGBA16 ||
                               type == FIT_RGBF || type == FIT_RGBAF);
    if (usable) {
        return bitmap;
    }
    BitmapPointer converted(FreeImage_ConvertTo32Bits(bitmap.get()));
    if (!converted) {
        throw FileLoadException(FileLoadException::UNKNOWN,
                                "INTERNAL ERROR: Could not convert the image to a usable format");
    }
    return converted;
}

// ---- the decoder process ---------------------------------------------------

bool writeAll(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, p, std::min<std::size_t>(size, std::size_t{1} << 30));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool readAllAt(int fd, void* data, std::size_t size, off_t offset)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::pread(fd, p, std::min<std::size_t>(size, std::size_t{1} << 30), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        p += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

/// The decoder's arguments: a file name to tell the format by, or to wait
/// for its file on its standard input (a socket).
const char* const kNameArgument = "--file-name";
const char* const kWaitArgument = "--wait";
constexpr std::size_t kMostNameBytes = 4096;

/// Rows handed on at a time from a whole bitmap, and read at a time into one.
constexpr unsigned kRowsAtATime = 64;

#if !defined(LUMARET_ADDRESS_SANITIZER)
/// The address space of this process now.
std::uint64_t addressSpaceBytes()
{
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) {
            pages = 0;
        }
        std::fclose(statm);
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

void limitAddressSpace(std::uint64_t bytes)
{
    struct rlimit current;
    if (::getrlimit(RLIMIT_AS, &current) != 0) {
        return;
    }
    const rlim_t wanted = static_cast<rlim_t>(bytes);
    if (current.rlim_max == RLIM_INFINITY || wanted < current.rlim_max) {
        struct rlimit limit = {wanted, current.rlim_max};
        ::setrlimit(RLIMIT_AS, &limit);
    }
}
#endif

/// Where a decode puts its picture: its layout once, then its rows from the
/// top, in order, or the whole bitmap at once. What it throws ends the
/// decode.
class RowSink
{
public:
    virtual ~RowSink() = default;
    /// Before any row: a FreeImage bitmap's layout that `ImageCPU` takes.
    virtual void layout(int imageType, unsigned bitsPerPixel, unsigned width, unsigned height, unsigned redMask,
                        unsigned greenMask, unsigned blueMask) = 0;
    /// The next `count` rows: the uppermost at `top`, each next one `stride`
    /// bytes on.
    virtual void rows(const std::uint8_t* top, std::ptrdiff_t stride, unsigned count) = 0;
    /// A whole picture decoded at once (layout and every row).
    virtual void bitmap(BitmapPointer picture)
    {
        FIBITMAP* dib = picture.get();
        layout(FreeImage_GetImageType(dib), FreeImage_GetBPP(dib), FreeImage_GetWidth(dib), FreeImage_GetHeight(dib),
               FreeImage_GetRedMask(dib), FreeImage_GetGreenMask(dib), FreeImage_GetBlueMask(dib));
        const unsigned height = FreeImage_GetHeight(dib);
        const std::ptrdiff_t pitch = static_cast<std::ptrdiff_t>(FreeImage_GetPitch(dib));
        for (unsigned top = 0; top < height;) {
            const unsigned count = std::min(kRowsAtATime, height - top);
            rows(FreeImage_GetScanLine(dib, static_cast<int>(height - 1 - top)), -pitch, count);
            top += count;
        }
    }
    /// The decode goes on reading its file.
    virtual void progress() {}
};

/// A decode in this process: the rows gathered into a bitmap.
class BitmapSink : public RowSink
{
public:
    void layout(int imageType, unsigned bitsPerPixel, unsigned width, unsigned height, unsigned redMask,
                unsigned greenMask, unsigned blueMask) override
    {
        made = BitmapMemory::allocateUncleared(imageType, static_cast<int>(width), static_cast<int>(height),
                                               static_cast<int>(bitsPerPixel), redMask, greenMask, blueMask);
        if (!made) {
            throw FileLoadException(FileLoadException::CORRUPT);
        }
        rowBytes = FreeImage_GetLine(made.get());
    }
    void rows(const std::uint8_t* top, std::ptrdiff_t stride, unsigned count) override
    {
        const unsigned height = FreeImage_GetHeight(made.get());
        for (unsigned r = 0; r < count; ++r, ++next) {
            std::memcpy(FreeImage_GetScanLine(made.get(), static_cast<int>(height - 1 - next)),
                        top + static_cast<std::ptrdiff_t>(r) * stride, rowBytes);
        }
    }
    void bitmap(BitmapPointer picture) override { made = std::move(picture); }

    BitmapPointer take() { return std::move(made); }

private:
    BitmapPointer made;
    std::size_t rowBytes = 0;
    unsigned next = 0;
};

/// The decoder's output went away: its reader stopped reading.
struct OutputGone
{};

/// The decoder program's output: the rows written as they come, a whole
/// bitmap's memory handed back to the system as its rows are written.
class WriterSink : public RowSink
{
public:
    explicit WriterSink(DecoderRowWriter& writer) : writer(writer) {}

    void layout(int imageType, unsigned bitsPerPixel, unsigned width, unsigned height, unsigned redMask,
                unsigned greenMask, unsigned blueMask) override
    {
        if (!writer.writeLayout(imageType, bitsPerPixel, width, height, redMask, greenMask, blueMask)) {
            throw OutputGone();
        }
        laidOut = true;
    }
    void rows(const std::uint8_t* top, std::ptrdiff_t stride, unsigned count) override
    {
        if (!writer.writeRows(top, stride, count)) {
            throw OutputGone();
        }
    }
    void bitmap(BitmapPointer picture) override
    {
        // The rows leave from the top, the end of the bitmap's memory: the
        // whole pages above the rows still to be written are not read again.
        FIBITMAP* dib = picture.get();
        std::uint8_t* const bits = FreeImage_GetBits(dib);
        const std::size_t pitch = FreeImage_GetPitch(dib);
        const unsigned height = FreeImage_GetHeight(dib);
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        std::uintptr_t releasedFrom =
            (reinterpret_cast<std::uintptr_t>(bits) + std::uintptr_t{pitch} * height) & ~(page - 1);
        layout(FreeImage_GetImageType(dib), FreeImage_GetBPP(dib), FreeImage_GetWidth(dib), height,
               FreeImage_GetRedMask(dib), FreeImage_GetGreenMask(dib), FreeImage_GetBlueMask(dib));
        for (unsigned top = 0; top < height;) {
            const unsigned count = std::min(kRowsAtATime, height - top);
            const unsigned lowest = height - top - count;
            rows(FreeImage_GetScanLine(dib, static_cast<int>(height - 1 - top)), -static_cast<std::ptrdiff_t>(pitch),
                 count);
            top += count;
            const std::uintptr_t from =
                (reinterpret_cast<std::uintptr_t>(bits) + std::uintptr_t{pitch} * lowest + page - 1) & ~(page - 1);
            if (from < releasedFrom) {
                ::madvise(reinterpret_cast<void*>(from), releasedFrom - from, MADV_DONTNEED);
                releasedFrom = from;
            }
        }
    }
    void progress() override
    {
        if (!writer.writeProgress()) {
            throw OutputGone();
        }
    }

    bool hasLaidOut() const { return laidOut; }

private:
    DecoderRowWriter& writer;
    bool laidOut = false;
};

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : fd(fd) {}
    ~FileDescriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd; }
    int release() { return std::exchange(fd, -1); }

private:
    int fd;
};

[[noreturn]] void throwNotFound()
{
    throw FileLoadException(FileLoadException::NOT_FOUND);
}

/// The file could not be opened or is no regular file: says which, from
/// `error` (an errno) or the kind of file in `mode`.
[[noreturn]] void throwCannotOpen(int error, mode_t mode = 0)
{
    if (error == EACCES || error == EPERM) {
        throw FileLoadException(ImageFileReader::kNoPermissionTitle, "", 0);
    }
    if (error == EISDIR || (error == 0 && S_ISDIR(mode))) {
        throw FileLoadException(ImageFileReader::kFolderTitle, "", 0);
    }
    if (error == 0) {
        throw FileLoadException(ImageFileReader::kNotRegularTitle, "", 0);
    }
    throwNotFound();
}

/// The controls in force on this thread (`ImageFileReader::ControlScope`).
thread_local const ImageFileReader::Control* gControl = nullptr;

/// A decoder program started ahead of its file: it loads its libraries
/// (most of its start-up) while the program does other work, then waits on a
/// socket, its standard input, for one file and one report file. It decodes
/// that one file and ends, as one started for the file would; only the
/// start-up moves earlier.
struct WaitingDecoder
{
    std::string program;
    std::unique_ptr<ChildProcess> process;
    int socket = -1; // this side of the socket pair

    ~WaitingDecoder()
    {
        if (socket >= 0) {
            ::close(socket);
        }
    }

    /// Starts one; throws as `ChildProcess` does, `Exception` without a
    /// socket.
    static std::unique_ptr<WaitingDecoder> start(const std::string& program)
    {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
            throw Exception(ET_UNKNOWN, std::string("cannot make a socket: ") + std::strerror(errno));
        }
        auto decoder = std::make_unique<WaitingDecoder>();
        decoder->program = program;
        decoder->socket = pair[0];
        FileDescriptor childEnd(pair[1]);
        FileDescriptor nothing(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        decoder->process = std::make_unique<ChildProcess>(program, std::vector<std::string>{kWaitArgument},
                                                          childEnd.get(), nothing.get());
        return decoder;
    }

    /// Hands the decoder its file, read from `input`, and its `output`; false
    /// when it has gone.
    bool hand(int input, int output, const std::string& fileName)
    {
        const std::string name = fileName.substr(0, kMostNameBytes);
        struct iovec part = {const_cast<char*>(name.data()), name.size()};
        char dummy = 0;
        if (name.empty()) {
            part = {&dummy, 1}; // a message needs a byte; one 0 byte is an empty name
        }
        union
        {
            char buffer[CMSG_SPACE(2 * sizeof(int))];
            struct cmsghdr align;
        } control;
        std::memset(&control, 0, sizeof control);
        struct msghdr message;
        std::memset(&message, 0, sizeof message);
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control.buffer;
        message.msg_controllen = sizeof control.buffer;
        struct cmsghdr* rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(2 * sizeof(int));
        const int descriptors[2] = {input, output};
        std::memcpy(CMSG_DATA(rights), descriptors, sizeof descriptors);
        ssize_t sent;
        while ((sent = ::sendmsg(socket, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
        }
        return sent == static_cast<ssize_t>(part.iov_len);
    }
};

/// The decoder started for the next file, shared by every thread.
std::mutex gWaitingMutex;
std::unique_ptr<WaitingDecoder> gWaiting;

/// The waiting decoder, or one started now.
std::unique_ptr<WaitingDecoder> takeWaitingDecoder(const std::string& program)
{
    std::unique_ptr<WaitingDecoder> waiting;
    {
        std::lock_guard<std::mutex> lock(gWaitingMutex);
        waiting = std::move(gWaiting);
    }
    // One started for another program (the decoder was moved), or one that
    // has ended meanwhile, is not used.
    if (waiting && waiting->program == program && !waiting->process->hasEnded()) {
        return waiting;
    }
    return WaitingDecoder::start(program);
}

/// Starts the decoder for the next file, unless one waits already. Called
/// while a decoder decodes, so that the start overlaps its work.
void startNextWaitingDecoder(const std::string& program)
{
    {
        std::lock_guard<std::mutex> lock(gWaitingMutex);
        if (gWaiting) {
            return;
        }
    }
    try {
        std::unique_ptr<WaitingDecoder> next = WaitingDecoder::start(program);
        std::lock_guard<std::mutex> lock(gWaitingMutex);
        if (!gWaiting) {
            gWaiting = std::move(next);
        }
    } catch (const Exception&) {
        // The next file starts its own.
    }
}

/// The format of a file from its first bytes, or else its name.
FREE_IMAGE_FORMAT formatOf(const std::uint8_t* head, std::size_t size, const std::string& fileName)
{
    MemoryPointer memory(FreeImage_OpenMemory(const_cast<std::uint8_t*>(head), static_cast<DWORD>(size)));
    if (!memory) {
        throw FileLoadException(FileLoadException::UNKNOWN);
    }
    return detectFormat(memory.get(), fileName);
}

/// The format of a file of `fileBytes` bytes that begins with `head`, once
/// the file is admitted: every decoding (in the program before it starts a
/// decoder, and in the decoder itself) refuses the same files here, before
/// anything reads more of them. A format the open dialog does not list or
/// the library cannot read is code 1; a file longer than any picture of its
/// format within the limits needs, or than the library can read, code 3.
FREE_IMAGE_FORMAT admittedFormat(const std::uint8_t* head, std::size_t headSize, const std::string& fileName,
                                 std::uint64_t fileBytes)
{
    const FREE_IMAGE_FORMAT fif = formatOf(head, headSize, fileName);
    if (fif == FIF_UNKNOWN || !isListedFormat(fif) || !FreeImage_FIFSupportsReading(fif)) {
        throw FileLoadException(FileLoadException::NOT_RECOGNIZED);
    }
    ImageHeaderReader::checkFileBytes(fif, fileBytes);
    if (fileBytes > std::numeric_limits<DWORD>::max()) {
        throw FileLoadException(FileLoadException::UNKNOWN,
                                "The file is larger than the 4 GiB the image library can read.");
    }
    return fif;
}

/// Checks the head of a file of `fileBytes` bytes, then starts the decoder
/// on the file at `fd`; its rows are read from the stream.
std::unique_ptr<DecoderRowStream> startDecoder(int fd, std::uint64_t fileBytes, const std::uint8_t* head,
                                               std::size_t headSize, const std::string& fileName)
{
    const FREE_IMAGE_FORMAT fif = admittedFormat(head, headSize, fileName, fileBytes);
    // A file whose data cannot hold its picture is refused here, before a
    // decoder reads it.
    ImageHeaderReader::Picture picture;
    ImageHeaderReader::inspect(fif, head, headSize, JPEGEntropyCounter::readerOf(fd), fileBytes, picture);

    const std::string decoder = ImageDecoderLocation::path();
    if (decoder.empty()) {
        throw FileLoadException(ImageFileReader::kNoDecoderTitle,
                                std::string("The image decoder (") + ImageDecoderLocation::kFileName +
                                    ") is missing from Lumaret's installation.",
                                3);
    }
    const ImageFileReader::Control defaults;
    const ImageFileReader::Control& control = gControl ? *gControl : defaults;
#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
    const auto timeLimit =
        std::min<std::chrono::milliseconds>(control.timeLimit, std::chrono::seconds(kEffectiveDecodeSeconds));
#else
    const auto timeLimit = control.timeLimit;
#endif
    // The decoder writes the picture into a pipe that this process reads as
    // the rows come; the pipe holds a mebibyte of them, where the system
    // allows it.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw FileLoadException(FileLoadException::UNKNOWN,
                                "Could not prepare reading the file: " + std::string(std::strerror(errno)));
    }
    FileDescriptor readingEnd(ends[0]);
    std::unique_ptr<ChildProcess> process;
    {
        // Only the decoder keeps the writing end: its end is then the end of
        // what it writes.
        const FileDescriptor writingEnd(ends[1]);
        ::fcntl(readingEnd.get(), F_SETPIPE_SZ, 1 << 20);
        try {
            std::unique_ptr<WaitingDecoder> waiting = takeWaitingDecoder(decoder);
            if (!waiting->hand(fd, writingEnd.get(), fileName)) {
                // It ended before its file came: one more, started for this
                // one.
                waiting = WaitingDecoder::start(decoder);
                if (!waiting->hand(fd, writingEnd.get(), fileName)) {
                    throw Exception(ET_UNKNOWN, "the decoder ended before it was given the file");
                }
            }
            process = std::move(waiting->process);
            startNextWaitingDecoder(decoder);
        } catch (const FileLoadException&) {
            throw;
        } catch (const Exception& e) {
            throw FileLoadException(ImageFileReader::kNoDecoderTitle, "\"" + decoder + "\": " + e.getDetails(), 3);
        }
    }
    auto stream = std::make_unique<DecoderRowStream>(readingEnd.release(), std::move(process), decoder, timeLimit,
                                                     control.cancelled, control.delivered);
    stream->setOrientation(ImageOrientation::ofFile(fif, JPEGEntropyCounter::readerOf(fd), fileBytes));
    return stream;
}

/// The whole picture of a decoder's output, in a bitmap of the program's
/// memory that the rows are written into as they come (it is never held in
/// full twice).
BitmapPointer readWhole(DecoderRowStream& stream, ImageFileReader::DecoderUse* use)
{
    const DecoderRowStream::Layout& layout = stream.readLayout();
    // The picture upright: rows the file's orientation turns go to their
    // upright place as they come, through a few rows' room.
    const ImageOrientation orientation = layout.bitsPerPixel % 8 == 0 ? stream.getOrientation() : ImageOrientation();
    const unsigned width = orientation.uprightWidth(layout.width, layout.height);
    const unsigned height = orientation.uprightHeight(layout.width, layout.height);
    BitmapPointer bitmap = BitmapMemory::allocateUncleared(
        layout.imageType, static_cast<int>(width), static_cast<int>(height), static_cast<int>(layout.bitsPerPixel),
        layout.redMask, layout.greenMask, layout.blueMask);
    if (!bitmap || FreeImage_GetBPP(bitmap.get()) != layout.bitsPerPixel ||
        FreeImage_GetLine(bitmap.get()) !=
            (orientation.isUpright() ? layout.rowBytes : std::size_t{layout.bitsPerPixel / 8} * width)) {
        throw FileLoadException(FileLoadException::CORRUPT);
    }
    std::uint8_t* rows[kRowsAtATime];
    std::vector<std::uint8_t> stored(orientation.isUpright() ? 0 : kRowsAtATime * layout.rowBytes);
    for (unsigned top = 0; top < layout.height;) {
        const unsigned count = std::min(kRowsAtATime, layout.height - top);
        for (unsigned r = 0; r < count; ++r) {
            rows[r] = orientation.isUpright()
                          ? FreeImage_GetScanLine(bitmap.get(), static_cast<int>(layout.height - 1 - top - r))
                          : stored.data() + r * layout.rowBytes;
        }
        stream.readRows(rows, count);
        if (!orientation.isUpright()) {
            orientation.copyRows(layout.width, layout.height, top, count, rows, layout.bitsPerPixel / 8,
                                 FreeImage_GetScanLine(bitmap.get(), static_cast<int>(height - 1)), 0, 0,
                                 -static_cast<std::ptrdiff_t>(FreeImage_GetPitch(bitmap.get())));
        }
        top += count;
    }
    const ImageFileReader::DecoderUse used = stream.finish();
    if (use) {
        *use = used;
    }
    return usableLayout(std::move(bitmap));
}

/// Checks the head of a file of `fileBytes` bytes, then decodes the file at
/// `fd` in the decoder process.
BitmapPointer decodeDescriptor(int fd, std::uint64_t fileBytes, const std::uint8_t* head, std::size_t headSize,
                               const std::string& fileName, ImageFileReader::DecoderUse* use)
{
    const std::unique_ptr<DecoderRowStream> stream = startDecoder(fd, fileBytes, head, headSize, fileName);
    if (use) {
        use->started = true;
    }
    return readWhole(*stream, use);
}

/// What the image library reads a file through: the file's own bytes, read
/// where the library asks, or of a JPEG file the metadata filter's output.
/// Neither holds more of the file than one piece, whatever its length.
class LibrarySource
{
public:
    /// `onProgress` (may be empty) is called whenever another few mebibytes
    /// of the file have been read.
    LibrarySource(JPEGEntropyCounter::ReadAt readAt, std::uint64_t fileBytes, bool jpeg,
                  std::function<void()> onProgress = {})
        : readAt(readAt), fileBytes(fileBytes), onProgress(std::move(onProgress))
    {
        if (jpeg) {
            filter = std::make_unique<JPEGMetadataFilter>(std::move(readAt), fileBytes);
        }
        io.read_proc = readProc;
        io.write_proc = nullptr;
        io.seek_proc = seekProc;
        io.tell_proc = tellProc;
    }
    LibrarySource(const LibrarySource&) = delete;
    LibrarySource& operator=(const LibrarySource&) = delete;

    void rewind() { seek(0); }

    /// The next `size` bytes of what the library reads, fewer only at its
    /// end.
    std::size_t readBytes(std::uint8_t* out, std::size_t size)
    {
        const std::size_t got = read(out, size);
        readSinceProgress += got;
        if (onProgress && readSinceProgress >= kProgressBytes) {
            readSinceProgress = 0;
            onProgress();
        }
        return got;
    }

    FreeImageIO io{};

private:
    static constexpr std::uint64_t kProgressBytes = std::uint64_t{4} << 20;

    std::size_t read(std::uint8_t* out, std::size_t size)
    {
        if (filter) {
            return filter->read(out, size);
        }
        // Readers of text headers and run-length codes ask for a byte at a
        // time: those reads come from a window of the file read once, not
        // from a system call each (an ASCII pixmap of 11 MB took 4 s).
        std::size_t done = 0;
        while (done < size && position < fileBytes) {
            if (position < windowAt || position >= windowAt + windowLength) {
                if (size - done >= kWindowBytes) {
                    const std::size_t got = readAt(out + done, size - done, position);
                    if (got == 0) {
                        break;
                    }
                    done += got;
                    position += got;
                    continue;
                }
                window.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, fileBytes)));
                windowAt = position;
                windowLength = readAt(window.data(), window.size(), position);
                if (windowLength == 0) {
                    break;
                }
            }
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(size - done, windowAt + windowLength - position));
            std::memcpy(out + done, window.data() + (position - windowAt), n);
            done += n;
            position += n;
        }
        return done;
    }
    std::uint64_t tell() const { return filter ? filter->tell() : position; }
    bool seek(std::uint64_t offset)
    {
        if (filter) {
            return filter->seek(offset);
        }
        position = offset;
        return true;
    }
    /// The length of what the library reads.
    std::uint64_t length()
    {
        if (!filter) {
            return fileBytes;
        }
        const std::uint64_t at = filter->tell();
        filter->seek(std::numeric_limits<std::uint64_t>::max());
        const std::uint64_t end = filter->tell();
        filter->seek(at);
        return end;
    }

    static unsigned DLL_CALLCONV readProc(void* buffer, unsigned size, unsigned count, fi_handle handle)
    {
        auto* self = static_cast<LibrarySource*>(handle);
        if (size == 0 || count == 0) {
            return 0;
        }
        const std::uint64_t wanted = std::uint64_t{size} * count;
        const std::size_t got = self->readBytes(static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(wanted));
        // Whole items only, as fread counts them; the rest is read again.
        const std::size_t items = got / size;
        if (got % size != 0) {
            self->seek(self->tell() - got % size);
        }
        return static_cast<unsigned>(items);
    }
    static int DLL_CALLCONV seekProc(fi_handle handle, long offset, int origin)
    {
        auto* self = static_cast<LibrarySource*>(handle);
        std::int64_t base = 0;
        if (origin == SEEK_CUR) {
            base = static_cast<std::int64_t>(self->tell());
        } else if (origin == SEEK_END) {
            base = static_cast<std::int64_t>(self->length());
        } else if (origin != SEEK_SET) {
            return -1;
        }
        const std::int64_t target = base + offset;
        if (target < 0) {
            return -1;
        }
        return self->seek(static_cast<std::uint64_t>(target)) ? 0 : -1;
    }
    static long DLL_CALLCONV tellProc(fi_handle handle)
    {
        return static_cast<long>(static_cast<LibrarySource*>(handle)->tell());
    }

    static constexpr std::size_t kWindowBytes = 64 * 1024;

    JPEGEntropyCounter::ReadAt readAt;
    std::uint64_t fileBytes;
    std::uint64_t position = 0;
    std::unique_ptr<JPEGMetadataFilter> filter;
    /// The part of the file at [windowAt, windowAt + windowLength).
    std::vector<std::uint8_t> window;
    std::uint64_t windowAt = 0;
    std::size_t windowLength = 0;
    std::function<void()> onProgress;
    std::uint64_t readSinceProgress = 0;
};

/// Reads a PNG file of a layout `PNGRowReader` takes into `sink` a few rows
/// at a time; false, with the source to be read again from its start, for
/// any other.
bool decodePNGRows(LibrarySource& source, RowSink& sink)
{
    PNGRowReader png([&source](std::uint8_t* buffer, std::size_t size) { return source.readBytes(buffer, size); });
    if (!png.open()) {
        source.rewind();
        return false;
    }
    ImageFileReader::checkSize(png.getWidth(), png.getHeight());
    // FreeImage's bitmap of 8-bit colour has its masks; its 16-bit colour
    // types have none.
    const bool masked = png.getImageType() == FIT_BITMAP;
    sink.layout(png.getImageType(), png.getBitsPerPixel(), png.getWidth(), png.getHeight(),
                masked ? FI_RGBA_RED_MASK : 0, masked ? FI_RGBA_GREEN_MASK : 0, masked ? FI_RGBA_BLUE_MASK : 0);
    const std::size_t rowBytes = png.getRowBytes();
    std::vector<std::uint8_t> band(rowBytes * kRowsAtATime);
    std::uint8_t* rows[kRowsAtATime];
    for (unsigned r = 0; r < kRowsAtATime; ++r) {
        rows[r] = band.data() + r * rowBytes;
    }
    for (unsigned top = 0; top < png.getHeight();) {
        const unsigned count = std::min(kRowsAtATime, png.getHeight() - top);
        if (!png.read(rows, count)) {
            throw FileLoadException(FileLoadException::CORRUPT);
        }
        sink.rows(band.data(), static_cast<std::ptrdiff_t>(rowBytes), count);
        top += count;
    }
    if (!png.finish()) {
        throw FileLoadException(FileLoadException::CORRUPT);
    }
    return true;
}

/// The image library's load of the file that `io` and `handle` read, made a
/// layout the program takes: corrupt when the library gives no picture or
/// reports a fatal error (into `messages`) while it gives one.
BitmapPointer libraryLoad(FREE_IMAGE_FORMAT fif, FreeImageIO& io, fi_handle handle, std::vector<std::string>& messages)
{
    messages.clear();
    const int flags = fif == FIF_JPEG ? JPEG_ACCURATE : 0;
    BitmapPointer bitmap(FreeImage_LoadFromHandle(fif, &io, handle, flags));
    if (!bitmap || !FreeImage_HasPixels(bitmap.get())) {
        throw FileLoadException(FileLoadException::CORRUPT);
    }
    for (const std::string& message : messages) {
        if (isFatal(fif, message)) {
            throw FileLoadException(FileLoadException::CORRUPT);
        }
    }
    if (FreeImage_GetWidth(bitmap.get()) == 0 || FreeImage_GetHeight(bitmap.get()) == 0) {
        throw FileLoadException(FileLoadException::CORRUPT);
    }
    ImageFileReader::checkSize(FreeImage_GetWidth(bitmap.get()), FreeImage_GetHeight(bitmap.get()));
    return usableLayout(std::move(bitmap));
}

/// The bands of a TIFF file into `sink`, each decoded by the library as the
/// whole file would be: every band of the same layout and width.
void decodeTIFFBands(TIFFBandFile& bands, std::vector<std::string>& messages, RowSink& sink)
{
    FREE_IMAGE_TYPE type = FIT_UNKNOWN;
    unsigned bitsPerPixel = 0;
    unsigned width = 0;
    for (unsigned band = 0; band < bands.getBandCount(); ++band) {
        const unsigned rows = bands.selectBand(band);
        const BitmapPointer bitmap = libraryLoad(FIF_TIFF, bands.io, bands.handle(), messages);
        FIBITMAP* dib = bitmap.get();
        if (band == 0) {
            type = FreeImage_GetImageType(dib);
            bitsPerPixel = FreeImage_GetBPP(dib);
            width = FreeImage_GetWidth(dib);
            sink.layout(type, bitsPerPixel, width, bands.getHeight(), FreeImage_GetRedMask(dib),
                        FreeImage_GetGreenMask(dib), FreeImage_GetBlueMask(dib));
        }
        if (FreeImage_GetImageType(dib) != type || FreeImage_GetBPP(dib) != bitsPerPixel ||
            FreeImage_GetWidth(dib) != width || FreeImage_GetHeight(dib) != rows) {
            throw FileLoadException(FileLoadException::CORRUPT);
        }
        sink.rows(FreeImage_GetScanLine(dib, static_cast<int>(rows - 1)),
                  -static_cast<std::ptrdiff_t>(FreeImage_GetPitch(dib)), rows);
    }
}

/// The decoding of `decodeInProcess` for a file of `size` bytes read through
/// `readAt`, into `sink`.
void decodeInto(const JPEGEntropyCounter::ReadAt& readAt, std::uint64_t size, const std::string& fileName,
                const std::function<void(std::uint64_t budgetBytes)>& beforePixels, RowSink& sink)
{
    std::vector<std::uint8_t> head(
        static_cast<std::size_t>(std::min<std::uint64_t>(size, ImageFileReader::kHeadBytes)));
    head.resize(readAt(head.data(), head.size(), 0));
    const FREE_IMAGE_FORMAT fif = admittedFormat(head.data(), head.size(), fileName, size);
    ImageHeaderReader::Picture picture;
    bool known = ImageHeaderReader::inspect(fif, head.data(), head.size(), readAt, size, picture);

    std::vector<std::string> messages;
    struct MessageScope
    {
        explicit MessageScope(std::vector<std::string>* messages)
        {
            gMessages = messages;
            FreeImage_SetOutputMessage(collectMessage);
        }
        ~MessageScope() { gMessages = nullptr; }
    } scope(&messages);

    // A header the program reads itself bounds the decoder before the
    // library's own header reading, which may already take the reader's
    // working memory (libjpeg holds a progressive file's coefficients from
    // its start of decompression on).
    bool bounded = false;
    if (known && beforePixels) {
        beforePixels(ImageHeaderReader::decodeBudget(picture, size));
        bounded = true;
    }
    // The library reads BMPs of the oldest info header only.
    JPEGEntropyCounter::ReadAt libraryRead = readAt;
    std::uint64_t libraryBytes = size;
    if (fif == FIF_BMP && NewerBMPReader::takes(head.data(), head.size())) {
        if (BitmapPointer own = NewerBMPReader::decode(readAt, size)) {
            sink.bitmap(usableLayout(std::move(own)));
            return;
        }
        libraryRead = NewerBMPReader::withLibraryHeader(readAt, libraryBytes);
    }
    LibrarySource source(libraryRead, libraryBytes, fif == FIF_JPEG, [&sink] { sink.progress(); });
    if (FreeImage_FIFSupportsNoPixels(fif)) {
        BitmapPointer header(FreeImage_LoadFromHandle(fif, &source.io, &source, FIF_LOAD_NOPIXELS));
        if (!header) {
            throw FileLoadException(FileLoadException::CORRUPT);
        }
        ImageFileReader::checkSize(FreeImage_GetWidth(header.get()), FreeImage_GetHeight(header.get()));
        source.rewind();
        if (!known) {
            // The library's own header reading: its layout, which is kept or
            // made 32-bit, and as much again for the reader's own use.
            const FREE_IMAGE_TYPE type = FreeImage_GetImageType(header.get());
            const unsigned bpp = FreeImage_GetBPP(header.get());
            picture.width = FreeImage_GetWidth(header.get());
            picture.height = FreeImage_GetHeight(header.get());
            picture.bytesPerPixel = std::max(1u, (bpp + 7) / 8);
            picture.convertedBytesPerPixel = type == FIT_BITMAP && bpp != 24 && bpp != 32 ? 4 : 0;
            picture.workingBytesPerPixel = picture.bytesPerPixel;
            known = true;
        }
    }
    if (beforePixels && !bounded) {
        // Formats whose size neither reading tells are bounded by the largest
        // picture as float colour with alpha, twice (reader and conversion).
        beforePixels(known ? ImageHeaderReader::decodeBudget(picture, size)
                           : 2 * kEffectiveMaxPixels * 16 + size + ImageHeaderReader::kMarginBytes);
    }
    // The layouts of PNG files that pictures are mostly saved in go a few
    // rows at a time, as they are decoded: the picture is never held whole.
    if (fif == FIF_PNG && decodePNGRows(source, sink)) {
        return;
    }

    // TIFF files of strips that pictures are mostly saved in go a band of
    // strips at a time, the library decoding each band as part of a file of
    // its own.
    if (fif == FIF_TIFF) {
        TIFFBandFile bands(libraryRead, libraryBytes);
        if (bands.open()) {
            decodeTIFFBands(bands, messages, sink);
            return;
        }
    }
    sink.bitmap(libraryLoad(fif, source.io, &source, messages));
}
/// A crash signal (a fault, or an abort) that another program sent with
/// kill rather than this process's own fault: the decoder then ends with
/// `kExitSentSignal` plus the signal's number, so that the program does not
/// blame the file for it. Only the process that takes the signal can tell the
/// two apart: the kernel marks a signal sent by a program (si_code not above
/// 0) and names the sender; its parent sees only the signal.
void endAtCrashSignal(int signal, siginfo_t* info, void*)
{
    if (info && info->si_code <= 0 && info->si_pid != ::getpid()) {
        ::_exit(DecoderRowFormat::kExitSentSignal + signal);
    }
    // Its own: the default action (the handler was reset as it ran), at once
    // for a raised signal, and for a fault when the faulting instruction runs
    // again.
    ::raise(signal);
}

/// Sends the crash signals to `endAtCrashSignal`, on a stack of their own
/// (a stack that overflowed has no room for a handler).
void catchCrashSignals()
{
    static char stack[64 * 1024];
    stack_t alternate = {};
    alternate.ss_sp = stack;
    alternate.ss_size = sizeof stack;
    ::sigaltstack(&alternate, nullptr);
    struct sigaction action = {};
    action.sa_sigaction = endAtCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : DecoderRowFormat::kCrashSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

void ImageFileReader::checkSize(std::uint64_t width, std::uint64_t height)
{
    if (width <= kMaxSide && height <= kMaxSide && width * height <= kEffectiveMaxPixels) {
        return;
    }
    throw FileLoadException(kTooLargeTitle,
                            "The picture is " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels; Lumaret opens pictures of at most " + std::to_string(kMaxSide) +
                                " pixels a side and " + std::to_string(kEffectiveMaxPixels) + " pixels in all.",
                            3);
}

void ImageFileReader::notSupported(const std::string& kind, const std::string& details)
{
    throw FileLoadException(std::string(kNotSupportedTitle) + ": " + kind, details, FileLoadException::NOT_RECOGNIZED);
}

std::vector<std::uint8_t> ImageFileReader::withoutJPEGMetadata(const std::uint8_t* data, std::size_t size)
{
    return JPEGMetadataFilter::filter(data, size);
}

BitmapMemory::Pointer
ImageFileReader::decodeInProcess(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                                 const std::function<void(std::uint64_t budgetBytes)>& beforePixels)
{
    BitmapSink sink;
    decodeInto(JPEGEntropyCounter::readerOf(data, size), size, fileName, beforePixels, sink);
    return sink.take();
}

BitmapMemory::Pointer ImageFileReader::decode(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                                              DecoderUse* use)
{
    // The decoder reads the bytes from a shared memory file of their own.
    FileDescriptor encoded(::memfd_create("lumaret-encoded-image", MFD_CLOEXEC));
    if (encoded.get() < 0 || !writeAll(encoded.get(), data, size)) {
        throw FileLoadException(FileLoadException::UNKNOWN,
                                "Could not prepare reading the file: " + std::string(std::strerror(errno)));
    }
    return decodeDescriptor(encoded.get(), size, data, std::min(size, kHeadBytes), fileName, use);
}

std::unique_ptr<DecoderRowStream> ImageFileReader::openRows(const std::string& utf8Path)
{
    const RegularFile file(utf8Path);
    if (!file.isOpen()) {
        throwCannotOpen(file.error(), file.mode());
    }
    const std::uint64_t fileBytes = file.bytes();
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(fileBytes, kHeadBytes)));
    if (!readAllAt(file.descriptor(), head.data(), head.size(), 0)) {
        throwNotFound();
    }
    const std::size_t slash = utf8Path.find_last_of('/');
    const std::string name = slash == std::string::npos ? utf8Path : utf8Path.substr(slash + 1);
    return startDecoder(file.descriptor(), fileBytes, head.data(), head.size(), name);
}

BitmapMemory::Pointer ImageFileReader::decodeFile(const std::string& utf8Path, DecoderUse* use)
{
    const std::unique_ptr<DecoderRowStream> stream = openRows(utf8Path);
    if (use) {
        use->started = true;
    }
    return readWhole(*stream, use);
}

ImageFileReader::ControlScope::ControlScope(const Control& control) : previous(gControl)
{
    gControl = &control;
}

ImageFileReader::ControlScope::~ControlScope()
{
    gControl = previous;
}

int ImageFileReader::runDecoderProgram(int argc, char** argv)
{
    catchCrashSignals();
    if (argc == 3 && std::strcmp(argv[1], kNameArgument) == 0) {
        return runDecoder(argv[2]);
    }
    if (argc != 2 || std::strcmp(argv[1], kWaitArgument) != 0) {
        return DecoderRowFormat::kExitGotNoFile;
    }
    // One message on the socket: the file name, the file and the report file.
    char name[kMostNameBytes];
    union
    {
        char buffer[CMSG_SPACE(2 * sizeof(int))];
        struct cmsghdr align;
    } control;
    struct iovec part = {name, sizeof name};
    struct msghdr message;
    std::memset(&message, 0, sizeof message);
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control.buffer;
    message.msg_controllen = sizeof control.buffer;
    ssize_t got;
    while ((got = ::recvmsg(STDIN_FILENO, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    const struct cmsghdr* rights = got > 0 ? CMSG_FIRSTHDR(&message) : nullptr;
    if (!rights || rights->cmsg_level != SOL_SOCKET || rights->cmsg_type != SCM_RIGHTS ||
        rights->cmsg_len != CMSG_LEN(2 * sizeof(int)) || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) {
        return DecoderRowFormat::kExitGotNoFile;
    }
    int descriptors[2];
    std::memcpy(descriptors, CMSG_DATA(rights), sizeof descriptors);
    // They become standard input and output (the socket is closed by that),
    // and nothing else stays open.
    if (::dup2(descriptors[0], STDIN_FILENO) < 0 || ::dup2(descriptors[1], STDOUT_FILENO) < 0) {
        return DecoderRowFormat::kExitGotNoFile;
    }
    ::close(descriptors[0]);
    ::close(descriptors[1]);
    const std::size_t length = static_cast<std::size_t>(got);
    return runDecoder(length == 1 && name[0] == '\0' ? std::string() : std::string(name, length));
}

int ImageFileReader::runDecoder(const std::string& fileName)
{
    struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
#if !defined(LUMARET_ADDRESS_SANITIZER)
    // The sanitizer reserves terabytes of address space, so no limit under
    // it. Otherwise the decoder may add to what it has at its start room for
    // the file (a reader may hold its data) and its header, and then what the
    // header says the picture needs. The file itself is read in pieces.
    const std::uint64_t start = addressSpaceBytes();
#endif
    struct stat status;
    if (::fstat(STDIN_FILENO, &status) != 0) {
        return DecoderRowFormat::kExitGotNoFile;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
#if !defined(LUMARET_ADDRESS_SANITIZER)
    limitAddressSpace(start + size + (std::uint64_t{256} << 20));
    const auto beforePixels = [start](std::uint64_t budget) { limitAddressSpace(start + budget); };
#else
    const std::function<void(std::uint64_t)> beforePixels;
#endif
    // A reader that stopped reading ends the decoder through its writes,
    // not through a signal.
    ::signal(SIGPIPE, SIG_IGN);
    // A picture decoded a band at a time takes the same few mebibytes again
    // and again: from the heap, where the pages of the band before are still
    // in memory, not from the system, which would hand out fresh pages for
    // every band (on virtual machines a first touch of fresh memory costs
    // more than decoding into it).
    ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    DecoderRowWriter writer(STDOUT_FILENO);
    // Before a byte of the file is read: from now on a crash may be the
    // file's doing. A decoder that cannot write even this cannot report.
    if (!writer.writeProgress()) {
        return DecoderRowFormat::kExitCouldNotWrite;
    }
    WriterSink sink(writer);
    bool written = true;
    try {
        decodeInto(JPEGEntropyCounter::readerOf(STDIN_FILENO), size, fileName, beforePixels, sink);
        written = writer.writeEnd();
    } catch (const OutputGone&) {
        written = false;
    } catch (const FileLoadException& e) {
        written = writer.writeFailure(e.getCode(), e.getTitle(), e.hasDetails() ? e.getDetails() : std::string());
    } catch (...) {
        written = writer.writeFailure(FileLoadException::CORRUPT,
                                      FileLoadException::titleOf(FileLoadException::CORRUPT), std::string());
    }
    return written ? DecoderRowFormat::kExitWrote : DecoderRowFormat::kExitCouldNotWrite;
}
} // namespace ProcessingEngine
