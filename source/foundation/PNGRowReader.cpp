#include "foundation/PNGRowReader.h"

#include <FreeImage.h>
#include <png.h>

#include <csetjmp>
#include <cstring>

namespace ProcessingEngine
{
/// libpng's structures, and the source it reads through. libpng reports an
/// error by a long jump back into the function that called it; no object
/// with a destructor lives in those frames.
struct PNGRowReader::State
{
    Read read;
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool failed = false;

    ~State()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }

    static void onRead(png_structp png, png_bytep data, png_size_t size)
    {
        auto* self = static_cast<State*>(png_get_io_ptr(png));
        // FreeImage's reader fails on a file cut short; so does this one.
        if (size > 0 && self->read(data, size) != size)
            png_error(png, "Read error: invalid or corrupted PNG file");
    }
    static void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    static void onWarning(png_structp, png_const_charp) {}
};

PNGRowReader::PNGRowReader(Read read) : state(std::make_unique<State>())
{
    state->read = std::move(read);
}

PNGRowReader::~PNGRowReader() = default;

namespace
{
/// The header read and the decoder set up as FreeImage sets it up for the
/// layouts taken; 0 when taken, 1 for a file of another kind, -1 on an
/// error of libpng.
int setUp(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return -1;
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if ((colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA) ||
        (bitDepth != 8 && bitDepth != 16) || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE ||
        png_get_valid(png, info, PNG_INFO_tRNS))
        return 1;
    if (bitDepth == 16)
        png_set_swap(png);
    else
        png_set_bgr(png);
    double gamma = 0.0;
    if (png_get_valid(png, info, PNG_INFO_gAMA) && png_get_gAMA(png, info, &gamma))
        png_set_gamma(png, 2.2, gamma);
    png_read_update_info(png, info);
    png_set_benign_errors(png, 1);
    return 0;
}

bool readRows(png_structp png, std::uint8_t* const* rows, unsigned count)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (unsigned i = 0; i < count; ++i)
        png_read_row(png, rows[i], nullptr);
    return true;
}

bool readEnd(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_end(png, info);
    return true;
}
} // namespace

bool PNGRowReader::open(bool* failed)
{
    if (failed)
        *failed = false;
    png_byte signature[8];
    if (state->read(signature, sizeof signature) != sizeof signature || png_sig_cmp(signature, 0, 8) != 0)
        return false;
    state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state.get(), State::onError, State::onWarning);
    if (!state->png)
        return false;
    state->info = png_create_info_struct(state->png);
    if (!state->info)
        return false;
    png_set_read_fn(state->png, state.get(), State::onRead);
    const int setup = setUp(state->png, state->info);
    if (setup != 0) {
        if (failed)
            *failed = setup < 0;
        return false;
    }
    width = png_get_image_width(state->png, state->info);
    height = png_get_image_height(state->png, state->info);
    const int colourType = png_get_color_type(state->png, state->info);
    const bool alpha = colourType == PNG_COLOR_TYPE_RGB_ALPHA;
    if (png_get_bit_depth(state->png, state->info) == 16) {
        imageType = alpha ? FIT_RGBA16 : FIT_RGB16;
        bitsPerPixel = alpha ? 64 : 48;
    } else {
        imageType = FIT_BITMAP;
        bitsPerPixel = alpha ? 32 : 24;
    }
    rowBytes = png_get_rowbytes(state->png, state->info);
    return width > 0 && height > 0 && rowBytes == (std::size_t{width} * bitsPerPixel + 7) / 8;
}

bool PNGRowReader::read(std::uint8_t* const* rows, unsigned count)
{
    if (state->failed || !state->png || count > height - rowsRead)
        return false;
    if (!readRows(state->png, rows, count)) {
        state->failed = true;
        return false;
    }
    rowsRead += count;
    return true;
}

bool PNGRowReader::finish()
{
    if (state->failed || !state->png || rowsRead != height)
        return false;
    state->failed = !readEnd(state->png, state->info);
    return !state->failed;
}
} // namespace ProcessingEngine
