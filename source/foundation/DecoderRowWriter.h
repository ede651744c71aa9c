#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ProcessingEngine
{
/// The image decoder's side of its output (see `DecoderRowFormat`): the
/// picture's layout or the reason there is none, then its rows as they are
/// decoded, and the end. Writes to a descriptor it does not own (the
/// decoder's standard output); a write that blocks waits until the reader
/// takes what came before, so the decoder never runs more than the pipe's
/// capacity ahead of it. Every operation answers false once the output is
/// gone (the reader stopped: the decoder then ends). One thread.
class DecoderRowWriter
{
public:
    explicit DecoderRowWriter(int output);

    /// Instead of a layout, or after some rows: the picture cannot be had.
    bool writeFailure(int code, const std::string& title, const std::string& details);
    /// The layout of a FreeImage bitmap (`imageType` a FREE_IMAGE_TYPE), before
    /// any row.
    bool writeLayout(int imageType, unsigned bitsPerPixel, unsigned width, unsigned height, unsigned redMask,
                     unsigned greenMask, unsigned blueMask);
    /// The next `count` rows, the first at `top` and each next one `stride`
    /// bytes on (negative for a bitmap stored bottom row first).
    bool writeRows(const std::uint8_t* top, std::ptrdiff_t stride, unsigned count);
    /// The decoder is still reading its file.
    bool writeProgress();
    /// Every row was written.
    bool writeEnd();

    /// The bytes of one row sent, once the layout is written.
    std::size_t getRowBytes() const { return rowBytes; }

private:
    bool writeAll(const void* data, std::size_t size);

    int output;
    std::size_t rowBytes = 0;
};
} // namespace ProcessingEngine
