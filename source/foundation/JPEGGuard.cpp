#include "foundation/JPEGGuard.h"

#include "foundation/FileLoadException.h"
#include "foundation/ImageFileReader.h"
#include "foundation/ImageHeaderReader.h"

#include <FreeImage.h>

namespace ProcessingEngine
{
JPEGGuard::JPEGGuard()
{
    info.err = jpeg_std_error(&errors);
    errors.error_exit = errorExit;
    errors.emit_message = emitMessage;
    info.client_data = this;
    progress.progress_monitor = checkProgress;
    setDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(ImageFileReader::kDecodeSeconds));
}

void JPEGGuard::setDeadline(std::chrono::steady_clock::time_point newDeadline)
{
    deadline = newDeadline.time_since_epoch().count();
}

JPEGGuard::~JPEGGuard()
{
    if (created)
        jpeg_destroy_decompress(&info);
}

void JPEGGuard::errorExit(j_common_ptr common)
{
    std::longjmp(static_cast<JPEGGuard*>(common->client_data)->jump, 1);
}

void JPEGGuard::emitMessage(j_common_ptr common, int level)
{
    if (level < 0)
        ++static_cast<JPEGGuard*>(common->client_data)->warnings;
}

void JPEGGuard::checkProgress(j_common_ptr common)
{
    auto* self = static_cast<JPEGGuard*>(common->client_data);
    if (self->info.input_scan_number > kMostScans ||
        std::chrono::steady_clock::now().time_since_epoch().count() > self->deadline || self->stopRequested ||
        (self->alsoStop && *self->alsoStop))
        std::longjmp(self->jump, 1);
}

bool JPEGGuard::admit(std::uint64_t fileBytes, const std::function<void(j_decompress_ptr)>& setSource,
                      const ReadAt& readAt)
{
    const bool header = guarded([&] {
        jpeg_create_decompress(&info);
        created = true;
        info.progress = &progress;
        setSource(&info);
        jpeg_read_header(&info, TRUE);
    });
    if (!header || info.num_components != 3 || info.out_color_space != JCS_RGB ||
        fileBytes > ImageHeaderReader::largestFileBytes(FIF_JPEG)) {
        return false;
    }
    // The header rules of every road, the least picture data among them; the
    // picture they read must be the one libjpeg read.
    ImageHeaderReader::Picture picture;
    try {
        if (!ImageHeaderReader::inspect(FIF_JPEG, nullptr, 0, readAt, fileBytes, picture)) {
            return false;
        }
    } catch (const FileLoadException&) {
        return false;
    }
    if (picture.width != info.image_width || picture.height != info.image_height) {
        return false;
    }
    info.mem->max_memory_to_use = static_cast<long>(ImageHeaderReader::decodeBudget(picture, fileBytes));
    info.out_color_space = JCS_EXT_BGR;
    return true;
}
} // namespace ProcessingEngine
