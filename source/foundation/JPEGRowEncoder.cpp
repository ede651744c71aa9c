/*
 * Feeds pixel rows to libjpeg and hands the compressed bytes to a caller's sink through a custom
 * destination. The constructor sets up the compressor and starts the file, `writeRows` must then
 * deliver exactly the picture's height in rows, and `finish` flushes the rest. The libjpeg calls
 * that can fail run inside `State::guarded`, which turns the library's error jump into a false
 * that `fail` converts to an exception. Callbacks find their `State` through `client_data`, so it
 * must stay at one address while the compressor lives.
 */
#include "foundation/JPEGRowEncoder.h"

#include "foundation/FileSaveException.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <vector>

namespace ProcessingEngine
{
namespace
{
constexpr const char* kEncoderSaveFailedTitle =
    "Saving failed. Possibly there is not enough disk space, or you lack access permissions.";
constexpr int kEncoderSaveFailed = 4;
constexpr int kDefaultQuality = 86;
constexpr unsigned kLargestSide = 65500;
constexpr std::size_t kOutputChunk = 1 << 16;
constexpr unsigned kRowsPerCall = 16;
} // namespace

/// The compressor, its error manager and destination, and the output buffer.
/// libjpeg reports errors through `errorExit`, which jumps back to the
/// `guarded` call that started the library call: the frames it skips are
/// libjpeg's and a lambda's without destructors.
struct JPEGRowEncoder::State
{
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    jpeg_destination_mgr destination{};
    // Valid only while the `guarded` call that filled it is still running, so a libjpeg call that
    // may raise an error must not be made outside one.
    std::jmp_buf jump{};
    std::vector<JOCTET> buffer;
    Sink sink;
    bool sinkFailed = false;
    bool created = false;
    bool failed = false;

    static void errorExit(j_common_ptr common)
    {
        auto* self = static_cast<State*>(common->client_data);
        std::longjmp(self->jump, 1);
    }
    static void silence(j_common_ptr, int) {}

    static void initDestination(j_compress_ptr compressor)
    {
        auto* self = static_cast<State*>(compressor->client_data);
        self->destination.next_output_byte = self->buffer.data();
        self->destination.free_in_buffer = self->buffer.size();
    }
    static boolean emptyBuffer(j_compress_ptr compressor)
    {
        auto* self = static_cast<State*>(compressor->client_data);
        // libjpeg asks for room with the whole buffer full.
        if (!self->sink(self->buffer.data(), self->buffer.size())) {
            self->sinkFailed = true;
            // This does not return: it ends in `errorExit`, which jumps out to `guarded`.
            ERREXIT(compressor, JERR_FILE_WRITE);
        }
        initDestination(compressor);
        // FALSE would mean suspension: libjpeg would stop taking rows, and the loop in `writeRows`
        // would never end.
        return TRUE;
    }
    static void termDestination(j_compress_ptr compressor)
    {
        auto* self = static_cast<State*>(compressor->client_data);
        // The last piece is usually partial: with 60000 of the 65536 bytes still free, 5536 go to
        // the sink.
        const std::size_t used = self->buffer.size() - self->destination.free_in_buffer;
        if (used > 0 && !self->sink(self->buffer.data(), used)) {
            self->sinkFailed = true;
            ERREXIT(compressor, JERR_FILE_WRITE);
        }
    }

    /// Runs one library call; false when libjpeg reported an error.
    template <class Call>
    bool guarded(Call call)
    {
        if (setjmp(jump))
            return false;
        call();
        return true;
    }

    void fail()
    {
        // Set before throwing so that later `writeRows` and `finish` calls throw at once instead
        // of entering a compressor stopped midway.
        failed = true;
        throw FileSaveException(kEncoderSaveFailedTitle, "ProcessingEngine::JPEGRowEncoder", kEncoderSaveFailed);
    }
};

bool JPEGRowEncoder::canEncode(PixelFormat format, PixelElementType type)
{
    return type == PET_UINT8 && (format == PF_RGB || format == PF_BGR || format == PF_RGBA || format == PF_BGRA);
}

bool JPEGRowEncoder::takesFlags(int flags)
{
    return flags >= 0 && flags <= 100;
}

JPEGRowEncoder::JPEGRowEncoder(unsigned width, unsigned height, PixelFormat format, int quality, Sink sink,
                               unsigned dotsPerInchX, unsigned dotsPerInchY)
    : state(std::make_unique<State>())
{
    State& s = *state;
    if (!canEncode(format, PET_UINT8) || width < 1 || height < 1 || width > kLargestSide || height > kLargestSide ||
        quality < 0 || quality > 100 || !sink) {
        s.fail();
    }
    s.sink = std::move(sink);
    s.buffer.resize(kOutputChunk);
    // The error manager has to be in place before the compressor is created, as creation itself
    // can report errors. `jpeg_std_error` fills in every handler, so the replacements come after
    // it; its own `error_exit` would end the process.
    s.compressor.err = jpeg_std_error(&s.errors);
    s.errors.error_exit = State::errorExit;
    s.errors.emit_message = State::silence;
    s.compressor.client_data = &s;
    s.destination.init_destination = State::initDestination;
    s.destination.empty_output_buffer = State::emptyBuffer;
    s.destination.term_destination = State::termDestination;

    J_COLOR_SPACE layout = JCS_EXT_RGB;
    int components = 3;
    switch (format) {
    case PF_BGR:
        layout = JCS_EXT_BGR;
        break;
    case PF_RGBA:
        layout = JCS_EXT_RGBX;
        components = 4;
        break;
    case PF_BGRA:
        layout = JCS_EXT_BGRX;
        components = 4;
        break;
    // Only `PF_RGB` gets here, because `canEncode` has already refused the other formats.
    default:
        break;
    }
    jpeg_compress_struct* c = &s.compressor;
    const bool started = s.guarded([&] {
        jpeg_create_compress(c);
        s.created = true;
        // Creation clears the structure apart from the error manager and `client_data`, so the
        // destination can only be attached afterwards.
        c->dest = &s.destination;
        c->image_width = width;
        c->image_height = height;
        c->input_components = components;
        c->in_color_space = layout;
        // The defaults depend on `in_color_space` and overwrite density and quality, so the layout
        // is set before this call and those two after it.
        jpeg_set_defaults(c);
        c->density_unit = 1;
        // The header field has 16 bits: 70000 is held at 65535, where a bare cast would wrap to
        // 4464.
        c->X_density = static_cast<UINT16>(std::min(dotsPerInchX, 65535u));
        c->Y_density = static_cast<UINT16>(std::min(dotsPerInchY, 65535u));
        jpeg_set_quality(c, quality == 0 ? kDefaultQuality : quality, TRUE);
        jpeg_start_compress(c, TRUE);
    });
    if (!started)
        s.fail();
}

JPEGRowEncoder::~JPEGRowEncoder()
{
    if (state->created)
        jpeg_destroy_compress(&state->compressor);
}

void JPEGRowEncoder::writeRows(const std::uint8_t* const* rows, unsigned count)
{
    State& s = *state;
    // `next_scanline` never exceeds the height, so the subtraction cannot wrap. With 90 of 100
    // rows written, a count of 11 is refused before any of them is compressed.
    if (s.failed || count > s.compressor.image_height - s.compressor.next_scanline)
        s.fail();
    jpeg_compress_struct* c = &s.compressor;
    // libjpeg's row pointers are not const; the compressor only reads them.
    auto** samples = const_cast<JSAMPARRAY>(reinterpret_cast<const JSAMPLE* const*>(rows));
    const bool written = s.guarded([&] {
        unsigned done = 0;
        while (done < count)
            done += jpeg_write_scanlines(c, samples + done, count - done);
    });
    if (!written)
        s.fail();
}

void JPEGRowEncoder::finish()
{
    State& s = *state;
    if (s.failed || s.compressor.next_scanline != s.compressor.image_height)
        s.fail();
    jpeg_compress_struct* c = &s.compressor;
    // Ending the file calls `termDestination`, so a sink refusing the last bytes surfaces here.
    if (!s.guarded([&] { jpeg_finish_compress(c); }))
        s.fail();
}
} // namespace ProcessingEngine

namespace ProcessingEngine
{
void JPEGRowEncoder::encodeBottomUp(const std::uint8_t* bottomRow, int pitch, unsigned width, unsigned height,
                                    PixelFormat format, int quality, unsigned dotsPerInchX, unsigned dotsPerInchY,
                                    Sink sink)
{
    JPEGRowEncoder encoder(width, height, format, quality, std::move(sink), dotsPerInchX, dotsPerInchY);
    const std::uint8_t* rows[kRowsPerCall];
    for (unsigned done = 0; done < height;) {
        const unsigned count = std::min(kRowsPerCall, height - done);
        // With a height of 20 the first batch takes stored rows 19 down to 4 and the second 3 down
        // to 0. The cast makes the product signed; in unsigned arithmetic a negative pitch would
        // become a huge offset.
        for (unsigned i = 0; i < count; ++i)
            rows[i] = bottomRow + static_cast<std::ptrdiff_t>(height - 1 - done - i) * pitch;
        encoder.writeRows(rows, count);
        done += count;
    }
    // Without this the sink would miss the bytes still buffered and the end marker.
    encoder.finish();
}
} // namespace ProcessingEngine
