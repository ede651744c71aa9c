#pragma once

#include "foundation/JPEGFirstLook.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace GUI
{

class ImageOpenReader;

/// The ways an `ImageOpen` reads a file: a first look, the road that reads
/// JPEG photographs in bands, and the image decoder that reads every file.
/// The program's are `ImageFileRoads`; tests give stand-ins. Paths are
/// UTF-8. Each reading gives up once its decoder has delivered nothing for
/// its stall limit (see `ImageOpenReader`), never merely because it is slow.
class ImageOpenRoads
{
public:
    virtual ~ImageOpenRoads() = default;

    /// A reduced picture of the file to show until the open ends (width 0
    /// when the file gives none). Runs on a thread of the open's own; raises
    /// `delivered` as its decoder delivers; gives up, with no picture, once
    /// `stop` is set or its decoder delivered nothing for `stallLimit`.
    /// Never throws.
    virtual ProcessingEngine::JPEGFirstLook::Picture
    decodeFirstLook(const std::string& path, unsigned longSide, const std::atomic<bool>& stop,
                    std::atomic<std::uint64_t>& delivered, std::chrono::steady_clock::duration stallLimit) = 0;
    /// Begins reading the file in bands; for a file that road does not
    /// read, the reader answers NOT_TAKEN.
    virtual std::unique_ptr<ImageOpenReader> startBands(const std::string& path,
                                                        std::chrono::steady_clock::duration stallLimit) = 0;
    /// Begins reading the file through the image decoder, which reads every
    /// format the program opens or throws why not.
    virtual std::unique_ptr<ImageOpenReader> startDecoder(const std::string& path,
                                                          std::chrono::steady_clock::duration stallLimit) = 0;
};

} // namespace GUI
