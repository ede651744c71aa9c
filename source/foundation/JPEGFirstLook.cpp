#include "foundation/JPEGFirstLook.h"

#include "foundation/JPEGEntropyCounter.h"
#include "foundation/ImageFileReader.h"
#include "foundation/JPEGGuard.h"
#include "foundation/RegularFile.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace ProcessingEngine
{
namespace
{
/// The guard's decompressor and the reduced picture, which the jumps of
/// libjpeg's error hook leave intact: the frames they skip hold no
/// destructors. The look's claim to a whole picture's coefficients stands
/// from before the header until the decompressor is gone.
struct Decoder
{
    JPEGGuard::FirstLookClaim claim;
    JPEGGuard guard;
    jpeg_decompress_struct& info = guard.info;
    JPEGFirstLook::Picture picture;

    /// Header, guard, then the reduced decode into `picture`.
    void run(unsigned longSide, std::uint64_t fileBytes, const std::function<void(j_decompress_ptr)>& setSource,
             const JPEGGuard::ReadAt& readAt)
    {
        if (!guard.admit(fileBytes, setSource, readAt))
            return;
        // A progressive file starts with the mean of every 8 x 8 block (its
        // DC scans): at 1/8 that alone is the reduced picture, and a first
        // look needs no more, so the rest of the file is not read. A
        // sequential file is read whole, at the scale asked for.
        const bool progressive = guard.holdsWholePicture();
        // Its coefficients are as large as the picture: not held beside a
        // full decode that holds its own.
        if (!progressive)
            claim.withdraw();
        else if (!claim.mayHoldWholePicture())
            return;
        const unsigned longer = std::max(info.image_width, info.image_height);
        unsigned denominator = 8;
        while (!progressive && denominator > 2 && longer / denominator < longSide)
            denominator /= 2;
        info.scale_num = 1;
        info.scale_denom = denominator;
        // A stand-in for the eye: the fast transform and plain upsampling,
        // and a progressive file's block means as its first scans give them.
        // libjpeg's smoothing of blocks whose later scans are missing blends
        // each mean with its neighbours' and estimates coefficients that the
        // 1/8 scale never shows, and takes longer than all the rest of the
        // look.
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
        info.do_block_smoothing = FALSE;
        info.buffered_image = progressive ? TRUE : FALSE;
        if (!guard.guarded([&] { decodeRows(progressive); }))
            picture = {};
    }

    void decodeRows(bool progressive)
    {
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

    JPEGFirstLook::Picture result()
    {
        if (picture.width == 0)
            return {};
        const ImageOrientation orientation = guard.orientation;
        picture.fullWidth = orientation.uprightWidth(info.image_width, info.image_height);
        picture.fullHeight = orientation.uprightHeight(info.image_width, info.image_height);
        if (!orientation.isUpright())
            turnUpright(orientation);
        return std::move(picture);
    }

    /// Turns the reduced picture as the full one is turned: upright.
    void turnUpright(ImageOrientation orientation)
    {
        const unsigned width = picture.width, height = picture.height;
        const unsigned uprightWidth = orientation.uprightWidth(width, height);
        const unsigned uprightHeight = orientation.uprightHeight(width, height);
        std::vector<const std::uint8_t*> rows(height);
        const std::size_t rowBytes = std::size_t{width} * 3;
        for (unsigned y = 0; y < height; ++y)
            rows[y] = picture.pixels.data() + (height - 1 - y) * rowBytes;
        std::vector<std::uint8_t> upright(picture.pixels.size());
        const std::size_t uprightRowBytes = std::size_t{uprightWidth} * 3;
        orientation.copyRows(width, height, 0, height, rows.data(), 3,
                             upright.data() + (uprightHeight - 1) * uprightRowBytes, 0, 0,
                             -static_cast<std::ptrdiff_t>(uprightRowBytes));
        picture.pixels = std::move(upright);
        picture.width = uprightWidth;
        picture.height = uprightHeight;
    }
};
} // namespace

JPEGFirstLook::Picture JPEGFirstLook::decode(const std::string& utf8Path, unsigned longSide)
{
    const std::atomic<bool> never{false};
    return decode(utf8Path, longSide, never, nullptr, std::chrono::seconds(ImageFileReader::kDecodeSeconds));
}

JPEGFirstLook::Picture JPEGFirstLook::decode(const std::string& utf8Path, unsigned longSide,
                                             const std::atomic<bool>& stop, std::atomic<std::uint64_t>* delivered,
                                             std::chrono::steady_clock::duration stallLimit)
{
    // Runs on a thread of its own while the window starts: a named pipe or
    // a device in the photograph's place must not hold it.
    RegularFile regular(utf8Path);
    const std::uint64_t fileBytes = regular.bytes();
    const RegularFile::Stream source = regular.releaseAsStream();
    if (!source)
        return {};
    // Destroyed before the file is closed.
    Decoder decoder;
    decoder.guard.alsoStop = &stop;
    decoder.guard.delivered = delivered;
    decoder.guard.setStallLimit(stallLimit);
    std::FILE* file = source.get();
    decoder.run(
        longSide, fileBytes, [file](j_decompress_ptr info) { jpeg_stdio_src(info, file); },
        JPEGEntropyCounter::readerOf(fileno(file)));
    return decoder.result();
}

JPEGFirstLook::Picture JPEGFirstLook::decode(const std::uint8_t* data, std::size_t size, unsigned longSide)
{
    Decoder decoder;
    decoder.run(
        longSide, size,
        [data, size](j_decompress_ptr info) { jpeg_mem_src(info, data, static_cast<unsigned long>(size)); },
        JPEGEntropyCounter::readerOf(data, size));
    return decoder.result();
}

} // namespace ProcessingEngine
