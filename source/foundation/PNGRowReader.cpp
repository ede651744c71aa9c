#include "foundation/PNGRowReader.h"

#include <FreeImage.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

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
    bool interlaced = false;
    /// An interlaced picture, decoded whole.
    std::vector<std::uint8_t> whole;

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
/// The layouts this reader takes, and how libpng is set up for each.
enum class Layout
{
    NONE,     // left to the image library
    COLOUR,   // 8- or 16-bit colour, with or without alpha, as it is
    EXPANDED, // up to 8 bits of any colour type, made 8-bit colour with alpha
};

Layout layoutOf(png_structp png, png_infop info)
{
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool colour = colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA;
    if (colour && (bitDepth == 8 || bitDepth == 16) && !interlaced && !transparency)
        return Layout::COLOUR;
    if (bitDepth > 8)
        return Layout::NONE;
    // 8-bit colour without a transparent colour keeps its three channels.
    if (colourType == PNG_COLOR_TYPE_RGB && !transparency)
        return Layout::COLOUR;
    return Layout::EXPANDED;
}

/// The header read and the decoder set up: colour as FreeImage sets it up,
/// the other layouts of up to 8 bits made 8-bit colour with alpha, blue
/// first, as the program has FreeImage's bitmaps of them converted (grey
/// and palette entries to colour, a transparent colour or palette entry to
/// alpha 0, the rest opaque), and the file's gamma applied to every colour
/// type alike, palettes included; 0 when taken, 1 for a file of another
/// kind, -1 on an error of libpng. `passes` becomes the number of interlace
/// passes.
int setUp(png_structp png, png_infop info, int& passes)
{
    if (setjmp(png_jmpbuf(png)))
        return -1;
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const Layout layout = layoutOf(png, info);
    if (layout == Layout::NONE)
        return 1;
    const int colourType = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) == 16) {
        png_set_swap(png);
    } else {
        if (layout == Layout::EXPANDED) {
            // Palette to colour, fewer bits to 8, a transparent colour to alpha.
            png_set_expand(png);
            if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
                png_set_gray_to_rgb(png);
            if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
                png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        }
        png_set_bgr(png);
    }
    double gamma = 0.0;
    if (png_get_valid(png, info, PNG_INFO_gAMA) && png_get_gAMA(png, info, &gamma))
        png_set_gamma(png, 2.2, gamma);
    passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_set_benign_errors(png, 1);
    return 0;
}

/// All rows of an interlaced picture, into `rows`.
bool readInterlaced(png_structp png, std::uint8_t* const* rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, const_cast<png_bytepp>(rows));
    return true;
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
    int passes = 1;
    const int setup = setUp(state->png, state->info, passes);
    if (setup != 0) {
        if (failed)
            *failed = setup < 0;
        return false;
    }
    width = png_get_image_width(state->png, state->info);
    height = png_get_image_height(state->png, state->info);
    // After the set-up: the layout of the rows as they come.
    const bool alpha = png_get_channels(state->png, state->info) == 4;
    if (png_get_bit_depth(state->png, state->info) == 16) {
        imageType = alpha ? FIT_RGBA16 : FIT_RGB16;
        bitsPerPixel = alpha ? 64 : 48;
    } else {
        imageType = FIT_BITMAP;
        bitsPerPixel = alpha ? 32 : 24;
    }
    rowBytes = png_get_rowbytes(state->png, state->info);
    state->interlaced = passes > 1;
    return width > 0 && height > 0 && rowBytes == (std::size_t{width} * bitsPerPixel + 7) / 8;
}

bool PNGRowReader::read(std::uint8_t* const* rows, unsigned count)
{
    if (state->failed || !state->png || count > height - rowsRead)
        return false;
    if (state->interlaced) {
        // Each pass fills in rows all over the picture: it is decoded whole
        // before its first rows are handed on.
        if (state->whole.empty()) {
            state->whole.resize(rowBytes * height);
            std::vector<std::uint8_t*> all(height);
            for (unsigned y = 0; y < height; ++y)
                all[y] = state->whole.data() + rowBytes * y;
            if (!readInterlaced(state->png, all.data())) {
                state->failed = true;
                return false;
            }
        }
        for (unsigned i = 0; i < count; ++i)
            std::memcpy(rows[i], state->whole.data() + rowBytes * (rowsRead + i), rowBytes);
    } else if (!readRows(state->png, rows, count)) {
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
