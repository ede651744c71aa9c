#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace TestSupport
{

/// A temporary folder of its own, removed with what it holds at the end.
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

} // namespace TestSupport
