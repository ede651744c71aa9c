#include "foundation/DecoderRowStream.h"

#include "foundation/ChildProcess.h"
#include "foundation/DecoderRowFormat.h"
#include "foundation/FileLoadException.h"
#include "foundation/TimeLeft.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace ProcessingEngine
{
namespace
{

/// Whether the decoder's own crash raises `signal` (any other signal comes
/// from another program or the system).
bool isCrashSignal(int signal)
{
    return std::find(std::begin(DecoderRowFormat::kCrashSignals), std::end(DecoderRowFormat::kCrashSignals), signal) !=
           std::end(DecoderRowFormat::kCrashSignals);
}

/// The signal that another program sent the decoder, from its exit code; 0
/// when the code says no such thing.
int sentSignalOf(int exitCode)
{
    const int signal = exitCode - DecoderRowFormat::kExitSentSignal;
    return isCrashSignal(signal) ? signal : 0;
}

/// The decoder was ended by `signal`, a crash signal that it told was sent
/// by another program, before it wrote all.
[[noreturn]] void throwDecoderSentSignal(int signal)
{
    throw FileLoadException(
        ImageFileReader::kDecoderStoppedTitle,
        "It was stopped (signal " + std::to_string(signal) + ", " + ::strsignal(signal) + ") by another program.", 2);
}

/// The decoder ended by `signal` before it wrote all: a crash of the image
/// library on this file when it was reading it (`reading`), or a kill by
/// another program or the system.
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
    if (!isCrashSignal(signal)) {
        throw FileLoadException(
            ImageFileReader::kDecoderStoppedTitle,
            "It was stopped (" + number + ", " + ::strsignal(signal) + ") by another program or by the system.", 2);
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
} // namespace

DecoderRowStream::DecoderRowStream(int input, std::unique_ptr<ChildProcess> decoder, std::string decoderPath,
                                   std::chrono::milliseconds stallLimit, const std::atomic<bool>* cancelled,
                                   std::atomic<std::uint64_t>* delivered)
    : input(input), decoder(std::move(decoder)), decoderPath(std::move(decoderPath)), stallLimit(stallLimit),
      cancelled(cancelled), delivered(delivered)
{}

DecoderRowStream::~DecoderRowStream()
{
    ::close(input);
    // The child process kills a decoder still running as it goes.
}

void DecoderRowStream::awaitInput()
{
    // Only the time waited here, for output that does not come, is a stall.
    const auto deadline = std::chrono::steady_clock::now() + stallLimit;
    for (;;) {
        const bool cancelNow = cancelled && cancelled->load();
        // Rounded up: with 0.4 ms left the decoder still has its 0.4 ms.
        const std::int64_t left = TimeLeft::wholeMilliseconds(deadline, std::chrono::steady_clock::now());
        if (cancelNow || left <= 0) {
            // The decoder is killed and reaped; how it ended says which.
            throwEnding(!cancelNow);
        }
        // A cancel is a flag, not an event: looked at every 20 ms.
        const std::int64_t slice = std::min<std::int64_t>(left, cancelled ? 20 : 1000);
        pollfd ready{input, POLLIN, 0};
        const int got = ::poll(&ready, 1, static_cast<int>(slice));
        if (got > 0)
            return;
        if (got < 0 && errno != EINTR)
            throwEnding();
    }
}

void DecoderRowStream::readExactly(void* data, std::size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        awaitInput();
        const ssize_t got = ::read(input, p, size);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            throwEnding();
        if (delivered)
            ++*delivered;
        p += got;
        size -= static_cast<std::size_t>(got);
    }
}

void DecoderRowStream::throwEnding(bool stalled)
{
    // Without a cancel or a stall the decoder has closed its output and
    // ends by itself: waited for while it keeps working, as the limit allows.
    // A stalled one is killed at once.
    const ChildProcess::Ending ending = decoder->wait(stalled ? std::chrono::steady_clock::duration::zero()
                                                              : std::chrono::steady_clock::duration(stallLimit),
                                                      cancelled, delivered);
    finished = true;
    if (ending.cancelled)
        throw FileLoadException(ImageFileReader::kCancelledTitle, "", 2);
    if (ending.timedOut) {
        const std::int64_t seconds = TimeLeft::wholeSeconds(stallLimit);
        throw FileLoadException(ImageFileReader::kTimedOutTitle,
                                "The image decoder delivered nothing for " + std::to_string(seconds) +
                                    (seconds == 1 ? " second" : " seconds") + " and was stopped.",
                                2);
    }
    // What follows names the decoder's failure, never the file, unless the
    // decoder crashed while it read the file.
    if (!ending.exited)
        throwDecoderStopped(ending.signal, stage != Stage::NothingRead);
    if (const int sent = sentSignalOf(ending.exitCode))
        throwDecoderSentSignal(sent);
    if (ending.exitCode == DecoderRowFormat::kExitCouldNotWrite) {
        throw FileLoadException(ImageFileReader::kDecoderStoppedTitle,
                                "It could not hand the picture back; the system may be short of memory.", 3);
    }
    // A code that the decoder does not end with comes from the system before
    // its main ran (a missing library is 127) or from another program in its
    // place; one it does end with, after an output cut short, is a decoder
    // that lost its way.
    const std::string ended = "\"" + decoderPath + "\" ended with code " + std::to_string(ending.exitCode);
    if (stage == Stage::NothingRead)
        throw FileLoadException(ImageFileReader::kNoDecoderTitle, ended + " before it read the file.", 3);
    throw FileLoadException(ImageFileReader::kDecoderStoppedTitle,
                            ended + " while it read the file, without handing the picture back.", 3);
}

void DecoderRowStream::throwReportedFailure()
{
    DecoderRowFormat::Report report;
    readExactly(&report, sizeof report);
    if (report.magic != DecoderRowFormat::kMagic || !report.failed)
        throw FileLoadException(FileLoadException::CORRUPT);
    report.title[sizeof report.title - 1] = '\0';
    report.details[sizeof report.details - 1] = '\0';
    throw FileLoadException(std::string(report.title), std::string(report.details), report.code);
}

const DecoderRowStream::Layout& DecoderRowStream::readLayout()
{
    if (haveLayout)
        return layout;
    // Before the report, the decoder says that it reads its file, and may
    // say again that it is still reading.
    DecoderRowFormat::Report report;
    for (;;) {
        readExactly(&report.magic, sizeof report.magic);
        if (report.magic != DecoderRowFormat::kProgress)
            break;
        std::uint32_t rows = 0;
        readExactly(&rows, sizeof rows);
        stage = Stage::Reading;
    }
    if (report.magic != DecoderRowFormat::kMagic)
        throw FileLoadException(FileLoadException::CORRUPT);
    readExactly(reinterpret_cast<char*>(&report) + sizeof report.magic, sizeof report - sizeof report.magic);
    stage = Stage::Reported;
    if (report.failed) {
        report.title[sizeof report.title - 1] = '\0';
        report.details[sizeof report.details - 1] = '\0';
        throw FileLoadException(std::string(report.title), std::string(report.details), report.code);
    }
    // The decoder is trusted no further than the file: its layout is checked
    // like one.
    if (report.width == 0 || report.height == 0 || report.bitsPerPixel == 0 || report.bitsPerPixel > 128)
        throw FileLoadException(FileLoadException::CORRUPT);
    ImageFileReader::checkSize(report.width, report.height);
    layout.imageType = static_cast<int>(report.imageType);
    layout.bitsPerPixel = report.bitsPerPixel;
    layout.width = report.width;
    layout.height = report.height;
    layout.redMask = report.redMask;
    layout.greenMask = report.greenMask;
    layout.blueMask = report.blueMask;
    layout.rowBytes = static_cast<std::size_t>(DecoderRowFormat::rowBytesOf(report.width, report.bitsPerPixel));
    haveLayout = true;
    return layout;
}

std::uint32_t DecoderRowStream::readChunk(std::uint32_t* rows)
{
    for (;;) {
        DecoderRowFormat::Chunk chunk;
        readExactly(&chunk, sizeof chunk);
        switch (chunk.kind) {
        case DecoderRowFormat::kProgress:
            continue;
        case DecoderRowFormat::kFailed:
            throwReportedFailure();
        case DecoderRowFormat::kRows:
        case DecoderRowFormat::kEnd:
            *rows = chunk.rows;
            return chunk.kind;
        default:
            throw FileLoadException(FileLoadException::CORRUPT);
        }
    }
}

void DecoderRowStream::readRows(std::uint8_t* const* rows, unsigned count)
{
    readLayout();
    if (count > layout.height - rowsRead)
        throw FileLoadException(FileLoadException::CORRUPT);
    while (count > 0) {
        if (chunkRows == 0) {
            std::uint32_t announced = 0;
            // The end, or more rows than the picture has, before the last row
            // is a decoder that lost count.
            if (readChunk(&announced) != DecoderRowFormat::kRows || announced == 0 ||
                announced > layout.height - rowsRead)
                throw FileLoadException(FileLoadException::CORRUPT);
            chunkRows = announced;
        }
        const unsigned take = std::min(count, chunkRows);
        for (unsigned r = 0; r < take; ++r)
            readExactly(rows[r], layout.rowBytes);
        rows += take;
        count -= take;
        chunkRows -= take;
        rowsRead += take;
    }
}

ImageFileReader::DecoderUse DecoderRowStream::finish()
{
    readLayout();
    if (rowsRead != layout.height || chunkRows != 0)
        throw FileLoadException(FileLoadException::CORRUPT);
    std::uint32_t rows = 0;
    if (readChunk(&rows) != DecoderRowFormat::kEnd)
        throw FileLoadException(FileLoadException::CORRUPT);
    const ChildProcess::Ending ending = decoder->wait(stallLimit, cancelled, delivered);
    finished = true;
    if (ending.cancelled)
        throw FileLoadException(ImageFileReader::kCancelledTitle, "", 2);
    if (!ending.exited || ending.exitCode != DecoderRowFormat::kExitWrote) {
        // It said all, then did not end as it should: what it said stands
        // only when it ended so.
        if (!ending.exited && !ending.timedOut)
            throwDecoderStopped(ending.signal, true);
        if (const int sent = ending.exited ? sentSignalOf(ending.exitCode) : 0)
            throwDecoderSentSignal(sent);
        throw FileLoadException(FileLoadException::CORRUPT);
    }
    ImageFileReader::DecoderUse use;
    use.started = true;
    use.peakResidentBytes = ending.peakResidentBytes;
    return use;
}
} // namespace ProcessingEngine
