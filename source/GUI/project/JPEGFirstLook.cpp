#include "GUI/project/JPEGFirstLook.h"

#include "foundation/ImageFileReader.h"
#include "foundation/ImageHeaderReader.h"
#include "foundation/JPEGEntropyCounter.h"

#include <FreeImage.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <system_error>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace GUI
{
namespace
{
/// Photographs have a few dozen scans at most; hostile files thousands.
constexpr int kMostScans = 500;
/// A file with far less entropy-coded data than its picture (a few bytes
/// claiming a huge one, or a file padded with comments) is not decoded here.
constexpr std::uint64_t kMostPixelsPerByte = 64;

/// libjpeg reports errors through `errorExit`, which jumps back to the one
/// `setjmp` in `decode`; the frames it skips hold no destructors (the
/// decoder and the picture are owned outside them).
struct Decoder
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::chrono::steady_clock::time_point deadline;
    std::jmp_buf jump{};
    std::FILE* file = nullptr;
    bool created = false;
    bool warned = false;
    JPEGFirstLook::Picture picture;

    ~Decoder()
    {
        if (created)
            jpeg_destroy_decompress(&info);
        if (file)
            std::fclose(file);
    }
    static void errorExit(j_common_ptr common) { std::longjmp(static_cast<Decoder*>(common->client_data)->jump, 1); }
    static void emitMessage(j_common_ptr common, int level)
    {
        if (level < 0)
            static_cast<Decoder*>(common->client_data)->warned = true;
    }
    /// Runs `call`; false when libjpeg failed or warned meanwhile. Every
    /// state the call changes lives in this object, so nothing is lost in
    /// the jump.
    template <class Call>
    bool guarded(Call call)
    {
        if (setjmp(jump))
            return false;
        call();
        return !warned;
    }

    /// Header, bounds, then the reduced decode into `picture`.
    void run(unsigned longSide, std::uintmax_t fileBytes)
    {
        using ProcessingEngine::ImageFileReader;
        jpeg_create_decompress(&info);
        created = true;
        info.progress = &progress;
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        const std::uint64_t pixels = std::uint64_t{info.image_width} * info.image_height;
        if (warned || info.num_components != 3 || info.out_color_space != JCS_RGB || info.image_width < 1 ||
            info.image_height < 1 || info.image_width > ImageFileReader::kMaxSide ||
            info.image_height > ImageFileReader::kMaxSide || pixels > ImageFileReader::kMaxPixels ||
            fileBytes > ProcessingEngine::ImageHeaderReader::largestFileBytes(FIF_JPEG) ||
            !ProcessingEngine::JPEGEntropyCounter::fileHasAtLeast(fileno(file),
                                                                  (pixels + kMostPixelsPerByte - 1) / kMostPixelsPerByte))
            return;
        // The coefficients of a progressive file are held to what the
        // decoder process may take for the picture.
        ProcessingEngine::ImageHeaderReader::Picture bound;
        bound.width = info.image_width;
        bound.height = info.image_height;
        bound.bytesPerPixel = 3;
        bound.workingBytesPerPixel = 2 * 3;
        info.mem->max_memory_to_use =
            static_cast<long>(ProcessingEngine::ImageHeaderReader::decodeBudget(bound, fileBytes));
        // A progressive file starts with the mean of every 8 x 8 block (its
        // DC scans): at 1/8 that alone is the reduced picture, and a first
        // look needs no more, so the rest of the file is not read. A
        // sequential file is read whole, at the scale asked for.
        const bool progressive = jpeg_has_multiple_scans(&info);
        const unsigned longer = std::max(info.image_width, info.image_height);
        unsigned denominator = 8;
        while (!progressive && denominator > 2 && longer / denominator < longSide)
            denominator /= 2;
        info.scale_num = 1;
        info.scale_denom = denominator;
        info.out_color_space = JCS_EXT_BGR;
        // A stand-in for the eye: the fast transform and plain upsampling.
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
        info.buffered_image = progressive ? TRUE : FALSE;
        jpeg_start_decompress(&info);
        if (progressive) {
            for (;;) {
                const int state = jpeg_consume_input(&info);
                if (state == JPEG_REACHED_EOI || (state == JPEG_SCAN_COMPLETED && allMeansRead()))
                    break;
                if (state == JPEG_SUSPENDED)
                    return;
            }
            jpeg_start_output(&info, info.input_scan_number);
        }
        picture.width = info.output_width;
        picture.height = info.output_height;
        const std::size_t rowBytes = std::size_t(picture.width) * 3;
        picture.pixels.resize(rowBytes * picture.height);
        const unsigned height = info.output_height;
        while (info.output_scanline < height) {
            // Top row first, into the last row in memory.
            JSAMPROW row = picture.pixels.data() + std::size_t(height - 1 - info.output_scanline) * rowBytes;
            if (jpeg_read_scanlines(&info, &row, 1) != 1) {
                picture = {};
                return;
            }
        }
        if (progressive)
            jpeg_finish_output(&info);
        else
            jpeg_finish_decompress(&info);
    }

    /// Whether a DC scan has reached every component.
    bool allMeansRead() const
    {
        if (!info.coef_bits)
            return false;
        for (int c = 0; c < info.num_components; ++c)
            if (info.coef_bits[c][0] < 0)
                return false;
        return true;
    }

    static void checkProgress(j_common_ptr common)
    {
        auto* self = static_cast<Decoder*>(common->client_data);
        if (self->info.input_scan_number > kMostScans || std::chrono::steady_clock::now() > self->deadline)
            std::longjmp(self->jump, 1);
    }
};
} // namespace

JPEGFirstLook::Picture JPEGFirstLook::decode(const std::string& utf8Path, unsigned longSide)
{
    using ProcessingEngine::ImageFileReader;
    std::error_code error;
    const std::filesystem::path path(utf8Path);
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    const std::uintmax_t fileBytes = std::filesystem::file_size(path, error);
    if (error)
        return {};

    Decoder decoder;
    decoder.file = std::fopen(utf8Path.c_str(), "rb");
    if (!decoder.file)
        return {};
    decoder.info.err = jpeg_std_error(&decoder.errors);
    decoder.errors.error_exit = Decoder::errorExit;
    decoder.errors.emit_message = Decoder::emitMessage;
    decoder.info.client_data = &decoder;
    decoder.progress.progress_monitor = Decoder::checkProgress;
    decoder.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ImageFileReader::kDecodeSeconds);
    if (!decoder.guarded([&] { decoder.run(longSide, fileBytes); }) || decoder.picture.width == 0)
        return {};
    decoder.picture.fullWidth = decoder.info.image_width;
    decoder.picture.fullHeight = decoder.info.image_height;
    return std::move(decoder.picture);
}

} // namespace GUI
