#pragma once

#include "foundation/BitmapMemory.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct FIBITMAP;

namespace ProcessingEngine
{
class DecoderRowStream;

/// Decodes image files that may come from anywhere (cameras, the web,
/// e-mail) into FreeImage bitmaps that `ImageCPU` can adopt as they are.
///
/// A file ends either in a bitmap or in a `FileLoadException`, never in a
/// crash, a hang or gigabytes of memory for a few bytes:
/// - only the formats the open dialog lists are read (the others are code 1);
///   a valid file of a kind that no reader of the program reads (a 12-bit
///   JPEG, a 64-bit BMP) is code 1 too, told as not supported with what it
///   is (`notSupported`), never as corrupt;
/// - a file is not read whole before its header is checked; a file longer
///   than any picture within the limits can need is refused unread (code 3);
/// - the picture's size is read from the header before any pixel memory is
///   taken (`ImageHeaderReader`), and pictures larger than `kMaxSide` a side
///   or `kMaxPixels` in all are refused (code 3), as are files far too small
///   for the picture they claim (code 2);
/// - JPEG metadata segments (EXIF, XMP, IPTC, ICC, comments) are removed
///   before decoding: nothing in the program reads them, and the image
///   library's metadata readers are where hostile files crashed it;
/// - the image library runs in a program of its own, the image decoder
///   ("lumaret-image-decoder", see `ImageDecoderLocation`), one process for
///   each file, given the file as its input and a shared memory file for the
///   decoded pixels as its output, so a fault in the library
///   costs the load, not the program: a decoder that crashes while it reads
///   the file or is killed (`kDecoderStoppedTitle`; a crash signal that
///   another program sent it is told as such, not as the file's doing, and
///   so is every signal a crash does not raise), a decoder that delivers
///   nothing (reads no more of the file and writes none of the picture) for
///   `kDecodeSeconds` (`kTimedOutTitle`) or a decoder that runs out of memory
///   is code 2; a decoder that keeps delivering is never cut off, however
///   slow; a decoder that fails before it reads the file or cannot hand the
///   picture back is named as failing itself, code 3. The
///   decoder's address space is bounded by what the header says the picture
///   needs (`ImageHeaderReader::decodeBudget`), so a few bytes claiming a
///   huge picture cannot take gigabytes. Each decoder is started as a
///   `ChildProcess` before its file is known (the next one while one
///   decodes) and waits for it on a socket, so that loading its libraries is
///   not part of an open;
/// - a truncated file that still decodes gives its picture as before, but a
///   bitmap returned after the library reported a fatal error is code 2.
/// All functions may be called from any thread; none keeps state but the one
/// waiting decoder, which ends with the program.
class ImageFileReader
{
public:
    /// Largest width or height of a picture the program opens: JPEG, the
    /// default format of Save, cannot hold more than 65500 pixels a side, and
    /// a picture must be savable the way it was opened.
    static constexpr std::uint32_t kMaxSide = 65500;
    /// Largest number of pixels: 2^28 (268 megapixels, 1 GiB as 8-bit RGBA).
    /// An open picture lives several times over (in main memory, tiled and
    /// mip-mapped, on the graphics card and in the output buffer), which puts
    /// 16-bit and float pictures of this size at the limit of a
    /// well-equipped desktop.
    static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;
    /// How long the image library may deliver nothing while it reads one
    /// file.
    static constexpr int kDecodeSeconds = 60;

    /// How much of a file is read to check its header before the decoder
    /// gets it.
    static constexpr std::size_t kHeadBytes = 256 * 1024;

    /// Titles of the `FileLoadException`s that say what is wrong with a file
    /// or with the decoder, rather than with the picture in it. Code 0 for
    /// files that cannot be opened, 2 for a decode that ran out of time or a
    /// decoder that crashed while it read the file or was killed, 3 for a
    /// decoder that cannot be started, that failed before it read the file or
    /// that could not hand its answer back, and for pictures too large.
    static constexpr const char* kNoPermissionTitle = "Lumaret has no permission to read this file";
    static constexpr const char* kFolderTitle = "This is a folder, not a picture file";
    static constexpr const char* kNotRegularTitle =
        "This is not an ordinary file (it may be a named pipe or a device), so Lumaret does not open it";
    static constexpr const char* kTooLargeTitle =
        "The picture is too large: Lumaret opens pictures of at most 65500 pixels a side and 2^28 "
        "(268435456) pixels in all";
    static constexpr const char* kTimedOutTitle = "The picture could not be read in time";
    static constexpr const char* kNoDecoderTitle = "Lumaret could not start the image decoder";
    static constexpr const char* kDecoderStoppedTitle = "The image decoder stopped before it finished the picture";
    static constexpr const char* kCancelledTitle = "Opening the picture was cancelled";
    /// The start of the title of a valid file of a kind Lumaret does not
    /// read (code 1); `notSupported` adds what the file is.
    static constexpr const char* kNotSupportedTitle = "This kind of picture file is not supported";

    /// Throws the `FileLoadException` (code 1) of a valid file that Lumaret
    /// does not read: the title `kNotSupportedTitle`, ": " and `kind` ("12-bit
    /// JPEG"), the details `details` (what Lumaret reads instead).
    [[noreturn]] static void notSupported(const std::string& kind, const std::string& details);

    /// How long the decoder of a file may deliver nothing, whether it is to
    /// stop early, and what watches it deliver. Decodes on a thread follow
    /// the `Control` of the innermost `ControlScope` open on that thread;
    /// without one, `kDecodeSeconds` and no cancel.
    struct Control
    {
        /// The stall limit: the decoder is stopped once it has read and
        /// written nothing for this long (`kTimedOutTitle`, code 2).
        std::chrono::milliseconds timeLimit{kDecodeSeconds * 1000};
        /// May be null; set from any thread, it kills the decoder within
        /// about 20 ms and the decode throws `kCancelledTitle` (code 2).
        const std::atomic<bool>* cancelled = nullptr;
        /// May be null: raised each time the decoder is seen to deliver,
        /// and for each piece of its picture taken in.
        std::atomic<std::uint64_t>* delivered = nullptr;
    };
    /// Puts a `Control` in force on this thread while it lives.
    class ControlScope
    {
    public:
        explicit ControlScope(const Control& control);
        ~ControlScope();
        ControlScope(const ControlScope&) = delete;
        ControlScope& operator=(const ControlScope&) = delete;

    private:
        const Control* previous;
    };

    /// What the decoder process of one call took, for tests and benchmarks.
    struct DecoderUse
    {
        /// False when the file was refused before a decoder was started.
        bool started = false;
        /// Its largest resident size, as the kernel accounted it.
        std::uint64_t peakResidentBytes = 0;
    };

    /// Decodes `size` bytes of an encoded image file; `fileName` (UTF-8, may
    /// be empty) is used to tell the format when its content does not. The
    /// bitmap returned has a layout `ImageCPU` takes as it is (24/32-bit
    /// colour, 16-bit grey or colour, float grey or colour, wider integer grey
    /// types); the caller owns it. Its pixels are the program's, not
    /// FreeImage's (see `BitmapMemory`). Throws
    /// `FileLoadException` code 1 "File format not recognized", 2 "File
    /// appears to be corrupt" or 3 "An unknown error occurred during loading a
    /// file" (too large: the details give the size and the limits; or the
    /// conversion to a usable layout failed).
    static BitmapMemory::Pointer decode(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                                        DecoderUse* use = nullptr);

    /// The same for the file at the UTF-8 path, which is read no further than
    /// `kHeadBytes` here: the decoder reads it. Only a regular file is opened,
    /// and never in a way that can block (a named pipe with no writer would
    /// wait for ever): code 0 "File not found" when nothing is there,
    /// `kNoPermissionTitle`, `kFolderTitle` or `kNotRegularTitle` otherwise.
    static BitmapMemory::Pointer decodeFile(const std::string& utf8Path, DecoderUse* use = nullptr);

    /// The same checks of the file, then its decoder started: the picture is
    /// read from the stream as the decoder hands it on, a few rows at a time
    /// from the top, under the calling thread's `Control` (see
    /// `DecoderRowStream`). Throws as `decodeFile` does before any row.
    static std::unique_ptr<DecoderRowStream> openRows(const std::string& utf8Path);

    /// The same decoding in this process, without the protection of a child
    /// process; the decoder program runs it. `beforePixels` (may be empty)
    /// is called with the memory the picture may take once its header is
    /// read and checked, before any pixel is decoded. Exposed for tests.
    static BitmapMemory::Pointer
    decodeInProcess(const std::uint8_t* data, std::size_t size, const std::string& fileName,
                    const std::function<void(std::uint64_t budgetBytes)>& beforePixels = {});

    /// The decoder program's main: with "--file-name NAME", `runDecoder`;
    /// with "--wait", first waits on standard input (a socket) for the name,
    /// the file and the report file, which become its standard input and
    /// output, so that it can be started before its file is known. A crash
    /// signal (`DecoderRowFormat::kCrashSignals`) that another program sends
    /// it ends it with `DecoderRowFormat::kExitSentSignal` plus the signal's
    /// number; its own crash ends it by the signal, as without a handler.
    static int runDecoderProgram(int argc, char** argv);

    /// The decoder program's work: decodes the file on standard input and
    /// writes the report `decode` reads to standard output (a shared memory
    /// file), its address space bounded by the picture's header. Returns the
    /// program's exit code.
    static int runDecoder(const std::string& fileName);

    /// Throws the too-large `FileLoadException` (code 3) when a picture of
    /// width × height pixels is beyond `kMaxSide` or `kMaxPixels`.
    static void checkSize(std::uint64_t width, std::uint64_t height);

    /// A JPEG file without its APP1 to APP13, APP15 and comment segments and
    /// without APP0 segments other than JFIF (APP14, which tells the colour
    /// transform, stays). Data that does not start as a JPEG file is returned
    /// unchanged; a segment cut off by the end of the data is dropped.
    static std::vector<std::uint8_t> withoutJPEGMetadata(const std::uint8_t* data, std::size_t size);
};
} // namespace ProcessingEngine
