#pragma once

#include "foundation/ImageDecoderLocation.h"
#include "support/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace TestSupport
{

/// Puts a shell script in the image decoder's place while it lives (the
/// decoder then started for each file runs it); an empty script leaves
/// nothing there, and one not `runnable` lacks the permission to run. The
/// script's own folder takes what it writes (`file`).
///
/// By default the script runs as the decoder starts, before its file comes,
/// with the socket the file comes on as its standard input and nothing as
/// its standard output. One that `Takes::ItsFile` runs once the file has
/// come, as the decoder's work does, with the file as its standard input and
/// the output the program reads as its standard output.
class StandInDecoder
{
public:
    enum class Takes
    {
        Nothing,
        ItsFile
    };

    explicit StandInDecoder(const std::string& script, bool runnable = true)
    {
        const auto program = folder.path / "decoder";
        if (!script.empty()) {
            std::ofstream(program) << "#!/bin/sh\n" << script << "\n";
            using std::filesystem::perms;
            std::filesystem::permissions(program, runnable ? perms::owner_all : perms::owner_read | perms::owner_write);
        }
        ProcessingEngine::ImageDecoderLocation::usePath(program.string());
    }
    StandInDecoder(const std::string& script, Takes takes)
    {
        const auto program = folder.path / "decoder";
        if (takes == Takes::ItsFile) {
            std::ofstream(folder.path / "decoder.sh") << script << "\n";
            std::filesystem::create_symlink(LUMARET_DECODER_STAND_IN, program);
        } else {
            std::ofstream(program) << "#!/bin/sh\n" << script << "\n";
            std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        }
        ProcessingEngine::ImageDecoderLocation::usePath(program.string());
    }
    ~StandInDecoder() { ProcessingEngine::ImageDecoderLocation::usePath(""); }
    StandInDecoder(const StandInDecoder&) = delete;
    StandInDecoder& operator=(const StandInDecoder&) = delete;

    std::filesystem::path file(const char* name) const { return folder.path / name; }

    /// The bytes a decoder writes as it begins to read its file and while it
    /// goes on reading it (from then on its crash may be the file's doing),
    /// as a shell command, for a script that `Takes::ItsFile` (a machine of
    /// the usual byte order).
    static constexpr const char* kBeginsReading = "printf '\\002\\000\\000\\000\\000\\000\\000\\000'";

private:
    ScratchFolder folder;
};

} // namespace TestSupport
