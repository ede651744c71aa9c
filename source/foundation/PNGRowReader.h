#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace ProcessingEngine
{
/// Reads a PNG file a few rows at a time, top row first. 8- and 16-bit
/// colour with or without alpha come as FreeImage's PNG reader (the image
/// library the program reads pictures with) loads the whole file: libpng
/// with the same transformations (blue first for 8-bit colour, the
/// machine's byte order for 16-bit samples, benign errors allowed while the
/// pixels are read), the same errors fatal and the rest of the file read
/// after the last row. Grey, palette, grey with alpha and files with a
/// transparent colour of up to 8 bits a sample come as 8-bit colour with
/// alpha, blue first: the 32-bit bitmap the program makes of FreeImage's
/// bitmap of them, with the transparent colour or palette entries as alpha.
/// Every layout is given the file's gamma (its gAMA chunk) against a screen
/// gamma of 2.2, palettes included (FreeImage leaves palettes as they are
/// and loses a grey file's transparent colour when it applies a gamma).
///
/// Holds no more than a few rows of a picture that is not interlaced; an
/// interlaced one is decoded whole before its first row is handed on.
/// Files of 16-bit samples other than plain colour are left to FreeImage
/// (`open` answers false), whose source must then be read again from its
/// start.
///
/// Reads through `read` (the next `size` bytes of the file into the buffer;
/// fewer only at its end). One thread.
class PNGRowReader
{
public:
    using Read = std::function<std::size_t(std::uint8_t* buffer, std::size_t size)>;

    explicit PNGRowReader(Read read);
    ~PNGRowReader();
    PNGRowReader(const PNGRowReader&) = delete;
    PNGRowReader& operator=(const PNGRowReader&) = delete;

    /// Reads the signature and the header. False when this reader does not
    /// take the file; `failed` then says whether libpng found it damaged
    /// (FreeImage would fail on it too) rather than of another kind.
    bool open(bool* failed = nullptr);

    /// Once open: the layout of FreeImage's bitmap (a FREE_IMAGE_TYPE, its
    /// bits per pixel and, for 8-bit colour, its masks) and the bytes of one
    /// row (unpadded).
    int getImageType() const { return imageType; }
    unsigned getBitsPerPixel() const { return bitsPerPixel; }
    unsigned getWidth() const { return width; }
    unsigned getHeight() const { return height; }
    std::size_t getRowBytes() const { return rowBytes; }

    /// Decodes the next `count` rows (no more than are left) into `rows`
    /// (`rows[0]` the uppermost, each `getRowBytes()` long). False on an
    /// error of libpng (the file is damaged), after which only destruction
    /// is left.
    bool read(std::uint8_t* const* rows, unsigned count);
    /// After the last row: reads the rest of the file as FreeImage does.
    /// False on an error.
    bool finish();

private:
    struct State;
    std::unique_ptr<State> state;
    int imageType = 0;
    unsigned bitsPerPixel = 0;
    unsigned width = 0;
    unsigned height = 0;
    std::size_t rowBytes = 0;
    unsigned rowsRead = 0;
};
} // namespace ProcessingEngine
