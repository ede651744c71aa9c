#pragma once

#include <string>
#include <vector>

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
    static std::string path();

    /// The first of `places` where a regular file (or a link to one) is,
    /// whether or not it may be run: one that cannot be run is named with
    /// the system's reason when it is started, not taken for missing. Empty
    /// when there is none.
    static std::string firstPresent(const std::vector<std::string>& places);

    /// Makes `path` answer `program` from now on, whether or not a program is
    /// there (tests stand in a decoder that stops, or none at all); an empty
    /// text goes back to the one found. Thread-safe.
    static void usePath(const std::string& program);
};
} // namespace ProcessingEngine
