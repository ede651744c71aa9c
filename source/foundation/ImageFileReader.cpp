#include "foundation/ImageFileReader.h"

#include "foundation/ChildProcess.h"
#include "foundation/FileLoadException.h"
#include "foundation/ImageDecoderLocation.h"
#include "foundation/ImageHeaderReader.h"
#include "foundation/JPEGEntropyCounter.h"
#include "foundation/JPEGMetadataFilter.h"
#include "foundation/NewerBMPReader.h"
#include "foundation/RegularFile.h"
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

#include <fcntl.h>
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
const char* const kCorruptTitle = "File appears to be corrupt";
const char* const kUnknownTitle = "An unknown error occurred during loading a file";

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
        throw FileLoadException(kUnknownTitle, "INTERNAL ERROR: Could not convert the image to a usable format", 3);
    }
    return converted;
}

// ---- the decoder process ---------------------------------------------------

/// How far the decoder got, as the first two words of its shared file tell:
/// it marks that it reads the file before it reads a byte of it, and its
/// whole report, written at the end, says that it is one. A decoder that
/// fails before the mark (it crashed while it started, or was given no file)
/// failed before the file could be to blame.
enum DecoderStage : std::uint32_t
{
    kNothingRead = 0,
    kReading = 1,
    kReported = 2
};

/// What the decoder writes at the start of its shared file, followed by the
/// bitmap's pixel rows as FreeImage holds them.
struct ChildReport
{
    static constexpr std::uint32_t kMagic = 0x4C4D5255;
    std::uint32_t magic;
    std::uint32_t stage; // a DecoderStage
    std::int32_t failed; // 1: a FileLoadException, described below
    std::int32_t code;
    char title[128];
    char details[512];
    std::uint32_t imageType;
    std::uint32_t bitsPerPixel;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t pitch;
    std::uint32_t redMask;
    std::uint32_t greenMask;
    std::uint32_t blueMask;
};

void copyText(char* to, std::size_t capacity, const std::string& text)
{
    const std::size_t n = std::min(capacity - 1, text.size());
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
}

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

/// The decoder's exit codes: its report is written; it could not write it;
/// it was not given a file to read (its arguments or its socket's message
/// were not what the program sends).
constexpr int kDecoderWroteReport = 0;
/// The decoder's arguments: a file name to tell the format by, or to wait
/// for its file on its standard input (a socket).
const char* const kNameArgument = "--file-name";
const char* const kWaitArgument = "--wait";
constexpr std::size_t kMostNameBytes = 4096;
constexpr int kDecoderFailedToWrite = 3;
constexpr int kDecoderGotNoFile = 4;

/// Pixels pass between the processes in pieces of this size, each freed on
/// the side it leaves once it is passed: neither side holds the picture
/// twice.
constexpr std::size_t kPieceBytes = std::size_t{16} << 20;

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

/// Writes the report and the pixels, handing the pixel memory back to the
/// system piece by piece as it is written.
bool writeReport(int fd, const ChildReport& report, FIBITMAP* bitmap)
{
    if (!writeAll(fd, &report, sizeof report)) {
        return false;
    }
    if (!bitmap) {
        return true;
    }
    std::uint8_t* bits = FreeImage_GetBits(bitmap);
    const std::size_t bytes = static_cast<std::size_t>(report.pitch) * report.height;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::uintptr_t released = (reinterpret_cast<std::uintptr_t>(bits) + page - 1) & ~(page - 1);
    for (std::size_t done = 0; done < bytes;) {
        const std::size_t piece = std::min(kPieceBytes, bytes - done);
        if (!writeAll(fd, bits + done, piece)) {
            return false;
        }
        done += piece;
        // The pixels are not read again: whole pages written are given back.
        const std::uintptr_t upTo = (reinterpret_cast<std::uintptr_t>(bits) + done) & ~(page - 1);
        if (upTo > released) {
            ::madvise(reinterpret_cast<void*>(released), upTo - released, MADV_DONTNEED);
            released = upTo;
        }
    }
    return true;
}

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

private:
    int fd;
};

[[noreturn]] void throwCorrupt()
{
    throw FileLoadException(kCorruptTitle, "", 2);
}

/// The decoder ended by `signal` before it wrote its report: a crash of the
/// image library on this file when it was reading it, or a kill by another
/// program or the system.
[[noreturn]] void throwDecoderStopped(int signal, bool reading)
{
    const std::string number = "signal " + std::to_string(signal);
    if (signal == SIGKILL) {
        throw FileLoadException(ImageFileReader::kDecoderStoppedTitle,
                                "It was killed (" + number +
                                    ") by another program or by the system, which ends programs when memory runs "
                                    "short.",
                                2);
    }
    if (!reading) {
        throw FileLoadException(ImageFileReader::kDecoderStoppedTitle,
                                "It crashed (" + number + ", " + ::strsignal(signal) + ") before it read the file.", 3);
    }
    throw FileLoadException(ImageFileReader::kDecoderStoppedTitle,
                            "It crashed (" + number + ", " + ::strsignal(signal) +
                                "): the image library could not cope with something in this file, which may be "
                                "damaged.",
                            2);
}

/// How far the decoder that wrote to `report` got.
DecoderStage stageOf(int report)
{
    std::uint32_t mark[2] = {0, 0};
    if (!readAllAt(report, mark, sizeof mark, 0) || mark[0] != ChildReport::kMagic) {
        return kNothingRead;
    }
    return mark[1] == kReported ? kReported : mark[1] == kReading ? kReading : kNothingRead;
}

[[noreturn]] void throwNotFound()
{
    throw FileLoadException("File not found", "", 0);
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
        throw FileLoadException(kUnknownTitle, "", 3);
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
        throw FileLoadException("File format not recognized", "", 1);
    }
    ImageHeaderReader::checkFileBytes(fif, fileBytes);
    if (fileBytes > std::numeric_limits<DWORD>::max()) {
        throw FileLoadException(kUnknownTitle, "The file is larger than the 4 GiB the image library can read.", 3);
    }
    return fif;
}

/// Checks the head of a file of `fileBytes` bytes, then decodes the file at
/// `fd` in the decoder process.
BitmapPointer decodeDescriptor(int fd, std::uint64_t fileBytes, const std::uint8_t* head, std::size_t headSize,
                               const std::string& fileName, ImageFileReader::DecoderUse* use)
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
    FileDescriptor report(::memfd_create("lumaret-decoded-image", MFD_CLOEXEC));
    if (report.get() < 0) {
        throw FileLoadException(kUnknownTitle,
                                "Could not prepare reading the file: " + std::string(std::strerror(errno)), 3);
    }
    ChildProcess::Ending ending;
    try {
        std::unique_ptr<WaitingDecoder> waiting = takeWaitingDecoder(decoder);
        if (!waiting->hand(fd, report.get(), fileName)) {
            // It ended before its file came: one more, started for this one.
            waiting = WaitingDecoder::start(decoder);
            if (!waiting->hand(fd, report.get(), fileName)) {
                throw Exception(ET_UNKNOWN, "the decoder ended before it was given the file");
            }
        }
        startNextWaitingDecoder(decoder);
        ending = waiting->process->wait(timeLimit, control.cancelled, control.delivered);
    } catch (const FileLoadException&) {
        throw;
    } catch (const Exception& e) {
        throw FileLoadException(ImageFileReader::kNoDecoderTitle, "\"" + decoder + "\": " + e.getDetails(), 3);
    }
    if (use) {
        use->started = true;
        use->peakResidentBytes = ending.peakResidentBytes;
    }
    if (ending.cancelled) {
        throw FileLoadException(ImageFileReader::kCancelledTitle, "", 2);
    }
    if (ending.timedOut) {
        const std::int64_t seconds = TimeLeft::wholeSeconds(timeLimit);
        throw FileLoadException(ImageFileReader::kTimedOutTitle,
                                "The image decoder delivered nothing for " + std::to_string(seconds) +
                                    (seconds == 1 ? " second" : " seconds") + " and was stopped.",
                                2);
    }
    // What follows names the decoder's failure, never the file, unless the
    // decoder crashed while it read the file.
    const DecoderStage stage = stageOf(report.get());
    if (!ending.exited) {
        throwDecoderStopped(ending.signal, stage != kNothingRead);
    }
    if (ending.exitCode != kDecoderWroteReport || stage != kReported) {
        if (ending.exitCode == kDecoderFailedToWrite) {
            throw FileLoadException(ImageFileReader::kDecoderStoppedTitle,
                                    "It could not hand the picture back; the system may be short of memory.", 3);
        }
        // A code that the decoder does not end with comes from the system
        // before its main ran (a missing library is 127) or from another
        // program in its place.
        const std::string ended = "\"" + decoder + "\" ended with code " + std::to_string(ending.exitCode);
        if (stage == kNothingRead) {
            throw FileLoadException(ImageFileReader::kNoDecoderTitle, ended + " before it read the file.", 3);
        }
        throw FileLoadException(ImageFileReader::kDecoderStoppedTitle,
                                ended + " while it read the file, without handing the picture back.", 3);
    }

    ChildReport header;
    if (!readAllAt(report.get(), &header, sizeof header, 0) || header.magic != ChildReport::kMagic) {
        throwCorrupt();
    }
    if (header.failed) {
        header.title[sizeof header.title - 1] = '\0';
        header.details[sizeof header.details - 1] = '\0';
        throw FileLoadException(std::string(header.title), std::string(header.details), header.code);
    }
    // The decoder is trusted no further than the file: its report is checked
    // like one.
    if (header.width == 0 || header.height == 0) {
        throwCorrupt();
    }
    ImageFileReader::checkSize(header.width, header.height);
    // The pixels arrive piece by piece while the shared file gives its pages
    // back: a bitmap cleared in full first would hold the picture a second
    // time before the first piece came.
    BitmapPointer bitmap = BitmapMemory::allocateUncleared(
        static_cast<int>(header.imageType), static_cast<int>(header.width), static_cast<int>(header.height),
        static_cast<int>(header.bitsPerPixel), header.redMask, header.greenMask, header.blueMask);
    if (!bitmap || FreeImage_GetPitch(bitmap.get()) != header.pitch ||
        FreeImage_GetBPP(bitmap.get()) != header.bitsPerPixel) {
        throwCorrupt();
    }
    const std::size_t bytes = static_cast<std::size_t>(header.pitch) * header.height;
    std::uint8_t* bits = FreeImage_GetBits(bitmap.get());
    for (std::size_t done = 0; done < bytes;) {
        const std::size_t piece = std::min(kPieceBytes, bytes - done);
        const off_t at = static_cast<off_t>(sizeof header + done);
        if (!readAllAt(report.get(), bits + done, piece, at)) {
            throwCorrupt();
        }
        // The shared file's pages of this piece are not needed again.
        ::fallocate(report.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at, static_cast<off_t>(piece));
        done += piece;
        if (control.delivered) {
            ++*control.delivered;
        }
    }
    return usableLayout(std::move(bitmap));
}
/// What the image library reads a file through: the file's own bytes, read
/// where the library asks, or of a JPEG file the metadata filter's output.
/// Neither holds more of the file than one piece, whatever its length.
class LibrarySource
{
public:
    LibrarySource(JPEGEntropyCounter::ReadAt readAt, std::uint64_t fileBytes, bool jpeg)
        : readAt(readAt), fileBytes(fileBytes)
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

    FreeImageIO io{};

private:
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
        const std::size_t got = self->read(static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(wanted));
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
};

/// The decoding of `decodeInProcess` for a file of `size` bytes read through
/// `readAt`.
BitmapPointer decodeSource(const JPEGEntropyCounter::ReadAt& readAt, std::uint64_t size, const std::string& fileName,
                           const std::function<void(std::uint64_t budgetBytes)>& beforePixels)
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
            return usableLayout(std::move(own));
        }
        libraryRead = NewerBMPReader::withLibraryHeader(readAt, libraryBytes);
    }
    LibrarySource source(libraryRead, libraryBytes, fif == FIF_JPEG);
    if (FreeImage_FIFSupportsNoPixels(fif)) {
        BitmapPointer header(FreeImage_LoadFromHandle(fif, &source.io, &source, FIF_LOAD_NOPIXELS));
        if (!header) {
            throwCorrupt();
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

    messages.clear();
    const int flags = fif == FIF_JPEG ? JPEG_ACCURATE : 0;
    BitmapPointer bitmap(FreeImage_LoadFromHandle(fif, &source.io, &source, flags));
    if (!bitmap || !FreeImage_HasPixels(bitmap.get())) {
        throwCorrupt();
    }
    for (const std::string& message : messages) {
        if (isFatal(fif, message)) {
            throwCorrupt();
        }
    }
    if (FreeImage_GetWidth(bitmap.get()) == 0 || FreeImage_GetHeight(bitmap.get()) == 0) {
        throwCorrupt();
    }
    ImageFileReader::checkSize(FreeImage_GetWidth(bitmap.get()), FreeImage_GetHeight(bitmap.get()));
    return usableLayout(std::move(bitmap));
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

std::vector<std::uint8_t> ImageFileReader::withoutJPEGMetadata(const std::uint8_t* data, std::size_t size)
{
    return JPEGMetadataFilter::filter(data, size);
}

BitmapMemory::Pointer
ImageFileReader::decodeInProcess(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                                 const std::function<void(std::uint64_t budgetBytes)>& beforePixels)
{
    return decodeSource(JPEGEntropyCounter::readerOf(data, size), size, fileName, beforePixels);
}

BitmapMemory::Pointer ImageFileReader::decode(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                                              DecoderUse* use)
{
    // The decoder reads the bytes from a shared memory file of their own.
    FileDescriptor encoded(::memfd_create("lumaret-encoded-image", MFD_CLOEXEC));
    if (encoded.get() < 0 || !writeAll(encoded.get(), data, size)) {
        throw FileLoadException(kUnknownTitle,
                                "Could not prepare reading the file: " + std::string(std::strerror(errno)), 3);
    }
    return decodeDescriptor(encoded.get(), size, data, std::min(size, kHeadBytes), fileName, use);
}

BitmapMemory::Pointer ImageFileReader::decodeFile(const std::string& utf8Path, DecoderUse* use)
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
    return decodeDescriptor(file.descriptor(), fileBytes, head.data(), head.size(), name, use);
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
    if (argc == 3 && std::strcmp(argv[1], kNameArgument) == 0) {
        return runDecoder(argv[2]);
    }
    if (argc != 2 || std::strcmp(argv[1], kWaitArgument) != 0) {
        return kDecoderGotNoFile;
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
        return kDecoderGotNoFile;
    }
    int descriptors[2];
    std::memcpy(descriptors, CMSG_DATA(rights), sizeof descriptors);
    // They become standard input and output (the socket is closed by that),
    // and nothing else stays open.
    if (::dup2(descriptors[0], STDIN_FILENO) < 0 || ::dup2(descriptors[1], STDOUT_FILENO) < 0) {
        return kDecoderGotNoFile;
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
        return kDecoderGotNoFile;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
#if !defined(LUMARET_ADDRESS_SANITIZER)
    limitAddressSpace(start + size + (std::uint64_t{256} << 20));
    const auto beforePixels = [start](std::uint64_t budget) { limitAddressSpace(start + budget); };
#else
    const std::function<void(std::uint64_t)> beforePixels;
#endif
    // Before a byte of the file is read: from now on a crash may be the
    // file's doing. A decoder that cannot write even this cannot report.
    const std::uint32_t mark[2] = {ChildReport::kMagic, kReading};
    if (::pwrite(STDOUT_FILENO, mark, sizeof mark, 0) != static_cast<ssize_t>(sizeof mark)) {
        return kDecoderFailedToWrite;
    }
    ChildReport report;
    std::memset(&report, 0, sizeof report);
    report.magic = ChildReport::kMagic;
    report.stage = kReported;
    BitmapPointer bitmap;
    try {
        bitmap = decodeSource(JPEGEntropyCounter::readerOf(STDIN_FILENO), size, fileName, beforePixels);
    } catch (const FileLoadException& e) {
        report.failed = 1;
        report.code = e.getCode();
        copyText(report.title, sizeof report.title, e.getTitle());
        copyText(report.details, sizeof report.details, e.hasDetails() ? e.getDetails() : std::string());
    } catch (...) {
        report.failed = 1;
        report.code = 2;
        copyText(report.title, sizeof report.title, kCorruptTitle);
    }
    if (bitmap) {
        report.imageType = FreeImage_GetImageType(bitmap.get());
        report.bitsPerPixel = FreeImage_GetBPP(bitmap.get());
        report.width = FreeImage_GetWidth(bitmap.get());
        report.height = FreeImage_GetHeight(bitmap.get());
        report.pitch = FreeImage_GetPitch(bitmap.get());
        report.redMask = FreeImage_GetRedMask(bitmap.get());
        report.greenMask = FreeImage_GetGreenMask(bitmap.get());
        report.blueMask = FreeImage_GetBlueMask(bitmap.get());
    }
    return writeReport(STDOUT_FILENO, report, bitmap.get()) ? kDecoderWroteReport : kDecoderFailedToWrite;
}
} // namespace ProcessingEngine
