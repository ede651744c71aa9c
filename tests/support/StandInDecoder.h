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
/// nothing there. The script's own folder takes what it writes (`file`).
class StandInDecoder
{
public:
    explicit StandInDecoder(const std::string& script)
    {
        const auto program = folder.path / "decoder";
        if (!script.empty()) {
            std::ofstream(program) << "#!/bin/sh\n" << script << "\n";
            std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        }
        ProcessingEngine::ImageDecoderLocation::usePath(program.string());
    }
    ~StandInDecoder() { ProcessingEngine::ImageDecoderLocation::usePath(""); }
    StandInDecoder(const StandInDecoder&) = delete;
    StandInDecoder& operator=(const StandInDecoder&) = delete;

    std::filesystem::path file(const char* name) const { return folder.path / name; }

private:
    ScratchFolder folder;
};

} // namespace TestSupport
