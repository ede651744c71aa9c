#pragma once

#include "foundation/ImageDecoderLocation.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace TestSupport
{

/// A folder of its own, removed at the end.
struct ScratchFolder
{
    ScratchFolder()
    {
        path = std::filesystem::temp_directory_path() /
               ("lumaret-scratch-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path path;
    static inline int counter = 0;
};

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
