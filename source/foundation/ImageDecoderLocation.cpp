/*
 * A path set through `usePath` wins over the search, whose result is kept from the first call of
 * `path` that finds none set. The search tries the executable's own directory before the build
 * tree.
 */
#include "foundation/ImageDecoderLocation.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace ProcessingEngine
{
namespace
{
std::string find()
{
    std::vector<std::string> places;
    std::error_code error;
    // With an error code, an unreadable link throws nothing and only drops this place.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        places.push_back((self.parent_path() / ImageDecoderLocation::kFileName).string());
    }
#if defined(LUMARET_BUILD_TREE_IMAGE_DECODER)
    places.push_back(LUMARET_BUILD_TREE_IMAGE_DECODER);
#endif
    return ImageDecoderLocation::firstPresent(places);
}
} // namespace

namespace
{
std::mutex gChosenMutex;
std::string gChosen;
} // namespace

std::string ImageDecoderLocation::firstPresent(const std::vector<std::string>& places)
{
    for (const std::string& place : places) {
        std::error_code error;
        if (std::filesystem::is_regular_file(place, error)) {
            return place;
        }
    }
    return std::string();
}

std::string ImageDecoderLocation::path()
{
    {
        std::lock_guard<std::mutex> lock(gChosenMutex);
        if (!gChosen.empty()) {
            // Copied while the lock is held, as `usePath` may change the text on another thread.
            return gChosen;
        }
    }
    // An empty result is kept too: a decoder installed later stays unfound until a restart.
    static const std::string found = find();
    return found;
}

void ImageDecoderLocation::usePath(const std::string& program)
{
    std::lock_guard<std::mutex> lock(gChosenMutex);
    gChosen = program;
}
} // namespace ProcessingEngine
