#include "foundation/ImageDecoderLocation.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include <unistd.h>

namespace ProcessingEngine
{
namespace
{
bool isProgram(const std::filesystem::path& candidate)
{
    std::error_code error;
    return std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0;
}

std::string find()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = self.parent_path() / ImageDecoderLocation::kFileName;
        if (isProgram(beside)) {
            return beside.string();
        }
    }
#if defined(LUMARET_BUILD_TREE_IMAGE_DECODER)
    if (isProgram(LUMARET_BUILD_TREE_IMAGE_DECODER)) {
        return LUMARET_BUILD_TREE_IMAGE_DECODER;
    }
#endif
    return std::string();
}
} // namespace

namespace
{
std::mutex gChosenMutex;
std::string gChosen;
} // namespace

std::string ImageDecoderLocation::path()
{
    {
        std::lock_guard<std::mutex> lock(gChosenMutex);
        if (!gChosen.empty()) {
            return gChosen;
        }
    }
    static const std::string found = find();
    return found;
}

void ImageDecoderLocation::usePath(const std::string& program)
{
    std::lock_guard<std::mutex> lock(gChosenMutex);
    gChosen = program;
}
} // namespace ProcessingEngine
