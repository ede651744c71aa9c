#pragma once

#include <string>

namespace ProcessingEngine
{
/// Finds the image decoder program ("lumaret-image-decoder"), which
/// `ImageFileReader` runs for every file it decodes. The program lies next to
/// the executable of the running program (as installed, and in the build
/// tree for Lumaret itself); programs elsewhere in the build tree (tests,
/// benchmarks, fuzzers) find it at its place in the build tree.
class ImageDecoderLocation
{
public:
    /// The decoder's file name.
    static constexpr const char* kFileName = "lumaret-image-decoder";

    /// Its path, found once and kept; empty when it is in neither place.
    /// Thread-safe.
    static const std::string& path();
};
} // namespace ProcessingEngine
