#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ProcessingEngine
{

/// A small picture of a JPEG photograph to show while the full picture is
/// still being decoded: libjpeg-turbo decodes it at a reduced scale (its DCT
/// scaling, 1/2 to 1/8), which transforms and writes a fraction of the
/// pixels, and of a progressive file reads only the first scans.
///
/// Only a stand-in for the eye: nothing of it reaches the project's images.
/// It is read under the same admission rules as the streamed full load
/// (`JPEGGuard`), and any libjpeg error or warning gives no picture. Plain
/// bytes, so any thread may decode.
class JPEGFirstLook
{
public:
    /// Blue, green, red bytes, rows bottom-up without padding (as an
    /// `ImageCPU` of `PF_BGR` holds them), and the full picture's size, both
    /// upright (turned as the file's orientation says). Empty (width 0) when
    /// there is no picture.
    struct Picture
    {
        std::uint32_t width = 0, height = 0;
        std::uint32_t fullWidth = 0, fullHeight = 0;
        std::vector<std::uint8_t> pixels;
    };

    /// A progressive file gives its block means (its first scans alone, at
    /// 1/8); a sequential one is decoded whole at the smallest of the scales
    /// 1/8, 1/4 and 1/2 whose longer side is still at least `longSide`.
    /// Nothing for anything but an 8-bit three-component JPEG the guard
    /// admits, on any failure, and for a file of several scans while a full
    /// decode in this process holds a whole picture's coefficients (the look
    /// would hold as much again; see `JPEGGuard`).
    static Picture decode(const std::string& utf8Path, unsigned longSide);
    /// The same, given up (with no picture) once `stop` is set, from any
    /// thread, or once its decoder made no progress for `stallLimit`;
    /// `delivered` (may be null) is raised as the decoder progresses.
    static Picture decode(const std::string& utf8Path, unsigned longSide, const std::atomic<bool>& stop,
                          std::atomic<std::uint64_t>* delivered, std::chrono::steady_clock::duration stallLimit);
    /// The same for a file of `size` bytes at `data`.
    static Picture decode(const std::uint8_t* data, std::size_t size, unsigned longSide);
};

} // namespace ProcessingEngine
